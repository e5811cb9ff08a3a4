// run_event_loop for GTK: open the display, make the web context, create the
// configured windows, call the setup hook, then run the GTK main loop until the
// last window is gone; the process ends then, whatever requests still run.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bridge_channel.h"
#include "bridge_host.h"
#include "gtk_host.h"
#include "host_window.h"
#include "painting.h"
#include "peer_connections.h"
#include "peer_events.h"
#include "platform.h"
#include "web_context.h"
#include "webrtc_peers.h"
#include "window_closed.h"

namespace orvane {

namespace gtk {

bool env_flag(const char* name) {
  const char* v = std::getenv(name);
  return v && std::string_view(v) == "1";
}

std::vector<std::string> graphics_devices() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Before the engine's processes start: they read it from the environment.
void choose_engine_painting() {
  const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (choose_painting(graphics_devices(), software ? software : "") == Painting::processor) {
    setenv(kProcessorPaintingVariable, "1", 0);
  }
}

HostWindow* GtkHost::open_window(const WindowConfig& config) {
  auto [it, fresh] = windows.try_emplace(config.label, nullptr);
  if (!fresh) return it->second.get();
  it->second = std::make_unique<HostWindow>(*this, config);
  return it->second.get();
}

HostWindow* GtkHost::find_window(const std::string& label) {
  auto it = windows.find(label);
  return it == windows.end() ? nullptr : it->second.get();
}

void GtkHost::window_destroyed(const std::string& label) {
  window_closed(app, label);  // before the erase: `label` lives in the window
  windows.erase(label);
  if (windows.empty()) {
    app.emit(RunEvent::ExitRequested);
    gtk_main_quit();
  }
}

}  // namespace gtk

int platform::run_event_loop(App& app) {
  gtk::choose_engine_painting();
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "orvane: cannot open a display (set DISPLAY, or run under xvfb-run)\n");
    return 1;
  }
  gtk::GtkHost host{app};
  host.automation = gtk::env_flag("ORVANE_AUTOMATION");
  host.exit_on_load = gtk::env_flag("ORVANE_BENCH_EXIT_ON_LOAD");
  host.trace_files = gtk::env_flag("ORVANE_TRACE_FILES");
  gtk::GObjectPtr<WebKitWebContext> context(gtk::make_web_context(host));
  host.context = context.get();
  host.platform = std::make_unique<gtk::GtkPlatformServices>(host);
  app.state<HostServiceRegistry>().attach(*host.platform);
  ServiceEnv env = process_service_env(app.context().config.windows.front());
  env.paths = &app.state<PathGrants>();
  host.bridge = std::make_unique<BridgeRouter>(app, *host.platform, std::move(env));
  host.requests = gtk::make_request_pool();
  // The page's data channels (its web engine has none): made by webrtcbin, told to the pages here.
  gstreamer::WebrtcPeerFactory peer_factory;
  gtk::GtkPeerEventSink peer_events(host);
  PeerConnections& peers = app.state<PeerConnections>();
  peers.attach(&peer_factory, &peer_events);

  for (const auto& w : app.context().config.windows) host.open_window(w);
  if (auto error = app.run_setup()) {
    std::fprintf(stderr, "orvane: start-up failed: %s\n", error->c_str());
    return 1;
  }
  app.emit(RunEvent::Ready);
  host.main_loop_running = true;
  gtk_main();
  host.main_loop_running = false;  // workers waiting for the main thread give up now
  peers.close_all();  // before the factory and the sink go
  host.windows.clear();
  app.emit(RunEvent::Exit);
  context.reset();
  // A request blocked in the system (a read of a FIFO) never keeps the process:
  // with one still running, the process ends here without waiting for it.
  if (host.pending_requests > 0) {
    std::fflush(nullptr);
    std::_Exit(0);
  }
  g_thread_pool_free(host.requests, FALSE, TRUE);
  return 0;
}

}  // namespace orvane

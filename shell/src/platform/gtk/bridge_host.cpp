// Each typed operation is handed to the main thread, where the window is
// looked up by label: a window closed meanwhile fails the request.
#include "bridge_host.h"

#include <vector>

#include "bridge_services.h"
#include "file_dialogs.h"
#include "file_drops.h"
#include "host_fs.h"
#include "host_window.h"
#include "path_grants.h"
#include "window_operations.h"

namespace orvane::gtk {

InvokeResult GtkPlatformServices::with_window(const std::string& label, std::function<void(HostWindow&, Reply)> op) {
  return on_main_thread(host_, [this, label, op = std::move(op)](Reply reply) {
    HostWindow* w = host_.find_window(label);
    if (!w) return reply(InvokeResult::fail("the window \"" + label + "\" is gone"));
    op(*w, std::move(reply));
  });
}

InvokeResult GtkPlatformServices::set_title(const std::string& window, const std::string& title) {
  return with_window(window, [title](HostWindow& w, Reply reply) {
    w.set_title(title);
    reply(InvokeResult::ok(nullptr));
  });
}

InvokeResult GtkPlatformServices::set_fullscreen(const std::string& window, bool on) {
  return with_window(window, [on](HostWindow& w, Reply reply) { gtk::set_fullscreen(w, on, std::move(reply)); });
}

InvokeResult GtkPlatformServices::is_fullscreen(const std::string& window) {
  return with_window(window, [](HostWindow& w, Reply reply) { reply(InvokeResult::ok(gtk::is_fullscreen(w))); });
}

InvokeResult GtkPlatformServices::start_dragging(const std::string& window) {
  return with_window(window, [](HostWindow& w, Reply reply) {
    gtk::start_dragging(w);
    reply(InvokeResult::ok(nullptr));
  });
}

InvokeResult GtkPlatformServices::toggle_maximize(const std::string& window) {
  return with_window(window, [](HostWindow& w, Reply reply) {
    gtk::toggle_maximize(w);
    reply(InvokeResult::ok(nullptr));
  });
}

InvokeResult GtkPlatformServices::file_dialog(const std::string& window, const FileDialogRequest& request) {
  return with_window(window, [request](HostWindow& w, Reply reply) { show_file_dialog(&w, request, std::move(reply)); });
}

namespace {

// A linked file the new window would open, checked before the window exists, so that
// a missing or unreadable file is told in the window that asked and no empty window opens.
std::optional<std::string> unreadable(const std::string& path) {
  auto text = fs_read_text(path);
  return text.ok() ? std::nullopt : std::optional<std::string>(text.error());
}

}  // namespace

InvokeResult GtkPlatformServices::create_window(const std::string& opener, const WindowConfig& config) {
  const LinkedOpening linked = host_.app.state<PathGrants>().linked_opening(opener, config.page);
  if (linked.kind == LinkedOpening::Kind::refuse) return InvokeResult::fail(linked.path);
  if (linked.kind == LinkedOpening::Kind::grant)
    if (auto why = unreadable(linked.path)) return InvokeResult::fail(*why);
  return on_main_thread(host_, [this, opener, config, linked](Reply reply) {
    if (host_.find_window(config.label))
      return reply(InvokeResult::fail("a window with the label \"" + config.label + "\" already exists"));
    // The new window starts with no paths but the linked file it was given.
    auto open = [this, config, reply](const std::string& file) {
      host_.app.state<PathGrants>().window_opened(config.label, file);
      host_.open_window(config);
      reply(InvokeResult::ok(nullptr));
    };
    if (linked.kind != LinkedOpening::Kind::ask) return open(linked.path);
    ask_to_open_linked_file(host_.find_window(opener), linked.path, [this, config, linked, reply, open](bool yes) {
      if (!yes) return reply(InvokeResult::fail("not opened: " + linked.path + " lies outside the document's folder"));
      if (host_.find_window(config.label))
        return reply(InvokeResult::fail("a window with the label \"" + config.label + "\" already exists"));
      if (auto why = unreadable(linked.path)) return reply(InvokeResult::fail(*why));
      open(linked.path);
    });
  });
}

std::optional<std::string> GtkPlatformServices::dialogs_unavailable() {
  if (!gdk_display_get_default()) return std::string("no display to show dialogs on");
  return std::nullopt;
}

InvokeResult GtkPlatformServices::exit_application() {
  return on_main_thread(host_, [this](Reply reply) {
    reply(InvokeResult::ok(nullptr));
    std::vector<GtkWidget*> windows;
    for (auto& [label, w] : host_.windows) windows.push_back(GTK_WIDGET(w->window()));
    for (GtkWidget* w : windows) gtk_widget_destroy(w);  // the last one ends the loop
  });
}

InvokeResult answer_bridge_request(GtkHost& host, const InvokeRequest& request) {
  return host.bridge->route(request);
}

void connect_bridge_events(HostWindow& window) {
  // First in line, so that the full-screen flag is current for every later handler.
  track_fullscreen_state(window);
  if (window.config().drop_events) connect_drop_events(window, window.host().drop_hook);
}

}  // namespace orvane::gtk

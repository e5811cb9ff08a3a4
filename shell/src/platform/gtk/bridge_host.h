// The GTK side of the page's bridge: GtkPlatformServices answers the typed
// dialog and window operations on the main thread (main_thread.h), through
// file_dialogs.h and window_operations.h. Bridge requests arrive from the
// request workers through answer_bridge_request; drops and host events are
// file_drops.h and page_events.h.
#pragma once
#include "gtk_host.h"
#include "main_thread.h"
#include "invoke.h"
#include "platform_services.h"

namespace orvane::gtk {

class HostWindow;

class GtkPlatformServices : public PlatformServices {
 public:
  explicit GtkPlatformServices(GtkHost& host) : host_(host) {}
  InvokeResult set_title(const std::string& window, const std::string& title) override;
  InvokeResult set_fullscreen(const std::string& window, bool on) override;
  InvokeResult is_fullscreen(const std::string& window) override;
  InvokeResult start_dragging(const std::string& window) override;
  InvokeResult toggle_maximize(const std::string& window) override;
  InvokeResult file_dialog(const std::string& window, const FileDialogRequest& request) override;
  InvokeResult create_window(const std::string& window, const WindowConfig& config) override;
  std::optional<std::string> dialogs_unavailable() override;
  InvokeResult exit_application() override;

 private:
  // Runs `op` on the main thread with the window `label`, or fails when it is gone.
  InvokeResult with_window(const std::string& label, std::function<void(HostWindow&, Reply)> op);
  GtkHost& host_;
};

// Runs on a request worker: grant check and service, or the host's commands.
InvokeResult answer_bridge_request(GtkHost& host, const InvokeRequest& request);

// Connects what the bridge needs on a new window: drop events, full-screen state.
void connect_bridge_events(HostWindow& window);

}  // namespace orvane::gtk

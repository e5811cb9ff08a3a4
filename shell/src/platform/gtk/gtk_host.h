// GtkHost: the running GTK/WebKitGTK side of one App: its web context, its
// windows by label, the worker pool that runs page requests off the main
// thread, the bridge's request routing with its typed platform services, and
// the drop hook. Lives on the stack of run_event_loop for the whole event loop.
#pragma once
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "app.h"
#include "bridge_services.h"
#include "file_drops.h"

namespace orvane::gtk {

class HostWindow;

struct GtkHost {
  App& app;
  WebKitWebContext* context = nullptr;
  bool automation = false;   // ORVANE_AUTOMATION=1
  bool exit_on_load = false; // ORVANE_BENCH_EXIT_ON_LOAD=1 (start-up benchmark)
  bool trace_files = false;  // ORVANE_TRACE_FILES=1 (benchmark: what was served, how fast)
  GThreadPool* requests = nullptr;
  std::atomic<int> pending_requests = 0;  // queued or running on the pool
  std::map<std::string, std::unique_ptr<HostWindow>> windows;
  // Set while gtk_main runs; requests for the main thread are refused outside it.
  std::atomic<bool> main_loop_running = false;
  DropHook drop_hook;
  std::unique_ptr<PlatformServices> platform;  // GtkPlatformServices
  std::unique_ptr<BridgeRouter> bridge;         // answers every bridge request

  HostWindow* open_window(const WindowConfig& config);
  HostWindow* find_window(const std::string& label);
  void window_destroyed(const std::string& label);
};

bool env_flag(const char* name);

}  // namespace orvane::gtk

// What the core needs from a platform layer (one folder per toolkit under
// shell/src/platform/). The GTK/WebKitGTK layer defines it.
#pragma once

namespace orvane {
class App;
namespace platform {
// Opens the configured windows, calls App::run_setup once, then runs the
// event loop on the calling thread. Returns the process exit status.
int run_event_loop(App& app);
}  // namespace platform
}  // namespace orvane

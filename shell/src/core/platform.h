// What the core needs from a toolkit layer (one folder per toolkit under
// shell/src/platform/, e.g. gtk/): the event loop here, the dialog and window
// operations through PlatformServices (platform_services.h). The operating
// system's part of the core (files, launcher, discovery socket, known folders,
// the process's own facts) is a sibling folder such as platform/posix/.
#pragma once

namespace orvane {
class App;
namespace platform {
// Opens the configured windows, calls App::run_setup once, then runs the
// event loop on the calling thread. Returns the process exit status.
int run_event_loop(App& app);
}  // namespace platform
}  // namespace orvane

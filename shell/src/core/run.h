// run: the host's entry. Builds the application (launch state, setup hook,
// command dispatcher), makes the app context on a thread with an 8 MiB stack
// and hands the main thread to the event loop. Returns the exit status.
#pragma once

namespace orvane {
int run();
}

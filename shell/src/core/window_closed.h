// The end of a window in the host's own state: once the toolkit layer has
// destroyed a window, what the core kept for it (its path grants) goes with
// it, so nothing granted to a closed window outlives it; its peer connections
// are closed.
#pragma once
#include <string>

#include "app.h"

namespace orvane {

// Called on the main thread once the window `label` is gone.
void window_closed(App& app, const std::string& label);

}  // namespace orvane

// App::run, kept apart from the rest of the App so that code linking the core
// without a platform layer (the unit tests) does not need one.
#include "app.h"
#include "platform.h"

namespace orvane {

int App::run(RunEventCallback callback) {
  on_event_ = std::move(callback);
  return platform::run_event_loop(*this);
}

}  // namespace orvane

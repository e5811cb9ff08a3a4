// LaunchState: a lock around an optional path.
#include "launch_state.h"

namespace orvane {

void LaunchState::set(std::string path) {
  std::lock_guard lock(mutex_);
  path_ = std::move(path);
}

std::optional<std::string> LaunchState::get() const {
  std::lock_guard lock(mutex_);
  return path_;
}

}  // namespace orvane

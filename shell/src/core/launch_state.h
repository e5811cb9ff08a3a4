// LaunchState: the document named on the command line. One instance lives under
// the application's management; setup_app writes it once, the launch-path
// command copies it out. The lock is held only for that one step.
#pragma once
#include <mutex>
#include <optional>
#include <string>

namespace orvane {

class LaunchState {
 public:
  void set(std::string path);
  std::optional<std::string> get() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> path_;
};

}  // namespace orvane

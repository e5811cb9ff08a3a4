// The zoom ladder, from 30 % to 300 %.
#include "zoom.h"

#include <array>

namespace orvane {

namespace {
// Must stay in ascending order: both searches return the first step that fits.
constexpr std::array<double, 15> kSteps{0.3, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 2.75, 3.0};
// Keeps a level that is off by rounding from matching its own step: 1.0999 goes up to 1.25, not to
// 1.1.
constexpr double kEpsilon = 0.001;
}  // namespace

double next_zoom_level(double current, int direction) {
  if (direction == 0) return 1.0;
  if (direction > 0) {
    for (double s : kSteps)
      if (s > current + kEpsilon) return s;
    return kSteps.back();
  }
  for (auto it = kSteps.rbegin(); it != kSteps.rend(); ++it)
    if (*it < current - kEpsilon) return *it;
  return kSteps.front();
}

}  // namespace orvane

// The window icon, drawn in code: a rounded tile with a light page and a dark
// fold mark, 32 x 32 pixels, 4 bytes per pixel (red, green, blue, alpha).
#include <cmath>

#include "app_config.h"

namespace orvane {

namespace {

struct Rgba { std::uint8_t r, g, b, a; };

Rgba pixel_at(int x, int y) {
  const double cx = std::fabs(x + 0.5 - 16), cy = std::fabs(y + 0.5 - 16);
  const double corner = 6, half = 15;
  const double dx = std::fmax(cx - (half - corner), 0), dy = std::fmax(cy - (half - corner), 0);
  if (std::hypot(dx, dy) > corner) return {0, 0, 0, 0};
  const bool page = x >= 9 && x < 23 && y >= 6 && y < 26 && !(x >= 19 && y < 10 && (x - 19) > (y - 6));
  const bool line = page && x >= 11 && x < 21 && (y == 13 || y == 17 || y == 21);
  if (line) return {38, 70, 120, 255};
  if (page) return {245, 247, 250, 255};
  return {46, 99, 178, 255};
}

}  // namespace

WindowIcon window_icon() {
  WindowIcon icon{32, 32, {}};
  icon.rgba.reserve(32 * 32 * 4);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      Rgba p = pixel_at(x, y);
      icon.rgba.insert(icon.rgba.end(), {p.r, p.g, p.b, p.a});
    }
  return icon;
}

}  // namespace orvane

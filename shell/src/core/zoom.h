// Page-zoom steps used by the zoom keys and Ctrl with the wheel.
#pragma once

namespace orvane {
// direction > 0: next larger step; < 0: next smaller step; 0: back to 100 %.
double next_zoom_level(double current, int direction);
}

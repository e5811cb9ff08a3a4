// Where the web engine paints the page. On a machine without a graphics card
// to draw with (no render node such as "renderD128" among its graphics
// devices), or where software GL was asked for, the engine's GL runs on the
// processor: painting the page through it makes each frame after a change to
// a large preview cost many times what painting straight into memory does, so
// the engine is told to paint on the processor there (its layers are still
// put together as before).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

enum class Painting { graphics_card, processor };

// `device_names`: the entries of the machine's graphics device folder;
// `software_gl`: the value of LIBGL_ALWAYS_SOFTWARE (empty when unset).
Painting choose_painting(const std::vector<std::string>& device_names, std::string_view software_gl);

// The environment variable that tells the engine to paint on the processor,
// set before the engine starts and only where the user has not set it.
inline constexpr const char* kProcessorPaintingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

}  // namespace orvane

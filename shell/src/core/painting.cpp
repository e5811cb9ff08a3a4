/*
 * Picks the processor when software GL is requested, before any device name counts; otherwise one
 * name beginning "renderD" selects the card.
 */
#include "painting.h"

namespace orvane {

Painting choose_painting(const std::vector<std::string>& device_names, std::string_view software_gl) {
  if (!software_gl.empty() && software_gl != "0" && software_gl != "false") return Painting::processor;
  for (const std::string& name : device_names) {
    if (name.starts_with("renderD")) return Painting::graphics_card;
  }
  return Painting::processor;
}

}  // namespace orvane

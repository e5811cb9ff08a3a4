// The bridge scripts compiled into the executable from shell/bridge/*.js, in
// file-name order. The platform layer injects them at document start into every
// page of the app origin.
#pragma once
#include <span>
#include <string_view>

namespace orvane {

struct BridgeScript {
  std::string_view name;    // file name, e.g. "00-core.js"
  std::string_view source;
};

std::span<const BridgeScript> bridge_scripts();

}  // namespace orvane

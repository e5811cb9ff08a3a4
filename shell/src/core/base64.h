// Standard base64 (with padding), the form bytes take on the bridge.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

std::string base64_encode(std::string_view bytes);
// Nothing for text that is not base64.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace orvane

// UTF-8 over byte strings: lossy decoding as browsers do it, and the check that
// bytes are valid UTF-8. Used for file texts, launch arguments and discovery replies.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Each maximal invalid subpart becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

}  // namespace orvane

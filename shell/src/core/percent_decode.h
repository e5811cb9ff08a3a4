// Percent-decoding of address texts: each "%hh" becomes its byte, anything
// else stays as it is; with `plus_as_space`, "+" becomes a blank, as the page
// reads a query parameter.
#pragma once
#include <string>
#include <string_view>

namespace orvane {

std::string percent_decode(std::string_view text, bool plus_as_space = false);

}  // namespace orvane

// Finds the inline <script> elements of an HTML page and gives their CSP
// digests ("'sha256-<base64>'"), so the host's policy can admit exactly them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace embed {
std::vector<std::string> inline_script_digests(std::string_view html);
std::string base64(const unsigned char* data, std::size_t size);
}

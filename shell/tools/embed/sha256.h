// SHA-256 (FIPS 180-4) of a byte string, for the script digests of the
// content-security policy.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace embed {
std::array<std::uint8_t, 32> sha256(std::string_view data);
}

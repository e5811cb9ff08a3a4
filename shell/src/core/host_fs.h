// File services of the bridge: read text (UTF-8, byte-order mark dropped,
// invalid sequences as U+FFFD), read bytes, atomic writes, exists, mkdir.
// Errors carry the system's error text. Paths come from the page, already
// checked against the grant.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "outcome.h"
#include "utf8.h"

namespace orvane {

using Bytes = std::vector<std::uint8_t>;

Outcome<std::string> fs_read_text(const std::string& path);
Outcome<Bytes> fs_read_bytes(const std::string& path);
// Replaces the file atomically (temporary file in the same folder, flushed, renamed over
// the target); writes through symbolic links and keeps the permission bits.
Outcome<Unit> fs_write_bytes(const std::string& path, std::string_view data);
Outcome<bool> fs_exists(const std::string& path);
Outcome<Unit> fs_mkdir(const std::string& path, bool recursive);

}  // namespace orvane

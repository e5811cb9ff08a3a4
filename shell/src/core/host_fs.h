// File services of the bridge: read text (UTF-8 only, byte-order mark dropped),
// read bytes, atomic writes, exists, mkdir. Reads take regular files only and
// at most a stated size. Errors carry the system's error text. Paths come from
// the page, already checked against the grant; a path holding a NUL character
// is refused by every operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outcome.h"
#include "utf8.h"

namespace orvane {

using Bytes = std::vector<std::uint8_t>;

// The largest document the page opens (after a byte-order mark), and the largest file
// read as bytes (images, drawings).
inline constexpr size_t kMaxDocumentBytes = 10 * 1024 * 1024;
inline constexpr size_t kMaxFileBytes = 64 * 1024 * 1024;

// Fails with "... the file is not UTF-8 text" for anything but valid UTF-8. A text read
// also removes the temporary files that killed saves of the same file left behind.
Outcome<std::string> fs_read_text(const std::string& path);
Outcome<Bytes> fs_read_bytes(const std::string& path);
// Replaces the file atomically (temporary file in the same folder, flushed, renamed over
// the target); writes through symbolic links and keeps the permission bits. A file the
// user may not write fails with the system's error; a file with other hard-linked names
// is written in place. Temporary files that a killed save of the same file left behind
// are removed.
Outcome<Unit> fs_write_bytes(const std::string& path, std::string_view data);
Outcome<bool> fs_exists(const std::string& path);
Outcome<Unit> fs_mkdir(const std::string& path, bool recursive);
// The absolute form of an existing path with its symbolic links, "." and ".." followed
// as the system follows them; nothing when it does not exist or cannot be reached.
std::optional<std::string> fs_real_path(const std::string& path);
bool fs_is_folder(const std::string& path);

}  // namespace orvane

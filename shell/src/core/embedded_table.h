// Layout of a file table that the build generator (tools/embed) writes into the
// executable: one blob of [path bytes][brotli stream] records, plus an index of
// entries sorted by path for exact lookup by binary search. Entries whose files
// have identical bytes point at the same stream.
#pragma once
#include <cstddef>
#include <cstdint>

namespace orvane {

struct EmbeddedEntry {
  std::uint32_t path_offset;  // into the blob
  std::uint32_t path_size;
  std::uint32_t data_offset;  // brotli stream, into the blob
  std::uint32_t data_size;
  std::uint32_t raw_size;     // size of the decompressed file
};

struct EmbeddedTable {
  const unsigned char* blob;
  std::size_t blob_size;
  const EmbeddedEntry* entries;  // sorted by path, byte order
  std::size_t entry_count;
  const char* const* script_digests;  // "'sha256-…'" of inline scripts in pages
  std::size_t digest_count;
};

}  // namespace orvane

// Tables written by the generator; each symbol is defined by one generated file.
extern "C++" const orvane::EmbeddedTable& orvane_front_files();
extern "C++" const orvane::EmbeddedTable& orvane_fixture_files();

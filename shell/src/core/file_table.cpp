// Binary search over the path-sorted index; libbrotlidec for the streams.
#include "file_table.h"

#include <brotli/decode.h>

#include <stdexcept>

namespace orvane {

// Returns a view into the blob without copying. The index is not checked, so it must be below
// `size()`.
std::string_view FileTable::path_at(std::size_t index) const {
  const auto& e = table_->entries[index];
  return {reinterpret_cast<const char*>(table_->blob) + e.path_offset, e.path_size};
}

std::string_view FileTable::stream_at(std::size_t index) const {
  const auto& e = table_->entries[index];
  return {reinterpret_cast<const char*>(table_->blob) + e.data_offset, e.data_size};
}

// Searches the half-open range [lo, hi). The comparison goes by unsigned bytes, the same order as
// the index; entries sorted in another way would be missed.
std::optional<std::size_t> FileTable::find(std::string_view path) const {
  std::size_t lo = 0, hi = size();
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    int c = path_at(mid).compare(path);
    if (c == 0) return mid;
    if (c < 0) lo = mid + 1;
    else hi = mid;
  }
  return std::nullopt;
}

// `decoded` goes in as the buffer's capacity and comes back as the number of bytes written. A
// stream that yields more or fewer bytes than the recorded `raw_size` is therefore reported as
// damaged.
std::string FileTable::decompress(std::size_t index) const {
  const std::string_view stream = stream_at(index);
  std::string out(raw_size_at(index), '\0');
  std::size_t decoded = out.size();
  auto result = BrotliDecoderDecompress(stream.size(), reinterpret_cast<const uint8_t*>(stream.data()), &decoded,
                                        reinterpret_cast<uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != out.size())
    throw std::runtime_error("damaged embedded file " + std::string(path_at(index)));
  return out;
}

std::optional<std::string> FileTable::read(std::string_view path) const {
  auto index = find(path);
  if (!index) return std::nullopt;
  return decompress(*index);
}

// "docs" is tried as "/docs", "/docs.html", "/docs/index.html" and finally "/index.html". An
// unknown path thus gets the start page, and the result is empty only when the table has no
// "/index.html".
std::optional<std::size_t> FileTable::resolve(std::string_view request_path) const {
  std::string path = request_path.starts_with('/') ? std::string(request_path) : "/" + std::string(request_path);
  if (auto i = find(path)) return i;
  if (auto i = find(path + ".html")) return i;
  if (auto i = find(path.ends_with('/') ? path + "index.html" : path + "/index.html")) return i;
  return find("/index.html");
}

}  // namespace orvane

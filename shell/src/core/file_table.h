// FileTable: exact lookup and decompression over an embedded file table, and the
// four-step lookup used to answer the web engine's requests for the app origin.
#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "embedded_table.h"

namespace orvane {

class FileTable {
 public:
  explicit FileTable(const EmbeddedTable& table) : table_(&table) {}

  std::size_t size() const { return table_->entry_count; }
  std::string_view path_at(std::size_t index) const;
  std::string_view stream_at(std::size_t index) const;  // the stored brotli bytes
  std::size_t raw_size_at(std::size_t index) const { return table_->entries[index].raw_size; }
  std::optional<std::size_t> find(std::string_view path) const;  // exact, "/…"
  bool contains(std::string_view path) const { return find(path).has_value(); }

  // The file's bytes; throws std::runtime_error when the stream is damaged.
  std::string decompress(std::size_t index) const;
  std::optional<std::string> read(std::string_view path) const;

  // Which entry answers a request path ("index.html", "/js/app.js", "/docs/"):
  // the path, path + ".html", path + "/index.html", else "/index.html".
  std::optional<std::size_t> resolve(std::string_view request_path) const;

  std::span<const char* const> script_digests() const {
    return {table_->script_digests, table_->digest_count};
  }

 private:
  const EmbeddedTable* table_;
};

}  // namespace orvane

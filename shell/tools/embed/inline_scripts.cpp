// A small scanner, not a full HTML parser: a <script> start tag without a src
// attribute, up to the next </script>, is one inline script. HTML comments are
// skipped so that commented-out scripts are not admitted.
#include "inline_scripts.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "sha256.h"

namespace embed {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool has_src_attribute(std::string_view tag) {
  // The character before "src" must be a space, quote or slash, so "data-src=" does not count as a
  // source attribute.
  static const std::regex src(R"((^|[\s"'/])src\s*=)", std::regex::icase);
  std::string t(tag);
  return std::regex_search(t, src);
}

bool is_tag_start(const std::string& low, std::size_t at, std::string_view name) {
  if (low.compare(at, name.size(), name) != 0) return false;
  // The name must end here, so "<scripts>" is not taken for "<script".
  std::size_t after = at + name.size();
  return after >= low.size() || std::isspace(static_cast<unsigned char>(low[after])) || low[after] == '>' ||
         low[after] == '/';
}

}  // namespace

std::string base64(const unsigned char* data, std::size_t size) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Each round packs up to three bytes into 24 bits and emits four characters, with "=" for
  // missing bytes. The single byte 0x4D gives "TQ==", and a 32-byte digest gives 44 characters
  // ending in one "=".
  for (std::size_t i = 0; i < size; i += 3) {
    std::uint32_t n = std::uint32_t(data[i]) << 16;
    if (i + 1 < size) n |= std::uint32_t(data[i + 1]) << 8;
    if (i + 2 < size) n |= data[i + 2];
    out += abc[(n >> 18) & 63];
    out += abc[(n >> 12) & 63];
    out += i + 1 < size ? abc[(n >> 6) & 63] : '=';
    out += i + 2 < size ? abc[n & 63] : '=';
  }
  return out;
}

std::vector<std::string> inline_script_digests(std::string_view html) {
  // Lowercasing changes bytes one for one, so offsets found in this copy also fit the original
  // html.
  const std::string low = lower(html);
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < low.size()) {
    std::size_t lt = low.find('<', pos);
    if (lt == std::string::npos) break;
    if (low.compare(lt, 4, "<!--") == 0) {
      std::size_t end = low.find("-->", lt + 4);
      // An unclosed comment swallows the rest of the page.
      pos = end == std::string::npos ? low.size() : end + 3;
      continue;
    }
    if (!is_tag_start(low, lt, "<script")) { pos = lt + 1; continue; }
    std::size_t gt = low.find('>', lt);
    if (gt == std::string::npos) break;
    std::size_t close = low.find("</script", gt + 1);
    if (close == std::string::npos) break;
    std::string_view tag = html.substr(lt, gt - lt);
    if (!has_src_attribute(tag)) {
      // Hashes the original text, not the lowercased copy, since a browser compares digests of the
      // script as written. Surrounding whitespace and newlines count too.
      auto digest = sha256(html.substr(gt + 1, close - gt - 1));
      out.push_back("'sha256-" + base64(digest.data(), digest.size()) + "'");
    }
    // Steps over the eight characters of "</script"; the next search for "<" passes whatever
    // remains of the end tag.
    pos = close + 8;
  }
  return out;
}

}  // namespace embed

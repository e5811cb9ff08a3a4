// Extension table for the content types of served files; text types carry
// charset=utf-8, unknown extensions are served as application/octet-stream.
#include "content_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <utility>

#include "utf8.h"

namespace orvane {

namespace {

// The size must equal the number of rows. Spare slots would be filled with empty pairs, and a path
// without an extension would then match one of them and get an empty type instead of the fallback.
constexpr std::array<std::pair<std::string_view, std::string_view>, 32> kTypes{{
    {"html", "text/html; charset=utf-8"},      {"htm", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},  {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},        {"json", "application/json; charset=utf-8"},
    {"svg", "image/svg+xml; charset=utf-8"},   {"txt", "text/plain; charset=utf-8"},
    {"md", "text/markdown; charset=utf-8"},    {"xml", "application/xml; charset=utf-8"},
    {"png", "image/png"},                      {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},                    {"gif", "image/gif"},
    {"webp", "image/webp"},                    {"ico", "image/x-icon"},
    {"bmp", "image/bmp"},                      {"avif", "image/avif"},
    {"woff", "font/woff"},                     {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},                       {"otf", "font/otf"},
    {"eot", "application/vnd.ms-fontobject"},  {"wasm", "application/wasm"},
    {"pdf", "application/pdf"},                {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},                      {"ogg", "audio/ogg"},
    {"mp4", "video/mp4"},                      {"webm", "video/webm"},
    {"csv", "text/csv; charset=utf-8"},        {"yaml", "text/yaml; charset=utf-8"},
}};

// `substr` clamps to the text's length, so a text shorter than the prefix compares unequal rather
// than being read past its end.
bool starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Skips blanks, an XML declaration, processing instructions, comments and an SVG
// document type before the first element; false when one of them does not end.
bool skip_prolog(std::string_view& s) {
  for (;;) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    std::string_view end;
    if (starts(s, "<?")) end = "?>";
    else if (starts(s, "<!--")) end = "-->";
    else if (starts(s, "<!DOCTYPE svg") || starts(s, "<!doctype svg")) end = ">";
    else return true;
    // The search starts at index 2 so that the "?" of "<?" cannot also begin the closing "?>":
    // "<?>" alone counts as not ended.
    auto at = s.find(end, 2);
    if (at == std::string_view::npos) return false;
    s.remove_prefix(at + end.size());
  }
}

bool is_svg_text(std::string_view s) {
  if (starts(s, "\xEF\xBB\xBF")) s.remove_prefix(3);
  if (!is_valid_utf8(s) || !skip_prolog(s)) return false;
  // The byte after "<svg" must end the element name, so "<svgx>" is refused; the size test keeps
  // the read of `s[4]` in range.
  if (!starts(s, "<svg") || s.size() < 5) return false;
  const char next = s[4];
  return is_blank(next) || next == '>' || next == '/';
}

// Reads four bytes, lowest first: 28 00 00 00 in hex gives 40. The caller must make sure that `at
// + 3` is inside the view. The cast to unsigned char stops bytes from 0x80 up from being
// sign-extended over the higher bits.
std::uint32_t le32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}

// "BM", the reserved fields zero and a known header size: a text that merely begins
// with "BM" is no bitmap.
bool is_bmp(std::string_view b) {
  // The 26-byte minimum also covers both reads below it, bytes 6 to 9 and 14 to 17.
  if (!starts(b, "BM") || b.size() < 26 || le32(b, 6) != 0) return false;
  const std::uint32_t header = le32(b, 14);
  return header == 12 || header == 40 || header == 52 || header == 56 || header == 64 || header == 108 ||
         header == 124;
}

// Looks only at the name after the last slash, so "/a.b/readme" has no extension. A dot in first
// place does not count either: ".profile" gives an empty text, while "Photo.JPG" gives "jpg".
std::string extension_of(std::string_view path) {
  auto slash = path.rfind('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

}  // namespace

std::string content_type_for(std::string_view path) {
  const std::string ext = extension_of(path);
  for (const auto& [e, type] : kTypes)
    if (e == ext) return std::string(type);
  return "application/octet-stream";
}

// Tests the fixed signatures first and leaves SVG for last, as that test has to validate the whole
// text as UTF-8.
std::optional<std::string> image_content_type(std::string_view b) {
  if (starts(b, "\x89PNG\r\n\x1A\n")) return "image/png";
  if (starts(b, "\xFF\xD8\xFF")) return "image/jpeg";
  if (starts(b, "GIF87a") || starts(b, "GIF89a")) return "image/gif";
  // RIFF is a container shared with other formats such as WAV, so the form name at bytes 8 to 11
  // decides.
  if (starts(b, "RIFF") && b.size() >= 12 && b.substr(8, 4) == "WEBP") return "image/webp";
  if (is_bmp(b)) return "image/bmp";
  // The length 4 is given because the literal starts with a zero byte: without it the view would
  // be empty and match every input. Bytes 4 and 5 hold the image count, which must not be zero.
  if (starts(b, std::string_view("\0\0\1\0", 4)) && b.size() >= 22 && (b[4] != 0 || b[5] != 0)) return "image/x-icon";
  // An AVIF file starts with a box whose first four bytes are its size, so the match begins at
  // byte 4 and the brand follows at byte 8.
  if (b.size() >= 12 && b.substr(4, 4) == "ftyp" && (b.substr(8, 4) == "avif" || b.substr(8, 4) == "avis"))
    return "image/avif";
  if (is_svg_text(b)) return "image/svg+xml; charset=utf-8";
  return std::nullopt;
}

}  // namespace orvane

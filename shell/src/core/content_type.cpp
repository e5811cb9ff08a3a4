// Extension table for the content types of served files; text types carry
// charset=utf-8, unknown extensions are served as application/octet-stream.
#include "content_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace orvane {

namespace {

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

}  // namespace orvane

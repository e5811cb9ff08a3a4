// Content type of an embedded file, chosen by its file-name extension; and the
// image type of a file's bytes, read from the bytes themselves.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace orvane {
std::string content_type_for(std::string_view path);

// The content type of bytes that are an image of a kind the preview shows (PNG, JPEG,
// GIF, WebP, BMP, ICO, AVIF, and SVG: UTF-8 text whose first element is <svg>), read
// from the bytes alone; nothing for anything else, whatever the file is called.
std::optional<std::string> image_content_type(std::string_view bytes);
}

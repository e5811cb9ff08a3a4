// Content types by extension, the content-security policy text and the zoom
// ladder.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "content_policy.h"
#include "content_type.h"
#include "zoom.h"

namespace {

TEST(ContentType, ByExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/js/app.js", "text/javascript; charset=utf-8"},
      {"/css/main.css", "text/css; charset=utf-8"},
      {"/lib/katex/fonts/KaTeX_Main-Regular.woff2", "font/woff2"},
      {"/lib/x/FONT.TTF", "font/ttf"},
      {"/app-icon.png", "image/png"},
      {"/a.svg", "image/svg+xml; charset=utf-8"},
      {"/js/locales/en.json", "application/json; charset=utf-8"},
      {"/lib/x.wasm", "application/wasm"},
      {"/README", "application/octet-stream"},
      {"/.hidden", "application/octet-stream"},
      {"/dir.v2/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(orvane::content_type_for(path), type) << path;
}

// The asset scheme serves a file outside the window's grants only when its bytes are an
// image; the name decides nothing.
TEST(ContentType, ImagesAreKnownByTheirBytes) {
  using namespace std::string_literals;
  const std::pair<std::string, const char*> cases[] = {
      {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "image/png"},
      {"\xFF\xD8\xFF\xE0\0\x10JFIF"s, "image/jpeg"},
      {"GIF89a\1\0\1\0"s, "image/gif"},
      {"RIFF\x24\0\0\0WEBPVP8 "s, "image/webp"},
      {"BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0"s + std::string(8, '\0'), "image/bmp"},
      {"\0\0\1\0\1\0"s + std::string(16, '\0'), "image/x-icon"},
      {"\0\0\0\x1C" "ftypavif\0\0\0\0"s, "image/avif"},
      {"<svg xmlns='http://www.w3.org/2000/svg'/>", "image/svg+xml; charset=utf-8"},
      {"\xEF\xBB\xBF<?xml version='1.0'?>\n<!-- drawn -->\n<!DOCTYPE svg>\n<svg>", "image/svg+xml; charset=utf-8"},
      // Not images, whatever they are called.
      {"", nullptr},
      {"root:x:0:0:root:/root:/bin/bash\n", nullptr},
      {"<!doctype html><svg></svg>", nullptr},
      {"<html><svg></svg></html>", nullptr},
      {"<svgx>", nullptr},
      {"<!-- <svg> never closed", nullptr},
      {"<svg>\xFF\xFE", nullptr},
      {"RIFF\x24\0\0\0WAVEfmt "s, nullptr},
      {"\x89PNG\r\n"s, nullptr},
      {"BM", nullptr},
      {"BMW service notes: the car goes in on Monday.\n", nullptr},
      {"\0\0\1\0\0\0"s + std::string(16, '\0'), nullptr},
      {"-----BEGIN OPENSSH PRIVATE KEY-----\n", nullptr},
  };
  for (const auto& [bytes, type] : cases) {
    auto got = orvane::image_content_type(bytes);
    if (type) EXPECT_EQ(got.value_or("none"), type) << bytes;
    else EXPECT_FALSE(got) << bytes << " -> " << *got;
  }
}

TEST(ContentPolicy, ScriptsOnlyFromTheAppOriginAndTheDigests) {
  const char* digests[] = {"'sha256-AAA='", "'sha256-BBB='"};
  const std::string p = orvane::content_policy("host://localhost", "host", "asset", digests);
  EXPECT_NE(p.find("script-src 'self' host://localhost 'sha256-AAA=' 'sha256-BBB=';"), std::string::npos) << p;
  EXPECT_NE(p.find("object-src 'none'"), std::string::npos);
  EXPECT_NE(p.find("img-src * host: asset: data: blob:"), std::string::npos);
  EXPECT_EQ(p.find("unsafe-eval"), std::string::npos);
  // script-src must not inherit the open default or allow inline scripts
  const auto scripts = p.substr(p.find("script-src"), p.find(';', p.find("script-src")) - p.find("script-src"));
  EXPECT_EQ(scripts.find("unsafe-inline"), std::string::npos);
  EXPECT_EQ(scripts.find('*'), std::string::npos);
}

// A document's <base href> moved the page's base address, and its forms could
// submit (a navigation away from the page): both are closed by the policy.
TEST(ContentPolicy, BaseAndFormTargetsAreClosed) {
  const std::string p = orvane::content_policy("host://localhost", "host", "asset", {});
  std::map<std::string, std::string> directives;
  std::size_t at = 0;
  while (at < p.size()) {
    auto end = p.find(';', at);
    if (end == std::string::npos) end = p.size();
    std::string d = p.substr(at, end - at);
    d.erase(0, d.find_first_not_of(' '));
    const auto space = d.find(' ');
    EXPECT_TRUE(directives.emplace(d.substr(0, space), space == std::string::npos ? "" : d.substr(space + 1)).second)
        << "directive given twice: " << d;
    at = end + 1;
  }
  EXPECT_EQ(directives["base-uri"], "'self'");
  EXPECT_EQ(directives["form-action"], "'none'");
  EXPECT_EQ(directives["object-src"], "'none'");
}

TEST(Zoom, Ladder) {
  EXPECT_DOUBLE_EQ(orvane::next_zoom_level(1.0, 1), 1.1);
  EXPECT_DOUBLE_EQ(orvane::next_zoom_level(1.0, -1), 0.9);
  EXPECT_DOUBLE_EQ(orvane::next_zoom_level(2.3, 0), 1.0);
  EXPECT_DOUBLE_EQ(orvane::next_zoom_level(1.05, 1), 1.1);   // off-ladder values snap to the next step
  EXPECT_DOUBLE_EQ(orvane::next_zoom_level(3.0, 1), 3.0);    // bounded
  EXPECT_DOUBLE_EQ(orvane::next_zoom_level(0.3, -1), 0.3);
}

}  // namespace

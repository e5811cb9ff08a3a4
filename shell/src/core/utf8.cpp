// UTF-8 checking and lossy decoding over byte strings.
#include "utf8.h"

namespace orvane {

// Every invalid subpart is replaced by three bytes that are themselves valid, so the
// decoded text equals the input exactly when the input is valid.
bool is_valid_utf8(std::string_view bytes) { return utf8_lossy(bytes) == bytes; }

std::string utf8_lossy(std::string_view in) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(in.size());
  size_t i = 0;
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(in[k]); };
  while (i < in.size()) {
    unsigned char c = byte(i);
    if (c < 0x80) { out += static_cast<char>(c); ++i; continue; }
    int need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) need = 1;
    else if (c >= 0xE0 && c <= 0xEF) { need = 2; if (c == 0xE0) lo = 0xA0; if (c == 0xED) hi = 0x9F; }
    else if (c >= 0xF0 && c <= 0xF4) { need = 3; if (c == 0xF0) lo = 0x90; if (c == 0xF4) hi = 0x8F; }
    else { out += kReplacement; ++i; continue; }
    size_t j = i + 1;
    int got = 0;
    for (; got < need && j < in.size(); ++got, ++j) {
      unsigned char b = byte(j);
      if (b < lo || b > hi) break;
      lo = 0x80; hi = 0xBF;
    }
    if (got == need) out.append(in.substr(i, j - i));
    else out += kReplacement;
    i = j;
  }
  return out;
}

}  // namespace orvane

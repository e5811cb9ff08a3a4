// The key is compared in full, every byte, whatever the first difference.
#include "channel_key.h"

#include <random>

#include <nlohmann/json.hpp>

namespace orvane {

// Makes a key of random hex digits, puts it into a script, and takes it off the front of messages
// that carry it.
std::string make_channel_key() {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  while (key.size() < kChannelKeyLength) {
    auto bits = random();
    for (int i = 0; i < 8 && key.size() < kChannelKeyLength; ++i, bits >>= 4) key += kHex[bits & 0xF];
  }
  return key;
}

std::string with_channel_key(std::string_view script, std::string_view key) {
  std::string out(script);
  const auto at = out.find(kChannelKeySlot);
  // Dumping as JSON adds the quotes of a script literal. Only the first slot is filled; a script
  // without one is returned unchanged.
  if (at != std::string::npos) out.replace(at, kChannelKeySlot.size(), nlohmann::json(std::string(key)).dump());
  return out;
}

std::optional<std::string_view> strip_channel_key(std::string_view message, std::string_view key) {
  // The length tests keep the loop's indexes in range. The result is a view into message.
  if (key.size() != kChannelKeyLength || message.size() < key.size()) return std::nullopt;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < key.size(); ++i) diff |= static_cast<unsigned char>(message[i] ^ key[i]);
  if (diff != 0) return std::nullopt;
  return message.substr(key.size());
}

}  // namespace orvane

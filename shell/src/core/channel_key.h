// The request channel of a window answers only its top frame's bridge: the
// host writes a random key into the bridge script it injects there (the slot
// `kChannelKeySlot`), and the bridge puts the key before each request. A frame
// the bridge was not injected into (a sandboxed, blank or srcdoc frame) can
// post to the channel but does not know the key, so its requests are refused.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr std::string_view kChannelKeySlot = "/*channel-key*/null";
inline constexpr std::size_t kChannelKeyLength = 32;

// 128 random bits as 32 lowercase hex digits.
std::string make_channel_key();

// `script` with its key slot holding `key` as a JSON text.
std::string with_channel_key(std::string_view script, std::string_view key);

// The request after the key, or nothing when the message does not begin with `key`.
std::optional<std::string_view> strip_channel_key(std::string_view message, std::string_view key);

}  // namespace orvane

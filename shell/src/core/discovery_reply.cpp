// Reading one discovery reply and the command's result shape: no sockets here,
// so every operating system's scan loop shares them.
#include "discovery.h"

#include <set>

#include "utf8.h"

namespace orvane {
namespace {

using json = nlohmann::json;

// Parses while recording whether any object repeats a key.
std::optional<json> parse_unique_keys(std::string_view text) {
  // A stack of key sets, with the innermost open object on top. Closing an object drops its set,
  // so two sibling objects may use the same key.
  std::vector<std::set<std::string>> open_objects;
  bool duplicate = false;
  json::parser_callback_t cb = [&](int, json::parse_event_t ev, json& parsed) {
    switch (ev) {
      case json::parse_event_t::object_start: open_objects.emplace_back(); break;
      case json::parse_event_t::object_end: if (!open_objects.empty()) open_objects.pop_back(); break;
      case json::parse_event_t::key:
        if (!open_objects.empty() && !open_objects.back().insert(parsed.get<std::string>()).second)
          duplicate = true;
        break;
      default: break;
    }
    // Returning true keeps each parsed element; a repeat only sets the flag, and the value is
    // rejected after the parse.
    return true;
  };
  json value = json::parse(text.begin(), text.end(), cb, /*allow_exceptions=*/false);
  if (value.is_discarded() || duplicate) return std::nullopt;
  return value;
}

std::optional<DiscoveryReply> from_fields(const json& type, const json& port, const json& name) {
  if (!type.is_string() || type.get_ref<const std::string&>() != kSignalingType) return std::nullopt;
  // The range test comes before the cast to 16 bits: 65535 is kept and 65536 is refused. Port 0
  // passes.
  if (!port.is_number_unsigned() || port.get<std::uint64_t>() > 65535) return std::nullopt;
  if (!name.is_string()) return std::nullopt;
  return DiscoveryReply{static_cast<std::uint16_t>(port.get<std::uint64_t>()), name.get<std::string>()};
}

}  // namespace

// Each failed check gives nothing rather than an error, so a scan loop can skip a stray datagram
// and go on. ["yjs-signaling", 4444, "Desk"] and the object with the same three values give the
// same result.
std::optional<DiscoveryReply> parse_discovery_reply(std::string_view datagram) {
  if (!is_valid_utf8(datagram)) return std::nullopt;
  if (datagram.starts_with("\xEF\xBB\xBF")) return std::nullopt;  // the reader would skip it
  auto value = parse_unique_keys(datagram);
  if (!value) return std::nullopt;
  if (value->is_array()) {
    if (value->size() != 3) return std::nullopt;
    return from_fields((*value)[0], (*value)[1], (*value)[2]);
  }
  if (!value->is_object()) return std::nullopt;
  // Presence is tested first because `operator[]` on this non-const object would insert a missing
  // key as null.
  for (const char* key : {"type", "port", "name"})
    if (!value->contains(key)) return std::nullopt;
  return from_fields((*value)["type"], (*value)["port"], (*value)["name"]);
}

// Uses the ordered type because plain json sorts its keys. An empty list gives [] rather than
// null.
nlohmann::ordered_json servers_to_json(const std::vector<SignalingServer>& servers) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& s : servers) {
    nlohmann::ordered_json entry;
    entry["name"] = s.name;
    entry["url"] = s.url;
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace orvane

// Reply parsing and the scan loop of the signaling-server discovery.
#include "discovery.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "utf8.h"

namespace orvane {
namespace {

using json = nlohmann::json;

// Parses while recording whether any object repeats a key.
std::optional<json> parse_unique_keys(std::string_view text) {
  // Keeps one key set per object still open, so a repeat counts only within the same object:
  // {"a":{"a":1}} passes, {"a":1,"a":2} does not. The parsed value alone could not show this,
  // since it holds each key once.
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
    return true;
  };
  // With exceptions off, malformed text comes back as a discarded value, which the next line turns
  // into nothing.
  json value = json::parse(text.begin(), text.end(), cb, /*allow_exceptions=*/false);
  if (value.is_discarded() || duplicate) return std::nullopt;
  return value;
}

// Checks the three values for both reply shapes. The port is tested as a 64-bit number before it
// is narrowed, so 65536 is refused instead of becoming 0; -1 and 4444.0 fail because they are not
// stored as unsigned integers.
std::optional<DiscoveryReply> from_fields(const json& type, const json& port, const json& name) {
  if (!type.is_string() || type.get_ref<const std::string&>() != kSignalingType) return std::nullopt;
  if (!port.is_number_unsigned() || port.get<std::uint64_t>() > 65535) return std::nullopt;
  if (!name.is_string()) return std::nullopt;
  return DiscoveryReply{static_cast<std::uint16_t>(port.get<std::uint64_t>()), name.get<std::string>()};
}

Failure socket_failure(int err) {
  return {std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")"};
}

// Owns the descriptor and closes it on every return path. Copying is deleted because two owners
// would close the same descriptor twice. After a failed open `fd_` is negative, and the caller
// must check for that.
class Socket {
 public:
  Socket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() { if (fd_ >= 0) ::close(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Joins the address the datagram came from with the port named inside the reply, which need not be
// the port it was sent from.
std::string url_of(const sockaddr_in& from, std::uint16_t port) {
  char addr[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &from.sin_addr, addr, sizeof addr);
  return "ws://" + std::string(addr) + ":" + std::to_string(port);
}

}  // namespace

std::optional<DiscoveryReply> parse_discovery_reply(std::string_view datagram) {
  if (!is_valid_utf8(datagram)) return std::nullopt;
  if (datagram.starts_with("\xEF\xBB\xBF")) return std::nullopt;  // the reader would skip it
  auto value = parse_unique_keys(datagram);
  if (!value) return std::nullopt;
  if (value->is_array()) {
    // The array form must have exactly three elements, while the object form may carry further
    // keys, which are ignored.
    if (value->size() != 3) return std::nullopt;
    return from_fields((*value)[0], (*value)[1], (*value)[2]);
  }
  if (!value->is_object()) return std::nullopt;
  for (const char* key : {"type", "port", "name"})
    if (!value->contains(key)) return std::nullopt;
  return from_fields((*value)["type"], (*value)["port"], (*value)["name"]);
}

// Sends one probe and collects the replies on the same socket. On failure `errno` is read while
// the result is built, before the destructor's `close` can change it.
Outcome<std::vector<SignalingServer>> discover_signaling_servers(const DiscoveryOptions& opt) {
  Socket sock;
  if (sock.fd() < 0) return socket_failure(errno);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  // The port is left at zero, so the system picks a free one, and the replies come back to it.
  if (::bind(sock.fd(), reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) return socket_failure(errno);
  int on = 1;
  // Without this option the system refuses to send to a broadcast address.
  if (::setsockopt(sock.fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) return socket_failure(errno);

  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(opt.target_port);
  if (::inet_pton(AF_INET, opt.target_address.c_str(), &target.sin_addr) != 1)
    return socket_failure(EINVAL);
  if (::sendto(sock.fd(), kDiscoveryProbe.data(), kDiscoveryProbe.size(), 0,
               reinterpret_cast<sockaddr*>(&target), sizeof target) < 0)
    return socket_failure(errno);

  using clock = std::chrono::steady_clock;
  // The steady clock keeps the limit right when the system time is changed during the scan.
  const auto deadline = clock::now() + opt.overall_limit;
  std::vector<SignalingServer> found;
  char buf[kDiscoveryBufferSize] = {};
  for (std::size_t received = 0; received < opt.max_datagrams; ++received) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
    // Waits for the shorter of the quiet limit and the time left: with 4200 of 5000 ms gone it is
    // 800, not 1500. The clamp at 0 matters because `poll` takes a negative timeout as no limit.
    // At 0 it still reports datagrams already queued, which is where `max_datagrams` ends the
    // loop.
    auto wait = std::min(opt.receive_timeout, std::max(left, std::chrono::milliseconds(0)));
    pollfd p{sock.fd(), POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(wait.count()));
    // An interrupted wait brought no datagram, so the count is taken back. At 0 the unsigned value
    // wraps and the loop's increment brings it back to 0.
    if (ready < 0 && errno == EINTR) { --received; continue; }
    if (ready < 0) return socket_failure(errno);
    if (ready == 0) break;  // the wait passed without a datagram
    sockaddr_in from{};
    socklen_t from_len = sizeof from;
    // MSG_TRUNC reports the datagram's real length; a longer one is skipped as unusable.
    ssize_t n = ::recvfrom(sock.fd(), buf, sizeof buf, MSG_TRUNC | MSG_DONTWAIT,
                           reinterpret_cast<sockaddr*>(&from), &from_len);
    // A datagram announced by `poll` can be gone by the time it is read. The non-blocking read
    // then returns at once and the scan goes on, with this round counted.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (n < 0) return socket_failure(errno);
    if (static_cast<std::size_t>(n) > sizeof buf) continue;
    auto reply = parse_discovery_reply(std::string_view(buf, static_cast<std::size_t>(n)));
    if (!reply) continue;
    std::string url = url_of(from, reply->port);
    // A server that answers more than once is listed once, under the name from its first reply.
    bool seen = std::any_of(found.begin(), found.end(), [&](const auto& s) { return s.url == url; });
    if (!seen) found.push_back({reply->name, url});
  }
  return found;
}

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

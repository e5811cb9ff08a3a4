// The scan loop of the signaling-server discovery over a POSIX UDP socket;
// each datagram is read by parse_discovery_reply (discovery_reply.cpp).
#include "discovery.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orvane {
namespace {

// Sends one probe over UDP and gathers the servers that answer it. The socket is bound and allowed
// to broadcast before the probe goes out; the loop then polls and reads until a wait brings
// nothing or the datagram cap is reached. System errors end the scan with a Failure built from
// errno, while unusable datagrams are only skipped.
Failure socket_failure(int err) {
  return {std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")"};
}

class Socket {
 public:
  Socket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
  // Not copyable, since two owners would close the same descriptor twice.
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() { if (fd_ >= 0) ::close(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The host part is the datagram's sender, but the port is the one named in the reply, not the
// sender's own.
std::string url_of(const sockaddr_in& from, std::uint16_t port) {
  char addr[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &from.sin_addr, addr, sizeof addr);
  return "ws://" + std::string(addr) + ":" + std::to_string(port);
}

}  // namespace

Outcome<std::vector<SignalingServer>> discover_signaling_servers(const DiscoveryOptions& opt) {
  Socket sock;
  if (sock.fd() < 0) return socket_failure(errno);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  // The port was left at 0, so the system picks a free one, and the replies come back to it.
  if (::bind(sock.fd(), reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) return socket_failure(errno);
  int on = 1;
  if (::setsockopt(sock.fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) return socket_failure(errno);

  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(opt.target_port);
  // Malformed text makes inet_pton return 0 without setting errno, hence the fixed EINVAL. Host
  // names are not resolved here.
  if (::inet_pton(AF_INET, opt.target_address.c_str(), &target.sin_addr) != 1)
    return socket_failure(EINVAL);
  if (::sendto(sock.fd(), kDiscoveryProbe.data(), kDiscoveryProbe.size(), 0,
               reinterpret_cast<sockaddr*>(&target), sizeof target) < 0)
    return socket_failure(errno);

  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + opt.overall_limit;
  std::vector<SignalingServer> found;
  char buf[kDiscoveryBufferSize] = {};
  for (std::size_t received = 0; received < opt.max_datagrams; ++received) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
    // With a receive_timeout of 500 ms and 120 ms left, the wait is 120 ms. Past the deadline it
    // is 0, so only datagrams already queued are still read.
    auto wait = std::min(opt.receive_timeout, std::max(left, std::chrono::milliseconds(0)));
    pollfd p{sock.fd(), POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(wait.count()));
    // The decrement cancels the loop's increment, so an interrupted poll uses up no datagram slot;
    // at 0 the unsigned value wraps and the increment brings it back.
    if (ready < 0 && errno == EINTR) { --received; continue; }
    if (ready < 0) return socket_failure(errno);
    if (ready == 0) break;  // the wait passed without a datagram
    sockaddr_in from{};
    socklen_t from_len = sizeof from;
    // MSG_TRUNC reports the datagram's real length; a longer one is skipped as unusable.
    ssize_t n = ::recvfrom(sock.fd(), buf, sizeof buf, MSG_TRUNC | MSG_DONTWAIT,
                           reinterpret_cast<sockaddr*>(&from), &from_len);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (n < 0) return socket_failure(errno);
    if (static_cast<std::size_t>(n) > sizeof buf) continue;
    auto reply = parse_discovery_reply(std::string_view(buf, static_cast<std::size_t>(n)));
    if (!reply) continue;
    std::string url = url_of(from, reply->port);
    // A server that answers repeatedly is listed once, under the name of its first reply.
    bool seen = std::any_of(found.begin(), found.end(), [&](const auto& s) { return s.url == url; });
    if (!seen) found.push_back({reply->name, url});
  }
  return found;
}

}  // namespace orvane

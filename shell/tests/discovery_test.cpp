// Signaling-server discovery: the reply parser as one table, and the scan loop
// against scripted responders on 127.0.0.1 (the probe's target is injected).
#include "discovery.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace orvane;
using namespace std::chrono_literals;

struct ReplyCase {
  const char* label;
  std::string datagram;
  bool valid;
  std::uint16_t port = 0;
  std::string name = {};
};

TEST(DiscoveryReply, ParsesOnlyStrictRecords) {
  const std::vector<ReplyCase> cases = {
      {"object", R"({"type":"yjs-signaling","port":4444,"name":"Lab"})", true, 4444, "Lab"},
      {"white space around", " \n{\"type\":\"yjs-signaling\",\"port\":1,\"name\":\"\"}\t ", true, 1, ""},
      {"extra key ignored", R"({"name":"A","port":0,"type":"yjs-signaling","v":2})", true, 0, "A"},
      {"array form", R"(["yjs-signaling",65535,"B"])", true, 65535, "B"},
      {"unicode name", R"({"type":"yjs-signaling","port":9,"name":"büro ✓"})", true, 9, "büro ✓"},
      {"type letter case", R"({"type":"YJS-signaling","port":4444,"name":"A"})", false},
      {"port too large", R"({"type":"yjs-signaling","port":70000,"name":"A"})", false},
      {"port negative", R"({"type":"yjs-signaling","port":-1,"name":"A"})", false},
      {"port fractional", R"({"type":"yjs-signaling","port":44.5,"name":"A"})", false},
      {"port as text", R"({"type":"yjs-signaling","port":"4444","name":"A"})", false},
      {"name missing", R"({"type":"yjs-signaling","port":4444})", false},
      {"name not text", R"({"type":"yjs-signaling","port":4444,"name":5})", false},
      {"duplicate key", R"({"type":"yjs-signaling","port":4444,"port":4445,"name":"A"})", false},
      {"duplicate nested", R"({"type":"yjs-signaling","port":1,"name":"A","x":{"k":1,"k":2}})", false},
      {"array of two", R"(["yjs-signaling",4444])", false},
      {"array of four", R"(["yjs-signaling",4444,"A",1])", false},
      {"array wrong order", R"([4444,"yjs-signaling","A"])", false},
      {"two values", R"({"type":"yjs-signaling","port":1,"name":"A"} {})", false},
      {"trailing garbage", R"({"type":"yjs-signaling","port":1,"name":"A"}x)", false},
      {"not json", "YJS_SIGNALING_DISCOVER", false},
      {"invalid utf-8", "{\"type\":\"yjs-signaling\",\"port\":1,\"name\":\"\xff\"}", false},
      {"byte-order mark", "\xEF\xBB\xBF{\"type\":\"yjs-signaling\",\"port\":1,\"name\":\"A\"}", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    auto r = parse_discovery_reply(c.datagram);
    EXPECT_EQ(r.has_value(), c.valid) << c.label;
    if (r && c.valid) {
      EXPECT_EQ(r->port, c.port) << c.label;
      EXPECT_EQ(r->name, c.name) << c.label;
    }
  }
}

TEST(DiscoveryReply, ServersKeepKeyOrderNameThenUrl) {
  auto j = servers_to_json({{"Z", "ws://10.0.0.2:1"}});
  EXPECT_EQ(j.dump(), R"([{"name":"Z","url":"ws://10.0.0.2:1"}])");
}

namespace {

int udp_socket(std::uint16_t port = 0) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  return fd;
}

std::uint16_t port_of(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

struct Send {
  std::string bytes;
  int from = 0;  // which of the responder's sockets sends it (different source ports)
  std::chrono::milliseconds delay_before{0};
};

// Waits for the probe on its own port, then sends the scripted replies back to the prober.
class Responder {
 public:
  explicit Responder(std::vector<Send> script, std::size_t repeat = 1) {
    listen_ = udp_socket();
    for (int i = 0; i < 3; ++i) senders_.push_back(udp_socket());
    thread_ = std::thread([this, script = std::move(script), repeat] {
      char buf[64];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      ssize_t n = ::recvfrom(listen_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
      probe_ = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
      for (std::size_t r = 0; r < repeat && !stop_; ++r)
        for (const auto& s : script) {
          std::this_thread::sleep_for(s.delay_before);
          ::sendto(senders_[static_cast<size_t>(s.from)], s.bytes.data(), s.bytes.size(), 0,
                   reinterpret_cast<sockaddr*>(&from), len);
        }
    });
  }
  ~Responder() {
    stop_ = true;
    thread_.join();
    ::close(listen_);
    for (int fd : senders_) ::close(fd);
  }
  DiscoveryOptions options() const {
    DiscoveryOptions o;
    o.target_address = "127.0.0.1";
    o.target_port = port_of(listen_);
    o.receive_timeout = 300ms;
    return o;
  }
  std::string probe_;

 private:
  int listen_ = -1;
  std::vector<int> senders_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

std::string reply(int port, const std::string& name) {
  return R"({"type":"yjs-signaling","port":)" + std::to_string(port) + R"(,"name":")" + name + "\"}";
}

}  // namespace

TEST(DiscoveryScan, CollectsRepliesInArrivalOrderFirstPerUrlWins) {
  std::string too_long = reply(7, std::string(1100, 'x'));
  Responder r({
      {reply(4444, "first"), 0},
      {"not json", 1},
      {reply(5555, "second"), 2, 50ms},
      {reply(4444, "again"), 1},  // same url from another source port: skipped
      {R"(["yjs-signaling",6666,"array"])", 0},
      {R"({"type":"yjs-signaling","port":7777,"port":1,"name":"dup"})", 0},
      {too_long, 0},
      {"\xC0\xAF", 2},
  });
  auto found = discover_signaling_servers(r.options());
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_EQ(servers_to_json(found.value()).dump(),
            R"([{"name":"first","url":"ws://127.0.0.1:4444"},)"
            R"({"name":"second","url":"ws://127.0.0.1:5555"},)"
            R"({"name":"array","url":"ws://127.0.0.1:6666"}])");
  EXPECT_EQ(r.probe_, "YJS_SIGNALING_DISCOVER");
}

TEST(DiscoveryScan, NoAnswerGivesEmptyListAfterOneWait) {
  Responder r({});
  auto start = std::chrono::steady_clock::now();
  auto found = discover_signaling_servers(r.options());
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(found.ok());
  EXPECT_TRUE(found.value().empty());
  EXPECT_GE(took, 290ms);
}

TEST(DiscoveryScan, EachDatagramRenewsTheWait) {
  // Replies 200 ms apart with a 300 ms wait: all are collected although the scan lasts longer.
  Responder r({{reply(1, "a"), 0, 200ms}, {reply(2, "b"), 0, 200ms}, {reply(3, "c"), 0, 200ms}});
  auto found = discover_signaling_servers(r.options());
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(found.value().size(), 3u);
}

TEST(DiscoveryScan, OverallBoundsEndAStreamOfReplies) {
  {  // time bound
    Responder r({{reply(1, "a"), 0, 20ms}}, 100000);
    auto o = r.options();
    o.overall_limit = 400ms;
    auto start = std::chrono::steady_clock::now();
    auto found = discover_signaling_servers(o);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value().size(), 1u);
  }
  {  // datagram bound: distinct ports, so the count shows where it stopped
    std::vector<Send> many;
    for (int p = 1; p <= 20; ++p) many.push_back({reply(p, "s"), 0});
    Responder r(many);
    auto o = r.options();
    o.max_datagrams = 5;
    auto found = discover_signaling_servers(o);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value().size(), 5u);
  }
  DiscoveryOptions defaults;
  EXPECT_EQ(defaults.overall_limit, 5000ms);
  EXPECT_EQ(defaults.max_datagrams, 256u);
  EXPECT_EQ(defaults.receive_timeout, 1500ms);
}

TEST(DiscoveryScan, SocketErrorFailsTheScan) {
  DiscoveryOptions o;
  o.target_address = "not an address";
  auto found = discover_signaling_servers(o);
  ASSERT_FALSE(found.ok());
  EXPECT_FALSE(found.error().empty());
}

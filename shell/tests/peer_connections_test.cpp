// The peer_connection_* commands against a recording stand-in for the
// platform's connections: a peer is reached only from the window that made it,
// bad arguments never reach a connection, a closed window's peers are closed,
// (and only they),
// events go to the owning window with the peer's number; and the ICE server
// list's checks.
#include "peer_connections.h"

#include <gtest/gtest.h>

#include "webrtc_peers.h"

using namespace orvane;
using json = nlohmann::json;

namespace {

struct Log {
  std::vector<std::string> calls;
  int closed = 0;
};

class FakePeer : public PeerConnection {
 public:
  FakePeer(Log& log, PeerObserver& observer) : log_(log), observer_(observer) {}
  Outcome<SessionDescription> create_offer() override { return note("offer"), SessionDescription{"offer", "v=0\r\n"}; }
  Outcome<SessionDescription> create_answer() override { return note("answer"), SessionDescription{"answer", "v=0\r\n"}; }
  Outcome<Unit> set_local_description(const SessionDescription& d) override { return note("local " + d.type), Unit{}; }
  Outcome<Unit> set_remote_description(const SessionDescription& d) override { return note("remote " + d.type), Unit{}; }
  Outcome<Unit> add_ice_candidate(const IceCandidate& c) override {
    return note("candidate " + c.candidate + " " + std::to_string(c.sdp_mline_index)), Unit{};
  }
  Outcome<int> create_data_channel(const std::string& label, bool ordered) override {
    note("channel " + label + (ordered ? " ordered" : " unordered"));
    return 1;
  }
  Outcome<Unit> send_text(int channel, const std::string& text) override {
    return note("text " + std::to_string(channel) + " " + text), Unit{};
  }
  Outcome<Unit> send_binary(int channel, const std::string& bytes) override {
    return note("binary " + std::to_string(channel) + " " + bytes), Unit{};
  }
  Outcome<Unit> close_channel(int channel) override { return note("close channel " + std::to_string(channel)), Unit{}; }
  void close() override { log_.closed++; }
  PeerObserver& observer() { return observer_; }

 private:
  void note(std::string call) { log_.calls.push_back(std::move(call)); }
  Log& log_;
  PeerObserver& observer_;
};

struct FakeFactory : PeerConnectionFactory {
  Log log;
  std::vector<FakePeer*> made;
  std::vector<IceServer> last_servers;
  Outcome<std::unique_ptr<PeerConnection>> create(std::int64_t, const std::vector<IceServer>& servers,
                                                  PeerObserver& observer) override {
    last_servers = servers;
    auto peer = std::make_unique<FakePeer>(log, observer);
    made.push_back(peer.get());
    return std::unique_ptr<PeerConnection>(std::move(peer));
  }
};

struct RecordingSink : PeerEventSink {
  std::vector<std::pair<std::string, json>> events;
  void deliver(const std::string& window, const json& payload) override { events.emplace_back(window, payload); }
};

class PeerCommands : public ::testing::Test {
 protected:
  void SetUp() override { peers.attach(&factory, &sink); }
  std::int64_t make(const std::string& window) {
    auto r = peers.run(window, "peer_connection_create", {{"iceServers", json::array()}});
    EXPECT_TRUE(r.succeeded()) << r.error;
    return r.succeeded() ? (*r.value)["peer"].get<std::int64_t>() : -1;
  }
  FakeFactory factory;
  RecordingSink sink;
  PeerConnections peers;
};

}  // namespace

TEST_F(PeerCommands, APeerIsReachedOnlyFromItsOwnWindow) {
  const auto a = make("main");
  const auto b = make("win_2");
  ASSERT_NE(a, b);
  const std::vector<std::pair<std::string, json>> commands = {
      {"peer_connection_create_offer", json::object()},
      {"peer_connection_create_answer", json::object()},
      {"peer_connection_set_local_description", {{"type", "offer"}, {"sdp", "v=0\r\n"}}},
      {"peer_connection_set_remote_description", {{"type", "answer"}, {"sdp", "v=0\r\n"}}},
      {"peer_connection_add_ice_candidate", {{"candidate", "candidate:1"}, {"sdpMLineIndex", 0}}},
      {"peer_connection_create_data_channel", {{"label", "x"}}},
      {"peer_connection_send", {{"channel", 1}, {"messages", json::array({{{"text", "hi"}}})}}},
      {"peer_connection_close_channel", {{"channel", 1}}},
      {"peer_connection_close", json::object()},
  };
  for (const auto& [command, base] : commands) {
    json args = base;
    args["peer"] = a;
    auto stranger = peers.run("win_2", command, args);
    EXPECT_FALSE(stranger.succeeded()) << command;
    EXPECT_EQ(stranger.error, "no peer connection " + std::to_string(a) + " in this window") << command;
    args["peer"] = 999;  // never made: the same answer, so a window learns nothing of the others'
    EXPECT_EQ(peers.run("main", command, args).error, "no peer connection 999 in this window") << command;
  }
  EXPECT_TRUE(factory.log.calls.empty());
  EXPECT_EQ(factory.log.closed, 0);
  EXPECT_EQ(peers.count("main"), 1u);
  // The owner reaches it.
  auto offer = peers.run("main", "peer_connection_create_offer", {{"peer", a}});
  ASSERT_TRUE(offer.succeeded()) << offer.error;
  EXPECT_EQ(*offer.value, json({{"type", "offer"}, {"sdp", "v=0\r\n"}}));
}

TEST_F(PeerCommands, BadArgumentsNeverReachTheConnection) {
  const auto a = make("main");
  const std::vector<std::tuple<std::string, json, std::string>> cases = {
      {"peer_connection_create_offer", {{"peer", "1"}}, "invalid args `peer`: expected a peer connection's number"},
      {"peer_connection_create_offer", json::array(), "invalid args for peer_connection: expected an object"},
      {"peer_connection_set_remote_description", {{"type", "offerx"}, {"sdp", "v=0"}}, "expected offer, answer, pranswer or rollback"},
      {"peer_connection_set_remote_description", {{"type", "offer"}}, "invalid args `sdp`"},
      {"peer_connection_set_local_description", {{"type", 1}, {"sdp", "v=0"}}, "invalid args `type`"},
      {"peer_connection_add_ice_candidate", {{"candidate", 5}}, "invalid args `candidate`"},
      {"peer_connection_add_ice_candidate", {{"candidate", "c"}, {"sdpMLineIndex", -1}}, "invalid args `sdpMLineIndex`"},
      {"peer_connection_add_ice_candidate", {{"candidate", "c"}, {"sdpMLineIndex", 1.5}}, "invalid args `sdpMLineIndex`"},
      {"peer_connection_create_data_channel", {{"label", "x"}, {"ordered", "yes"}}, "invalid args `ordered`"},
      {"peer_connection_create_data_channel", {{"label", std::string(65536, 'x')}}, "longer than 65535 bytes"},
      {"peer_connection_send", {{"channel", 0}, {"messages", json::array()}}, "invalid args `channel`"},
      {"peer_connection_send", {{"channel", 1}, {"messages", "hi"}}, "invalid args `messages`"},
      // One bad message in the list: nothing of it is sent, not even the good one before it.
      {"peer_connection_send", {{"channel", 1}, {"messages", json::array({{{"text", "a"}}, {{"binary", "%%%"}}})}}, "not base64"},
      {"peer_connection_send", {{"channel", 1}, {"messages", json::array({{{"text", "a"}}, {{"data", "x"}}})}}, "each is {text} or {binary}"},
      {"peer_connection_close_channel", {{"channel", "1"}}, "invalid args `channel`"},
      {"peer_connection_frobnicate", json::object(), "command peer_connection_frobnicate not found"},
  };
  for (auto [command, args, expected] : cases) {
    if (args.is_object() && !args.contains("peer")) args["peer"] = a;
    auto r = peers.run("main", command, args);
    EXPECT_FALSE(r.succeeded()) << command << " " << args.dump().substr(0, 80);
    EXPECT_NE(r.error.find(expected), std::string::npos) << r.error;
  }
  EXPECT_TRUE(factory.log.calls.empty());
  // The sound forms reach it, in order.
  ASSERT_TRUE(peers.run("main", "peer_connection_send",
                        {{"peer", a}, {"channel", 1}, {"messages", json::array({{{"text", "a"}}, {{"binary", "AAE="}}})}})
                  .succeeded());
  EXPECT_EQ(factory.log.calls, (std::vector<std::string>{"text 1 a", std::string("binary 1 ") + std::string("\0\1", 2)}));
}

TEST_F(PeerCommands, AClosedWindowClosesItsPeersOnly) {
  const auto a1 = make("main");
  make("main");
  const auto b = make("win_2");
  peers.window_closed("main");
  EXPECT_EQ(factory.log.closed, 2);
  EXPECT_EQ(peers.count("main"), 0u);
  EXPECT_FALSE(peers.run("main", "peer_connection_create_offer", {{"peer", a1}}).succeeded());
  EXPECT_TRUE(peers.run("win_2", "peer_connection_create_offer", {{"peer", b}}).succeeded());
  ASSERT_TRUE(peers.run("win_2", "peer_connection_close", {{"peer", b}}).succeeded());
  EXPECT_EQ(factory.log.closed, 3);
  EXPECT_EQ(peers.run("win_2", "peer_connection_close", {{"peer", b}}).error,
            "no peer connection " + std::to_string(b) + " in this window");
}

TEST_F(PeerCommands, EventsGoToTheOwningWindowWithThePeersNumber) {
  make("main");
  const auto b = make("win_2");
  PeerObserver& o = factory.made[1]->observer();
  o.channel_open(1, 65536);
  o.channel_open(1, 65536);  // told once
  o.channel_binary(1, std::string("\xff\0", 2));
  o.ice_candidate(IceCandidate{"candidate:1 1 UDP 1 10.0.0.1 9 typ host", "0", 0});
  o.ice_candidate(std::nullopt);
  ASSERT_EQ(sink.events.size(), 4u);
  for (const auto& [window, payload] : sink.events) {
    EXPECT_EQ(window, "win_2");
    EXPECT_EQ(payload["peer"], b);
  }
  EXPECT_EQ(sink.events[0].second, json({{"peer", b}, {"type", "open"}, {"channel", 1}, {"maxMessageSize", 65536}}));
  EXPECT_EQ(sink.events[1].second["binary"], "/wA=");
  EXPECT_EQ(sink.events[2].second["candidate"]["sdpMid"], "0");
  EXPECT_TRUE(sink.events[3].second["candidate"].is_null());
}

TEST_F(PeerCommands, WithoutThePlatformOrPastTheLimitNothingIsMade) {
  for (std::size_t i = 0; i < kMaxPeersPerWindow; i++) make("main");
  auto over = peers.run("main", "peer_connection_create", json::object());
  EXPECT_NE(over.error.find("too many peer connections"), std::string::npos);
  EXPECT_EQ(factory.made.size(), kMaxPeersPerWindow);
  EXPECT_TRUE(peers.run("win_2", "peer_connection_create", json::object()).succeeded());
  PeerConnections bare;
  EXPECT_EQ(bare.run("main", "peer_connection_create", json::object()).error, "this host has no WebRTC data channels");
}

TEST(IceServers, OnlyStunAndTurnAddressesPass) {
  const std::vector<std::pair<json, std::string>> good = {
      {json::array(), ""},
      {json::array({{{"urls", "stun:stun.example.org:19302"}}}), "stun://stun.example.org:19302"},
      {json::array({{{"urls", json::array({"stun:[::1]:3479", "stun:10.0.0.1"})}}}), "stun://[::1]:3479 stun://10.0.0.1:3478"},
      {json::array({{{"urls", "turn:t.example.org?transport=tcp"}, {"username", "a b"}, {"credential", "p@ss:w/rd"}}}),
       "turn://a%20b:p%40ss%3Aw%2Frd@t.example.org:3478?transport=tcp"},
      {json::array({{{"urls", "turns:t.example.org"}, {"username", "u"}, {"credential", "c"}}}), "turns://u:c@t.example.org:5349"},
  };
  for (const auto& [list, uris] : good) {
    auto servers = ice_servers_from_json(list);
    ASSERT_TRUE(servers.ok()) << list.dump() << ": " << servers.error();
    std::string joined;
    for (const auto& s : servers.value()) joined += (joined.empty() ? "" : " ") + gstreamer::webrtcbin_server_uri(s);
    EXPECT_EQ(joined, uris);
  }
  const std::vector<json> bad = {
      "stun:x",
      json::array({{{"urls", "http://evil.example/"}}}),
      json::array({{{"urls", "stun:host:0"}}}),
      json::array({{{"urls", "stun:host:99999"}}}),
      json::array({{{"urls", "stun:ho st"}}}),
      json::array({{{"urls", "stun:h?transport=udp"}}}),
      json::array({{{"urls", "turn:h"}}}),  // no credentials
      json::array({{{"urls", "turn:h?transport=sctp"}, {"username", "u"}, {"credential", "c"}}}),
      json::array({{{"urls", json::array({1})}}}),
      json::array({{{"username", "u"}}}),
      json::array({{{"urls", "stun:[::1"}}}),
      json(std::vector<json>(kMaxIceServers + 1, {{"urls", "stun:h"}})),
  };
  for (const auto& list : bad) EXPECT_FALSE(ice_servers_from_json(list).ok()) << list.dump();
}

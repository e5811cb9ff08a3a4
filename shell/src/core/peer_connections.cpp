// Arguments are checked here before a connection is reached. The registry's
// lock is held only to look a peer up; each peer's own lock keeps its
// operations one at a time (and `close` after the one running). A peer's relay
// stops passing events on once the peer is closed.
#include "peer_connections.h"

#include <cctype>
#include <set>
#include <utility>

#include "base64.h"

namespace orvane {

using json = nlohmann::json;

namespace {

// Thrown by the argument readers below and turned into a failed result in PeerConnections::run, so
// the commands need no error branches of their own.
struct BadArgs {
  std::string text;
};

// A missing key yields a shared null value, so callers treat an absent argument and an explicit
// null alike. The reference points into `args` or to that static, and must not outlive `args`.
const json& member(const json& args, const char* key, std::string_view command) {
  static const json missing;
  if (!args.is_object()) throw BadArgs{"invalid args for " + std::string(command) + ": expected an object"};
  auto it = args.find(key);
  return it == args.end() ? missing : *it;
}

std::string text_arg(const json& args, const char* key, std::string_view command, bool optional = false) {
  const json& v = member(args, key, command);
  if (optional && v.is_null()) return {};
  if (!v.is_string())
    throw BadArgs{"invalid args `" + std::string(key) + "` for " + std::string(command) + ": expected a text"};
  return v.get<std::string>();
}

// Both bounds are included. The type is tested first because `get` on a text would throw the JSON
// library's own exception, which `run` does not catch. A fraction such as 1.5 is refused, not
// rounded.
std::int64_t number_arg(const json& args, const char* key, std::string_view command, std::int64_t low, std::int64_t high) {
  const json& v = member(args, key, command);
  if (!v.is_number_integer() || v.get<std::int64_t>() < low || v.get<std::int64_t>() > high)
    throw BadArgs{"invalid args `" + std::string(key) + "` for " + std::string(command) + ": expected a whole number from " +
                  std::to_string(low) + " to " + std::to_string(high)};
  return v.get<std::int64_t>();
}

// Only an absent or null value takes the fallback; 0 or "true" is an error.
bool flag_arg(const json& args, const char* key, std::string_view command, bool fallback) {
  const json& v = member(args, key, command);
  if (v.is_null()) return fallback;
  if (!v.is_boolean())
    throw BadArgs{"invalid args `" + std::string(key) + "` for " + std::string(command) + ": expected true or false"};
  return v.get<bool>();
}

// A rollback may come without `sdp`, which then stays empty; the other three types are refused
// without one.
SessionDescription description_arg(const json& args, std::string_view command) {
  SessionDescription d{text_arg(args, "type", command), text_arg(args, "sdp", command, true)};
  if (d.type != "offer" && d.type != "answer" && d.type != "pranswer" && d.type != "rollback")
    throw BadArgs{"invalid args `type` for " + std::string(command) + ": expected offer, answer, pranswer or rollback"};
  if (d.type != "rollback" && d.sdp.empty())
    throw BadArgs{"invalid args `sdp` for " + std::string(command) + ": expected the session description"};
  return d;
}

// Turns a failed outcome into a thrown Failure, so `run` can nest connection calls in its answers
// and handle their errors in one catch.
template <class T>
T value_or_throw(Outcome<T> o) {
  if (!o.ok()) throw Failure{o.error()};
  return std::move(o.value());
}

json description_json(const SessionDescription& d) { return json{{"type", d.type}, {"sdp", d.sdp}}; }

// "host:port" or "[v6]:port", then an optional "?transport=..." for TURN.
std::optional<IceServer> parse_ice_url(std::string_view url) {
  IceServer s;
  std::string_view rest;
  // At most one prefix can match, since "turn:" and "turns:" differ at their fifth character, so
  // the loop needs no break.
  for (auto [prefix, kind] : {std::pair{"stun:", IceServer::Kind::stun}, {"turn:", IceServer::Kind::turn},
                              {"turns:", IceServer::Kind::turns}})
    if (url.starts_with(prefix)) {
      s.kind = kind;
      rest = url.substr(std::string_view(prefix).size());
    }
  // Covers both an unknown scheme, which never sets `rest`, and a known one with nothing after it.
  if (rest.empty()) return std::nullopt;
  // Only a default: a port written in the address replaces it further down.
  if (s.kind == IceServer::Kind::turns) s.port = 5349;
  if (auto q = rest.find('?'); q != std::string_view::npos) {
    if (s.kind == IceServer::Kind::stun) return std::nullopt;
    std::string_view query = rest.substr(q + 1);
    if (query != "transport=udp" && query != "transport=tcp") return std::nullopt;
    // 10 is the length of "transport=", so just "udp" or "tcp" is kept.
    s.transport = std::string(query.substr(10));
    rest = rest.substr(0, q);
  }
  std::string_view host = rest, port;
  // Tells "host:", which is refused for its empty port, from "host", which keeps the default port.
  bool has_port = false;
  // An IPv6 address has colons of its own, so the brackets mark where it ends: "[::1]:3478" gives
  // host "::1" and port "3478", and "[::1]" alone keeps the default port.
  if (rest.starts_with('[')) {
    auto close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = rest.substr(1, close - 1);
    std::string_view after = rest.substr(close + 1);
    if (!after.empty()) {
      if (!after.starts_with(':')) return std::nullopt;
      port = after.substr(1);
      has_port = true;
    }
  } else if (auto colon = rest.rfind(':'); colon != std::string_view::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    has_port = true;
  }
  if (host.empty() || host.size() > 253) return std::nullopt;
  // Letters, digits, ".", "-" and ":" are all a host may hold, so blanks, "/", "@" or "%" cannot
  // pass on to the platform layer inside it.
  for (char c : host)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':')) return std::nullopt;
  if (has_port) {
    // Five digits reach 99999 at most, so the sum below cannot overflow before the range is
    // tested.
    if (port.empty() || port.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (char c : port) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + unsigned(c - '0');
    }
    // Must come before the cast to 16 bits, which would turn 65536 into 0 and 65537 into 1.
    if (value == 0 || value > 65535) return std::nullopt;
    s.port = static_cast<std::uint16_t>(value);
  }
  s.host = std::string(host);
  return s;
}

}  // namespace

// Flattens the list: an entry with three `urls` becomes three servers sharing one user name and
// credential. Null means no servers and is fine, while a single bad entry fails the whole list.
Outcome<std::vector<IceServer>> ice_servers_from_json(const json& list) {
  if (list.is_null()) return std::vector<IceServer>{};
  if (!list.is_array()) return Failure{"invalid args `iceServers`: expected a list"};
  std::vector<IceServer> out;
  for (const auto& entry : list) {
    if (!entry.is_object() || !entry.contains("urls")) return Failure{"invalid args `iceServers`: each server needs `urls`"};
    std::vector<std::string> urls;
    const json& u = entry["urls"];
    if (u.is_string()) urls.push_back(u.get<std::string>());
    else if (u.is_array())
      for (const auto& one : u) {
        if (!one.is_string()) return Failure{"invalid args `iceServers`: `urls` holds texts"};
        urls.push_back(one.get<std::string>());
      }
    else return Failure{"invalid args `iceServers`: `urls` holds texts"};
    // Has three outcomes: an absent or null key gives an empty text, another type gives nothing, a
    // text gives itself. `contains` has to come first, as indexing a const JSON object with a
    // missing key is undefined.
    auto text = [&](const char* key) -> std::optional<std::string> {
      if (!entry.contains(key) || entry[key].is_null()) return std::string();
      if (!entry[key].is_string()) return std::nullopt;
      return entry[key].get<std::string>();
    };
    auto user = text("username"), credential = text("credential");
    if (!user || !credential) return Failure{"invalid args `iceServers`: `username` and `credential` are texts"};
    for (const auto& url : urls) {
      auto server = parse_ice_url(url);
      if (!server) return Failure{"invalid args `iceServers`: not a STUN or TURN address: " + url};
      // For a STUN address, any user name and credential in the entry are left out.
      if (server->kind != IceServer::Kind::stun) {
        if (user->empty() || credential->empty())
          return Failure{"invalid args `iceServers`: a TURN server needs `username` and `credential`"};
        server->username = *user;
        server->credential = *credential;
      }
      out.push_back(std::move(*server));
      // Tested after the append, so exactly kMaxIceServers addresses pass and the next one fails.
      if (out.size() > kMaxIceServers)
        return Failure{"invalid args `iceServers`: at most " + std::to_string(kMaxIceServers) + " addresses"};
    }
  }
  return out;
}

// Tests the prefix only. A name with the prefix that matches no command still goes to `run`, which
// reports it as not found.
bool is_peer_command(std::string_view command) { return command.starts_with("peer_connection_"); }

namespace {

// Passes a connection's events to its window until the peer is closed.
class PeerRelay : public PeerObserver {
 public:
  PeerRelay(PeerEventSink* sink, std::string window, std::int64_t id) : sink_(sink), window_(std::move(window)), id_(id) {}
  // `send` holds the same lock while it delivers, so once this returns no delivery is running and
  // none will follow. For the same reason it must not be called from within a delivery on the same
  // thread.
  void stop() {
    std::lock_guard lock(mutex_);
    sink_ = nullptr;
  }
  void ice_candidate(const std::optional<IceCandidate>& c) override {
    // The end of gathering goes out as an explicit null `candidate`, not as a missing field.
    json candidate = c ? json{{"candidate", c->candidate}, {"sdpMid", c->sdp_mid}, {"sdpMLineIndex", c->sdp_mline_index}}
                       : json(nullptr);
    send("icecandidate", {{"candidate", candidate}});
  }
  void states_changed(const PeerStates& s) override {
    send("state", {{"connectionState", s.connection},
                   {"iceConnectionState", s.ice_connection},
                   {"iceGatheringState", s.ice_gathering},
                   {"signalingState", s.signaling}});
  }
  void negotiation_needed() override { send("negotiationneeded", json::object()); }
  void data_channel(int channel, const std::string& label, bool ordered, const std::string& protocol) override {
    send("datachannel", {{"channel", channel}, {"label", label}, {"ordered", ordered}, {"protocol", protocol}});
  }
  void channel_open(int channel, std::uint64_t max_message_size) override {
    {
      // The lock ends with this block because `send` takes the same mutex. The set is never
      // emptied, so a handle is announced as open once in the life of the relay.
      std::lock_guard lock(mutex_);
      if (!opened_.insert(channel).second) return;  // told once
    }
    send("open", {{"channel", channel}, {"maxMessageSize", max_message_size}});
  }
  void channel_text(int channel, const std::string& text) override { send("message", {{"channel", channel}, {"text", text}}); }
  void channel_binary(int channel, const std::string& bytes) override {
    // JSON text cannot carry arbitrary bytes, so they travel as base64, as they do in the other
    // direction in peer_connection_send.
    send("message", {{"channel", channel}, {"binary", base64_encode(bytes)}});
  }
  void channel_closed(int channel) override { send("close", {{"channel", channel}}); }
  void channel_error(int channel, const std::string& message) override {
    send("error", {{"channel", channel}, {"message", message}});
  }

 private:
  void send(const char* type, json fields) {
    fields["peer"] = id_;
    fields["type"] = type;
    // Held through the delivery, not just the test of `sink_`: events of one peer go out one at a
    // time, and `stop` waits for the one in progress.
    std::lock_guard lock(mutex_);
    if (sink_) sink_->deliver(window_, fields);
  }
  std::mutex mutex_;
  PeerEventSink* sink_;
  const std::string window_;
  const std::int64_t id_;
  std::set<int> opened_;
};

}  // namespace

// Held by shared pointers, so an operation that has looked a peer up can finish with it after the
// registry has dropped it.
struct PeerConnections::Peer {
  std::string window;
  std::int64_t id = 0;
  // Declared before `connection` so that it is destroyed after it: the connection refers to the
  // relay as its observer.
  std::unique_ptr<PeerRelay> relay;
  // Where this and the registry's lock are both held, this one is taken first. Taking them the
  // other way round could deadlock with `create`.
  std::mutex ops;  // one operation at a time
  std::unique_ptr<PeerConnection> connection;  // null once closed
};

PeerConnections::~PeerConnections() { close_all(); }

// A relay copies the sink when its peer is made, so a later call affects new peers only.
void PeerConnections::attach(PeerConnectionFactory* factory, PeerEventSink* sink) {
  std::lock_guard lock(mutex_);
  factory_ = factory;
  sink_ = sink;
}

// Includes peers whose connection is still being made, since `create` registers them beforehand.
std::size_t PeerConnections::count(const std::string& window) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& [id, peer] : peers_) n += peer->window == window;
  return n;
}

// The peer returned may be closed before the caller gets to use it, so its connection has to be
// tested again under `ops`.
std::shared_ptr<PeerConnections::Peer> PeerConnections::find(const std::string& window, const json& args) const {
  const json& v = member(args, "peer", "peer_connection");
  if (!v.is_number_integer()) throw BadArgs{"invalid args `peer`: expected a peer connection's number"};
  const auto id = v.get<std::int64_t>();
  std::lock_guard lock(mutex_);
  auto it = peers_.find(id);
  // A peer of another window is answered as one that does not exist.
  if (it == peers_.end() || it->second->window != window)
    throw Failure{"no peer connection " + std::to_string(id) + " in this window"};
  return it->second;
}

// Works in three steps: reserve an entry under the registry's lock, make the connection without
// that lock, then take it again to store the connection or undo the entry. Other windows are not
// held up while the platform works.
InvokeResult PeerConnections::create(const std::string& window, const json& args) {
  auto servers = ice_servers_from_json(member(args, "iceServers", "peer_connection_create"));
  if (!servers.ok()) return InvokeResult::fail(servers.error() + " for peer_connection_create");
  auto peer = std::make_shared<Peer>();
  PeerConnectionFactory* factory = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!factory_ || !sink_) return InvokeResult::fail("this host has no WebRTC data channels");
    // Counted under the same lock that adds the entry, so two calls at once cannot both take the
    // last place.
    std::size_t n = 0;
    for (const auto& [id, p] : peers_) n += p->window == window;
    if (n >= kMaxPeersPerWindow)
      return InvokeResult::fail("too many peer connections in this window (at most " + std::to_string(kMaxPeersPerWindow) + ")");
    peer->window = window;
    peer->id = next_id_++;
    peer->relay = std::make_unique<PeerRelay>(sink_, window, peer->id);
    factory = factory_;
    peers_[peer->id] = peer;  // reserved, so that the count holds while the connection is made
  }
  // Held until the connection is stored or dropped, so that close_peers, which waits for it,
  // cannot run in between and miss the connection.
  std::lock_guard ops(peer->ops);
  auto made = factory->create(peer->id, servers.value(), *peer->relay);
  std::lock_guard lock(mutex_);
  if (!made.ok() || !peers_.count(peer->id)) {  // failed, or its window closed meanwhile
    peers_.erase(peer->id);
    peer->relay->stop();
    // The connection was never stored in the peer, so close_peers could not have closed it; that
    // has to happen here.
    if (made.ok()) made.value()->close();
    return made.ok() ? InvokeResult::fail("the window closed") : InvokeResult::fail(made.error());
  }
  // The registry's lock is still held from the test above. A window closing now either removed the
  // entry before that test or will find this connection once `ops` is free.
  peer->connection = std::move(made.value());
  return InvokeResult::ok(json{{"peer", peer->id}});
}

// Each command becomes one result: arguments are read and checked, the connection is called, and a
// BadArgs or Failure thrown on the way becomes the failed answer. `create` stands before the
// lookup because it has no peer yet.
InvokeResult PeerConnections::run(const std::string& window, const std::string& command, const json& args) {
  try {
    if (command == "peer_connection_create") return create(window, args);
    auto peer = find(window, args);
    // Handled before `ops` is taken, as close_peers locks it itself and the mutex is not
    // recursive.
    if (command == "peer_connection_close") {
      {
        std::lock_guard lock(mutex_);
        // Removed first, so that later commands, a second close included, are told the peer does
        // not exist.
        peers_.erase(peer->id);
      }
      close_peers({peer});
      return InvokeResult::ok(nullptr);
    }
    std::lock_guard ops(peer->ops);
    // Null when the peer was closed between the lookup and this lock, or when `create` has
    // reserved it but not yet started on its connection.
    PeerConnection* pc = peer->connection.get();
    if (!pc) throw Failure{"the peer connection is closed"};
    if (command == "peer_connection_create_offer") return InvokeResult::ok(description_json(value_or_throw(pc->create_offer())));
    if (command == "peer_connection_create_answer") return InvokeResult::ok(description_json(value_or_throw(pc->create_answer())));
    if (command == "peer_connection_set_local_description") {
      value_or_throw(pc->set_local_description(description_arg(args, command)));
      return InvokeResult::ok(nullptr);
    }
    if (command == "peer_connection_set_remote_description") {
      value_or_throw(pc->set_remote_description(description_arg(args, command)));
      return InvokeResult::ok(nullptr);
    }
    if (command == "peer_connection_add_ice_candidate") {
      // All three fields may be absent: an empty `candidate` marks the end of candidates, and the
      // line index stays 0.
      IceCandidate c{text_arg(args, "candidate", command, true), text_arg(args, "sdpMid", command, true), 0};
      const json& index = member(args, "sdpMLineIndex", command);
      if (!index.is_null()) c.sdp_mline_index = static_cast<int>(number_arg(args, "sdpMLineIndex", command, 0, 1023));
      value_or_throw(pc->add_ice_candidate(c));
      return InvokeResult::ok(nullptr);
    }
    if (command == "peer_connection_create_data_channel") {
      const std::string label = text_arg(args, "label", command, true);
      if (label.size() > 65535) throw BadArgs{"invalid args `label` for " + command + ": longer than 65535 bytes"};
      // `ordered` is read before the channel is made, so a bad flag leaves no channel behind.
      // Without it the channel is ordered.
      return InvokeResult::ok(json{{"channel", value_or_throw(pc->create_data_channel(label, flag_arg(args, "ordered", command, true)))}});
    }
    if (command == "peer_connection_send") {
      // The upper bound, 1073741824, fits an int, so the cast loses nothing.
      const int channel = static_cast<int>(number_arg(args, "channel", command, 1, 1 << 30));
      const json& messages = member(args, "messages", command);
      if (!messages.is_array()) throw BadArgs{"invalid args `messages` for " + command + ": expected a list"};
      // All checked before any is sent, so that a bad list sends nothing.
      std::vector<std::pair<bool, std::string>> out;
      for (const auto& m : messages) {
        // An element holding both texts is sent as `text`; its `binary` is not looked at.
        if (m.is_object() && m.contains("text") && m["text"].is_string()) {
          out.emplace_back(false, m["text"].get<std::string>());
        } else if (m.is_object() && m.contains("binary") && m["binary"].is_string()) {
          auto bytes = base64_decode(m["binary"].get<std::string>());
          if (!bytes) throw BadArgs{"invalid args `messages` for " + command + ": `binary` is not base64 text"};
          out.emplace_back(true, std::move(*bytes));
        } else {
          throw BadArgs{"invalid args `messages` for " + command + ": each is {text} or {binary}"};
        }
      }
      // Sends in list order and stops at the first failure. The messages before it have already
      // been handed over, so a failed answer does not mean that nothing was sent.
      for (const auto& [binary, data] : out) value_or_throw(binary ? pc->send_binary(channel, data) : pc->send_text(channel, data));
      return InvokeResult::ok(nullptr);
    }
    if (command == "peer_connection_close_channel") {
      value_or_throw(pc->close_channel(static_cast<int>(number_arg(args, "channel", command, 1, 1 << 30))));
      return InvokeResult::ok(nullptr);
    }
    // Reached only with an open peer of this window; without one, an unknown command is answered
    // with the peer's error instead.
    return InvokeResult::fail("command " + command + " not found");
  } catch (const BadArgs& bad) {
    return InvokeResult::fail(bad.text);
  } catch (const Failure& failure) {
    return InvokeResult::fail(failure.text);
  }
}

// Callers take the peers out of the registry first and must hold neither its lock nor a peer's
// `ops`.
void PeerConnections::close_peers(std::vector<std::shared_ptr<Peer>> peers) {
  for (auto& peer : peers) {
    // Comes before the wait for `ops`, so events stop at once, even while an operation is running,
    // and those raised by closing are not passed on.
    peer->relay->stop();
    std::lock_guard ops(peer->ops);
    if (peer->connection) peer->connection->close();
    // Leaves null behind for an operation that had already looked the peer up and is waiting for
    // `ops`.
    peer->connection.reset();
  }
}

// Gathers under the lock and closes after releasing it. Closing waits for `ops`, while `create`
// holds `ops` and waits for the registry's lock, so closing inside the block could deadlock.
void PeerConnections::window_closed(const std::string& window) {
  std::vector<std::shared_ptr<Peer>> closing;
  {
    std::lock_guard lock(mutex_);
    for (auto it = peers_.begin(); it != peers_.end();) {
      if (it->second->window == window) {
        closing.push_back(it->second);
        it = peers_.erase(it);
      } else {
        ++it;
      }
    }
  }
  close_peers(std::move(closing));
}

void PeerConnections::close_all() {
  std::vector<std::shared_ptr<Peer>> closing;
  {
    std::lock_guard lock(mutex_);
    for (auto& [id, peer] : peers_) closing.push_back(peer);
    peers_.clear();
    // From here `create` is refused until `attach` is called again. One already under way finds
    // its entry gone and closes what it made.
    factory_ = nullptr;
    sink_ = nullptr;
  }
  close_peers(std::move(closing));
}

}  // namespace orvane

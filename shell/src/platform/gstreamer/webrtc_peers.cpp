// Each connection keeps its channels by the host's handle, with the signal
// slots GLib calls back into. webrtcbin calls back with its own locks held, so
// a callback only copies what it was given and queues the rest (reading the
// connection's state, telling the observer) for the one reporting thread,
// which keeps every connection's reports in the order they happened.
// Callbacks hold `callbacks_` shared while they run and give up once the
// connection is closing; `close` waits for the running ones and the running
// report, disconnects every handler and stops the pipeline, after which
// nothing more is reported.
#define GST_USE_UNSTABLE_API
#include "webrtc_peers.h"

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <functional>
#include <cstdio>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace orvane::gstreamer {

namespace {

// Escapes everything but unreserved characters, so a user name or credential cannot be mistaken
// for the address's own separators: "a:b@c" becomes "a%3Ab%40c". GLib allocates the result, which
// is freed after the copy.
std::string escaped(const std::string& text) {
  char* e = g_uri_escape_string(text.c_str(), nullptr, FALSE);
  std::string out = e;
  g_free(e);
  return out;
}

// An IPv6 address contains colons and needs brackets to keep them apart from the port: "::1"
// becomes "[::1]", while a host name or IPv4 address stays as it is.
std::string host_part(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// These four functions turn GStreamer's enums into the state names the WebRTC standard gives to
// pages. Their default branch covers the initial state and any value not listed.
const char* connection_state(GstWebRTCPeerConnectionState s) {
  switch (s) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING: return "connecting";
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED: return "connected";
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED: return "disconnected";
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED: return "failed";
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED: return "closed";
    default: return "new";
  }
}

const char* ice_connection_state(GstWebRTCICEConnectionState s) {
  switch (s) {
    case GST_WEBRTC_ICE_CONNECTION_STATE_CHECKING: return "checking";
    case GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED: return "connected";
    case GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED: return "completed";
    case GST_WEBRTC_ICE_CONNECTION_STATE_FAILED: return "failed";
    case GST_WEBRTC_ICE_CONNECTION_STATE_DISCONNECTED: return "disconnected";
    case GST_WEBRTC_ICE_CONNECTION_STATE_CLOSED: return "closed";
    default: return "new";
  }
}

const char* gathering_state(GstWebRTCICEGatheringState s) {
  switch (s) {
    case GST_WEBRTC_ICE_GATHERING_STATE_GATHERING: return "gathering";
    case GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE: return "complete";
    default: return "new";
  }
}

const char* signaling_state(GstWebRTCSignalingState s) {
  switch (s) {
    case GST_WEBRTC_SIGNALING_STATE_CLOSED: return "closed";
    case GST_WEBRTC_SIGNALING_STATE_HAVE_LOCAL_OFFER: return "have-local-offer";
    case GST_WEBRTC_SIGNALING_STATE_HAVE_REMOTE_OFFER: return "have-remote-offer";
    case GST_WEBRTC_SIGNALING_STATE_HAVE_LOCAL_PRANSWER: return "have-local-pranswer";
    case GST_WEBRTC_SIGNALING_STATE_HAVE_REMOTE_PRANSWER: return "have-remote-pranswer";
    default: return "stable";
  }
}

// Waits for webrtcbin's reply; its error text, or nothing.
std::optional<std::string> reply_error(GstPromise* promise, const GstStructure** reply_out = nullptr) {
  // Blocks the calling thread until webrtcbin replies, so it must not run inside one of
  // webrtcbin's own callbacks. An interrupted or expired promise counts as a failure.
  if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) return std::string("the connection gave no answer");
  // The reply belongs to the promise: a caller that asks for it through `reply_out` has to read it
  // before dropping the promise. A missing reply is not an error here, as setting a description
  // may answer with none.
  const GstStructure* reply = gst_promise_get_reply(promise);
  if (reply_out) *reply_out = reply;
  if (reply && gst_structure_has_field(reply, "error")) {
    GError* error = nullptr;
    gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
    std::string text = error ? error->message : "the connection refused it";
    g_clear_error(&error);
    return text;
  }
  return std::nullopt;
}

class WebrtcPeer;

// What a queued report needs: the peer while it is open.
struct ReportTarget {
  // The mutex is not recursive and `close` takes it as well, so an observer must not close or
  // destroy its own connection from inside a report; the reporting thread would wait for itself.
  std::mutex mutex;  // held while a report runs
  WebrtcPeer* peer = nullptr;  // null once closed
};

// Holds the target rather than the peer, so a report still queued when its connection goes away
// finds a null peer instead of a dangling pointer.
struct Report {
  std::shared_ptr<ReportTarget> target;
  std::function<void(WebrtcPeer&)> run;
};

// Takes ownership of the heap-allocated report, which is freed whether or not it ran. Holding the
// target's mutex during the call is what lets `close` wait for it.
void run_report(gpointer data, gpointer) {
  std::unique_ptr<Report> report(static_cast<Report*>(data));
  std::lock_guard lock(report->target->mutex);
  if (report->target->peer) report->run(*report->target->peer);
}

// One thread for every connection's reports, in the order they were queued.
GThreadPool* report_thread() {
  // A limit of one thread, with no sort function, makes the pool a plain queue. A slow observer
  // therefore delays the reports of every other connection too.
  static GThreadPool* pool = g_thread_pool_new(run_report, nullptr, 1, FALSE, nullptr);
  return pool;
}

// The user data of a channel's signal handlers. Its address is handed to GLib, so it lives in a
// unique_ptr and does not move when the channel map changes.
struct ChannelSlot {
  WebrtcPeer* peer;
  int handle;
  GstWebRTCDataChannel* channel;  // one reference
};

class WebrtcPeer : public PeerConnection {
 public:
  // The observer is kept by reference and has to outlive this object, or at least the return of
  // `close`.
  WebrtcPeer(std::int64_t id, PeerObserver& observer)
      : id_(id), observer_(observer), target_(std::make_shared<ReportTarget>()) {
    target_->peer = this;
  }
  ~WebrtcPeer() override { close(); }

  std::optional<std::string> start(const std::vector<IceServer>& servers) {
    pipeline_ = gst_pipeline_new(("peer-" + std::to_string(id_)).c_str());
    webrtc_ = gst_element_factory_make("webrtcbin", nullptr);
    if (!pipeline_ || !webrtc_) return std::string("webrtcbin cannot be made");
    // The pipeline takes over webrtcbin here, so `close` releases only the pipeline.
    gst_bin_add(GST_BIN(pipeline_), webrtc_);
    g_object_set(webrtc_, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    bool stun_set = false;
    for (const auto& server : servers) {
      const std::string uri = webrtcbin_server_uri(server);
      // Of several STUN servers the first is used and the rest are passed over, whereas each TURN
      // server is added.
      if (server.kind == IceServer::Kind::stun) {
        if (!stun_set) g_object_set(webrtc_, "stun-server", uri.c_str(), nullptr);  // webrtcbin takes one
        stun_set = true;
      } else {
        gboolean added = FALSE;
        g_signal_emit_by_name(webrtc_, "add-turn-server", uri.c_str(), &added);
      }
    }
    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline_));
    // A sync handler runs on the thread that posts the message, so pipeline errors get printed
    // without a main loop watching this bus.
    gst_bus_set_sync_handler(bus, on_bus_message, nullptr, nullptr);
    gst_object_unref(bus);
    // The handlers are connected before the pipeline starts, so that a signal sent as soon as it
    // plays already has a receiver.
    g_signal_connect(webrtc_, "on-negotiation-needed", G_CALLBACK(on_negotiation_needed), this);
    g_signal_connect(webrtc_, "on-ice-candidate", G_CALLBACK(on_ice_candidate), this);
    g_signal_connect(webrtc_, "on-data-channel", G_CALLBACK(on_data_channel), this);
    for (const char* s : {"notify::connection-state", "notify::ice-connection-state", "notify::ice-gathering-state",
                          "notify::signaling-state"})
      g_signal_connect(webrtc_, s, G_CALLBACK(on_state), this);
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
      return std::string("the connection's pipeline does not start");
    return std::nullopt;
  }

  Outcome<SessionDescription> create_offer() override { return create("create-offer", "offer"); }
  Outcome<SessionDescription> create_answer() override { return create("create-answer", "answer"); }

  Outcome<Unit> set_local_description(const SessionDescription& d) override { return set("set-local-description", d); }
  Outcome<Unit> set_remote_description(const SessionDescription& d) override { return set("set-remote-description", d); }

  Outcome<Unit> add_ice_candidate(const IceCandidate& c) override {
    if (c.candidate.empty()) return Unit{};  // the end of the remote candidates: nothing to add
    // Candidates may arrive as a whole SDP line; "a=candidate:1 ..." is passed on as "candidate:1
    // ...".
    std::string line = c.candidate.starts_with("a=") ? c.candidate.substr(2) : c.candidate;
    g_signal_emit_by_name(webrtc_, "add-ice-candidate", guint(mline_of(c)), line.c_str());
    return Unit{};
  }

  // The answer is the host's own handle, which the page uses from then on, not the SCTP stream
  // number. The options structure stays ours and is freed after the call.
  Outcome<int> create_data_channel(const std::string& label, bool ordered) override {
    GstStructure* options = gst_structure_new("options", "ordered", G_TYPE_BOOLEAN, gboolean(ordered), nullptr);
    GstWebRTCDataChannel* channel = nullptr;
    g_signal_emit_by_name(webrtc_, "create-data-channel", label.c_str(), options, &channel);
    gst_structure_free(options);
    if (!channel) return Failure{"the data channel cannot be made"};
    return add_channel(channel);  // takes the reference
  }

  Outcome<Unit> send_text(int handle, const std::string& text) override {
    GstWebRTCDataChannel* channel = find(handle);
    if (!channel) return Failure{"no data channel " + std::to_string(handle)};
    GError* error = nullptr;
    if (!gst_webrtc_data_channel_send_string_full(channel, text.c_str(), &error)) return failure(error);
    return Unit{};
  }

  Outcome<Unit> send_binary(int handle, const std::string& bytes) override {
    GstWebRTCDataChannel* channel = find(handle);
    if (!channel) return Failure{"no data channel " + std::to_string(handle)};
    // The bytes are copied into a GBytes; our reference to it is dropped after the call whether or
    // not the send succeeded.
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    GError* error = nullptr;
    const bool sent = gst_webrtc_data_channel_send_data_full(channel, data, &error);
    g_bytes_unref(data);
    if (!sent) return failure(error);
    return Unit{};
  }

  // Starts the closing but keeps the slot, so a later "on-close" can still be reported under the
  // same handle. The slot and its reference go away when the connection closes.
  Outcome<Unit> close_channel(int handle) override {
    GstWebRTCDataChannel* channel = find(handle);
    if (!channel) return Failure{"no data channel " + std::to_string(handle)};
    gst_webrtc_data_channel_close(channel);
    return Unit{};
  }

  void close() override {
    {
      // Taking the lock alone waits for callbacks that hold it shared; those that get it
      // afterwards see `closed_` and return. A second call, such as the destructor's after an
      // explicit close, ends here.
      std::unique_lock wait_for_callbacks(callbacks_);
      if (closed_) return;
      closed_ = true;
    }
    {
      // Once `peer` is null, reports still in the queue do nothing when their turn comes. This
      // lock is taken after `callbacks_` has been released, so the two are not held together here.
      std::lock_guard no_reports(target_->mutex);  // waits for the running one
      target_->peer = nullptr;
    }
    // The slots are moved out under the lock and dealt with outside it, so no GStreamer call is
    // made while `channels_mutex_` is held.
    std::map<int, std::unique_ptr<ChannelSlot>> slots;
    {
      std::lock_guard lock(channels_mutex_);
      slots.swap(channels_);
    }
    for (auto& [handle, slot] : slots) {
      // Handlers go before the channel is closed and before the pipeline stops, as both steps can
      // raise signals that would otherwise lead back into this object.
      g_signal_handlers_disconnect_by_data(slot->channel, slot.get());
      gst_webrtc_data_channel_close(slot->channel);
    }
    if (webrtc_) g_signal_handlers_disconnect_by_data(webrtc_, this);
    if (pipeline_) {
      // The pipeline has to reach the NULL state before its last reference is dropped. The channel
      // references are released after it, so the channels outlast the shutdown.
      gst_element_set_state(pipeline_, GST_STATE_NULL);
      gst_object_unref(pipeline_);
    }
    for (auto& [handle, slot] : slots) g_object_unref(slot->channel);
    pipeline_ = nullptr;
    webrtc_ = nullptr;
  }

 private:
  // Takes ownership of `error` and frees it; null is allowed and gives the general text.
  static Failure failure(GError* error) {
    Failure f{error ? error->message : "the data channel refused it"};
    g_clear_error(&error);
    return f;
  }

  // Asks webrtcbin for an offer or answer and waits. `field` serves twice: as the reply's field
  // that holds the description and as the type text of the result.
  Outcome<SessionDescription> create(const char* signal, const char* field) {
    GstPromise* promise = gst_promise_new();
    g_signal_emit_by_name(webrtc_, signal, nullptr, promise);
    const GstStructure* reply = nullptr;
    auto error = reply_error(promise, &reply);
    GstWebRTCSessionDescription* d = nullptr;
    // Reading the field makes a copy of the description, so the promise can be dropped before the
    // copy is used and freed.
    if (!error && reply) gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &d, nullptr);
    gst_promise_unref(promise);
    if (error) return Failure{*error};
    if (!d) return Failure{std::string("no ") + field + " was made"};
    gchar* text = gst_sdp_message_as_text(d->sdp);
    SessionDescription out{field, text};
    g_free(text);
    gst_webrtc_session_description_free(d);
    return out;
  }

  Outcome<Unit> set(const char* signal, const SessionDescription& d) {
    GstWebRTCSDPType type = d.type == "offer" ? GST_WEBRTC_SDP_TYPE_OFFER
                            : d.type == "answer" ? GST_WEBRTC_SDP_TYPE_ANSWER
                            : d.type == "pranswer" ? GST_WEBRTC_SDP_TYPE_PRANSWER
                                                   : GST_WEBRTC_SDP_TYPE_ROLLBACK;
    GstSDPMessage* sdp = nullptr;
    gst_sdp_message_new(&sdp);
    // A text can parse and still describe nothing, so a description without a media section is
    // refused as well, except for a rollback. On this path `sdp` has no other owner yet and is
    // freed here.
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(d.sdp.data()), guint(d.sdp.size()), sdp) != GST_SDP_OK ||
        (type != GST_WEBRTC_SDP_TYPE_ROLLBACK && gst_sdp_message_medias_len(sdp) == 0)) {
      gst_sdp_message_free(sdp);
      return Failure{"the session description cannot be read"};
    }
    GstWebRTCSessionDescription* description = gst_webrtc_session_description_new(type, sdp);  // takes `sdp`
    GstPromise* promise = gst_promise_new();
    g_signal_emit_by_name(webrtc_, signal, description, promise);
    auto error = reply_error(promise);
    gst_promise_unref(promise);
    gst_webrtc_session_description_free(description);
    if (error) return Failure{*error};
    return Unit{};
  }

  // The media line a candidate belongs to: its mid in the remote description, else its index.
  int mline_of(const IceCandidate& c) {
    if (c.sdp_mid.empty()) return c.sdp_mline_index;
    GstWebRTCSessionDescription* remote = nullptr;
    g_object_get(webrtc_, "remote-description", &remote, nullptr);
    int index = c.sdp_mline_index;
    if (remote) {
      for (guint i = 0; i < gst_sdp_message_medias_len(remote->sdp); i++) {
        const char* mid = gst_sdp_media_get_attribute_val(gst_sdp_message_get_media(remote->sdp, i), "mid");
        if (mid && c.sdp_mid == mid) index = int(i);
      }
      gst_webrtc_session_description_free(remote);
    }
    return index;
  }

  // The reverse of mline_of, for candidates going out: the mid of a line in the local description.
  // It is empty when there is no local description, the line is out of range or the section has no
  // mid.
  std::string local_mid(guint mline) {
    GstWebRTCSessionDescription* local = nullptr;
    g_object_get(webrtc_, "local-description", &local, nullptr);
    std::string mid;
    if (local) {
      if (mline < gst_sdp_message_medias_len(local->sdp))
        if (const char* m = gst_sdp_media_get_attribute_val(gst_sdp_message_get_media(local->sdp, mline), "mid")) mid = m;
      gst_webrtc_session_description_free(local);
    }
    return mid;
  }

  std::uint64_t max_message_size() {
    GObject* transport = nullptr;
    g_object_get(webrtc_, "sctp-transport", &transport, nullptr);
    // The value reported while there is no SCTP transport to ask. The variable must be a guint64,
    // because g_object_get writes the property's full width through the pointer.
    guint64 size = 65536;
    if (transport) {
      g_object_get(transport, "max-message-size", &size, nullptr);
      g_object_unref(transport);
    }
    return size;
  }

  // Returns a borrowed pointer, kept alive by the slot's reference, or null for an unknown handle.
  // After `close` the map is empty and no handle is found.
  GstWebRTCDataChannel* find(int handle) {
    std::lock_guard lock(channels_mutex_);
    auto it = channels_.find(handle);
    return it == channels_.end() ? nullptr : it->second->channel;
  }

  // For channels made on this side: the slot exists before the handlers are connected, since they
  // get its address. Channels from the remote side take the same two steps with a report queued in
  // between.
  int add_channel(GstWebRTCDataChannel* channel) {
    const int handle = reserve_channel(channel);
    connect_channel(handle);
    return handle;
  }

  int reserve_channel(GstWebRTCDataChannel* channel) {
    auto slot = std::make_unique<ChannelSlot>(ChannelSlot{this, 0, channel});
    std::lock_guard lock(channels_mutex_);
    // Handles count up from 1 and are not reused, so a late command for a closed channel cannot
    // reach a newer one.
    slot->handle = next_channel_++;
    const int handle = slot->handle;
    channels_[handle] = std::move(slot);
    return handle;
  }

  void connect_channel(int handle) {
    ChannelSlot* s = nullptr;
    GstWebRTCDataChannel* channel = nullptr;
    {
      // The lock covers just the lookup; the signals are connected without it.
      std::lock_guard lock(channels_mutex_);
      auto it = channels_.find(handle);
      if (it == channels_.end()) return;
      s = it->second.get();
      channel = s->channel;
    }
    g_signal_connect(channel, "on-open", G_CALLBACK(on_channel_open), s);
    g_signal_connect(channel, "on-close", G_CALLBACK(on_channel_close), s);
    g_signal_connect(channel, "on-error", G_CALLBACK(on_channel_error), s);
    g_signal_connect(channel, "on-message-string", G_CALLBACK(on_channel_text), s);
    g_signal_connect(channel, "on-message-data", G_CALLBACK(on_channel_data), s);
  }

  // Each report shares ownership of the target, not of the peer, so queued work does not keep a
  // connection alive.
  void report(std::function<void(WebrtcPeer&)> run) {
    g_thread_pool_push(report_thread(), new Report{target_, std::move(run)}, nullptr);
  }

  PeerStates states() {
    GstWebRTCPeerConnectionState connection;
    GstWebRTCICEConnectionState ice;
    GstWebRTCICEGatheringState gathering;
    GstWebRTCSignalingState signaling;
    g_object_get(webrtc_, "connection-state", &connection, "ice-connection-state", &ice, "ice-gathering-state",
                 &gathering, "signaling-state", &signaling, nullptr);
    PeerStates s{connection_state(connection), ice_connection_state(ice), gathering_state(gathering),
                 signaling_state(signaling)};
    // webrtcbin (1.22) leaves its aggregate ICE state at "new" while its transport
    // connects; the page's provider waits for "connected", so it follows the connection.
    if (s.ice_connection == "new" || s.ice_connection == "checking") {
      if (s.connection == "connected") s.ice_connection = "connected";
      else if (s.connection == "failed") s.ice_connection = "failed";
      else if (s.connection == "connecting") s.ice_connection = "checking";
    }
    return s;
  }

  // ---- webrtcbin's callbacks (its own threads) ----
  static GstBusSyncReply on_bus_message(GstBus*, GstMessage* message, gpointer) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
      GError* error = nullptr;
      gst_message_parse_error(message, &error, nullptr);
      std::fprintf(stderr, "orvane: peer connection: %s\n", error ? error->message : "error");
      g_clear_error(&error);
    }
    return GST_BUS_DROP;  // nobody reads the bus
  }

  static void on_negotiation_needed(GstElement*, gpointer self) {
    auto* p = static_cast<WebrtcPeer*>(self);
    std::shared_lock running(p->callbacks_);
    if (!p->closed_) p->report([](WebrtcPeer& q) { q.observer_.negotiation_needed(); });
  }

  static void on_ice_candidate(GstElement*, guint mline, gchar* candidate, gpointer self) {
    auto* p = static_cast<WebrtcPeer*>(self);
    std::shared_lock running(p->callbacks_);
    if (p->closed_) return;
    // The signal's text is only lent for the call, so it is copied. The mid is looked up later, in
    // the report, because that reads a property of webrtcbin.
    std::string line = candidate ? candidate : "";
    p->report([mline, line](WebrtcPeer& q) { q.observer_.ice_candidate(IceCandidate{line, q.local_mid(mline), int(mline)}); });
  }

  static void on_state(GObject*, GParamSpec* spec, gpointer self) {
    auto* p = static_cast<WebrtcPeer*>(self);
    std::shared_lock running(p->callbacks_);
    if (p->closed_) return;
    const bool gathering = std::string_view(spec->name) == "ice-gathering-state";
    // The report reads the states when it runs, not when the signal came. If two properties change
    // close together, the first report may already show both, and the second then finds nothing
    // new and stays silent.
    p->report([gathering](WebrtcPeer& q) {
      const PeerStates s = q.states();
      if (s == q.last_states_) return;
      const bool gathered = s.ice_gathering == "complete" && q.last_states_.ice_gathering != "complete";
      q.last_states_ = s;
      q.observer_.states_changed(s);
      if (gathering && gathered) q.observer_.ice_candidate(std::nullopt);
    });
  }

  static void on_data_channel(GstElement*, GstWebRTCDataChannel* channel, gpointer self) {
    auto* p = static_cast<WebrtcPeer*>(self);
    std::shared_lock running(p->callbacks_);
    if (p->closed_) return;
    // Announced before its handlers are connected, so that nothing of it is reported before it.
    const int handle = p->reserve_channel(GST_WEBRTC_DATA_CHANNEL(g_object_ref(channel)));
    // The report carries the handle and looks the channel up again. The slot already holds its own
    // reference, as the signal only lends the channel.
    p->report([handle](WebrtcPeer& q) {
      GstWebRTCDataChannel* c = q.find(handle);
      if (!c) return;
      gchar* label = nullptr;
      gchar* protocol = nullptr;
      gboolean ordered = TRUE;
      GstWebRTCDataChannelState state;
      // GLib returns copies of both texts, which are freed after the observer has had them.
      g_object_get(c, "label", &label, "protocol", &protocol, "ordered", &ordered, "ready-state", &state, nullptr);
      q.observer_.data_channel(handle, label ? label : "", ordered, protocol ? protocol : "");
      g_free(label);
      g_free(protocol);
      // A channel the remote side opened is often open already: its on-open may never come.
      if (state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN) q.observer_.channel_open(handle, q.max_message_size());
    });
    p->connect_channel(handle);
  }

  template <class F>
  static void in_channel(gpointer data, F&& f) {
    // The common path of the channel signals: it checks that the peer is open, then queues `f`
    // with the handle. The handle is copied so that the report does not depend on the slot.
    auto* slot = static_cast<ChannelSlot*>(data);
    std::shared_lock running(slot->peer->callbacks_);
    if (slot->peer->closed_) return;
    const int handle = slot->handle;
    slot->peer->report([handle, f = std::forward<F>(f)](WebrtcPeer& q) { f(q, handle); });
  }
  static void on_channel_open(GstWebRTCDataChannel*, gpointer s) {
    in_channel(s, [](WebrtcPeer& p, int h) { p.observer_.channel_open(h, p.max_message_size()); });
  }
  static void on_channel_close(GstWebRTCDataChannel*, gpointer s) {
    in_channel(s, [](WebrtcPeer& p, int h) { p.observer_.channel_closed(h); });
  }
  static void on_channel_error(GstWebRTCDataChannel*, GError* error, gpointer s) {
    // The handlers with a payload copy it before queuing, since GLib's error, text or bytes may be
    // gone by the time the report runs.
    std::string text = error ? error->message : "data channel error";
    in_channel(s, [text](WebrtcPeer& p, int h) { p.observer_.channel_error(h, text); });
  }
  static void on_channel_text(GstWebRTCDataChannel*, gchar* text, gpointer s) {
    std::string t = text ? text : "";
    in_channel(s, [t](WebrtcPeer& p, int h) { p.observer_.channel_text(h, t); });
  }
  static void on_channel_data(GstWebRTCDataChannel*, GBytes* data, gpointer s) {
    gsize size = 0;
    // An empty message can come with a null data pointer; it is reported as an empty string, not
    // dropped.
    const char* bytes = data ? static_cast<const char*>(g_bytes_get_data(data, &size)) : nullptr;
    std::string b = bytes ? std::string(bytes, size) : std::string();
    in_channel(s, [b](WebrtcPeer& p, int h) { p.observer_.channel_binary(h, b); });
  }

  const std::int64_t id_;
  PeerObserver& observer_;
  GstElement* pipeline_ = nullptr;  // owns webrtc_
  GstElement* webrtc_ = nullptr;
  std::shared_ptr<ReportTarget> target_;
  // Compared and replaced within reports alone, which run one at a time, so it needs no lock.
  PeerStates last_states_;  // on the reporting thread only
  std::shared_mutex callbacks_;
  bool closed_ = false;  // written under callbacks_ held alone
  std::mutex channels_mutex_;
  std::map<int, std::unique_ptr<ChannelSlot>> channels_;
  int next_channel_ = 1;
};

}  // namespace

std::string webrtcbin_server_uri(const IceServer& s) {
  const std::string where = host_part(s.host) + ":" + std::to_string(s.port);
  // A STUN address has no credentials or transport, so those fields are ignored for it.
  if (s.kind == IceServer::Kind::stun) return "stun://" + where;
  std::string uri = (s.kind == IceServer::Kind::turns ? "turns://" : "turn://") + escaped(s.username) + ":" +
                    escaped(s.credential) + "@" + where;
  if (!s.transport.empty()) uri += "?transport=" + s.transport;
  return uri;
}

// GStreamer starts (and reads its plugin registry) with the first connection, not with the host.
const std::optional<std::string>& WebrtcPeerFactory::unavailable() {
  std::call_once(started_, [this] {
    gst_init(nullptr, nullptr);
    // webrtcbin builds its transport from the other elements, so finding it alone is not enough.
    // The first missing one ends the check, and the result is kept for the factory's lifetime: a
    // plugin installed later is not noticed by it.
    for (const char* element : {"webrtcbin", "nicesrc", "sctpenc", "dtlsenc"}) {
      GstElementFactory* f = gst_element_factory_find(element);
      if (!f) {
        unavailable_ = std::string("the GStreamer element ") + element +
                       " is missing (install gstreamer1.0-plugins-bad and gstreamer1.0-nice)";
        return;
      }
      gst_object_unref(f);
    }
  });
  return unavailable_;
}

Outcome<std::unique_ptr<PeerConnection>> WebrtcPeerFactory::create(std::int64_t id, const std::vector<IceServer>& servers,
                                                                    PeerObserver& observer) {
  // This check also initialises GStreamer, so it has to come before a peer is made. When `start`
  // fails, the peer's destructor closes what had been set up.
  if (unavailable()) return Failure{*unavailable_};
  auto peer = std::make_unique<WebrtcPeer>(id, observer);
  if (auto error = peer->start(servers)) return Failure{*error};
  return std::unique_ptr<PeerConnection>(std::move(peer));
}

}  // namespace orvane::gstreamer

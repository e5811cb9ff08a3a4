// A data-channel-only RTCPeerConnection for the host road, whose web engine
// has none: the host makes the connection (its peer_connection_* commands,
// answered with GStreamer's webrtcbin) and tells this page what happens on it
// through the host event "host://peer-connection" ({ peer, type, ... }). The
// collaboration provider uses the class as it would the engine's own:
// offer, answer, ICE candidates, createDataChannel, open, message, close.
// `hostPeerConnectionClass()` gives the class on the host road, else null; its
// `wrtc` member is the set of three classes the provider's peers take.

(function () {
'use strict';

const EVENT = 'host://peer-connection';
const connections = new Map();  // host peer number -> HostPeerConnection
let listening = null;  // the one subscription to the host's event

function invoke(command, args) {
  return Page.host().core.invoke(command, args);
}

function listenOnce() {
  if (!listening) {
    listening = Page.host().event.listen(EVENT, (e) => {
      const payload = e && e.payload;
      const pc = payload && connections.get(payload.peer);
      if (pc) pc._hostEvent(payload);
    });
  }
  return listening;
}

function domError(name, message) {
  try { return new DOMException(message, name); } catch (e) { const err = new Error(message); err.name = name; return err; }
}

// Bytes of a message as base64 text (the bridge carries text).
function toBase64(bytes) {
  let bin = '';
  for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(bin);
}

function fromBase64(text) {
  const bin = atob(text || '');
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out.buffer;
}

function messageOf(data) {
  if (typeof data === 'string') return { message: { text: data }, size: new TextEncoder().encode(data).length };
  let bytes = null;
  if (data instanceof ArrayBuffer) bytes = new Uint8Array(data);
  else if (ArrayBuffer.isView(data)) bytes = new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  if (!bytes) throw new TypeError('RTCDataChannel.send: a text, an ArrayBuffer or a typed array is expected');
  return { message: { binary: toBase64(bytes) }, size: bytes.length };
}

// Calls `on<type>` and the listeners of `type`.
function fire(target, type, fields) {
  const event = new Event(type);
  Object.assign(event, fields || {});
  const handler = target['on' + type];
  if (typeof handler === 'function') {
    try { handler.call(target, event); } catch (e) { console.error(e); }
  }
  target.dispatchEvent(event);
}

class HostDataChannel extends EventTarget {
  constructor(pc, label, options, handle) {
    super();
    this._pc = pc;
    this.label = String(label);
    this.ordered = !options || options.ordered !== false;
    this.protocol = (options && options.protocol) || '';
    this.negotiated = false;
    this.id = null;
    this.maxRetransmits = null;
    this.maxPacketLifeTime = null;
    this.readyState = 'connecting';
    this.binaryType = 'arraybuffer';
    this.bufferedAmount = 0;  // bytes handed to send() that the host has not taken yet
    this.bufferedAmountLowThreshold = 0;
    this._maxMessageSize = 65536;
    this._queue = [];
    this._sending = false;
    this.onopen = this.onmessage = this.onclose = this.onerror = this.onbufferedamountlow = null;
    // The host's handle: known at once for a channel the remote side opened, else once made.
    this._handle = handle ? Promise.resolve(handle) : null;
  }

  send(data) {
    if (this.readyState !== 'open') throw domError('InvalidStateError', 'RTCDataChannel.send: the channel is not open');
    const { message, size } = messageOf(data);
    // The host's data channels (webrtcbin) cannot carry an empty message: refused here, never lost.
    if (size === 0) throw new TypeError('RTCDataChannel.send: an empty message cannot be sent on this connection');
    if (size > this._maxMessageSize) {
      throw new TypeError('RTCDataChannel.send: the message (' + size + ' bytes) is larger than the connection takes (' +
        this._maxMessageSize + ' bytes)');
    }
    this.bufferedAmount += size;
    this._queue.push({ message, size });
    this._flush();
  }

  // Everything queued goes in one request, in order; the next waits for its answer.
  _flush() {
    if (this._sending || !this._queue.length || this.readyState !== 'open') return;
    const batch = this._queue.splice(0);
    const before = this.bufferedAmount;
    this._sending = true;
    this._handle.then((channel) => invoke('peer_connection_send', {
      peer: this._pc._peerNumber, channel, messages: batch.map((b) => b.message),
    })).then(() => {
      this._sending = false;
      this.bufferedAmount -= batch.reduce((n, b) => n + b.size, 0);
      if (before > this.bufferedAmountLowThreshold && this.bufferedAmount <= this.bufferedAmountLowThreshold) {
        fire(this, 'bufferedamountlow');
      }
      this._flush();
    }, (err) => {
      this._sending = false;
      this._fail(String(err));
    });
  }

  close() {
    if (this.readyState === 'closing' || this.readyState === 'closed') return;
    this.readyState = 'closing';
    if (!this._handle) { this._closed(); return; }
    this._handle.then((channel) => invoke('peer_connection_close_channel', { peer: this._pc._peerNumber, channel }))
      .catch(() => {})
      .finally(() => this._closed());
  }

  _opened(maxMessageSize) {
    if (this.readyState !== 'connecting') return;
    if (Number.isFinite(maxMessageSize) && maxMessageSize > 0) this._maxMessageSize = maxMessageSize;
    this._pc.sctp.maxMessageSize = this._maxMessageSize;
    this.readyState = 'open';
    fire(this, 'open');
  }

  _message(payload) {
    if (this.readyState !== 'open') return;
    const data = typeof payload.text === 'string' ? payload.text : fromBase64(payload.binary);
    fire(this, 'message', { data: this.binaryType === 'blob' && typeof data !== 'string' ? new Blob([data]) : data });
  }

  _fail(message) {
    if (this.readyState === 'closed') return;
    const error = domError('OperationError', message);
    fire(this, 'error', { error, message });
  }

  _closed() {
    if (this.readyState === 'closed') return;
    this.readyState = 'closed';
    this._queue = [];
    this.bufferedAmount = 0;
    fire(this, 'close');
  }
}

class HostPeerConnection extends EventTarget {
  constructor(configuration) {
    super();
    if (!Page.host()) throw domError('NotSupportedError', 'RTCPeerConnection: no host to make the connection');
    const servers = (configuration && configuration.iceServers) || [];
    this.localDescription = null;
    this.remoteDescription = null;
    this.currentLocalDescription = this.pendingLocalDescription = null;
    this.currentRemoteDescription = this.pendingRemoteDescription = null;
    this.signalingState = 'stable';
    this.iceConnectionState = 'new';
    this.iceGatheringState = 'new';
    this.connectionState = 'new';
    this.canTrickleIceCandidates = true;
    this.sctp = { maxMessageSize: 65536, state: 'connecting' };
    this.onicecandidate = this.oniceconnectionstatechange = this.onicegatheringstatechange = null;
    this.onconnectionstatechange = this.onsignalingstatechange = this.ondatachannel = this.onnegotiationneeded = null;
    this._peerNumber = null;
    this._channels = new Map();  // host handle -> HostDataChannel
    this._closed = false;
    // Every operation waits for the one before it: the host answers requests in any order.
    this._chain = listenOnce().then(() => invoke('peer_connection_create', { iceServers: servers })).then((made) => {
      this._peerNumber = made.peer;
      if (this._closed) { invoke('peer_connection_close', { peer: made.peer }).catch(() => {}); return; }
      connections.set(made.peer, this);
    });
    this._made = this._chain;
  }

  _then(command, args) {
    const step = this._chain.then(() => {
      if (this._closed) throw domError('InvalidStateError', 'RTCPeerConnection: the connection is closed');
      return invoke(command, Object.assign({ peer: this._peerNumber }, args || {}));
    });
    this._chain = step.catch(() => {});
    return step.catch((err) => { throw typeof err === 'string' ? domError('OperationError', err) : err; });
  }

  createOffer() { return this._then('peer_connection_create_offer'); }
  createAnswer() { return this._then('peer_connection_create_answer'); }

  setLocalDescription(description) {
    const d = { type: description.type, sdp: description.sdp };
    return this._then('peer_connection_set_local_description', d).then(() => { this.localDescription = d; });
  }

  setRemoteDescription(description) {
    const d = { type: description.type, sdp: description.sdp };
    return this._then('peer_connection_set_remote_description', d).then(() => { this.remoteDescription = d; });
  }

  addIceCandidate(candidate) {
    const c = candidate || {};
    return this._then('peer_connection_add_ice_candidate', {
      candidate: c.candidate || '',
      sdpMid: c.sdpMid == null ? null : String(c.sdpMid),
      sdpMLineIndex: Number.isInteger(c.sdpMLineIndex) ? c.sdpMLineIndex : null,
    }).then(() => undefined);
  }

  createDataChannel(label, options) {
    if (this._closed) throw domError('InvalidStateError', 'RTCPeerConnection: the connection is closed');
    const channel = new HostDataChannel(this, label, options, null);
    channel._handle = this._then('peer_connection_create_data_channel', {
      label: channel.label, ordered: channel.ordered,
    }).then((made) => {
      this._channels.set(made.channel, channel);
      return made.channel;
    });
    channel._handle.catch((err) => { channel._fail(String(err && err.message || err)); channel._closed(); });
    return channel;
  }

  getStats() {
    // The host does not report its candidate pairs; one pair stands for the connection in use.
    const selected = this.iceConnectionState === 'connected' || this.iceConnectionState === 'completed';
    const stats = new Map();
    if (selected) {
      stats.set('T', { id: 'T', type: 'transport', selectedCandidatePairId: 'P' });
      stats.set('P', { id: 'P', type: 'candidate-pair', state: 'succeeded', nominated: true, selected: true });
    }
    return Promise.resolve(stats);
  }

  getTransceivers() { return []; }
  addTransceiver() { throw domError('NotSupportedError', 'RTCPeerConnection: data channels only'); }
  addTrack() { throw domError('NotSupportedError', 'RTCPeerConnection: data channels only'); }
  removeTrack() { throw domError('NotSupportedError', 'RTCPeerConnection: data channels only'); }

  close() {
    if (this._closed) return;
    this._closed = true;
    this.signalingState = 'closed';
    this.iceConnectionState = 'closed';
    this.connectionState = 'closed';
    for (const channel of this._channels.values()) channel._closed();
    this._made.then(() => {
      if (this._peerNumber == null) return;
      connections.delete(this._peerNumber);
      invoke('peer_connection_close', { peer: this._peerNumber }).catch(() => {});
    }, () => {});
  }

  _hostEvent(e) {
    if (this._closed) return;
    const channel = this._channels.get(e.channel);
    switch (e.type) {
      case 'icecandidate': {
        const c = e.candidate;
        fire(this, 'icecandidate', { candidate: c ? Object.assign({ toJSON() { return c; } }, c) : null });
        break;
      }
      case 'state': this._states(e); break;
      case 'negotiationneeded': fire(this, 'negotiationneeded'); break;
      case 'datachannel': {
        const remote = new HostDataChannel(this, e.label, { ordered: e.ordered, protocol: e.protocol }, e.channel);
        this._channels.set(e.channel, remote);
        fire(this, 'datachannel', { channel: remote });
        break;
      }
      case 'open': if (channel) channel._opened(e.maxMessageSize); break;
      case 'message': if (channel) channel._message(e); break;
      case 'error': if (channel) channel._fail(e.message); break;
      case 'close': if (channel) { channel._closed(); this._channels.delete(e.channel); } break;
      default: break;
    }
  }

  _states(e) {
    const changes = [
      ['signalingState', 'signalingstatechange'], ['iceGatheringState', 'icegatheringstatechange'],
      ['iceConnectionState', 'iceconnectionstatechange'], ['connectionState', 'connectionstatechange'],
    ];
    for (const [field, type] of changes) {
      if (typeof e[field] === 'string' && this[field] !== e[field]) {
        this[field] = e[field];
        if (field === 'connectionState' && e[field] === 'connected') this.sctp.state = 'connected';
        fire(this, type);
      }
    }
  }
}

// The engine's description and candidate classes are missing with its RTCPeerConnection;
// the provider's peers make these instead (`HostPeerConnection.wrtc`).
class HostSessionDescription {
  constructor(init) {
    this.type = (init && init.type) || '';
    this.sdp = (init && init.sdp) || '';
  }
  toJSON() { return { type: this.type, sdp: this.sdp }; }
}

class HostIceCandidate {
  constructor(init) {
    const c = init || {};
    this.candidate = c.candidate || '';
    this.sdpMid = c.sdpMid == null ? null : String(c.sdpMid);
    this.sdpMLineIndex = Number.isInteger(c.sdpMLineIndex) ? c.sdpMLineIndex : null;
    // "candidate:<foundation> <component> <protocol> <priority> <address> <port> typ ..."
    const fields = this.candidate.split(' ');
    this.address = fields.length > 5 ? fields[4] : null;
    this.port = fields.length > 5 ? Number(fields[5]) : null;
  }
  toJSON() { return { candidate: this.candidate, sdpMid: this.sdpMid, sdpMLineIndex: this.sdpMLineIndex }; }
}

HostPeerConnection.wrtc = Object.freeze({
  RTCPeerConnection: HostPeerConnection, RTCSessionDescription: HostSessionDescription, RTCIceCandidate: HostIceCandidate,
});

// The host's data channels serve only an engine without WebRTC of its own
// (the host's WebKitGTK); an engine that has it keeps its own.
function hostPeerConnectionClass() {
  return Page.host() && typeof window.RTCPeerConnection !== 'function' ? HostPeerConnection : null;
}

Features.provide({ hostPeerConnectionClass });
})();

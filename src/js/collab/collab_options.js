// The options of a collaboration start: the room (a random name when left
// blank), the display name and colour in their clean forms, the room's
// password, the signaling address, and the ICE servers (public STUN servers
// and the configured TURN server, or a list set for the page, e.g. none).
// collab_session.js reads them at each start.

(function () {
'use strict';

const { cleanColor, cleanName } = Features.lazy('CollabKit', ['cleanColor', 'cleanName']);
const PUBLIC_STUN = [{ urls: 'stun:stun.l.google.com:19302' }, { urls: 'stun:stun1.l.google.com:19302' }];
let iceServersOverride = null;

function setIceServers(list) { iceServersOverride = Array.isArray(list) ? list.slice() : null; }

function randomRoomName() {
  const bytes = new Uint8Array(6);
  crypto.getRandomValues(bytes);
  return 'room-' + Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

function iceServers(collab) {
  const list = iceServersOverride ? iceServersOverride.slice() : PUBLIC_STUN.slice();
  if (collab.turnUrl && collab.turnUsername && collab.turnCredential) {
    list.push({ urls: collab.turnUrl, username: collab.turnUsername, credential: collab.turnCredential });
  }
  return list;
}

// start({ room, name, color, password, signalingUrl, iceServers }) or
// start(room, name, color).
function readStartArgs(first, userName, userColor) {
  const o = first && typeof first === 'object' ? first : { room: first, name: userName, color: userColor };
  const room = typeof o.room === 'string' && o.room.trim() ? o.room.trim() : randomRoomName();
  return {
    room,
    name: cleanName(o.name),
    color: cleanColor(o.color),
    password: typeof o.password === 'string' && o.password !== '' ? o.password : null,
    signalingUrl: typeof o.signalingUrl === 'string' ? o.signalingUrl.trim() : '',
    iceServers: Array.isArray(o.iceServers) ? o.iceServers : null,
  };
}

Features.extend('CollabKit', { readStartArgs, iceServers, setIceServers });
})();

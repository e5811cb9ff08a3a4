// The connection monitor of a collaboration start on the host road: every
// CHECK_MS it asks whether the provider reached its signaling server; yes
// reports success, still no at the CHECKS-th check reports a time-out (the
// dialog then opens the server scan). A peer met or a sync over the data
// channels proves the server reached too, often before the next check, and
// reports success at once (a scan waiting on a server it picked would
// otherwise wait for ever). A stop ends it without a report. The session
// (collab_session.js) keeps the one monitor of a start in its `monitor`.

(function () {
'use strict';

const CHECK_MS = 500;
const CHECKS = 10;

// `on`: alive() (the start is still the current session), connected(),
// success(), timeout().
function watchSignaling(s, on) {
  stopMonitor(s);
  let checks = 0;
  const timer = setInterval(() => {
    if (!on.alive()) { stopMonitor(s); return; }
    checks++;
    if (on.connected()) { monitorReached(s); return; }
    if (checks >= CHECKS) { stopMonitor(s); on.timeout(); }
  }, CHECK_MS);
  s.monitor = { timer, success: on.success };
}

function monitorReached(s) {
  if (!s || !s.monitor) return;
  const { success } = s.monitor;
  stopMonitor(s);
  success();
}

function stopMonitor(s) {
  if (s && s.monitor) { clearInterval(s.monitor.timer); s.monitor = null; }
}

Features.extend('CollabKit', { watchSignaling, monitorReached, stopMonitor });
})();

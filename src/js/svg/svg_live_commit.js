// Live changes that commit once: a toolbar control whose value moves many
// times while the user works it (a picker dragged over its wheel, a slider,
// a number field's spinner) shows each value on the canvas at once, without
// a write-back, and writes the drawing back once at the end as one undo step.
// `SvgKit.liveCommit(options)` gives one such session object per control:
// `begin()` takes the snapshot of the targets (their inline `style`),
// `apply(value)` applies live (a first `apply` begins by itself), `commit()`
// writes back once, `cancel()` puts the snapshot back and `release()` ends
// the session for the edit's own last write (a toolbar taken down with its
// edit). A session commits
// on the release of the pointer, on the control's `change` (`bind`) or after
// 400 ms with no input; the pause runs on the page's timer. Under the
// annotation overlay's record the write is its one `pushUndoState`, which
// `syncChanges` calls (callers never call it themselves).
//
// options: targets() → nodes the change goes to (read at `begin`);
// apply(value, nodes) → changes the canvas; write() → the commit
// (`syncChanges` by default); snapshot(nodes) → any further state to keep
// at `begin`, handed to restore(state, nodes) at a cancel; restored(nodes) →
// after a cancel; pause → ms (400).

(function () {
'use strict';

const PAUSE_MS = 400;

const nodeOf = (el) => (el && el.node ? el.node : el);

function defaultWrite() {
  Features.call('syncChanges', false);
}

function liveCommit(options = {}) {
  const pause = Number.isFinite(options.pause) ? options.pause : PAUSE_MS;
  const write = typeof options.write === 'function' ? options.write : defaultWrite;
  let nodes = [];
  let snapshot = null;
  let saved;
  let timer = null;
  let active = false;

  const onRelease = () => session.commit();

  function stopWaiting() {
    if (timer !== null) window.clearTimeout(timer);
    timer = null;
  }

  function end() {
    stopWaiting();
    active = false;
    document.removeEventListener('pointerup', onRelease, true);
    document.removeEventListener('mouseup', onRelease, true);
  }

  const session = {
    get active() { return active; },
    get nodes() { return nodes.slice(); },

    begin() {
      if (active) return true;
      nodes = (typeof options.targets === 'function' ? options.targets() || [] : []).map(nodeOf).filter(Boolean);
      if (!nodes.length && typeof options.targets === 'function') return false;
      snapshot = nodes.map((n) => n.getAttribute('style'));
      saved = typeof options.snapshot === 'function' ? options.snapshot(nodes) : undefined;
      active = true;
      document.addEventListener('pointerup', onRelease, true);
      document.addEventListener('mouseup', onRelease, true);
      return true;
    },

    apply(value) {
      if (!active && !session.begin()) return;
      options.apply(value, nodes);
      stopWaiting();
      timer = window.setTimeout(() => { timer = null; session.commit(); }, pause);
    },

    commit() {
      if (!active) return;
      end();
      write(nodes);
    },

    // A session still open on other nodes (the selection changed meanwhile) is
    // written back first.
    commitUnless(current) {
      if (!active) return;
      const list = (current || []).map(nodeOf);
      if (list.length !== nodes.length || nodes.some((n, i) => n !== list[i])) session.commit();
    },

    // Ends the session leaving the canvas as it is, for the edit's own last
    // write (a toolbar taken down with its edit).
    release() {
      if (active) end();
    },

    cancel() {
      if (!active) return;
      end();
      nodes.forEach((n, i) => {
        if (snapshot[i] === null) n.removeAttribute('style');
        else n.setAttribute('style', snapshot[i]);
      });
      if (typeof options.restore === 'function') options.restore(saved, nodes);
      if (typeof options.restored === 'function') options.restored(nodes);
    },

    // Wires a field or slider: each `input` applies live, `change` applies and
    // commits, Escape in the field cancels. `read(input)` gives the value to
    // apply (the field's text by default), null or undefined for none.
    bind(input, read) {
      const value = () => (typeof read === 'function' ? read(input) : input.value);
      const ok = (v) => v !== null && v !== undefined;
      input.addEventListener('input', () => { const v = value(); if (ok(v)) session.apply(v); });
      input.addEventListener('change', () => { const v = value(); if (ok(v)) session.apply(v); session.commit(); });
      input.addEventListener('keydown', (e) => {
        if (e.key === 'Escape' && active) { e.stopPropagation(); session.cancel(); }
      });
      return session;
    },
  };
  return session;
}

Features.extend('SvgKit', { liveCommit });
})();

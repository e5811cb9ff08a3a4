#!/usr/bin/env bash
# Preview responsiveness in both engines (headless Chromium and the real host,
# the host under Xvfb when no display is set): typing with the preview visible,
# a one-line edit in 10,000 lines, scroll sync at 1 MiB, typing at 1 MiB while
# the page-break markers are computed. Run by `make bench`;
# each prints its figures as ratios against its own baseline.
cd "$(dirname "$0")/.." || exit 1
run() { if [[ -n "${DISPLAY:-}" ]]; then node "$@"; else xvfb-run -a -s "-screen 0 1280x800x24" node "$@"; fi; }
status=0
run bench/preview_edit.mjs || status=1
run bench/preview_scroll.mjs || status=1
run bench/preview_typing.mjs || status=1
run bench/page_break_typing.mjs || status=1
exit $status

#!/usr/bin/env bash
# Large documents in Chromium and in the real host (under Xvfb): first screen,
# complete and cached full renders at 1 MiB, memory at 1 MiB and opening 10 MiB,
# keys typed during the complete render (1 MiB) and the 10 MiB first screen,
# and a dropped 3 MB code file.
# Run by `make bench` (after the build); prints ratios against the run's own baselines.
cd "$(dirname "$0")/.." || exit 1
run() { if [[ -n "${DISPLAY:-}" ]]; then "$@"; else xvfb-run -a -s "-screen 0 1280x800x24" "$@"; fi; }
status=0
run node bench/render_large.mjs || status=1
run node bench/render_memory.mjs || status=1
run node bench/render_key.mjs || status=1
run node bench/render_long_code.mjs || status=1
exit $status

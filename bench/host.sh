#!/usr/bin/env bash
# Host benchmarks: start-up against a bare WebKitGTK window (built here),
# executable size and decompression share. Prints results; not a test.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/bench
mkdir -p "$out"
if [[ ! -x "$out/bare-webview" || bench/host/bare_webview.c -nt "$out/bare-webview" ]]; then
  cc -O2 -o "$out/bare-webview" bench/host/bare_webview.c $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0)
fi
echo "== host start-up =="
if [[ -n "${DISPLAY:-}" ]]; then
  node bench/host/startup.mjs "$out/bare-webview"
else
  xvfb-run -a -s "-screen 0 1280x800x24" node bench/host/startup.mjs "$out/bare-webview"
fi

#!/usr/bin/env bash
# Start-up benchmarks: the host against a bare WebKitGTK window (built here)
# holding the source editor alone, and the page in Chromium against a bare page
# of the same; start-up time and the page's memory before a document; the
# host's executable size and decompression share. Prints results; not a test.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/bench
mkdir -p "$out"
if [[ ! -x "$out/bare-webview" || bench/host/bare_webview.c -nt "$out/bare-webview" ]]; then
  cc -O2 -o "$out/bare-webview" bench/host/bare_webview.c $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0)
fi
status=0
echo "== start-up =="
if [[ -n "${DISPLAY:-}" ]]; then
  node bench/host/startup.mjs "$out/bare-webview" || status=1
else
  xvfb-run -a -s "-screen 0 1280x800x24" node bench/host/startup.mjs "$out/bare-webview" || status=1
fi
node bench/startup_chromium.mjs || status=1
exit $status

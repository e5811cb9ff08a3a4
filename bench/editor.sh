#!/usr/bin/env bash
# Source editor benchmarks: typing latency by document size and opening a
# 10 MiB document. Run by `make bench`; prints the figures, asserts nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
node bench/editor_typing.mjs
node bench/editor_open.mjs

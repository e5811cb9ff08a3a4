#!/usr/bin/env bash
# Drawing editor benchmarks in headless Chromium (run by `make bench`): bound
# lines following a dragged shape.
cd "$(dirname "$0")/.." || exit 1
node bench/drawing_follow.mjs

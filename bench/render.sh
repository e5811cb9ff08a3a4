#!/usr/bin/env bash
# Rendering benchmarks (run by `make bench`): typing latency, full render and pathological documents.
cd "$(dirname "$0")/.." || exit 1
status=0
node bench/render_typing.mjs || status=1
node bench/render_full.mjs || status=1
node bench/render_hostile.mjs || status=1
node bench/render_diagrams.mjs || status=1
exit $status

# Orvane: `make run` and `make test` do all set-up on a fresh Debian machine.
# Every step runs only when its inputs changed: with nothing changed, `make
# build`, `make run` and `make serve` do nothing but check and start.
.PHONY: all setup vendor bundle front host build run serve test test-host-unit test-globals test-web test-host bench clean

BUILD   := build
HOST    := $(BUILD)/orvane
NODE_TEST := node --test --test-concurrency=4

# Written by `npm ci` (tools/setup.sh touches it after every install).
NPM_STAMP := node_modules/.package-lock.json
# Marks a finished copy of the npm libraries into src/lib (gone with src/lib).
VENDOR_STAMP := src/lib/.vendored
# The editor-component bundle: its sources and its output.
BUNDLE_DIR := src/bundle/codemirror6
BUNDLE_OUT := src/lib/core.bundle.js
BUNDLE_SOURCES := $(wildcard $(BUNDLE_DIR)/*.js $(BUNDLE_DIR)/*.mjs $(BUNDLE_DIR)/*.json)

all: build

# Quick when everything is installed (one package query, `npm ci` only when
# the lock file is newer than the last install); every step runs it first
# without being redone because of it.
setup:
	@tools/setup.sh

$(NPM_STAMP): package-lock.json | setup
	@test -f $@

# Front end: libraries from npm into src/lib, then the editor-component bundle
# (built from src/bundle/codemirror6 into src/lib/core.bundle.js).
$(VENDOR_STAMP): tools/vendor.mjs $(NPM_STAMP)
	@node tools/vendor.mjs
	@touch $@

vendor: $(VENDOR_STAMP)

$(BUNDLE_OUT): $(BUNDLE_SOURCES) $(NPM_STAMP)
	@if [ -f $(BUNDLE_DIR)/build.mjs ]; then node $(BUNDLE_DIR)/build.mjs; fi

bundle: $(if $(BUNDLE_SOURCES),$(BUNDLE_OUT))

front: vendor bundle

# Native host (embeds src/ at build time, so it comes after the front end).
# CMake configures once and re-configures itself when its own files change;
# its build step embeds, compiles and links only what changed.
$(BUILD)/cmake/CMakeCache.txt:
	@cmake -S shell -B $(BUILD)/cmake -DCMAKE_BUILD_TYPE=Release -DORVANE_OUTPUT_DIR=$(abspath $(BUILD)) >/dev/null

host: front $(BUILD)/cmake/CMakeCache.txt
	@cmake --build $(BUILD)/cmake -j$$(nproc)

build: host

# Says so before anything is built when there is no display to start on.
run:
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then echo "orvane: no display found (set DISPLAY, or run under xvfb-run)" >&2; exit 1; fi
	@$(MAKE) --no-print-directory build
	@$(HOST) $(if $(FILE),"$(FILE)")

serve: front
	@node tools/serve.mjs

# Every layer runs even when an earlier one failed; the summary names each.
test: build
	@MAKE="$(MAKE)" tools/test_layers.sh test-host-unit test-globals test-web test-host

test-host-unit:
	@cd $(BUILD)/cmake && ctest --output-on-failure -j$$(nproc)

# The page scripts' globals: defined once, named or allowed, no probes of guaranteed globals.
test-globals:
	@node tools/check_page_globals.mjs

test-web:
	@$(NODE_TEST) $(wildcard tests/unit tests/web)

test-host:
	@if [ -d tests/host ]; then xvfb-run -a -s "-screen 0 1280x800x24" $(NODE_TEST) --test-concurrency=1 tests/host/; fi

# Every benchmark writes its targets' rows to build/bench/results.jsonl; the
# last step prints them as one table (bench/summary.mjs).
bench: build
	@rm -f $(BUILD)/bench/results.jsonl
	@for b in bench/*.sh; do [ -f "$$b" ] && bash "$$b"; done; true
	@node bench/summary.mjs; true

clean:
	rm -rf $(BUILD)

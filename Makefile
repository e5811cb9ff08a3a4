# Orvane: `make run` and `make test` do all set-up on a fresh Debian machine.
.PHONY: all setup vendor bundle front host build run serve test test-host-unit test-globals test-web test-host bench clean

BUILD   := build
HOST    := $(BUILD)/orvane
NODE_TEST := node --test --test-concurrency=4

all: build

setup:
	@tools/setup.sh

# Front end: libraries from npm into src/lib, then the editor-component bundle
# (built from src/bundle/codemirror6 into src/lib/core.bundle.js).
vendor: setup
	@node tools/vendor.mjs

bundle: vendor
	@if [ -f src/bundle/codemirror6/build.mjs ]; then node src/bundle/codemirror6/build.mjs; fi

front: bundle

# Native host (embeds src/ at build time, so it comes after the front end).
host: front
	@cmake -S shell -B $(BUILD)/cmake -DCMAKE_BUILD_TYPE=Release -DORVANE_OUTPUT_DIR=$(abspath $(BUILD)) >/dev/null
	@cmake --build $(BUILD)/cmake -j$$(nproc)

build: host

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then echo "orvane: no display found (set DISPLAY, or run under xvfb-run)" >&2; exit 1; fi
	@$(HOST) $(if $(FILE),"$(FILE)")

serve: front
	@node tools/serve.mjs

test: build
	@$(MAKE) --no-print-directory test-host-unit test-globals test-web test-host

test-host-unit:
	@cd $(BUILD)/cmake && ctest --output-on-failure -j$$(nproc)

# The page scripts' globals: defined once, named or allowed, no probes of guaranteed globals.
test-globals:
	@node tools/check_page_globals.mjs

test-web:
	@$(NODE_TEST) $(wildcard tests/unit tests/web)

test-host:
	@if [ -d tests/host ]; then xvfb-run -a -s "-screen 0 1280x800x24" $(NODE_TEST) --test-concurrency=1 tests/host/; fi

bench: build
	@for b in bench/*.sh; do [ -f "$$b" ] && bash "$$b"; done; true

clean:
	rm -rf $(BUILD)

# Build and test entry points; each installs what is missing first.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps build run test unit-tests web-test wasm-unit-tests sanitize bench window-bench window-stress fuzz install clean deb autopkgtest autopkgtest-broken deb-chroot web serve-web share-server share-bench

deps:
	@./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/ravelpix $(ARGS)

unit-tests: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DRAVELPIX_SANITIZE=ON -DRAVELPIX_BENCH=OFF -DRAVELPIX_WINDOW_TESTS=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS) -LE package

# Every test in the normal build (the real window included), the browser build against the
# headless host in Chromium, then the tests again under the sanitizers.
test: unit-tests web-test wasm-unit-tests sanitize

# The browser tests (the page against the headless host; the page on phones, tablets and
# desktops; the page in Chromium, Firefox ESR and WebKitGTK; the page watching a shared session
# on a real session server) and their drivers, pinned in tests/web/package-lock.json; they
# download no browser.
# Chromium runs as browsers do, in a UTF-8 locale: in another, it cannot name a download
# "Tôuc.bas" and calls it "download".
BROWSER_LOCALE = LC_ALL=C.UTF-8
web-test: web
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error
	cd tests/web && $(BROWSER_LOCALE) node web_equivalence_test.mjs $(CURDIR)/$(BUILD)/ravelpix $(CURDIR)/$(WEB_BUILD)/site \
		$(CURDIR)/tests/scripts/web_session.script
	cd tests/web && $(BROWSER_LOCALE) node web_page_test.mjs $(CURDIR)/$(BUILD)/ravelpix $(CURDIR)/$(WEB_BUILD)/site $(CURDIR)/$(BUILD)/tests/png_samples
	cd tests/web && $(BROWSER_LOCALE) node page_recordings_test.mjs $(CURDIR)/$(BUILD)/ravelpix $(CURDIR)/$(WEB_BUILD)/site \
		$(CURDIR)/$(BUILD)/tests/png_samples
	cd tests/web && $(BROWSER_LOCALE) node timelapse_chromium_test.mjs $(CURDIR)/$(BUILD)/ravelpix $(CURDIR)/tests/scripts/recorded_session.script
	cd tests/web && $(BROWSER_LOCALE) node web_engines_test.mjs $(CURDIR)/$(BUILD)/ravelpix $(CURDIR)/$(WEB_BUILD)/site $(CURDIR)/$(BUILD)/tests/png_samples
	cd tests/web && $(BROWSER_LOCALE) node watch_page_test.mjs $(CURDIR)/$(BUILD)/ravelpix $(CURDIR)/$(BUILD)/tests/share_tool \
		$(CURDIR) $(CURDIR)/$(WEB_BUILD)/site

bench: build
	./$(BUILD)/bench/ravelpix_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

share-bench: build
	sh bench/share_measure.sh $(BUILD)
	sh bench/watch_idle_measure.sh $(BUILD)

window-bench: build
	sh bench/window_measure.sh $(BUILD)

# Many short window runs under load, each of which must end with status 0.
STRESS_RUNS ?= 200
window-stress: build
	RAVELPIX_WINDOW_PIXELS=$(CURDIR)/$(BUILD)/tests/window_pixels sh tests/window_end_stress.sh $(CURDIR)/$(BUILD)/ravelpix $(STRESS_RUNS)
	RAVELPIX_WINDOW_PIXELS=$(CURDIR)/$(BUILD)/tests/window_pixels sh tests/window_click_stress.sh $(CURDIR)/$(BUILD)/ravelpix $(CURDIR)/$(BUILD)/tests/quick_clicks $(STRESS_RUNS)

# libFuzzer on the image program reader (needs clang), seeded with the corpus and a saved file.
FUZZ_SECONDS ?= 60
fuzz: build
	CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVELPIX_FUZZ=ON -DRAVELPIX_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS) --target image_program_fuzzer
	mkdir -p build-fuzz/corpus && cp tests/fuzz_corpus/* build-fuzz/corpus/
	printf 'key esc\npass\ntype y\nkey enter\ntype build-fuzz/corpus/saved\nkey enter\nkey space\n' >build-fuzz/save.script
	./$(BUILD)/ravelpix --script build-fuzz/save.script
	./build-fuzz/image_program_fuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=60000 build-fuzz/corpus

# The session server for shared sessions in the foreground: Debian's nats-server with the
# project's configuration, its store and the painters' password in the user's state folder.
share-server: deps
	./scripts/share-server.sh

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz build-deb build-autopkgtest build-chroot ravelpix_*.deb $(WEB_BUILD) tests/web/node_modules web/node_modules

# The Debian package and its source package, built in $(DEB_WORK) from a copy of the committed
# tree (of the tree as it is, without a git checkout); the .deb is also copied here.
DEB_WORK ?= build-deb
deb:
	@./scripts/install-deps.sh
	@./scripts/build-deb.sh . $(DEB_WORK) $(JOBS)

# The package's autopkgtest (debian/tests) on the package just built, in a fresh minimal chroot
# of this machine's release; autopkgtest-broken checks that it fails on the package without
# BREAK_DEPENDENCY.
AUTOPKGTEST_WORK ?= build-autopkgtest
BREAK_DEPENDENCY ?= libsdl2-2.0-0
autopkgtest: deb
	@./scripts/autopkgtest.sh $(DEB_WORK) $(AUTOPKGTEST_WORK)
autopkgtest-broken: deb
	@./scripts/autopkgtest.sh $(DEB_WORK) $(AUTOPKGTEST_WORK) $(BREAK_DEPENDENCY)

# The source package just built, built again as Debian builds it: in a fresh chroot of this
# machine's release with only its Build-Depends, by an ordinary user. Run it before a change to
# the packaging or the build lands.
CHROOT_WORK ?= build-chroot
deb-chroot: deb
	@./scripts/chroot-build.sh $(DEB_WORK) $(CHROOT_WORK) $(JOBS)

# The program on a web page: a static site (index.html, page.js, ravelpix.js, ravelpix.wasm, the
# service worker, manifest and icons, watch.js with NATS's client bundled from npm, each with a
# gzipped copy) in $(WEB_BUILD)/site, built with Debian's emscripten. The glyph table comes from the native build; zlib and libpng from
# Debian's source packages, built once into $(WEB_BUILD)/libs.
WEB_BUILD ?= build-web
web: build
	@command -v emcmake >/dev/null || { echo "web: needs Debian's emscripten (apt-get install emscripten)"; exit 1; }
	@command -v rsvg-convert >/dev/null || { echo "web: needs Debian's librsvg2-bin (apt-get install librsvg2-bin)"; exit 1; }
	sh scripts/web-libs.sh $(WEB_BUILD)/libs
	emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DRAVELPIX_FONT_CPP=$(CURDIR)/$(BUILD)/generated/font_data.cpp \
		-DRAVELPIX_WEB_LIBS=$(CURDIR)/$(WEB_BUILD)/libs
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS)
	rm -rf $(WEB_BUILD)/site && mkdir -p $(WEB_BUILD)/site
	cp web/index.html web/page.js web/sw.js web/manifest.webmanifest data/ravelpix.svg \
		$(WEB_BUILD)/ravelpix.js $(WEB_BUILD)/ravelpix.wasm $(WEB_BUILD)/site/
	cd web && npm ci --no-audit --no-fund --loglevel=error
	web/node_modules/.bin/esbuild web/watch.js --bundle --minify --format=esm --alias:@nats-io/nkeys=./web/no-nkeys.js \
		--log-level=warning --outfile=$(WEB_BUILD)/site/watch.js
	rsvg-convert -w 192 -h 192 -o $(WEB_BUILD)/site/ravelpix-192.png data/ravelpix.svg
	rsvg-convert -w 512 -h 512 -o $(WEB_BUILD)/site/ravelpix-512.png data/ravelpix.svg
	rsvg-convert -w 180 -h 180 -b '#000000' -o $(WEB_BUILD)/site/ravelpix-180.png data/ravelpix.svg
	rsvg-convert -w 320 -h 320 --page-width 512 --page-height 512 --left 96 --top 96 -b '#000000' \
		-o $(WEB_BUILD)/site/ravelpix-maskable-512.png data/ravelpix.svg
	gzip -9 -k -n $(WEB_BUILD)/site/*
	@echo "the site is in $(WEB_BUILD)/site"

# The core's unit tests built for wasm and run by node.
wasm-unit-tests: web
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS) --target ravelpix_wasm_tests
	cd $(WEB_BUILD) && node --no-experimental-fetch ravelpix_wasm_tests.js

WEB_PORT ?= 8000
serve-web: web
	python3 scripts/serve-web.py $(WEB_BUILD)/site $(WEB_PORT)

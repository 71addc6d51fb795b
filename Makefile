# The two set-up commands: `make run` and `make test`. Both install what the build needs first.

BUILD    ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLORY_WERROR=ON

# Debian packages the build, the tests and the program need.
PACKAGES := cmake ninja-build g++ qt6-base-dev libgl-dev libgtest-dev libgmock-dev \
            fonts-dejavu-core libxml2-dev

# The link check speaks HTTP through libcurl; the results it remembers are kept in SQLite.
PACKAGES += libcurl4-openssl-dev libsqlite3-dev

# Firefox's bookmark backups (.jsonlz4) are compressed with LZ4; its places.sqlite is read with
# SQLite (above).
PACKAGES += liblz4-dev

# The tree view's accessibility test turns Qt's accessibility on as Qt's own tests do, through
# Qt's platform headers.
PACKAGES += qt6-base-private-dev

# Finding texts with letter case ignored uses ICU's Unicode case folding.
PACKAGES += libicu-dev

# Markdown lists of bookmarks are read with md4c's CommonMark parser.
PACKAGES += libmd4c-dev

# A test checks that every C++ file is formatted as .clang-format says.
PACKAGES += clang-format

# The windows draw their pictures from SVG; a test renders the page images and the icon again
# from their SVG sources in art/ with rsvg-convert and ImageMagick.
PACKAGES += qt6-svg-dev librsvg2-bin imagemagick

# The package test builds the Debian package (dpkg-shlibdeps from dpkg-dev, which CPack finds
# ELF files for with file) and validates its metainfo with appstreamcli; the read-only install
# test mounts in a namespace of its own (unshare, mount).
PACKAGES += dpkg-dev file appstream util-linux mount

# The single page is checked by the W3C's Nu HTML Checker (vnu.jar, from the browser tests' npm
# lock file), which runs on Java.
PACKAGES += default-jre-headless

# tools/screenshots.sh runs the program on a virtual display and captures it with xwd.
PACKAGES += xvfb x11-apps python3

# The fuzz build uses clang with its libFuzzer; llvm-symbolizer gives sanitizer reports their
# source lines.
PACKAGES += clang libclang-rt-14-dev llvm

# The browser test runs in Debian's Chromium, driven from Node.js; Node.js and npm come from Debian
# only where the machine has no npm of its own.
PACKAGES += chromium
ifeq ($(shell command -v npm),)
PACKAGES += nodejs npm
endif

# Debian packages only the benchmark needs, installed by `make bench` and not by `make test`: its
# link-check case runs Debian's linkchecker over the same addresses as quillory-cli check, to set
# the two side by side. Their hosts, bench/check_server.py, run on the python3 listed above.
BENCH_PACKAGES := linkchecker

SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)

.PHONY: deps deps-bench configure build run test test-asan test-fuzz bench package clean

# Installs whichever of the packages named are missing.
install-missing = missing=""; \
	for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

deps:
	@$(call install-missing,$(PACKAGES))

deps-bench: deps
	@$(call install-missing,$(BENCH_PACKAGES))

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD)

# The window and what it reads beside it, and nothing more: `make test` builds the tests.
RUN_TARGETS := quillory stage-data

run: configure
	cmake --build $(BUILD) --target $(RUN_TARGETS)
	$(BUILD)/stage/quillory

# The Debian package, quillory_VERSION_ARCH.deb in $(BUILD)/.
package: build
	cmake --build $(BUILD) --target package

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2
	@$(call figures,$(BUILD))
	$(MAKE) --no-print-directory test-asan
	$(MAKE) --no-print-directory test-fuzz

# What the tests measured: lines starting "[figure]" in their output.
figures = grep -h '^\[figure\]' $(1)/Testing/Temporary/LastTest.log || true

# The whole test suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer; any
# report, leaks included, fails the test that caused it. The browser test is left out: it only
# drives Chromium over pages that the other tests check here. Warnings do not stop this build:
# GCC's instrumentation gives false -Wmaybe-uninitialized reports inside the standard library,
# and the main build already treats every warning as an error.
ASAN_BUILD ?= build-asan
ASAN_CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE= "-DCMAKE_CXX_FLAGS=-O1 -g1" -DQUILLORY_WERROR=OFF \
                    -DQUILLORY_SANITIZE=ON
SANITIZER_ENV := QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 \
                 UBSAN_OPTIONS=print_stacktrace=1

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja $(ASAN_CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j2 -E '^(browser\.|install\.package$$)'
	@$(call figures,$(ASAN_BUILD))

# libFuzzer targets over the readers and the page writers, each for QUILLORY_FUZZ_SECONDS from
# the seeds in tests/fuzz/corpus; a crash, leak or sanitizer report fails its test.
FUZZ_BUILD ?= build-fuzz

test-fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLORY_WERROR=ON -DQUILLORY_FUZZ=ON
	cmake --build $(FUZZ_BUILD)
	cd $(FUZZ_BUILD) && ctest --output-on-failure -j2
	@$(call figures,$(FUZZ_BUILD))

# The benchmark, in a Release build of its own; its links files stay in BENCH_BUILD/bench-data.
# Its link-check case runs quillory-cli and linkchecker against local hosts, a few minutes more;
# its page case opens the single page and a bare list in Chromium (the browser tests' packages).
# GCC 12 gives false -Wrestrict warnings at -O3, so warnings do not stop this build.
BENCH_BUILD ?= build-bench

bench: deps-bench
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLORY_WERROR=OFF \
	      -DQUILLORY_TESTS=OFF -DQUILLORY_BENCH=ON
	cmake --build $(BENCH_BUILD) --target quillory_bench
	QT_QPA_PLATFORM=offscreen $(BENCH_BUILD)/bench/quillory_bench --data $(BENCH_BUILD)/bench-data

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD)

# The browser test's npm packages, installed again whenever the lock file changes. playwright-core
# drives the Debian browser, so no browser of its own is downloaded; vnu.jar runs on Debian's Java,
# so no install script runs (its own would fetch a Java runtime).
BROWSER_TESTS := tests/browser
test: $(BROWSER_TESTS)/node_modules/.package-lock.json
# The benchmark's page case drives Chromium with the same package.
bench: $(BROWSER_TESTS)/node_modules/.package-lock.json
$(BROWSER_TESTS)/node_modules/.package-lock.json: $(BROWSER_TESTS)/package-lock.json | deps
	cd $(BROWSER_TESTS) && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --ignore-scripts

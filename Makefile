# Front door to the CMake build: `make run` and `make test` are all a
# newcomer needs; each installs the Debian packages it is missing first
# (scripts/install-deps), the first tier only for running, the second for
# testing. A build folder is configured once, and again only when a target
# needs another setting (the tests, after a build without them).
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
PACKAGE_DIR ?= build-package
WEB_DIR ?= build-web
WINDOWS_DIR ?= build-windows
WINDOWS_TOOLCHAIN = $(CURDIR)/cmake/mingw-w64-x86_64.cmake
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)

.PHONY: all build tests-build windows windows-tests-build windows-screenshot installer-screenshots test run bench bench-instructions bench-window web bench-web web-screenshot asan fuzz screenshot install uninstall package clean

all: build

build:
	@scripts/install-deps run
	@scripts/configure $(BUILD_DIR) --first CMAKE_BUILD_TYPE=RelWithDebInfo BUILD_TESTING=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Everything the tests need, the browser page included.
tests-build:
	@scripts/install-deps test
	@scripts/configure $(BUILD_DIR) --first CMAKE_BUILD_TYPE=RelWithDebInfo --required BUILD_TESTING=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The Windows build with its tests, which run under Wine (label windows).
# They compare its pages with the Linux build's, so that is built first.
windows-tests-build: tests-build
	@scripts/install-deps windows
	@scripts/configure $(WINDOWS_DIR) --first CMAKE_BUILD_TYPE=RelWithDebInfo CMAKE_TOOLCHAIN_FILE=$(WINDOWS_TOOLCHAIN) \
	  --required BUILD_TESTING=ON VELVANE_LINUX_BUILD=$(abspath $(BUILD_DIR))
	cmake --build $(WINDOWS_DIR) -j $(JOBS)

test: tests-build windows-tests-build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	ctest --test-dir $(WINDOWS_DIR) --output-on-failure -j $(JOBS)

run: build
	@scripts/run $(BUILD_DIR)

# The Windows programs, cross-built with mingw-w64, with their installer
# velvane-VERSION-setup.exe and the portable velvane-VERSION-windows.zip.
windows:
	@scripts/install-deps windows
	@scripts/configure $(WINDOWS_DIR) --first CMAKE_BUILD_TYPE=RelWithDebInfo CMAKE_TOOLCHAIN_FILE=$(WINDOWS_TOOLCHAIN) BUILD_TESTING=OFF
	cmake --build $(WINDOWS_DIR) -j $(JOBS)

# The picture of the window on Windows in docs/, as Wine draws it.
windows-screenshot: windows
	scripts/windows-screenshot $(WINDOWS_DIR) docs/windows-window.png

# The pictures of the installer's pages in docs/, walked through by the
# installer's test driver.
installer-screenshots: windows-tests-build
	scripts/installer-screenshots $(WINDOWS_DIR) docs

# The README's picture of the window, taken on a private X server.
screenshot: build
	@scripts/install-deps screenshot
	scripts/screenshot $(BUILD_DIR) docs/main-window.png

# BUSY=1 runs the converter's curve with one core kept busy beside it.
bench: build
	@scripts/install-deps bench
	$(BUILD_DIR)/bench/velvane-bench $(if $(filter 1,$(BUSY)),--busy) $(BUILD_DIR)/cli/velvane-convert $(BUILD_DIR)/bench-data
	scripts/bench-window $(BUILD_DIR)

# The converter's instructions under callgrind, which the machine's load
# does not change: the UTF-8 hotlist of Japanese names against its ASCII twin.
bench-instructions: build
	@scripts/install-deps bench
	bench/count-instructions $(BUILD_DIR) $(BUILD_DIR)/bench-data

# The window's start-up against a bare Qt window, on a private X server.
bench-window: build
	@scripts/install-deps screenshot
	scripts/bench-window $(BUILD_DIR)

# The browser page alone: one file, $(WEB_DIR)/velvane.html.
web:
	@scripts/install-deps web
	@scripts/configure $(WEB_DIR) --required VELVANE_WEB_ONLY=ON
	cmake --build $(WEB_DIR) -j $(JOBS)

# The page's part of the benchmark: headless Chromium on a 50 MB hotlist
# (WEB_BENCH_MB sets another size), beside the browser's own floor and
# velvane-convert.
bench-web: tests-build
	NODE_PATH=$(BUILD_DIR)/tests/web/node_modules node bench/web_bench.js \
	  $(BUILD_DIR)/velvane.html $(BUILD_DIR)/cli/velvane-convert $(BUILD_DIR)/bench-data $(WEB_BENCH_MB)

# The README's picture of the page, in headless Chromium.
web-screenshot: tests-build
	NODE_PATH=$(BUILD_DIR)/tests/web/node_modules node scripts/web-screenshot.js $(BUILD_DIR)/velvane.html docs/web-page.png

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer; CTest
# passes the options from tests/sanitizers/. ASAN_CTEST_ARGS narrows the run.
asan:
	@scripts/install-deps test
	@scripts/configure $(ASAN_DIR) --first CMAKE_BUILD_TYPE=Debug --required VELVANE_SANITIZE=ON BUILD_TESTING=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)
	ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS) $(ASAN_CTEST_ARGS)

# The conversion under libFuzzer for FUZZ_SECONDS, every page checked against
# the plain model in tests/fuzz.
fuzz:
	@scripts/install-deps fuzz
	@scripts/configure $(FUZZ_DIR) --first CMAKE_BUILD_TYPE=RelWithDebInfo CMAKE_CXX_COMPILER=clang++ \
	  --required VELVANE_FUZZ=ON VELVANE_BUILD_UI=OFF BUILD_TESTING=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target velvane-fuzz-convert
	scripts/fuzz $(FUZZ_DIR) $(FUZZ_SECONDS)

install: build
	cmake --install $(BUILD_DIR)

# Removes what `make install` put in place, as listed by that install.
uninstall:
	@scripts/uninstall $(BUILD_DIR)

# A Debian package of both programs in $(PACKAGE_DIR), checked by lintian.
package:
	@scripts/install-deps package
	scripts/package $(PACKAGE_DIR)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR) $(PACKAGE_DIR) $(WEB_DIR) $(WINDOWS_DIR)

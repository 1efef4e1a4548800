# Front door to the CMake build: `make test` and `make run` are all a
# newcomer needs; both install what is missing first.
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)

.PHONY: all deps build test run bench asan fuzz screenshot install clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

run: build
	@scripts/run $(BUILD_DIR)

# The README's picture of the window, taken on a private X server.
screenshot: build
	scripts/screenshot $(BUILD_DIR) docs/main-window.png

bench: build
	$(BUILD_DIR)/bench/velvane-bench $(BUILD_DIR)/cli/velvane-convert $(BUILD_DIR)/bench-data

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer; CTest
# passes the options from tests/sanitizers/. ASAN_CTEST_ARGS narrows the run.
asan: deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DVELVANE_SANITIZE=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)
	ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS) $(ASAN_CTEST_ARGS)

# The conversion under libFuzzer for FUZZ_SECONDS, every page checked against
# the plain model in tests/fuzz.
fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DVELVANE_FUZZ=ON -DVELVANE_BUILD_UI=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target velvane-fuzz-convert
	scripts/fuzz $(FUZZ_DIR) $(FUZZ_SECONDS)

install: build
	cmake --install $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR)

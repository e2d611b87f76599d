# make run:  set up, build, make the sample resource tree and run the game.
# make test: set up, build the normal and the sanitizer builds, run every test.

BUILD   ?= build/release
ASAN    ?= build/asan
FUZZ    ?= build/fuzz
JOBS    ?= $(shell nproc)
CMAKE   ?= cmake
GEN     := -G Ninja

.PHONY: all run test setup build build-asan test-release test-asan fuzz clean

all: build

setup:
	@sh scripts/setup

$(BUILD)/build.ninja:
	$(CMAKE) -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN)/build.ninja:
	$(CMAKE) -S . -B $(ASAN) $(GEN) -DCMAKE_BUILD_TYPE=Debug -DQVK_SANITIZE=ON

$(FUZZ)/build.ninja:
	CC=clang CXX=clang++ $(CMAKE) -S . -B $(FUZZ) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVK_FUZZ=ON -DQVK_BENCH=OFF

build: setup $(BUILD)/build.ninja
	$(CMAKE) --build $(BUILD) -j $(JOBS)

build-asan: setup $(ASAN)/build.ninja
	$(CMAKE) --build $(ASAN) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/sample/qvk_sample ]; then $(BUILD)/sample/qvk_sample $(BUILD)/bin; fi
	$(BUILD)/bin/qvk

test-release: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS)

fuzz: setup $(FUZZ)/build.ninja
	$(CMAKE) --build $(FUZZ) -j $(JOBS)
	sh scripts/run-fuzzers $(FUZZ)

# Every build and every test, steps side by side where they can be (see
# scripts/test-all); the fuzz build only where the tree has fuzz targets.
FUZZ_TEST := $(if $(wildcard tests/fuzz/CMakeLists.txt),$(FUZZ))

test: setup $(BUILD)/build.ninja $(ASAN)/build.ninja $(if $(FUZZ_TEST),$(FUZZ)/build.ninja)
	@sh scripts/test-all $(BUILD) $(ASAN) "$(FUZZ_TEST)" $(JOBS)

clean:
	rm -rf build

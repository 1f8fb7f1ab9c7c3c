# Thin front over CMake: every target installs the package groups it needs (scripts/install-deps
# installs only what is missing), configures its build folder and builds what it runs.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
MAKEFLAGS += --no-print-directory

# configure FOLDER, OPTIONS: our builds treat warnings as errors; CMAKE_FLAGS come last and win.
configure = cmake -S . -B $(1) -DZEL_WERROR=ON $(2) $(CMAKE_FLAGS) >/dev/null

# The test build: every test; the benchmarks are built by `make bench` (and CI's Release build).
TEST_OPTIONS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEL_BUILD_TESTS=ON -DZEL_BUILD_HOST=ON \
  -DZEL_BUILD_E2E=ON -DZEL_BUILD_BENCHMARKS=OFF
# `make run` shares the folder build: a first configure leaves out the tests and benchmarks, whose
# packages it does not install; a folder that `make test` configured keeps its tests.
RUN_OPTIONS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEL_BUILD_HOST=ON \
  $(if $(wildcard build/CMakeCache.txt),,-DZEL_BUILD_TESTS=OFF -DZEL_BUILD_BENCHMARKS=OFF)
# The sanitizer builds run the unit tests; the end-to-end tests are not run under them.
SANITIZER_OPTIONS = -DCMAKE_BUILD_TYPE=Debug -DZEL_BUILD_TESTS=ON -DZEL_BUILD_E2E=OFF \
  -DZEL_BUILD_BENCHMARKS=OFF
# The benchmarks need the library alone.
BENCH_OPTIONS = -DCMAKE_BUILD_TYPE=Release -DZEL_BUILD_BENCHMARKS=ON -DZEL_BUILD_TESTS=OFF \
  -DZEL_BUILD_HOST=OFF -DZEL_BUILD_EXAMPLES=OFF

.PHONY: all build test run test-asan test-tsan bench clean

all: build

build:
	@scripts/install-deps build test
	$(call configure,build,$(TEST_OPTIONS))
	cmake --build build -j $(JOBS)

test: build
	@scripts/install-deps e2e
	ctest --test-dir build --output-on-failure -j $(JOBS)

run:
	@scripts/install-deps build
	$(call configure,build,$(RUN_OPTIONS))
	cmake --build build -j $(JOBS) --target run

test-asan:
	@scripts/install-deps build test
	$(call configure,build-asan,$(SANITIZER_OPTIONS) -DZEL_SANITIZE=address)
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS) -LE e2e

test-tsan:
	@scripts/install-deps build test
	$(call configure,build-tsan,$(SANITIZER_OPTIONS) -DZEL_SANITIZE=thread)
	cmake --build build-tsan -j $(JOBS)
	ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -LE e2e

bench:
	@scripts/install-deps build bench
	$(call configure,build-bench,$(BENCH_OPTIONS))
	cmake --build build-bench -j $(JOBS) --target benchmarks
	cmake --build build-bench --target run-benchmarks

clean:
	rm -rf build build-asan build-tsan build-bench build-release build-library out

# Thin front over CMake: every target installs the package groups it needs (scripts/install-deps
# installs only what is missing), configures its build folder and builds what it runs.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
MAKEFLAGS += --no-print-directory

# The compiler cache, where it is installed: a build folder made anew, or another folder of the
# same sources, compiles only what changed.
CCACHE := $(shell command -v ccache 2>/dev/null)
LAUNCHER = $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE))
# configure FOLDER, OPTIONS: our builds treat warnings as errors; CMAKE_FLAGS come last and win.
configure = cmake -S . -B $(1) -DZEL_WERROR=ON $(LAUNCHER) $(2) $(CMAKE_FLAGS) >/dev/null

# The test build: every test; the benchmarks are built by `make bench` (and CI's Release build).
TEST_OPTIONS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEL_BUILD_TESTS=ON -DZEL_BUILD_HOST=ON \
  -DZEL_BUILD_E2E=ON -DZEL_BUILD_BENCHMARKS=OFF
# `make run` shares the folder build: a first configure leaves out the tests and benchmarks, whose
# packages it does not install; a folder that `make test` configured keeps its tests.
RUN_OPTIONS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEL_BUILD_HOST=ON \
  $(if $(wildcard build/CMakeCache.txt),,-DZEL_BUILD_TESTS=OFF -DZEL_BUILD_BENCHMARKS=OFF)
# The sanitizer builds run the C++ unit tests; the end-to-end tests and the PHP tests of the
# runner (label php), which sanitizers do not reach, are not run under them.
SANITIZER_OPTIONS = -DCMAKE_BUILD_TYPE=Debug -DZEL_BUILD_TESTS=ON -DZEL_BUILD_E2E=OFF \
  -DZEL_BUILD_BENCHMARKS=OFF
# `make bench`: the library's microbenchmarks, then the whole conversion of a Release host against
# `sqlite3 DB .dump` on the seeded dataset at 1 and 4 million rows, kept in build-bench/bench/
# conversion and reused. BENCH_ARGS passes options, e.g. "--repetitions 1 --sizes 1".
BENCH_OPTIONS = -DCMAKE_BUILD_TYPE=Release -DZEL_BUILD_BENCHMARKS=ON -DZEL_BUILD_TESTS=OFF \
  -DZEL_BUILD_HOST=ON -DZEL_BUILD_EXAMPLES=OFF
BENCH_ARGS ?=

# The fuzz build: clang's libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer over the
# library and the host, the harnesses of fuzz/ and nothing else. Warnings stay warnings there:
# g++ is the compiler the warnings are kept clean for.
FUZZ_OPTIONS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DZEL_FUZZ=ON \
  -DZEL_WERROR=OFF -DZEL_BUILD_TESTS=OFF -DZEL_BUILD_HOST=ON -DZEL_BUILD_BENCHMARKS=OFF \
  -DZEL_BUILD_EXAMPLES=OFF
# `make fuzz` runs every harness (or those named in FUZZERS) at once, each for FUZZ_SECONDS, over
# a copy of its seed corpus in build-fuzz/corpus/NAME, where new entries go, with the words of
# fuzz/dict/ that its input is made of; a crash is written to build-fuzz/crashes/NAME/ and its
# harness's log to build-fuzz/logs/NAME.log.
FUZZ_SECONDS ?= 60
# libFuzzer options of every run. Inputs stay small, so that runs are many; the committed
# regression inputs that are larger are replayed whole by the tests.
FUZZ_FLAGS ?= -max_len=4096
FUZZERS ?= $(patsubst fuzz/%_fuzzer.cpp,%,$(wildcard fuzz/*_fuzzer.cpp))

# `make bench-streamed` (opt-in, about a quarter of an hour; `make bench` does not run it): the
# streamed run against the mariadb client on the seeded dataset at 1 and 4 million rows, with a
# Release host of its own folder. BENCH_STREAMED_ARGS passes options, e.g. "--repetitions 1".
BENCH_STREAMED_OPTIONS = -DCMAKE_BUILD_TYPE=Release -DZEL_BUILD_HOST=ON -DZEL_BUILD_BENCHMARKS=ON \
  -DZEL_BUILD_TESTS=OFF -DZEL_BUILD_EXAMPLES=OFF
BENCH_STREAMED_ARGS ?=

# `make bench-schema`: the conversion's time against the size of the schema (many tables, a long
# chain of views) with the Release host of build-bench; its seeded databases are kept in
# build-bench/bench/schema_scale and reused. BENCH_SCHEMA_ARGS passes options, e.g.
# "--repetitions 1 --depths 0".
BENCH_SCHEMA_ARGS ?=

.PHONY: all build test run test-asan test-tsan bench bench-schema bench-streamed fuzz clean

all: build

build:
	@scripts/install-deps build test
	$(call configure,build,$(TEST_OPTIONS))
	cmake --build build -j $(JOBS)

test: build
	@scripts/install-deps e2e browser webhosts corpus php-test
	ctest --test-dir build --output-on-failure -j $(JOBS)

run:
	@scripts/install-deps build
	$(call configure,build,$(RUN_OPTIONS))
	cmake --build build -j $(JOBS) --target run

test-asan:
	@scripts/install-deps build test
	$(call configure,build-asan,$(SANITIZER_OPTIONS) -DZEL_SANITIZE=address)
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS) -LE 'e2e|php'

test-tsan:
	@scripts/install-deps build test
	$(call configure,build-tsan,$(SANITIZER_OPTIONS) -DZEL_SANITIZE=thread)
	cmake --build build-tsan -j $(JOBS)
	ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -LE 'e2e|php'

bench:
	@scripts/install-deps build bench
	$(call configure,build-bench,$(BENCH_OPTIONS))
	cmake --build build-bench -j $(JOBS) --target benchmarks zel_bench_conversion
	cmake --build build-bench --target run-benchmarks
	build-bench/bench/zel_bench_conversion $(BENCH_ARGS)

bench-schema:
	@scripts/install-deps build bench
	$(call configure,build-bench,$(BENCH_OPTIONS))
	cmake --build build-bench -j $(JOBS) --target zel_bench_schema_scale
	build-bench/bench/zel_bench_schema_scale $(BENCH_SCHEMA_ARGS)

bench-streamed:
	@scripts/install-deps build bench e2e
	$(call configure,build-bench-streamed,$(BENCH_STREAMED_OPTIONS))
	cmake --build build-bench-streamed -j $(JOBS) --target zel_bench_streamed_run zel_bench_dataset
	build-bench-streamed/bench/zel_bench_streamed_run $(BENCH_STREAMED_ARGS)

fuzz:
	@scripts/install-deps build fuzz
	$(call configure,build-fuzz,$(FUZZ_OPTIONS))
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	@mkdir -p build-fuzz/logs
	@for name in $(FUZZERS); do \
	  mkdir -p build-fuzz/corpus/$$name build-fuzz/crashes/$$name; \
	  cp -n fuzz/corpus/$$name/* build-fuzz/corpus/$$name/; \
	  case $$name in sql_*|view_reader|deep_expression) dict=sql ;; *) dict=$$name ;; esac; \
	  dict_option=; [ -f fuzz/dict/$$dict.dict ] && dict_option=-dict=fuzz/dict/$$dict.dict; \
	  build-fuzz/fuzz/$${name}_fuzzer build-fuzz/corpus/$$name -max_total_time=$(FUZZ_SECONDS) \
	    -print_final_stats=1 -artifact_prefix=build-fuzz/crashes/$$name/ $$dict_option $(FUZZ_FLAGS) \
	    >build-fuzz/logs/$$name.log 2>&1 & \
	done; \
	echo "fuzz: $(words $(FUZZERS)) harnesses for $(FUZZ_SECONDS) s each, at once"; \
	wait; failed=0; \
	for name in $(FUZZERS); do \
	  runs=$$(sed -n 's/^stat::number_of_executed_units: *//p' build-fuzz/logs/$$name.log); \
	  if grep -q '^SUMMARY: ' build-fuzz/logs/$$name.log; then \
	    failed=1; echo "fuzz: $$name FOUND A FAULT (build-fuzz/logs/$$name.log):"; \
	    grep -m 20 'invariant broken\|ERROR\|SUMMARY\|Test unit written' build-fuzz/logs/$$name.log; \
	  else \
	    echo "fuzz: $$name: $${runs:-?} runs, no fault"; \
	  fi; \
	done; \
	exit $$failed

clean:
	rm -rf build build-asan build-tsan build-bench build-bench-streamed build-release build-library build-fuzz out

# Set-up and everyday commands. Each target installs the Debian packages it
# needs when they are missing, so a fresh machine needs nothing else.

BUILD      ?= build
SAN_BUILD  ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

DEB_BUILD  := cmake g++ make pkg-config libboost-regex-dev libgtest-dev libcli11-dev scdoc \
              groff-base libcpp-httplib-dev nlohmann-json3-dev
DEB_LINT   := clang-format clang-tidy
# The designer's page is tested in headless Chromium through Debian's Python.
DEB_BROWSER := chromium chromium-driver python3-selenium

.PHONY: all deps build test test-sanitize test-thread fuzz lint bench bench-compare clean demo install designer

all: build

# Installs whatever of the listed packages dpkg does not know as installed.
define ensure_debs
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" -ne 0 ] && SUDO=sudo; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi
endef

deps:
	$(call ensure_debs,$(DEB_BUILD))

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	$(call ensure_debs,$(DEB_BROWSER))
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	$(call ensure_debs,$(DEB_BROWSER))
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DREGEXCOMPONENT_SANITIZE=address,undefined $(CMAKE_ARGS)
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS)

# The tests that run threads, under ThreadSanitizer: the concurrency soak, the
# file-operation lock tests, the hostile-tree and throwing-handler tests
# (which check the lock from a second thread), the file walk's tests (some
# walk on a thread of their own), the nested file walks (which re-enter the
# lock), the designer's server (a pool of threads, a lock per component) and
# rxc's progress line (a thread that redraws it while a walk runs).
# TSAN_TESTS is a ctest -R filter; the browser test is left to the other runs.
# The suppressions cover Boost's own block cache only (see the file).
TSAN_TESTS ?= Soak|Thread|Lock|CriticalSection|HostileTree|ThrowingHandler|FileWalk|FileOperations|NestedWalk|Designer|Progress
test-thread: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREGEXCOMPONENT_SANITIZE=thread $(CMAKE_ARGS)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target framework_tests component_tests component_internal_tests package_tests \
	  designer_tests rxc_tests
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan-boost.supp \
	  ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)' -E PageInABrowser

# Builds every libFuzzer target with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs each for FUZZ_SECONDS, starting from its
# seed corpus in fuzz/corpus/<target>; new inputs collect in the build folder,
# crashes in $(FUZZ_BUILD)/crashes. Fails on the first crash found.
FUZZ_SECONDS ?= 60
FUZZERS      ?= options_fuzzer matching_fuzzer formfile_fuzzer prefilter_fuzzer tokenizer_fuzzer
FUZZ_ARGS    ?= -timeout=20 -rss_limit_mb=4096 -print_final_stats=1
fuzz: deps
	$(call ensure_debs,clang libclang-rt-14-dev)
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DREGEXCOMPONENT_BUILD_TESTS=OFF -DREGEXCOMPONENT_BUILD_FUZZ=ON \
	  -DREGEXCOMPONENT_SANITIZE=address,undefined $(CMAKE_ARGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZERS)
	@mkdir -p $(FUZZ_BUILD)/crashes
	@for f in $(FUZZERS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$f; \
	  echo "fuzzing $$f for $(FUZZ_SECONDS) s"; \
	  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ./$(FUZZ_BUILD)/fuzz/$$f -max_total_time=$(FUZZ_SECONDS) $(FUZZ_ARGS) \
	    -artifact_prefix=$(FUZZ_BUILD)/crashes/$$f- \
	    $(FUZZ_BUILD)/corpus/$$f fuzz/corpus/$$f || exit 1; \
	done

lint: build
	$(call ensure_debs,$(DEB_LINT))
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')
	clang-tidy -p $(BUILD) --quiet $$(git ls-files '*.cpp')

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) build-bench build-bench-base

# Release build of the benchmarks; prints Google Benchmark's table and then
# the ratio tables of the same run (docs/performance.md). The file rows
# compare with GNU grep and ripgrep, installed here when missing. BENCH_ARGS
# passes Google Benchmark flags, e.g. BENCH_ARGS=--benchmark_filter=Grep.
bench: deps
	$(call ensure_debs,libbenchmark-dev ripgrep)
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DREGEXCOMPONENT_BUILD_TESTS=OFF -DREGEXCOMPONENT_BUILD_BENCH=ON
	cmake --build build-bench -j $(JOBS) --target regexcomponent_bench
	./build-bench/bench/regexcomponent_bench $(BENCH_ARGS)

# Builds the benchmarks of BASE (a commit) beside this tree's and runs the two
# in turn (bench/compare_builds.py), so that both are measured in one run on
# one machine: it fails when a component row's median is more than 5 % slower
# than BASE's. BENCH_ARGS passes Google Benchmark flags to both.
BASE ?= HEAD~1
bench-compare: deps
	$(call ensure_debs,libbenchmark-dev ripgrep)
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DREGEXCOMPONENT_BUILD_TESTS=OFF -DREGEXCOMPONENT_BUILD_BENCH=ON
	cmake --build build-bench -j $(JOBS) --target regexcomponent_bench
	rm -rf build-bench-base && mkdir -p build-bench-base/src
	git archive $(BASE) | tar -x -C build-bench-base/src
	cmake -S build-bench-base/src -B build-bench-base/build -DCMAKE_BUILD_TYPE=Release \
	  -DREGEXCOMPONENT_BUILD_TESTS=OFF -DREGEXCOMPONENT_BUILD_BENCH=ON
	cmake --build build-bench-base/build -j $(JOBS) --target regexcomponent_bench
	python3 bench/compare_builds.py build-bench-base/build/bench/regexcomponent_bench \
	  build-bench/bench/regexcomponent_bench -- $(BENCH_ARGS)

# Builds rxc and runs a short tour of every operation on the bundled sample.
demo: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS) --target rxc
	RXC=$(BUILD)/tools/rxc/rxc examples/tour.sh
	@echo "rxc is $(BUILD)/tools/rxc/rxc; 'make install' puts it in $(PREFIX)/bin"

# Installs rxc, the library with its headers, CMake package and pkg-config
# file, the manual page rxc.1, the bash completion and the licence under
# $(DESTDIR)$(PREFIX). PREFIX is also where the installed files expect each
# other; DESTDIR only stages them (for a package or a test).
PREFIX  ?= /usr/local
DESTDIR ?=
install: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS) --target RegexComponent rxc rxc_man
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)

# Builds rxc and starts the designer in a browser: open the address it prints
# (http://127.0.0.1:PORT/); Ctrl-C stops it. DESIGNER_ARGS passes options,
# e.g. DESIGNER_ARGS="--port 8080 --form examples/dates.form".
DESIGNER_ARGS ?=
designer: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS) --target rxc
	$(BUILD)/tools/rxc/rxc designer $(DESIGNER_ARGS)

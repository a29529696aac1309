# The front door: `make run` builds and starts tsrdesk, `make test` runs every test.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
WERROR ?= OFF
RELEASE_DIR := build/release
TEST_DIR := build/test
FUZZ_DIR := build/fuzz
COVERAGE_DIR := build/fuzz-coverage
LINT_DIR := build/lint
FUZZ_SECONDS ?= 60
CLANG ?= clang++-14

.PHONY: all deps run build test lint bench fuzz fuzz-coverage format clean

all: build

deps:
	@bash tools/ensure-deps.sh

build: deps
	@cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DTSRDESK_WERROR=$(WERROR) \
	  -DTSRDESK_BUILD_TESTS=OFF > /dev/null
	@cmake --build $(RELEASE_DIR) -j$(JOBS)

run: build
	@$(RELEASE_DIR)/apps/tsrdesk

# Debug build with AddressSanitizer and UndefinedBehaviorSanitizer; every test through ctest.
test: deps
	@cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DTSRDESK_SANITIZE=ON \
	  -DTSRDESK_WERROR=$(WERROR) > /dev/null
	@cmake --build $(TEST_DIR) -j$(JOBS)
	@mkdir -p $(TEST_DIR)/tmp
	@# Each build tree keeps its tests' files apart, so two test runs on one host never meet.
	@cd $(TEST_DIR) && TEST_TMPDIR=$(abspath $(TEST_DIR))/tmp ctest --output-on-failure --timeout 300 -j$(JOBS)

# Names: every source file of the tree against its folder's .clang-tidy (clang-tidy), over the
# compile database of a configured (never built) tree. Fails on a break in a path that
# tools/lint-strict holds (the whole tree); lists the breaks in paths it exempts.
lint: deps
	@cmake -S . -B $(LINT_DIR) -DCMAKE_BUILD_TYPE=Debug > /dev/null
	@tools/lint.sh $(LINT_DIR) $(JOBS)

# Release build of the Google Benchmark programs under bench/, then runs them; then host
# instructions per operation of the hot paths (callgrind, when valgrind is there), the
# interpreter against DOSBox on the program mix, and the resident size that closed machines
# leave.
bench: build
	@for b in $(RELEASE_DIR)/bench/*_bench; do $$b; done
	@bash tools/count-instructions.sh $(RELEASE_DIR)
	@bash tools/cpu-bench.sh $(RELEASE_DIR)
	@$(RELEASE_DIR)/apps/tsrdesk run bench/machine_memory.lua

# libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer), each run for
# FUZZ_SECONDS, JOBS at a time; fails on any finding and saves it under fuzz/regressions/.
fuzz: deps
	@cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=$(CLANG) \
	  -DTSRDESK_FUZZ=ON -DTSRDESK_BUILD_TESTS=OFF -DTSRDESK_BUILD_BENCHMARKS=OFF \
	  -DTSRDESK_WERROR=$(WERROR) > /dev/null
	@cmake --build $(FUZZ_DIR) -j$(JOBS) --target fuzzers
	@tools/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(JOBS)

# Source-based coverage of the programs' code by the corpora `make fuzz` has gathered.
fuzz-coverage: deps
	@cmake -S . -B $(COVERAGE_DIR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=$(CLANG) \
	  -DTSRDESK_COVERAGE=ON -DTSRDESK_BUILD_TESTS=OFF -DTSRDESK_BUILD_BENCHMARKS=OFF > /dev/null
	@cmake --build $(COVERAGE_DIR) -j$(JOBS) --target fuzz_replays
	@tools/fuzz-coverage.sh $(COVERAGE_DIR) $(FUZZ_DIR)/fuzz-runs/corpus

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf build

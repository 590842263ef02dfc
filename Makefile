# Quick start: `make run` and `make test`. Both install what is missing
# (scripts/install-deps) and build first.

BUILD_DIR   ?= build/release
JOBS        ?= $(shell nproc)
XVFB        := xvfb-run -a -s "-screen 0 2560x1440x24"
# Runs a shell command on the display, or under Xvfb when there is none.
on_display   = if [ -n "$$DISPLAY" ]; then sh -c '$(1)'; else $(XVFB) sh -c '$(1)'; fi
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DSYNTH_WERROR=ON
endif

.PHONY: all deps test-deps build run test test-tsan test-asan fuzz bench clean

all: build

deps:
	@bash scripts/install-deps

# What only the tests use besides (see scripts/install-deps).
test-deps:
	@bash scripts/install-deps --tests

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Starts the synthesizer with the repository's data folder (linked next to
# the executable).
run: build
	cd $(BUILD_DIR) && ./videosynth

# glibc fills every block it frees with this byte: code that reads freed
# memory then reads garbage at once, instead of what happened to be left
# there. Blocks of up to 1,032 bytes would go to the per-thread cache and
# keep their bytes; with the cache off they are filled too.
PERTURB     := MALLOC_PERTURB_=165 GLIBC_TUNABLES=glibc.malloc.tcache_count=0

# A selection (-R, -L) that matches no test fails the run instead of passing.
CTEST       := ctest --output-on-failure --no-tests=error

# The whole suite through CTest; under Xvfb when there is no display.
test: test-deps build
	@$(call on_display,cd $(BUILD_DIR) && $(PERTURB) $(CTEST) -j $(JOBS))

# The sanitizers' suppressions: each entry names a system library, never
# our code (tests/sanitizers/).
SANITIZER_SUPP := $(CURDIR)/tests/sanitizers

# GCC 12's sanitizer runtime guesses where a library's thread-local block
# begins from whatever two words lie before it, when the block happens to
# start 16 bytes into a page; Mesa's driver, loaded at run time, meets that
# at random, and the leak check then scans a made-up range and dies
# ("Tracer caught signal 11"), or ThreadSanitizer resets one. Not following
# __tls_get_addr leaves those blocks out of the leak check's roots, which
# can only add reports, never hide a leak.
SANITIZER_TLS  := intercept_tls_get_addr=0

# ThreadSanitizer over the suites whose threads are our own and meet the
# frame loop: every test labelled midi (the MIDI input thread), the capture
# mailbox's tests (capture) and the program worker's (engine), teardown
# included, the only ones that reach the worker's idle state and its
# shutdown. The build target tests_midi depends on every program registered
# under the label (cmake/Synth.cmake), so nothing of it is left out.
# A race between the worker and the window shows in some runs only, so the
# worker's tests run TSAN_REPEAT times, stopping at the first failure: a race
# that shows in half the runs is missed by six about once in 64. Each run of
# them takes about a minute on two cores.
TSAN_DIR    ?= build/tsan
TSAN_ENV    := TSAN_OPTIONS="$(SANITIZER_TLS):halt_on_error=1:suppressions=$(SANITIZER_SUPP)/tsan.supp"
TSAN_TESTS  := (^|/)(KitGl|KitGlContexts|Teardown|FrameMailbox|Grabber)\.
TSAN_WORKER := (^|/)(KitGlContexts|Teardown)\.|^KitGl\.[A-Za-z]*(Worker|Build|Lend|Driver)
TSAN_REPEAT ?= 6
test-tsan: deps
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DSYNTH_SANITIZE=thread -DSYNTH_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(TSAN_DIR) -j $(JOBS) --target tests_midi engine_kit_gl_tests engine_teardown_tests capture_grabber_tests
	@$(call on_display,cd $(TSAN_DIR) && $(TSAN_ENV) $(CTEST) -L midi -j $(JOBS))
	@$(call on_display,cd $(TSAN_DIR) && $(TSAN_ENV) $(CTEST) -R "$(TSAN_TESTS)" -E "$(TSAN_WORKER)" -j $(JOBS))
	@$(call on_display,cd $(TSAN_DIR) && $(TSAN_ENV) $(CTEST) -R "$(TSAN_WORKER)" --repeat until-fail:$(TSAN_REPEAT) -j $(JOBS))

# Every suite under AddressSanitizer and UBSan, leaks checked at each
# program's exit; under Xvfb when there is no display, as the GL suites
# need one.
ASAN_DIR      ?= build/asan
ASAN_ENV      := ASAN_OPTIONS="detect_leaks=1:$(SANITIZER_TLS)" LSAN_OPTIONS="suppressions=$(SANITIZER_SUPP)/lsan.supp" \
                 UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
test-asan: test-deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DSYNTH_SANITIZE=address -DSYNTH_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_DIR) -j $(JOBS)
	@$(call on_display,cd $(ASAN_DIR) && $(ASAN_ENV) $(CTEST) -j $(JOBS))

# libFuzzer (clang) on the file readers and the merge, for a bounded time from the seed
# corpus in fuzz/corpus; new inputs go to the build folder, never the repository.
FUZZ_DIR     ?= build/fuzz
FUZZ_SECONDS ?= 60
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSYNTH_FUZZ=ON \
		-DSYNTH_BUILD_TESTS=OFF -DSYNTH_BUILD_BENCH=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_storage
	mkdir -p $(FUZZ_DIR)/corpus/storage
	UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" $(FUZZ_DIR)/fuzz/fuzz_storage \
		-max_total_time=$(FUZZ_SECONDS) -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
		$(FUZZ_DIR)/corpus/storage fuzz/corpus/storage

# Every benchmark program of bench/, one after the other, in the release
# build (under Xvfb when there is no display). Each prints its own figures.
BENCHES := bench_loop engine_frame_bench engine_fallback_bench engine_output_bench engine_upload_bench bench_capture \
           bench_overlays midi_bench panel_bench bench_storage memory_resize_bench
bench: build
	@for b in $(BENCHES); do \
		exe=$$(find $(CURDIR)/$(BUILD_DIR)/bench -type f -name $$b | head -1); export exe; \
		echo "== $$b"; \
		$(call on_display,cd $(BUILD_DIR) && "$$exe"); \
	done

clean:
	rm -rf build

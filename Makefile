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

# The whole suite through CTest; under Xvfb when there is no display.
test: test-deps build
	@$(call on_display,cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS))

# Every test labelled midi under ThreadSanitizer: the MIDI input thread meets
# the frame loop there. The build target tests_midi depends on every program
# registered under the label (cmake/Synth.cmake), so nothing is left out.
TSAN_DIR    ?= build/tsan
test-tsan: deps
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DSYNTH_SANITIZE=thread -DSYNTH_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(TSAN_DIR) -j $(JOBS) --target tests_midi
	@$(call on_display,cd $(TSAN_DIR) && TSAN_OPTIONS="halt_on_error=1" ctest --output-on-failure -L midi -j $(JOBS))

# The storage and merge suites under AddressSanitizer and UBSan, built
# through their label targets like the MIDI suites above.
ASAN_DIR      ?= build/asan
test-asan: test-deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DSYNTH_SANITIZE=address -DSYNTH_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_DIR) -j $(JOBS) --target tests_storage tests_merge
	cd $(ASAN_DIR) && ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
		ctest --output-on-failure -L 'storage|merge' -j $(JOBS)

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
BENCHES := bench_loop engine_frame_bench engine_output_bench engine_upload_bench bench_capture \
           bench_overlays midi_bench panel_bench bench_storage memory_resize_bench
bench: build
	@for b in $(BENCHES); do \
		exe=$$(find $(CURDIR)/$(BUILD_DIR)/bench -type f -name $$b | head -1); export exe; \
		echo "== $$b"; \
		$(call on_display,cd $(BUILD_DIR) && "$$exe"); \
	done

clean:
	rm -rf build

# Quick start: `make run` and `make test`. Both install what is missing
# (scripts/install-deps) and build first.

BUILD_DIR   ?= build/release
JOBS        ?= $(shell nproc)
XVFB        := xvfb-run -a -s "-screen 0 2560x1440x24"
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DSYNTH_WERROR=ON
endif

.PHONY: all deps build run test test-tsan test-asan fuzz bench clean

all: build

deps:
	@bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Starts the synthesizer with the repository's data folder (linked next to
# the executable).
run: build
	cd $(BUILD_DIR) && ./videosynth

# The whole suite through CTest; under Xvfb when there is no display.
test: build
	@if [ -n "$$DISPLAY" ]; then \
		cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS); \
	else \
		$(XVFB) sh -c 'cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)'; \
	fi

# The MIDI suites under ThreadSanitizer: the MIDI input thread meets the
# frame loop there.
TSAN_DIR    ?= build/tsan
MIDI_TESTS  := midi_kit_tests midi_input_tests midi_macro_tests
test-tsan: deps
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DSYNTH_SANITIZE=thread -DSYNTH_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(TSAN_DIR) -j $(JOBS) --target $(MIDI_TESTS)
	@if [ -n "$$DISPLAY" ]; then \
		cd $(TSAN_DIR) && TSAN_OPTIONS="halt_on_error=1" ctest --output-on-failure -L midi -j $(JOBS); \
	else \
		$(XVFB) sh -c 'cd $(TSAN_DIR) && TSAN_OPTIONS="halt_on_error=1" ctest --output-on-failure -L midi -j $(JOBS)'; \
	fi

clean:
	rm -rf build

# The two commands of the README:
#   make demo   builds the effect and runs it in the simulated host
#   make test   builds and runs every test lane
JOBS ?= $(shell nproc)
BUILD ?= build
CMAKE_FLAGS ?=
WERROR ?= $(if $(CI),ON,OFF)

.PHONY: demo test deps-build deps-test deps-windows lane-normal lane-asan lane-mingw lane-wine wine-prefix clean

deps-build:
	@cmake/deps.sh build
deps-test: deps-build
	@cmake/deps.sh test
deps-windows:
	@cmake/deps.sh windows
deps-bench: deps-build
	@cmake/deps.sh bench

$(BUILD)/normal/CMakeCache.txt:
	cmake -S . -B $(BUILD)/normal -DKX_WERROR=$(WERROR) $(CMAKE_FLAGS)

demo: deps-build $(BUILD)/normal/CMakeCache.txt
	cmake --build $(BUILD)/normal -j$(JOBS) --target Composite simhost_cli
	$(BUILD)/normal/simhost/simhost info --effect $(BUILD)/normal/Composite/Composite.so

# The Windows build: Composite.aex, simhost.exe and the test programs.
lane-mingw: deps-windows deps-test
	cmake -S . -B $(BUILD)/mingw -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DKX_WERROR=$(WERROR) $(CMAKE_FLAGS)
	cmake --build $(BUILD)/mingw -j$(JOBS)

# One Wine prefix per run, made afresh: the Windows programs run in it.
WINE_PREFIX = $(abspath $(BUILD)/mingw/wine)
wine-prefix: deps-windows
	cmake/wine.sh prefix $(WINE_PREFIX)

# The Windows test programs under Wine.
lane-wine: lane-mingw wine-prefix
	ctest --test-dir $(BUILD)/mingw --output-on-failure --no-tests=error -j$(JOBS)

# Also checks the Windows build's files, and its simhost.exe under Wine
# against this build's simhost.
lane-normal: deps-test lane-mingw wine-prefix
	cmake -S . -B $(BUILD)/normal -DKX_WERROR=$(WERROR) \
	  -DKX_WINDOWS_MODULE=$(abspath $(BUILD)/mingw/Composite/Composite.aex) \
	  -DKX_WINDOWS_SIMHOST=$(abspath $(BUILD)/mingw/simhost/simhost.exe) \
	  -DKX_WINE_PREFIX=$(WINE_PREFIX) $(CMAKE_FLAGS)
	cmake --build $(BUILD)/normal -j$(JOBS)
	ctest --test-dir $(BUILD)/normal --output-on-failure -j$(JOBS)

lane-asan: deps-test
	cmake -S . -B $(BUILD)/asan -DKX_WERROR=$(WERROR) -DKX_SANITIZE=address,undefined \
	  -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(BUILD)/asan -j$(JOBS)
	ctest --test-dir $(BUILD)/asan --output-on-failure -j$(JOBS)

test: lane-normal lane-asan lane-wine

# Benchmarks, optimised build of their own; never part of `make test`.
# bench/README.md describes them and the figures they give.
.PHONY: deps-bench bench-build bench bench-count
bench-build: deps-bench
	cmake -S . -B $(BUILD)/bench -DCMAKE_BUILD_TYPE=Release -DKX_BUILD_BENCH=ON -DKX_BUILD_TESTS=OFF \
	  -DKX_WERROR=$(WERROR) $(CMAKE_FLAGS)
	cmake --build $(BUILD)/bench -j$(JOBS)

bench: bench-build
	$(BUILD)/bench/bench/bench_effect
	$(BUILD)/bench/bench/bench_transfer
	$(BUILD)/bench/bench/bench_threads

# Instructions per frame of the effect and of the host, under callgrind.
bench-count: bench-build
	bench/count-instructions $(BUILD)/bench

clean:
	rm -rf $(BUILD)

# The two commands of the README:
#   make demo   builds the effect and runs it in the simulated host
#   make test   builds and runs every test lane
JOBS ?= $(shell nproc)
BUILD ?= build
CMAKE_FLAGS ?=
WERROR ?= $(if $(CI),ON,OFF)

.PHONY: demo test deps-build deps-test deps-windows lane-normal lane-asan lane-mingw lane-wine clean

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

# The Windows test programs under Wine, in a prefix made afresh for the run.
lane-wine: lane-mingw
	cmake/wine.sh prefix $(abspath $(BUILD)/mingw/wine)
	ctest --test-dir $(BUILD)/mingw --output-on-failure --no-tests=error -j$(JOBS); \
	  status=$$?; cmake/wine.sh stop $(abspath $(BUILD)/mingw/wine); exit $$status

lane-normal: deps-test lane-mingw
	cmake -S . -B $(BUILD)/normal -DKX_WERROR=$(WERROR) \
	  -DKX_WINDOWS_MODULE=$(abspath $(BUILD)/mingw/Composite/Composite.aex) $(CMAKE_FLAGS)
	cmake --build $(BUILD)/normal -j$(JOBS)
	ctest --test-dir $(BUILD)/normal --output-on-failure -j$(JOBS)

lane-asan: deps-test
	cmake -S . -B $(BUILD)/asan -DKX_WERROR=$(WERROR) -DKX_SANITIZE=address,undefined \
	  -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(BUILD)/asan -j$(JOBS)
	ctest --test-dir $(BUILD)/asan --output-on-failure -j$(JOBS)

test: lane-normal lane-asan lane-wine

clean:
	rm -rf $(BUILD)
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


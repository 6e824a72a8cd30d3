# The commands of the README:
#   make demo   builds the effect and runs it in the simulated host
#   make check  the native build and its tests, for the inner loop
#   make test   builds and runs every test lane
JOBS ?= $(shell nproc)
BUILD ?= build
CMAKE_FLAGS ?=
WERROR ?= $(if $(CI),ON,OFF)
# Every test has its own time limit (cmake/KxTest.cmake); --timeout is the
# limit of any that would lack one.
CTEST = ctest --output-on-failure --no-tests=error --timeout 600 -j$(JOBS)

.PHONY: demo check test deps-build deps-test deps-windows lane-normal lane-asan lane-mingw lane-wine wine-prefix clean
.PHONY: deps-fuzz lane-tsan lane-fuzz lane-valgrind fuzz-build fuzz install release

deps-build:
	@cmake/deps.sh build
deps-test: deps-build
	@cmake/deps.sh test
deps-windows:
	@cmake/deps.sh windows
deps-bench: deps-build
	@cmake/deps.sh bench
deps-fuzz: deps-test
	@cmake/deps.sh fuzz

$(BUILD)/normal/CMakeCache.txt:
	@cmake -S . -B $(BUILD)/normal -DKX_WERROR=$(WERROR) $(CMAKE_FLAGS) >/dev/null

# The bundled sample pair, made by a script, rendered into out/. The build
# says only what it compiles and what fails (configure's report and the
# "Built target" lines kept back), then each image written is one line.
DEMO_OUT ?= out
DEMO_SIMHOST = $(BUILD)/normal/simhost/simhost
DEMO_RENDER = $(DEMO_SIMHOST) render --effect $(BUILD)/normal/Composite/Composite.so \
  --layer $(BUILD)/normal/samples/bottom.png --top $(BUILD)/normal/samples/top.png

demo: deps-build $(BUILD)/normal/CMakeCache.txt
	@cmake -S . -B $(BUILD)/normal -DCMAKE_TARGET_MESSAGES=OFF >/dev/null
	@cmake --build $(BUILD)/normal -j$(JOBS) --target Composite simhost_cli -- --no-print-directory
	@mkdir -p $(BUILD)/normal/samples $(DEMO_OUT)/sequence
	@python3 simhost/samples/make_samples.py $(BUILD)/normal/samples
	@$(DEMO_RENDER) -o $(DEMO_OUT)/in-front.png
	@$(DEMO_RENDER) --mode Multiply --opacity 80 -o $(DEMO_OUT)/multiply.png
	@$(DEMO_RENDER) --mode "Linear Light" --rgb-only off --depth 16 -o $(DEMO_OUT)/linear-light-16bit.png
	@$(DEMO_RENDER) --mode Screen --depth 32 -o $(DEMO_OUT)/screen-float.exr
	@$(DEMO_RENDER) --mode "Stencil Luma" --opacity 70 --downsample 2 --top-par 2/1 -o $(DEMO_OUT)/stencil-half-wide.png
	@$(DEMO_RENDER) --mode Overlay --frames 12 --opacity 0 --opacity-to 100 --threads 4 -o $(DEMO_OUT)/sequence/overlay.png
	@$(DEMO_SIMHOST) sheet --effect $(BUILD)/normal/Composite/Composite.so --opacity 80 \
	  --layer $(BUILD)/normal/samples/bottom.png --top $(BUILD)/normal/samples/top.png -o $(DEMO_OUT)/sheet
	@echo "demo: the images are in $(DEMO_OUT)/; open $(DEMO_OUT)/sheet/index.html for every mode;"
	@echo "      $(DEMO_SIMHOST) modes --effect $(BUILD)/normal/Composite/Composite.so lists them,"
	@echo "      $(DEMO_SIMHOST) render --help shows every option, README.md the examples"

# The committed reference images of every mode (tests/e2e/refimages), made
# by the reference from the sample pair at a tenth of its size; says which
# changed.
REFIMAGES = tests/e2e/refimages
.PHONY: refimages
refimages: deps-build $(BUILD)/normal/CMakeCache.txt
	cmake --build $(BUILD)/normal -j$(JOBS) --target make_refimages
	python3 simhost/samples/make_samples.py --scale 0.1 $(REFIMAGES)
	$(BUILD)/normal/tests/e2e/make_refimages $(REFIMAGES)
	@git status --short -- $(REFIMAGES)

# The native build and every one of its tests, without the Windows build
# (which the same build directory checks in lane-normal), on JOBS processes.
# Prints a summary and each failure with its output; the whole logs stay in
# the build folder.
check: deps-test
	@python3 cmake/check.py $(BUILD)/normal $(JOBS) -- -DKX_WERROR=$(WERROR) -DKX_WINDOWS_MODULE= \
	  -DKX_WINDOWS_BUILD_DIR= $(CMAKE_FLAGS)

# simhost, its module and its manual page installed under PREFIX (bin/,
# lib/kx-composite/, share/man/man1/), from the native build.
PREFIX ?= /usr/local
install: deps-build $(BUILD)/normal/CMakeCache.txt
	cmake --build $(BUILD)/normal -j$(JOBS) --target Composite simhost_cli simhost_man
	cmake --install $(BUILD)/normal --prefix $(PREFIX)

# The package a maintainer hands over: Composite.aex built optimised and
# without debug sections, with its read-me, licence and version, in
# $(BUILD)/release/KXComposite-<version>-win64.zip (CPack), then checked.
RELEASE_DIR = $(BUILD)/release
release: deps-windows
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DKX_BUILD_TESTS=OFF \
	  -DKX_WERROR=$(WERROR) $(CMAKE_FLAGS)
	cmake --build $(RELEASE_DIR) -j$(JOBS) --target Composite
	cd $(RELEASE_DIR) && cpack --config CPackConfig.cmake
	python3 cmake/check_release.py $(RELEASE_DIR) x86_64-w64-mingw32-objdump

# The Windows build: Composite.aex, simhost.exe and the test programs.
lane-mingw: deps-windows deps-test
	cmake -S . -B $(BUILD)/mingw -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DKX_WERROR=$(WERROR) $(CMAKE_FLAGS)
	cmake --build $(BUILD)/mingw -j$(JOBS)

# One Wine prefix per run, made afresh: the Windows programs run in it. The
# tests that run them start its server and stop it (ctest fixture wine_server).
WINE_PREFIX = $(abspath $(BUILD)/mingw/wine)
wine-prefix: deps-windows
	cmake/wine.sh prefix $(WINE_PREFIX)

# The Windows test programs under Wine, one Wine process per program.
lane-wine: lane-mingw wine-prefix
	$(CTEST) --test-dir $(BUILD)/mingw

# Also checks the Windows build's module file, and runs its programs under
# Wine against this build's (simhost info, the render comparison).
lane-normal: deps-test lane-mingw wine-prefix
	cmake -S . -B $(BUILD)/normal -DKX_WERROR=$(WERROR) \
	  -DKX_WINDOWS_MODULE=$(abspath $(BUILD)/mingw/Composite/Composite.aex) \
	  -DKX_WINDOWS_BUILD_DIR=$(abspath $(BUILD)/mingw) $(CMAKE_FLAGS)
	cmake --build $(BUILD)/normal -j$(JOBS)
	$(CTEST) --test-dir $(BUILD)/normal

lane-asan: deps-test
	cmake -S . -B $(BUILD)/asan -DKX_WERROR=$(WERROR) -DKX_SANITIZE=address,undefined \
	  -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(BUILD)/asan -j$(JOBS)
	$(CTEST) --test-dir $(BUILD)/asan

# ThreadSanitizer build of the test programs whose tests start threads
# (registered with THREADS, labelled "threads"): the simulated host's own,
# the module under several threads, and sequences that `simhost render
# --threads` renders. OpenImageIO, built without it, is not checked
# (cmake/tsan-suppressions.txt).
lane-tsan: deps-test
	cmake -S . -B $(BUILD)/tsan -DKX_WERROR=$(WERROR) -DKX_SANITIZE=thread $(CMAKE_FLAGS)
	cmake --build $(BUILD)/tsan -j$(JOBS) --target kx_thread_test_programs
	TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/cmake/tsan-suppressions.txt" \
	  $(CTEST) --test-dir $(BUILD)/tsan -L threads

# The libFuzzer targets, built by clang with ASan, LSan and UBSan.
# `make fuzz SECONDS=N` fuzzes FUZZ_TARGET for N seconds (default 60), from
# its committed corpus FUZZ_CORPUS; what it learns stays in
# $(BUILD)/fuzz/corpus/FUZZ_TARGET, inputs that fail go to
# $(BUILD)/fuzz/findings/FUZZ_TARGET. fuzz/README.md says how to replay and
# minimise them.
SECONDS ?= 60
FUZZ_DIR = $(BUILD)/fuzz
FUZZ_TARGET ?= composite_fuzz
FUZZ_CORPUS ?= fuzz/corpus
fuzz-build: deps-fuzz
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKX_BUILD_FUZZ=ON \
	  -DKX_BUILD_TESTS=OFF -DKX_SANITIZE=address,undefined -DKX_WERROR=$(WERROR) $(CMAKE_FLAGS)
	cmake --build $(FUZZ_DIR) -j$(JOBS) --target kx_fuzz_targets

fuzz: fuzz-build
	mkdir -p $(FUZZ_DIR)/corpus/$(FUZZ_TARGET) $(FUZZ_DIR)/findings/$(FUZZ_TARGET)
	$(FUZZ_DIR)/fuzz/$(FUZZ_TARGET) -max_total_time=$(SECONDS) -print_final_stats=1 -detect_leaks=1 \
	  -artifact_prefix=$(abspath $(FUZZ_DIR)/findings/$(FUZZ_TARGET))/ $(FUZZ_DIR)/corpus/$(FUZZ_TARGET) \
	  $(FUZZ_CORPUS)

# Every fuzz target the same way each time: its committed corpus once, then
# a fixed number of inputs from a fixed seed (cmake/KxFuzz.cmake); any
# finding fails. No open-ended fuzzing: that is `make fuzz`.
lane-fuzz: fuzz-build
	$(CTEST) --test-dir $(FUZZ_DIR)

# Memory check: the demo render (8-bit, and float with a stretched top layer
# at half resolution) under valgrind memcheck; any error or a definite leak
# fails.
VALGRIND_DIR = $(BUILD)/valgrind
VALGRIND = valgrind -q --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
  --show-leak-kinds=definite
VALGRIND_RENDER = $(VALGRIND) $(VALGRIND_DIR)/simhost/simhost render \
  --effect $(VALGRIND_DIR)/Composite/Composite.so \
  --layer $(VALGRIND_DIR)/samples/bottom.png --top $(VALGRIND_DIR)/samples/top.png
lane-valgrind: deps-test
	cmake -S . -B $(VALGRIND_DIR) -DKX_WERROR=$(WERROR) -DKX_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(VALGRIND_DIR) -j$(JOBS) --target Composite simhost_cli
	mkdir -p $(VALGRIND_DIR)/samples
	python3 simhost/samples/make_samples.py $(VALGRIND_DIR)/samples
	$(VALGRIND_RENDER) -o $(VALGRIND_DIR)/in-front.png
	$(VALGRIND_RENDER) --mode Screen --depth 32 --top-par 2/1 --downsample 2 -o $(VALGRIND_DIR)/screen-float.exr

# The effect, the simulated host and every test built against a second
# declaration of the host interface whose records have other members around
# ours (tests/hostapi-padded/) and run, and the Windows module built against
# it. Warnings are errors here: a record initialised by listing its members
# leaves the padding members out, which is the warning.
PADDED_API = -DKX_HOSTAPI_DIR=tests/hostapi-padded -DKX_WERROR=ON
.PHONY: lane-padded
lane-padded: deps-test deps-windows
	cmake -S . -B $(BUILD)/padded $(PADDED_API) $(CMAKE_FLAGS)
	cmake --build $(BUILD)/padded -j$(JOBS)
	$(CTEST) --test-dir $(BUILD)/padded
	cmake -S . -B $(BUILD)/padded-mingw -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DKX_BUILD_TESTS=OFF $(PADDED_API) $(CMAKE_FLAGS)
	cmake --build $(BUILD)/padded-mingw -j$(JOBS) --target Composite

test: lane-normal lane-asan lane-wine lane-tsan lane-fuzz lane-valgrind lane-padded

# Benchmarks, optimised build of their own; never part of `make test`.
# bench/README.md describes them and the figures they give.
.PHONY: deps-bench bench-build bench bench-count
bench-build: deps-bench
	cmake -S . -B $(BUILD)/bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_BUILD_BENCH=ON -DKX_BUILD_TESTS=OFF \
	  -DKX_WERROR=$(WERROR) $(CMAKE_FLAGS)
	cmake --build $(BUILD)/bench -j$(JOBS)

bench: bench-build
	$(BUILD)/bench/bench/bench_effect
	$(BUILD)/bench/bench/bench_transfer
	$(BUILD)/bench/bench/bench_threads
	bench/whole-command $(BUILD)/bench memory --runs 1

# Instructions per frame of the effect and of the host, under callgrind.
bench-count: bench-build
	bench/count-instructions $(BUILD)/bench

clean:
	rm -rf $(BUILD)

# The two commands a new user needs:
#   make test   install dependencies, build, run every test (plain and ASan+UBSan)
#   make demo   run the signature demo on a simulated pad
# Others: make build, make bench, make soak, make fuzz, make fuzz-long, make tsan, make clean,
#   make install [PREFIX=/usr/local] [DESTDIR=/tmp/stage], make package (a .deb).

JOBS      ?= 2
BUILD     ?= build
CMAKE_GEN := -G Ninja
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?= 10000000
# The sanitizer build's optimisation and debug flags. -O1 would run the tests
# faster for the same compile time, but GCC 12 then warns falsely inside
# std::regex and std::vector (-Wmaybe-uninitialized, -Wstringop-overflow),
# which -Werror turns into errors; so no optimisation for now.
ASAN_OPT  ?= -g
PREFIX    ?= /usr/local
# What gets installed (the tests and benchmarks are not).
INSTALLED := VXPadLib VXPdfLib18 vxpad vxpadsim

.PHONY: all deps build test test-plain test-python test-asan demo soak bench fuzz fuzz-build fuzz-long tsan clean install package

all: build

deps:
	@./scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DVXPAD_WERROR=ON

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: test-plain test-python test-asan

test-plain: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE python

# The Python package's tests, run directly so that pytest's summary shows.
test-python: build
	./tests/python/run_pytest.sh $(BUILD)

test-asan: deps
	cmake -S . -B build-asan $(CMAKE_GEN) -DVXPAD_WERROR=ON -DVXPAD_BUILD_BENCH=OFF \
	      -DVXPAD_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug \
	      -DCMAKE_CXX_FLAGS_DEBUG="$(ASAN_OPT)" -DCMAKE_C_FLAGS_DEBUG="$(ASAN_OPT)"
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --test-dir build-asan --output-on-failure -j $(JOBS)

tsan: deps
	cmake -S . -B build-tsan $(CMAKE_GEN) -DVXPAD_BUILD_BENCH=OFF \
	      -DVXPAD_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug
	cmake --build build-tsan -j $(JOBS)
	TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tests/tsan.supp" ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -L tsan

# The demo needs only the tool, the simulator and the library.
demo: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target vxpad vxpadsim
	./scripts/demo

# make demo-live: the simulated pad in a browser, signed by hand by a person.
.PHONY: demo-live
demo-live: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target vxpad vxpadsim
	./scripts/demo-live

# DESTDIR stages the tree under another root (for packaging or a test);
# PREFIX is where it is meant to live.
install: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target $(INSTALLED)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package (installs into /usr), left in $(BUILD)/.
package: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target $(INSTALLED)
	cd $(BUILD) && cpack -G DEB

# The soak run (not in make test: it takes about 20 minutes).
soak: build
	./$(BUILD)/vxpad_soak

bench: build
	@for b in $(BUILD)/bench_*; do echo "== $$b"; $$b; done

# The fuzz targets start from the seeds kept in fuzz/corpus/<target>/ (made by
# scripts/fuzz-seeds); what they find on the way goes to build-fuzz/corpus.
# make fuzz runs each target FUZZ_SECONDS; make fuzz-long FUZZ_RUNS inputs
# each (the figures in docs/testing.md). Crashes stop the run and are left
# in build-fuzz/ as crash-* files.
fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz $(CMAKE_GEN) -DVXPAD_BUILD_FUZZ=ON \
	      -DVXPAD_BUILD_TESTS=OFF -DVXPAD_BUILD_BENCH=OFF \
	      -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
	      -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined"
	cmake --build build-fuzz -j $(JOBS) --target fuzzers

fuzz: fuzz-build
	@./scripts/run-fuzzers -max_total_time=$(FUZZ_SECONDS)

fuzz-long: fuzz-build
	@./scripts/run-fuzzers -runs=$(FUZZ_RUNS)

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz out

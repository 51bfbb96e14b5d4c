# The two everyday commands are `make run` and `make test`; the rest are for developers.
# Each build is a preset of CMakePresets.json, in build/<preset>; an IDE or a plain
# `cmake --preset check && cmake --build --preset check && ctest --preset check` gets the same.
.PHONY: run test test-windows bench fuzz install package deps deps-run format clean

JOBS      ?= $(shell nproc)
# Opening a path no video backend can read makes OpenCV probe for cameras through gphoto2,
# which leaks inside that library and trips LeakSanitizer; no test needs cameras.
export OPENCV_VIDEOIO_PRIORITY_GPHOTO2 := 0

# configure-and-build PRESET
define build
	cmake --preset $(1)
	cmake --build --preset $(1) -j $(JOBS)
endef

# The Debian packages each purpose needs, as scripts/install-deps.sh lists them: deps-run what
# building, running, installing and packaging need; deps all of that and what the tests and
# the developer tools add.
deps:
	@scripts/install-deps.sh test

deps-run:
	@scripts/install-deps.sh run

# Release build, then the desktop application.
run: deps-run
	$(call build,release)
	build/release/src/app/tondoreel-pro

# Every test in a normal build, then again under AddressSanitizer and
# UndefinedBehaviorSanitizer (all but the tests that check documents, the install and the
# recipes of docs/batch.md, whose paths through the program the command's own tests take under
# the sanitizers too), then the portable core's tests built for Windows and run under Wine (a
# few minutes of a fresh machine).
# Stops at the first failing build.
test: deps
	$(call build,check)
	ctest --preset check -j $(JOBS)
	$(call build,sanitize)
	ctest --preset sanitize -j $(JOBS)
	$(call build,windows)
	ctest --preset windows -j $(JOBS)

# The portable core cross-built for Windows with MinGW-w64, its tests run under Wine.
test-windows: deps
	$(call build,windows)
	ctest --preset windows -j $(JOBS)

bench: deps
	$(call build,bench)
	scripts/bench.sh build/bench

# Every fuzz target for FUZZ_SECONDS each (clang, ASan + UBSan); fails on any sanitizer's report.
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS) --target $$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$$//' | tr '\n' ' ')
	scripts/fuzz.sh build/fuzz $(FUZZ_SECONDS)

install: deps-run
	$(call build,release)
	cmake --install build/release

# A Debian package of the Release build, written to build/release.
package: deps-run
	$(call build,release)
	cd build/release && cpack -G DEB

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build

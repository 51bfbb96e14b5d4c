# The two everyday commands are `make run` and `make test`; the rest are for developers.
.PHONY: run test bench fuzz install deps format clean

JOBS      ?= $(shell nproc)
# Opening a path no video backend can read makes OpenCV probe for cameras through gphoto2,
# which leaks inside that library and trips LeakSanitizer; no test needs cameras.
export OPENCV_VIDEOIO_PRIORITY_GPHOTO2 := 0
GENERATOR := -G Ninja
RELEASE   := build/release
CHECK     := build/check
SANITIZE  := build/sanitize

deps:
	@scripts/install-deps.sh

# Release build, then the desktop application.
run: deps
	cmake -S . -B $(RELEASE) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE) -j $(JOBS)
	$(RELEASE)/src/app/tondoreel-pro

# Every test, once in a normal build and once under AddressSanitizer and
# UndefinedBehaviorSanitizer. Stops at the first failing build.
test: deps
	cmake -S . -B $(CHECK) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(CHECK) -j $(JOBS)
	cd $(CHECK) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -j $(JOBS)
	cmake -S . -B $(SANITIZE) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DTONDOREEL_SANITIZE=ON
	cmake --build $(SANITIZE) -j $(JOBS)
	cd $(SANITIZE) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -j $(JOBS)

bench: deps
	cmake -S . -B $(RELEASE) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DTONDOREEL_BENCH=ON
	cmake --build $(RELEASE) -j $(JOBS)
	scripts/bench.sh $(RELEASE)

# Every fuzz target for FUZZ_SECONDS each (clang, ASan + UBSan).
FUZZ_SECONDS ?= 60
fuzz: deps
	CXX=clang++ cmake -S . -B build/fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONDOREEL_FUZZ=ON -DTONDOREEL_TESTS=OFF
	cmake --build build/fuzz -j $(JOBS) --target $$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$$//' | tr '\n' ' ')
	scripts/fuzz.sh build/fuzz $(FUZZ_SECONDS)

install: deps
	cmake -S . -B $(RELEASE) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE) -j $(JOBS)
	cmake --install $(RELEASE)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build

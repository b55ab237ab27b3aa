# The two commands of a new user, `make run` and `make test`, and the rest.
BUILD := build
BUILD_SANITIZE := build-sanitize
BUILD_BENCH := build-bench
BUILD_FUZZ := build-fuzz
BUILD_PACKAGE := build-package
JOBS := $(shell nproc)
CONFIGURE := cmake -S . -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVELSTOCK_WERROR=ON
TEST_ENV := QT_QPA_PLATFORM=offscreen
FUZZ_SECONDS ?= 60

.PHONY: all deps test-deps build run test test-sanitize bench fuzz pot package clean

all: build

deps:
	@scripts/install-deps.sh

# What the program needs and what its tests use besides, in one install.
test-deps:
	@scripts/install-deps.sh test

build: deps
	$(CONFIGURE) -B $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/ravelstock

test: test-deps build
	cd $(BUILD) && $(TEST_ENV) ctest --output-on-failure -j $(JOBS)

# The tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: test-deps
	cmake -S . -B $(BUILD_SANITIZE) -DCMAKE_BUILD_TYPE=Debug -DRAVELSTOCK_WERROR=ON -DRAVELSTOCK_SANITIZE=ON
	cmake --build $(BUILD_SANITIZE) -j $(JOBS)
	cd $(BUILD_SANITIZE) && $(TEST_ENV) UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

bench:
	@scripts/install-deps.sh bench
	cmake -S . -B $(BUILD_BENCH) -DCMAKE_BUILD_TYPE=Release -DRAVELSTOCK_BUILD_TESTS=OFF -DRAVELSTOCK_BUILD_BENCH=ON
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	@for b in $(BUILD_BENCH)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] || continue; $(TEST_ENV) "$$b" || exit 1; done

# Every fuzz target for FUZZ_SECONDS seconds each.
fuzz:
	@scripts/install-deps.sh fuzz
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVELSTOCK_BUILD_TESTS=OFF -DRAVELSTOCK_BUILD_FUZZ=ON
	cmake --build $(BUILD_FUZZ) -j $(JOBS)
	@for f in $(BUILD_FUZZ)/fuzz/fuzz_*; do \
	  [ -f "$$f" ] && [ -x "$$f" ] || continue; \
	  name=$$(basename $$f); mkdir -p fuzz/corpus-$$name; \
	  dict=; [ -f fuzz/$$name.dict ] && dict=-dict=fuzz/$$name.dict; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 $$dict fuzz/corpus-$$name fuzz/seeds/$$name || exit 1; done

# The texts of the sources into po/ravelstock.pot, merged into every po/<lang>.po.
pot: deps
	scripts/update-po.sh

# A Debian package of the program (Release build) in $(BUILD_PACKAGE).
package:
	@scripts/install-deps.sh package
	cmake -S . -B $(BUILD_PACKAGE) -DCMAKE_BUILD_TYPE=Release -DRAVELSTOCK_BUILD_TESTS=OFF
	cmake --build $(BUILD_PACKAGE) -j $(JOBS)
	cd $(BUILD_PACKAGE) && cpack -G DEB
	@ls $(BUILD_PACKAGE)/*.deb

clean:
	rm -rf $(BUILD) $(BUILD_SANITIZE) $(BUILD_BENCH) $(BUILD_FUZZ) $(BUILD_PACKAGE)

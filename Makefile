# TALVOR: `make demo` builds and runs TALVOR against the bundled simulator;
# `make check` builds and runs every test. Both install what a fresh Debian
# machine lacks (as root), or print the apt-get line to run.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES = cmake g++ make libgtest-dev libncurses-dev tmux libhamlib-utils bsdutils
# `make check SANITIZE=1`: the same suite built with AddressSanitizer, UBSan and
# the library's bounds checks, in a tree of its own (never over build/). Every
# program the tests start, inside tmux too, leaves its report under
# $(SAN_BUILD)/reports/, and the suite fails when one is there at its end.
SAN_BUILD ?= build-san
CMAKE_OPTIONS =
ifeq ($(SANITIZE),1)
override BUILD := $(SAN_BUILD)
CMAKE_OPTIONS += -DTALVOR_SANITIZE=ON
SAN_REPORTS = $(abspath $(BUILD))/reports
SAN_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:log_path=$(SAN_REPORTS)/asan \
          UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=$(SAN_REPORTS)/ubsan
endif
# `make fuzz`: every fuzz target for FUZZ_SECONDS, in build-fuzz/ with clang
# (tests/fuzz/README.md). The ordinary build and `make check` need no clang.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_PACKAGES = cmake make clang libclang-rt-14-dev
# A package is present when dpkg says so.
MISSING = $(shell for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done)

.PHONY: all deps configure build demo check clean fuzz fuzz-build

all: build

deps:
	@missing="$(MISSING)"; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing: $$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null || exit 1; \
	  else \
	    echo "Missing packages. Run:"; \
	    echo "  sudo apt-get update && sudo apt-get install -y $$missing"; \
	    exit 1; \
	  fi; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_OPTIONS) >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program and the simulator only: the demo needs no test.
demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target talvor rigsim
	sh sim/demo.sh $(BUILD)

check: build
ifeq ($(SANITIZE),1)
	rm -rf $(SAN_REPORTS) && mkdir -p $(SAN_REPORTS)
	cd $(BUILD) && $(SAN_ENV) ctest --output-on-failure -j $(JOBS); status=$$?; \
	if [ -n "$$(ls -A $(SAN_REPORTS))" ]; then \
	  for f in $(SAN_REPORTS)/*; do echo "=== sanitizer report $$f"; head -n 60 "$$f"; done; \
	  echo "Sanitizer reports were written: the sanitized suite fails"; exit 1; \
	fi; exit $$status
else
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
endif

# The fuzz tree: clang, the rooms instrumented for libFuzzer with ASan and
# UBSan, only the fuzz targets linked with libFuzzer.
fuzz-build:
	@$(MAKE) --no-print-directory deps PACKAGES="$(FUZZ_PACKAGES)"
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTALVOR_FUZZ=ON >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

fuzz: fuzz-build
	FUZZ_SECONDS=$(FUZZ_SECONDS) sh tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD)

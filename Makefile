# TALVOR: `make demo` builds and runs TALVOR against the bundled simulator;
# `make check` builds and runs every test; `make bench` runs the benchmarks in
# bench/; `make soak` runs TALVOR for SOAK_SECONDS (default 1800) against the
# paced simulator and watches its memory and descriptors. All install what a
# fresh Debian machine lacks (as root), or print the apt-get line to run.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
SOAK_SECONDS ?= 1800
PACKAGES = cmake g++ make libgtest-dev libncurses-dev tmux libhamlib-utils bsdutils
# A package is present when dpkg says so.
MISSING = $(shell for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done)

.PHONY: all deps configure build demo check bench soak clean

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
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program and the simulator only: the demo needs no test.
demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target talvor rigsim
	sh sim/demo.sh $(BUILD)

check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# MEMORY PUT against a paced line (its time against the wire time), then the
# bytes an idle second costs the terminal.
bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target talvor rigsim
	python3 bench/memory_put.py $(BUILD)
	python3 bench/idle_bytes.py $(BUILD)

# Half an hour with the panel shown while a script tunes, switches modes and
# reads memories; kept out of check. SOAK_SECONDS=120 for a quick try.
soak: configure
	cmake --build $(BUILD) -j $(JOBS) --target talvor rigsim
	SOAK_SECONDS=$(SOAK_SECONDS) python3 bench/soak.py $(BUILD)

clean:
	rm -rf $(BUILD)

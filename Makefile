# TALVOR: `make demo` builds and runs TALVOR against the bundled simulator;
# `make check` builds and runs every test; `make bench` runs the benchmarks in
# bench/; `make soak` runs TALVOR for SOAK_SECONDS (default 1800) against the
# paced simulator and watches its memory and descriptors. All install what a
# fresh Debian machine lacks (as root), or print the apt-get line to run.
# `make install` puts the program, its data files and its manual page under
# PREFIX; `make uninstall` takes them away again. `make deb` builds the Debian
# package in $(DEB_BUILD)/ and lints it; `make check-deb` then unpacks it and
# runs the unpacked programs.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
SOAK_SECONDS ?= 1800
# groff and man-db: the test that renders the manual page.
PACKAGES = cmake g++ make libgtest-dev libncurses-dev tmux libhamlib-utils bsdutils groff-base man-db
# The one place the version stands.
VERSION := $(shell cat VERSION)
PREFIX ?= /usr/local
DESTDIR ?=
# The program looks for its data files in its own directory, so they go beside
# it; PREFIX/bin holds a relative link that works under DESTDIR and after a move.
DATA_FILES = TALVOR.ID TALVOR.HLP TALVOR.RUN EXAMPLE.MEM EXAMPLE2.MEM
PROGRAM_DIR = $(DESTDIR)$(PREFIX)/lib/talvor
BIN_DIR = $(DESTDIR)$(PREFIX)/bin
MAN_DIR = $(DESTDIR)$(PREFIX)/share/man/man1
LINK_TARGET = ../lib/talvor/talvor
# The simulator, for other station software to try, under the package's name.
SIM_LINK_TARGET = ../lib/talvor/rigsim
MAN_PAGES = talvor.1 talvor-rigsim.1
# `make deb`: dpkg-buildpackage in a copy of the tree under $(DEB_BUILD)/ (the
# .deb lands beside the copy, never in the directory above the tree), with the
# Debian tools and the package's build dependencies; the tests run in the
# build. The version of debian/changelog must be VERSION's.
DEB_BUILD ?= build-deb
DEB_PACKAGES = build-essential debhelper dpkg-dev fakeroot lintian cmake libgtest-dev libncurses-dev
DEB_ARCH = $(shell dpkg --print-architecture 2>/dev/null)
DEB_FILE = $(DEB_BUILD)/talvor_$(VERSION)-1_$(DEB_ARCH).deb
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
          LSAN_OPTIONS=suppressions=$(abspath tests/sanitizers/lsan.supp):print_suppressions=0 \
          UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=$(SAN_REPORTS)/ubsan
endif
# `make fuzz`: every fuzz target for FUZZ_SECONDS, in build-fuzz/ with clang
# (tests/fuzz/README.md). The ordinary build and `make check` need no clang.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_PACKAGES = cmake make clang libclang-rt-14-dev
# A package is present when dpkg says so.
MISSING = $(shell for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done)

.PHONY: all deps configure build program demo check bench soak install uninstall clean fuzz fuzz-build deb check-deb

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

# MEMORY PUT, GET, DUMP and LIST against a paced line (their time against the
# wire time), the turnaround between exchanges against the simulator's own
# floor, what the CAT trace changes in a transfer; a client's stream of
# frequencies through the rig server and a key's way from the terminal to the
# line, each beside the floor of a program in TALVOR's place that does only the
# least; the rig server with the panel shown, during transfers, for PTT and
# for a logger's poll; then what an idle minute costs (CPU, wake-ups, bytes to the terminal),
# start-up beyond the wire time, a long script and the help viewer on a long topic;
# last a session on each of today's rigs as the simulator plays them.
bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target talvor rigsim line_floor stream_client serve_floor pty_relay
	@failed=""; \
	for b in transfer turnaround trace_cost stream serve flood keys idle startup script help todays_rigs; do \
	  python3 bench/$$b.py $(BUILD) || failed="$$failed $$b"; \
	done; \
	if [ -n "$$failed" ]; then echo "Benchmarks that could not measure (the reason above):$$failed"; exit 1; fi

# The program alone, for install: a build directory that is configured already
# is only brought up to date, so that `sudo make install` after `make` neither
# installs packages nor configures anew.
program:
	@if [ -f $(BUILD)/CMakeCache.txt ]; then :; else $(MAKE) --no-print-directory configure; fi
	cmake --build $(BUILD) -j $(JOBS) --target talvor rigsim

# The directories install had to make are noted in DIRS_NOTE (paths without
# DESTDIR), for uninstall to take away again once they are empty; those that
# were there before stay. The manual page names /usr/local as the place of
# the files; the copy installed names the PREFIX it is installed into.
DIRS_NOTE = $(PROGRAM_DIR)/.installed-directories
install: program
	@list=$$(mktemp) || exit 1; \
	for d in "$(PREFIX)/lib/talvor" "$(PREFIX)/bin" "$(PREFIX)/share/man/man1"; do \
	  while [ -n "$$d" ] && [ "$$d" != / ] && [ "$$d" != . ] && [ ! -d "$(DESTDIR)$$d" ]; do \
	    printf '%s\n' "$$d" >>"$$list"; d=$$(dirname "$$d"); \
	  done; \
	done; \
	install -d "$(PROGRAM_DIR)" "$(BIN_DIR)" "$(MAN_DIR)" && cat "$$list" >>"$(DIRS_NOTE)"; \
	status=$$?; rm -f "$$list"; exit $$status
	install -m 755 $(BUILD)/talvor "$(PROGRAM_DIR)/talvor"
	install -m 755 $(BUILD)/rigsim "$(PROGRAM_DIR)/rigsim"
	for f in $(DATA_FILES); do install -m 644 data/$$f "$(PROGRAM_DIR)/$$f" || exit 1; done
	ln -sfn $(LINK_TARGET) "$(BIN_DIR)/talvor"
	ln -sfn $(SIM_LINK_TARGET) "$(BIN_DIR)/talvor-rigsim"
	prefix=$$(printf '%s' "$(PREFIX)" | sed 's/[\\&|]/\\&/g'); \
	for p in $(MAN_PAGES); do \
	  sed -e "s|/usr/local|$$prefix|g" -e "s|@VERSION@|$(VERSION)|g" docs/$$p >"$(MAN_DIR)/$$p" && \
	  chmod 644 "$(MAN_DIR)/$$p" || exit 1; \
	done

# What install put there: the files, the link (a PREFIX/bin/talvor that is not
# the link to the program is somebody else's) and the directories it made,
# deepest first, each once it is empty. The program's directory stays while it
# holds files of the user's, and notes the directories still to go, for the
# uninstall after those files are gone.
uninstall:
	rm -f "$(PROGRAM_DIR)/talvor" "$(PROGRAM_DIR)/rigsim" $(foreach f,$(DATA_FILES),"$(PROGRAM_DIR)/$(f)") \
	  $(foreach p,$(MAN_PAGES),"$(MAN_DIR)/$(p)")
	if [ "$$(readlink "$(BIN_DIR)/talvor")" = $(LINK_TARGET) ]; then rm -f "$(BIN_DIR)/talvor"; fi
	if [ "$$(readlink "$(BIN_DIR)/talvor-rigsim")" = $(SIM_LINK_TARGET) ]; then rm -f "$(BIN_DIR)/talvor-rigsim"; fi
	@made=; if [ -f "$(DIRS_NOTE)" ]; then made=$$(sort -ru "$(DIRS_NOTE)"); rm -f "$(DIRS_NOTE)"; fi; \
	if [ -d "$(PROGRAM_DIR)" ] && ! rmdir "$(PROGRAM_DIR)" 2>/dev/null; then \
	  echo "$(PROGRAM_DIR) is kept: it holds files of yours"; \
	fi; \
	left=$$(printf '%s\n' "$$made" | while IFS= read -r d; do \
	  [ -n "$$d" ] && [ -d "$(DESTDIR)$$d" ] && ! rmdir "$(DESTDIR)$$d" 2>/dev/null && printf '%s\n' "$$d"; \
	done); \
	if [ -n "$$left" ] && [ -d "$(PROGRAM_DIR)" ]; then printf '%s\n' "$$left" >"$(DIRS_NOTE)"; fi; true

# Half an hour with the panel shown while a script tunes, switches modes and
# reads memories; kept out of check. SOAK_SECONDS=120 for a quick try.
soak: configure
	cmake --build $(BUILD) -j $(JOBS) --target talvor rigsim
	SOAK_SECONDS=$(SOAK_SECONDS) python3 bench/soak.py $(BUILD)

# The tree is copied without version control and build trees, so that the
# package is built from the sources alone, however the tree was used before.
# Lintian's findings are shown; an error fails the target.
deb:
	@$(MAKE) --no-print-directory deps PACKAGES="$(DEB_PACKAGES)"
	@changelog=$$(dpkg-parsechangelog -S Version); \
	if [ "$${changelog%-*}" != "$(VERSION)" ]; then \
	  echo "debian/changelog is at $$changelog, VERSION at $(VERSION): add a changelog entry"; exit 1; \
	fi
	rm -rf $(DEB_BUILD) && mkdir -p $(DEB_BUILD)/talvor-$(VERSION)
	tar -c --exclude-vcs --exclude='./build' --exclude='./build-*' $(if $(filter /%,$(DEB_BUILD)),,--exclude='./$(DEB_BUILD)') -f - . | \
	  tar -x -C $(DEB_BUILD)/talvor-$(VERSION)
	cd $(DEB_BUILD)/talvor-$(VERSION) && \
	  DEB_BUILD_OPTIONS="parallel=$(JOBS) $(DEB_BUILD_OPTIONS)" dpkg-buildpackage -us -uc -b
	lintian --info --display-level '>=pedantic' --show-overrides --fail-on error $(DEB_FILE)
	@echo "Built $(DEB_FILE)"

# The package as a user gets it: unpacked with dpkg-deb -x, its programs run
# from there against its own simulator, its data files found in its share/.
check-deb: deb
	sh tests/package/check.sh $(DEB_FILE)

clean:
	rm -rf $(BUILD)

# The two commands of the README. Everything else is CMake.
.PHONY: test fuzz run bench deps clean

JOBS ?= $(shell nproc)

# One compiler cache serves every checkout on the machine: paths are taken
# relative to the tree, so a fresh clone in another folder (CI's) reuses
# what the same sources compiled elsewhere. The precompiled headers that
# every test and product unit of the test build uses are cacheable only
# with this sloppiness (the header is rebuilt, so its time stamps differ);
# no source reads __DATE__ or __TIME__. Without ccache none of this matters.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE ?= 20G

deps:
	@scripts/deps

# The layering check runs first: an include across an undeclared dependency
# is reported before anything compiles. Then the sanitized tests, with every
# fuzz harness over its seeds and kept crashes once (built into the same
# sanitized build, so the tree is not compiled again by clang for it); the
# threaded ones again under ThreadSanitizer. `make fuzz` builds the
# libFuzzer harnesses.
test: deps
	scripts/check_layers
	@for preset in test tsan; do \
	  cmake --preset $$preset >/dev/null && cmake --build --preset $$preset -j $(JOBS) && \
	  ctest --preset $$preset -j $(JOBS) || exit 1; \
	done

# Each harness for FUZZ_SECONDS on all cores; a crash is kept in fuzz/crashes/.
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	scripts/fuzz $(FUZZ_SECONDS)

# With game data (PF_DATA set, or the archive beside the program) the
# program runs on it. Without, it runs headless for DEMO_FRAMES frames on a
# synthetic archive written into the build folder, through the same start-up
# and shutdown, with its per-user files kept there too.
PROGRAM := build/release/game/app/qd7rlm
DEMO_DIR := $(CURDIR)/build/release/demo
DEMO_FRAMES ?= 300

run: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target qd7rlm demo_data
	@if [ -n "$$PF_DATA" ] || [ -f build/release/game/app/LINKDATA.IDX ]; then \
	  exec $(PROGRAM); \
	fi; \
	build/release/tools/demo_data/demo_data $(DEMO_DIR)/data || exit 1; \
	echo "No game data (PF_DATA is not set): running $(DEMO_FRAMES) frames headless on the synthetic demo archive in $(DEMO_DIR)/data."; \
	PF_DATA=$(DEMO_DIR)/data PF_HOME=$(DEMO_DIR)/home PF_FRAMES=$(DEMO_FRAMES) exec $(PROGRAM)

bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	@for b in build/release/bench/bench_*; do $$b; done

clean:
	rm -rf build

# The two commands of the README. Everything else is CMake.
.PHONY: test run bench deps clean

JOBS ?= $(shell nproc)

deps:
	@scripts/deps

# The layering check runs first: an include across an undeclared dependency
# is reported before anything compiles.
test: deps
	scripts/check_layers
	cmake --preset test >/dev/null
	cmake --build --preset test -j $(JOBS)
	ctest --preset test -j $(JOBS)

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

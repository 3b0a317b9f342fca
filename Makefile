# The two commands of the README. Everything else is CMake.
.PHONY: test run bench deps clean

JOBS ?= $(shell nproc)

deps:
	@scripts/deps

test: deps
	cmake --preset test >/dev/null
	cmake --build --preset test -j $(JOBS)
	ctest --preset test -j $(JOBS)

run: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target qd7rlm
	build/release/game/app/qd7rlm

bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	@for b in build/release/bench/bench_*; do $$b; done

clean:
	rm -rf build

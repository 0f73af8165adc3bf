# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test setup bench fuzz windows package clean

run:
	@sh scripts/setup run
	cmake -S . -B $(BUILD)/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUTYBELL_TESTS=OFF >/dev/null
	cmake --build $(BUILD)/release
	@# The example's day goes to a journal of the build's own, never into the user's.
	env -u DUTYBELL_JOURNAL XDG_STATE_HOME=$(CURDIR)/$(BUILD)/state ./$(BUILD)/release/dutybell examples/tasks.ini

# Quiet when all is well: a line for each stage and ctest's closing count; the whole log of the
# stage that failed.
test:
	@sh scripts/setup test
	@cmake -S . -B $(BUILD)/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDUTYBELL_WERROR=ON -DDUTYBELL_SANITIZE=ON >/dev/null
	@echo "Building the test build (warnings as errors, sanitizers) in $(BUILD)/debug ..."
	@cmake --build $(BUILD)/debug >$(BUILD)/debug/build.log 2>&1 || { cat $(BUILD)/debug/build.log; exit 1; }
	@echo "Running the tests ($(JOBS) at a time) ..."
	@ctest --test-dir $(BUILD)/debug --output-on-failure -j $(JOBS) >$(BUILD)/debug/test.log 2>&1; \
	  status=$$?; \
	  if [ $$status -ne 0 ]; then cat $(BUILD)/debug/test.log; else grep -E '^[0-9]+% tests passed|^Total Test time' $(BUILD)/debug/test.log; fi; \
	  exit $$status

setup:
	@sh scripts/setup bench

bench:
	@sh scripts/setup bench
	cmake -S . -B $(BUILD)/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUTYBELL_TESTS=OFF -DDUTYBELL_BENCH=ON >/dev/null
	cmake --build $(BUILD)/bench
	./$(BUILD)/bench/dutybell_bench
	python3 bench/check_bench.py --binary $(BUILD)/bench/dutybell
	python3 bench/history_bench.py --binary $(BUILD)/bench/dutybell
	python3 bench/week_bench.py --binary $(BUILD)/bench/dutybell
	./$(BUILD)/bench/terminal_bench --seconds $(BENCH_SECONDS)

# The terminal benchmark's pace and idle spans; 600 for the full pace run.
BENCH_SECONDS ?= 60
FUZZ_SECONDS ?= 60
FUZZERS = loader text keys append

# Each fuzzer for FUZZ_SECONDS; what it finds new stays in $(BUILD)/fuzz/corpus.
fuzz:
	@sh scripts/setup test
	cmake -S . -B $(BUILD)/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DDUTYBELL_TESTS=OFF -DDUTYBELL_FUZZ=ON >/dev/null
	cmake --build $(BUILD)/fuzz
	for f in $(FUZZERS); do \
	  mkdir -p $(BUILD)/fuzz/corpus/$$f && \
	  ./$(BUILD)/fuzz/$${f}_fuzz -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=$(BUILD)/fuzz/$$f- $(BUILD)/fuzz/corpus/$$f fuzz/corpus/$$f || exit 1; \
	done

# dutybell.exe for 64-bit Windows, cross-built with MinGW-w64: static, no DLL beyond Windows' own;
# the example task file beside it, where it looks for it.
windows:
	@sh scripts/setup windows
	cmake -S . -B $(BUILD)/windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUTYBELL_TESTS=OFF \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
	cmake --build $(BUILD)/windows
	cp $(BUILD)/windows/dutybell.exe $(BUILD)/dutybell.exe
	mkdir -p $(BUILD)/examples && cp examples/tasks.ini $(BUILD)/examples/tasks.ini

# The packages, left in $(BUILD): from the release build a Debian package and a .tar.gz of the
# same tree, from the Windows build a .zip of dutybell.exe, the README and the example.
package:
	@sh scripts/setup package
	cmake -S . -B $(BUILD)/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUTYBELL_TESTS=OFF >/dev/null
	cmake --build $(BUILD)/release
	cd $(BUILD)/release && cpack
	cmake -S . -B $(BUILD)/windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUTYBELL_TESTS=OFF \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
	cmake --build $(BUILD)/windows
	cd $(BUILD)/windows && cpack
	cp $(BUILD)/release/dutybell_*.deb $(BUILD)/release/dutybell-*.tar.gz \
	  $(BUILD)/windows/dutybell-*.zip $(BUILD)/

clean:
	rm -rf $(BUILD)

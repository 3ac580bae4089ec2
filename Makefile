# Lumbrex: `make run` builds and starts it; `make test` installs what it needs, builds, tests.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build run test test-unit test-x11 test-js test-e2e bench clean

deps:
	./scripts/deps
	@if [ -f package-lock.json ]; then npm ci --no-audit --no-fund --loglevel=error; fi

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

run: deps build
	./scripts/run $(BUILD)

test: deps build
	$(MAKE) --no-print-directory test-unit test-js test-x11 test-e2e

test-unit:
	$(BUILD)/unit_tests --gtest_brief=1

test-js:
	@if [ -f package.json ]; then npm test; fi

test-x11:
	@if [ -x $(BUILD)/x11_tests ]; then ./scripts/with-display -- $(BUILD)/x11_tests --gtest_brief=1; fi

test-e2e:
	@if [ -x $(BUILD)/e2e_tests ]; then ./scripts/with-display -- $(BUILD)/e2e_tests --gtest_brief=1; fi

bench: build
	./scripts/bench $(BUILD)

clean:
	rm -rf $(BUILD)

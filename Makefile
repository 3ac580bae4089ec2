# Lumbrex: `make run` builds and starts it; `make test` installs what it needs, builds, tests.
BUILD ?= build
JOBS ?= $(shell nproc)
# The sanitizer and fuzzing builds: clang, each in a folder of its own.
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZERS := $(basename $(notdir $(wildcard tests/fuzz/fuzz_*.cpp)))
SANITIZED := ./tests/sanitizers/run
CLANG := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
# A rebuild in a fresh clone or another work tree reuses what ccache kept, where it is installed.
CCACHE := $(if $(shell command -v ccache),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: deps build run pot test test-pot test-layers test-unit test-x11 test-js test-e2e test-fuzz-replay test-asan fuzz \
	bench clean package test-package

deps:
	./scripts/deps
	@if [ -f package-lock.json ]; then npm ci --no-audit --no-fund --loglevel=error; fi

# The build bundles the pages with esbuild from node_modules: the builds that do not go through
# deps (the sanitizer and fuzzing builds, the package) install what they lack first, npm included.
node_modules/.package-lock.json: package-lock.json
	./scripts/deps
	npm ci --no-audit --no-fund --loglevel=error

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMBREX_TEST_HOOKS=ON $(CCACHE)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

run: deps build
	./scripts/run $(BUILD)

test: deps build
	$(MAKE) --no-print-directory test-pot test-layers test-unit test-js test-x11 test-e2e test-fuzz-replay test-package

# po/lumbrex.pot from the sources, and every language's PO file brought up to it.
pot:
	./scripts/update-pot

# The template holds every marked text of the sources (the build checks it too).
test-pot:
	./scripts/update-pot --check

# Every include of src/ points down the README's floor map.
test-layers:
	./scripts/check-layers

test-unit:
	$(BUILD)/unit_tests --gtest_brief=1

test-js:
	@if [ -f package.json ]; then npm test; fi

# The i3 IPC backend on sway runs inside a headless sway, as a user made for it; the KWin
# backend inside a headless KWin; the gnome one inside a headless GNOME Shell: with our
# extension, without it, and with it installed but off. The promises every backend keeps
# (CONFORMANCE) are asked of each desktop in a display or compositor of their own.
CONFORMANCE := Conformance.*

test-x11:
	@if [ -x $(BUILD)/x11_tests ]; then \
		./scripts/with-display -- $(BUILD)/x11_tests --gtest_brief=1 \
			--gtest_filter=-'$(CONFORMANCE)' && \
		for wm in openbox i3; do \
			./scripts/with-display --wm $$wm -- $(BUILD)/x11_tests --gtest_brief=1 \
				--gtest_filter='$(CONFORMANCE)' || exit 1; done && \
		for desktop in with-sway with-kwin with-gnome-shell; do \
			./scripts/$$desktop -- $(BUILD)/x11_tests --gtest_brief=1 \
				--gtest_filter='$(CONFORMANCE)' || exit 1; done && \
		./scripts/with-sway -- $(BUILD)/x11_tests --gtest_brief=1 --gtest_filter='SwayDesktop.*' && \
		./scripts/with-kwin -- $(BUILD)/x11_tests --gtest_brief=1 --gtest_filter='KWinDesktop.*' && \
		./scripts/with-gnome-shell -- $(BUILD)/x11_tests --gtest_brief=1 --gtest_filter='GnomeDesktop.*' && \
		./scripts/with-gnome-shell --no-extension -- $(BUILD)/x11_tests --gtest_brief=1 \
			--gtest_filter='GnomeDesktop.*' && \
		./scripts/with-gnome-shell --not-enabled -- $(BUILD)/x11_tests --gtest_brief=1 \
			--gtest_filter='GnomeDesktop.*'; fi

# The fluxbox suite needs the window manager's own toolbar, and the client-side decorated one a
# compositing window manager (xfwm4), where such programs draw their shadows inside their
# windows: each runs apart under its own window manager.
FLUXBOX_E2E := FluxboxToolbar.*
XFWM4_E2E := BarTest.ClientSideDecorated*
# i3 tiles every window: the bar drives it through its IPC socket; so does sway, run headless
# as a user made for it. The same sway with its socket hidden is a Wayland desktop we cannot
# drive.
I3_E2E := I3Bar.*
SWAY_E2E := SwayBar.*
BLIND_E2E := WaylandWithoutControl.*
# GNOME Shell drives the windows through our extension, in a headless shell of its own.
GNOME_E2E := GnomeBar.*:GnomeWithoutExtension.*
# KWin runs scripts of ours that report the windows and move them.
KWIN_E2E := KWinBar.*

test-e2e:
	@if [ -x $(BUILD)/e2e_tests ]; then \
		./scripts/with-display -- $(BUILD)/e2e_tests --gtest_brief=1 \
			--gtest_filter=-$(FLUXBOX_E2E):$(I3_E2E):$(SWAY_E2E):$(KWIN_E2E):$(GNOME_E2E) && \
		./scripts/with-display --wm fluxbox -- $(BUILD)/e2e_tests --gtest_brief=1 \
			--gtest_filter=$(FLUXBOX_E2E) && \
		./scripts/with-display --wm xfwm4 -- $(BUILD)/e2e_tests --gtest_brief=1 \
			--gtest_filter='$(XFWM4_E2E)' && \
		./scripts/with-display --wm i3 -- $(BUILD)/e2e_tests --gtest_brief=1 \
			--gtest_filter='$(I3_E2E)' && \
		./scripts/with-sway -- $(BUILD)/e2e_tests --gtest_brief=1 --gtest_filter='$(SWAY_E2E)' && \
		./scripts/with-sway --no-ipc -- $(BUILD)/e2e_tests --gtest_brief=1 \
			--gtest_filter='$(BLIND_E2E)' && \
		./scripts/with-kwin -- $(BUILD)/e2e_tests --gtest_brief=1 --gtest_filter='$(KWIN_E2E)' && \
		./scripts/with-gnome-shell -- $(BUILD)/e2e_tests --gtest_brief=1 \
			--gtest_filter='$(GNOME_E2E)' && \
		./scripts/with-gnome-shell --no-extension -- $(BUILD)/e2e_tests --gtest_brief=1 \
			--gtest_filter='$(GNOME_E2E)'; fi

# Every fuzz target over its corpus in tests/fuzz/corpus/, as plain programs.
test-fuzz-replay:
	@for f in $(FUZZERS); do $(BUILD)/$$f tests/fuzz/corpus/$$f || exit 1; done

# The unit, X11 and end-to-end tests, the compositor backends' suites and the corpus replay, built
# with ASan and UBSan. Any sanitizer report fails the run, from the tests or from a program they
# started. The churn test runs apart for a minute, with a small quarantine so that its memory
# figure shows our memory.
test-asan: node_modules/.package-lock.json
	./scripts/deps
	@[ -f $(ASAN_BUILD)/CMakeCache.txt ] || cmake -S . -B $(ASAN_BUILD) \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo $(CLANG) $(CCACHE) -DLUMBREX_SANITIZE=ON -DLUMBREX_TEST_HOOKS=ON
	cmake --build $(ASAN_BUILD) -j$(JOBS) --target unit_tests x11_tests e2e_tests lumbrex testwin \
		fuzzers
	$(SANITIZED) -- $(ASAN_BUILD)/unit_tests --gtest_brief=1
	$(SANITIZED) -- ./scripts/with-display -- $(ASAN_BUILD)/x11_tests --gtest_brief=1 \
		--gtest_filter=-Churn.*:$(CONFORMANCE)
	for desktop in with-display with-sway with-kwin with-gnome-shell; do \
		$(SANITIZED) -- ./scripts/$$desktop -- $(ASAN_BUILD)/x11_tests --gtest_brief=1 \
			--gtest_filter='$(CONFORMANCE)' || exit 1; done
	LUMBREX_CHURN_SECONDS=60 $(SANITIZED) --quarantine-mb 16 -- ./scripts/with-display -- \
		$(ASAN_BUILD)/x11_tests --gtest_brief=1 --gtest_filter=Churn.*
	$(SANITIZED) -- ./scripts/with-display -- $(ASAN_BUILD)/e2e_tests --gtest_brief=1 \
		--gtest_filter=-$(FLUXBOX_E2E)
	$(SANITIZED) -- ./scripts/with-display --wm fluxbox -- $(ASAN_BUILD)/e2e_tests \
		--gtest_brief=1 --gtest_filter=$(FLUXBOX_E2E)
	$(SANITIZED) -- ./scripts/with-sway -- $(ASAN_BUILD)/x11_tests --gtest_brief=1 \
		--gtest_filter='SwayDesktop.*'
	$(SANITIZED) -- ./scripts/with-kwin -- $(ASAN_BUILD)/x11_tests --gtest_brief=1 \
		--gtest_filter='KWinDesktop.*'
	$(SANITIZED) -- ./scripts/with-gnome-shell -- $(ASAN_BUILD)/x11_tests --gtest_brief=1 \
		--gtest_filter='GnomeDesktop.*'
	$(SANITIZED) -- $(MAKE) --no-print-directory BUILD=$(ASAN_BUILD) test-fuzz-replay

# Each fuzz target for FUZZ_SECONDS under libFuzzer, on a scratch copy of its corpus so that the
# tree's corpus only grows by hand. Every target runs; the final figures are shown for each, and
# a target that found a fault fails the run with its input left in its folder under /tmp.
fuzz: node_modules/.package-lock.json
	./scripts/deps
	@[ -f $(FUZZ_BUILD)/CMakeCache.txt ] || cmake -S . -B $(FUZZ_BUILD) \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo $(CLANG) -DLUMBREX_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzzers
	@failed=""; for f in $(FUZZERS); do \
		work=$$(mktemp -d /tmp/lumbrex-$$f.XXXXXX); \
		cp -r tests/fuzz/corpus/$$f $$work/corpus; mkdir $$work/found; \
		echo "== $$f: $(FUZZ_SECONDS) s in $$work"; \
		if $(FUZZ_BUILD)/$$f -max_total_time=$(FUZZ_SECONDS) -timeout=10 -print_final_stats=1 \
			-artifact_prefix=$$work/found/ $$work/corpus >$$work/fuzz.log 2>&1; then \
			grep -E '^#[0-9]+.*DONE|^stat::(number_of_executed_units|new_units_added)' \
				$$work/fuzz.log; \
		else \
			tail -n 40 $$work/fuzz.log; echo "$$f: FAULT, input in $$work/found/"; \
			failed="$$failed $$f"; \
		fi; \
	done; [ -z "$$failed" ] || { echo "fuzz: faults found by$$failed"; exit 1; }

# lumbrex_<version>_<arch>.deb here, from the program as built (a test build ships its twin without
# the test hooks); only the program is built for it.
package: node_modules/.package-lock.json $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS) --target package_program
	rm -rf $(BUILD)/package
	cd $(BUILD) && cpack --config CPackConfig.cmake
	rm -f lumbrex_*.deb
	cp $(BUILD)/package/lumbrex_*.deb .

# The package's contents, metadata and lintian's verdict, and the program run from it.
test-package: package
	./tests/package/check lumbrex_*.deb

bench: build
	./scripts/bench $(BUILD)

clean:
	rm -rf $(BUILD)

# Entry points; see README.md. Every target installs what it needs first (as root on Debian).
SHELL := /bin/bash
JOBS ?= 2
SECONDS ?= 60
# The workflow presets (cmake --workflow) take no -j: their builds and test runs read these instead.
export CMAKE_BUILD_PARALLEL_LEVEL := $(JOBS)
export CTEST_PARALLEL_LEVEL := $(JOBS)

.PHONY: deps run demo test test-linux test-windows bench stress fuzz clean

deps:
	scripts/install-deps.sh

# Builds the optimised program and starts it. Without a display it runs under Xvfb, saves a
# screenshot to build/screenshot.png once the page has loaded, and exits.
run: deps
	cmake --workflow --preset release
	scripts/run-program.sh build/release/qorvelan_desktop

# The program against the loopback demo site shipped in host/tests/site (no network needed).
demo: deps
	cmake --preset test >/dev/null
	cmake --build --preset test -j $(JOBS) --target qorvelan_desktop
	scripts/run-demo.sh build/test/qorvelan_desktop

# Every test: unit tests natively and under Wine, end-to-end tests under Xvfb, and both packages
# installed, started and removed.
test: deps test-linux test-windows test-packages

test-linux:
	cmake --workflow --preset dev
	cmake --workflow --preset test

# The workflow configures and builds; the tests run inside one warm Wine prefix, which a workflow's
# test step cannot be wrapped in, so that step stays here. A test that ran and failed fails; only a
# process Wine never started is started once more (scripts/wine-run.sh), and the run lists each one.
test-windows:
	cmake --workflow --preset mingw
	scripts/with-wine-prefix.sh build/mingw/wineprefix ctest --preset mingw -j $(JOBS)

# Benchmarks (never part of the tests): ratios against reference programs measured in the same rounds.
# The program under bench has the bench's loopback page server as its service, hence its own optimised
# build folder (all bench programs are built there). The peer pywebview (its GTK backend named
# explicitly, so apt does not pick its Qt alternative) and gnuplot are installed here, for the bench only.
# The bench's statistics and its link arithmetic are checked first (a second or so). PARTS picks parts
# (startup lesson rtt link url; all by default), LINK_ROUNDS the rounds on each link profile.
BENCH_BUILD ?= build/bench
ROUNDS ?= 15
LINK_ROUNDS ?= 10
PARTS ?= startup lesson rtt link url
bench: deps
	apt-get install -y --no-install-recommends gir1.2-gtk-3.0 gir1.2-webkit2-4.0 python3-gi python3-gi-cairo python3-webview gnuplot-nox >/dev/null
	/usr/bin/python3 bench/startup/test_stats.py
	/usr/bin/python3 bench/startup/test_link_model.py
	cmake --preset bench -B $(BENCH_BUILD) >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target qorvelan_desktop bench_floor bench_raw_echo bench_url_parse
	cmake --preset bench-engine-rendering -B $(BENCH_BUILD)-engine-rendering >/dev/null
	cmake --build $(BENCH_BUILD)-engine-rendering -j $(JOBS) --target qorvelan_desktop
	/usr/bin/python3 bench/startup/run.py --ours $(BENCH_BUILD)/qorvelan_desktop \
	  --ours-engine-rendering $(BENCH_BUILD)-engine-rendering/qorvelan_desktop \
	  --floor $(BENCH_BUILD)/bench_floor --raw-echo $(BENCH_BUILD)/bench_raw_echo \
	  --url-bench $(BENCH_BUILD)/bench_url_parse --rounds $(ROUNDS) --link-rounds $(LINK_ROUNDS) --parts $(PARTS)

# Page-call stress (never part of the tests; minutes per run): the program under heavy page-call traffic
# and rapid reloads with BUSY processes spinning beside it on the cores, RUNS times; fails on any death of
# the program. A test build of its own, whose service is the loopback site on a port no end-to-end test uses.
STRESS_BUILD ?= build/stress
STRESS_PORT ?= 47391
RUNS ?= 20
BUSY ?= 3
# One name for every call: every reply then carries the same text, the traffic that broke the engine's
# allocator when replies were made outside the engine's own script context.
NAME ?= Aziz
stress: deps
	cmake --preset test -B $(STRESS_BUILD) -DQORVELAN_SERVICE_URL=http://localhost:$(STRESS_PORT) >/dev/null
	cmake --build $(STRESS_BUILD) -j $(JOBS) --target qorvelan_desktop
	/usr/bin/python3 bench/stress/page_calls.py --program $(STRESS_BUILD)/qorvelan_desktop --port $(STRESS_PORT) \
	  --runs $(RUNS) --busy $(BUSY) --name $(NAME)

# Fuzz targets with sanitizers (build/fuzz), each for SECONDS seconds; a finding fails the target.
fuzz: deps
	bench/fuzz/run.sh $(SECONDS)

clean:
	rm -rf build

# Packages users install, into build/packages/: a .deb (Linux, marker DEB; CPack from the install rules)
# and a per-user .msi (Windows, marker MSI; wixl). The presets release and mingw carry those markers.
.PHONY: package test-packages
package: deps
	rm -rf build/packages
	cmake --workflow --preset deb
	rm -rf build/packages/_CPack_Packages
	cmake --preset mingw >/dev/null
	cmake --build --preset mingw -j $(JOBS) --target qorvelan_desktop qv_msi_autostart_entry
	scripts/package-msi.sh build/mingw build/packages

# Installs, starts and removes both packages: the .deb in a throw-away dpkg root, the .msi in a fresh Wine
# prefix; then upgrades, downgrades and removes them as learners meet them, with test packages of the
# version after the shipped one (see packaging/tests/make-test-packages.sh).
UPGRADE_VERSION ?= 1.0.2
test-packages: package
	rm -rf build/packages-test
	packaging/tests/make-test-packages.sh build/packages-test/packages $(UPGRADE_VERSION)
	/usr/bin/python3 packaging/tests/test_packages.py --deb build/packages/qorvelan-desktop_*.deb \
	  --msi build/packages/qorvelan-desktop_*_x64.msi \
	  --upgrade-debs build/packages-test/packages/deb/old/*.deb build/packages-test/packages/deb/new/*.deb \
	  --upgrade-msi build/packages-test/packages/msi/new/*.msi \
	  --fake-runtime build/packages-test/packages/fake_webview_runtime.dll --work build/packages-test/work

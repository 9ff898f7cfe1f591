# make run   – install what is missing, build, start the application
# make test  – install what is missing, build, run every test
# make bench – build and run the benchmarks
# make check – build with assertions, AddressSanitizer and UBSan (own folder), run every test
BUILD    ?= build
CHECK_BUILD ?= build-check
PROJECTS ?= $(HOME)/workspace
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
# Tests spend part of their time waiting on the programs they start and on timers, so
# twice as many as there are cores keep the cores busy; the suite is made to pass so.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))

.PHONY: all deps configure build test run bench check clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD)/build.ninja ]; then \
	  cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release; \
	fi

build: configure
	@start=$$(date +%s); cmake --build $(BUILD) -j $(JOBS); status=$$?; \
	echo "Build: $$(( $$(date +%s) - start )) s wall time"; exit $$status

# The build's wall time is repeated last, where it is not lost above the tests' output.
test: configure
	@start=$$(date +%s); cmake --build $(BUILD) -j $(JOBS); status=$$?; \
	built="Build: $$(( $$(date +%s) - start )) s wall time"; echo "$$built"; \
	if [ $$status -ne 0 ]; then exit $$status; fi; \
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -j $(TEST_JOBS); \
	status=$$?; echo "$$built"; exit $$status

run: build
	@data="$${XDG_DATA_HOME:-$$HOME/.local/share}"; \
	install -D -m 644 $(BUILD)/share/applications/de.tessarin.studio.desktop "$$data/applications/de.tessarin.studio.desktop" \
	  && install -D -m 644 $(BUILD)/share/icons/hicolor/scalable/apps/de.tessarin.studio.svg \
	       "$$data/icons/hicolor/scalable/apps/de.tessarin.studio.svg" \
	  || echo "Hinweis: Desktop-Eintrag und Symbol konnten nicht nach $$data installiert werden."
	@args=""; [ -d "$(PROJECTS)" ] || args="--demo"; \
	if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ] && [ "$$(uname)" = Linux ]; then \
	  echo "Kein Bildschirm gefunden: die App läuft in einem virtuellen X-Server (xvfb-run)."; \
	  exec xvfb-run -a $(BUILD)/bin/TessarinStudio $$args; \
	fi; \
	exec $(BUILD)/bin/TessarinStudio $$args

bench: build
	@cmake --build $(BUILD) --target bench

# Debug keeps Q_ASSERT and assert() on; -O1 keeps the instrumented suite quick. -g1 gives
# the sanitizers' stacks their functions, files and lines, without the debug information
# of every local variable, which made its compiles a third slower and its objects twice as
# large. A report ends the program with an error, so the test fails; leaks of the system's
# own libraries are suppressed by name in tests/support/lsan.supp. The leak check's record
# of dynamic thread-local storage is off (intercept_tls_get_addr=0): with the image plugins
# that Qt loads at run time it read a corrupt range and crashed its own tracer at exit.
# The sanitizer prints the stack itself; QtTest's own stack dump would attach gdb, which hangs where ptrace is
# refused (containers) until the test times out.
check: deps
	@if [ ! -f $(CHECK_BUILD)/build.ninja ]; then \
	  cmake -S . -B $(CHECK_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	    -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DTSN_SANITIZE=ON; \
	fi
	@cmake --build $(CHECK_BUILD) -j $(JOBS)
	@cd $(CHECK_BUILD) && QT_QPA_PLATFORM=offscreen QTEST_DISABLE_STACK_DUMP=1 \
	  ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0 \
	  UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp:print_suppressions=0 \
	  ctest --output-on-failure --no-tests=error -j $(JOBS)

clean:
	@rm -rf $(BUILD) $(CHECK_BUILD)

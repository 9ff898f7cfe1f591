# make run   – install what is missing, build, start the application
# make test  – install what is missing, build, run every test
# make bench – build and run the benchmarks
BUILD    ?= build
PROJECTS ?= $(HOME)/workspace
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps configure build test run bench clean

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

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -j $(JOBS)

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

clean:
	@rm -rf $(BUILD)

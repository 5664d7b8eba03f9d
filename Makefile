# Mevrada: the two commands a user needs are `make run` and `make test`.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
JOBS ?= 2
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps configure build run test test-sanitize format format-check bench fuzz clean \
	install uninstall deb

all: build

deps:
	@scripts/setup-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DMEVRADA_WERROR=ON $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j$(JOBS)

run: build
	@scripts/run-gui.sh $(BUILD_DIR)/bin

# Installs the programs, help pages, desktop entry, icons, manual pages and bash completion under
# PREFIX (inside DESTDIR when given). make uninstall removes what the last make install wrote;
# its list of files is kept apart from CMake's own manifest, which every install step rewrites.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"
	sed 's|^|$(DESTDIR)|' $(BUILD_DIR)/install_manifest.txt > $(BUILD_DIR)/installed_files.txt
uninstall:
	cmake -DMANIFEST=$(BUILD_DIR)/installed_files.txt -P cmake/Uninstall.cmake

# The Debian package build/mevrada_VERSION_ARCH.deb (everything under /usr; library dependencies
# from dpkg-shlibdeps).
deb: build
	cd $(BUILD_DIR) && cpack -G DEB

# The format check, the core, the command-line tool and their tests once more under
# AddressSanitizer and UndefinedBehaviorSanitizer (no GUI), then every test of the normal build.
# Warnings are errors in both builds. CTest's summary of the full run comes last.
test: format-check build test-sanitize
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)

test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DMEVRADA_GUI=OFF -DMEVRADA_SANITIZE=ON \
		-DMEVRADA_WERROR=ON
	cmake --build $(SANITIZE_DIR) -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j$(JOBS)

# Every C++ file of the project in the style of .clang-format.
SOURCES = $(shell find src tests bench fuzz -name '*.cpp' -o -name '*.h' 2>/dev/null)
format: deps
	clang-format -i $(SOURCES)
format-check: deps
	@clang-format --dry-run --Werror $(SOURCES) && echo "Formatting: every file follows .clang-format"

# The benchmarks need hyperfine, GNU time and the tools they compare with (mp3gain, mpg123):
# setup-deps.sh installs them only here, make test does not need them.
bench: build
	@scripts/setup-deps.sh bench
	cmake --build $(BUILD_DIR) -j$(JOBS) --target mevrada_bench_input mevrada_open_bench mevrada-cli
	bench/run.sh $(BUILD_DIR)/bin

# The libFuzzer harnesses in fuzz/ (clang, AddressSanitizer, UndefinedBehaviorSanitizer): the
# writers (split and export, every output checked), then the readers, each for FUZZ_SECONDS
# (120); FUZZ_TARGETS=cuts or analyser runs one. Not part of make test, which needs no clang.
fuzz:
	JOBS=$(JOBS) fuzz/run.sh

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) build-fuzz

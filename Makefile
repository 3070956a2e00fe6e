# make run: install what is missing, build the program and the demo home's
#   maker (nothing else), start Zantrel in ./demo-home
# make install (PREFIX=/usr/local), make deb: the program as users install it
# make test: install what is missing, build, then run every test in a plain
#   and a sanitizer build, and every fuzz target for a few seconds
# make fuzz: every fuzz target for FUZZ_SECONDS (default half an hour) each,
#   side by side, keeping the corpora in build-fuzz/corpus; reports runs and
#   coverage per target

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 1800

.PHONY: run test build bench fuzz install deb clean

build:
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	ninja -C build

run:
	./scripts/install-deps.sh
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	ninja -C build zantrel demo_home
	./scripts/make-demo-home.sh demo-home build
	ZANTREL_HOME="$(CURDIR)/demo-home" ./build/zantrel

test:
	./scripts/install-deps.sh
	./scripts/check-layers.sh
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	ninja -C build
	ctest --test-dir build --output-on-failure -j $(JOBS)
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZANTREL_SANITIZE=ON -DZANTREL_BENCH=OFF
	ninja -C build-asan
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)
	./scripts/fuzz.sh

PREFIX ?= /usr/local

install:
	cmake -S . -B build-install -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANTREL_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	ninja -C build-install zantrel
	cmake --install build-install

deb:
	cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANTREL_BENCH=OFF -DZANTREL_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr
	ninja -C build-deb zantrel
	cd build-deb && cpack -G DEB
	@ls build-deb/*.deb

bench:
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANTREL_BENCH=ON
	ninja -C build packet_bench open_bench info_file_bench idle_bench reply_bench terminal_bench mailrun_bench
	./build/bench/packet_bench
	./build/bench/packet_bench utf8
	./build/bench/open_bench
	./build/bench/info_file_bench
	./build/bench/idle_bench
	./build/bench/reply_bench
	./build/bench/terminal_bench
	./build/bench/mailrun_bench

fuzz:
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_CORPUS="$(CURDIR)/build-fuzz/corpus" ./scripts/fuzz.sh

clean:
	rm -rf build build-asan build-deb build-install build-fuzz

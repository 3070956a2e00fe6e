# make run: install what is missing, build, start Zantrel in ./demo-home
# make test: build, then run every test in a plain and a sanitizer build

JOBS ?= $(shell nproc)

.PHONY: run test build bench clean

build:
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	ninja -C build

run:
	./scripts/install-deps.sh
	$(MAKE) build
	./scripts/make-demo-home.sh demo-home build
	ZANTREL_HOME="$(CURDIR)/demo-home" ./build/zantrel

test:
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	ninja -C build
	ctest --test-dir build --output-on-failure -j $(JOBS)
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZANTREL_SANITIZE=ON -DZANTREL_BENCH=OFF
	ninja -C build-asan
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)
	./scripts/fuzz.sh

bench:
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANTREL_BENCH=ON
	ninja -C build packet_bench open_bench
	./build/bench/packet_bench
	./build/bench/open_bench

clean:
	rm -rf build build-asan

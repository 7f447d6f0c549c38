# make test  - installs what the build needs, builds everything, runs every test
# make run   - builds and starts the emulator on the demo cartridge (or ROM=file)
BUILD ?= build
SANITIZE ?=
JOBS ?= $(shell nproc)

CMAKE_FLAGS := -G Ninja
ifneq ($(SANITIZE),)
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_CXX_FLAGS=-fsanitize=$(SANITIZE) -fno-sanitize-recover=all -fno-omit-frame-pointer"
endif

.PHONY: deps build test run clean

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

run: build
	@scripts/run.sh "$(BUILD)" "$(ROM)"

clean:
	rm -rf $(BUILD)

BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all test example clean

all:
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

example: all
	cd examples && ../$(BUILD)/mcs48asm blink,blink,blink x
	@echo "List file:   examples/blink.lst"
	@echo "Object file: examples/blink.r03"

clean:
	rm -rf $(BUILD)

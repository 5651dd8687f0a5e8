BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all test example clean

all:
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

example: all
	cd examples && for f in *.s03; do ../$(BUILD)/mcs48asm $${f%.s03},$${f%.s03},$${f%.s03} x || exit $$?; done
	@for f in examples/*.s03; do echo "List file:   $${f%.s03}.lst"; echo "Object file: $${f%.s03}.r03"; done

clean:
	rm -rf $(BUILD)

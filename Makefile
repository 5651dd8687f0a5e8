BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all test example install uninstall clean

all:
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The second example links a program with a library: the digit table goes
# to page 0, where the program reads it with MOVP, the variables to RAM.
COUNTER_LINK = -d 8048 counter.r03 digits.r03 -P DIGITS=0080H -P VARS=DATA:20H

example: all
	cd examples && for f in *.s03; do ../$(BUILD)/mcs48asm $${f%.s03},$${f%.s03},$${f%.s03} x || exit $$?; done
	cd examples && ../$(BUILD)/mcs48link blink.r03 -o blink.hex -m blink.map
	cd examples && ../$(BUILD)/mcs48link $(COUNTER_LINK) -o counter.hex -m counter.map
	@for f in examples/*.s03; do echo "List file:   $${f%.s03}.lst"; echo "Object file: $${f%.s03}.r03"; done
	@for f in blink counter; do echo "Image file:  examples/$$f.hex"; echo "Map file:    examples/$$f.map"; done

# DESTDIR, when given, is put in front of every installed path.
install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes what the last install from $(BUILD) put in place; give it the
# install's DESTDIR.
uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST=$(BUILD)/install_manifest.txt -P cmake/uninstall.cmake

clean:
	rm -rf $(BUILD)

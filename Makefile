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

# Blink's LED goes on when the PC reaches 004H (ORL P1,#LED has ended) and
# off at 008H (the ANL after the delay call has ended); see examples/blink.lst.
BLINK_ON  = 004H
BLINK_OFF = 008H

# The product example calls subroutines of its library, so both are
# assembled with --relocatable-branches: the linker fills in the calls.
BRANCH_SOURCES = product.s03 arith.s03
PLAIN_SOURCES = $(filter-out $(BRANCH_SOURCES),$(notdir $(wildcard examples/*.s03)))

example: all
	cd examples && for f in $(PLAIN_SOURCES); do ../$(BUILD)/mcs48asm $${f%.s03},$${f%.s03},$${f%.s03} x || exit $$?; done
	cd examples && for f in $(BRANCH_SOURCES); do ../$(BUILD)/mcs48asm --relocatable-branches $${f%.s03},$${f%.s03},$${f%.s03} x || exit $$?; done
	cd examples && ../$(BUILD)/mcs48link blink.r03 -o blink.hex -m blink.map
	cd examples && ../$(BUILD)/mcs48link $(COUNTER_LINK) -o counter.hex -m counter.map
	@for f in examples/*.s03; do echo "List file:   $${f%.s03}.lst"; echo "Object file: $${f%.s03}.r03"; done
	cd examples && ../$(BUILD)/mcs48link -d 8048 product.r03 arith.r03 --symbols product.sym -o product.hex -m product.map
	@for f in blink counter product; do echo "Image file:  examples/$$f.hex"; echo "Map file:    examples/$$f.map"; done
	$(BUILD)/mcs48sim --until $(BLINK_ON) --expect P1=0FFH --dump examples/blink.hex >examples/blink-on.dump
	$(BUILD)/mcs48sim --until $(BLINK_OFF) --expect P1=0FEH --dump examples/blink.hex >examples/blink-off.dump
	@on=$$(sed -n 's/^CYCLES=//p' examples/blink-on.dump); off=$$(sed -n 's/^CYCLES=//p' examples/blink-off.dump); \
	  awk -v on=$$on -v off=$$off 'BEGIN { printf "P1.0 high at cycle %d, low at cycle %d: %d machine cycles, %.6f s at 6 MHz\n", \
	    on, off, off - on, (off - on) * 15 / 6000000 }'
	$(BUILD)/mcs48link -d 8048 --symbols examples/bcdsum.sym -o examples/bcdsum.hex examples/bcdsum.r03
	$(BUILD)/mcs48sim --symbols examples/bcdsum.sym --until DONE \
	  --expect 'RAM[20H]=87H' --expect 'RAM[21H]=04H' --expect 'RAM[22H]=01H' --expect CYCLES=44 examples/bcdsum.hex
	@echo "bcdsum: 4789 + 5698 = 10487 in RAM 20H-22H, in 44 machine cycles"
	$(BUILD)/mcs48sim --symbols examples/product.sym --until DONE --expect 'RAM[20H]=58H' --expect 'RAM[21H]=02H' \
	  --expect 'RAM[22H]=71H' --expect 'RAM[23H]=02H' --expect CYCLES=255 examples/product.hex
	@echo "product: 200 x 3 = 600 and 25 x 25 = 625 in RAM 20H-23H, by calls into the library, in 255 machine cycles"
	$(BUILD)/mcs48link -d 8048 --symbols examples/serial.sym -o examples/serial.hex examples/serial.r03
	$(BUILD)/mcs48sim --symbols examples/serial.sym --until DONE --vcd examples/serial.vcd examples/serial.hex
	@echo "serial: 'Hello, 8048!' at 10000 baud on P1.0 in examples/serial.vcd (gtkwave examples/serial.vcd)"

# DESTDIR, when given, is put in front of every installed path.
install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes what the last install from $(BUILD) put in place; give it the
# install's DESTDIR.
uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST=$(BUILD)/install_manifest.txt -P cmake/uninstall.cmake

clean:
	rm -rf $(BUILD)

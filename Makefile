BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all test example install uninstall clean

all:
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

example: all
	cd examples && for f in *.s03; do ../$(BUILD)/mcs48asm $${f%.s03},$${f%.s03},$${f%.s03} x || exit $$?; done
	@for f in examples/*.s03; do echo "List file:   $${f%.s03}.lst"; echo "Object file: $${f%.s03}.r03"; done

# DESTDIR, when given, is put in front of every installed path.
install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes what the last install from $(BUILD) put in place; give it the
# install's DESTDIR.
uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST=$(BUILD)/install_manifest.txt -P cmake/uninstall.cmake

clean:
	rm -rf $(BUILD)

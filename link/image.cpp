/*
 * Renders the image as text records or raw bytes, with the used flags deciding which addresses
 * count.
 */
#include "link/image.h"

#include "cli/hex.h"

namespace linker {

namespace {

// ":LLAAAA00DD...CC" for count bytes from address.
std::string DataRecord(const Image& image, size_t address, size_t count) {
  std::string line = ":";
  unsigned sum = 0;
  auto put = [&](unsigned byte) {
    line += cli::Hex(byte, 2);
    sum += byte;
  };
  put(static_cast<unsigned>(count));
  put(static_cast<unsigned>(address >> 8));
  put(static_cast<unsigned>(address & 0xFF));
  put(0);
  for (size_t i = 0; i < count; i++) put(image.bytes[address + i]);
  // Makes all the record's bytes sum to 0 modulo 256: 01 00 10 00 41 sum to 0x52, so AE follows.
  // The outer mask turns 0x100 into 0.
  put((0x100 - (sum & 0xFF)) & 0xFF);
  return line + "\n";
}

}  // namespace

std::string IntelHex(const Image& image) {
  std::string text;
  size_t size = image.used.size();
  for (size_t address = 0; address < size;) {
    if (!image.used[address]) {
      address++;
      continue;
    }
    // The first address of the next row: 0x1A gives 0x20.
    size_t rowEnd = (address / 16 + 1) * 16;
    size_t end = address;
    while (end < size && end < rowEnd && image.used[end]) end++;
    text += DataRecord(image, address, end - address);
    address = end;
  }
  return text + ":00000001FF\n";
}

// With bytes used at 0 and 3 only, the unpadded result is four bytes, two of them fill; with none
// used it is empty.
std::string Binary(const Image& image, bool pad, uint8_t fill) {
  size_t length = image.used.size();
  if (!pad) {
    while (length > 0 && !image.used[length - 1]) length--;
  }
  std::string bytes(length, static_cast<char>(fill));
  for (size_t i = 0; i < length; i++) {
    if (image.used[i]) bytes[i] = static_cast<char>(image.bytes[i]);
  }
  return bytes;
}

}  // namespace linker

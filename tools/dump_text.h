// What mcs48dump prints of an object file: one line a record, the tag in
// decimal, a colon and each byte after the tag in hexadecimal (a name as its
// length byte and its characters in quotes), and without --raw a
// description in words after "  ; ".
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace dump {

struct DumpResult {
  std::string text;     // the records' lines, and a line for each wrong check sum
  std::string problem;  // the damage that stopped the reading; "" when none
  bool sumErrors = false;
};

DumpResult DumpObject(std::span<const uint8_t> data, bool raw);

}  // namespace dump

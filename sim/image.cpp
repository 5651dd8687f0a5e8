// Intel HEX and binary images.
#include "sim/image.h"

#include <cctype>
#include <optional>
#include <sstream>
#include <variant>
#include <vector>

#include "cli/hex.h"
#include "cli/input_file.h"

namespace sim {
namespace {

// A HEX file of the 4K program memory in records of one byte each, with a
// CR LF after each, takes 60K; sixteen times that leaves room for longer
// lines and blank ones.
constexpr std::size_t MaxHexImageBytes = 1u << 20;

// Converts digit pairs of either case, so "1aF0" gives 1AH, F0H. An odd count or any other
// character yields nullopt; empty text yields an empty vector, which the size check in HexRecord
// then turns down.
std::optional<std::vector<std::uint8_t>> HexBytes(const std::string& text) {
  if (text.size() % 2) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int value = 0;
    for (char c : text.substr(i, 2)) {
      const int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
      if (d < 0) return std::nullopt;
      value = value * 16 + d;
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
  }
  return bytes;
}

// One record: the problem with it, or "" when it is sound. `done` is set by
// the end record.
std::string HexRecord(const std::string& line, Image& image, bool& done) {
  if (line.empty() || line[0] != ':') return "not a HEX record (no ':' at the start)";
  const auto bytes = HexBytes(line.substr(1));
  if (!bytes) return "not a HEX record (a character that is no hex digit, or an odd count of digits)";
  if (bytes->size() < 5 || bytes->size() != (*bytes)[0] + 5u) return "the record's length does not match its byte count";
  std::uint8_t sum = 0;
  for (std::uint8_t b : *bytes) sum = static_cast<std::uint8_t>(sum + b);
  if (sum != 0) return "check sum error";
  const std::uint32_t address = ((*bytes)[1] << 8) | (*bytes)[2];
  const std::uint8_t type = (*bytes)[3];
  const std::uint8_t count = (*bytes)[0];
  switch (type) {
    case 0:
      if (address + count > ProgramMemorySize)
        return "data at " + cli::HexNumber(address + count - 1, 4) + " beyond the 4K program memory";
      for (std::uint8_t i = 0; i < count; ++i) {
        image.bytes[address + i] = (*bytes)[4 + i];
        image.loaded[address + i] = true;
      }
      if (address + count > image.end) image.end = address + count;
      return "";
    case 1: done = true; return "";
    case 2:
    case 4:
      if (count != 2) return "the record's length does not match its type";
      if ((*bytes)[4] || (*bytes)[5]) return "an extended address beyond the 4K program memory";
      return "";
    case 3:
    case 5: return "";  // a start address: execution starts at 0 after reset
    default: return "unknown record type " + cli::HexNumber(type, 2);
  }
}

bool LoadHex(const std::string& path, std::istream& in, Image& image, std::string& error) {
  std::string line;
  bool done = false;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank lines count too, so the number in a message matches the file.
    ++number;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.empty()) continue;
    // After the end record HexRecord is no longer called, and only blank lines are accepted.
    // Records are stored as they are read, so a failure leaves the earlier ones in the image.
    std::string problem = done ? "a record after the end record" : HexRecord(line, image, done);
    if (!problem.empty()) {
      error = path + ": line " + std::to_string(number) + ": " + problem;
      return false;
    }
  }
  if (!done) {
    error = path + ": line " + std::to_string(number) + ": the file ends without an end record";
    return false;
  }
  return true;
}

bool HasHexName(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".hex";
}

// An image without a byte is refused: there would be nothing to run.
bool HoldsBytes(const std::string& path, const Image& image, std::string& error) {
  // Tests the loaded flags rather than the contents, because FFH is also a valid program byte.
  if (image.loaded.any()) return true;
  error = path + ": the image holds no program bytes";
  return false;
}

// A file without the .hex name is HEX only when it starts with ':' and every
// line is a record's text, a ':' and hex digits (blank lines and trailing
// white space allowed); a binary image may well start with 3AH, OUTL P2,A.
bool LooksLikeHex(const std::string& data) {
  if (data.empty() || data[0] != ':') return false;
  std::istringstream in(data);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.empty()) continue;
    // The shortest record holds ten hex digits: count, address, type, sum.
    if (line[0] != ':' || line.size() < 11 || line.find_first_not_of("0123456789ABCDEFabcdef", 1) != std::string::npos)
      return false;
  }
  return true;
}

// The whole file into `data`, at most MaxHexImageBytes of it; a folder or
// a failed read is "cannot read".
bool ReadWhole(const std::string& path, std::string& data, std::string& error) {
  auto read = cli::ReadInputFile(path, MaxHexImageBytes);
  if (auto* text = std::get_if<std::string>(&read)) {
    data = std::move(*text);
    return true;
  }
  const cli::InputFailure& failure = std::get<cli::InputFailure>(read);
  switch (failure.kind) {
    case cli::InputFailure::Kind::Open: error = path + ": cannot open: " + failure.cause; break;
    case cli::InputFailure::Kind::Read: error = path + ": cannot read: " + failure.cause; break;
    case cli::InputFailure::Kind::TooLarge:
      error = path + ": larger than " + std::to_string(MaxHexImageBytes >> 20) + " MiB, more than any image of the " +
              "4K program memory takes";
      break;
  }
  return false;
}

}  // namespace

bool LoadImage(const std::string& path, Image& image, std::string& error) {
  std::string data;
  if (!ReadWhole(path, data, error)) return false;
  if (HasHexName(path) || LooksLikeHex(data)) {
    std::istringstream in(data);
    if (!LoadHex(path, in, image, error)) return false;
    return HoldsBytes(path, image, error);
  }
  if (data.size() > ProgramMemorySize) {
    error = path + ": " + std::to_string(data.size()) + " bytes, more than the 4K program memory";
    return false;
  }
  for (std::size_t i = 0; i < data.size(); ++i) {
    image.bytes[i] = static_cast<std::uint8_t>(data[i]);
    image.loaded[i] = true;
  }
  image.end = static_cast<std::uint32_t>(data.size());
  return HoldsBytes(path, image, error);
}

}  // namespace sim

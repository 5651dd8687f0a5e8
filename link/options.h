// The command line of mcs48link: its options, memory sizes, numbers and
// place commands (the device presets and the option parser are the tool
// chain's, in cli/).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace linker {

enum class Space { Code, Data, Xdata };
enum class ImageFormat { IntelHex, Binary };

const char* SpaceName(Space space);

// One --place command: segments laid in the given order within START..END.
struct PlaceCommand {
  std::string text;  // as given
  std::vector<std::string> names;
  Space space = Space::Code;
  uint32_t start = 0;
  std::optional<uint32_t> end;  // none: the top of the space
};

struct Options {
  std::vector<std::string> arguments;  // the command line as given, for the map
  std::vector<std::string> inputs;
  std::string output;  // the image; the default is filled in by ParseCommandLine
  ImageFormat format = ImageFormat::IntelHex;
  std::string map, symbols;  // empty: not written
  uint32_t romSize = 4096, ramSize = 256;
  uint8_t fill = 0xFF;
  bool pad = false, all = false;
  std::vector<PlaceCommand> places;
  bool help = false, version = false;
};

// A wrong command line: the problem, printed after "mcs48link: ".
struct CommandLineError {
  std::string problem;
};

std::variant<Options, CommandLineError> ParseCommandLine(const std::vector<std::string>& arguments);

// A command-line number: 0x7FF, 7FFH (leading digit) or 2047; none when
// malformed or above 32 bits.
std::optional<uint32_t> ParseNumber(std::string_view text);

extern const char* const HelpText;

}  // namespace linker

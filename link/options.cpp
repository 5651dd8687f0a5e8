#include "link/options.h"

#include <cctype>

namespace linker {

namespace {

struct Device {
  std::string_view name;
  uint32_t rom, ram;
};

// Program memory and internal RAM of the chips -d knows.
//  name     program memory  RAM
constexpr Device Devices[] = {
    {"8048",  1024,  64},
    {"8748",  1024,  64},
    {"8049",  2048, 128},
    {"8749",  2048, 128},
    {"8050",  4096, 256},
    {"8035",  4096,  64},
    {"8039",  4096, 128},
    {"8040",  4096, 256},
    {"8041a", 1024,  64},
    {"8741a", 1024,  64},
    {"8042",  2048, 128},
    {"8742",  2048, 128},
    {"8021",  1024,  64},
    {"8022",  2048,  64},
};

// The architecture's limits: a 12-bit program counter, 8-bit RAM addresses.
constexpr uint32_t MaxRom = 4096, MaxRam = 256;

enum class Takes { Nothing, Argument };

struct OptionSpec {
  char shortName;  // 0: long form only
  std::string_view longName;
  Takes takes;
};

//  short  long         argument
constexpr OptionSpec OptionSpecs[] = {
    {'o', "output",  Takes::Argument},
    {'f', "format",  Takes::Argument},
    {'m', "map",     Takes::Argument},
    {'d', "device",  Takes::Argument},
    {0,   "rom",     Takes::Argument},
    {0,   "ram",     Takes::Argument},
    {'P', "place",   Takes::Argument},
    {0,   "fill",    Takes::Argument},
    {0,   "pad",     Takes::Nothing},
    {0,   "all",     Takes::Nothing},
    {0,   "symbols", Takes::Argument},
    {'h', "help",    Takes::Nothing},
    {0,   "version", Takes::Nothing},
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::optional<uint32_t> ParseDigits(std::string_view digits, int radix) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10
                                                               : radix;
    if (digit >= radix) return std::nullopt;
    value = value * radix + digit;
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

// A size: a number, optionally followed by K for 1024.
std::optional<uint32_t> ParseSize(std::string_view text, uint32_t max) {
  uint32_t factor = 1;
  if (!text.empty() && (text.back() == 'K' || text.back() == 'k')) {
    factor = 1024;
    text.remove_suffix(1);
  }
  std::optional<uint32_t> value = ParseNumber(text);
  if (!value || *value == 0 || *value > max / factor) return std::nullopt;
  return *value * factor;
}

std::optional<Space> ParseSpace(std::string_view text) {
  std::string name = Lower(text);
  if (name == "code") return Space::Code;
  if (name == "data") return Space::Data;
  if (name == "xdata") return Space::Xdata;
  return std::nullopt;
}

// NAME[,NAME...]=[SPACE:]START[-END]; the error names a bad number.
std::variant<PlaceCommand, CommandLineError> ParsePlace(const std::string& text) {
  CommandLineError malformed{"invalid place command '" + text + "' (expected NAME[,NAME...]=[SPACE:]START[-END])"};
  PlaceCommand command;
  command.text = text;
  size_t equals = text.find('=');
  if (equals == std::string::npos) return malformed;
  std::string_view names = std::string_view(text).substr(0, equals);
  std::string_view where = std::string_view(text).substr(equals + 1);
  for (;;) {
    size_t comma = names.find(',');
    std::string_view name = names.substr(0, comma);
    if (name.empty()) return malformed;
    command.names.emplace_back(name);
    if (comma == std::string_view::npos) break;
    names.remove_prefix(comma + 1);
  }
  if (size_t colon = where.find(':'); colon != std::string_view::npos) {
    std::optional<Space> space = ParseSpace(where.substr(0, colon));
    if (!space) return malformed;
    command.space = *space;
    where.remove_prefix(colon + 1);
  }
  size_t dash = where.find('-');
  std::string_view startText = where.substr(0, dash);
  if (startText.empty() || (dash != std::string_view::npos && dash + 1 == where.size())) return malformed;
  auto number = [&](std::string_view digits) -> std::optional<uint32_t> { return ParseNumber(digits); };
  std::optional<uint32_t> start = number(startText);
  if (!start) return CommandLineError{"invalid number '" + std::string(startText) + "' for --place"};
  command.start = *start;
  if (dash != std::string_view::npos) {
    std::string_view endText = where.substr(dash + 1);
    std::optional<uint32_t> end = number(endText);
    if (!end) return CommandLineError{"invalid number '" + std::string(endText) + "' for --place"};
    if (*end < *start) return malformed;
    command.end = *end;
  }
  return command;
}

// The file name of path without its folder and extension.
std::string BaseName(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot != 0) name.erase(dot);
  return name;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Carries out one option with its argument; a problem for a bad argument.
std::optional<CommandLineError> Apply(const OptionSpec& spec, const std::string& value, Options& options,
                                      std::optional<ImageFormat>& format, std::optional<uint32_t>& rom,
                                      std::optional<uint32_t>& ram) {
  auto invalidNumber = [&] {
    return CommandLineError{"invalid number '" + value + "' for --" + std::string(spec.longName)};
  };
  std::string_view name = spec.longName;
  if (name == "output") options.output = value;
  else if (name == "map") options.map = value;
  else if (name == "symbols") options.symbols = value;
  else if (name == "pad") options.pad = true;
  else if (name == "all") options.all = true;
  else if (name == "help") options.help = true;
  else if (name == "version") options.version = true;
  else if (name == "format") {
    std::string lower = Lower(value);
    if (lower == "ihex") format = ImageFormat::IntelHex;
    else if (lower == "bin") format = ImageFormat::Binary;
    else return CommandLineError{"unknown format '" + value + "'"};
  } else if (name == "device") {
    std::string lower = Lower(value);
    const Device* device = nullptr;
    for (const Device& d : Devices) {
      if (d.name == lower) device = &d;
    }
    if (device == nullptr) return CommandLineError{"unknown device '" + value + "'"};
    options.romSize = device->rom;
    options.ramSize = device->ram;
  } else if (name == "rom" || name == "ram") {
    std::optional<uint32_t> size = ParseSize(value, name == "rom" ? MaxRom : MaxRam);
    if (!size) return invalidNumber();
    (name == "rom" ? rom : ram) = size;
  } else if (name == "fill") {
    std::optional<uint32_t> fill = ParseNumber(value);
    if (!fill || *fill > 255) return invalidNumber();
    options.fill = static_cast<uint8_t>(*fill);
  } else if (name == "place") {
    auto place = ParsePlace(value);
    if (auto* error = std::get_if<CommandLineError>(&place)) return *error;
    options.places.push_back(std::get<PlaceCommand>(place));
  }
  return std::nullopt;
}

const OptionSpec* FindLong(std::string_view name) {
  for (const OptionSpec& spec : OptionSpecs) {
    if (spec.longName == name) return &spec;
  }
  return nullptr;
}

const OptionSpec* FindShort(char c) {
  for (const OptionSpec& spec : OptionSpecs) {
    if (spec.shortName != 0 && spec.shortName == c) return &spec;
  }
  return nullptr;
}

}  // namespace

const char* SpaceName(Space space) {
  switch (space) {
    case Space::Code: return "CODE";
    case Space::Data: return "DATA";
    default: return "XDATA";
  }
}

std::optional<uint32_t> ParseNumber(std::string_view text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return ParseDigits(text.substr(2), 16);
  if (!text.empty() && (text.back() == 'H' || text.back() == 'h')) {
    if (!std::isdigit(static_cast<unsigned char>(text[0]))) return std::nullopt;
    return ParseDigits(text.substr(0, text.size() - 1), 16);
  }
  return ParseDigits(text, 10);
}

std::variant<Options, CommandLineError> ParseCommandLine(const std::vector<std::string>& arguments) {
  Options options;
  options.arguments = arguments;
  std::optional<ImageFormat> format;
  std::optional<uint32_t> rom, ram;
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); i++) {
    const std::string& arg = arguments[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // The argument written in the same word, or else the next word.
    auto argument = [&](std::string attached, bool hasAttached) -> std::optional<std::string> {
      if (hasAttached) return attached;
      if (i + 1 == arguments.size()) return std::nullopt;
      return arguments[++i];
    };
    std::optional<CommandLineError> problem;
    if (arg[1] == '-') {
      size_t equals = arg.find('=');
      std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      const OptionSpec* spec = FindLong(name);
      if (spec == nullptr) return CommandLineError{"unrecognized option '" + arg.substr(0, equals) + "'"};
      std::string shown = "--" + name;
      std::string value;
      if (spec->takes == Takes::Nothing) {
        if (equals != std::string::npos) return CommandLineError{"option '" + shown + "' doesn't allow an argument"};
      } else {
        auto got = argument(equals == std::string::npos ? "" : arg.substr(equals + 1), equals != std::string::npos);
        if (!got) return CommandLineError{"option '" + shown + "' requires an argument"};
        value = *got;
      }
      problem = Apply(*spec, value, options, format, rom, ram);
    } else {
      // A group of short options; one that takes an argument ends it.
      for (size_t at = 1; at < arg.size() && !problem; at++) {
        const OptionSpec* spec = FindShort(arg[at]);
        if (spec == nullptr) return CommandLineError{std::string("invalid option -- '") + arg[at] + "'"};
        std::string value;
        if (spec->takes == Takes::Argument) {
          auto got = argument(arg.substr(at + 1), at + 1 < arg.size());
          if (!got) return CommandLineError{"option requires an argument -- '" + std::string(1, arg[at]) + "'"};
          value = *got;
          at = arg.size();
        }
        problem = Apply(*spec, value, options, format, rom, ram);
      }
    }
    if (problem) return *problem;
  }
  if (options.help || options.version) return options;
  if (options.inputs.empty()) return CommandLineError{"no input files"};
  if (rom) options.romSize = *rom;
  if (ram) options.ramSize = *ram;
  if (options.output.empty()) {
    options.output = BaseName(options.inputs.front()) + (format == ImageFormat::Binary ? ".bin" : ".hex");
  }
  options.format = format.value_or(EndsWith(options.output, ".bin") ? ImageFormat::Binary : ImageFormat::IntelHex);
  return options;
}

const char* const HelpText =
    "Usage: mcs48link [OPTION]... FILE...\n"
    "Links MCS-48 object files into a ROM image (Intel HEX or binary).\n"
    "\n"
    "  -o, --output FILE      the image (default: the first input's name with .hex,\n"
    "                         or .bin with -f bin, in the current folder)\n"
    "  -f, --format FORMAT    ihex or bin (default: bin for a .bin output, else ihex)\n"
    "  -m, --map FILE         write a map file\n"
    "  -d, --device NAME      chip preset: 8048 8748 8049 8749 8050 8035 8039 8040\n"
    "                         8041a 8741a 8042 8742 8021 8022 (default: 4K ROM, 256 RAM)\n"
    "      --rom SIZE         program memory size, e.g. 2K or 0x800 (at most 4K)\n"
    "      --ram SIZE         internal RAM size (at most 256)\n"
    "  -P, --place PLACEMENT  NAME[,NAME...]=[SPACE:]START[-END], SPACE CODE, DATA\n"
    "                         or XDATA (default CODE); repeatable\n"
    "      --fill BYTE        gap byte of a binary image (default 0FFH)\n"
    "      --pad              run a binary image to the end of program memory\n"
    "      --all              link library modules even when nothing refers to them\n"
    "      --symbols FILE     write the public symbols as NAME EQU VALUE lines\n"
    "  -h, --help             print this help and exit\n"
    "      --version          print the version and exit\n"
    "\n"
    "Numbers: 0x7FF, 7FFH or 2047. Exit status: 0 linked, 1 link errors,\n"
    "2 a wrong command line, an unreadable or damaged input, or an output that\n"
    "cannot be written.\n";

}  // namespace linker

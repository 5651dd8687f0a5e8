/*
 * Turns the argument words into a finished set of link options or one error message. The shared
 * option parser splits the words and calls back for each option; the callback checks the argument
 * and stores it, and a last step fills in what depends on the whole line. The explicit format and
 * memory sizes are held apart until then, so their place among the options does not matter.
 * Number, size and place command parsing refuse bad text by returning an empty value or an error,
 * not by throwing.
 */
#include "link/options.h"

#include <cctype>

#include "cli/command_line.h"
#include "cli/devices.h"
#include "cli/number.h"

namespace linker {

namespace {

// The architecture's limits: a 12-bit program counter, 8-bit RAM addresses.
constexpr uint32_t MaxRom = 4096, MaxRam = 256;

using cli::Takes;

//  short  long         argument
constexpr cli::Option OptionForms[] = {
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

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char above 127 may have.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// A size: a number, optionally followed by K for 1024.
std::optional<uint32_t> ParseSize(std::string_view text, uint32_t max) {
  uint32_t factor = 1;
  // The suffix is taken off before the number is parsed: "2K" becomes "2" with factor 1024.
  if (!text.empty() && (text.back() == 'K' || text.back() == 'k')) {
    factor = 1024;
    text.remove_suffix(1);
  }
  std::optional<uint32_t> value = ParseNumber(text);
  // Dividing the limit avoids an overflow in the product. For a 4096 limit, 4096 / 1024 = 4, so 4K
  // passes and 5K does not. For 256 the quotient is 0, so RAM sizes with a K are refused. Zero is
  // refused too.
  if (!value || *value == 0 || *value > max / factor) return std::nullopt;
  return *value * factor;
}

// Case does not matter, so "data" and "DATA" are the same. An unknown name gives no value, and the
// caller reports it.
std::optional<Space> ParseSpace(std::string_view text) {
  std::string name = Lower(text);
  if (name == "code") return Space::Code;
  if (name == "data") return Space::Data;
  if (name == "xdata") return Space::Xdata;
  return std::nullopt;
}

// NAME[,NAME...]=[SPACE:]START[-END]; the error names a bad number.
std::variant<PlaceCommand, CommandLineError> ParsePlace(const std::string& text) {
  // Built once up front, because several checks below return it. For example, "A,B=DATA:20H-3FH"
  // yields names A and B, space Data, start 32 and end 63.
  CommandLineError malformed{"invalid place command '" + text + "' (expected NAME[,NAME...]=[SPACE:]START[-END])"};
  PlaceCommand command;
  command.text = text;
  size_t equals = text.find('=');
  if (equals == std::string::npos) return malformed;
  std::string_view names = std::string_view(text).substr(0, equals);
  std::string_view where = std::string_view(text).substr(equals + 1);
  for (;;) {
    // Without a further comma, find returns npos and substr takes the whole rest as the last name.
    // Empty names are refused, so "A,,B=0" and "A,=0" are malformed.
    size_t comma = names.find(',');
    std::string_view name = names.substr(0, comma);
    if (name.empty()) return malformed;
    command.names.emplace_back(name);
    if (comma == std::string_view::npos) break;
    names.remove_prefix(comma + 1);
  }
  // The space is optional; without a colon the command keeps its default, CODE.
  if (size_t colon = where.find(':'); colon != std::string_view::npos) {
    std::optional<Space> space = ParseSpace(where.substr(0, colon));
    if (!space) return malformed;
    command.space = *space;
    where.remove_prefix(colon + 1);
  }
  size_t dash = where.find('-');
  std::string_view startText = where.substr(0, dash);
  // A missing start is malformed, and so is a dash with nothing after it, as in "400H-". The end
  // may be left out only together with its dash.
  if (startText.empty() || (dash != std::string_view::npos && dash + 1 == where.size())) return malformed;
  auto number = [&](std::string_view digits) -> std::optional<uint32_t> { return ParseNumber(digits); };
  std::optional<uint32_t> start = number(startText);
  if (!start) return CommandLineError{"invalid number '" + std::string(startText) + "' for --place"};
  command.start = *start;
  if (dash != std::string_view::npos) {
    std::string_view endText = where.substr(dash + 1);
    std::optional<uint32_t> end = number(endText);
    if (!end) return CommandLineError{"invalid number '" + std::string(endText) + "' for --place"};
    // Equal bounds are allowed and mean a range of one address, since the end is inclusive.
    if (*end < *start) return malformed;
    command.end = *end;
  }
  return command;
}

// The file name of path without its folder and extension.
std::string BaseName(const std::string& path) {
  // Without a slash, find_last_of returns npos, and adding 1 wraps to 0, which keeps the whole
  // name.
  std::string name = path.substr(path.find_last_of('/') + 1);
  size_t dot = name.find_last_of('.');
  // Only the last extension goes: "lib/a.b.obj" gives "a.b". A dot at the front is part of the
  // name, so ".obj" does not become empty.
  if (dot != std::string::npos && dot != 0) name.erase(dot);
  return name;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  // The length test must come first, or the subtraction would wrap around for a text shorter than
  // the suffix.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Reads the words of a command line, carrying out each option as it comes.
class CommandLineParser {
 public:
  // Only a reference is kept for parsing, so the vector must outlive the parser; the options get
  // their own copy.
  explicit CommandLineParser(const std::vector<std::string>& arguments) : arguments_(arguments) {
    options_.arguments = arguments;
  }

  std::variant<Options, CommandLineError> Parse() {
    auto apply = [this](const cli::Option& form, const std::string& value) { return Apply(form, value); };
    cli::ParsedWords words = cli::ParseOptions(arguments_, OptionForms, cli::Abbreviations::Refused, apply);
    // A problem ends the parse before the operands are stored, so no half-filled options are
    // returned.
    if (words.problem) return CommandLineError{*words.problem};
    options_.inputs = std::move(words.operands);
    return Finish();
  }

 private:
  // Carries out one option with its argument; a problem for a bad argument.
  std::optional<std::string> Apply(const cli::Option& form, const std::string& value) {
    Options& options = options_;
    auto invalidNumber = [&] { return "invalid number '" + value + "' for --" + std::string(form.longName); };
    std::string_view name = form.longName;
    // An empty name is refused because it already has a meaning in the options: no map or symbol
    // file, or the default name for the image.
    bool isFile = name == "output" || name == "map" || name == "symbols";
    if (isFile && value.empty()) return "option '--" + std::string(name) + "' requires a non-empty argument";
    if (name == "output") options.output = value;
    else if (name == "map") options.map = value;
    else if (name == "symbols") options.symbols = value;
    else if (name == "pad") options.pad = true;
    else if (name == "all") options.all = true;
    else if (name == "help") options.help = true;
    else if (name == "version") options.version = true;
    else if (name == "format") {
      // Stored in format_ and not in the options, so that Finish can tell a given format from the
      // default one.
      std::string lower = Lower(value);
      if (lower == "ihex") format_ = ImageFormat::IntelHex;
      else if (lower == "bin") format_ = ImageFormat::Binary;
      else return "unknown format '" + value + "'";
    } else if (name == "device") {
      const cli::Device* device = cli::FindDevice(value);
      if (device == nullptr) return "unknown device '" + value + "'";
      // A preset sets both sizes at once, and a later device replaces an earlier one.
      options.romSize = device->romSize;
      options.ramSize = device->ramSize;
    } else if (name == "rom" || name == "ram") {
      // Held back in rom_ or ram_ until Finish, so "--rom 2K -d 8048" and the reverse order both
      // end with 2048 bytes of ROM.
      std::optional<uint32_t> size = ParseSize(value, name == "rom" ? MaxRom : MaxRam);
      if (!size) return invalidNumber();
      (name == "rom" ? rom_ : ram_) = size;
    } else if (name == "fill") {
      std::optional<uint32_t> fill = ParseNumber(value);
      // Checked before the cast to 8 bits, which would turn 256 into 0.
      if (!fill || *fill > 255) return invalidNumber();
      options.fill = static_cast<uint8_t>(*fill);
    } else if (name == "place") {
      auto place = ParsePlace(value);
      if (auto* error = std::get_if<CommandLineError>(&place)) return error->problem;
      // Adds to the list where the other options overwrite, so repeated commands are all kept in
      // the order given.
      options.places.push_back(std::get<PlaceCommand>(place));
    }
    return std::nullopt;
  }

  // The defaults that depend on the whole command line.
  std::variant<Options, CommandLineError> Finish() {
    Options& options = options_;
    // Must come before the check for inputs, so that --help or --version works without a file
    // name.
    if (options.help || options.version) return options;
    if (options.inputs.empty()) return CommandLineError{"no input files"};
    if (rom_) options.romSize = *rom_;
    if (ram_) options.ramSize = *ram_;
    if (options.output.empty()) {
      // BaseName drops the folder, so "src/a.obj" gives "a.hex" in the current folder. With no
      // format given the comparison is false and .hex is chosen.
      options.output = BaseName(options.inputs.front()) + (format_ == ImageFormat::Binary ? ".bin" : ".hex");
    }
    // Needs the final output name, so it follows the default above. A given format wins over the
    // ending: "-f ihex -o a.bin" writes Intel HEX. The ending is compared with case, so "a.BIN"
    // alone does not select binary.
    options.format =
        format_.value_or(EndsWith(options.output, ".bin") ? ImageFormat::Binary : ImageFormat::IntelHex);
    return options;
  }

  const std::vector<std::string>& arguments_;
  Options options_;
  std::optional<ImageFormat> format_;  // -f, when given
  std::optional<uint32_t> rom_, ram_;  // --rom and --ram, which override the device preset
};

}  // namespace

// The parser lives only for this call; the returned options own their strings and do not depend on
// the arguments afterwards.
std::variant<Options, CommandLineError> ParseCommandLine(const std::vector<std::string>& arguments) {
  return CommandLineParser(arguments).Parse();
}

// Returns string literals, so the caller frees nothing. Any value other than Code and Data falls
// to XDATA, so a new space needs its own case.
const char* SpaceName(Space space) {
  switch (space) {
    case Space::Code: return "CODE";
    case Space::Data: return "DATA";
    default: return "XDATA";
  }
}

std::optional<uint32_t> ParseNumber(std::string_view text) {
  // The cli:: qualifier matters, since the plain name would call this function again. The 64-bit
  // result is checked before narrowing; otherwise 100000000H would silently become 0.
  std::optional<uint64_t> value = cli::ParseNumber(text);
  if (!value || *value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

// The header's extern declaration gives this constant external linkage, which a const at namespace
// scope lacks by itself. The text repeats defaults and limits set elsewhere, such as 4K, 256 and
// 0FFH, and must be changed along with them.
const char* const HelpText =
    "Usage: mcs48link [OPTION]... FILE...\n"
    "Links MCS-48 object files into a ROM image (Intel HEX or binary).\n"
    "\n"
    "  -o, --output FILE      the image (default: the first input's name with .hex,\n"
    "                         or .bin with -f bin, in the current folder)\n"
    "  -f, --format FORMAT    ihex or bin (default: bin for an output named *.bin)\n"
    "  -m, --map FILE         write a map file\n"
    "  -d, --device NAME      chip preset: 8048 8748 8049 8749 8050 8035 8039 8040\n"
    "                         8041a 8741a 8042 8742 8021 8022 (without one: a 4K\n"
    "                         ROM and 256 bytes of RAM)\n"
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

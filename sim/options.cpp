// The command line of mcs48sim.
#include "sim/options.h"

#include <string_view>

namespace sim {
namespace {

enum class Takes { Nothing, Value, OptionalValue };

struct LongOption {
  std::string_view name;
  char shortName;  // 0: none
  Takes takes;
};
//  name           short takes
constexpr LongOption LongOptions[] = {
    {"device",      'd', Takes::Value},
    {"symbols",      0,  Takes::Value},
    {"cycles",      'c', Takes::Value},
    {"until",       'u', Takes::Value},
    {"steps",        0,  Takes::Value},
    {"clock",        0,  Takes::Value},
    {"trace",       't', Takes::OptionalValue},
    {"pin",          0,  Takes::Value},
    {"host",         0,  Takes::Value},
    {"expect",       0,  Takes::Value},
    {"dump",         0,  Takes::Nothing},
    {"disassemble",  0,  Takes::Nothing},
    {"help",        'h', Takes::Nothing},
    {"version",      0,  Takes::Nothing},
};

void Set(const LongOption& option, const std::string& value, Options& o) {
  const std::string_view name = option.name;
  if (name == "device") o.device = value;
  else if (name == "symbols") o.symbols = value;
  else if (name == "cycles") o.cycles = value;
  else if (name == "until") o.until = value;
  else if (name == "steps") o.steps = value;
  else if (name == "clock") o.clock = value;
  else if (name == "trace") o.trace = true, o.traceFile = value;
  else if (name == "pin") o.pins.push_back(value);
  else if (name == "host") o.hosts.push_back(value);
  else if (name == "expect") o.expects.push_back(value);
  else if (name == "dump") o.dump = true;
  else if (name == "disassemble") o.disassemble = true;
  else if (name == "help") o.help = true;
  else if (name == "version") o.version = true;
}

// The long option `given` names: an exact name or a unique abbreviation.
const LongOption* FindLong(std::string_view given, std::string& problem) {
  const LongOption* found = nullptr;
  int matches = 0;
  for (const LongOption& option : LongOptions) {
    if (option.name == given) return &option;
    if (option.name.substr(0, given.size()) == given) found = &option, ++matches;
  }
  if (matches == 1) return found;
  problem = std::string(matches ? "option '--" : "unrecognized option '--") + std::string(given) +
            (matches ? "' is ambiguous" : "'");
  return nullptr;
}

const LongOption* FindShort(char c) {
  for (const LongOption& option : LongOptions)
    if (option.shortName == c) return &option;
  return nullptr;
}

}  // namespace

std::string ParseOptions(int argc, char** argv, Options& o) {
  std::vector<std::string> operands;
  bool onlyOperands = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (onlyOperands || arg == "-" || arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
    } else if (arg == "--") {
      onlyOperands = true;
    } else if (arg[1] == '-') {
      const std::size_t equals = arg.find('=');
      const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      std::string problem;
      const LongOption* option = FindLong(name, problem);
      if (!option) return problem;
      const std::string full = "--" + std::string(option->name);
      if (equals != std::string::npos) {
        if (option->takes == Takes::Nothing) return "option '" + full + "' doesn't allow an argument";
        Set(*option, arg.substr(equals + 1), o);
      } else if (option->takes == Takes::Value) {
        if (i + 1 >= argc) return "option '" + full + "' requires an argument";
        Set(*option, argv[++i], o);
      } else {
        Set(*option, "", o);
      }
    } else {
      // A cluster of short options; one that takes a value ends it.
      for (std::size_t k = 1; k < arg.size(); ++k) {
        const LongOption* option = FindShort(arg[k]);
        if (!option) return std::string("invalid option -- '") + arg[k] + "'";
        if (option->takes == Takes::Nothing || (option->takes == Takes::OptionalValue && k + 1 == arg.size())) {
          Set(*option, "", o);
          continue;
        }
        if (k + 1 < arg.size() || option->takes == Takes::OptionalValue) {
          Set(*option, arg.substr(k + 1), o);
        } else {
          if (i + 1 >= argc) return std::string("option requires an argument -- '") + arg[k] + "'";
          Set(*option, argv[++i], o);
        }
        break;
      }
    }
  }
  if (o.help || o.version) return "";
  if (operands.empty()) return "missing image operand";
  if (operands.size() > 1) return "extra operand '" + operands[1] + "'";
  o.image = operands[0];
  return "";
}

const char* const HelpText =
    "Usage: mcs48sim [OPTION]... IMAGE\n"
    "Run an MCS-48 or UPI-41A program image (Intel HEX or binary) in an\n"
    "instruction-set simulator, and check what it left behind.\n"
    "\n"
    "  -d, --device NAME      8048 (default), 8049, 8050, 8035, 8039, 8040, 8748,\n"
    "                         8749, 8041a, 8741a, 8042 or 8742\n"
    "      --symbols FILE     the linker's symbol file (NAME EQU 0ABCH lines)\n"
    "  -c, --cycles N         stop at the first instruction boundary at or after\n"
    "                         N machine cycles (default 100000000)\n"
    "  -u, --until ADDR       stop when the program counter reaches ADDR\n"
    "      --steps N          stop after N instructions\n"
    "      --clock HZ         crystal frequency for TIME in the dump (default 6000000)\n"
    "  -t, --trace[=FILE]     one line per instruction, to FILE or standard output\n"
    "      --pin PIN=LEVEL@CYCLE\n"
    "                         drive T0, T1, INT (active low), P1, P2 or BUS from a\n"
    "                         machine cycle on; repeatable\n"
    "      --host EVENT       UPI parts: DATA=BYTE@CYCLE, CMD=BYTE@CYCLE or READ@CYCLE;\n"
    "                         repeatable\n"
    "      --expect NAME=VALUE\n"
    "                         check a value at the stop (A=12H, R3=5, RAM[20H]=7,\n"
    "                         XRAM[10H]=1, P1=0FEH, PC=LOOP, C=1, CYCLES=1234, ...);\n"
    "                         repeatable\n"
    "      --dump             print the final state on standard output\n"
    "      --disassemble      print the image as a listing and exit\n"
    "  -h, --help             print this help and exit\n"
    "      --version          print the version and exit\n"
    "\n"
    "Numbers are written 0x7FF, 7FFH or 2047, or as a name from --symbols.\n"
    "Exit status: 0 the run stopped as asked and every expectation held;\n"
    "1 an expectation failed, the --until address was not reached, or the\n"
    "program hit an opcode the part does not have; 2 a wrong command line or\n"
    "an unreadable or malformed image.\n";

}  // namespace sim

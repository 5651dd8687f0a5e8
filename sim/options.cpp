// The command line of mcs48sim.
#include "sim/options.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "cli/command_line.h"

namespace sim {
namespace {

using cli::Takes;

//  short  long           argument
constexpr cli::Option OptionForms[] = {
    {'d', "device",      Takes::Argument},
    {0,   "symbols",     Takes::Argument},
    {'c', "cycles",      Takes::Argument},
    {'u', "until",       Takes::Argument},
    {0,   "steps",       Takes::Argument},
    {0,   "clock",       Takes::Argument},
    {'t', "trace",       Takes::OptionalArgument},
    {0,   "pin",         Takes::Argument},
    {0,   "host",        Takes::Argument},
    {0,   "stimulus",    Takes::Argument},
    {0,   "expect",      Takes::Argument},
    {0,   "vcd",         Takes::Argument},
    {0,   "dump",        Takes::Nothing},
    {0,   "disassemble", Takes::Nothing},
    {'x', "command",     Takes::Argument},
    {'i', "interactive", Takes::Nothing},
    {'h', "help",        Takes::Nothing},
    {0,   "version",     Takes::Nothing},
};

// Notes one option; every value is checked later, once the symbols are read.
void Set(const cli::Option& option, const std::string& value, Options& o) {
  // The long name serves as the key for short forms too: -d and --device share one row of
  // OptionForms, and the row is what arrives here. The string_view makes the == below compare
  // characters, not pointers.
  const std::string_view name = option.longName;
  // The chain has no final else, so a row added to OptionForms needs a branch here with the same
  // spelling, or its value is dropped without a message. Plain assignments keep the last value
  // given: after "-c 10 -c 20", cycles holds "20". The push_back branches keep each one, in the
  // order of the calls. The trace branch joins two assignments with a comma so that both stay
  // under its condition; the separate flag is needed because the file name is optional.
  if (name == "device") o.device = value;
  else if (name == "symbols") o.symbols = value;
  else if (name == "cycles") o.cycles = value;
  else if (name == "until") o.until = value;
  else if (name == "steps") o.steps = value;
  else if (name == "clock") o.clock = value;
  else if (name == "trace") o.trace = true, o.traceFile = value;
  else if (name == "pin") o.pins.push_back(value);
  else if (name == "host") o.hosts.push_back(value);
  else if (name == "stimulus") o.stimulusFiles.push_back(value);
  else if (name == "vcd") o.vcdFile = value;
  else if (name == "expect") o.expects.push_back(value);
  else if (name == "dump") o.dump = true;
  else if (name == "disassemble") o.disassemble = true;
  else if (name == "command") o.commandFiles.push_back(value);
  else if (name == "interactive") o.interactive = true;
  else if (name == "help") o.help = true;
  else if (name == "version") o.version = true;
}

}  // namespace

// Returns an empty string on success and otherwise the message to show. Success does not imply an
// image: after --help or --version o.image is left untouched, so a caller has to look at those two
// flags first. For "-d 8049 a.hex", device becomes "8049", image becomes "a.hex" and the result is
// "". On an error, o may already hold the options noted before it.
std::string ParseOptions(int argc, char** argv, Options& o) {
  // The return type is spelled out because a bare nullopt would otherwise be deduced as
  // std::nullopt_t, which cannot carry a message. Capturing o by reference lets the options land
  // directly in the caller's object.
  auto set = [&o](const cli::Option& option, const std::string& value) -> std::optional<std::string> {
    Set(option, value, o);
    // No value is refused at this stage, so a malformed number passes through as text.
    return std::nullopt;
  };
  // The words after the program's name (a caller may give none, not even the name).
  const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  cli::ParsedWords words = cli::ParseOptions(arguments, OptionForms, cli::Abbreviations::Allowed, set);
  // A problem with the words wins over --help, since it is tested first.
  if (words.problem) return *words.problem;
  // Comes before the operand checks so that "mcs48sim --help" succeeds without an image.
  if (o.help || o.version) return "";
  if (words.operands.empty()) return "missing image operand";
  // Only the first surplus word is named: "a.hex b.hex c.hex" reports 'b.hex'.
  if (words.operands.size() > 1) return "extra operand '" + words.operands[1] + "'";
  o.image = words.operands[0];
  return "";
}

// Adjacent literals join into one string, so each piece needs its own \n. The option list and the
// defaults quoted here are plain text, tied to nothing in the code: a change to OptionForms or to
// a default has to be repeated by hand.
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
    "      --clock HZ         crystal frequency for TIME and --vcd (default 6000000)\n"
    "  -t, --trace[=FILE]     one line per instruction, to FILE or standard output\n"
    "      --pin PIN=LEVEL@CYCLE\n"
    "                         drive T0, T1, INT (active low), P1, P2 or BUS from a\n"
    "                         machine cycle on; repeatable\n"
    "      --host EVENT       UPI parts: DATA=BYTE@CYCLE, CMD=BYTE@CYCLE or READ@CYCLE;\n"
    "                         repeatable\n"
    "      --stimulus FILE    --pin and --host events from FILE, one a line\n"
    "                         (T0=1@500, DATA=41H@200; ';' starts a comment);\n"
    "                         repeatable\n"
    "      --vcd FILE         write the pins and ports over time to FILE as a\n"
    "                         value change dump for a waveform viewer\n"
    "      --expect NAME=VALUE\n"
    "                         check a value at the stop (A=12H, R3=5, RAM[20H]=7,\n"
    "                         XRAM[10H]=1, P1=0FEH, PC=LOOP, C=1, CYCLES=1234, ...);\n"
    "                         repeatable\n"
    "      --dump             print the final state on standard output\n"
    "      --disassemble      print the image as a listing and exit\n"
    "  -x, --command FILE     run the debugger's commands of FILE (- for standard\n"
    "                         input), then exit with the run's status (2 for a\n"
    "                         wrong command); repeatable\n"
    "  -i, --interactive      debug at the prompt (mcs48sim), stopped before the\n"
    "                         first instruction; 'help' lists the commands\n"
    "  -h, --help             print this help and exit\n"
    "      --version          print the version and exit\n"
    "\n"
    "Numbers are written 0x7FF, 7FFH or 2047, or as a name from --symbols.\n"
    "Exit status: 0 the run stopped as asked and every expectation held;\n"
    "1 an expectation failed, the --until address was not reached, or the\n"
    "program hit an opcode the part does not have (or, on a UPI part, a fetch\n"
    "beyond its ROM); 2 a wrong command line, or an unreadable or malformed\n"
    "image or symbol file.\n";

}  // namespace sim

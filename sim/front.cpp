// mcs48sim's front: reads the command line, loads the image and the
// symbols, runs the machine, and reports the trace, the dump and the
// expectations.
#include "sim/front.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/hex.h"
#include "cli/input_file.h"
#include "cli/output_file.h"
#include "sim/debugger.h"
#include "sim/disasm.h"
#include "sim/image.h"
#include "sim/machine.h"
#include "sim/options.h"
#include "sim/report.h"
#include "sim/setup.h"
#include "sim/symbols.h"
#include "sim/vcd.h"
#include "sim/watched.h"

namespace sim {
namespace {

// Turns the option texts into one Setup, loads the image, and then takes one of three ways: a
// listing, a debugger session or a single simulated run. Symbols are loaded first, since a number
// may be given as a name, and the part is found before pins, host events and expectations, whose
// checks depend on it. The parsers hand back a problem as text, "" meaning success, and the first
// problem ends the program. Simulate resets the machine, schedules the sorted stimuli and runs,
// then reports; an unexpected end or a failed expectation makes its status 1, a file problem 2.
int UsageError(const std::string& problem) { return cli::UsageError("mcs48sim", problem); }

// Returns the status as well as printing, so a caller can report and leave in one statement. The 2
// stays distinct from the 1 with which Simulate reports a bad end or a failed expectation.
int FileError(const std::string& problem) {
  std::fprintf(stderr, "mcs48sim: error: %s\n", problem.c_str());
  return 2;
}

// The exit status after --help or --version, whose write failed with `error` (or 0).
int Printed(int error) {
  return error == 0 ? 0 : FileError(std::string("standard output: cannot write: ") + std::strerror(error));
}

}  // namespace

// A number is tried first, so a symbol whose name also reads as a number is not looked up. The
// name stays empty for a literal; EndMessage and CheckExpectations use that to choose between
// printing digits and printing the symbol.
std::optional<Number> Resolve(std::string_view text, const Symbols& symbols) {
  if (const auto value = ParseNumber(text)) return Number{*value, ""};
  if (const auto value = symbols.ValueOf(text)) return Number{*value, std::string(text)};
  return std::nullopt;
}

namespace {

// The number of an option, at most `limit`; "" or the problem.
std::string Convert(const std::string& text, const char* option, std::uint64_t limit, const Symbols& symbols,
                    Number& out) {
  const auto number = Resolve(text, symbols);
  // An unreadable text and a value over the limit give the same message, and `out` is left as it
  // was in both cases.
  if (!number || number->value > limit) return "invalid value '" + text + "' for " + option;
  out = *number;
  return "";
}

// The largest value a quantity can hold.
std::uint64_t Largest(const Quantity& q) {
  // The kinds with a range of their own are settled before the digit count is looked at; of the
  // rest, one digit means a flag of 0 or 1 and anything else a byte. ParseExpect uses the result
  // both as the limit and in its message.
  if (q.kind == Quantity::Kind::Cycles) return UINT64_MAX;
  if (q.kind == Quantity::Kind::Pc) return 0xFFF;
  if (q.kind == Quantity::Kind::Sp) return 7;
  if (q.kind == Quantity::Kind::Expander) return 0xF;
  return q.digits == 1 ? 1 : 0xFF;
}

}  // namespace

// Without `now` the text must end in @CYCLE; with it the text is only PIN=LEVEL and the event is
// due at that cycle. `setup.part` must be set already. `out` is written only on success.
std::string ParsePin(const std::string& text, const Setup& setup, Stimulus& out, std::optional<std::uint64_t> now) {
  // `limit` is the highest level accepted, 1 for a single line and FFH for a port; `onUpi` is
  // false for the pins a UPI part lacks.
  struct PinName {
    std::string_view name;
    Stimulus::Kind kind;
    std::uint8_t limit;
    bool onUpi;
  };
  static constexpr PinName Pins[] = {
      {"T0", Stimulus::Kind::T0, 1, true},      {"T1", Stimulus::Kind::T1, 1, true},
      {"INT", Stimulus::Kind::Int, 1, false},   {"P1", Stimulus::Kind::P1, 0xFF, true},
      {"P2", Stimulus::Kind::P2, 0xFF, true},   {"BUS", Stimulus::Kind::Bus, 0xFF, false},
  };
  const std::string bad = now ? "invalid pin '" + text + "' (PIN=LEVEL, PIN one of T0, T1, INT, P1, P2, BUS)"
                              : "invalid --pin '" + text + "' (PIN=LEVEL@CYCLE, PIN one of T0, T1, INT, P1, P2, BUS)";
  // The last '@' separates the cycle. With `now` the end of the text stands in for it, so the same
  // arithmetic cuts out the level: in "P1=1@200" `equals` is 2 and `at` is 4, which leaves one
  // character, "1".
  const std::size_t equals = text.find('='), at = now ? text.size() : text.rfind('@');
  // An '@' before the '=', as in "P1@5=1", has to be refused here: the length at - equals - 1 used
  // below is unsigned and would wrap to a huge count.
  if (equals == std::string::npos || at == std::string::npos || at < equals) return bad;
  std::string name = text.substr(0, equals);
  // The table holds capitals, so the typed name is raised to match. The cast matters because
  // toupper is undefined for a negative char.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto pin = std::find_if(std::begin(Pins), std::end(Pins), [&](const PinName& p) { return p.name == name; });
  if (pin == std::end(Pins)) return bad;
  // Tested after the table lookup, so that a real pin the part lacks gets its own message and a
  // misspelt one gets the general form.
  if (setup.part->set == InstructionSet::Upi41 && !pin->onUpi)
    return "the " + std::string(setup.part->name) + " has no " + name + " pin";
  const auto level = Resolve(text.substr(equals + 1, at - equals - 1), setup.symbols);
  const auto cycle = now ? Number{*now, ""} : Resolve(text.substr(at + 1), setup.symbols);
  // The limit check also keeps the cast to a byte below from losing bits: T0=2 stops here, as does
  // a port level of 100H.
  if (!level || level->value > pin->limit || !cycle) return bad;
  out = {cycle->value, pin->kind, static_cast<std::uint8_t>(level->value)};
  return "";
}

// Takes `now` as ParsePin does. The part is checked before the syntax, so on a part without a host
// interface even a malformed event is answered with the list of UPI parts.
std::string ParseHost(const std::string& text, const Setup& setup, Stimulus& out, std::optional<std::uint64_t> now) {
  if (setup.part->set != InstructionSet::Upi41)
    return std::string(now ? "host" : "--host") + " needs a UPI part (8041A, 8741A, 8042, 8742), not the " +
           std::string(setup.part->name);
  const std::string bad = now ? "invalid host event '" + text + "' (DATA=BYTE, CMD=BYTE or READ)"
                              : "invalid --host '" + text + "' (DATA=BYTE@CYCLE, CMD=BYTE@CYCLE or READ@CYCLE)";
  const std::size_t at = now ? text.size() : text.rfind('@');
  if (at == std::string::npos) return bad;
  const auto cycle = now ? Number{*now, ""} : Resolve(text.substr(at + 1), setup.symbols);
  std::string event = text.substr(0, at);
  // Only this copy is raised to capitals, for comparing the keywords. The byte is cut from the
  // original text further down, so a symbol name in it keeps its case.
  for (char& c : event) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!cycle) return bad;
  // READ carries no value and must match whole; "READ=1" falls through and is refused as neither
  // DATA= nor CMD=.
  if (event == "READ") {
    out = {cycle->value, Stimulus::Kind::HostRead, 0};
    return "";
  }
  const bool data = event.rfind("DATA=", 0) == 0, command = event.rfind("CMD=", 0) == 0;
  if (!data && !command) return bad;
  // Skips the 5 characters of "DATA=" or the 4 of "CMD=". In "CMD=7@90" `at` is 5, so one
  // character from position 4 is taken, "7".
  const auto byte = Resolve(text.substr(data ? 5 : 4, at - (data ? 5 : 4)), setup.symbols);
  if (!byte || byte->value > 0xFF) return bad;
  out = {cycle->value, data ? Stimulus::Kind::HostData : Stimulus::Kind::HostCommand,
         static_cast<std::uint8_t>(byte->value)};
  return "";
}

// `out.name` is filled before the lookup, so after a failure `out` may be half written and has to
// be dropped, as Prepare does. `what` names the source of the text in the messages.
std::string ParseExpect(const std::string& text, const Setup& setup, Expectation& out, std::string_view what) {
  const std::string quoted = std::string(what) + " '" + text + "'";
  const std::size_t equals = text.find('=');
  const std::string bad = "invalid " + quoted + " (NAME=VALUE)";
  if (equals == std::string::npos) return bad;
  out.name = text.substr(0, equals);
  const auto quantity = FindQuantity(out.name, *setup.part, &setup.symbols);
  if (!quantity) {
    // A name known to belong to other parts gets that explanation; only when there is none is the
    // name called unknown.
    const std::string missing = MissingOnPart(out.name, *setup.part, &setup.symbols);
    return !missing.empty() ? missing : "unknown name '" + out.name + "' in " + quoted;
  }
  out.quantity = *quantity;
  const std::string given = text.substr(equals + 1);
  const auto value = Resolve(given, setup.symbols);
  if (!value) return bad;
  // A value the quantity cannot hold could not match after any run, so it is refused now: PC takes
  // at most FFFH, and 1000H fails here.
  if (value->value > Largest(*quantity))
    return "value '" + given + "' is out of range for " + out.name + " (at most " +
           ShowValue(*quantity, Largest(*quantity)) + ") in " + quoted;
  // Keeps the symbol name along with the value, so that a mismatch can be reported in the words
  // the user gave.
  out.expected = *value;
  return "";
}

namespace {

// Works out the setup from the options; "" or a command-line problem.
std::string Prepare(const Options& o, Setup& setup) {
  // Must come first: the pin, host and expectation parsers below dereference `setup.part`.
  setup.part = FindPart(o.device);
  if (!setup.part)
    return "device '" + o.device + "' is not supported (8048, 8049, 8050, 8035, 8039, 8040, 8748, 8749, " +
           "8041a, 8741a, 8042, 8742)";
  Number number{0, ""};
  if (auto problem = Convert(o.cycles, "--cycles", UINT64_MAX, setup.symbols, number); !problem.empty()) return problem;
  setup.limits.cycles = number.value;
  // An empty text means the option was not given, and the limit stays as Setup had it; the same
  // holds for --until.
  if (!o.steps.empty()) {
    if (auto problem = Convert(o.steps, "--steps", UINT64_MAX, setup.symbols, number); !problem.empty()) return problem;
    setup.limits.steps = number.value;
  }
  if (!o.until.empty()) {
    if (auto problem = Convert(o.until, "--until", 0xFFF, setup.symbols, setup.until); !problem.empty()) return problem;
    // The target is kept twice: as a plain int for the run's comparison with pc, where a negative
    // value means no target, and with its name in `setup.until` for EndMessage.
    setup.limits.until = static_cast<int>(setup.until.value);
  }
  if (auto problem = Convert(o.clock, "--clock", UINT64_MAX, setup.symbols, number); !problem.empty()) return problem;
  // Convert checks only the upper limit, so a zero clock gets through it and is refused here with
  // the same wording.
  if (number.value == 0) return "invalid value '" + o.clock + "' for --clock";
  setup.clock = number.value;
  for (const std::string& pin : o.pins) {
    Stimulus s{};
    if (auto problem = ParsePin(pin, setup, s); !problem.empty()) return problem;
    setup.stimuli.push_back(s);
  }
  // Host events go in after all the pins, whatever their order on the command line. As the later
  // sort is stable, a pin change and a host event of one cycle are applied in that order.
  for (const std::string& host : o.hosts) {
    Stimulus s{};
    if (auto problem = ParseHost(host, setup, s); !problem.empty()) return problem;
    setup.stimuli.push_back(s);
  }
  for (const std::string& expect : o.expects) {
    Expectation e{};
    if (auto problem = ParseExpect(expect, setup, e); !problem.empty()) return problem;
    setup.expectations.push_back(e);
  }
  return "";
}

// One event of a stimulus file, written as --pin or --host takes it: DATA=,
// CMD= and READ@ are the host's, anything else a pin's. "" or the problem.
std::string ParseEvent(const std::string& text, const Setup& setup, Stimulus& out) {
  // The name ends at the first '=' or '@', whichever comes first: "t0=1@5" gives T0 and "read@5"
  // gives READ. With neither, the whole text is the name, and the chosen parser reports what is
  // wrong.
  std::string name = text.substr(0, text.find_first_of("=@"));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name == "DATA" || name == "CMD" || name == "READ") return ParseHost(text, setup, out);
  return ParsePin(text, setup, out);
}

// Adds the events of a stimulus file: one a line, ';' starts a comment,
// blank lines allowed. False with `error` set at an unreadable file or a
// wrong line.
bool ReadStimulusFile(const std::string& path, const Setup& setup, std::vector<Stimulus>& events, std::string& error) {
  // Regular files only, and bounded as a symbol file: a pipe may wait for
  // its writer for ever, a device such as /dev/zero never ends.
  const std::optional<std::string> text = cli::ReadTextFile(path, "stimulus file", error);
  if (!text) return false;
  std::istringstream in(*text);
  std::string line;
  // The count goes up in the loop header, so lines skipped by `continue` are counted too and an
  // error names the line as an editor shows it.
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    line = line.substr(0, line.find(';'));
    // '\r' counts as white space, so files with CR LF line ends read the same.
    const std::size_t first = line.find_first_not_of(" \t\r"), last = line.find_last_not_of(" \t\r");
    if (first == std::string::npos) continue;
    Stimulus s{};
    if (const std::string problem = ParseEvent(line.substr(first, last - first + 1), setup, s); !problem.empty()) {
      error = path + ":" + std::to_string(number) + ": " + problem;
      return false;
    }
    events.push_back(s);
  }
  return true;
}

// Puts the events of the stimulus files before those of the command line
// and sorts all by cycle. Events of one cycle are applied in that order:
// the files' as given, line by line, then the command line's, so that the
// command line has the last word.
bool MergeStimuli(const Options& o, Setup& setup, std::string& error) {
  // Events gather here first, so a bad file leaves `setup.stimuli` untouched.
  std::vector<Stimulus> events;
  for (const std::string& path : o.stimulusFiles) {
    if (!ReadStimulusFile(path, setup, events, error)) return false;
  }
  setup.stimuli.insert(setup.stimuli.begin(), events.begin(), events.end());
  // The machine looks only at the next event and stops at the first one not yet due, so an event
  // out of order would hold back those behind it. A sort that is not stable could swap events of
  // one cycle.
  std::stable_sort(setup.stimuli.begin(), setup.stimuli.end(),
                   [](const Stimulus& x, const Stimulus& y) { return x.cycle < y.cycle; });
  return true;
}

// The text of the listing line at `address`. A two-byte instruction at the
// end of a 2K bank (7FFH, 0FFFH) takes its second byte from the start of the
// bank, as sequential fetch does; the assembler would place that byte at the
// next linear address, so the line is the opcode as DB with what the chip
// runs in a comment, and the listing still assembles to the image.
std::string ListingText(const Image& image, const Part& part, std::uint32_t address, bool pair,
                        const Symbols* names) {
  const std::uint8_t op = image.bytes[address];
  const OpcodeRow& row = Opcode(part.set, op);
  // With `pair` false the second byte is passed as 0, which serves here only opcodes that stand
  // alone or are no instruction.
  if (!row.pattern || row.bytes == 1 || pair)
    return Disassemble(part.set, static_cast<std::uint16_t>(address), op, pair ? image.bytes[address + 1] : 0, names);
  const std::uint16_t next = NextAddress(static_cast<std::uint16_t>(address));
  std::string text = "DB " + cli::HexNumber(op, 2);
  // If the next address is simply the following one, the second byte is missing from the image
  // rather than wrapped, and there is nothing to add to the DB. The same goes for a wrapped
  // address the file did not load.
  if (next == address + 1 || !image.loaded[next]) return text;
  return text + "  ; runs as " + Disassemble(part.set, static_cast<std::uint16_t>(address), op, image.bytes[next], names) +
         ", the second byte from " + cli::HexNumber(next, 3);
}

// The listing of --disassemble: every loaded instruction, address, bytes and text.
void PrintListing(const Image& image, const Part& part, const Symbols* names) {
  for (std::uint32_t address = 0; address < image.end;) {
    if (!image.loaded[address]) {
      ++address;
      continue;
    }
    const std::uint8_t op = image.bytes[address];
    const OpcodeRow& row = Opcode(part.set, op);
    // At 7FFH NextAddress gives 000H, not 800H, so the opcode is listed alone and 800H starts a
    // line of its own. The test against `image.end` comes before the `loaded` lookup and keeps its
    // index inside the 4K.
    const bool pair = row.pattern && row.bytes == 2 && NextAddress(static_cast<std::uint16_t>(address)) == address + 1 &&
                      address + 1 < image.end && image.loaded[address + 1];
    const std::string bytes = pair ? cli::Hex(op, 2) + " " + cli::Hex(image.bytes[address + 1], 2) : cli::Hex(op, 2);
    std::printf("%03X %-5s  %s\n", address, bytes.c_str(), ListingText(image, part, address, pair, names).c_str());
    address += pair ? 2 : 1;
  }
}

}  // namespace

// The text does more than inform: Simulate turns a non-empty message into exit status 1, so an end
// that counts as normal must give "".
std::string EndMessage(const Machine& m, RunEnd end, const Setup& setup) {
  switch (end) {
    case RunEnd::UnknownOpcode:
      // The machine stops before executing such an opcode, so pc still points at it.
      return "opcode " + cli::HexNumber(m.rom[m.pc], 2) + " at " + cli::HexNumber(m.pc, 4) +
             " is not an instruction of the " + std::string(m.part->name);
    case RunEnd::BeyondRom:
      // pc may still be inside the ROM, at its last byte, when the second byte is what lies
      // beyond. With a 1K ROM and pc at 3FFH the larger value, 400H, is the address reported.
      return "fetch at " + cli::HexNumber(std::max<unsigned>(m.pc, m.part->romSize), 4) + " beyond the " +
             std::to_string(m.part->romSize / 1024) + "K ROM of the " + std::string(m.part->name);
    case RunEnd::Cycles:
    case RunEnd::Steps:
      // Running out of cycles or steps is a failure only when a --until address was set and not
      // reached.
      if (setup.limits.until < 0) return "";
      return "stopped at PC=" + cli::HexNumber(m.pc, 4) + " after " + std::to_string(m.cycles) +
             " cycles without reaching " +
             (setup.until.name.empty() ? cli::HexNumber(setup.until.value, 4) : setup.until.name);
    case RunEnd::Until:
    case RunEnd::Breakpoint:
    case RunEnd::Watch:
    case RunEnd::Interrupted: return "";
  }
  return "";
}

// Goes through the whole list instead of stopping at the first mismatch, so one run reports them
// all. An empty list holds.
bool CheckExpectations(const Machine& m, const std::vector<Expectation>& expectations) {
  bool held = true;
  for (const Expectation& e : expectations) {
    const std::uint64_t got = ValueOf(m, e.quantity);
    if (got == e.expected.value) continue;
    held = false;
    const std::string expected = e.expected.name.empty() ? ShowValue(e.quantity, e.expected.value) : e.expected.name;
    std::fprintf(stderr, "expected %s=%s, got %s\n", e.name.c_str(), expected.c_str(),
                 ShowValue(e.quantity, got).c_str());
  }
  return held;
}

namespace {

// A UPI part has no external program memory: its image must fit the ROM.
std::string FitsPart(const Image& image, const Part& part) {
  // `end` is one past the last loaded address, so an image with `end` equal to the ROM size still
  // fits. For a 1K ROM, 401H is too much and the message names 400H.
  if (part.set != InstructionSet::Upi41 || image.end <= part.romSize) return "";
  return "the image reaches " + cli::HexNumber(image.end - 1, 4) + ", beyond the " +
         std::to_string(part.romSize / 1024) + "K ROM of the " + std::string(part.name);
}

int Simulate(const Options& options, const Setup& setup, const Image& image) {
  const Symbols* names = setup.symbols.entries.empty() ? nullptr : &setup.symbols;
  auto machine = std::make_unique<Machine>();
  Machine& m = *machine;
  // The ROM is filled before Reset, which carries over only the ROM; Schedule has to follow it, or
  // the stimuli would be cleared. The machine keeps pointers into `setup.stimuli`, so that vector
  // must not change during the run.
  m.rom = image.bytes;
  Reset(m, *setup.part);
  Schedule(m, setup.stimuli.data(), setup.stimuli.data() + setup.stimuli.size());
  RunResult result{};
  RunOutputs outputs;
  if (!options.vcdFile.empty()) {
    if (const std::string problem = outputs.StartVcd(options.vcdFile, m, setup.clock); !problem.empty())
      return FileError(problem);
  }
  if (options.trace) {
    if (const std::string problem = outputs.StartTrace(options.traceFile); !problem.empty()) return FileError(problem);
  }
  // Only a run with an output to feed goes through RunWatched; otherwise the plain Run loop does
  // the work. A failed write to the trace ends with status 2, before any dump or expectation.
  if (outputs.Watching()) {
    std::string failure;
    result = RunWatched(m, setup.limits, outputs, names, failure);
    if (!failure.empty()) return FileError(failure);
    if (const std::string problem = outputs.EndTrace(); !problem.empty()) return FileError(problem);
  } else {
    result = Run(m, setup.limits);
  }
  if (const std::string problem = outputs.EndVcd(m); !problem.empty()) return FileError(problem);
  const std::string message = EndMessage(m, result.end, setup);
  if (!message.empty()) std::fprintf(stderr, "mcs48sim: %s\n", message.c_str());
  if (options.dump) std::fputs(Dump(m, setup.clock).c_str(), stdout);
  const bool held = CheckExpectations(m, setup.expectations);
  // Flushed before the status is decided, since buffered output may fail only now; ferror also
  // catches a failure of an earlier write.
  std::fflush(stdout);
  if (std::ferror(stdout)) return FileError(std::string("standard output: cannot write: ") + std::strerror(errno));
  return message.empty() && held ? 0 : 1;
}

}  // namespace

// Each stage returns at its first problem: UsageError for what the command line says, FileError
// for what a file holds or cannot do.
int Main(int argc, char** argv) {
  Options options;
  if (const std::string problem = ParseOptions(argc, argv, options); !problem.empty()) return UsageError(problem);
  if (options.help) return Printed(cli::PrintHelp(HelpText));
  if (options.version) return Printed(cli::PrintVersion("mcs48sim"));
  Setup setup;
  std::string error;
  if (!options.symbols.empty() && !LoadSymbols(options.symbols, setup.symbols, error)) return FileError(error);
  if (const std::string problem = Prepare(options, setup); !problem.empty()) return UsageError(problem);
  // Needs the part and symbols that Prepare and LoadSymbols put in `setup`, and the command line's
  // events already there, as it inserts the files' events before them.
  if (!MergeStimuli(options, setup, error)) return FileError(error);
  auto image = std::make_unique<Image>();
  if (!LoadImage(options.image, *image, error)) return FileError(error);
  if (const std::string problem = FitsPart(*image, *setup.part); !problem.empty())
    return FileError(options.image + ": " + problem);
  // A listing returns before OutputClash and the run, so the image is only read, not executed.
  if (options.disassemble) {
    PrintListing(*image, *setup.part, setup.symbols.entries.empty() ? nullptr : &setup.symbols);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
      return FileError(std::string("standard output: cannot write: ") + std::strerror(errno));
    return 0;
  }
  if (const std::string problem = OutputClash(options); !problem.empty()) return UsageError(problem);
  // Command files alone are enough to start the debugger, even without the interactive option.
  if (options.interactive || !options.commandFiles.empty()) return Debug(options, setup, *image);
  return Simulate(options, setup, *image);
}

}  // namespace sim

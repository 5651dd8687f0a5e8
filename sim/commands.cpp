// The debugger's command table, its parsing and the commands that look at
// or change the session; the commands that run the machine hand over to
// Resume.
#include "sim/commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cli/hex.h"
#include "sim/debugger.h"
#include "sim/disasm.h"

namespace sim {
namespace {

// Turns a typed debugger line into an action on the session. Execute has ParseCommand resolve the
// line against Table, by name, alias or unambiguous prefix, and then calls that entry's function
// with the trimmed rest of the line. The functions print their results on standard output and
// return the text of a problem, empty when there is none; those that run the machine pass back
// what Resume returns. Breakpoints and watches draw their numbers from one counter in the Session,
// and breakAt counts the breakpoints at an address, so it must change together with their list.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string> Words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// NAME=VALUE may be written with blanks around the '='.
std::string WithoutBlanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

std::string_view FirstWord(std::string_view name) { return name.substr(0, name.find(' ')); }
// Empty for a one-word name, which is how ParseCommand and Help tell "step" from a two-part name
// such as "info registers".
std::string_view SecondWord(std::string_view name) {
  const std::size_t blank = name.find(' ');
  return blank == std::string_view::npos ? std::string_view{} : name.substr(blank + 1);
}

// A count of instructions, lines or bytes: `fallback` when not given.
bool Count(const Session& s, const std::string& text, std::uint64_t fallback, std::uint64_t& out) {
  if (text.empty()) {
    out = fallback;
    return true;
  }
  // The symbols are passed too, so a name can serve as a count. No upper limit is set here;
  // Examine clips the value itself.
  const auto number = Resolve(text, s.setup.symbols);
  if (!number) return false;
  out = number->value;
  return true;
}

// A program address: a number or a name, below 1000H.
bool Location(const Session& s, const std::string& text, std::uint16_t& out) {
  const auto number = Resolve(text, s.setup.symbols);
  // Keeps the address within 12 bits, so the cast below loses nothing and Break can use it as an
  // index into breakAt. 0FFFH passes, 1000H is refused.
  if (!number || number->value > 0xFFF) return false;
  out = static_cast<std::uint16_t>(number->value);
  return true;
}

// step and next: a count, then the run.
std::string Advance(Session& s, const std::string& arguments, Goal goal) {
  std::uint64_t count = 1;
  if (!Count(s, arguments, 1, count)) return "invalid count '" + arguments + "'";
  return Resume(s, goal, count);
}

std::string Break(Session& s, const std::string& arguments) {
  std::uint16_t address = 0;
  if (!Location(s, arguments, address)) return "invalid location '" + arguments + "'";
  const int number = s.nextNumber++;
  s.breakpoints.push_back({number, address});
  // A count, not a flag, since the same address may be given twice: two breaks at 010H make it 2,
  // and deleting one leaves 1, so the other still holds.
  ++s.breakAt[address];
  std::printf("Breakpoint %d at %s\n", number, Place(s, address).c_str());
  return "";
}

std::string Delete(Session& s, const std::string& arguments) {
  // Clears both lists and the counts by address. nextNumber is left alone, so later breakpoints
  // and watches go on with fresh numbers.
  if (arguments.empty()) {
    s.breakpoints.clear();
    s.breakAt.fill(0);
    s.watches.clear();
    return "";
  }
  const auto number = ParseNumber(arguments);
  // One test serves both lists, as their entries each have a number member. Text that is no number
  // matches nothing and ends in the message below.
  const auto is = [&number](const auto& b) { return number && static_cast<std::uint64_t>(b.number) == *number; };
  const auto breakpoint = std::find_if(s.breakpoints.begin(), s.breakpoints.end(), is);
  if (breakpoint != s.breakpoints.end()) {
    // Must come before the erase, which invalidates the iterator the address is read through.
    --s.breakAt[breakpoint->address];
    s.breakpoints.erase(breakpoint);
    return "";
  }
  const auto watch = std::find_if(s.watches.begin(), s.watches.end(), is);
  if (watch == s.watches.end()) return "no breakpoint or watch '" + arguments + "'";
  s.watches.erase(watch);
  return "";
}

std::string InfoBreakpoints(Session& s, const std::string&) {
  if (s.breakpoints.empty() && s.watches.empty()) std::puts("No breakpoints or watches.");
  // In the order they were set: by number.
  auto b = s.breakpoints.begin();
  auto w = s.watches.begin();
  // Merges two lists that are each in ascending order: numbers are handed out rising, new entries
  // go to the end, and erasing keeps the order. Breakpoints 1 and 3 with watch 2 print as 1, 2, 3.
  while (b != s.breakpoints.end() || w != s.watches.end()) {
    if (w == s.watches.end() || (b != s.breakpoints.end() && b->number < w->number)) {
      std::printf("%-3d break %s\n", b->number, Place(s, b->address).c_str());
      ++b;
    } else {
      std::printf("%-3d watch %s\n", w->number, w->name.c_str());
      ++w;
    }
  }
  return "";
}

// The name of a watched quantity as the stop line writes it.
std::string WatchName(const std::string& given, const Quantity& q) {
  // A memory cell is named by its resolved index, so the name is the same however the address was
  // typed; other quantities keep the typed name in capitals.
  if (q.kind == Quantity::Kind::Ram) return "RAM[" + cli::HexNumber(q.index, 2) + "]";
  if (q.kind == Quantity::Kind::Xram) return "XRAM[" + cli::HexNumber(q.index, 2) + "]";
  return Upper(given);
}

std::string WatchCommand(Session& s, const std::string& arguments) {
  const std::string given = WithoutBlanks(arguments);
  const auto quantity = FindQuantity(given, *s.setup.part, &s.setup.symbols);
  if (!quantity) {
    // A reason tied to the part is preferred; the general message is the fallback when
    // MissingOnPart returns nothing.
    const std::string missing = MissingOnPart(given, *s.setup.part);
    return !missing.empty() ? missing : "cannot watch '" + arguments + "'";
  }
  if (quantity->kind == Quantity::Kind::Pc || quantity->kind == Quantity::Kind::Cycles)
    return "cannot watch " + Upper(given) + ": it changes with every instruction";
  const int number = s.nextNumber++;
  // The value is taken now, so the watch starts from the present state, the same value that is
  // printed below.
  s.watches.push_back({number, WatchName(given, *quantity), *quantity, ValueOf(s.m, *quantity)});
  const Watch& w = s.watches.back();
  std::printf("Watch %d: %s = %s\n", number, w.name.c_str(), ShowValue(w.quantity, w.value).c_str());
  return "";
}

std::string Continue(Session& s, const std::string&) { return Resume(s, Goal::Continue, 1); }
std::string StepCommand(Session& s, const std::string& arguments) { return Advance(s, arguments, Goal::Step); }
std::string Next(Session& s, const std::string& arguments) { return Advance(s, arguments, Goal::Next); }

// Runs until a return at the depth it starts at: the stack pointer alone
// cannot tell, as it is 0 again after eight nested calls.
std::string Finish(Session& s, const std::string&) {
  // Refused only when all three signs agree: with the stack pointer at 0, an interrupt in service
  // or a depth other than 0 still lets the command run.
  if ((s.m.psw & PswSP) == 0 && !s.m.inService && s.depth == 0) return "not in a subroutine: the stack is empty";
  return Resume(s, Goal::Finish, 1);
}

std::string InfoRegisters(Session& s, const std::string&) {
  const Machine& m = s.m;
  std::string line = "PC=" + cli::Hex(m.pc, 3) + " A=" + cli::Hex(m.a, 2) + " PSW=" + cli::Hex(m.psw, 2) +
                     " C=" + std::to_string((m.psw & PswC) != 0) + " F0=" + std::to_string((m.psw & PswF0) != 0) +
                     " F1=" + std::to_string(m.f1) + " BS=" + std::to_string((m.psw & PswBS) != 0);
  // Register bank 1 lies at RAM 24 to 31 and bank 0 at RAM 0 to 7, so R3 is read from RAM 27 or
  // RAM 3.
  const int bank = (m.psw & PswBS) ? 24 : 0;
  for (int r = 0; r < 8; ++r) line += " R" + std::to_string(r) + "=" + cli::Hex(m.ram[bank + r], 2);
  char time[40];
  // One machine cycle takes 15 clock periods: with a clock of 6000000 Hz, 400000 cycles give
  // 400000 * 15 / 6000000 = 1.000000 seconds. The casts to double keep the fraction that integer
  // division would drop.
  std::snprintf(time, sizeof time, "%.6f", static_cast<double>(m.cycles) * 15.0 / static_cast<double>(s.setup.clock));
  line += "\nSP=" + std::to_string(m.psw & PswSP) + " T=" + cli::Hex(m.t, 2) + " TF=" + std::to_string(m.tf) +
          " CYCLES=" + std::to_string(m.cycles) + " TIME=" + time;
  if (m.part->set == InstructionSet::Upi41)
    line += " DBBIN=" + cli::Hex(m.dbbIn, 2) + " DBBOUT=" + cli::Hex(m.dbbOut, 2) + " STS=" + cli::Hex(Status(m), 2);
  std::puts(line.c_str());
  return "";
}

// A code address by the nearest name at or below it: DELAY, LOOP+4.
std::string Near(const Session& s, std::uint16_t address) {
  // Stays null when there is no symbol table or no name lies at or below the address; the bare
  // number is returned then. Of several names with the same value the first entry wins, since only
  // a greater value replaces it.
  const Symbols::Entry* best = nullptr;
  if (s.names)
    for (const Symbols::Entry& e : s.names->entries)
      if (e.value <= address && (!best || e.value > best->value)) best = &e;
  std::string out = cli::HexNumber(address, 3);
  if (!best) return out;
  out += " " + best->name;
  // The offset is decimal: with LOOP at 100H, address 10AH gives LOOP+10.
  if (best->value != address) out += "+" + std::to_string(address - best->value);
  return out;
}

std::string Backtrace(Session& s, const std::string&) {
  const Machine& m = s.m;
  std::printf("#0  %s\n", Near(s, m.pc).c_str());
  // The stack pointer gives the next free level, so the innermost return address is one below it.
  // Levels take two bytes each from RAM 8 on: with SP at 2 the loop reads RAM 10 and 11, then 8
  // and 9.
  for (int level = (m.psw & PswSP) - 1, n = 1; level >= 0; --level, ++n) {
    const std::uint8_t low = m.ram[8 + 2 * level], high = m.ram[9 + 2 * level];
    // The low half of the second byte holds address bits 8 to 11; the high half holds saved PSW
    // bits and is masked off. High 53H and low 2AH give 32AH.
    std::printf("#%-2d %s\n", n, Near(s, static_cast<std::uint16_t>(((high & 0x0F) << 8) | low)).c_str());
  }
  return "";
}

std::string Examine(Session& s, const std::string& arguments) {
  const std::vector<std::string> words = Words(arguments);
  if (words.size() < 2 || words.size() > 3) return "usage: x SPACE ADDR [N], SPACE one of RAM, XRAM, CODE";
  const Machine& m = s.m;
  // Decides the spaces below: a UPI part has no XRAM to show and its CODE ends at its own ROM
  // size, while the others show 4096 bytes.
  const bool upi = m.part->set == InstructionSet::Upi41;
  const std::string space = Upper(words[0]);
  const std::uint8_t* bytes = nullptr;
  unsigned size = 0;
  int digits = 2;
  if (space == "RAM") bytes = m.ram.data(), size = m.part->ramSize;
  else if (space == "XRAM" && !upi) bytes = m.xram.data(), size = 256;
  else if (space == "CODE") bytes = m.rom.data(), size = upi ? m.part->romSize : 4096, digits = 3;
  else if (space == "XRAM") return "the " + std::string(m.part->name) + " has no external RAM";
  else return "unknown space '" + words[0] + "' (RAM, XRAM or CODE)";
  const auto address = Resolve(words[1], s.setup.symbols);
  // Besides refusing the address, this keeps size - address->value below from wrapping under zero.
  if (!address || address->value >= size)
    return "invalid address '" + words[1] + "' for " + space + " (0 to " + cli::HexNumber(size - 1, digits) + ")";
  std::uint64_t count = 16;
  if (words.size() == 3 && !Count(s, words[2], 16, count)) return "invalid count '" + words[2] + "'";
  // The count is clipped to what is left of the space before it is added, so a huge count cannot
  // overflow the sum. With 64 bytes of RAM, address 60 and count 16, end is 60 + min(16, 4) = 64.
  const std::uint64_t end = address->value + std::min<std::uint64_t>(count, size - address->value);
  for (std::uint64_t row = address->value; row < end; row += 16) {
    std::string line = space + " " + cli::Hex(row, digits) + ":";
    for (std::uint64_t a = row; a < std::min(end, row + 16); ++a) line += " " + cli::Hex(bytes[a], 2);
    std::puts(line.c_str());
  }
  return "";
}

std::string DisassembleCommand(Session& s, const std::string& arguments) {
  const std::vector<std::string> words = Words(arguments);
  if (words.size() > 2) return "usage: disassemble [LOC [N]]";
  const Machine& m = s.m;
  std::uint16_t address = m.pc;
  if (!words.empty() && !Location(s, words[0], address)) return "invalid location '" + words[0] + "'";
  std::uint64_t count = 10;
  if (words.size() == 2 && !Count(s, words[1], 10, count)) return "invalid count '" + words[1] + "'";
  for (std::uint64_t n = 0; n < count; ++n) {
    const std::uint8_t op = m.rom[address], second = m.rom[NextAddress(address)];
    const OpcodeRow& row = Opcode(m.part->set, op);
    // An opcode without a pattern is listed as one byte, so the listing goes on at the very next
    // address.
    const bool pair = row.pattern && row.bytes == 2;
    if (const std::string* name = s.names ? s.names->NameOf(address) : nullptr) std::printf("%s:\n", name->c_str());
    const std::string bytes = pair ? cli::Hex(op, 2) + " " + cli::Hex(second, 2) : cli::Hex(op, 2);
    std::printf("%03X %-5s  %s\n", address, bytes.c_str(),
                Disassemble(m.part->set, address, op, second, s.names).c_str());
    address = pair ? NextAddress(NextAddress(address)) : NextAddress(address);
  }
  return "";
}

std::string Set(Session& s, const std::string& arguments) {
  Expectation e;
  // Uses the NAME=VALUE parser that Expect uses too. With the blanks removed first, "A = 5" is
  // read as "A=5".
  if (std::string problem = ParseExpect(WithoutBlanks(arguments), s.setup, e, "set"); !problem.empty()) return problem;
  // Kept so that the flag is dropped only when the PC really moved; setting it to the value it
  // already has leaves atReportedStop as it was.
  const std::uint16_t pc = s.m.pc;
  if (!SetValue(s.m, e.quantity, e.expected.value)) return Upper(e.name) + " cannot be set";
  if (s.m.pc != pc) s.atReportedStop = false;  // the stop is left: a breakpoint there counts
  RefreshWatches(s);
  return "";
}

std::string Pin(Session& s, const std::string& arguments) {
  Stimulus event{};
  // The cycle count goes in as the present time, since the level is to apply from now on.
  if (std::string problem = ParsePin(WithoutBlanks(arguments), s.setup, event, s.m.cycles); !problem.empty())
    return problem;
  Drive(s, event);
  return "";
}

std::string Host(Session& s, const std::string& arguments) {
  Stimulus event{};
  if (std::string problem = ParseHost(WithoutBlanks(arguments), s.setup, event, s.m.cycles); !problem.empty())
    return problem;
  Drive(s, event);
  return "";
}

std::string Expect(Session& s, const std::string& arguments) {
  Expectation e;
  if (std::string problem = ParseExpect(WithoutBlanks(arguments), s.setup, e, "expect"); !problem.empty())
    return problem;
  std::fflush(stdout);  // the mismatch on standard error comes after what was printed before
  // A mismatch is not a problem with the command, so "" is still returned. failed is set here and
  // not cleared, so a later expect that holds does not undo it.
  if (!CheckExpectations(s.m, {e})) s.failed = true;
  return "";
}

// A trace file as --trace=FILE takes it: refused when it is an input or
// the VCD file, written through a temporary file.
std::string TraceOn(Session& s, const std::string& arguments) {
  // A copy, so that OutputClash judges the new file together with the session's other options
  // while s.options itself stays unchanged, even when the trace is refused.
  Options wanted = s.options;
  wanted.traceFile = arguments;
  if (std::string clash = OutputClash(wanted); !clash.empty()) return clash;
  return s.outputs.StartTrace(arguments);
}

std::string TraceOff(Session& s, const std::string&) { return s.outputs.EndTrace(); }

// Declared ahead because Table names Help and Help reads Table.
std::string Help(Session& s, const std::string& arguments);

std::string Quit(Session& s, const std::string&) {
  s.quit = true;
  return "";
}

//  name                alias   arguments         help
constexpr Command Table[] = {
    {"break",            "b",    "LOC",            "stop before the instruction at LOC, an address or a symbol", Break},
    {"delete",           "",     "[N]",            "delete breakpoint or watch N, or all of them", Delete},
    {"info breakpoints", "",     "",               "list the breakpoints and watches", InfoBreakpoints},
    {"watch",            "",     "NAME",           "stop after an instruction that changes NAME: RAM[A], P1, R3, ...",
                                                   WatchCommand},
    {"continue",         "c",    "",               "run to a breakpoint, a watch, a limit of the command line or a "
                                                   "stop of the chip", Continue},
    {"step",             "s",    "[N]",            "run N instructions (default 1), into calls and interrupts", StepCommand},
    {"next",             "n",    "[N]",            "as step, but a CALL runs until it returns", Next},
    {"finish",           "",     "",               "run until the current subroutine or interrupt routine returns", Finish},
    {"info registers",   "regs", "",               "show the registers, SP, T, TF, the cycle count and the time",
                                                   InfoRegisters},
    {"backtrace",        "bt",   "",               "show the return addresses on the stack, innermost first", Backtrace},
    {"x",                "",     "SPACE ADDR [N]", "show N bytes (default 16) of RAM, XRAM or CODE from ADDR", Examine},
    {"disassemble",      "",     "[LOC [N]]",      "list N instructions (default 10) from LOC (default the PC)",
                                                   DisassembleCommand},
    {"set",              "",     "NAME=VALUE",     "change A, PC, R0-R7, RAM[A], XRAM[A], a flag, T, P1, P2, BUS, ...", Set},
    {"pin",              "",     "PIN=LEVEL",      "drive T0, T1, INT, P1, P2 or BUS from now on", Pin},
    {"host",             "",     "EVENT",          "UPI parts: the host writes DATA=BYTE or CMD=BYTE, or READs, now", Host},
    {"expect",           "",     "NAME=VALUE",     "check a value now; a mismatch makes the exit status 1", Expect},
    {"trace on",         "",     "[FILE]",         "write a trace line for every instruction run, to FILE or the "
                                                   "screen", TraceOn},
    {"trace off",        "",     "",               "stop the trace lines", TraceOff},
    {"help",             "",     "[COMMAND]",      "list the commands, or show one", Help},
    {"quit",             "q",    "",               "leave the simulator", Quit},
};

// The command's synopsis for the help: "break LOC (b)".
std::string Synopsis(const Command& c) {
  std::string text(c.name);
  if (!c.arguments.empty()) text.append(" ").append(c.arguments);
  if (!c.alias.empty()) text.append(" (").append(c.alias).append(")");
  return text;
}

std::string Help(Session&, const std::string& arguments) {
  std::vector<const Command*> shown;
  if (arguments.empty()) {
    for (const Command& c : Table) shown.push_back(&c);
  } else {
    // Parsed like a typed line, so aliases and prefixes work here too: "help regs" shows info
    // registers. A lone "info" gives no command, and the loop below then collects the names that
    // begin with it.
    const ParsedCommand parsed = ParseCommand(arguments);
    if (parsed.command) shown.push_back(parsed.command);
    // "help info", "help i": the commands with parts under that word.
    for (const Command& c : Table)
      if (!parsed.command && !SecondWord(c.name).empty() && FirstWord(c.name).starts_with(arguments))
        shown.push_back(&c);
    if (shown.empty()) return parsed.problem;
  }
  for (const Command* c : shown) std::printf("%-30s %s\n", Synopsis(*c).c_str(), std::string(c->help).c_str());
  if (arguments.empty()) std::puts("A command may be shortened to a prefix that names no other: cont, info reg.");
  return "";
}

// Joins names for a message: "delete, disassemble".
std::string List(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// The word given, matched against `choices` (distinct): itself, or the one
// choice it is a prefix of. The problem, or "".
std::string Match(const std::string& word, const std::vector<std::string>& choices, const std::string& context,
                  std::string& out) {
  // The exact match comes first; otherwise the alias s would be ambiguous, as step and set begin
  // with it too.
  if (std::find(choices.begin(), choices.end(), word) != choices.end()) {
    out = word;
    return "";
  }
  std::vector<std::string> found;
  for (const std::string& c : choices)
    if (c.compare(0, word.size(), word) == 0) found.push_back(c);
  // "dis" leaves only disassemble and is accepted, while "d" also fits delete and falls through to
  // the ambiguous message.
  if (found.size() == 1) {
    out = found[0];
    return "";
  }
  if (found.empty()) return "unknown command '" + context + word + "' (try help)";
  return "ambiguous command '" + context + word + "': " + List(found);
}

}  // namespace

std::span<const Command> Commands() { return Table; }

ParsedCommand ParseCommand(std::string_view line) {
  ParsedCommand parsed;
  std::istringstream in{std::string(line)};
  std::string first;
  // A blank line gives neither a command nor a problem, so Execute returns "" for it.
  if (!(in >> first)) return parsed;
  // The first words of the names, and the aliases, each once.
  std::vector<std::string> choices;
  // Leaving out repeats matters: info and trace each begin two names, and a choice listed twice
  // would make its own prefix "in" or "tr" ambiguous.
  for (const Command& c : Table)
    for (std::string_view word : {FirstWord(c.name), c.alias})
      if (!word.empty() && std::find(choices.begin(), choices.end(), word) == choices.end())
        choices.emplace_back(word);
  std::string word;
  if (parsed.problem = Match(first, choices, "", word); !parsed.problem.empty()) return parsed;
  // Aliases lead straight to their entry, so "regs" reaches info registers with no second word.
  // word is not empty here, so entries without an alias do not match.
  const auto alias = std::find_if(std::begin(Table), std::end(Table), [&](const Command& c) { return c.alias == word; });
  if (alias != std::end(Table)) {
    parsed.command = alias;
  } else {
    std::vector<std::string> parts;
    for (const Command& c : Table)
      if (FirstWord(c.name) == word && !SecondWord(c.name).empty()) parts.emplace_back(SecondWord(c.name));
    if (parts.empty()) {
      // word came from the choices, is no alias and has no parts, so it is a whole name in Table
      // and the search result can be dereferenced.
      parsed.command = &*std::find_if(std::begin(Table), std::end(Table),
                                      [&](const Command& c) { return c.name == word; });
    } else {
      std::string second, part;
      if (!(in >> second)) {
        parsed.problem = "'" + word + "' needs one of: " + List(parts);
        return parsed;
      }
      // The second word is matched only against the parts under the first, so "info r" becomes
      // info registers.
      if (parsed.problem = Match(second, parts, word + " ", part); !parsed.problem.empty()) return parsed;
      const std::string name = word + " " + part;
      parsed.command = &*std::find_if(std::begin(Table), std::end(Table),
                                      [&](const Command& c) { return c.name == name; });
    }
  }
  // The stream stands just behind the command words, and with '\0' as the delimiter the rest comes
  // in one piece, inner blanks included. With nothing left, arguments stays empty.
  std::getline(in, parsed.arguments, '\0');
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  parsed.arguments.erase(parsed.arguments.begin(), std::find_if_not(parsed.arguments.begin(), parsed.arguments.end(), blank));
  while (!parsed.arguments.empty() && blank(parsed.arguments.back())) parsed.arguments.pop_back();
  // An empty arguments column in Table means that the command takes none. command is cleared so
  // that Execute reports the problem instead of running it.
  if (parsed.command->arguments.empty() && !parsed.arguments.empty()) {
    parsed.problem = std::string(parsed.command->name) + " takes no arguments: '" + parsed.arguments + "'";
    parsed.command = nullptr;
  }
  return parsed;
}

std::string Execute(Session& s, std::string_view line) {
  const ParsedCommand parsed = ParseCommand(line);
  if (!parsed.command) return parsed.problem;
  return parsed.command->run(s, parsed.arguments);
}

}  // namespace sim

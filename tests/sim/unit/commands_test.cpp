// The debugger's commands: the parsing of a line (names, aliases,
// prefixes, commands with parts) and the problems of wrong values.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/commands.h"
#include "sim/debugger.h"

namespace {

struct Parse {
  const char* line;
  const char* command;  // the name found, or nullptr
  const char* text;     // the arguments, or the problem
};

TEST(DebuggerCommands, NamesAliasesAndPrefixes) {
  // A short form can win over other names with the same start: "s" is step although set begins
  // with it too, and "b" is break and not backtrace. In commands of two words both may be
  // shortened, as in "i r". Spaces around the line and between the command and its arguments are
  // dropped, while those inside the arguments stay.
  const Parse cases[] = {
      {"continue", "continue", ""},
      {"c", "continue", ""},
      {"cont", "continue", ""},
      {"s", "step", ""},
      {"st 3", "step", "3"},
      {"n", "next", ""},
      {"b LOOP", "break", "LOOP"},
      {"br 0x7FF", "break", "0x7FF"},
      {"q", "quit", ""},
      {"bt", "backtrace", ""},
      {"back", "backtrace", ""},
      {"info reg", "info registers", ""},
      {"i r", "info registers", ""},
      {"regs", "info registers", ""},
      {"re", "info registers", ""},  // a prefix of the alias, and of no name
      {"info b", "info breakpoints", ""},
      {"trace on out.txt", "trace on", "out.txt"},
      {"trace of", "trace off", ""},
      {"disas 10H 3", "disassemble", "10H 3"},
      {"  x   RAM 20H  ", "x", "RAM 20H"},
      {"set A = 5", "set", "A = 5"},
      {"help info", "help", "info"},
  };
  for (const Parse& c : cases) {
    const sim::ParsedCommand parsed = sim::ParseCommand(c.line);
    // ASSERT and not EXPECT, because the next line dereferences the command.
    ASSERT_NE(parsed.command, nullptr) << c.line << ": " << parsed.problem;
    EXPECT_EQ(parsed.command->name, c.command) << c.line;
    EXPECT_EQ(parsed.arguments, c.text) << c.line;
  }
}

TEST(DebuggerCommands, WrongLines) {
  // A prefix that fits several commands is refused with the list of them. Names are compared with
  // their case, so "Continue" is unknown. A command without arguments rejects extra text in the
  // parser, before anything is executed.
  const Parse cases[] = {
      {"d", nullptr, "ambiguous command 'd': delete, disassemble"},
      {"h", nullptr, "ambiguous command 'h': host, help"},
      {"frob", nullptr, "unknown command 'frob' (try help)"},
      {"Continue", nullptr, "unknown command 'Continue' (try help)"},
      {"info", nullptr, "'info' needs one of: breakpoints, registers"},
      {"info x", nullptr, "unknown command 'info x' (try help)"},
      {"trace o", nullptr, "ambiguous command 'trace o': on, off"},
      {"continue 3", nullptr, "continue takes no arguments: '3'"},
      {"info registers all", nullptr, "info registers takes no arguments: 'all'"},
  };
  for (const Parse& c : cases) {
    const sim::ParsedCommand parsed = sim::ParseCommand(c.line);
    EXPECT_EQ(parsed.command, nullptr) << c.line;
    EXPECT_EQ(parsed.problem, c.text) << c.line;
  }
  // A blank line gives neither a command nor a problem, so a caller can tell it from a wrong line.
  const sim::ParsedCommand empty = sim::ParseCommand("   ");
  EXPECT_EQ(empty.command, nullptr);
  EXPECT_EQ(empty.problem, "");
}

TEST(DebuggerCommands, EveryCommandHasHelpAndAUniqueName) {
  for (const sim::Command& c : sim::Commands()) {
    EXPECT_FALSE(c.help.empty()) << c.name;
    const sim::ParsedCommand parsed = sim::ParseCommand(std::string(c.name));
    // Compares addresses, not names: a second entry with the same name would be found as the other
    // entry and fail here. It also shows that a full name is accepted even if it is the start of
    // another one.
    EXPECT_EQ(parsed.command, &c) << c.name;
    if (!c.alias.empty()) {
      EXPECT_EQ(sim::ParseCommand(std::string(c.alias)).command, &c) << c.alias;
    }
  }
}

// A session on a part, reset, with LOOP at 002H.
struct Debugging {
  // Declared before the session so that it is built first and destroyed last.
  sim::Setup setup;
  std::unique_ptr<sim::Session> s;
  explicit Debugging(const char* part) {
    setup.part = sim::FindPart(part);
    setup.clock = 6000000;
    setup.symbols.entries.push_back({"LOOP", 2});
    // The part and the symbols have to be set before this, as the session is made from the setup.
    // The reset and the schedule then work on the session's machine.
    s = std::make_unique<sim::Session>(setup);
    sim::Reset(s->m, *setup.part);
    sim::Schedule(s->m, s->stimuli.data(), s->stimuli.data() + s->stimuli.size());
  }
};

TEST(DebuggerCommands, WrongValuesNameWhatIsWrong) {
  struct Case {
    const char* part;
    const char* line;
    const char* problem;
  };
  // Several values lie just past a limit: 40H is the first address after the 8048's 64 bytes of
  // RAM, and 100H is one more than A can hold. Others depend on the part, so the same kind of
  // command names what the 8048 or the 8041A does not have.
  const Case cases[] = {
      {"8048", "break NOWHERE", "invalid location 'NOWHERE'"},
      {"8048", "break 1000H", "invalid location '1000H'"},
      {"8048", "step many", "invalid count 'many'"},
      {"8048", "disassemble LOOP x", "invalid count 'x'"},
      {"8048", "x ROM 0", "unknown space 'ROM' (RAM, XRAM or CODE)"},
      {"8048", "x RAM 40H", "invalid address '40H' for RAM (0 to 3FH)"},
      {"8048", "x RAM", "usage: x SPACE ADDR [N], SPACE one of RAM, XRAM, CODE"},
      {"8041a", "x XRAM 0", "the 8041A has no external RAM"},
      {"8048", "set Q=1", "unknown name 'Q' in set 'Q=1'"},
      {"8048", "set A=100H", "value '100H' is out of range for A (at most 0FFH) in set 'A=100H'"},
      {"8048", "set A", "invalid set 'A' (NAME=VALUE)"},
      {"8048", "set CYCLES=5", "CYCLES cannot be set"},
      {"8048", "expect Q=1", "unknown name 'Q' in expect 'Q=1'"},
      {"8048", "pin T0=2", "invalid pin 'T0=2' (PIN=LEVEL, PIN one of T0, T1, INT, P1, P2, BUS)"},
      {"8041a", "pin INT=0", "the 8041A has no INT pin"},
      {"8048", "host READ", "host needs a UPI part (8041A, 8741A, 8042, 8742), not the 8048"},
      {"8041a", "host DATA", "invalid host event 'DATA' (DATA=BYTE, CMD=BYTE or READ)"},
      {"8048", "watch PC", "cannot watch PC: it changes with every instruction"},
      {"8048", "watch DBBOUT", "the 8048 has no DBBOUT register"},
      {"8048", "watch NOTHING", "cannot watch 'NOTHING'"},
      {"8048", "delete 9", "no breakpoint or watch '9'"},
      {"8048", "finish", "not in a subroutine: the stack is empty"},
  };
  for (const Case& c : cases) {
    // A new session for each line, so no case sees what an earlier one did: "delete 9" finds no
    // breakpoints and "finish" an empty stack.
    Debugging d(c.part);
    EXPECT_EQ(sim::Execute(*d.s, c.line), c.problem) << c.part << ": " << c.line;
  }
}

TEST(DebuggerCommands, PinAndHostTakeEffectAtTheNextInstruction) {
  Debugging d("8048");
  d.s->m.rom[0] = 0x09;  // IN A,P1
  // An empty result means success. The command runs no instruction itself; the level shows when
  // Step executes the IN and A receives F0H.
  EXPECT_EQ(sim::Execute(*d.s, "pin P1=0F0H"), "");
  sim::Step(d.s->m);
  EXPECT_EQ(d.s->m.a, 0xF0);

  Debugging upi("8041a");
  upi.s->m.rom[0] = 0x22;  // IN A,DBB
  // CMD sets F1 to mark the byte as a command, where DATA is the other kind of host write. The IN
  // then moves 41H to A and clears IBF, which is why the flag is false after a single step.
  EXPECT_EQ(sim::Execute(*upi.s, "host CMD=41H"), "");
  sim::Step(upi.s->m);
  EXPECT_EQ(upi.s->m.a, 0x41);
  EXPECT_TRUE(upi.s->m.f1);    // a command
  EXPECT_FALSE(upi.s->m.ibf);  // read by IN A,DBB
}

TEST(DebuggerCommands, HelpOfTheFirstWordOfCommandsWithParts) {
  Debugging d("8048");
  for (const char* line : {"help info", "help i"}) {
    // Help is printed to stdout while problems come back as the result, so both have to be
    // checked. Each capture is closed by GetCapturedStdout before the next round, since GoogleTest
    // allows one at a time.
    testing::internal::CaptureStdout();
    EXPECT_EQ(sim::Execute(*d.s, line), "") << line;
    const std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_NE(shown.find("info breakpoints"), std::string::npos) << line;
    EXPECT_NE(shown.find("info registers (regs)"), std::string::npos) << line;
  }
  // Help resolves its argument by the same prefix rules as a command line and returns the same
  // problem text.
  EXPECT_EQ(sim::Execute(*d.s, "help d"), "ambiguous command 'd': delete, disassemble");
}

TEST(DebuggerCommands, DeleteTakesTheBreakpointAway) {
  // Breakpoints and watches share one numbering: the two breaks at LOOP are 1 and 2, the watch is
  // 3. breakAt counts the breakpoints at an address, here 002H, so deleting number 1 lowers it
  // from 2 to 1 and the address still stops the program. Delete without a number removes what is
  // left, and the count falls to 0.
  Debugging d("8048");
  EXPECT_EQ(sim::Execute(*d.s, "b LOOP"), "");
  EXPECT_EQ(sim::Execute(*d.s, "b LOOP"), "");
  EXPECT_EQ(sim::Execute(*d.s, "watch A"), "");
  EXPECT_EQ(d.s->breakAt[2], 2);
  EXPECT_EQ(sim::Execute(*d.s, "delete 1"), "");
  EXPECT_EQ(d.s->breakAt[2], 1);
  EXPECT_EQ(sim::Execute(*d.s, "delete 3"), "");
  EXPECT_TRUE(d.s->watches.empty());
  EXPECT_EQ(sim::Execute(*d.s, "delete"), "");
  EXPECT_EQ(d.s->breakAt[2], 0);
}

}  // namespace

// What a run is given, worked out from the command line: the part, the
// symbols, the limits, the stimuli and the expectations; and the parsers
// of the values that the command line and the debugger's commands share.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/machine.h"
#include "sim/report.h"
#include "sim/symbols.h"

namespace sim {

// A number from the command line; `name` is the symbol it was written as.
struct Number {
  std::uint64_t value;
  std::string name;
};

struct Expectation {
  std::string name;  // as given
  Quantity quantity;
  Number expected;
};

// Everything the run needs, worked out from the options.
struct Setup {
  const Part* part = nullptr;
  Symbols symbols;
  RunLimits limits;
  Number until{0, ""};
  std::uint64_t clock = 0;
  std::vector<Stimulus> stimuli;
  std::vector<Expectation> expectations;
};

// A number (0x7FF, 7FFH, 2047) or a name from `symbols`.
std::optional<Number> Resolve(std::string_view text, const Symbols& symbols);

// PIN=LEVEL@CYCLE as --pin takes it, or with `now` PIN=LEVEL at that
// cycle, as the debugger's pin command does. "" or the problem.
std::string ParsePin(const std::string& text, const Setup& setup, Stimulus& out,
                     std::optional<std::uint64_t> now = std::nullopt);

// DATA=BYTE@CYCLE, CMD=BYTE@CYCLE or READ@CYCLE as --host takes it, or with
// `now` without the @CYCLE. "" or the problem.
std::string ParseHost(const std::string& text, const Setup& setup, Stimulus& out,
                      std::optional<std::uint64_t> now = std::nullopt);

// NAME=VALUE, a quantity and a value within its range; `what` names the
// option or command in the messages. "" or the problem.
std::string ParseExpect(const std::string& text, const Setup& setup, Expectation& out,
                        std::string_view what = "--expect");

// Prints a line for every expectation that does not hold; true when all hold.
bool CheckExpectations(const Machine& m, const std::vector<Expectation>& expectations);

// The message of a run that did not stop as asked, or "".
std::string EndMessage(const Machine& m, RunEnd end, const Setup& setup);

}  // namespace sim

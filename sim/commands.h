// The debugger's commands: one table gives each command's name, alias,
// arguments, help and handler, and drives the parsing, the prefix matching
// and the help text.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace sim {

struct Session;

struct Command {
  std::string_view name;       // one word, or two for a command with parts: "info registers"
  std::string_view alias;      // a short name ("b", "regs"), or ""
  std::string_view arguments;  // as the help writes them, "" for none
  std::string_view help;       // one line
  std::string (*run)(Session& s, const std::string& arguments);  // "" or the problem
};

std::span<const Command> Commands();

struct ParsedCommand {
  const Command* command = nullptr;  // nullptr: `problem` says why
  std::string arguments;             // the rest of the line, trimmed
  std::string problem;
};

// The command of a line: its first word (and the second, for a command with
// parts) is a name, an alias or an unambiguous prefix of one ("cont",
// "info reg"); an empty line gives no command and no problem.
ParsedCommand ParseCommand(std::string_view line);

// Parses and runs one line; "" or the problem, one line naming what is wrong.
std::string Execute(Session& s, std::string_view line);

}  // namespace sim

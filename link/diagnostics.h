// The warnings and errors of one link, collected in the order the stages
// find them; they decide the exit status.
#pragma once
#include <string>
#include <vector>

namespace linker {

enum class Severity { Warning, Error, Fatal };

struct Diagnostic {
  Severity severity;
  std::string text;  // without the "mcs48link: error: " prefix
};

struct Diagnostics {
  std::vector<Diagnostic> list;

  void Warning(std::string text) { list.push_back({Severity::Warning, std::move(text)}); }
  // A link error: the inputs do not make a program (exit status 1).
  void Error(std::string text) { list.push_back({Severity::Error, std::move(text)}); }
  // An input that cannot be read or an output that cannot be written (2).
  void Fatal(std::string text) { list.push_back({Severity::Fatal, std::move(text)}); }

  bool HasFatal() const;
  bool HasErrors() const;  // errors or fatal ones
  int ExitStatus() const;  // 0 none or warnings only, 1 errors, 2 fatal
};

// "warning: TEXT" or "error: TEXT", as the map and standard error show it.
std::string Describe(const Diagnostic& diagnostic);

}  // namespace linker

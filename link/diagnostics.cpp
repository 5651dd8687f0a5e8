/*
 * Derives the exit status and the message text from the collected diagnostics.
 */
#include "link/diagnostics.h"

#include <algorithm>

namespace linker {

bool Diagnostics::HasFatal() const {
  return std::any_of(list.begin(), list.end(), [](const Diagnostic& d) { return d.severity == Severity::Fatal; });
}

bool Diagnostics::HasErrors() const {
  return std::any_of(list.begin(), list.end(), [](const Diagnostic& d) { return d.severity != Severity::Warning; });
}

// Fatal is tested first because HasErrors is true for fatal entries as well and would give 1.
int Diagnostics::ExitStatus() const { return HasFatal() ? 2 : HasErrors() ? 1 : 0; }

std::string Describe(const Diagnostic& diagnostic) {
  return (diagnostic.severity == Severity::Warning ? "warning: " : "error: ") + diagnostic.text;
}

}  // namespace linker

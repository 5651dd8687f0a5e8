// Error codes, their messages, the report rule and the report layout.
#pragma once
#include <string>
#include <string_view>

constexpr int PassOne = 0, PassTwo = 1;

enum ErrorCode : int {
  ErrInternalAlign = 0, ErrInvalidCharacter = 1, ErrInvalidDigit = 2, ErrTooLongLine = 3,
  ErrValueOutOfRange = 4, ErrSyntax = 5, ErrTooComplex = 6, ErrInvalidLabel = 7,
  ErrUndefinedLabel = 8, ErrInvalidString = 9, ErrInvalidInstruction = 10, ErrMissingEnd = 11,
  ErrEndOfStatement = 12, ErrTypeConflict = 13, ErrUnmatchedModule = 14, ErrBadNesting = 15,
  ErrUnmatchedMacro = 16, ErrMacroStack = 17, ErrUnknownEscape = 18, ErrMacroParameter = 19,
  ErrTooMany = 20, ErrMultipleDeclaration = 21, ErrTooDeep = 22, ErrNoSuchFile = 23,
  ErrInvalidOperands = 24, ErrWrongProcessor = 25, ErrShortBranch = 26, ErrRelocation27 = 27,
  ErrRelocation = 28, ErrNotAbsolute = 29, ErrOperatorNotAllowed = 30, ErrDuplicateLabel = 31,
};

extern const std::string_view MessageTable[32];

// Set by the program entry from its flags for the whole run.
struct DiagState {
  bool GnuErrors;  // --gnu-errors: reports go to standard error in the GNU form
};
extern DiagState Diag;

// Reports code when the current pass is pass, while assembling, once per line.
void ReportError(int pass, int code);
void ReportIfFinal(int code);
void ReportForced(int code);
// The report text (three lines) for the current line and token.
std::string FormatErrorReport(int code);
// The same report in the form editors read: "FILE:LINE:COLUMN: error:
// MESSAGE", then a note for each macro expansion and include it lies in.
std::string FormatGnuReport(int code);

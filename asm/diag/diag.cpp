// Error messages, the rule that decides whether a report is printed, and the
// three-line report written to the list file and the console.
#include "asm/diag/diag.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "asm/directives/conditional.h"
#include "asm/driver/driver.h"
#include "asm/driver/options.h"
#include "asm/driver/statement.h"
#include "asm/lexer/scanner.h"
#include "asm/listing/listing.h"
#include "asm/platform/platform.h"
#include "asm/source/input.h"
#include "asm/source/macro.h"
#include "asm/symbols/symtab.h"

DiagState Diag;

// The message of every error code; codes 8, 17 and 22 get a value appended.
//    code   message
constexpr std::string_view MessageTable[32] = {
    /*  0 */ "INTERNAL ALIGN ERROR, CALL KORVEDA",
    /*  1 */ "Invalid character",
    /*  2 */ "Invalid digit",
    /*  3 */ "Too long line",
    /*  4 */ "Value out of range",
    /*  5 */ "Syntax error",
    /*  6 */ "Expression too complex",
    /*  7 */ "Invalid label",
    /*  8 */ "Undefined label: ",
    /*  9 */ "Invalid string constant",
    /* 10 */ "Invalid instruction",
    /* 11 */ "Missing END-statement",
    /* 12 */ "\";\" or end-of-line expected",
    /* 13 */ "Type conflict",
    /* 14 */ "Unmatched NAME, MODULE, END or ENDMOD",
    /* 15 */ "Bad ELSE or ENDIF nesting",
    /* 16 */ "Unmatched MACRO or ENDMAC",
    /* 17 */ "Over or underflow in macro stack, v=",
    /* 18 */ "Unknown \"\\\" directive in macro",
    /* 19 */ "Macro parameter out of range",
    /* 20 */ "Too many externals or segments defined",
    /* 21 */ "Multiple or invalid declaration",
    /* 22 */ "Too deep file nesting, >",
    /* 23 */ "No such file",
    /* 24 */ "Invalid operand combination",
    /* 25 */ "Wrong processor selection?",
    /* 26 */ "Short branch in non-paged segment",
    /* 27 */ "Expression <> current relocation",
    /* 28 */ "Expression <> current relocation",
    /* 29 */ "Expression is not absolute",
    /* 30 */ "Operator not allowed here",
    /* 31 */ "Duplicate label",
};

// A code left without its row would report an empty message.
constexpr bool EveryCodeHasMessage() {
  for (std::string_view message : MessageTable)
    if (message.empty()) return false;
  return true;
}
static_assert(ErrDuplicateLabel + 1 == std::size(MessageTable) && EveryCodeHasMessage());

// The file-nesting limit shown after code 22's text.
constexpr std::string_view NestingLimitText = "3";

// The value some messages carry after their text: the undefined name as
// Scan.TokenText holds it, Macro.MacroStackPointer, or the nesting limit.
static std::string AppendedValue(int code) {
  switch (code) {
    case ErrUndefinedLabel:
      return std::string(Scan.TokenText + 1, std::clamp<int>(Scan.TokenLength, 0, int(sizeof Scan.TokenText) - 1));
    case ErrMacroStack: return std::to_string(Macro.MacroStackPointer);
    case ErrTooDeep: return std::string(NestingLimitText);
    default: return {};
  }
}

// The message text with its appended value.
static std::string MessageText(int code) {
  std::string text = code >= 0 && code < 32 ? std::string(MessageTable[code]) : std::string();
  return text + AppendedValue(code);
}

// The caret's column, from 1: under the first character of the current token.
static int CaretColumn() { return std::max(Scan.ScanPos - Scan.TokenLength, 1); }

// Reads the scanner's line and token position and the running pass's line
// numbers; builds "Error in ..." with the message, the line and the caret line.
std::string FormatErrorReport(int code) {
  std::string report = "Error in " + std::to_string(ThisPass().lineNumber);
  if (Input.NestedFileUsed) {
    std::string name = CurrentFileName();
    name.erase(name.find_last_not_of(' ') + 1);
    report += "/" + std::to_string(ThisPass().fileLineNumber) + " in \"" + name + "\" ";
  }
  report += ": " + MessageText(code) + '\n';

  // The line as read stops at its first end marker: a cut line holds a
  // marker before its length.
  const int length = std::clamp<int>(Scan.LineLength, 0, int(sizeof Scan.LineBuffer) - 1);
  for (int i = 1; i <= length && Scan.LineBuffer[i] != EndOfLineMarker; ++i) report += Scan.LineBuffer[i];
  report += '\n';

  report.append(CaretColumn() - 1, ' ');
  report += "^\n";
  return report;
}

// The line of a macro expansion is reported at the file line that called the
// macro (expansion lines share its counters), the notes naming each macro's
// MACRO line from the innermost call out; then each file that includes the
// current one, from the innermost include out.
std::string FormatGnuReport(int code) {
  const PassRecord& pass = ThisPass();
  const TextReader* handles = Input.Handles + Driver.CurrentPass * 4;
  // The end of an empty file, before its first line, has no line 0 for an
  // editor to go to: it is reported on line 1.
  const uint32_t line = std::max<uint32_t>(pass.fileLineNumber, 1);
  std::string report = handles[pass.nestLevel].path + ':' + std::to_string(line) + ':' +
                       std::to_string(CaretColumn()) + ": error: " + MessageText(code) + '\n';
  for (const MacroFrame* frame = Macro.LineFrame; frame != nullptr && frame != Macro.BaseFrame;
       frame = frame->previous) {
    const MacroOrigin* origin = FindMacroOrigin(frame->macro);
    if (origin == nullptr) continue;
    report += origin->file + ':' + std::to_string(origin->line) + ": note: in expansion of macro ";
    const SymbolRecord& macro = *origin->macro;
    for (int i = 0; i < macro.NameLength; ++i) report += PoolChar(static_cast<int16_t>(macro.NameStart + i));
    report += '\n';
  }
  for (int level = pass.nestLevel - 1; level >= 0; --level)
    report += "note: included from " + handles[level].path + ':' + std::to_string(pass.savedFileLine[level]) + '\n';
  return report;
}

// The report rule: the named pass, while assembling, first error of the line.
// Counts the report in ModuleErrors and writes it to the list file and, unless
// that is the console, to the console; with --gnu-errors standard error gets
// the GNU form in place of the console copy.
void ReportError(int pass, int code) {
  if (Driver.CurrentPass != pass || !Conditional.Assembling || Line.ErrorReported) return;
  Driver.ModuleErrors++;
  Line.ErrorReported = true;
  AdvanceLines(3);
  std::string report = FormatErrorReport(code);
  if (Listing.ListFile.IsOpen()) Listing.ListFile.Write(report);
  if (Diag.GnuErrors) ErrorStreamWrite(FormatGnuReport(code));
  else if (!Options.ListToConsole) ConsoleWrite(report);
}

// Errors the expression evaluator finds, reported in the running pass only
// on lines whose expressions must be final there (Line.StrictExpressions).
void ReportIfFinal(int code) {
  if (Line.StrictExpressions) ReportError(Driver.CurrentPass, code);
}

// Structure errors shown even on skipped lines: sets Conditional.Assembling
// (assembly stays switched on) and reports in the running pass.
void ReportForced(int code) {
  Conditional.Assembling = true;
  ReportError(Driver.CurrentPass, code);
}

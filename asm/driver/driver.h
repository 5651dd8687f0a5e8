// The program entry, the loop over modules and passes, and the per-pass record.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include "asm/expr/expr.h"
#include "asm/expr/value32.h"
#include "asm/platform/platform.h"

struct SymbolRecord;

// The product line and the maker's notice of the console banner, also shown
// in the list file's title box.
constexpr std::string_view ProductLine = "    Vellumcrafts 8048/41A Assembler V1.00/MD1";
constexpr std::string_view MakerNotice = "Copyright (c) 2026 the mcs48asm authors";

// Per-pass state; Driver.Pass[Driver.CurrentPass] is the running pass's record.
// A listing control is on while its counter is 1 or more.
struct PassRecord {
  // The listing control counters, set from the options and changed by the
  // counter directives; never reset between modules.
  int16_t LSTCOD, LSTOUT, LSTCND, LSTFOR, LSTWID, LSTMAC, LSTEXP, LSTPAG, LOCSYM;
  uint32_t lineNumber;      // lines read in this pass over all files; never reset
  uint32_t fileLineNumber;  // line within the current file
  uint32_t expansionLine;   // macro-expansion lines read since the last file line
  int16_t nestLevel;        // 0 for the main source, up to 3
  int16_t ifDepth;          // open IFs
  int16_t ifOffDepth;       // depth at which assembly was switched off, 0 while on
  uint32_t savedFileLine[4];  // fileLineNumber of each nesting level while an include runs
  Value32 passBytes;        // code bytes of the current module in this pass
};

// Run and module state, changed by the driver unless said otherwise.
struct DriverState {
  int CurrentPass;          // 0 pass one, 1 pass two
  bool EndOfSource;         // END, end of the main file, or a failed include
  bool ModuleEnded;         // ENDMOD while assembling
  bool HeaderPending;       // the module header is not written yet
  bool StartAddressGiven;   // END/ENDMOD named a start address
  ResultEntry StartAddress; // the start address's value, set by END/ENDMOD
  int ModuleErrors;         // reports of the module, counted by ReportError
  int TotalErrors;          // reports of the modules finished
  int ModuleCount;          // modules finished
  Value32 TotalBytes;       // code bytes of the modules finished, pass two
  uint16_t ObjectCrc;       // check sum of the module's object records
  SymbolRecord* ModuleName; // NAME/MODULE's symbol, or DefaultModuleName
  SymbolRecord* DefaultModuleName;  // the source's base name; kept out of the hash slots
  DateTime RunDate;         // read once per run: module header, title box, DATE
  PassRecord Pass[2];       // pass one and pass two
};
extern DriverState Driver;

inline PassRecord& ThisPass() { return Driver.Pass[Driver.CurrentPass]; }

// The program flags that change an assembly; each run sets them afresh.
struct RunFlags {
  bool gnuErrors = false;            // every report also on standard error in the GNU form
  bool relocatableBranches = false;  // the linker completes branches out of the absolute segment
};

// Runs one whole assembly; commandTail is the arguments joined by blanks.
// Returns the exit status: 0 no error, 1 errors reported, 2 fatal stop.
int RunAssembler(const std::string& commandTail, const RunFlags& flags = {});
void AssemblePass();

// The program entry: banner, files, and the loop over modules and passes.
#include "asm/driver/driver.h"

#include <new>

#include "asm/diag/diag.h"
#include "asm/directives/linkage.h"
#include "asm/directives/segments.h"
#include "asm/driver/options.h"
#include "asm/driver/statement.h"
#include "asm/encode/codegen.h"
#include "asm/encode/instructions.h"
#include "asm/listing/listing.h"
#include "asm/listing/symlist.h"
#include "asm/object/object.h"
#include "asm/source/input.h"
#include "asm/source/macro.h"
#include "asm/symbols/init.h"
#include "asm/symbols/symtab.h"

DriverState Driver;

namespace {

constexpr int SubtitleLength = 133;

void WriteBanner() {
  ConsoleWriteLine();
  ConsoleWriteLine(ProductLine);
  ConsoleWrite("    ");
  ConsoleWriteLine(MakerNotice);
  ConsoleWriteLine();
}

// One module: both passes with the title box before the first module's
// pass two, its symbol table, its errors and bytes added to the run's
// totals; ENDMOD purges its symbols for the next module.
void AssembleModule() {
  Driver.ModuleErrors = 0;
  Driver.ModuleName = Driver.DefaultModuleName;
  Driver.ObjectCrc = 0;
  AssemblePass();
  PageHeader();
  if (Driver.ModuleCount == 0 && !Options.ListToConsole) TitleBox();
  AssemblePass();
  ++Driver.ModuleCount;
  if (Options.CrossReference && Options.ListingEnabled && Line.ListThisLine) PrintSymbolTable(Driver.ModuleEnded);
  Listing.Subtitle.assign(SubtitleLength, ' ');
  if (Driver.ModuleEnded) PurgeModuleSymbols();
  Driver.TotalErrors += Driver.ModuleErrors;
  Add32(Driver.TotalBytes, Driver.TotalBytes, Driver.Pass[1].passBytes);
}

// The run's totals, shown through the module summary's fields.
void TotalSummary() {
  Driver.Pass[1].passBytes = Driver.TotalBytes;
  Driver.ModuleErrors = Driver.TotalErrors;
  ModuleSummary(true);
}

// Closing is safe to repeat: every file closed stays closed. A list or
// object file not committed by then is given up, and an older one stays as
// it was.
void CloseRunFiles() {
  Object.File.Close();
  CloseSourceFiles();
  Listing.ListFile.Close();
  if (Macro.ScratchOpened) Macro.Scratch.CloseAndDelete();
}

// An output takes its name, unless an include file has that name: then it
// is given up and the include file stays as it was.
template <typename Writer>
void CommitOutput(Writer& writer, bool nameIncluded, const char* what, const std::string& name) {
  if (!nameIncluded) {
    writer.Commit();
    return;
  }
  writer.Close();
  ConsoleWriteLine(std::string(what) + " file not written: \"" + name + "\" is an include file");
}

// Banner, files, the modules until the source ends, the object file's end
// byte, and the totals when there were two modules or more. The list and
// object files take their names last, once both and the console have taken
// all their text, so that a run stopped by a failed output leaves neither.
void RunAssembly(const std::string& commandTail) {
  WriteBanner();
  ObtainFiles(commandTail);
  InitialiseAssembler(Options.SourceBase);  // made lower case there
  Driver.RunDate = ReadClock();
  do {
    AssembleModule();
  } while (!Driver.EndOfSource);
  Object.File.WriteByte(255);  // the end of the object file
  if (Driver.ModuleCount >= 2) TotalSummary();
  Listing.ListFile.Finish();
  ConsoleFlush();
  Object.File.Finish();
  CommitOutput(Listing.ListFile, Listing.ListNameIncluded, "List", Options.ListName);
  CommitOutput(Object.File, Object.NameIncluded, "Object", Options.ObjectName);
}

// Runs the assembly; a fatal stop or exhausted memory gives status 2.
int Assemble(const std::string& commandTail) {
  try {
    try {
      RunAssembly(commandTail);
    } catch (const std::bad_alloc&) {
      FatalStop("Not enough memory");
    }
  } catch (const FatalError&) {
    return 2;
  }
  return Driver.TotalErrors > 0 ? 1 : 0;
}

}  // namespace

int RunAssembler(const std::string& commandTail, const RunFlags& flags) {
  Diag.GnuErrors = flags.gnuErrors;
  Codegen.RelocatableBranches = flags.relocatableBranches;
  int status = Assemble(commandTail);
  // A file or the console failing while closing stops the run as well; the
  // failing one is closed by then, so the loop ends.
  for (;;) {
    try {
      CloseRunFiles();
      ConsoleFlush();
      break;
    } catch (const FatalError&) {
      status = 2;
    }
  }
  return status;
}

// Switches Driver.CurrentPass and resets the per-pass state (segments,
// externals, module flags, macros, object writer, processor), then takes
// lines until END, ENDMOD or the source's end.
void AssemblePass() {
  ResetSegmentsForPass();
  Linkage.ExternalCounter = 0;
  Driver.EndOfSource = false;
  Driver.ModuleEnded = false;
  Driver.CurrentPass = 1 - Driver.CurrentPass;
  Clear32(ThisPass().passBytes);
  Driver.StartAddressGiven = false;
  Driver.HeaderPending = true;
  ResetMacroPass();
  ResetObjectPass();
  RestoreProcessorForPass();
  do {
    ProcessLine();
  } while (!Driver.EndOfSource && !Driver.ModuleEnded);
  FinishPass();
}

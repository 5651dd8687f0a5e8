// The program flags: --help, --version, --gnu-errors and
// --relocatable-branches, before the command tail of file names and options.
#include "asm/driver/flags.h"

#include <string_view>

#include "asm/driver/driver.h"
#include "cli/version.h"

namespace {

// Turns the leading "--" arguments into a ProgramFlags record and builds the texts for help,
// version and unknown flags. ReadProgramFlags looks each argument up in FlagTable and sets the
// bool its row points to. Nothing here prints or exits: main acts on the record, testing the
// unknown flag before help and version.
struct FlagRow {
  std::string_view name;
  // A pointer to member, so one loop can set whichever bool the row names; a flag that carries a
  // value does not fit this table.
  bool ProgramFlags::*setting;
};

//   flag                      setting
constexpr FlagRow FlagTable[] = {
    {"--help",                 &ProgramFlags::help},
    {"--version",              &ProgramFlags::version},
    {"--gnu-errors",           &ProgramFlags::gnuErrors},
    {"--relocatable-branches", &ProgramFlags::relocatableBranches},
};

// Kept by hand apart from FlagTable, so a new flag needs a row there and its lines here.
constexpr std::string_view UsageLines[] = {
    "Usage: mcs48asm [--help] [--version] [--gnu-errors] [--relocatable-branches]",
    "                [source [list [object [options]]]]",
    "",
    "Assembles an MCS-48 source file into an object file and a list file.",
    "Answers missing from the command line are asked for at prompts.",
    "",
    "Program flags (before the answers):",
    "  --help        show this text and exit",
    "  --version     show the version and exit",
    "  --gnu-errors  also report every error on standard error as",
    "                FILE:LINE:COLUMN: error: MESSAGE, the form editors read;",
    "                the console then leaves its copy of the report out",
    "  --relocatable-branches",
    "                JMP, CALL, DJNZ and the conditional jumps in a relocatable",
    "                segment or to a relocatable or external target are left to",
    "                the linker, which fills in and checks their target bits",
    "",
    "Answers, separated by blanks or single commas:",
    "  source        the source file (NAME.qrc, then NAME.s03, without an extension)",
    "  list          the list file (none when empty; CON for the console)",
    "  object        the object file (the source's name with .r03 when empty)",
    "  options       X cross reference, P=nn lines a page, E only errors,",
    "                F formatted, W wide, S local symbols in the object file",
    "",
    "Exit status: 0 no error, 1 errors reported, 2 a fatal stop or an unknown flag.",
};

}  // namespace

ProgramFlags ReadProgramFlags(int argc, const char* const* argv) {
  ProgramFlags flags;
  // With "--gnu-errors a.s03 --help" the loop stops at tailStart 2, and "--help" stays in the
  // command tail.
  for (; flags.tailStart < argc; ++flags.tailStart) {
    const std::string_view argument = argv[flags.tailStart];
    if (!argument.starts_with("--")) break;
    bool known = false;
    for (const FlagRow& row : FlagTable) {
      // The whole argument must match: "--help=x" and a bare "--" count as unknown.
      if (argument != row.name) continue;
      flags.*row.setting = true;
      known = true;
    }
    // Scanning goes on after an unknown flag, but only the first is kept for the message.
    if (!known && flags.unknown.empty()) flags.unknown = argument;
  }
  return flags;
}

std::string UsageText() {
  std::string text;
  // Empty entries become blank lines.
  for (std::string_view line : UsageLines) (text += line) += '\n';
  return text;
}

std::string VersionText() {
  return std::string(ProductLine) + "\nmcs48asm (mcs48asm tool chain) " + ToolChainVersion + '\n';
}

std::string UnknownFlagText(const std::string& flag) {
  return "mcs48asm: unknown flag " + flag + " (mcs48asm --help lists the flags)\n";
}

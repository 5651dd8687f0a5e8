// Source lines: the main file, included files and macro bodies, with tab
// expansion, the line-length limit and the line counters.
#include "asm/source/input.h"

#include "asm/diag/diag.h"
#include "asm/directives/conditional.h"
#include "asm/driver/driver.h"
#include "asm/driver/options.h"
#include "asm/lexer/scanner.h"
#include "asm/listing/listing.h"
#include "asm/object/object.h"
#include "asm/source/macro.h"

InputState Input;

namespace {

constexpr int MaxNestLevel = 3;
constexpr int TabWidth = 8;

// The handle of the file the running pass reads at its nesting level.
int CurrentHandle() { return Driver.CurrentPass * 4 + ThisPass().nestLevel; }

// Marks the line in Scan as cut at column cut and reports it; the report
// shows the line as cut so far.
void LineTooLong(int cut) {
  Scan.LineBuffer[cut] = EndOfLineMarker;
  Scan.LineLength = static_cast<int16_t>(cut - 1);
  ReportError(PassOne, ErrTooLongLine);
}

// Which output the file is, or null: an include may not read the list or
// the object file being written, nor an older file of their names. An
// include that is such an older file also keeps the output from replacing
// it.
const char* OutputFile(const FileIdentity& file) {
  const ByteWriter& list = Listing.ListFile.disk;
  if (SameRegularFile(file, list.targetIdentity)) {
    Listing.ListNameIncluded = true;
    return "it is the list file";
  }
  if (SameRegularFile(file, list.identity)) return "it is the list file";
  if (SameRegularFile(file, Object.File.targetIdentity)) {
    Object.NameIncluded = true;
    return "it is the object file";
  }
  if (SameRegularFile(file, Object.File.identity)) return "it is the object file";
  return nullptr;
}

// Which output the name as used names, or null; known before opening, also
// for a list file that has no file of its name yet.
const char* OutputNamed(const std::string& used) {
  if (const char* output = OutputFile(IdentityOfPath(used))) return output;
  return Listing.ListFile.disk.Names(used) ? "it is the list file" : nullptr;
}

// include = '$' name, the name ended by a blank, a control character or the
// line end, taken whole. Opens it in the current handle, trying the
// extensions qrc and s03; false when the name is empty, no file opens or
// the file is one of the outputs.
bool OpenIncludeFile() {
  std::string name;
  for (int i = 2; i <= Scan.LineLength + 1; ++i) {
    const unsigned char c = static_cast<unsigned char>(Scan.LineBuffer[i]);
    if (c <= 32 || c == 127) break;
    name += static_cast<char>(c);
  }
  if (name.empty()) return false;
  const int handle = CurrentHandle();
  TextReader& file = Input.Handles[handle];
  std::string& display = Input.FileNames[handle];
  for (std::string_view extension : {"qrc", "s03"}) {
    // CON names no file: opening it fails and reports it.
    const char* output = IsConsoleName(name) ? nullptr : OutputNamed(NameAsUsed(name, extension));
    if (output == nullptr && OpenNamedFile(file, name, extension, extension == "s03", display)) {
      output = OutputFile(file.identity);
      if (output == nullptr) return true;
      file.Close();
    }
    if (output != nullptr) {
      ReportOpenFailure(ShownName(name, extension), output);
      return false;
    }
  }
  return false;
}

// The include line just read: one nesting level deeper in the pass record,
// the outer file's line number saved, Input.NestedFileUsed set. False, with
// a report, when the source must end here.
bool IncludeFile() {
  PassRecord& pass = ThisPass();
  if (pass.nestLevel >= MaxNestLevel) {
    ReportError(Driver.CurrentPass, ErrTooDeep);
    return false;
  }
  pass.savedFileLine[pass.nestLevel] = pass.fileLineNumber;
  ++pass.nestLevel;
  if (!OpenIncludeFile()) {
    --pass.nestLevel;
    ReportError(Driver.CurrentPass, ErrNoSuchFile);
    return false;
  }
  pass.fileLineNumber = 0;
  Input.NestedFileUsed = true;
  return true;
}

// One line from the files, counted in the pass's line numbers; at a file's
// end the include is closed (false), and at the main file's end the source
// ends without END. False when no line was delivered this time.
bool ReadFromFiles() {
  PassRecord& pass = ThisPass();
  TextReader& file = Input.Handles[CurrentHandle()];
  if (!file.AtEndOfFile()) {
    ++pass.fileLineNumber;
    ++pass.lineNumber;
    pass.expansionLine = 0;
    ReadFileLine(CurrentHandle());
    return true;
  }
  if (pass.nestLevel == 0) {
    Conditional.Assembling = true;
    Driver.EndOfSource = true;
    ReportError(PassOne, ErrMissingEnd);
    return false;
  }
  file.Close();
  --pass.nestLevel;
  pass.fileLineNumber = pass.savedFileLine[pass.nestLevel];
  return false;
}

}  // namespace

// Reads the next line of handle into Scan.LineBuffer and LineLength, with
// its end marker: tabs expanded to the next multiple of 8, characters past
// 132 read, dropped and reported.
void ReadFileLine(int handle) {
  TextReader& file = Input.Handles[handle];
  char* line = Scan.LineBuffer;
  // The usual line, with nothing to expand or cut, is taken whole.
  static_assert(sizeof Scan.LineBuffer >= 1 + MaxLineLength / 8 * 8 + 8);
  int count = file.TakeLine(line + 1, MaxLineLength);
  if (count >= 0) {
    Scan.LineLength = static_cast<int16_t>(count);
    line[count + 1] = EndOfLineMarker;
    return;
  }
  count = 0;
  while (!file.AtEndOfLine()) {
    if (count < MaxLineLength) {
      const int plain = static_cast<int>(file.TakePlain(line + count + 1, MaxLineLength - count));
      count += plain;
      if (plain > 0) continue;
    }
    const char c = file.ReadChar();
    if (count >= MaxLineLength) {
      // Characters past the limit are read and dropped.
      LineTooLong(count);
    } else if (c == '\t') {
      for (int blanks = TabWidth - count % TabWidth; blanks > 0; --blanks) {
        if (count == MaxLineLength) {
          LineTooLong(++count);
          break;
        }
        line[++count] = ' ';
      }
    } else {
      line[++count] = c;
    }
  }
  if (!file.AtEndOfFile()) file.SkipLineEnd();
  Scan.LineLength = static_cast<int16_t>(count);
  line[count + 1] = EndOfLineMarker;
}

// Lines of a macro expansion come first, then the files; include lines are
// listed, and followed while assembling; pass one stores a macro body's lines.
void ReadSourceLine() {
  for (;;) {
    bool lineObtained = false;
    Macro.LineFrame = nullptr;
    if (Macro.ExpandingMacro && NextBodyLine()) {
      lineObtained = true;
      ++ThisPass().expansionLine;
    }
    if (!Macro.ExpandingMacro) {
      lineObtained = ReadFromFiles();
      if (Driver.EndOfSource) return;
    }
    Scan.ScanPos = 1;
    if (lineObtained && Scan.LineBuffer[1] == '$') {
      lineObtained = false;
      ListIncludeLine();
      if (Conditional.Assembling && !IncludeFile()) {
        Driver.EndOfSource = true;
        return;
      }
    }
    if (lineObtained) break;
  }
  if (Macro.DefiningMacro && Driver.CurrentPass == 0) StoreBodyLine();
}

const std::string& CurrentFileName() { return Input.FileNames[CurrentHandle()]; }

void CloseSourceFiles() {
  for (TextReader& handle : Input.Handles) handle.Close();
}

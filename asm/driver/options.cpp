// The answers for the source, list and object files and the options, from
// the command tail and the keyboard, and opening files by name.
#include "asm/driver/options.h"

#include <cctype>
#include <iterator>

#include "asm/driver/driver.h"
#include "asm/listing/listing.h"
#include "asm/object/object.h"
#include "asm/source/input.h"

OptionsState Options;

namespace {

constexpr size_t MaxAnswerLength = 58;
constexpr size_t OptionsTextLength = 58;
constexpr int DefaultPageLength = 44;

struct NameKind {
  std::string_view prompt;
  std::string_view extension;
};
// By SourceKind, ListKind, ObjectKind.
//   prompt            default extension
constexpr NameKind NameKinds[] = {
    {"Source file [",  "qrc"},
    {"List file [",    "lst"},
    {"Object file [",  "r03"},
};
static_assert(std::size(NameKinds) == ObjectKind + 1);
constexpr std::string_view SecondSourceExtension = "s03";

constexpr std::string_view OptionsHelp[7] = {
    "Options available:",
    "   X     Cross reference and symbol table",
    "   P=nn  Paged list with <nn> lines/page",
    "   E     List only errors",
    "   F     Formatted list",
    "   W     Wide list with file nest level",
    "   S     Put local symbols in object",
};

char UpperAscii(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
char LowerAscii(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string LowerText(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

bool Exhausted(const AnswerLine& answers) { return answers.position > answers.text.size(); }

// The next character as typed; a blank once the line is exhausted.
char PeekRaw(const AnswerLine& answers) { return Exhausted(answers) ? ' ' : answers.text[answers.position - 1]; }

char PeekAnswer(const AnswerLine& answers) { return UpperAscii(PeekRaw(answers)); }

// The next keyboard line becomes the answers; console input ended stops the
// run. A line too long to hold is refused whole: false, and the question is
// asked again.
bool LoadKeyboardLine(AnswerLine& answers) {
  std::string line;
  bool tooLong;
  if (!ConsoleReadLine(line, tooLong)) {
    ConsoleWriteLine();  // the prompt left the cursor on its line
    FatalStop("Console input ended while waiting for an answer.");
  }
  ++answers.linesRead;
  answers.position = 1;
  answers.text = tooLong ? std::string() : line;
  if (tooLong) ConsoleWriteLine("Too long parameter");
  return !tooLong;
}

// After a failed answer the rest of the line is dropped and the next answer
// is asked for at the keyboard.
void DiscardRest(AnswerLine& answers) {
  answers.position = answers.text.size() + 1;
  answers.fromCommandLine = false;
}

// One comma separates an answer from the one before it.
void SkipOneComma(AnswerLine& answers) {
  if (PeekAnswer(answers) == ',') ++answers.position;
}

bool IsControl(char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }

bool HoldsControl(std::string_view text) {
  for (char c : text) {
    if (IsControl(c)) return true;
  }
  return false;
}

// Opens the main source for both passes (handles 0 and 4), trying the
// extensions qrc and s03; sets the handles' names, Options.SourceName and
// Options.SourceBase.
bool OpenSource(const std::string& name) {
  for (std::string_view extension : {NameKinds[SourceKind].extension, SecondSourceExtension}) {
    const bool last = extension == SecondSourceExtension;
    std::string display;
    if (!OpenNamedFile(Input.Handles[0], name, extension, last, display)) continue;
    // The pass-two copy of the main source, opened under the same name.
    const std::string used = NameAsUsed(name, extension);
    if (!OpenNamedFile(Input.Handles[4], used, extension, true, display)) {
      Input.Handles[0].Close();
      return false;
    }
    Input.FileNames[0] = Input.FileNames[4] = Options.SourceName = display;
    Options.SourceBase = BaseName(used);
    return true;
  }
  return false;
}

// Why an output answer may not be used: it names the source or the list
// file (also one not there yet); null when it names neither.
const char* TakenFile(std::string_view name, int kind) {
  if (IsConsoleName(name)) return nullptr;
  const std::string used = NameAsUsed(name, NameKinds[kind].extension);
  if (SameRegularFile(IdentityOfPath(used), Input.Handles[0].identity)) return "it is the source file";
  if (kind == ObjectKind && Listing.ListFile.disk.Names(used)) return "it is the list file";
  return nullptr;
}

// Opens the file of the kind; its display name goes into Options. An output
// naming a file already taken is refused before it is touched.
bool OpenByKind(int kind, const std::string& name) {
  if (kind == SourceKind) return OpenSource(name);
  if (const char* taken = TakenFile(name, kind)) {
    ReportOpenFailure(ShownName(name, NameKinds[kind].extension), taken);
    return false;
  }
  if (kind == ListKind) {
    return OpenNamedFile(Listing.ListFile, name, NameKinds[ListKind].extension, true, Options.ListName,
                         Options.ListToConsole);
  }
  return OpenNamedFile(Object.File, name, NameKinds[ObjectKind].extension, true, Options.ObjectName);
}

// "Source file [.qrc/.s03]=", "List file [.lst]=", "Object file [base.r03]=".
void WritePrompt(int kind, const std::string& defaultName) {
  std::string prompt(NameKinds[kind].prompt);
  prompt += LowerText(defaultName);
  prompt += '.';
  prompt += NameKinds[kind].extension;
  if (kind == SourceKind) {
    prompt += "/.";
    prompt += SecondSourceExtension;
  }
  prompt += "]=";
  ConsoleWrite(prompt);
}

// Default listing controls of a pass record, before the option letters.
void SetDefaultControls(PassRecord& pass) {
  pass = PassRecord{};
  pass.LSTCOD = 1;
  pass.LSTOUT = 1;
  pass.LSTMAC = 1;
  pass.LSTEXP = 1;
}

// The letters accepted by GetOptions, with the page length of P=nn.
struct OptionLetters {
  bool E, F, P, S, W, X;
  int pageLength;
};

// The seen flag of an option letter; null for a letter not accepted.
bool* LetterFlag(OptionLetters& letters, char c) {
  switch (c) {
    case 'E': return &letters.E;
    case 'F': return &letters.F;
    case 'P': return &letters.P;
    case 'S': return &letters.S;
    case 'W': return &letters.W;
    case 'X': return &letters.X;
    default: return nullptr;
  }
}

constexpr char Overflow = 0;  // stands for a character that did not fit

// Takes the next character upper-cased, keeping it lower-cased in
// Options.OptionsText (blanks and commas are not kept).
char TakeOptionChar(AnswerLine& answers) {
  const char c = PeekAnswer(answers);
  ++answers.position;
  if (c == ' ' || c == ',') return c;
  if (Options.OptionsText.size() >= OptionsTextLength) return Overflow;
  Options.OptionsText += LowerAscii(c);
  return c;
}

bool NextIsDigit(const AnswerLine& answers) { return std::isdigit(static_cast<unsigned char>(PeekAnswer(answers))); }

// options = { option | ' ' | ',' }; option = 'X' | 'P=' digits | 'E' | 'F'
// | 'W' | 'S', each at most once, the page length 10..150. One pass over
// the line into letters and Options.OptionsText; false when invalid.
bool ReadOptions(AnswerLine& answers, OptionLetters& letters) {
  while (!Exhausted(answers)) {
    const char c = TakeOptionChar(answers);
    if (c == ' ' || c == ',') continue;
    bool* seen = LetterFlag(letters, c);
    if (seen == nullptr) return false;
    // A blank in front of every letter but the first, so the text reads "x p=60 e".
    if (Options.OptionsText.size() > 1) {
      if (Options.OptionsText.size() >= OptionsTextLength) return false;
      Options.OptionsText.insert(Options.OptionsText.size() - 1, 1, ' ');
    }
    if (*seen) return false;
    *seen = true;
    if (c != 'P') continue;
    if (TakeOptionChar(answers) != '=' || !NextIsDigit(answers)) return false;
    int number = 0;
    while (NextIsDigit(answers)) {
      const char digit = TakeOptionChar(answers);
      if (digit == Overflow) return false;
      number = number * 10 + (digit - '0');
      if (number >= 151) return false;
    }
    if (number < 10) return false;
    letters.pageLength = number;
  }
  return true;
}

// Why the reader refused: a file that is there but no regular file.
std::string_view Refusal(const TextReader& file) { return file.notRegular ? "not a regular file" : ""; }
std::string_view Refusal(const TextWriter&) { return {}; }
std::string_view Refusal(const ByteWriter&) { return {}; }

}  // namespace

void ReportOpenFailure(std::string_view displayName, std::string_view reason) {
  std::string line = "Could not open \"";
  // A control character in a typed name is shown as "?", never sent to the terminal.
  for (char c : displayName) line += IsControl(c) ? '?' : c;
  line += '"';
  if (!reason.empty()) {
    line += ": ";
    line += reason;
  }
  ConsoleWriteLine(line);
}

std::string NameAsUsed(std::string_view name, std::string_view defaultExtension) {
  const size_t slash = name.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  std::string used(name);
  if (last.find('.') == std::string_view::npos) {
    used += '.';
    used += defaultExtension;
  }
  return used;
}

std::string ShownName(std::string_view name, std::string_view defaultExtension) {
  return LowerText(NameAsUsed(name, defaultExtension));
}

bool IsConsoleName(std::string_view name) {
  const std::string lower = LowerText(name);
  return lower == "con" || lower == "con:";
}

std::string BaseName(std::string_view name) {
  const size_t slash = name.rfind('/');
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  return std::string(last.substr(0, last.find('.')));
}

// Opens a file on disk; the console cannot stand for a source (it is read
// twice) nor for the object file (it is binary), so CON fails for them.
template <typename File>
bool OpenDiskFile(File& file, std::string_view name, std::string_view defaultExtension, bool reportFailure,
                  std::string& displayName) {
  const bool console = IsConsoleName(name);
  displayName = console ? LowerText(name) : ShownName(name, defaultExtension);
  if (!console && file.Open(NameAsUsed(name, defaultExtension))) return true;
  const std::string_view reason = console ? std::string_view() : Refusal(file);
  file.Close();
  if (reportFailure) ReportOpenFailure(displayName, reason);
  return false;
}

bool OpenNamedFile(TextReader& file, std::string_view name, std::string_view defaultExtension, bool reportFailure,
                   std::string& displayName) {
  return OpenDiskFile(file, name, defaultExtension, reportFailure, displayName);
}

bool OpenNamedFile(TextWriter& file, std::string_view name, std::string_view defaultExtension, bool reportFailure,
                   std::string& displayName, bool& isConsole) {
  isConsole = IsConsoleName(name);
  if (isConsole) {
    displayName = LowerText(name);
    file.OpenConsole();
    return true;
  }
  const bool opened = OpenDiskFile(file, name, defaultExtension, reportFailure, displayName);
  if (opened) file.disk.shownName = displayName;
  return opened;
}

bool OpenNamedFile(ByteWriter& file, std::string_view name, std::string_view defaultExtension, bool reportFailure,
                   std::string& displayName) {
  const bool opened = OpenDiskFile(file, name, defaultExtension, reportFailure, displayName);
  if (opened) file.shownName = displayName;
  return opened;
}

// answer = [','] { ' ' } name, the name up to a blank or a comma, at most 58
// characters, no control character; none takes the default name (for the
// object file the source's base name). Prompts when the line is used up and
// not the command tail.
NameOutcome GetFileName(AnswerLine& answers, int kind) {
  const std::string defaultName = kind == ObjectKind ? Options.SourceBase : std::string();
  SkipOneComma(answers);
  if (!answers.fromCommandLine && Exhausted(answers)) {
    WritePrompt(kind, defaultName);
    if (!LoadKeyboardLine(answers)) return NameOutcome::Failed;
  }
  while (!Exhausted(answers) && PeekAnswer(answers) == ' ') ++answers.position;
  std::string name;
  size_t count = 0;
  for (; !Exhausted(answers) && PeekAnswer(answers) != ' ' && PeekAnswer(answers) != ','; ++answers.position) {
    if (++count <= MaxAnswerLength) name += PeekRaw(answers);
  }
  if (count > MaxAnswerLength) {
    ConsoleWriteLine("Too long parameter");
    return NameOutcome::Failed;
  }
  if (name.empty()) name = defaultName;
  if (name.empty()) return NameOutcome::NoName;
  if (HoldsControl(name)) {
    const std::string_view extension = kind == SourceKind ? SecondSourceExtension : NameKinds[kind].extension;
    ReportOpenFailure(ShownName(name, extension), "control character in the name");
  } else if (OpenByKind(kind, name)) {
    return NameOutcome::Opened;
  }
  DiscardRest(answers);
  return NameOutcome::Failed;
}

// Sets Options.OptionsText, PageLength, CrossReference and ListingEnabled
// (E), and the listing controls of Driver.Pass[0].
void GetOptions(AnswerLine& answers) {
  OptionLetters letters{};
  for (;;) {
    Options.OptionsText.clear();
    letters = OptionLetters{};
    SkipOneComma(answers);
    if (!answers.fromCommandLine && Exhausted(answers)) {
      ConsoleWrite("Options=");
      if (!LoadKeyboardLine(answers)) continue;
    }
    if (ReadOptions(answers, letters)) break;
    for (std::string_view line : OptionsHelp) ConsoleWriteLine(line);
    DiscardRest(answers);
  }
  Options.OptionsText.resize(OptionsTextLength, ' ');
  Options.PageLength = DefaultPageLength;
  Options.CrossReference = false;
  PassRecord& pass = Driver.Pass[0];
  SetDefaultControls(pass);
  if (letters.E) Options.ListingEnabled = false;
  if (letters.F) pass.LSTFOR = 1;
  if (letters.P) {
    Options.PageLength = letters.pageLength;
    pass.LSTPAG = 1;
  }
  if (letters.S) pass.LOCSYM = 1;
  if (letters.W) pass.LSTWID = 1;
  if (letters.X) Options.CrossReference = true;
}

// Starts Options afresh; a failed source, list or object answer is asked
// for again. Pass two starts with pass one's listing controls.
void ObtainFiles(const std::string& commandTail) {
  Options = OptionsState{};
  AnswerLine answers;
  answers.text = commandTail;
  answers.linesRead = 1;
  answers.fromCommandLine = true;

  NameOutcome outcome = GetFileName(answers, SourceKind);
  answers.fromCommandLine = false;
  while (outcome != NameOutcome::Opened) outcome = GetFileName(answers, SourceKind);

  // Answers after a source name from the command tail come from it alone.
  answers.fromCommandLine = answers.linesRead == 1;

  while ((outcome = GetFileName(answers, ListKind)) == NameOutcome::Failed) {
  }
  Options.ListingEnabled = outcome == NameOutcome::Opened;
  if (!Options.ListingEnabled) {
    Listing.ListFile.OpenConsole();
    Options.ListToConsole = true;
    Options.ListName = "con";
  }

  while (GetFileName(answers, ObjectKind) != NameOutcome::Opened) {
  }

  GetOptions(answers);
  Driver.Pass[1] = Driver.Pass[0];
}

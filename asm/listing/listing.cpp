// The list file: one line per listed source line with its address and code
// bytes, continuation lines, the formatted source text, paging with headers,
// the title box of the first module and the module and total summaries.
#include "asm/listing/listing.h"

#include <algorithm>
#include <string_view>

#include "asm/directives/conditional.h"
#include "asm/driver/driver.h"
#include "asm/driver/options.h"
#include "asm/driver/statement.h"
#include "asm/lexer/scanner.h"
#include "asm/object/object.h"
#include "asm/source/macro.h"
#include "asm/symbols/symtab.h"

ListingState Listing;

namespace {

constexpr int TabStops[3] = {10, 18, 32};  // the formatted line's field columns
constexpr size_t FormattedLimit = 133;
constexpr size_t TitleLength = 133;
constexpr int BoxWidth = 80;

constexpr std::string_view MonthNames[12] = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
};
constexpr char HexDigits[] = "0123456789ABCDEF";

bool On(int16_t counter) { return counter >= 1; }

// Decimal digits of v, most significant first, with a minus sign if negative.
void AppendDecimal(std::string& out, int64_t v) {
  char digits[24];
  int first = sizeof digits;  // digits are written from the end backwards
  uint64_t magnitude = v < 0 ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v);
  do {
    digits[--first] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (v < 0) digits[--first] = '-';
  out.append(digits + first, sizeof digits - first);
}

// The last two decimal digits of v (of its remainder modulo 100).
void AppendTwoDigits(std::string& out, int v) {
  v = (v % 100 + 100) % 100;
  out += static_cast<char>('0' + v / 10);
  out += static_cast<char>('0' + v % 10);
}

// The first count characters of text, blank-padded when it is shorter.
void AppendField(std::string& out, const std::string& text, size_t count) {
  out.append(text, 0, std::min(count, text.size()));
  if (text.size() < count) out.append(count - text.size(), ' ');
}

// The source line as read: Scan.LineBuffer's characters up to the end marker.
void AppendLineAsRead(std::string& out) {
  const char* line = &Scan.LineBuffer[1];
  const size_t length = Scan.LineLength > 0 ? static_cast<size_t>(Scan.LineLength) : 0;
  const void* marker = std::memchr(line, EndOfLineMarker, length);
  out.append(line, marker ? static_cast<const char*>(marker) - line : length);
}

// The formatted text can only be listed in pass two, on a listed line.
bool FormatWanted() {
  return !Listing.FormatClosed && Driver.CurrentPass == 1 && Options.ListingEnabled && Line.ListThisLine;
}

// Appends text to Listing.Formatted up to the line's end marker, within the
// 133 characters.
void FormatAppendChars(const char* text, int count) {
  if (!FormatWanted() || count <= 0) return;
  if (const void* marker = std::memchr(text, EndOfLineMarker, static_cast<size_t>(count)))
    count = static_cast<int>(static_cast<const char*>(marker) - text);
  size_t room = FormattedLimit - std::min(FormattedLimit, Listing.Formatted.size());
  Listing.Formatted.append(text, std::min(static_cast<size_t>(count), room));
}

// LineBuffer columns first..last, limited to the line's characters.
void FormatAppendColumns(int first, int last) {
  first = std::max(first, 1);
  last = std::min(last, static_cast<int>(Scan.LineLength));
  if (first <= last) FormatAppendChars(&Scan.LineBuffer[first], last - first + 1);
}

// The scanner has reached the line's end marker, not a comment's semicolon.
bool ScannerAtEndOfLine() {
  return Scan.CurToken == EndOfStatement && Scan.TokenLength >= 1 && Scan.TokenText[1] == EndOfLineMarker;
}

// A title box line naming a file or the options: "#       label=   text#".
void TitleBoxFileLine(std::string& out, std::string_view label, const std::string& text) {
  out += "#       ";
  out += label;
  out += "=   ";
  out += text;
  out += "#\n";
}

void TitleBoxBlankLine(std::string& out) {
  out += '#';
  AppendSpaces(out, BoxWidth - 2);
  out += "#\n";
}

// The name of Driver.ModuleName, the module being assembled.
int ModuleNameLength() { return Driver.ModuleName ? Driver.ModuleName->NameLength : 0; }

void AppendModuleName(std::string& out) {
  const SymbolRecord* name = Driver.ModuleName;
  if (!name) return;
  for (int i = 0; i < name->NameLength; ++i) out += PoolChar(static_cast<int16_t>(name->NameStart + i));
}

// The summary block without its final line end, from Driver.ModuleErrors,
// Pass[1].passBytes and ObjectCrc (or ModuleCount for the totals), with the
// module name's box beside a module's block.
void BuildSummaryBlock(std::string& out, bool total) {
  if (Driver.CurrentPass == 0) {
    out += "    End of pass 1";
    return;
  }
  const PassRecord& pass = ThisPass();
  int nameLength = ModuleNameLength();
  int w = SummaryBoxOffset(nameLength, On(pass.LSTFOR), On(pass.LSTWID));
  out += "    Errors:  ";
  if (Driver.ModuleErrors == 0) out += "None    ";
  else AppendLeft8(out, Driver.ModuleErrors);
  if (!total) {
    AppendSpaces(out, w - 1);
    out.append(static_cast<size_t>(nameLength + 4), '#');
  }
  out += "\n    Bytes:   ";
  AppendLeft8(out, Driver.Pass[1].passBytes);
  if (!total) {
    AppendSpaces(out, w - 1);
    out += "# ";
    AppendModuleName(out);
    out += " #";
  }
  if (total) {
    out += "\n    Modules: ";
    AppendDecimal(out, Driver.ModuleCount);
  } else {
    out += "\n    CRC:     ";
    AppendHex16(out, Driver.ObjectCrc);
    AppendSpaces(out, w + 3);
    out.append(static_cast<size_t>(nameLength + 4), '#');
  }
}

}  // namespace

void AppendSpaces(std::string& out, int count) {
  if (count > 0) out.append(static_cast<size_t>(count), ' ');
}

void AppendHexByte(std::string& out, uint8_t b) {
  const char digits[2] = {HexDigits[b >> 4], HexDigits[b & 15]};
  out.append(digits, 2);
}

void AppendHex16(std::string& out, Value32 v) {
  uint16_t w = LowWord(v);
  AppendHexByte(out, HighByte(w));
  AppendHexByte(out, LowByte(w));
}

// v in decimal, right-aligned in width columns (wider numbers are kept whole).
void AppendRight(std::string& out, int64_t v, int width) {
  size_t start = out.size();
  AppendDecimal(out, v);
  int used = static_cast<int>(out.size() - start);
  if (used < width) out.insert(start, static_cast<size_t>(width - used), ' ');
}

void AppendLeft8(std::string& out, int64_t v) {
  size_t start = out.size();
  AppendDecimal(out, v);
  AppendSpaces(out, 8 - static_cast<int>(out.size() - start));
}

void ListWrite(std::string_view text) {
  if (Listing.ListFile.IsOpen()) Listing.ListFile.Write(text);
}

int SummaryBoxOffset(int nameLength, bool formatted, bool wide) {
  int c = formatted ? 10 : 8;
  int w = (wide ? 7 : 0) - (nameLength + 3) / 2 + c + 3;
  return std::max(w, 2);
}

namespace {

// The line field: a mark for a macro expansion's line, otherwise the line
// number and, in wide form, the nest level and the line within the file.
void AppendLineField(std::string& out, const PassRecord& pass, bool wide) {
  if (Macro.ExpandingMacro) {
    out += "    /";
    if (wide) AppendSpaces(out, 7);
    return;
  }
  AppendRight(out, pass.lineNumber, 5);
  if (!wide) return;
  size_t nestStart = out.size();
  AppendRight(out, pass.nestLevel, 2);
  AppendRight(out, pass.fileLineNumber, 5);
  // When both line numbers have six digits, the second takes the nest
  // level's leading blank, so that the field still fits in 13 columns and
  // a blank separates it from the address.
  if (out.size() > 13 && out[nestStart] == ' ') out.erase(nestStart, 1);
}

}  // namespace

// The line, its address, the first four code bytes and the source text, then
// the continuation lines for further code bytes (LSTCOD on). Pass two only,
// on a listed line; reads Line, Object.CodeBuffer and LineBytes and the
// pass-two listing counters, and counts the lines on the page.
void ListLine() {
  if (!Options.ListingEnabled || Driver.CurrentPass != 1 || !Line.ListThisLine) return;
  const PassRecord& pass = Driver.Pass[1];
  bool wide = On(pass.LSTWID);
  std::string& out = Listing.LineText;
  out.clear();
  const int lineField = wide ? 12 : 5;
  AppendLineField(out, pass, wide);
  // Two blanks follow the line field; a line number of six digits takes one
  // of them, so that the address and the text keep their columns.
  AppendSpaces(out, std::max(1, lineField + 2 - static_cast<int>(out.size())));
  if (!Line.ListAddress || !Conditional.Assembling) out += "    ";
  else AppendHex16(out, Line.PendingLabel.value);
  out += ' ';
  // Bytes beyond the CodeBuffer reached the object file but are not shown.
  int held = std::clamp(Object.LineBytes, 0, CodeBufferSize);
  int first = std::min(held, 4);
  for (int i = 0; i < first; ++i) AppendHexByte(out, Object.CodeBuffer[i]);
  AppendSpaces(out, 10 - 2 * first);
  if (On(pass.LSTFOR) && Line.ListAddress) out += Listing.Formatted;
  else AppendLineAsRead(out);
  out += '\n';
  ListWrite(out);
  AdvanceLines(1);
  if (Object.LineBytes <= 4 || !On(pass.LSTCOD)) return;
  for (int index = 4; index < held; index += 4) {
    out.clear();
    AppendSpaces(out, wide ? 14 : 7);
    Value32 address;
    Add32(address, Line.PendingLabel.value, index);
    AppendHex16(out, address);
    out += ' ';
    for (int i = index; i < std::min(index + 4, held); ++i) AppendHexByte(out, Object.CodeBuffer[i]);
    out += '\n';
    ListWrite(out);
    AdvanceLines(1);
  }
}

// The include line does not pass through the statement cycle, which would
// empty the formatted text for the next line.
void ListIncludeLine() {
  ListLine();
  FormatClear();
}

// An empty list line, counted on the page.
void NewLine() {
  ListWrite("\n");
  AdvanceLines(1);
}

// Counts n lines on the page in Listing.PageLineCounter. When the page fills
// up, the header of the next page is written and the n lines are counted on
// the new page.
void AdvanceLines(int n) {
  int pageLength = std::max(Options.PageLength, 1);
  for (int i = 0; i < n; ++i) {
    Listing.PageLineCounter = (Listing.PageLineCounter + 1) % pageLength;
    if (Listing.PageLineCounter == 0) {
      Listing.PageLineCounter = 4;
      PageHeader();
      if (n >= 2) Listing.PageLineCounter += n;
      return;
    }
  }
}

// With LSTPAG on, on a listed line: the form feed (not on the console), the
// title with the page number and the subtitle; counts Listing.PageNumber up
// and starts the page's line count after the header. A page that holds
// nothing but its header (counter below 4) gets no second one.
void PageHeader() {
  if (!On(ThisPass().LSTPAG) || Listing.PageLineCounter < 4 || !Options.ListingEnabled || !Line.ListThisLine) return;
  std::string& out = Listing.LineText;
  out.clear();
  if (!Options.ListToConsole) out += '\f';
  AppendField(out, Listing.Title, 70);
  out += "Page";
  AppendRight(out, Listing.PageNumber, 4);
  out += '\n';
  AppendField(out, Listing.Subtitle, 80);
  out += "\n\n";
  ListWrite(out);
  ++Listing.PageNumber;
  Listing.PageLineCounter = 3;
}

void NewPage() { PageHeader(); }

// The first module's title box: the product line with Driver.RunDate, the
// file names and the options of Options, and the maker's notice.
void TitleBox() {
  std::string& out = Listing.LineText;
  out.clear();
  out.append(BoxWidth, '#');
  out += '\n';
  TitleBoxBlankLine(out);
  const DateTime& date = Driver.RunDate;
  out += '#';
  out += ProductLine;
  AppendSpaces(out, 10);
  AppendTwoDigits(out, date.day);
  out += '/';
  out += date.month >= 1 && date.month <= 12 ? MonthNames[date.month - 1] : std::string_view("???");
  out += '/';
  AppendTwoDigits(out, date.year);
  out += "  ";
  AppendTwoDigits(out, date.hours);
  out += ':';
  AppendTwoDigits(out, date.minutes);
  out += ':';
  AppendTwoDigits(out, date.seconds);
  AppendSpaces(out, 4);
  out += "#\n";
  TitleBoxBlankLine(out);
  TitleBoxFileLine(out, "Source   ", FileNameText(Options.SourceName));
  TitleBoxFileLine(out, "List     ", FileNameText(Options.ListName));
  TitleBoxFileLine(out, "Object   ", FileNameText(Options.ObjectName));
  std::string optionsText = Options.OptionsText;
  optionsText.resize(std::max<size_t>(optionsText.size(), 58), ' ');
  TitleBoxFileLine(out, "Options  ", optionsText);
  TitleBoxBlankLine(out);
  out += '#';
  AppendSpaces(out, BoxWidth - 2 - static_cast<int>(MakerNotice.size()));
  out += MakerNotice;
  out += "#\n";
  out.append(BoxWidth, '#');
  out += "\n\n\n";
  ListWrite(out);
  AdvanceLines(12);
}

// At the end of pass one only a module with errors gets its line; pass two
// writes the errors, bytes and check sum, or the totals of the run. The
// block goes to the list file and, unless that is the console, the console.
void ModuleSummary(bool total) {
  bool passTwo = Driver.CurrentPass == 1;
  if (!passTwo && Driver.ModuleErrors == 0) return;
  AdvanceLines(1);
  if (passTwo) AdvanceLines(2);
  std::string block;  // kept apart: a page header may reuse the line buffer
  BuildSummaryBlock(block, total);
  ListWrite("\n");
  ListWrite(block);
  NewLine();
  if (Options.ListingEnabled) NewLine();
  if (!Options.ListToConsole) {
    ConsoleWriteLine();
    ConsoleWrite(block);
    ConsoleWriteLine();
  }
}

// Listing.Formatted takes the current token's text, Scan.TokenText.
void FormatAppendToken() { FormatAppendChars(&Scan.TokenText[1], Scan.TokenLength); }

// Listing.Formatted takes the operand field as written, from
// Line.OperandColumn up to the current token. The test comes first: most
// lines are not formatted at all.
void FormatAppendSpan() {
  if (FormatWanted()) FormatAppendColumns(Line.OperandColumn, Scan.ScanPos - Scan.TokenLength - 1);
}

// Listing.Formatted takes the rest of the line from Scan.ScanPos, and is
// closed.
void FormatAppendRest() {
  if (FormatWanted()) FormatAppendColumns(Scan.ScanPos, Scan.LineLength);
  Listing.FormatClosed = true;
}

// Pads Listing.Formatted to field column k (1..3), or one blank when past
// it; at the end of the line it closes the formatted text instead.
void FormatTab(int k) {
  if (!FormatWanted() || k < 1 || k > 3) return;
  if (ScannerAtEndOfLine()) {
    Listing.FormatClosed = true;
    return;
  }
  size_t stop = static_cast<size_t>(TabStops[k - 1]);
  std::string& text = Listing.Formatted;
  if (text.size() < stop) text.append(stop - text.size(), ' ');
  else if (text.size() < FormattedLimit) text += ' ';
}

// A new line's formatted text: empty and open.
void FormatClear() {
  Listing.Formatted.clear();
  Listing.FormatClosed = false;
}

// Start of a run: the line count of a used page, so that the first header is
// written; page 1, blank title and subtitle, empty text buffers, and no
// include file known to have the list file's name.
void ResetListing(int pageLength) {
  Listing.ListNameIncluded = false;
  Listing.PageLineCounter = pageLength;
  Listing.PageNumber = 1;
  Listing.Title.assign(TitleLength, ' ');
  Listing.Subtitle.assign(TitleLength, ' ');
  Listing.Formatted.clear();
  Listing.Formatted.reserve(FormattedLimit + 8);
  Listing.FormatClosed = false;
  Listing.LineText.clear();
  Listing.LineText.reserve(512);
}

// The list file: lines, continuation lines, formatted text, pages, the title
// box and the summaries.
#pragma once
#include <cstdint>
#include <string>
#include "asm/expr/value32.h"
#include "asm/platform/platform.h"

struct SymbolRecord;

// Changed by the listing unless said otherwise.
struct ListingState {
  TextWriter ListFile;   // opened by ObtainFiles
  bool ListNameIncluded; // an include file has the list file's name: the listing may not replace it
  int PageLineCounter;   // lines used on the current page
  int PageNumber;        // of the current page, from 1 for the run
  std::string Title;     // 133 characters, set by TITL/PTITL
  std::string Subtitle;  // 133 characters, set by STITL/PSTITL, cleared after a module
  std::string Formatted; // the formatted source line
  bool FormatClosed;     // the formatted line has reached the end of the line
  std::string LineText;  // reusable buffer for one output line
};
extern ListingState Listing;

void ListLine();
void NewLine();
void AdvanceLines(int n);
void PageHeader();
void TitleBox();
void ModuleSummary(bool total);

// The statement cycle appends the current token with FormatAppendToken and
// then the rest of the line, which starts after that token (at ScanPos).
void FormatAppendToken();
void FormatAppendSpan();
void FormatAppendRest();
void FormatTab(int k);
void FormatClear();

// Writes the line exactly as read (the include line's listing).
void ListIncludeLine();

// The text forms of the list file, appended to out: blanks (none for a count
// below 1), two and four hexadecimal digits (the low byte, the low 16 bits),
// decimal right-aligned in width columns and left-aligned in 8 (wider numbers
// are kept whole).
void AppendSpaces(std::string& out, int count);
void AppendHexByte(std::string& out, uint8_t b);
void AppendHex16(std::string& out, Value32 v);
void AppendRight(std::string& out, int64_t v, int width);
void AppendLeft8(std::string& out, int64_t v);
// Writes text to the list file.
void ListWrite(std::string_view text);
void ResetListing(int pageLength);
// PAGE, PTITL and PSTITL: a new page, unless the page holds only its header.
void NewPage();
// Columns between column 21 and the left edge of the module name's box.
int SummaryBoxOffset(int nameLength, bool formatted, bool wide);

// The list file: lines, continuation lines, formatted text, pages, the title
// box and the summaries.
#pragma once
#include <cstdint>
#include <string>
#include "expr/value32.h"
#include "platform/platform.h"

struct SymbolRecord;

struct ListingState {
  TextWriter ListFile;
  int PageLineCounter;   // lines used on the current page
  int PageNumber;
  std::string Title;     // 133 characters
  std::string Subtitle;  // 133 characters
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

std::string HexByte(uint8_t b);
std::string Hex16(Value32 v);
std::string Decimal8(Value32 v);  // left-aligned in 8 columns
void PrintHexByte(uint8_t b);
void PrintHex16(Value32 v);
void PrintDecimal8(Value32 v);
// Writes text to the list file.
void ListWrite(std::string_view text);
void ResetListing(int pageLength);
// PAGE, PTITL and PSTITL: a new page, unless the page holds only its header.
void NewPage();
// Columns between column 21 and the left edge of the module name's box.
int SummaryBoxOffset(int nameLength, bool formatted, bool wide);

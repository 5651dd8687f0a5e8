// Answers and prompts for the file names and options, and opening files by name.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include "asm/platform/platform.h"

struct OptionsState {
  bool ListingEnabled;     // a list file was named and E not given
  bool ListToConsole;      // the list file is the console
  bool CrossReference;     // option X or LSTXRF
  int PageLength;          // lines per page, 44 unless P=nn
  std::string OptionsText; // as typed, lower case, 58 characters
  std::string SourceName;  // display forms (lower case) for the title box
  std::string ListName;
  std::string ObjectName;
  std::string SourceBase;  // the source's base name without extension
};
extern OptionsState Options;

// Takes the names and options from the command tail and the keyboard,
// opens the source (twice), list and object files.
void ObtainFiles(const std::string& commandTail);

// Opens a file by the file-name rules (default extension appended when the
// last path component has no full stop; CON and CON: are the console).
// On failure, with reportFailure, writes the "Could not open " line.
// displayName receives the name as used, lower-cased.
bool OpenNamedFile(TextReader& file, std::string_view name, std::string_view defaultExtension,
                   bool reportFailure, std::string& displayName);
bool OpenNamedFile(TextWriter& file, std::string_view name, std::string_view defaultExtension,
                   bool reportFailure, std::string& displayName, bool& isConsole);
bool OpenNamedFile(ByteWriter& file, std::string_view name, std::string_view defaultExtension,
                   bool reportFailure, std::string& displayName);
// The "Could not open " line: the name in double quotes, then ": " and the
// reason when the refusal is the program's own and not the system's.
void ReportOpenFailure(std::string_view displayName, std::string_view reason = {});

// The pieces of ObtainFiles, open to the unit tests.

// The text answers are taken from: the command tail, then keyboard lines.
struct AnswerLine {
  std::string text;
  size_t position = 1;         // next character, from 1; past the end it is exhausted
  int linesRead = 0;
  bool fromCommandLine = false; // an exhausted line is an empty answer, not a prompt
};

constexpr int SourceKind = 0, ListKind = 1, ObjectKind = 2;
enum class NameOutcome { Opened, NoName, Failed };

// One attempt at the answer for a file of the given kind, opening it.
NameOutcome GetFileName(AnswerLine& answers, int kind);
// Takes the options, asking again until they are valid, and sets the
// listing controls of pass one.
void GetOptions(AnswerLine& answers);
// The name as opened: a full stop and the default extension appended when
// the last path component has none.
std::string NameAsUsed(std::string_view name, std::string_view defaultExtension);
// The name as used, in lower case: how messages and the title box show it.
std::string ShownName(std::string_view name, std::string_view defaultExtension);
// CON or CON: in any letter case.
bool IsConsoleName(std::string_view name);
// The last path component up to its first full stop.
std::string BaseName(std::string_view name);

// Answers and prompts for the file names and options, and opening files by name.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include "platform/platform.h"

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

// Source lines from the main file, included files and macro bodies.
#pragma once
#include <string>
#include "asm/platform/platform.h"

struct InputState {
  TextReader Handles[8];        // CurrentPass * 4 + nestLevel
  std::string FileNames[8];     // display names of the open handles
  bool NestedFileUsed;          // an include was opened: reports show file lines
};
extern InputState Input;

// Delivers the next line into Scan.LineBuffer with ScanPos 1, or sets
// Driver.EndOfSource.
void ReadSourceLine();
void ReadFileLine(int handle);
// Display name of the file the running pass reads now.
const std::string& CurrentFileName();
void CloseSourceFiles();

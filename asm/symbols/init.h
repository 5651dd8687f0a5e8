// Start-up: gives every table and global its initial value, so that the
// assembler can run again in the same process.
#pragma once
#include <string>

// defaultModuleName: the source's base name without extension; it is made
// lower case.
void InitialiseAssembler(const std::string& defaultModuleName);

// Pieces shared by the unit tests: a source line for the scanner, and files
// in temporary folders.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

// Places text as the current source line, the scanner at its first character.
void SetSourceLine(std::string_view text);
// SetSourceLine with pass one running, assembly on and nothing reported yet;
// reports also reach the console, where a test can read them.
void StartLineInPassOne(std::string_view text);
// A name in the test temporary folder unique to the running test and run:
// test processes and other builds run at the same time.
std::string UniqueTempPath(std::string_view stem, std::string_view extension);
std::string ReadWholeFile(const std::filesystem::path& path);

// Runs each test in a new temporary folder, made the current folder.
class InTempFolder : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path home_, dir_;
};

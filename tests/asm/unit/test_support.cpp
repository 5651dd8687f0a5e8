/*
 * Places a line of source text straight into the scanner's global state, and gives tests paths and
 * folders of their own. StartLineInPassOne builds on SetSourceLine and then sets the driver,
 * conditional, line and option globals. SetUp and TearDown are a pair: the first remembers the
 * current folder, the second returns to it.
 */
#include "tests/asm/unit/test_support.h"

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "asm/diag/diag.h"
#include "asm/directives/conditional.h"
#include "asm/driver/driver.h"
#include "asm/driver/options.h"
#include "asm/driver/statement.h"
#include "asm/lexer/scanner.h"

void SetSourceLine(std::string_view text) {
  std::memset(Scan.LineBuffer, 0, sizeof(Scan.LineBuffer));
  // Text starts at index 1, so "NOP" puts the marker at index 4. At most sizeof(LineBuffer) - 2
  // characters fit.
  std::memcpy(Scan.LineBuffer + 1, text.data(), text.size());
  Scan.LineBuffer[text.size() + 1] = EndOfLineMarker;
  Scan.LineLength = static_cast<int16_t>(text.size());
  Scan.ScanPos = 1;
  Scan.CurChar = Scan.LineBuffer[1];
}

void StartLineInPassOne(std::string_view text) {
  SetSourceLine(text);
  Driver.CurrentPass = PassOne;
  Driver.ModuleErrors = 0;
  Conditional.Assembling = true;
  Line.ErrorReported = false;
  Options.ListToConsole = false;
}

std::string UniqueTempPath(std::string_view stem, std::string_view extension) {
  return testing::TempDir() + std::string(stem) + "_" +
         testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
         std::to_string(std::random_device{}()) + std::string(extension);
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void InTempFolder::SetUp() {
  home_ = std::filesystem::current_path();
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
  std::string pattern = testing::TempDir() + "mcs48test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
  std::filesystem::current_path(dir_);
}

void InTempFolder::TearDown() {
  // Leave before deleting, or the process would stand in a removed folder.
  std::filesystem::current_path(home_);
  std::filesystem::remove_all(dir_);
}

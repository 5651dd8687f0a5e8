// The older output a failed link removes: only the file that was there
// when the run began, never one another run has put in its place since.
#include "link/output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace linker;
namespace fs = std::filesystem;

class OlderFileTest : public testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("older-" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(folder / name) << text;
    return (folder / name).string();
  }
  fs::path folder;
};

TEST_F(OlderFileTest, RemovesTheFileThatWasThere) {
  std::string image = Write("a.hex", "old");
  RemoveOlderFile(FindOlderFile(image));
  EXPECT_FALSE(fs::exists(image));
}

TEST_F(OlderFileTest, KeepsAFileAnotherRunRenamedIntoPlace) {
  std::string image = Write("a.hex", "old");
  OlderFile older = FindOlderFile(image);
  std::rename(Write("new", "new").c_str(), image.c_str());
  RemoveOlderFile(older);
  std::ifstream in(image);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "new");
}

TEST_F(OlderFileTest, FindsNothingWhereNoRegularFileIs) {
  EXPECT_TRUE(FindOlderFile((folder / "missing").string()).target.empty());
  EXPECT_TRUE(FindOlderFile(folder.string()).target.empty());
  EXPECT_TRUE(FindOlderFile("/dev/null").target.empty());
}

}  // namespace

// Answers, prompts and options: ObtainFiles run in a scratch directory with
// the keyboard read from a file and the console captured.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "asm/driver/driver.h"
#include "asm/driver/options.h"
#include "asm/listing/listing.h"
#include "asm/object/object.h"
#include "asm/source/input.h"
#include "tests/asm/unit/test_support.h"

namespace fs = std::filesystem;

namespace {

class ObtainFilesTest : public InTempFolder {
 protected:
  void TearDown() override {
    CloseAll();
    InTempFolder::TearDown();
  }
  static void CloseAll() {
    CloseSourceFiles();
    Listing.ListFile.Close();
    Object.File.Close();
  }
  static void MakeFile(const std::string& name, const std::string& text = "x\n") {
    if (fs::path(name).has_parent_path()) fs::create_directories(fs::path(name).parent_path());
    std::ofstream(name, std::ios::binary) << text;
  }
  // Runs ObtainFiles; returns the console text, with a mark when it stopped.
  static std::string Run(const std::string& tail, const std::string& keyboard = "") {
    MakeFile("keyboard.txt", keyboard);
    EXPECT_NE(std::freopen("keyboard.txt", "r", stdin), nullptr);
    testing::internal::CaptureStdout();
    std::string stop;
    try {
      ObtainFiles(tail);
    } catch (const FatalError&) {
      stop = "<stopped>";
    }
    ConsoleFlush();
    return testing::internal::GetCapturedStdout() + stop;
  }
};

std::string HelpLines() {
  return "Options available:\n"
         "   X     Cross reference and symbol table\n"
         "   P=nn  Paged list with <nn> lines/page\n"
         "   E     List only errors\n"
         "   F     Formatted list\n"
         "   W     Wide list with file nest level\n"
         "   S     Put local symbols in object\n";
}

std::string Padded(const std::string& text) { return text + std::string(58 - text.size(), ' '); }

TEST_F(ObtainFilesTest, CommandLinesOpenTheirFilesWithoutAsking) {
  struct Case {
    std::string tail;
    std::vector<std::string> present;
    std::string source, list, object;
    bool listingEnabled, listToConsole;
  };
  const Case cases[] = {
      {"prog,prog,prog x p=60", {"prog.qrc"}, "prog.qrc", "prog.lst", "prog.r03", true, false},
      {"prog prog prog", {"prog.s03"}, "prog.s03", "prog.lst", "prog.r03", true, false},
      {"prog", {"prog.qrc"}, "prog.qrc", "con", "prog.r03", false, true},
      {"prog,con", {"prog.qrc"}, "prog.qrc", "con", "prog.r03", true, true},
      {"prog CON: obj", {"prog.qrc"}, "prog.qrc", "con:", "obj.r03", true, true},
      {"prog.asm,out.txt,out.bin", {"prog.asm"}, "prog.asm", "out.txt", "out.bin", true, false},
      {"sub/prog", {"sub/prog.qrc"}, "sub/prog.qrc", "con", "prog.r03", false, true},
      {"my.dir/prog", {"my.dir/prog.s03"}, "my.dir/prog.s03", "con", "prog.r03", false, true},
      {"PROG", {"prog.qrc"}, "prog.qrc", "con", "prog.r03", false, true},
      {"prog , , ", {"prog.qrc"}, "prog.qrc", "con", "prog.r03", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    for (const std::string& name : c.present) MakeFile(name);
    EXPECT_EQ(Run(c.tail), "");
    EXPECT_TRUE(Input.Handles[0].IsOpen());
    EXPECT_TRUE(Input.Handles[4].IsOpen());
    EXPECT_EQ(Options.SourceName, c.source);
    EXPECT_EQ(Input.FileNames[0], c.source);
    EXPECT_EQ(Input.FileNames[4], c.source);
    EXPECT_EQ(Options.ListName, c.list);
    EXPECT_EQ(Options.ObjectName, c.object);
    EXPECT_EQ(Options.ListingEnabled, c.listingEnabled);
    EXPECT_EQ(Options.ListToConsole, c.listToConsole);
    EXPECT_TRUE(Listing.ListFile.IsOpen());
    Listing.ListFile.Commit();
    Object.File.Commit();
    CloseAll();
    if (!c.listToConsole) {
      EXPECT_TRUE(fs::exists(c.list));
    }
    // The object file keeps the case of the name as typed.
    EXPECT_TRUE(fs::exists(c.tail == "PROG" ? "PROG.r03" : c.object));
    for (const std::string& name : c.present) fs::remove(name);
  }
}

TEST_F(ObtainFilesTest, OneTypedLineAnswersAllFourQuestions) {
  MakeFile("prog.qrc");
  EXPECT_EQ(Run("", "prog prog prog x\n"), "Source file [.qrc/.s03]=");
  EXPECT_EQ(Options.ListName, "prog.lst");
  EXPECT_EQ(Options.ObjectName, "prog.r03");
  EXPECT_TRUE(Options.CrossReference);
  EXPECT_EQ(Options.OptionsText, Padded("x"));
}

TEST_F(ObtainFilesTest, EachMissingAnswerIsPromptedForWithItsDefault) {
  MakeFile("prog.s03");
  EXPECT_EQ(Run("", "prog\n\n\n\n"),
            "Source file [.qrc/.s03]=List file [.lst]=Object file [prog.r03]=Options=");
  EXPECT_EQ(Options.SourceName, "prog.s03");
  EXPECT_TRUE(Options.ListToConsole);
  EXPECT_FALSE(Options.ListingEnabled);
  EXPECT_EQ(Options.ObjectName, "prog.r03");
  EXPECT_EQ(Options.OptionsText, Padded(""));
}

TEST_F(ObtainFilesTest, AFailedOpenIsReportedOnceAndAskedAgain) {
  MakeFile("prog.qrc");
  // Without extension only the second try is reported; the rest of the line goes.
  EXPECT_EQ(Run("nope lst obj", "prog\n\n\n\n"),
            "Could not open \"nope.s03\"\nSource file [.qrc/.s03]=List file [.lst]=Object file "
            "[prog.r03]=Options=");
  // An empty answer between two commas means no list file.
  EXPECT_EQ(Run("prog.txt", "prog,,\n\n\n"),
            "Could not open \"prog.txt\"\nSource file [.qrc/.s03]=Object file [prog.r03]=Options=");
  EXPECT_TRUE(Options.ListToConsole);
  const std::string ended = "\nConsole input ended while waiting for an answer.\n<stopped>";
  EXPECT_EQ(Run("prog,nodir/x"), "Could not open \"nodir/x.lst\"\nList file [.lst]=" + ended);
  // The console serves neither as the object file nor as a source.
  EXPECT_EQ(Run("prog,,con"), "Could not open \"con\"\nObject file [prog.r03]=" + ended);
  EXPECT_EQ(Run("CON"), "Could not open \"con\"\nSource file [.qrc/.s03]=" + ended);
}

TEST_F(ObtainFilesTest, EndedKeyboardInputStopsWithOneLine) {
  EXPECT_EQ(Run(""), "Source file [.qrc/.s03]=\nConsole input ended while waiting for an answer.\n<stopped>");
}

TEST_F(ObtainFilesTest, NamesHoldingControlCharactersAreRefusedAndAskedAgain) {
  MakeFile("prog.qrc");
  const std::string ended = "\nConsole input ended while waiting for an answer.\n<stopped>";
  // Shown with "?" for each control character, never sent to the terminal.
  EXPECT_EQ(Run(std::string("a\x01" "b")),
            "Could not open \"a?b.s03\": control character in the name\nSource file [.qrc/.s03]=" + ended);
  EXPECT_EQ(Run("", std::string("\0\0\n", 3) + "pro\tg\nprog,\x7f\n"),
            "Source file [.qrc/.s03]=Could not open \"??.s03\": control character in the name\n"
            "Source file [.qrc/.s03]=Could not open \"pro?g.s03\": control character in the name\n"
            "Source file [.qrc/.s03]=Could not open \"?.lst\": control character in the name\n"
            "List file [.lst]=" + ended);
}

TEST_F(ObtainFilesTest, AKeyboardLineTooLongToHoldIsRefusedWhole) {
  MakeFile("prog.qrc");
  const std::string kept = "prog" + std::string(MaxKeyboardLine - 4, ' ');
  // One character more and the whole line is refused; the question is asked again.
  EXPECT_EQ(Run("", kept + "x\n" + kept + "\r\n\n\n"),
            "Source file [.qrc/.s03]=Too long parameter\nSource file [.qrc/.s03]=Object file [prog.r03]=Options=");
  EXPECT_EQ(Options.SourceName, "prog.qrc");
  // At the options prompt alike.
  EXPECT_EQ(Run("", "prog prog prog\n" + std::string(5000, ' ') + "\nx\n"),
            "Source file [.qrc/.s03]=Options=Too long parameter\nOptions=");
  EXPECT_TRUE(Options.CrossReference);
}

TEST_F(ObtainFilesTest, OutputsNamingTheSourceOrTheListFileAreRefusedUntouched) {
  MakeFile("prog.s03", "source\n");
  MakeFile("other.s03", "other\n");
  fs::create_hard_link("prog.s03", "link.r03");
  const std::string ended = "\nConsole input ended while waiting for an answer.\n<stopped>";
  struct Case {
    std::string tail, console;
  };
  const Case cases[] = {
      {"prog,prog.s03", "Could not open \"prog.s03\": it is the source file\nList file [.lst]=" + ended},
      {"prog,prog,prog.s03", "Could not open \"prog.s03\": it is the source file\nObject file [prog.r03]=" + ended},
      {"prog,,link", "Could not open \"link.r03\": it is the source file\nObject file [prog.r03]=" + ended},
      {"prog,out.x,out.x", "Could not open \"out.x\": it is the list file\nObject file [prog.r03]=" + ended},
      {"link.r03", "Could not open \"link.r03\": it is the source file\nObject file [link.r03]=" + ended},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(Run(c.tail), c.console);
    CloseAll();
    EXPECT_EQ(ReadWholeFile("prog.s03"), "source\n");
  }
  // Another file of the same content is no clash.
  EXPECT_EQ(Run("prog,other.s03,x"), "");
}

TEST_F(ObtainFilesTest, AnswersOfFiftyEightCharactersAreTakenFiftyNineRefused) {
  const std::string name58 = std::string(54, 'a') + ".qrc";
  const std::string name59 = std::string(55, 'a') + ".qrc";
  MakeFile(name58);
  MakeFile(name59);
  EXPECT_EQ(Run(name58), "");
  EXPECT_EQ(Options.SourceName, name58);
  EXPECT_EQ(Run(name59 + " " + name58), "Too long parameter\n");
  EXPECT_EQ(Options.SourceName, name58);
}

TEST_F(ObtainFilesTest, OptionsAreCheckedAndStoredAsTyped) {
  MakeFile("prog.qrc");
  struct Case {
    std::string options;
    bool valid;
    std::string text;
  };
  const Case cases[] = {
      {"P=9", false, ""},         {"P=151", false, ""},      {"XX", false, ""},
      {"P=", false, ""},          {"P60", false, ""},        {"Q", false, ""},
      {"X=", false, ""},          {"P=1000", false, ""},     {"P=10", true, "p=10"},
      {"P=150", true, "p=150"},   {"X,E", true, "x e"},      {"X E", true, "x e"},
      {"xe", true, "x e"},        {"x p=60 e", true, "x p=60 e"}, {"p=60,f,w,s", true, "p=60 f w s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string console = Run("prog,,," + c.options, "e\n");
    if (c.valid) {
      EXPECT_EQ(console, "");
      EXPECT_EQ(Options.OptionsText, Padded(c.text));
    } else {
      // Nothing of the refused attempt stays; the prompt takes the new answer.
      EXPECT_EQ(console, HelpLines() + "Options=");
      EXPECT_EQ(Options.OptionsText, Padded("e"));
    }
    CloseAll();
  }
}

TEST_F(ObtainFilesTest, OptionsSetTheControlsOfBothPasses) {
  MakeFile("prog.qrc");
  EXPECT_EQ(Run("prog,prog,prog x p=60 f w s"), "");
  EXPECT_EQ(Options.PageLength, 60);
  EXPECT_TRUE(Options.CrossReference);
  EXPECT_TRUE(Options.ListingEnabled);
  for (const PassRecord& pass : Driver.Pass) {
    EXPECT_EQ(pass.LSTCOD, 1);
    EXPECT_EQ(pass.LSTOUT, 1);
    EXPECT_EQ(pass.LSTCND, 0);
    EXPECT_EQ(pass.LSTFOR, 1);
    EXPECT_EQ(pass.LSTWID, 1);
    EXPECT_EQ(pass.LSTMAC, 1);
    EXPECT_EQ(pass.LSTEXP, 1);
    EXPECT_EQ(pass.LSTPAG, 1);
    EXPECT_EQ(pass.LOCSYM, 1);
    EXPECT_EQ(pass.lineNumber, 0u);
    EXPECT_EQ(pass.nestLevel, 0);
  }
  CloseAll();
  EXPECT_EQ(Run("prog,prog,prog e"), "");
  EXPECT_FALSE(Options.ListingEnabled);
  EXPECT_EQ(Options.PageLength, 44);
  EXPECT_FALSE(Options.CrossReference);
  EXPECT_EQ(Driver.Pass[1].LSTPAG, 0);
  EXPECT_EQ(Driver.Pass[1].LSTFOR, 0);
}

TEST_F(ObtainFilesTest, OptionsTextHoldsFiftyEightCharacters) {
  MakeFile("prog.qrc");
  // Leading zeros keep the page length small while the text grows.
  const std::string exact = "p=" + std::string(52, '0') + "60 x";
  ASSERT_EQ(exact.size(), 58u);
  EXPECT_EQ(Run("prog,,," + exact), "");
  EXPECT_EQ(Options.OptionsText, exact);
  EXPECT_EQ(Options.PageLength, 60);
  EXPECT_EQ(Run("prog,,,p=" + std::string(55, '0') + "60", "x\n"), HelpLines() + "Options=");
  EXPECT_EQ(Run("prog,,,p=" + std::string(53, '0') + "60 x", "x\n"), HelpLines() + "Options=");
}

TEST(FileNames, DefaultExtensionConsoleAndBase) {
  EXPECT_EQ(NameAsUsed("prog", "qrc"), "prog.qrc");
  EXPECT_EQ(NameAsUsed("Prog", "lst"), "Prog.lst");
  EXPECT_EQ(NameAsUsed("prog.", "qrc"), "prog.");
  EXPECT_EQ(NameAsUsed("a.b/prog", "r03"), "a.b/prog.r03");
  EXPECT_EQ(NameAsUsed("a/p.x", "r03"), "a/p.x");
  for (const char* name : {"CON", "con", "Con:", "CON:"}) EXPECT_TRUE(IsConsoleName(name)) << name;
  for (const char* name : {"CONS", "con.lst", "./con", "co"}) EXPECT_FALSE(IsConsoleName(name)) << name;
  EXPECT_EQ(BaseName("dir/sub/Blink.s03"), "Blink");
  EXPECT_EQ(BaseName("averylongname.qrc"), "averylongname");
  EXPECT_EQ(BaseName("my.dir/prog"), "prog");
}

}  // namespace

// Start-up: a second assembly in the same process starts exactly like the
// first, whatever state the first one ended in.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "asm/driver/driver.h"
#include "tests/asm/unit/test_support.h"

namespace fs = std::filesystem;

namespace {

// Two modules with DEFINE, EQU, SET, PUBLIC and EXTERN symbols, an include,
// a macro with a unique label, a conditional, a relocatable and the absolute
// segment, errors, and the cross-reference table. The first run ends with a
// title, a subtitle, LSTXRF and the 8021 selected: none of it may reach the
// second run (EN I is not an 8021 instruction).
constexpr const char* Source =
    "        TITL    'Twice'\n"
    "        NAME    FIRST\n"
    "        EN      I\n"
    "K       DEFINE  10\n"
    "$defs.inc\n"
    "        MACRO   %SWAP\n"
    "        XCH     A,\\0\n"
    "L\\@:    DJNZ    R2,$\n"
    "        ENDMAC\n"
    "        RSEG    CODE(8)\n"
    "START:  MOV     A,#K+VAL\n"
    "        %SWAP   R1\n"
    "        IF      VAL EQ 3\n"
    "        NOP\n"
    "        ELSE\n"
    "        CLR     A\n"
    "        ENDIF\n"
    "CNTR    SET     1\n"
    "CNTR    SET     CNTR+1\n"
    "        PUBLIC  START\n"
    "        EXTERN  EXT1\n"
    "        CALL    EXT1\n"
    "        JMP     START\n"
    "        ENDMOD\n"
    "        NAME    SECOND\n"
    "        ASEG\n"
    "        ORG     100H\n"
    "        %SWAP   R0\n"
    "        DB      K,'AB'\n"
    "        JMP     NOWHERE\n"
    "        STITL   'Sub'\n"
    "        LSTXRF\n"
    "        P8021\n"
    "        END\n";

struct RunOutput {
  int status;
  std::string console, list, object;
};

RunOutput Assemble(const std::string& commandTail, const RunFlags& flags = {}) {
  RunOutput out;
  testing::internal::CaptureStdout();
  out.status = RunAssembler(commandTail, flags);
  out.console = testing::internal::GetCapturedStdout();
  out.list = ReadWholeFile("twice.lst");
  out.object = ReadWholeFile("twice.r03");
  fs::remove("twice.lst");
  fs::remove("twice.r03");
  return out;
}

class TwoRuns : public InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    std::ofstream("twice.s03", std::ios::binary) << Source;
    std::ofstream("defs.inc", std::ios::binary) << "VAL     EQU     3\n";
    setenv("SOURCE_DATE_EPOCH", "545835600", 1);
  }
};

TEST_F(TwoRuns, SecondRunInTheSameProcessWritesTheSameFiles) {
  const RunOutput first = Assemble("twice,twice,twice x p=20");
  const RunOutput second = Assemble("twice,twice,twice x p=20");

  // The source did what it is meant to exercise.
  EXPECT_EQ(first.status, 1);
  EXPECT_NE(first.list.find("Symbol and Cross Reference Table"), std::string::npos);
  EXPECT_NE(first.list.find("%SWAP"), std::string::npos);
  EXPECT_EQ(first.list.find("Wrong processor selection?"), std::string::npos);
  ASSERT_FALSE(first.object.empty());
  EXPECT_EQ(static_cast<unsigned char>(first.object.back()), 0xFF);

  EXPECT_EQ(second.status, first.status);
  EXPECT_EQ(second.console, first.console);
  EXPECT_EQ(second.list, first.list);
  EXPECT_EQ(second.object, first.object);
}

// The program flags hold for their own run only.
TEST_F(TwoRuns, FlagsDoNotOutliveTheirRun) {
  const RunOutput plain = Assemble("twice,twice,twice");
  const RunOutput flagged = Assemble("twice,twice,twice", {.gnuErrors = false, .relocatableBranches = true});
  const RunOutput after = Assemble("twice,twice,twice");
  EXPECT_NE(flagged.object, plain.object);  // CALL EXT1 and JMP START became branch records
  EXPECT_EQ(after.object, plain.object);
  EXPECT_EQ(after.list, plain.list);
}

} // namespace

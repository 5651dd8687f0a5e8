// The pieces of mcs48sim's front: numbers, the command line, images,
// symbol files, the named values of --expect, the dump and the trace line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/image.h"
#include "sim/machine.h"
#include "sim/options.h"
#include "sim/report.h"
#include "sim/symbols.h"

namespace {

// A file in a fresh temporary folder, removed with the fixture.
class TempFiles : public ::testing::Test {
 protected:
  // The test's name keeps the folders of differently named tests in one run apart. The initializer
  // runs as the fixture is built for each test, when gtest already has a current test to name.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("sim_front_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (dir / name).string();
    // Binary mode keeps each \r and \n as given, which the line and size checks below rely on. The
    // temporary stream closes at the end of the statement, so the file is complete before its path
    // is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

TEST(Numbers, TheToolChainsForms) {
  // A hex number is marked by 0x in front or H behind, in either case. Unmarked digits are
  // decimal.
  EXPECT_EQ(sim::ParseNumber("0x7FF"), 2047u);
  EXPECT_EQ(sim::ParseNumber("7FFH"), 2047u);
  EXPECT_EQ(sim::ParseNumber("0ffh"), 255u);
  EXPECT_EQ(sim::ParseNumber("2047"), 2047u);
  // More than 32 bits hold, so the result must not pass through a 32-bit type.
  EXPECT_EQ(sim::ParseNumber("10000000000"), 10000000000u);
  // FFH could be a symbol's name, so the H form needs a decimal digit in front (0FFH). 7FF has hex
  // digits but no mark, 0x and H have no digits at all, and the last one exceeds 64 bits.
  for (const char* bad : {"", "FFH", "0x", "12G", "7FF", "H", "99999999999999999999999"})
    EXPECT_FALSE(sim::ParseNumber(bad)) << bad;
}

// Parses a command line given as words after the program name.
std::string Parse(std::vector<std::string> words, sim::Options& o) {
  // The pointers refer to the buffers of `words`, a by-value copy that lives until ParseOptions
  // returns. No null pointer closes the list, so argc is its bound.
  std::vector<char*> argv{const_cast<char*>("mcs48sim")};
  for (std::string& w : words) argv.push_back(w.data());
  return sim::ParseOptions(static_cast<int>(argv.size()), argv.data(), o);
}

TEST(CommandLine, GnuForms) {
  sim::Options o;
  // Values may be attached (-d8049), follow an equals sign or be the next word. Long names may be
  // cut short while they stay unique: --tr is --trace and --du is --dump. Each --pin adds to the
  // list in the order given.
  EXPECT_EQ(Parse({"-d8049", "img.hex", "--tr=t.txt", "-c", "50", "--pin", "T1=0@5", "--pin=INT=0@9", "--du"}, o), "");
  EXPECT_EQ(o.device, "8049");
  EXPECT_EQ(o.image, "img.hex");
  EXPECT_TRUE(o.trace);
  EXPECT_EQ(o.traceFile, "t.txt");
  EXPECT_EQ(o.cycles, "50");
  EXPECT_EQ(o.pins, (std::vector<std::string>{"T1=0@5", "INT=0@9"}));
  EXPECT_TRUE(o.dump);
  sim::Options p;
  // A bare -t turns the trace on and leaves the file name empty. After -- a word is an operand
  // even if it starts with a dash.
  EXPECT_EQ(Parse({"-t", "--until", "LOOP", "--", "-odd-name"}, p), "");
  EXPECT_TRUE(p.trace);
  EXPECT_EQ(p.traceFile, "");
  EXPECT_EQ(p.until, "LOOP");
  EXPECT_EQ(p.image, "-odd-name");
}

TEST(CommandLine, Problems) {
  struct Case {
    std::vector<std::string> words;
    std::string problem;
  };
  // --d fits both --device and --dump, hence ambiguous, while --du above is unique. Long options
  // are quoted as typed with their dashes, short ones by their letter alone.
  const Case cases[] = {
      {{"--frobnicate", "a.hex"}, "unrecognized option '--frobnicate'"},
      {{"--d", "a.hex"}, "option '--d' is ambiguous"},
      {{"a.hex", "--device"}, "option '--device' requires an argument"},
      {{"--dump=yes", "a.hex"}, "option '--dump' doesn't allow an argument"},
      {{"-z", "a.hex"}, "invalid option -- 'z'"},
      {{"a.hex", "-c"}, "option requires an argument -- 'c'"},
      {{"--dump"}, "missing image operand"},
      {{"a.hex", "b.hex"}, "extra operand 'b.hex'"},
  };
  for (const Case& c : cases) {
    sim::Options o;
    EXPECT_EQ(Parse(c.words, o), c.problem);
  }
  sim::Options o;
  EXPECT_EQ(Parse({"--version"}, o), "");  // no image needed
}

using Images = TempFiles;

TEST_F(Images, HexAndBinary) {
  sim::Image image;
  std::string error;
  // The record holds 3 bytes for 0010H: 03+00+10+00+99+FE+23 is 1CDH, and the check sum 33H brings
  // the low byte to 00. It fills 10H to 12H, so `end`, one past the last byte, is 13H. The \r and
  // the empty line are skipped.
  ASSERT_TRUE(sim::LoadImage(Write("a.hex", ":0300100099FE2333\r\n\n:00000001FF\n"), image, error)) << error;
  EXPECT_EQ(image.bytes[0x10], 0x99);
  EXPECT_EQ(image.bytes[0x12], 0x23);
  EXPECT_EQ(image.bytes[0x13], 0xFF);  // not loaded: erased
  EXPECT_TRUE(image.loaded[0x12]);
  EXPECT_FALSE(image.loaded[0x0F]);
  EXPECT_EQ(image.end, 0x13u);
  sim::Image binary;
  // The length is passed because a string built from the literal alone would stop at the 00 byte.
  ASSERT_TRUE(sim::LoadImage(Write("a.bin", std::string("\x04\x00", 2)), binary, error)) << error;
  EXPECT_EQ(binary.end, 2u);
  EXPECT_EQ(binary.bytes[1], 0x00);
  // Without the .hex name: HEX text is HEX, a binary starting with 3AH
  // (OUTL P2,A) is binary.
  sim::Image text;
  ASSERT_TRUE(sim::LoadImage(Write("a.img", ":0300100099FE2333\r\n\n:00000001FF\n"), text, error)) << error;
  EXPECT_EQ(text.bytes[0x10], 0x99);
  EXPECT_EQ(text.end, 0x13u);
  sim::Image outl;
  // Taken as binary, the colon itself is the first byte, 3AH, and the record is not decoded: its
  // 17 characters, the newline and the 01H make 19 bytes.
  ASSERT_TRUE(sim::LoadImage(Write("outl.bin", ":0300100099FE2333\n\x01"), outl, error)) << error;
  EXPECT_EQ(outl.end, 19u);
  EXPECT_EQ(outl.bytes[0], 0x3A);
  EXPECT_EQ(outl.bytes[18], 0x01);
  // A lone 3AH, or a colon with fewer hex digits than the shortest record
  // holds, is no record's text.
  for (const std::string& bytes : {std::string(":"), std::string(":0F\n")}) {
    sim::Image lone;
    ASSERT_TRUE(sim::LoadImage(Write("lone.bin", bytes), lone, error)) << error;
    EXPECT_EQ(lone.end, bytes.size());
    EXPECT_EQ(lone.bytes[0], 0x3A);
  }
}

TEST_F(Images, Problems) {
  struct Case {
    std::string name, text, problem;
  };
  // Each text isolates one rule. len.hex announces 4 bytes but carries 3, and its sum is off as
  // well, so the length is reported before the check sum. In far.hex the first of two bytes still
  // fits at 0FFFH and the second lands on 1000H. past64k.hex shows that the address does not wrap
  // to 0000H after FFFFH. damaged.img is still treated as HEX text despite its bad sum, not loaded
  // as a binary. big.bin is one byte over 4096.
  const Case cases[] = {
      {"sum.hex", ":0300100099FE2334\n:00000001FF\n", "line 1: check sum error"},
      {"end.hex", ":0300100099FE2333\n", "line 1: the file ends without an end record"},
      {"after.hex", ":00000001FF\n:0300100099FE2333\n", "line 2: a record after the end record"},
      {"bare.hex", ":00000001FF\n", "the image holds no program bytes"},
      {"text.hex", "hello\n", "line 1: not a HEX record (no ':' at the start)"},
      {"damaged.img", ":0300100099FE2334\n:00000001FF\n", "line 1: check sum error"},
      {"digit.hex", ":03001000G9FE2333\n", "line 1: not a HEX record (a character that is no hex digit, or an odd count of digits)"},
      {"len.hex", ":0400100099FE2333\n", "line 1: the record's length does not match its byte count"},
      {"far.hex", ":020FFF00000FE1\n:00000001FF\n", "line 1: data at 1000H beyond the 4K program memory"},
      {"past64k.hex", ":02FFFF000102FD\n:00000001FF\n", "line 1: data at 10000H beyond the 4K program memory"},
      {"type.hex", ":00000006FA\n", "line 1: unknown record type 06H"},
      {"big.bin", std::string(4097, '\0'), "4097 bytes, more than the 4K program memory"},
      {"empty.bin", "", "the image holds no program bytes"},
  };
  for (const Case& c : cases) {
    sim::Image image;
    std::string error;
    const std::string path = Write(c.name, c.text);
    EXPECT_FALSE(sim::LoadImage(path, image, error)) << c.name;
    // The message starts with the path as it was passed in, then names the line where there is
    // one.
    EXPECT_EQ(error, path + ": " + c.problem);
  }
  sim::Image image;
  std::string error;
  EXPECT_FALSE(sim::LoadImage((dir / "missing.hex").string(), image, error));
  EXPECT_EQ(error, (dir / "missing.hex").string() + ": cannot open: No such file or directory");
  // A folder opens but cannot be read, whatever its name says.
  for (const char* name : {"folder", "folder.hex"}) {
    const std::filesystem::path folder = dir / name;
    std::filesystem::create_directory(folder);
    EXPECT_FALSE(sim::LoadImage(folder.string(), image, error)) << name;
    EXPECT_EQ(error, folder.string() + ": cannot read: Is a directory");
  }
}

using SymbolFiles = TempFiles;

TEST_F(SymbolFiles, PublicsAndLocals) {
  sim::Symbols symbols;
  std::string error;
  // Public lines read NAME EQU VALUE, split by spaces or tabs. A local line is a comment of
  // module, name and value, so DLY1 is the symbol in the BLINK line.
  ASSERT_TRUE(sim::LoadSymbols(Write("s.sym", "START EQU 0000H\nLOOP\tEQU\t0002H\nALIAS EQU 2\n; local symbols\n\n; BLINK DLY1 000EH\n"
                               "; BLINK LOOP 0004H\n"),
                               symbols, error))
      << error;
  // LOOP occurs twice, as the public 2 and as BLINK's local 4. The earlier, public one answers,
  // yet both count among the five entries.
  EXPECT_EQ(symbols.ValueOf("LOOP"), 2u);
  EXPECT_FALSE(symbols.ValueOf("loop"));
  EXPECT_EQ(symbols.ValueOf("DLY1"), 0x0Eu);
  EXPECT_EQ(symbols.entries.size(), 5u);  // the comment line is no symbol
  ASSERT_NE(symbols.NameOf(2), nullptr);
  EXPECT_EQ(*symbols.NameOf(2), "LOOP");  // the first of two names
  const std::string bad = Write("bad.sym", "A EQU 1\nB = 2\n");
  EXPECT_FALSE(sim::LoadSymbols(bad, symbols, error));
  EXPECT_EQ(error, bad + ": line 2: not a NAME EQU VALUE line");
  EXPECT_FALSE(sim::LoadSymbols(dir.string(), symbols, error));  // a folder is no empty symbol file
  EXPECT_EQ(error, dir.string() + ": cannot read: Is a directory");
}

// A name holds what the linker's names hold, printable ASCII other than the
// space: an ESC would reach the terminal through a trace or a listing.
TEST_F(SymbolFiles, ANameWithAnotherByteIsRefused) {
  struct Case {
    std::string text, error;
  } cases[] = {
      {"A EQU 1\nX\x1b[2J EQU 2\n", ": line 2: byte 1BH in a name"},
      {"; M L\x7f 0004H\n", ": line 1: byte 7FH in a name"},
      {"\xc3\xa9 EQU 3\n", ": line 1: byte C3H in a name"},
  };
  // The byte is reported by its value: ESC is 1BH, DEL is 7FH, and the accented letter is C3 A9 in
  // UTF-8, so its first byte C3H is named. The second case shows that a local symbol's name is
  // checked like a public one.
  for (const Case& c : cases) {
    sim::Symbols symbols;
    std::string error;
    const std::string path = Write("c.sym", c.text);
    EXPECT_FALSE(sim::LoadSymbols(path, symbols, error)) << c.text;
    EXPECT_EQ(error, path + c.error);
  }
}

TEST(Quantities, NamesAndHowExpectShowsThem) {
  const sim::Part& i8048 = *sim::FindPart("8048");
  const sim::Part& i8041 = *sim::FindPart("8041A");
  struct Case {
    const char* name;
    std::uint64_t value;
    const char* shown;
  };
  // Values appear in assembler notation, with a 0 in front when the first digit is a letter: FE
  // becomes 0FEH, 12 stays 12H. The width follows the quantity: three digits for PC, two for a
  // byte, one for a flag or an expander port. CYCLES is decimal. The name p1 shows that case is
  // ignored.
  const Case cases[] = {
      {"A", 0x12, "12H"},     {"p1", 0xFE, "0FEH"},   {"PC", 0x14, "014H"}, {"CYCLES", 1234, "1234"},
      {"C", 1, "1H"},         {"RAM[20H]", 7, "07H"}, {"RB1.R7", 0xAB, "0ABH"}, {"P7", 0xA, "0AH"},
  };
  for (const Case& c : cases) {
    const auto q = sim::FindQuantity(c.name, i8048);
    ASSERT_TRUE(q) << c.name;
    EXPECT_EQ(sim::ShowValue(*q, c.value), c.shown) << c.name;
  }
  EXPECT_FALSE(sim::FindQuantity("RAM[40H]", i8048));  // beyond the 64 bytes
  // The part decides which names exist: the 8041A has DBBOUT but no XRAM, the 8048 the reverse.
  EXPECT_FALSE(sim::FindQuantity("DBBOUT", i8048));
  EXPECT_FALSE(sim::FindQuantity("XRAM[0]", i8041));
  EXPECT_FALSE(sim::FindQuantity("R8", i8048));
  EXPECT_TRUE(sim::FindQuantity("DBBOUT", i8041));
  EXPECT_TRUE(sim::FindQuantity("RAM[7FH]", *sim::FindPart("8042")));
  // An address between brackets may be a symbol's name, in its own case.
  sim::Symbols names;
  names.entries = {{"Buf", 0x21}, {"FAR", 0x40}};
  // Case is ignored for `ram` but kept for the symbol between the brackets.
  const auto ram = sim::FindQuantity("ram[Buf]", i8048, &names);
  ASSERT_TRUE(ram);
  EXPECT_EQ(ram->kind, sim::Quantity::Kind::Ram);
  EXPECT_EQ(ram->index, 0x21);
  const auto xram = sim::FindQuantity("XRAM[FAR]", i8048, &names);
  ASSERT_TRUE(xram);
  EXPECT_EQ(xram->kind, sim::Quantity::Kind::Xram);
  EXPECT_EQ(xram->index, 0x40);
  EXPECT_FALSE(sim::FindQuantity("RAM[BUF]", i8048, &names));  // no such name: Buf's case differs
  EXPECT_FALSE(sim::FindQuantity("RAM[FAR]", i8048, &names));  // 40H, beyond the 64 bytes
}

TEST(Report, DumpOfTheResetState) {
  sim::Machine m;
  Reset(m, *sim::FindPart("8041a"));
  m.ram[0x3F] = 0x5A;
  // A machine cycle is 15 clocks, so at 6 MHz 126008 * 15 / 6000000 gives the 0.315020 seconds
  // expected below.
  m.cycles = 126008;
  std::string expected = "PC=000\nA=00\nPSW=08\n";
  for (int bank = 0; bank < 2; ++bank)
    for (int r = 0; r < 8; ++r) expected += "RB" + std::to_string(bank) + ".R" + std::to_string(r) + "=00\n";
  expected +=
      "SP=0\nC=0\nAC=0\nF0=0\nF1=0\nBS=0\nMB=0\nTF=0\nT=00\nP1=FF\nP2=FF\nBUS=FF\nP4=F\nP5=F\nP6=F\nP7=F\n"
      "DBBIN=00\nDBBOUT=00\nSTS=00\nIBF=0\nOBF=0\nCYCLES=126008\nTIME=0.315020\n"
      "RAM 00: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
      "RAM 10: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
      "RAM 20: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
      "RAM 30: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 5A\n";
  EXPECT_EQ(sim::Dump(m, 6000000), expected);
  Reset(m, *sim::FindPart("8048"));
  const std::string dump = sim::Dump(m, 6000000);
  // Without the host interface's lines, the RAM rows follow TIME directly, and the XRAM rows come
  // after them up to F0.
  EXPECT_EQ(dump.find("DBBIN"), std::string::npos);
  EXPECT_NE(dump.find("TIME=0.000000\nRAM 00:"), std::string::npos);
  EXPECT_NE(dump.find("RAM 30: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\nXRAM 00: 00"), std::string::npos);
  EXPECT_NE(dump.find("XRAM F0: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"), std::string::npos);
}

TEST(Report, TraceLine) {
  sim::Machine m;
  Reset(m, *sim::FindPart("8048"));
  m.rom[0] = 0x99;
  m.rom[1] = 0xFE;
  // The step comes first because the trace shows registers and ports as the instruction left them:
  // P1 goes from FF to FE. Cycle, address and code bytes are passed separately, with their values
  // from before the step.
  ASSERT_EQ(Step(m), sim::StepStatus::Ok);
  EXPECT_EQ(sim::TraceLine(m, 0, 0, 0x99, 0xFE, nullptr),
            "       0 000 99 FE  ANL P1,#0FEH       A=00 PSW=08 C=0 F0=0 F1=0 R0=00 R1=00 R2=00 R3=00 R4=00 "
            "R5=00 R6=00 R7=00\n"
            "        P1=FE\n");
  sim::Symbols names;
  names.entries.push_back({"DELAY", 0x00C});
  // With no port marked as written, the expected text has no second line.
  m.written = 0;
  // F9 sets C, F0 and the bank bit, so R0 to R7 are read from bank 1 at RAM 24 to 31, and R7 shows
  // the 42H stored next. F1 is not in the PSW and has its own field.
  m.psw = 0xF9;
  m.ram[24 + 7] = 0x42;
  m.f1 = true;
  EXPECT_EQ(sim::TraceLine(m, 126004, 0x004, 0x14, 0x0C, &names),
            "  126004 004 14 0C  CALL DELAY         A=00 PSW=F9 C=1 F0=1 F1=1 R0=00 R1=00 R2=00 R3=00 R4=00 "
            "R5=00 R6=00 R7=42\n");
  // RET is one byte long, so the second byte passed in is left blank. The first 39 characters end
  // just before the registers.
  EXPECT_EQ(sim::TraceLine(m, 7, 0x010, 0x83, 0x00, nullptr).substr(0, 39), "       7 010 83     RET                ");
}

}  // namespace

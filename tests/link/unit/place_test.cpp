// Combining and placing segments: parts at their alignment, STACK from the
// top of a place range, default placement around absolute code, and the
// errors of a segment that does not fit.
#include "link/place.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace linker;
using objfile::SegmentType;

// Alignment is an exponent of two: 0 allows any address, 4 asks for a multiple of 16, 31 for a
// multiple of 2147483648.
struct PartShape {
  std::string segment;
  SegmentType type;
  uint8_t alignment;
  uint64_t size;
  bool bytes;  // the part holds code bytes (else only reserved space)
};

// A program module with these parts and absolute code bytes from..to - 1.
InputModule Module(const std::string& name, const std::vector<PartShape>& parts,
                   const std::vector<std::pair<uint64_t, uint64_t>>& absolute = {}) {
  InputModule input{name + ".r03", {}};
  ModuleContents& c = input.contents;
  c.header = {true, 0, 1, 1, 87, name};
  // -1 marks a number that no segment or external has; the loop below overwrites the entries of
  // the segments it adds.
  c.partOf.fill(-1);
  c.externalOf.fill(-1);
  for (const PartShape& shape : parts) {
    // A segment's number is its position in the list, so it also serves as the index of its part
    // in c.parts.
    uint8_t number = static_cast<uint8_t>(c.segments.size());
    c.partOf[number] = static_cast<int16_t>(number);
    c.segments.push_back({shape.type, shape.alignment, number, shape.segment});
    PartContents part;
    part.size = shape.size;
    // Without a chunk the part still counts its size but has no code bytes, which is how reserved
    // space looks to the linker.
    if (shape.bytes) part.chunks.push_back({0, std::vector<uint8_t>(shape.size, 0)});
    c.parts.push_back(part);
  }
  // The upper bound is exclusive: {0x10, 0x14} gives four bytes at 10H to 13H.
  for (auto [from, to] : absolute) c.absolute.chunks.push_back({from, std::vector<uint8_t>(to - from, 0)});
  return input;
}

// Runs the link up to placement in its constructor. The order is fixed by the data: choosing needs
// the modules, combining needs the choice, and placing needs the combined layout. Combining and
// placing add to the same diagnostics, so Messages() shows the problems of both.
struct Linked {
  Inputs inputs;
  Chosen chosen;
  Layout layout;
  Placement placement;
  Diagnostics diagnostics;

  Linked(std::vector<InputModule> modules, const std::vector<std::string>& places = {}, Memory memory = {}) {
    inputs.modules = std::move(modules);
    chosen = ChooseModules(inputs, false);
    layout = CombineSegments(inputs, chosen, diagnostics);
    std::vector<std::string> arguments;
    // The places go through the command line parser as -P arguments, so a test writes them in the
    // same form as a user. The parsed options then supply the list for PlaceSegments.
    for (const std::string& place : places) arguments.insert(arguments.end(), {"-P", place});
    arguments.push_back("x.r03");
    // std::get throws if the parser returned anything but Options, so a mistyped place ends the
    // test here and does not reach the placement.
    Options options = std::get<Options>(ParseCommandLine(arguments));
    placement = PlaceSegments(inputs, chosen, layout, memory, options.places, diagnostics);
  }
  uint64_t Start(size_t segment) const { return placement.segments.at(segment).start; }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const Diagnostic& d : diagnostics.list) texts.push_back(Describe(d));
    return texts;
  }
};

TEST(PlaceTest, LaysPartsEndToEndAtTheirAlignmentAroundAbsoluteCode) {
  // A's part fills offsets 0 to 2 and B's needs a multiple of 16, so it goes to 16 and the size is
  // 16 + 4 = 20. The combined segment takes the stricter alignment of the two, otherwise B's part
  // would lose its own once the segment is placed.
  Linked link({Module("A", {{"CODE", SegmentType::Rseg, 0, 3, true}}, {{0, 2}}),
               Module("B", {{"CODE", SegmentType::Rseg, 4, 4, true}})});
  ASSERT_EQ(link.layout.segments.size(), 1u);
  const Segment& code = link.layout.segments[0];
  EXPECT_EQ(code.alignment, 4);
  EXPECT_EQ(code.parts[1].offset, 16u);  // B's part at its own alignment
  EXPECT_EQ(code.size, 20u);
  EXPECT_EQ(link.Start(0), 16u);  // 0 holds absolute code; 16 is the next multiple of 16
  EXPECT_TRUE(link.Messages().empty());
}

TEST(PlaceTest, CommonPartsOverlayAndTheLongestSetsTheSize) {
  Linked link({Module("A", {{"SHARE", SegmentType::Common, 0, 3, false}}),
               Module("B", {{"SHARE", SegmentType::Common, 0, 7, false}})},
              {"SHARE=DATA:20H"});
  // Both parts start at offset 0, so the size is the larger of 3 and 7, not their sum.
  EXPECT_EQ(link.layout.segments[0].parts[1].offset, 0u);
  EXPECT_EQ(link.layout.segments[0].size, 7u);
  EXPECT_EQ(link.placement.segments[0].space, Space::Data);
  EXPECT_EQ(link.Start(0), 0x20u);
}

TEST(PlaceTest, StackSegmentsComeDownFromTheTopOfTheRange) {
  // Start() takes the index in the module's list, not in the place list: 0 is VARS, 1 is STK, 2 is
  // STK2. The two stacks take 38H-3FH and 30H-35H from the top, while VARS goes to the bottom at
  // 21H-25H.
  Linked link({Module("A", {{"VARS", SegmentType::Rseg, 0, 5, false},
                            {"STK", SegmentType::Stack, 0, 8, false},
                            {"STK2", SegmentType::Stack, 4, 6, false}})},
              {"STK,STK2,VARS=DATA:21H-3FH"});
  EXPECT_EQ(link.Start(1), 0x38u);  // ends at 3FH
  EXPECT_EQ(link.Start(2), 0x30u);  // 38H - 6 = 32H, rounded down to 16
  EXPECT_EQ(link.Start(0), 0x21u);
  EXPECT_TRUE(link.Messages().empty());
}

TEST(PlaceTest, AnEmptyStackTakesTheLastFreeAddressOrDoesNotFit) {
  // FULL takes 0..7 of the range: no address is left for EMPTY, which must
  // not get an address below the range.
  Linked full({Module("A", {{"FULL", SegmentType::Stack, 0, 8, false}, {"EMPTY", SegmentType::Stack, 0, 0, false}})},
              {"FULL,EMPTY=DATA:0-7"});
  EXPECT_EQ(full.Messages(), std::vector<std::string>{"error: segment EMPTY (0 bytes) does not fit in DATA 0000H-0007H"});
  EXPECT_FALSE(full.placement.segments[1].placed);

  // HALF takes 4 to 7. An empty stack placed at 4 would share HALF's first address, so it gets 3.
  Linked room({Module("A", {{"HALF", SegmentType::Stack, 0, 4, false}, {"EMPTY", SegmentType::Stack, 0, 0, false}})},
              {"HALF,EMPTY=DATA:0-7"});
  EXPECT_EQ(room.Start(0), 4u);
  EXPECT_EQ(room.Start(1), 3u);  // the last address below HALF
  EXPECT_TRUE(room.Messages().empty());
}

TEST(PlaceTest, DefaultPlacementTakesTheLowestGapThatHoldsTheSegment) {
  // BIG is one byte too long for the gap and goes to 30H-40H. SMALL fills 10H-1FH exactly,
  // although it comes after BIG in the list: the search for it starts again from the bottom.
  Linked link({Module("A", {{"BIG", SegmentType::Rseg, 0, 0x11, true}, {"SMALL", SegmentType::Rseg, 0, 0x10, true}},
                      {{0, 0x10}, {0x20, 0x30}})});
  EXPECT_EQ(link.Start(0), 0x30u);  // 11H bytes do not fit in the gap 10H..1FH
  EXPECT_EQ(link.Start(1), 0x10u);
}

TEST(PlaceTest, ReportsWhatDoesNotFit) {
  Memory k1{1024, 64};
  // Absolute code takes 1000 of the 1024 bytes and leaves 24, so 61 bytes are 61 - 24 = 37 too
  // many.
  Linked overflow({Module("A", {{"CODE", SegmentType::Rseg, 0, 61, true}}, {{0, 1000}})}, {}, k1);
  EXPECT_EQ(overflow.Messages(),
            std::vector<std::string>{"error: CODE overflows 1K by 37 bytes: segment CODE (61 bytes)"});

  Linked one({Module("A", {{"CODE", SegmentType::Rseg, 0, 1, true}}, {{0, 1024}})}, {}, k1);
  EXPECT_EQ(one.Messages(), std::vector<std::string>{"error: CODE overflows 1K by 1 byte: segment CODE (1 byte)"});

  // Absolute code at 0 leaves no multiple of 2^31 in the ROM.
  Linked aligned({Module("A", {{"CODE", SegmentType::Rseg, 31, 2, true}}, {{0, 1}})}, {}, k1);
  EXPECT_EQ(aligned.Messages(), std::vector<std::string>{
                                    "error: segment CODE (2 bytes): its alignment of 2147483648 cannot be met in the 1K "
                                    "of CODE"});

  // The range holds 100H bytes and the segment has 101H. A place without a space name means CODE,
  // as the message shows.
  Linked range({Module("A", {{"TBL", SegmentType::Rseg, 0, 0x101, true}})}, {"TBL=100H-1FFH"}, k1);
  EXPECT_EQ(range.Messages(),
            std::vector<std::string>{"error: segment TBL (257 bytes) does not fit in CODE 0100H-01FFH"});

  // The six bytes run from 3FEH to 403H. The first two are inside the ROM, so the message gives
  // just the part from 400H on.
  Linked beyond({Module("A", {}, {{0x3FE, 0x404}})}, {}, k1);
  EXPECT_EQ(beyond.Messages(),
            std::vector<std::string>{"error: A (A.r03): code at 0400H-0403H lies beyond the 1K ROM"});

  // A holds 10H-13H, B holds 12H-17H and T is put at 16H-19H. A start given by the user is kept
  // even where bytes are already there, and both overlaps are reported in one run.
  Linked both({Module("A", {}, {{0x10, 0x14}}), Module("B", {{"T", SegmentType::Rseg, 0, 4, true}}, {{0x12, 0x18}})},
              {"T=16H"});
  EXPECT_EQ(both.Messages(), (std::vector<std::string>{
                                 "error: CODE 0012H-0013H: A (A.r03) and B (B.r03) both place bytes there",
                                 "error: CODE 0016H-0017H: B (B.r03) and segment T both place bytes there"}));
}

TEST(PlaceTest, WarnsOfReservedSpaceInCodeAndOfTheBankBoundary) {
  // RAM has no place of its own, so it lands in CODE by default and draws the first warning. CODE
  // runs from 7F0H to 7F0H + 20H - 1 = 80FH, across 800H. Neither is an error.
  Linked link({Module("A", {{"RAM", SegmentType::Rseg, 0, 4, false}, {"CODE", SegmentType::Rseg, 0, 0x20, true}})},
              {"CODE=7F0H"});
  EXPECT_EQ(link.Messages(), (std::vector<std::string>{
                                 "warning: segment RAM holds no bytes and was placed in CODE; for RAM use --place "
                                 "RAM=DATA:START",
                                 "warning: segment CODE (07F0H-080FH) lies across the 2K bank boundary at 0800H"}));
}

}  // namespace

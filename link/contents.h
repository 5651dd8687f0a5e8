// What one module puts where: its code bytes in runs, its relocated fields,
// and the size of its part of each segment, read from its records in order.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "objfile/reader.h"

namespace linker {

// Consecutive code bytes from offset on.
struct Chunk {
  uint64_t offset;
  std::vector<uint8_t> bytes;
};

// One relocated field: its code bytes lie at offset and already stand in
// chunk `chunk` of its part; relocation replaces them.
struct Field {
  uint64_t offset;
  objfile::Base base;
  uint8_t number;       // segment or external number of the module
  int64_t addend;
  uint8_t size;         // code bytes: 1, 2 or 4
  int part = -1;        // a byte part record: the byte of the sum it takes
  std::optional<objfile::Range> range;  // none for longs and byte parts
  size_t chunk = 0;
};

// A branch whose two code bytes at offset the linker fills in; they stand
// in chunk `chunk` of its part as written.
struct BranchField {
  uint64_t offset;
  objfile::Reach reach;
  objfile::BranchTarget target;
  uint8_t number;  // segment or external number of the module
  uint8_t opcode;
  int32_t addend;  // the target itself for an absolute target
  size_t chunk = 0;
};

// A module's absolute code, or its part of one relocatable segment.
struct PartContents {
  uint64_t size = 0;  // the highest offset reached by bytes or a location
  std::vector<Chunk> chunks;
  std::vector<Field> fields;
  std::vector<BranchField> branches;
};

struct ModuleContents {
  objfile::ModuleHeader header;
  uint16_t checkSum = 0;
  bool errors = false;  // the module carries the error record
  std::optional<objfile::Place> start;
  PartContents absolute;
  std::vector<objfile::SegmentDefinition> segments;  // in the order defined
  std::vector<PartContents> parts;                   // one for each of segments
  std::array<int16_t, 256> partOf;                   // segment number -> index in segments, or -1
  std::vector<objfile::ExternalDeclaration> externals;
  std::array<int16_t, 256> externalOf;               // external number -> index in externals, or -1
  std::vector<objfile::PublicSymbol> publics;
  std::vector<objfile::LocalSymbol> locals;
  // Externals some relocated field or branch uses, by index in externals.
  std::vector<bool> externalUsed;
};

// Reads the records of a module the reader has checked: every segment a
// record names is defined before it, every number defined once.
ModuleContents ReadContents(const objfile::Module& module);

}  // namespace linker

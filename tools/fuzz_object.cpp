// libFuzzer target: the object reader and mcs48dump's description of the
// records, in-process, on the input as an object file. The two read the
// same bytes by the same record layouts, so they must agree: a file the
// reader takes whole is one the dump describes to its end.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "objfile/reader.h"
#include "tools/dump_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  const objfile::ObjectFile file = objfile::ReadObjectFile(bytes);
  const dump::DumpResult described = dump::DumpObject(bytes, false);
  dump::DumpObject(bytes, true);
  if (!file.damage && (!described.problem.empty() || described.sumErrors)) std::abort();
  return 0;
}

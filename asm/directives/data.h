// DB, DW and DD.
#pragma once
#include <cstdint>

// operationCode: OpDb, OpDw or OpDd.
void DataDirective(uint8_t operationCode);

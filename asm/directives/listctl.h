// Listing-control and title directives, and LOCSYM.
#pragma once
#include <cstdint>

// The nine counter directives (LSTCOD ... LOCSYM), by OperationCode.
void CounterDirective(uint8_t operationCode);
void LstxrfDirective();
void PagsizDirective();
void PageDirective();
// OpTitl, OpPtitl, OpStitl or OpPstitl.
void TitleDirective(uint8_t operationCode);

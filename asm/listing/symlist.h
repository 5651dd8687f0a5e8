// The sorted symbol and cross-reference table of a module.
#pragma once

// moreModules: the module ended with ENDMOD, so the slots are restored.
void PrintSymbolTable(bool moreModules);

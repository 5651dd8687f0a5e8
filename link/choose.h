// The second stage: which modules are linked. Program modules always are;
// a library module when it defines a symbol that a linked module declares
// external and no linked module defines yet, until nothing new comes in.
#pragma once
#include <string>
#include <vector>

#include "link/inputs.h"

namespace linker {

struct Choice {
  bool linked = false;
  std::string reason;  // a library module's: the symbol that pulled it in, or "--all"
};

struct Chosen {
  std::vector<Choice> modules;  // one for each input module
  std::vector<size_t> linked;   // the linked modules' indexes in input order: the link order
};

Chosen ChooseModules(const Inputs& inputs, bool all);

}  // namespace linker

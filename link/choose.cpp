/*
 * Finds the modules to link by repeated passes over the inputs. Wanted tracks which names the
 * modules taken so far define and which they still miss; each module taken updates it and may make
 * further modules match. The index list is built last, so it follows input order, not the order of
 * pulling.
 */
#include "link/choose.h"

#include <set>

namespace linker {

namespace {

// Symbols declared external by the linked modules and defined by none.
class Wanted {
 public:
  void Add(const ModuleContents& module) {
    // Publics go in before externals, so a name the module itself defines does not become wanted.
    for (const auto& symbol : module.publics) {
      defined_.insert(symbol.name);
      wanted_.erase(symbol.name);
    }
    for (const auto& external : module.externals) {
      if (!defined_.contains(external.name)) wanted_.insert(external.name);
    }
  }
  // The first public of module that is wanted, or null.
  const std::string* Satisfied(const ModuleContents& module) const {
    for (const auto& symbol : module.publics) {
      if (wanted_.contains(symbol.name)) return &symbol.name;
    }
    return nullptr;
  }

 private:
  std::set<std::string> defined_, wanted_;
};

}  // namespace

Chosen ChooseModules(const Inputs& inputs, bool all) {
  Chosen chosen;
  chosen.modules.resize(inputs.modules.size());
  Wanted wanted;
  for (size_t i = 0; i < inputs.modules.size(); i++) {
    const ModuleContents& module = inputs.modules[i].contents;
    if (module.header.program || all) {
      chosen.modules[i] = {true, module.header.program ? "" : "--all"};
      wanted.Add(module);
    }
  }
  // A pulled module may want a symbol of one already passed over, hence another pass after each
  // that took something.
  for (bool pulled = true; pulled;) {
    pulled = false;
    for (size_t i = 0; i < inputs.modules.size(); i++) {
      if (chosen.modules[i].linked) continue;
      const std::string* symbol = wanted.Satisfied(inputs.modules[i].contents);
      if (symbol == nullptr) continue;
      chosen.modules[i] = {true, *symbol};
      // Updating at once keeps a later module with the same symbol from being pulled for it too.
      wanted.Add(inputs.modules[i].contents);
      pulled = true;
    }
  }
  for (size_t i = 0; i < inputs.modules.size(); i++) {
    if (chosen.modules[i].linked) chosen.linked.push_back(i);
  }
  return chosen;
}

}  // namespace linker

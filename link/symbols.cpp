/*
 * Turns the places that linked modules record for public symbols, local symbols and start
 * addresses into final 32-bit values. ResolveSymbols fills the tables in link order; Resolve
 * passes absolute places through and asks PartAddress for the base of relocatable ones. Externals
 * are checked only once the table of publics is complete, since a module may use a symbol that a
 * later one defines. The result points into inputs, which must outlive it unchanged.
 */
#include "link/symbols.h"

namespace linker {

namespace {

std::string AttributeText(const std::vector<uint8_t>& attributes) {
  std::string text = "(";
  for (size_t i = 0; i < attributes.size(); i++) text += (i > 0 ? "," : "") + std::to_string(attributes[i]);
  return text + ")";
}

// The value of a symbol at place in module m, and its segment's index.
std::pair<int, std::optional<uint32_t>> Resolve(const Inputs& inputs, const Layout& layout, const Placement& placement,
                                                size_t m, const objfile::Place& place) {
  if (!place.relocatable) return {-1, place.value};
  const ModuleContents& module = inputs.modules[m].contents;
  // partOf turns the module's own segment number into a part index, and partPlaces turns that into
  // a segment of the layout. Module m must be linked, as partPlaces is empty for the others.
  int segment = static_cast<int>(layout.partPlaces[m][module.partOf[place.segment]].segment);
  std::optional<uint64_t> address = PartAddress(inputs, layout, placement, m, place.segment);
  // The segment index is kept even without an address, so a definition still tells which segment
  // it belongs to.
  if (!address) return {segment, std::nullopt};
  // The sum is cut to 32 bits, so a large offset can act as a negative one: address 0100H plus
  // FFFFFFFFH gives 00FFH.
  return {segment, static_cast<uint32_t>(*address + place.value)};
}

}  // namespace

// Adds the part's offset in its combined segment to the segment's start: start 0200H and offset
// 0030H give 0230H. The module must be linked and must define number.
std::optional<uint64_t> PartAddress(const Inputs& inputs, const Layout& layout, const Placement& placement,
                                    size_t module, uint8_t number) {
  const PartPlace& where = layout.partPlaces[module][inputs.modules[module].contents.partOf[number]];
  const SegmentPlace& place = placement.segments[where.segment];
  if (!place.placed || where.excluded) return std::nullopt;
  return place.start + layout.segments[where.segment].parts[where.index].offset;
}

namespace {

// Undefined externals (an error for those a field uses, naming every user;
// a warning for the others) and attribute lists that differ.
void CheckExternals(const Inputs& inputs, const Chosen& chosen, const Symbols& symbols, Diagnostics& diagnostics) {
  // Collecting the users first gives one error per missing symbol, in name order, with its users
  // in link order.
  std::map<std::string, std::string> users;  // undefined used symbol -> its users
  for (size_t m : chosen.linked) {
    const ModuleContents& module = inputs.modules[m].contents;
    for (size_t e = 0; e < module.externals.size(); e++) {
      const objfile::ExternalDeclaration& external = module.externals[e];
      auto found = symbols.publics.find(external.name);
      if (found == symbols.publics.end()) {
        if (module.externalUsed[e]) {
          std::string& list = users[external.name];
          list += (list.empty() ? "" : ", ") + inputs.modules[m].Label();
        } else {
          diagnostics.Warning(inputs.modules[m].Label() + " declares external " + external.name +
                              ", which no module defines");
        }
        continue;
      }
      const std::vector<uint8_t>& defined = *found->second.attributes;
      // An empty list on either side matches any other; two non-empty lists must agree in length,
      // order and values.
      if (!defined.empty() && !external.attributes.empty() && defined != external.attributes) {
        diagnostics.Warning("attributes of " + external.name + " differ: defined with " + AttributeText(defined) +
                            " in " + inputs.modules[found->second.module].Label() + ", declared with " +
                            AttributeText(external.attributes) + " in " + inputs.modules[m].Label());
      }
    }
  }
  for (const auto& [name, list] : users) diagnostics.Error("undefined symbol " + name + ", used by " + list);
}

// Two linked modules of one name: the symbol file names a local symbol by
// its module, so the locals of the two could not be told apart.
void CheckModuleNames(const Inputs& inputs, const Chosen& chosen, Diagnostics& diagnostics) {
  std::map<std::string, size_t> first;  // module name -> its first linked module
  for (size_t m : chosen.linked) {
    // The map keeps the first module of a name, so with three alike the second and the third are
    // each reported against the first.
    auto [found, isNew] = first.try_emplace(inputs.modules[m].Name(), m);
    if (isNew) continue;
    diagnostics.Warning(inputs.modules[found->second].Label() + " and " + inputs.modules[m].Label() +
                        " have the same name; their local symbols cannot be told apart");
  }
}

// The start address of the first linked module whose end record gives one.
std::optional<StartAddress> FindStart(const Inputs& inputs, const Chosen& chosen, const Layout& layout,
                                      const Placement& placement, Diagnostics& diagnostics) {
  std::optional<StartAddress> start;
  for (size_t m : chosen.linked) {
    const ModuleContents& module = inputs.modules[m].contents;
    if (!module.start) continue;
    // The first start record wins even when its address could not be resolved, because the test is
    // on start itself and not on its address.
    if (start) {
      diagnostics.Warning(inputs.modules[m].Label() + " gives a start address too; the one of " +
                          inputs.modules[start->module].Label() + " is kept");
      continue;
    }
    start = StartAddress{m, Resolve(inputs, layout, placement, m, *module.start).second};
  }
  return start;
}

}  // namespace

Symbols ResolveSymbols(const Inputs& inputs, const Chosen& chosen, const Layout& layout, const Placement& placement,
                       Diagnostics& diagnostics) {
  CheckModuleNames(inputs, chosen, diagnostics);
  Symbols symbols;
  // Sized for all input modules so that m indexes it directly; modules that are not linked keep
  // empty lists.
  symbols.locals.resize(inputs.modules.size());
  for (size_t m : chosen.linked) {
    const ModuleContents& module = inputs.modules[m].contents;
    for (const objfile::PublicSymbol& symbol : module.publics) {
      auto [segment, value] = Resolve(inputs, layout, placement, m, symbol.place);
      // On a duplicate, try_emplace leaves the first definition in place, and later lookups use
      // that one. The attributes are held as a pointer into inputs, not copied.
      auto [found, isNew] = symbols.publics.try_emplace(symbol.name, Definition{m, segment, value, &symbol.attributes});
      if (!isNew) {
        diagnostics.Error("symbol " + symbol.name + " is defined in " + inputs.modules[found->second.module].Label() +
                          " and in " + inputs.modules[m].Label());
      }
    }
    for (const objfile::LocalSymbol& symbol : module.locals) {
      auto [segment, value] = Resolve(inputs, layout, placement, m, symbol.place);
      symbols.locals[m].push_back({symbol.name, segment, value});
    }
  }
  CheckExternals(inputs, chosen, symbols, diagnostics);
  symbols.start = FindStart(inputs, chosen, layout, placement, diagnostics);
  return symbols;
}

}  // namespace linker

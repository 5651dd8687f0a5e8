#include "link/link.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "cli/command_line.h"
#include "link/image.h"
#include "link/mapfile.h"
#include "link/output.h"

namespace linker {

namespace {

// The moment of the run: SOURCE_DATE_EPOCH in UTC when it holds a number of
// seconds, else the local clock; "19.04.1987 13:00:00".
std::string RunDate() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  char* end = nullptr;
  long long seconds = epoch != nullptr ? std::strtoll(epoch, &end, 10) : 0;
  if (epoch != nullptr && *epoch != '\0' && *end == '\0' && seconds >= 0) {
    now = static_cast<std::time_t>(seconds);
    gmtime_r(&now, &parts);
  } else {
    localtime_r(&now, &parts);
  }
  char text[32];
  std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &parts);
  return text;
}

void Write(const std::string& path, const std::string& contents, Diagnostics& diagnostics) {
  if (auto problem = WriteFileAtomically(path, contents)) diagnostics.Fatal(path + ": cannot write: " + *problem);
}

void Report(const Diagnostics& diagnostics) {
  for (const Diagnostic& diagnostic : diagnostics.list) {
    std::fprintf(stderr, "mcs48link: %s\n", Describe(diagnostic).c_str());
  }
}

int Link(const Options& options) {
  Diagnostics diagnostics;
  Inputs inputs = ReadInputs(options.inputs, diagnostics);
  // After an unreadable or damaged input nothing is linked; the map still
  // shows the modules read before it and the error.
  Chosen chosen = diagnostics.HasFatal() ? Chosen{std::vector<Choice>(inputs.modules.size()), {}}
                                         : ChooseModules(inputs, options.all);
  Memory memory{options.romSize, options.ramSize};
  Layout layout = CombineSegments(inputs, chosen, diagnostics);
  Placement placement = PlaceSegments(inputs, chosen, layout, memory, options.places, diagnostics);
  Symbols symbols = ResolveSymbols(inputs, chosen, layout, placement, diagnostics);
  Image image = Relocate(inputs, chosen, layout, placement, symbols, memory, diagnostics);
  if (diagnostics.HasErrors()) {
    RemoveFile(options.output);
    if (!options.symbols.empty()) RemoveFile(options.symbols);
  } else {
    Write(options.output,
          options.format == ImageFormat::Binary ? Binary(image, options.pad, options.fill) : IntelHex(image),
          diagnostics);
    if (!options.symbols.empty()) Write(options.symbols, SymbolFileText(inputs, chosen, symbols), diagnostics);
    if (diagnostics.HasErrors()) RemoveFile(options.output);
  }
  if (!options.map.empty()) {
    LinkResult result{options, memory, inputs, chosen, layout, placement, symbols, image, diagnostics};
    Write(options.map, MapText(result, RunDate()), diagnostics);
  }
  Report(diagnostics);
  return diagnostics.ExitStatus();
}

}  // namespace

int RunLinker(const std::vector<std::string>& arguments) {
  auto parsed = ParseCommandLine(arguments);
  if (auto* error = std::get_if<CommandLineError>(&parsed)) return cli::UsageError("mcs48link", error->problem);
  const Options& options = std::get<Options>(parsed);
  if (options.help) return cli::PrintHelp(HelpText);
  if (options.version) return cli::PrintVersion("mcs48link");
  return Link(options);
}

}  // namespace linker

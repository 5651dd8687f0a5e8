#include "link/link.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "cli/command_line.h"
#include "link/image.h"
#include "link/mapfile.h"
#include "link/output.h"

namespace linker {

namespace {

// The last moment whose date the map can show: 31.12.9999 23:59:59 UTC.
constexpr long long LastEpoch = 253402300799;

// SOURCE_DATE_EPOCH when it is a decimal number of seconds up to LastEpoch;
// anything else gives no valid date and is ignored.
std::optional<std::time_t> SourceDateEpoch() {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr || *text == '\0') return std::nullopt;
  long long seconds = 0;
  for (const char* p = text; *p != '\0'; p++) {
    if (*p < '0' || *p > '9') return std::nullopt;
    seconds = seconds * 10 + (*p - '0');
    if (seconds > LastEpoch) return std::nullopt;
  }
  return static_cast<std::time_t>(seconds);
}

// The moment of the run: SOURCE_DATE_EPOCH in UTC, else the local clock;
// "19.04.1987 13:00:00".
std::string RunDate() {
  std::tm parts{};
  if (std::optional<std::time_t> epoch = SourceDateEpoch()) {
    gmtime_r(&*epoch, &parts);
  } else {
    std::time_t now = std::time(nullptr);
    localtime_r(&now, &parts);
  }
  char text[32];
  std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &parts);
  return text;
}

void Report(const Diagnostics& diagnostics) {
  for (const Diagnostic& diagnostic : diagnostics.list) {
    std::fprintf(stderr, "mcs48link: %s\n", Describe(diagnostic).c_str());
  }
}

void CannotWrite(const std::string& path, const std::string& cause, Diagnostics& diagnostics) {
  diagnostics.Fatal(path + ": cannot write: " + cause);
}

// The exit status after --help or --version, whose write failed with
// `error` (or 0), reported as a failed output is.
int Printed(int error) {
  if (error == 0) return 0;
  Diagnostics diagnostics;
  CannotWrite("standard output", std::strerror(error), diagnostics);
  Report(diagnostics);
  return diagnostics.ExitStatus();
}

// The image and the symbol file without errors, and the map. The image and
// the symbol file take their names only when the map is complete too; with
// any error both are given up and older ones removed. The map is written
// after any error but its own, and tells of a failed image.
void WriteOutputs(const LinkResult& result, const OlderFile& olderImage, const OlderFile& olderSymbols,
                  Diagnostics& diagnostics) {
  const Options& options = result.options;
  OutputSet files;
  auto stage = [&](const std::string& path, const std::string& contents) {
    if (auto cause = files.Stage(path, contents)) CannotWrite(path, *cause, diagnostics);
  };
  if (!diagnostics.HasErrors()) {
    stage(options.output, options.format == ImageFormat::Binary
                              ? Binary(result.image, options.pad, options.fill)
                              : IntelHex(result.image));
    if (!diagnostics.HasErrors() && !options.symbols.empty()) {
      stage(options.symbols, SymbolFileText(result.inputs, result.chosen, result.symbols));
    }
  }
  bool givenUp = diagnostics.HasErrors();  // link errors, or the image or symbol file failed
  if (givenUp) files.Discard();
  if (!options.map.empty()) stage(options.map, MapText(result, RunDate()));
  if (diagnostics.HasErrors() && !givenUp) files.Discard();  // the map failed: nothing is written
  if (auto failure = files.Commit()) CannotWrite(failure->first, failure->second, diagnostics);
  if (diagnostics.HasErrors()) {
    RemoveOlderFile(olderImage);
    RemoveOlderFile(olderSymbols);
  }
}

int Link(const Options& options) {
  OlderFile olderImage = FindOlderFile(options.output);
  OlderFile olderSymbols = options.symbols.empty() ? OlderFile{} : FindOlderFile(options.symbols);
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
  WriteOutputs(LinkResult{options, memory, inputs, chosen, layout, placement, symbols, image, diagnostics},
               olderImage, olderSymbols, diagnostics);
  Report(diagnostics);
  return diagnostics.ExitStatus();
}

}  // namespace

int RunLinker(const std::vector<std::string>& arguments) {
  auto parsed = ParseCommandLine(arguments);
  if (auto* error = std::get_if<CommandLineError>(&parsed)) return cli::UsageError("mcs48link", error->problem);
  const Options& options = std::get<Options>(parsed);
  if (options.help) return Printed(cli::PrintHelp(HelpText));
  if (options.version) return Printed(cli::PrintVersion("mcs48link"));
  std::vector<OutputName> outputs{{"output", options.output}};
  if (!options.map.empty()) outputs.push_back({"--map", options.map});
  if (!options.symbols.empty()) outputs.push_back({"--symbols", options.symbols});
  if (auto problem = SameFileProblem(options.inputs, outputs)) return cli::UsageError("mcs48link", *problem);
  return Link(options);
}

}  // namespace linker

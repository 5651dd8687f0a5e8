// Reading the linker's symbol file.
#include "sim/symbols.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <variant>

#include "cli/hex.h"
#include "cli/input_file.h"

namespace sim {
namespace {

bool SameLetters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
  });
}

}  // namespace

// Scans from the front, so the earliest entry wins. The pointer leads into `entries` and goes
// stale once that vector changes.
const std::string* Symbols::NameOf(std::uint32_t value) const {
  const auto found = std::find_if(entries.begin(), entries.end(), [value](const Entry& e) { return e.value == value; });
  return found == entries.end() ? nullptr : &found->name;
}

std::optional<std::uint64_t> Symbols::ValueOf(std::string_view name) const {
  const auto found = std::find_if(entries.begin(), entries.end(), [name](const Entry& e) { return e.name == name; });
  if (found == entries.end()) return std::nullopt;
  return found->value;
}

namespace {

// The linker's names are printable ASCII other than the space; any other
// byte (an ESC, say) would reach the terminal through a trace or a listing.
std::string NameProblem(const std::string& name) {
  // Bytes from 80H up fail whether char is signed (negative, so below the space) or unsigned
  // (above '~').
  const auto bad = std::find_if(name.begin(), name.end(), [](char c) { return c <= ' ' || c > '~'; });
  if (bad == name.end()) return "";
  return "byte " + cli::Hex(static_cast<unsigned char>(*bad), 2) + "H in a name";
}

// A comment line "; MODULE NAME 0ABCH" names a local symbol; any other
// comment is skipped. The problem of a local's name, or "".
std::string AddLocal(const std::string& comment, Symbols& symbols) {
  std::istringstream fields(comment);
  std::string module, name, value, rest;
  // Exactly three fields are needed; a comment with fewer or more words is ordinary text.
  if (!(fields >> module >> name >> value) || (fields >> rest)) return "";
  const auto parsed = ParseNumber(value);
  if (!parsed || *parsed > UINT32_MAX) return "";
  // Checked only once the line has the shape of a local symbol, so odd bytes in ordinary comments
  // do no harm.
  if (std::string problem = NameProblem(name); !problem.empty()) return problem;
  symbols.entries.push_back({name, static_cast<std::uint32_t>(*parsed)});
  return "";
}

}  // namespace

// Stops at the first bad line; entries read before it stay in `symbols`.
bool LoadSymbols(const std::string& path, Symbols& symbols, std::string& error) {
  const std::optional<std::string> text = cli::ReadTextFile(path, "symbol file", error);
  if (!text) return false;
  std::istringstream in(*text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // Lets files with CRLF line ends read the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    std::string name, equ, value, rest;
    if (!(fields >> name)) continue;
    const std::string where = path + ": line " + std::to_string(number) + ": ";
    if (name[0] == ';') {
      // For "; MAIN LOOP 0ABCH" AddLocal gets the text after the semicolon and adds LOOP with
      // value 171; the module name is dropped.
      if (std::string problem = AddLocal(line.substr(line.find(';') + 1), symbols); !problem.empty()) {
        error = where + problem;
        return false;
      }
      continue;
    }
    // Missing fields stay empty, so a line without EQU fails the test below. `rest` holds just the
    // next word, which must start a comment if present.
    fields >> equ >> value >> rest;
    const auto parsed = ParseNumber(value);
    if (!SameLetters(equ, "EQU") || !parsed || *parsed > UINT32_MAX || !(rest.empty() || rest[0] == ';')) {
      error = where + "not a NAME EQU VALUE line";
      return false;
    }
    if (std::string problem = NameProblem(name); !problem.empty()) {
      error = where + problem;
      return false;
    }
    symbols.entries.push_back({name, static_cast<std::uint32_t>(*parsed)});
  }
  return true;
}

}  // namespace sim

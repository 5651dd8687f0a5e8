// The Value Change Dump of a run.
#include "sim/vcd.h"

#include <string_view>

#include "cli/version.h"

namespace sim {
namespace {

// Calls f(name, width, value) for every signal of the dump, in the order of
// its header: each port of P1 and P2 as a vector and then pin by pin (for
// protocol decoders, which read one-bit wires), the rest as vectors or wires.
template <typename F>
void ForEachSignal(const Levels& l, bool upi, F&& f) {
  const auto port = [&f](const char* name, std::uint8_t value) {
    f(std::string(name), 8, value);
    for (int bit = 0; bit < 8; ++bit) f(std::string(name) + "_" + std::to_string(bit), 1, (value >> bit) & 1);
  };
  port("P1", l.p1);
  port("P2", l.p2);
  if (!upi) f(std::string("BUS"), 8, l.bus);
  f(std::string("T0"), 1, l.t0);
  f(std::string("T1"), 1, l.t1);
  if (!upi) f(std::string("INT"), 1, l.intLine);
  for (int p = 0; p < 4; ++p) f("P" + std::to_string(4 + p), 4, l.expander[p]);
  if (upi) {
    f(std::string("DBBOUT"), 8, l.dbbOut);
    f(std::string("IBF"), 1, l.ibf);
    f(std::string("OBF"), 1, l.obf);
  }
}

// The identifier of the n-th signal, from punctuation that no reader can
// take for a value, a time or a keyword (no digits, letters, '#' or '$').
std::string Identifier(int n) {
  static constexpr std::string_view Marks = "!%&'()*+,-./:;<=>?@[]^_`{|}~";
  std::string id;
  do {
    id += Marks[n % Marks.size()];
    n /= static_cast<int>(Marks.size());
  } while (n > 0);
  return id;
}

// A value line: "1!" for a wire, "b00001111 !" for a vector.
std::string ValueLine(int width, unsigned value, const std::string& id) {
  if (width == 1) return std::to_string(value) + id + "\n";
  std::string line = "b";
  for (int bit = width - 1; bit >= 0; --bit) line += ((value >> bit) & 1) ? '1' : '0';
  return line + " " + id + "\n";
}

// Every value line, or those of the signals that differ from `before`.
std::string ValueLines(const Levels& now, const Levels* before, bool upi) {
  std::vector<unsigned> old;
  if (before) ForEachSignal(*before, upi, [&old](const std::string&, int, unsigned v) { old.push_back(v); });
  std::string lines;
  int n = 0;
  ForEachSignal(now, upi, [&](const std::string&, int width, unsigned v) {
    if (!before || old[n] != v) lines += ValueLine(width, v, Identifier(n));
    ++n;
  });
  return lines;
}

std::string Decimal(unsigned __int128 n) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
    n /= 10;
  } while (n > 0);
  return digits;
}

}  // namespace

Levels Sample(const Machine& m) {
  Levels l;
  l.p1 = m.p1 & m.p1In;
  l.p2 = Port2Pins(m);
  l.bus = m.bus;
  l.t0 = m.t0;
  l.t1 = m.t1;
  l.intLine = m.intLine;
  l.expander = m.expander;
  l.dbbOut = m.dbbOut;
  l.ibf = m.ibf;
  l.obf = m.obf;
  return l;
}

Timescale TimescaleFor(std::uint64_t clock) {
  static constexpr const char* Units[] = {"1 ns", "100 ps", "10 ps", "1 ps", "100 fs", "10 fs", "1 fs"};
  std::uint64_t numerator = 15'000'000'000;  // 15 periods in ns, times the clock
  for (const char* unit : Units) {
    if (numerator % clock == 0) return {unit, clock, numerator, true};
    if (unit != Units[6]) numerator *= 10;
  }
  return {"1 fs", clock, numerator, false};
}

std::string TicksAt(const Timescale& scale, std::uint64_t cycles) {
  return Decimal(static_cast<unsigned __int128>(cycles) * scale.numerator / scale.clock);
}

VcdWriter::VcdWriter(std::FILE* out, const Part& part, std::uint64_t clock, const Levels& reset)
    : out_(out), upi_(part.set == InstructionSet::Upi41), scale_(TimescaleFor(clock)), last_(reset) {
  std::string header = std::string("$version mcs48sim (mcs48asm tool chain) ") + ToolChainVersion + " $end\n";
  header += "$comment " + std::string(part.name) + " at " + std::to_string(clock) +
            " Hz, a machine cycle is 15 clock periods" + (scale_.exact ? "" : "; times cut to whole fs") + " $end\n";
  header += std::string("$timescale ") + scale_.unit + " $end\n";
  header += std::string("$scope module ") + (upi_ ? "upi41" : "mcs48") + " $end\n";
  int n = 0;
  ForEachSignal(reset, upi_, [&](const std::string& name, int width, unsigned) {
    header += "$var wire " + std::to_string(width) + " " + Identifier(n++) + " " + name;
    header += width > 1 ? " [" + std::to_string(width - 1) + ":0] $end\n" : " $end\n";
  });
  header += "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n" + ValueLines(reset, nullptr, upi_) + "$end\n";
  std::fputs(header.c_str(), out_);
}

void VcdWriter::Stamp(std::uint64_t cycles) {
  if (cycles <= lastCycles_) return;
  const std::string before = TicksAt(scale_, lastCycles_), now = TicksAt(scale_, cycles);
  lastCycles_ = cycles;
  if (now != before) std::fputs(("#" + now + "\n").c_str(), out_);
}

void VcdWriter::Record(std::uint64_t cycles, const Levels& now) {
  if (now == last_) return;
  Stamp(cycles);
  std::fputs(ValueLines(now, &last_, upi_).c_str(), out_);
  last_ = now;
}

void VcdWriter::Finish(std::uint64_t cycles) { Stamp(cycles); }

}  // namespace sim

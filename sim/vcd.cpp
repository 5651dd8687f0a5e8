// The Value Change Dump of a run.
#include "sim/vcd.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "cli/version.h"

namespace sim {
namespace {

// Calls f(name, bit, width, value) for every signal of the dump, in the
// order of its header: each port of P1 and P2 as a vector (bit -1) and then
// pin by pin (for protocol decoders, which read one-bit wires), the rest as
// vectors or wires.
template <typename F>
void ForEachSignal(const Levels& l, bool upi, F&& f) {
  const auto port = [&f](const char* name, std::uint8_t value) {
    f(name, -1, 8, value);
    for (int bit = 0; bit < 8; ++bit) f(name, bit, 1, (value >> bit) & 1);
  };
  port("P1", l.p1);
  port("P2", l.p2);
  if (!upi) f("BUS", -1, 8, l.bus);
  f("T0", -1, 1, l.t0);
  f("T1", -1, 1, l.t1);
  if (!upi) f("INT", -1, 1, l.intLine);
  static constexpr const char* Expander[] = {"P4", "P5", "P6", "P7"};
  for (int p = 0; p < 4; ++p) f(Expander[p], -1, 4, l.expander[p]);
  if (upi) {
    f("DBBOUT", -1, 8, l.dbbOut);
    f("IBF", -1, 1, l.ibf);
    f("OBF", -1, 1, l.obf);
  }
}

// The identifier of the n-th signal, from punctuation that no reader can
// take for a value, a time or a keyword (no digits, letters, '#' or '$');
// one character each, since there are fewer signals than marks.
constexpr std::string_view Marks = "!%&'()*+,-./:;<=>?@[]^_`{|}~";

// Appends the value line of signal n: "1!" for a wire, "b00001111 !" for a vector.
void AppendValue(std::string& out, int width, unsigned value, int n) {
  if (width == 1) {
    out += static_cast<char>('0' + value);
  } else {
    out += 'b';
    for (int bit = width - 1; bit >= 0; --bit) out += ((value >> bit) & 1) ? '1' : '0';
    out += ' ';
  }
  out += Marks[n];
  out += '\n';
}

// The value lines of every signal, or of those that differ from `before`.
std::string ValueLines(const Levels& now, const Levels* before, bool upi) {
  std::array<unsigned, Marks.size()> old{};
  int n = 0;
  if (before) ForEachSignal(*before, upi, [&](const char*, int, int, unsigned v) { old[n++] = v; });
  std::string lines;
  n = 0;
  ForEachSignal(now, upi, [&](const char*, int, int width, unsigned v) {
    if (!before || old[n] != v) AppendValue(lines, width, v, n);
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
    : out_(out), upi_(part.set == InstructionSet::Upi41), scale_(TimescaleFor(clock)), written_(reset), pending_(reset) {
  std::string header = std::string("$version mcs48sim (mcs48asm tool chain) ") + ToolChainVersion + " $end\n";
  header += "$comment " + std::string(part.name) + " at " + std::to_string(clock) +
            " Hz, a machine cycle is 15 clock periods" + (scale_.exact ? "" : "; times cut to whole fs") + " $end\n";
  header += std::string("$timescale ") + scale_.unit + " $end\n";
  header += std::string("$scope module ") + (upi_ ? "upi41" : "mcs48") + " $end\n";
  int n = 0;
  ForEachSignal(reset, upi_, [&](const char* name, int bit, int width, unsigned) {
    header += "$var wire " + std::to_string(width) + " " + Marks[n++] + " " + name;
    if (bit >= 0) header += "_" + std::to_string(bit);
    header += width > 1 ? " [" + std::to_string(width - 1) + ":0] $end\n" : " $end\n";
  });
  header += "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n" + ValueLines(reset, nullptr, upi_) + "$end\n";
  Put(header);
}

void VcdWriter::Put(const std::string& text) {
  bytes_ += text.size();
  if (std::fputs(text.c_str(), out_) == EOF && failure_.empty()) failure_ = std::strerror(errno);
}

void VcdWriter::Stamp(std::uint64_t cycles) {
  if (cycles <= lastCycles_) return;
  lastCycles_ = cycles;
  std::string now = TicksAt(scale_, cycles);
  if (now == lastTicks_) return;  // a clock so fast that two cycles share a tick
  Put("#" + now + "\n");
  lastTicks_ = std::move(now);
}

void VcdWriter::Flush() {
  if (pending_ == written_) return;
  Stamp(pendingCycles_);
  Put(ValueLines(pending_, &written_, upi_));
  written_ = pending_;
}

void VcdWriter::Record(std::uint64_t cycles, const Levels& now) {
  if (cycles > pendingCycles_) {
    if (now == pending_) return;
    Flush();
    pendingCycles_ = cycles;
  }
  pending_ = now;
}

void VcdWriter::Finish(std::uint64_t cycles) {
  Flush();
  Stamp(cycles);
}

}  // namespace sim

// Operating-system services on Linux: stdio for the console, buffered files,
// a private record file in the temporary directory, the clock.
#include "platform/platform.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace {

// Reads and writes the program's files, console and clock through stdio and a few Linux calls. The
// text reader refills its buffer through Available, which serves the Slow methods when the bytes
// at hand do not settle the question. The writers gather file output and pass it to an unbuffered
// stdio file; a short write closes that file and ends in FatalStop, which throws. The scratch file
// keeps numbered records behind a small cache. Opening or creating closes what was held before.
constexpr unsigned char CtrlZ = 26;
// A threshold, not a cap: TextWriter appends first and then flushes, so one long Write may take
// the buffer past it and still goes out in one piece.
constexpr size_t WriteBufferLimit = 65536;

std::string LowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The entry of the directory whose name equals the last path component in
// any letter case; the first one in byte order when there are several.
bool FindCaseInsensitive(const std::string& path, std::string& found) {
  namespace fs = std::filesystem;
  const fs::path given(path);
  const std::string wanted = LowerAscii(given.filename().string());
  if (wanted.empty()) return false;
  const fs::path directory = given.has_parent_path() ? given.parent_path() : fs::path(".");
  std::error_code error;
  fs::directory_iterator it(directory, error), end;
  bool any = false;
  // An error while listing ends the loop, and a match found before it still counts.
  for (; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (LowerAscii(name) != wanted) continue;
    // found doubles as the best name so far and is written only on a match, so the caller's value
    // survives a failed search. FOO.ASM wins over Foo.asm, as 'O' (79) sorts before 'o' (111).
    if (!any || name < found) found = name;
    any = true;
  }
  if (any) found = (directory / found).string();
  return any;
}

// A writer whose file refuses data is closed at once, so that closing it
// again during the stop does not fail a second time.
[[noreturn]] void StopWriting(std::FILE*& file) {
  std::fclose(file);
  file = nullptr;
  FatalStop("Could not write an output file (disk full?)");
}

// Creates or empties a file for writing; the writer's own buffer is the only one.
std::FILE* CreateForWriting(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

// Takes digits only: a sign, a blank or a letter makes it fail, with seconds left as it was. The
// limit is checked after each digit, so value cannot overflow however long the text is.
bool ParseEpoch(const char* text, std::time_t& seconds) {
  if (text == nullptr || *text == '\0') return false;
  long long value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
    if (value > 253402300799LL) return false;  // beyond the year 9999
  }
  seconds = static_cast<std::time_t>(value);
  return true;
}

}  // namespace

// ---- Console ----

// An empty view may hold no buffer at all, which fwrite must not be given.
void ConsoleWrite(std::string_view text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
}

void ConsoleWriteLine(std::string_view text) {
  ConsoleWrite(text);
  std::fputc('\n', stdout);
}

void ConsoleFlush() { std::fflush(stdout); }

void ErrorStreamWrite(std::string_view text) {
  ConsoleFlush();
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stderr);
}

bool ConsoleReadLine(std::string& line) {
  ConsoleFlush();
  line.clear();
  int c;
  while ((c = std::fgetc(stdin)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  // False needs an end of input with nothing gathered: a last line without a line feed is still
  // delivered, and an empty line gives true.
  if (c == EOF && line.empty()) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// ---- TextReader ----

bool TextReader::Open(const std::string& name) {
  Close();
  std::string chosen = name;
  std::error_code error;
  if (!std::filesystem::exists(name, error)) FindCaseInsensitive(name, chosen);
  // On Linux fopen opens a directory for reading and only the reads fail, so it is refused here.
  if (std::filesystem::is_directory(chosen, error)) return false;
  file = std::fopen(chosen.c_str(), "rb");
  if (file == nullptr) return false;
  path = chosen;
  return true;
}

// Makes at least n bytes available from position on, unless the file ends
// first; the unread rest moves to the front of the buffer.
static bool Available(TextReader& r, size_t n) {
  if (r.length - r.position >= n) return true;
  if (r.ended || r.file == nullptr) return false;
  std::memmove(r.buffer, r.buffer + r.position, r.length - r.position);
  r.length -= r.position;
  r.position = 0;
  // A short read is not taken for the end of the file; only a read of nothing sets ended. The
  // callers ask for 1 or 2 bytes, far less than the buffer holds.
  while (r.length < n) {
    const size_t got = std::fread(r.buffer + r.length, 1, sizeof r.buffer - r.length, r.file);
    if (got == 0) {
      r.ended = true;
      break;
    }
    r.length += got;
  }
  return r.length >= n;
}

bool TextReader::AtEndOfFileSlow() {
  // Ctrl-Z is looked at but not stepped over, so asking again gives the same answer.
  return !Available(*this, 1) || buffer[position] == CtrlZ;
}

bool TextReader::AtEndOfLineSlow() {
  if (AtEndOfFile()) return true;
  if (buffer[position] == '\n') return true;
  // The order matters: Available may move the unread bytes and change position, so the byte behind
  // the carriage return is looked up only after it. A carriage return followed by something else
  // is no line end.
  return buffer[position] == '\r' && Available(*this, 2) && buffer[position + 1] == '\n';
}

char TextReader::ReadCharSlow() {
  if (!Available(*this, 1)) return '\n';
  return static_cast<char>(buffer[position++]);
}

void TextReader::SkipLineEndSlow() {
  if (AtEndOfFile()) return;
  if (buffer[position] == '\r') ++position;
  if (Available(*this, 1) && buffer[position] == '\n') ++position;
}

void TextReader::Close() {
  if (file != nullptr) std::fclose(file);
  file = nullptr;
  path.clear();
  length = position = 0;
  ended = false;
}

// ---- TextWriter ----

bool TextWriter::Open(const std::string& path) {
  Close();
  file = CreateForWriting(path);
  return file != nullptr;
}

void TextWriter::OpenConsole() {
  Close();
  console = true;
}

void TextWriter::Write(std::string_view text) {
  if (console) {
    ConsoleWrite(text);
    return;
  }
  if (file == nullptr) return;
  buffer.append(text);
  if (buffer.size() >= WriteBufferLimit) Flush();
}

void TextWriter::WriteChar(char c) { Write(std::string_view(&c, 1)); }

void TextWriter::WriteLine(std::string_view text) {
  Write(text);
  WriteChar('\n');
}

void TextWriter::Flush() {
  if (console) {
    ConsoleFlush();
    return;
  }
  if (file == nullptr) return;
  const bool written = buffer.empty() || std::fwrite(buffer.data(), 1, buffer.size(), file) == buffer.size();
  // Cleared before StopWriting throws, so a later Close finds neither text nor a file to write
  // again.
  buffer.clear();
  if (!written) StopWriting(file);
}

void TextWriter::Close() {
  Flush();
  if (file != nullptr) std::fclose(file);
  file = nullptr;
  console = false;
}

// ---- ByteWriter ----

bool ByteWriter::Open(const std::string& path) {
  Close();
  file = CreateForWriting(path);
  return file != nullptr;
}

void ByteWriter::Drain() {
  const bool written = used == 0 || std::fwrite(buffer, 1, used, file) == used;
  used = 0;
  if (!written) StopWriting(file);
}

void ByteWriter::Close() {
  if (file == nullptr) return;
  Drain();
  std::fclose(file);
  file = nullptr;
}

// ---- ScratchFile ----

bool ScratchFile::Create() {
  CloseAndDelete();
  const char* directory = std::getenv("TMPDIR");
  std::string pattern = (directory != nullptr && *directory != '\0') ? directory : "/tmp";
  pattern += "/mcs48asm-XXXXXX";
  // mkstemp puts the chosen name over the X characters in place, and unlink below needs that name.
  descriptor = mkstemp(pattern.data());
  if (descriptor < 0) return false;
  // The slots may still hold records of an earlier file; 0 marks them empty, as it is no valid
  // record number.
  std::fill(std::begin(cachedNumber), std::end(cachedNumber), 0);
  // Removed at once: the file lives exactly as long as the descriptor.
  unlink(pattern.c_str());
  return true;
}

void ScratchFile::WriteRecord(uint16_t number, const uint8_t* record) {
  const off_t at = static_cast<off_t>(number - 1) * ScratchRecordSize;
  if (descriptor < 0 || number == 0 || pwrite(descriptor, record, ScratchRecordSize, at) != ScratchRecordSize)
    FatalStop("Macro scratch file write failed");
  // Records 64 apart share a slot: 1 and 65 both go to slot 1, the later replacing the earlier.
  // The slot is filled only after pwrite succeeded, so the cache does not run ahead of the file.
  const int slot = number % ScratchCacheRecords;
  cachedNumber[slot] = number;
  std::memcpy(cache[slot], record, ScratchRecordSize);
}

void ScratchFile::ReadRecord(uint16_t number, uint8_t* record) {
  const off_t at = static_cast<off_t>(number - 1) * ScratchRecordSize;
  if (descriptor < 0 || number == 0) FatalStop("Macro scratch file read failed");
  const int slot = number % ScratchCacheRecords;
  if (cachedNumber[slot] == number) {
    std::memcpy(record, cache[slot], ScratchRecordSize);
    return;
  }
  ssize_t got = pread(descriptor, record, ScratchRecordSize, at);
  if (got < 0) FatalStop("Macro scratch file read failed");
  // A record never written reads as zeros.
  std::memset(record + got, 0, ScratchRecordSize - static_cast<size_t>(got));
  cachedNumber[slot] = number;
  std::memcpy(cache[slot], record, ScratchRecordSize);
}

void ScratchFile::CloseAndDelete() {
  if (descriptor >= 0) close(descriptor);
  descriptor = -1;
}

// ---- Clock and stop ----

DateTime ReadClock() {
  std::time_t seconds;
  std::tm parts{};
  if (ParseEpoch(std::getenv("SOURCE_DATE_EPOCH"), seconds)) {
    gmtime_r(&seconds, &parts);
  } else {
    seconds = std::time(nullptr);
    localtime_r(&seconds, &parts);
  }
  // tm counts months from 0 and years from 1900: SOURCE_DATE_EPOCH=0 gives tm_mon 0 and tm_year
  // 70, returned as month 1 and year 1970.
  return DateTime{static_cast<int16_t>(parts.tm_sec), static_cast<int16_t>(parts.tm_min),
                  static_cast<int16_t>(parts.tm_hour), static_cast<int16_t>(parts.tm_mday),
                  static_cast<int16_t>(parts.tm_mon + 1), static_cast<int16_t>(parts.tm_year + 1900)};
}

void FatalStop(std::string_view message) {
  ConsoleWriteLine(message);
  // The message is copied into the exception, so it outlives the text the caller passed.
  throw FatalError{std::string(message)};
}

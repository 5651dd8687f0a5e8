// Operating-system services: console, text files, the object byte file,
// the macro scratch file, the clock and the fatal stop.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

// Console: standard output, flushed before every keyboard read; the keyboard
// is standard input, one line at a time.
void ConsoleWrite(std::string_view text);
void ConsoleWriteLine(std::string_view text = {});
// Reads one keyboard line without its line end; false when input has ended.
bool ConsoleReadLine(std::string& line);
void ConsoleFlush();
// Standard error, written at once; the console is flushed first, so that a
// terminal shows the two in the order they were written.
void ErrorStreamWrite(std::string_view text);

// High bit set in each byte of word below 32, a control character; exact for
// the lowest such byte (bytes above it may be flagged falsely).
inline uint64_t ControlBytes(uint64_t word) {
  return (word - 0x2020202020202020ull) & ~word & 0x8080808080808080ull;
}

// The characters that stop a run of plain characters: line ends, tab, Ctrl-Z.
inline bool IsRunStop(unsigned char c) { return c == '\n' || c == '\r' || c == '\t' || c == 26; }

// A text file read character by character. Accepts LF and CRLF line ends,
// a missing final line end and Ctrl-Z as the end of the file.
struct TextReader {
  std::FILE* file = nullptr;
  std::string path;    // the file opened, after any case-insensitive match
  unsigned char buffer[65536];
  size_t length = 0;   // bytes held in buffer
  size_t position = 0; // next byte to deliver
  bool ended = false;  // Ctrl-Z seen or end of the file reached

  // Opens the path; when it does not exist, a case-insensitive match of
  // the last path component in its directory is tried.
  bool Open(const std::string& name);
  bool IsOpen() const { return file != nullptr; }
  // At a line end or the end of the file; inline for the common case of an
  // ordinary character already in the buffer.
  bool AtEndOfLine() {
    if (position < length) {
      const unsigned char c = buffer[position];
      if (c != '\n' && c != '\r' && c != 26) return false;
    }
    return AtEndOfLineSlow();
  }
  // Nothing more to read; inline while the buffer holds a character.
  bool AtEndOfFile() { return position < length ? buffer[position] == 26 : AtEndOfFileSlow(); }
  // Copies to dest up to max characters of the buffer that end no line and
  // are no tab (everything but line feed, carriage return, tab and Ctrl-Z);
  // returns how many. Lets a line be read in runs instead of one by one.
  // dest must hold max characters; those after the run may be overwritten.
  size_t TakePlain(char* dest, size_t max) {
    const unsigned char* start = buffer + position;
    const unsigned char* end = buffer + (length - position < max ? length : position + max);
    const unsigned char* p = start;
    // Eight bytes at a time up to the next control character, which is
    // mostly the line end; any other control character is plain. Each word
    // is copied whole, also past the run: it lies within the max characters.
    for (uint64_t word; p + 8 <= end;) {
      std::memcpy(&word, p, 8);
      std::memcpy(dest + (p - start), &word, 8);
      const uint64_t controls = ControlBytes(word);
      if (controls == 0) {
        p += 8;
        continue;
      }
      p += __builtin_ctzll(controls) >> 3;
      if (IsRunStop(*p)) goto found;
      ++p;
    }
    for (; p < end && !IsRunStop(*p); ++p) dest[p - start] = static_cast<char>(*p);
  found:
    const size_t n = static_cast<size_t>(p - start);
    position += n;
    return n;
  }
  // Takes a whole line in one go when it is held in the buffer, ends in a
  // line feed or a carriage return and line feed within its first max + 1
  // bytes and holds no other control character (the usual line): copies it
  // to dest, steps past the line end and returns its length. Otherwise
  // returns -1 and takes nothing, and the line is read piece by piece.
  // dest must hold max / 8 * 8 + 8 characters: the line is copied in whole
  // words, also past its end.
  int TakeLine(char* dest, size_t max) {
    const unsigned char* start = buffer + position;
    const size_t held = length - position;
    for (size_t at = 0; at <= max && at + 8 <= held; at += 8) {
      uint64_t word;
      std::memcpy(&word, start + at, 8);
      std::memcpy(dest + at, &word, 8);
      const uint64_t controls = ControlBytes(word);
      if (controls == 0) continue;
      const size_t end = at + (__builtin_ctzll(controls) >> 3);
      if (end > max) return -1;
      size_t next = end + 1;  // past the line end
      if (start[end] == '\r' && next < held && start[next] == '\n') ++next;
      else if (start[end] != '\n') return -1;
      position += next;
      return static_cast<int>(end);
    }
    return -1;
  }
  // The next character of the current line.
  char ReadChar() { return position < length ? static_cast<char>(buffer[position++]) : ReadCharSlow(); }
  void SkipLineEnd() {
    if (position < length && buffer[position] == '\n') {
      ++position;  // the usual line end, already in the buffer
      return;
    }
    SkipLineEndSlow();
  }
  void Close();

 private:
  bool AtEndOfFileSlow();
  void SkipLineEndSlow();
  bool AtEndOfLineSlow();
  char ReadCharSlow();
};

// A text file written sequentially, or the console.
struct TextWriter {
  std::FILE* file = nullptr;
  bool console = false;
  std::string buffer;

  bool Open(const std::string& path);  // creates or empties
  void OpenConsole();
  bool IsOpen() const { return console || file != nullptr; }
  void Write(std::string_view text);
  void WriteChar(char c);
  void WriteLine(std::string_view text = {});
  void Flush();
  void Close();
};

// A file of bytes written one after another.
struct ByteWriter {
  std::FILE* file = nullptr;
  unsigned char buffer[65536];
  size_t used = 0;  // bytes held in buffer

  bool Open(const std::string& path);
  // Inline: the object file receives its bytes one at a time.
  void WriteByte(uint8_t b) {
    if (file == nullptr) return;
    buffer[used++] = b;
    if (used == sizeof(buffer)) Drain();
  }
  void Close();

 private:
  void Drain();  // writes the buffer out and empties it
};

// A private direct-access file of 512-byte records numbered from 1, created
// in the system's temporary directory and removed when closed or at exit.
constexpr int ScratchRecordSize = 512;
constexpr int ScratchCacheRecords = 64;
struct ScratchFile {
  int descriptor = -1;
  // Write-through cache of recently used records, placed by record number,
  // so that expanding a macro does not cost a system call per call.
  uint16_t cachedNumber[ScratchCacheRecords] = {};  // 0: slot empty
  uint8_t cache[ScratchCacheRecords][ScratchRecordSize];

  bool Create();
  void WriteRecord(uint16_t number, const uint8_t* record);
  void ReadRecord(uint16_t number, uint8_t* record);
  void CloseAndDelete();
};

// Date and time of day; SOURCE_DATE_EPOCH, when set to a decimal number of
// seconds, gives that moment in UTC instead of the local time.
struct DateTime {
  int16_t seconds, minutes, hours, day, month, year;
};
DateTime ReadClock();

// Thrown by FatalStop; the program entry turns it into exit status 2.
struct FatalError {
  std::string message;
};
// Writes the message to the console and ends the run.
[[noreturn]] void FatalStop(std::string_view message);

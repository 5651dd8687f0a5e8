// Operating-system services: console, text files, the object byte file,
// the macro scratch file, the clock and the fatal stop.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

// Console: standard output, flushed before every keyboard read; the keyboard
// is standard input, one line at a time. A console write that fails stops the
// run once (the reason goes to standard error); console text after it is dropped.
void ConsoleWrite(std::string_view text);
void ConsoleWriteLine(std::string_view text = {});
void ConsoleFlush();
// Standard error, written at once; the console is flushed first, so that a
// terminal shows the two in the order they were written.
void ErrorStreamWrite(std::string_view text);
// Keyboard lines keep at most this many characters.
constexpr size_t MaxKeyboardLine = 1024;
// Reads one keyboard line without its line end; false when input has ended.
// A longer line is read to its end, its first MaxKeyboardLine characters
// kept and tooLong set.
bool ConsoleReadLine(std::string& line, bool& tooLong);

// Which file a name or an open file is, by device and inode.
struct FileIdentity {
  uint64_t device = 0, inode = 0;
  bool found = false;    // a file of any kind was found
  bool regular = false;  // a regular file was found
};
// The file the path names now; not found when it names none.
FileIdentity IdentityOfPath(const std::string& path);
// The same file of any kind, a folder included.
inline bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.found && b.found && a.device == b.device && a.inode == b.inode;
}
// The same regular file: devices and pipes may be shared without harm.
inline bool SameRegularFile(const FileIdentity& a, const FileIdentity& b) {
  return a.regular && b.regular && SameFile(a, b);
}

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
  FileIdentity identity;    // the file open
  bool notRegular = false;  // the last Open found a file that is no regular file
  unsigned char buffer[65536];
  size_t length = 0;   // bytes held in buffer
  size_t position = 0; // next byte to deliver
  bool ended = false;  // Ctrl-Z seen or end of the file reached

  // Opens the path; when it does not exist, a case-insensitive match of
  // the last path component in its directory is tried. Only a regular file
  // is opened: a pipe, a device or a directory would hang or never end.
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

// A file of bytes written one after another. They go to a temporary file in
// the target's folder, which Commit renames onto the target; closed without
// Commit, the temporary file is removed (also on an interrupt or termination
// signal), so the target is either the whole new file or the file it was
// before. A target that is a device or a pipe is written directly.
struct ByteWriter {
  int descriptor = -1;
  std::string target;          // the name the bytes are for
  std::string temporary;       // the file written until Commit; empty when direct
  std::string shownName;       // the target's name in messages, set by the opener
  FileIdentity targetIdentity; // the file of the target's name when opened
  FileIdentity identity;       // the file written
  FileIdentity folder;         // the target's folder
  int signalSlot = -1;         // where a signal finds the temporary file's name
  unsigned char buffer[65536];
  size_t used = 0;  // bytes held in buffer

  // Creates the temporary file; false when the target's folder takes none,
  // or when the target is a directory or a file that may not be written.
  bool Open(const std::string& path);
  bool IsOpen() const { return descriptor >= 0; }
  // Written in place: the target is a device or a pipe (or nothing is open).
  bool IsDirect() const { return temporary.empty(); }
  // Inline: the object file receives its bytes one at a time.
  void WriteByte(uint8_t b) {
    if (descriptor < 0) return;
    buffer[used++] = b;
    if (used == sizeof(buffer)) Drain();
  }
  // Writes the bytes out at once, after those held; a failure stops the run.
  void Write(std::string_view bytes);
  // Whether the path names the file written or the target: the same regular
  // file, or, when no file had the target's name at opening, that name in
  // the target's folder (where Commit will put the file).
  bool Names(const std::string& path) const;
  // Every byte written and the file closed, still under its temporary
  // name; a failure stops the run.
  void Finish();
  // Finished and renamed onto the target; a failure stops the run.
  void Commit();
  // Gives up what was not committed.
  void Close();

 private:
  bool OpenTemporary(unsigned mode);
  bool OpenDirect();
  void Drain();  // writes the buffer out and empties it
  void WriteAll(const void* bytes, size_t count);
  void Discard();
  [[noreturn]] void Fail(int error);
};

// A text file written sequentially, or the console. A file on disk is
// written as a ByteWriter writes: through a temporary file that Commit
// renames onto its name. A write that fails stops the run, naming the file
// and the reason.
struct TextWriter {
  ByteWriter disk;  // the file, unless the console; its shownName set by the opener
  bool console = false;
  std::string buffer;

  bool Open(const std::string& path);
  void OpenConsole();
  bool IsOpen() const { return console || disk.IsOpen(); }
  void Write(std::string_view text);
  void WriteChar(char c);
  void WriteLine(std::string_view text = {});
  void Flush();
  // Every line written and the file closed, still under its temporary name.
  void Finish();
  // Finished and renamed onto its name.
  void Commit();
  // Gives up a file not committed, so that an older file of its name stays;
  // the console, a device or a pipe cannot take back what it got, so it
  // gets the rest.
  void Close();
};

// A private direct-access file of 512-byte records numbered from 1, created
// in the system's temporary directory and removed when closed or at exit.
constexpr int ScratchRecordSize = 512;
constexpr int ScratchCacheRecords = 64;
struct ScratchFile {
  int descriptor = -1;
  std::string folder;  // where it is made
  int failure = 0;     // the system's reason of the last failure
  // Write-through cache of recently used records, placed by record number,
  // so that expanding a macro does not cost a system call per call.
  uint16_t cachedNumber[ScratchCacheRecords] = {};  // 0: slot empty
  uint8_t cache[ScratchCacheRecords][ScratchRecordSize];

  bool Create();
  void WriteRecord(uint16_t number, const uint8_t* record);
  void ReadRecord(uint16_t number, uint8_t* record);
  void CloseAndDelete();
  // The second line of a failure's message: the folder and the reason.
  std::string FailureDetail() const;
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
// Writes the message to the console (to standard error once the console has
// failed) and ends the run.
[[noreturn]] void FatalStop(std::string_view message);

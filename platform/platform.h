// Operating-system services: console, text files, the object byte file,
// the macro scratch file, the clock and the fatal stop.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Console: standard output, flushed before every keyboard read; the keyboard
// is standard input, one line at a time.
void ConsoleWrite(std::string_view text);
void ConsoleWriteLine(std::string_view text = {});
// Reads one keyboard line without its line end; false when input has ended.
bool ConsoleReadLine(std::string& line);
void ConsoleFlush();

// A text file read character by character. Accepts LF and CRLF line ends,
// a missing final line end and Ctrl-Z as the end of the file.
struct TextReader {
  std::FILE* file = nullptr;
  unsigned char buffer[65536];
  size_t length = 0;   // bytes held in buffer
  size_t position = 0; // next byte to deliver
  bool ended = false;  // Ctrl-Z seen or end of the file reached

  // Opens the path; when it does not exist, a case-insensitive match of
  // the last path component in its directory is tried.
  bool Open(const std::string& path);
  bool IsOpen() const { return file != nullptr; }
  bool AtEndOfLine();  // at a line end or the end of the file
  bool AtEndOfFile();  // nothing more to read
  char ReadChar();     // the next character of the current line
  void SkipLineEnd();
  void Close();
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
  std::string buffer;

  bool Open(const std::string& path);
  void WriteByte(uint8_t b);
  void Close();
};

// A private direct-access file of 512-byte records numbered from 1, created
// in the system's temporary directory and removed when closed or at exit.
constexpr int ScratchRecordSize = 512;
struct ScratchFile {
  int descriptor = -1;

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

// Operating-system services on Linux: stdio for the console, buffered files,
// a private record file in the temporary directory, the clock.
#include "asm/platform/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "cli/temporaries.h"

namespace {

constexpr unsigned char CtrlZ = 26;
constexpr size_t WriteBufferLimit = 65536;

// The system's reason as text.
std::string Reason(int error) { return std::strerror(error); }

FileIdentity IdentityOf(const struct stat& found) {
  return FileIdentity{static_cast<uint64_t>(found.st_dev), static_cast<uint64_t>(found.st_ino), true,
                      S_ISREG(found.st_mode)};
}

// The errno of the first console write that failed; 0 while none has.
int ConsoleFailure = 0;

// Notes a failure of standard output; true once the console has failed.
bool ConsoleFailed() {
  if (ConsoleFailure == 0 && std::ferror(stdout)) ConsoleFailure = errno != 0 ? errno : EIO;
  return ConsoleFailure != 0;
}

[[noreturn]] void StopForConsole() {
  FatalStop("Could not write to the console: " + Reason(ConsoleFailure));
}

std::string LowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The folder of a path's last component; "." for a bare name.
std::filesystem::path FolderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// The entry of the directory whose name equals the last path component in
// any letter case; the first one in byte order when there are several.
bool FindCaseInsensitive(const std::string& path, std::string& found) {
  namespace fs = std::filesystem;
  const fs::path given(path);
  const std::string wanted = LowerAscii(given.filename().string());
  if (wanted.empty()) return false;
  const fs::path directory = FolderOf(path);
  std::error_code error;
  fs::directory_iterator it(directory, error), end;
  bool any = false;
  for (; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (LowerAscii(name) != wanted) continue;
    if (!any || name < found) found = name;
    any = true;
  }
  if (any) found = (directory / found).string();
  return any;
}

[[noreturn]] void StopWriting(const std::string& name, int error) {
  FatalStop("Could not write \"" + name + "\": " + Reason(error));
}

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
  if (ConsoleFailure != 0 || text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (ConsoleFailed()) StopForConsole();
}

void ConsoleWriteLine(std::string_view text) {
  ConsoleWrite(text);
  ConsoleWrite("\n");
}

void ConsoleFlush() {
  if (ConsoleFailure != 0) return;
  std::fflush(stdout);
  if (ConsoleFailed()) StopForConsole();
}

void ErrorStreamWrite(std::string_view text) {
  ConsoleFlush();
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stderr);
}

bool ConsoleReadLine(std::string& line, bool& tooLong) {
  ConsoleFlush();
  line.clear();
  tooLong = false;
  size_t count = 0;
  int c;
  while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
    if (++count <= MaxKeyboardLine + 1) line.push_back(static_cast<char>(c));
  }
  if (c == EOF && count == 0) return false;
  // One character more than kept is held, so a carriage return ending a
  // line of exactly MaxKeyboardLine characters is not taken as overflow.
  if (!line.empty() && line.back() == '\r' && count == line.size()) line.pop_back();
  if (line.size() > MaxKeyboardLine) {
    line.resize(MaxKeyboardLine);
    tooLong = true;
  }
  return true;
}

FileIdentity IdentityOfPath(const std::string& path) {
  struct stat found;
  return stat(path.c_str(), &found) == 0 ? IdentityOf(found) : FileIdentity{};
}

// ---- TextReader ----

bool TextReader::Open(const std::string& name) {
  Close();
  notRegular = false;
  std::string chosen = name;
  std::error_code error;
  if (!std::filesystem::exists(name, error)) FindCaseInsensitive(name, chosen);
  struct stat found;
  if (stat(chosen.c_str(), &found) != 0) return false;
  // Checked before opening, so that a pipe or a device is not even opened,
  // and again on the file opened (without waiting for a pipe's writer).
  notRegular = !S_ISREG(found.st_mode);
  if (notRegular) return false;
  const int descriptor = open(chosen.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return false;
  notRegular = fstat(descriptor, &found) != 0 || !S_ISREG(found.st_mode);
  if (notRegular || (file = fdopen(descriptor, "rb")) == nullptr) {
    close(descriptor);
    return false;
  }
  identity = IdentityOf(found);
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
  return !Available(*this, 1) || buffer[position] == CtrlZ;
}

bool TextReader::AtEndOfLineSlow() {
  if (AtEndOfFile()) return true;
  if (buffer[position] == '\n') return true;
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
  identity = FileIdentity{};
  length = position = 0;
  ended = false;
}

// ---- ByteWriter ----

bool ByteWriter::Open(const std::string& path) {
  Close();
  namespace fs = std::filesystem;
  std::error_code error;
  target = path;
  // A symbolic link keeps pointing at the file, which gets the new bytes.
  if (fs::is_symlink(path, error) && fs::exists(path, error)) {
    const fs::path resolved = fs::canonical(path, error);
    if (!error) target = resolved.string();
  }
  struct stat found;
  const bool exists = stat(target.c_str(), &found) == 0;
  targetIdentity = exists ? IdentityOf(found) : FileIdentity{};
  folder = IdentityOfPath(FolderOf(target).string());
  if (!exists) return OpenTemporary(cli::NewFileMode());
  if (S_ISDIR(found.st_mode)) return false;
  if (!S_ISREG(found.st_mode)) return OpenDirect();
  // A file that may not be written is refused, as writing it in place would be.
  if (access(target.c_str(), W_OK) != 0) return false;
  return OpenTemporary(found.st_mode & 07777);
}

bool ByteWriter::OpenTemporary(unsigned mode) {
  std::string pattern = (FolderOf(target) / ".mcs48asm-XXXXXX").string();
  {
    cli::SignalsHeld held;
    descriptor = mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0) return false;
    temporary = pattern;
    signalSlot = cli::RemoveOnSignal(temporary);
  }
  struct stat found;
  if (fchmod(descriptor, mode) != 0 || fstat(descriptor, &found) != 0) {
    Discard();
    return false;
  }
  identity = IdentityOf(found);
  return true;
}

bool ByteWriter::OpenDirect() {
  descriptor = open(target.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
  struct stat found;
  if (descriptor >= 0 && fstat(descriptor, &found) == 0) identity = IdentityOf(found);
  return descriptor >= 0;
}

void ByteWriter::WriteAll(const void* bytes, size_t count) {
  const char* data = static_cast<const char*>(bytes);
  for (size_t done = 0; done < count;) {
    const ssize_t n = write(descriptor, data + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(n < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(n);
  }
}

void ByteWriter::Drain() {
  WriteAll(buffer, used);
  used = 0;
}

void ByteWriter::Write(std::string_view bytes) {
  if (descriptor < 0) return;
  Drain();
  WriteAll(bytes.data(), bytes.size());
}

bool ByteWriter::Names(const std::string& path) const {
  const FileIdentity file = IdentityOfPath(path);
  if (SameRegularFile(file, identity) || SameRegularFile(file, targetIdentity)) return true;
  if (targetIdentity.found || IsDirect()) return false;
  namespace fs = std::filesystem;
  return fs::path(path).filename() == fs::path(target).filename() &&
         SameFile(IdentityOfPath(FolderOf(path).string()), folder);
}

void ByteWriter::Finish() {
  if (descriptor < 0) return;
  Drain();
  const int closed = close(descriptor);
  descriptor = -1;
  if (closed != 0) Fail(errno);
}

void ByteWriter::Commit() {
  Finish();
  if (temporary.empty()) return;
  if (rename(temporary.c_str(), target.c_str()) != 0) Fail(errno);
  cli::ForgetOnSignal(signalSlot);
  temporary.clear();
}

void ByteWriter::Discard() {
  if (descriptor >= 0) close(descriptor);
  descriptor = -1;
  used = 0;
  if (!temporary.empty()) {
    unlink(temporary.c_str());
    cli::ForgetOnSignal(signalSlot);
    temporary.clear();
  }
  identity = targetIdentity = folder = FileIdentity{};
}

void ByteWriter::Fail(int error) {
  Discard();
  StopWriting(shownName, error);
}

void ByteWriter::Close() { Discard(); }

// ---- TextWriter ----

bool TextWriter::Open(const std::string& path) {
  Close();
  return disk.Open(path);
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
  if (!disk.IsOpen()) return;
  buffer.append(text);
  if (buffer.size() >= WriteBufferLimit) Flush();
}

void TextWriter::WriteChar(char c) { Write(std::string_view(&c, 1)); }

void TextWriter::WriteLine(std::string_view text) {
  Write(text);
  WriteChar('\n');
}

// A failed write gives the file up, so the text held is never written again.
void TextWriter::Flush() {
  if (console) {
    ConsoleFlush();
    return;
  }
  disk.Write(buffer);
  buffer.clear();
}

void TextWriter::Finish() {
  Flush();
  disk.Finish();
}

void TextWriter::Commit() {
  Finish();
  disk.Commit();
  console = false;
}

void TextWriter::Close() {
  if (console || disk.IsDirect()) Commit();
  buffer.clear();
  disk.Close();
}

// ---- ScratchFile ----

bool ScratchFile::Create() {
  CloseAndDelete();
  const char* directory = std::getenv("TMPDIR");
  folder = (directory != nullptr && *directory != '\0') ? directory : "/tmp";
  std::string pattern = folder + "/mcs48asm-XXXXXX";
  descriptor = mkstemp(pattern.data());
  failure = errno;
  if (descriptor < 0) return false;
  std::fill(std::begin(cachedNumber), std::end(cachedNumber), 0);
  // Removed at once: the file lives exactly as long as the descriptor.
  unlink(pattern.c_str());
  return true;
}

void ScratchFile::WriteRecord(uint16_t number, const uint8_t* record) {
  const off_t at = static_cast<off_t>(number - 1) * ScratchRecordSize;
  if (descriptor < 0 || number == 0) FatalStop("Macro scratch file write failed");
  const ssize_t written = pwrite(descriptor, record, ScratchRecordSize, at);
  if (written != ScratchRecordSize) {
    failure = written < 0 ? errno : ENOSPC;
    FatalStop("Macro scratch file write failed\n" + FailureDetail());
  }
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
  if (got < 0) {
    failure = errno;
    FatalStop("Macro scratch file read failed\n" + FailureDetail());
  }
  // A record never written reads as zeros.
  std::memset(record + got, 0, ScratchRecordSize - static_cast<size_t>(got));
  cachedNumber[slot] = number;
  std::memcpy(cache[slot], record, ScratchRecordSize);
}

void ScratchFile::CloseAndDelete() {
  if (descriptor >= 0) close(descriptor);
  descriptor = -1;
}

std::string ScratchFile::FailureDetail() const { return "Folder \"" + folder + "\": " + Reason(failure); }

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
  return DateTime{static_cast<int16_t>(parts.tm_sec), static_cast<int16_t>(parts.tm_min),
                  static_cast<int16_t>(parts.tm_hour), static_cast<int16_t>(parts.tm_mday),
                  static_cast<int16_t>(parts.tm_mon + 1), static_cast<int16_t>(parts.tm_year + 1900)};
}

// Written and flushed at once, so that a console failing now is noticed
// and the message still reaches the user on standard error.
void FatalStop(std::string_view message) {
  if (ConsoleFailure == 0) {
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    ConsoleFailed();
  }
  if (ConsoleFailure != 0) {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
  }
  throw FatalError{std::string(message)};
}

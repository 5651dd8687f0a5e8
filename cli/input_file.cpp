#include "cli/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cli {

namespace {

// Refuses what is no regular file, a directory by its usual cause.
std::variant<std::string, InputFailure> NotRegular(const struct stat& found) {
  if (S_ISDIR(found.st_mode)) return InputFailure{InputFailure::Kind::Read, std::strerror(EISDIR)};
  return InputFailure{InputFailure::Kind::Read, "not a regular file"};
}

std::variant<std::string, InputFailure> ReadOpened(int fd, std::size_t bound) {
  struct stat found;
  if (fstat(fd, &found) != 0) return InputFailure{InputFailure::Kind::Read, std::strerror(errno)};
  if (!S_ISREG(found.st_mode)) return NotRegular(found);
  if (static_cast<unsigned long long>(found.st_size) > bound) return InputFailure{InputFailure::Kind::TooLarge, ""};
  // The size may change while it is read (or be 0, as in /proc): the bound
  // holds whatever it says.
  std::string data;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return InputFailure{InputFailure::Kind::Read, std::strerror(errno)};
    if (n == 0) return data;
    if (data.size() + static_cast<std::size_t>(n) > bound) return InputFailure{InputFailure::Kind::TooLarge, ""};
    data.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

std::variant<std::string, InputFailure> ReadInputFile(const std::string& path, std::size_t bound) {
  // A pipe is refused before it is opened, as opening one waits for a writer;
  // O_NONBLOCK covers one put in its place meanwhile.
  struct stat found;
  if (stat(path.c_str(), &found) == 0 && !S_ISREG(found.st_mode)) return NotRegular(found);
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return InputFailure{InputFailure::Kind::Open, std::strerror(errno)};
  auto result = ReadOpened(fd, bound);
  close(fd);
  return result;
}

std::optional<std::string> ReadTextFile(const std::string& path, std::string_view what, std::string& error) {
  auto read = ReadInputFile(path, MaxSymbolFileBytes);
  if (auto* text = std::get_if<std::string>(&read)) return std::move(*text);
  const InputFailure& failure = std::get<InputFailure>(read);
  using Kind = InputFailure::Kind;
  error = path + (failure.kind == Kind::Open ? ": cannot open: " : ": cannot read: ") +
          (failure.kind == Kind::TooLarge ? "larger than " + std::to_string(MaxSymbolFileBytes >> 20) +
                                                " MiB, the most a " + std::string(what) + " may be"
                                          : failure.cause);
  return std::nullopt;
}

}  // namespace cli

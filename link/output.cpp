#include "link/output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace linker {

std::optional<std::string> WriteFileAtomically(const std::string& path, const std::string& contents) {
  std::string folder = path.find('/') == std::string::npos ? "" : path.substr(0, path.find_last_of('/') + 1);
  std::string temporary = folder + ".mcs48link-XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) return std::strerror(errno);
  // mkstemp makes the file private; an output gets the usual permissions.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  size_t written = 0;
  while (written < contents.size()) {
    ssize_t n = write(fd, contents.data() + written, contents.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    written += static_cast<size_t>(n);
  }
  int error = written == contents.size() ? 0 : errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    std::remove(temporary.c_str());
    return std::strerror(error);
  }
  return std::nullopt;
}

void RemoveFile(const std::string& path) { std::remove(path.c_str()); }

}  // namespace linker

/*
 * Stages an output file: Open creates a temporary file beside the target, the caller writes
 * through File, and Commit closes it and renames it into place. Without a successful Commit the
 * destructor removes it. An empty temporary_ marks a directly written target. Commit needs an
 * earlier successful Open.
 */
#include "sim/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "cli/temporaries.h"

namespace sim {

StagedFile::~StagedFile() {
  if (file_) std::fclose(file_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
  cli::ForgetOnSignal(signalSlot_);
}

std::string StagedFile::Open(const std::string& path) {
  struct stat found;
  const bool exists = stat(path.c_str(), &found) == 0;
  if (exists && S_ISDIR(found.st_mode)) return std::strerror(EISDIR);
  if (exists && !S_ISREG(found.st_mode)) {
    file_ = std::fopen(path.c_str(), "w");
    return file_ ? "" : std::strerror(errno);
  }
  // The temporary file goes beside the file a symbolic link leads to, which
  // the rename then replaces.
  std::error_code ec;
  // Resolving the link keeps the link itself from being replaced by the rename.
  target_ = exists ? std::filesystem::canonical(path, ec).string() : path;
  if (ec) target_ = path;
  const std::size_t slash = target_.find_last_of('/');
  std::string name = (slash == std::string::npos ? "" : target_.substr(0, slash + 1)) + ".mcs48sim-XXXXXX";
  int fd;
  {
    // Signals wait until the new file is registered for removal, or one arriving in between would
    // leave it behind.
    cli::SignalsHeld held;
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    temporary_ = name;
    signalSlot_ = cli::RemoveOnSignal(temporary_);
  }
  fchmod(fd, cli::NewFileMode());  // mkstemp makes the file private
  file_ = fdopen(fd, "w");
  if (!file_) {
    const int error = errno;
    close(fd);
    return std::strerror(error);
  }
  return "";
}

std::string StagedFile::Commit() {
  errno = 0;
  int error = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_)) error = errno != 0 ? errno : EIO;
  if (std::fclose(file_) != 0 && error == 0) error = errno;
  file_ = nullptr;
  if (error != 0) return std::strerror(error);
  if (temporary_.empty()) return "";
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) return std::strerror(errno);
  // Cleared so that the destructor does not unlink a name no longer ours.
  temporary_.clear();
  cli::ForgetOnSignal(signalSlot_);
  return "";
}

}  // namespace sim

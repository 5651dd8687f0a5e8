/*
 * Carries an output from Open through Close to Rename, with Discard as the way out of each
 * failure. Open either opens a device or pipe directly or makes a temporary file and registers it
 * for removal by a signal. A non-empty temporary name marks a file still to be renamed, and Rename
 * and Discard both clear it.
 */
#include "cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/temporaries.h"

namespace cli {

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string LinkTarget(std::string path) {
  // The bound ends a loop of links.
  for (int hops = 0; hops < 40; hops++) {
    struct stat found;
    if (lstat(path.c_str(), &found) != 0 || !S_ISLNK(found.st_mode)) return path;
    std::string link(4096, '\0');
    ssize_t length = readlink(path.c_str(), link.data(), link.size());
    // A full buffer may hold a target cut short, so the link itself is kept.
    if (length < 0 || static_cast<size_t>(length) == link.size()) return path;
    link.resize(static_cast<size_t>(length));
    // A relative link counts from its own folder: out/a linking to b gives out/b.
    path = link.starts_with('/') ? link : FolderOf(path) + link;
  }
  return path;
}

std::string OutputFile::Open(const std::string& path) {
  Discard();
  struct stat found;
  bool exists = stat(path.c_str(), &found) == 0;
  if (!exists && errno == ELOOP) return std::strerror(ELOOP);
  if (exists && S_ISDIR(found.st_mode)) return std::strerror(EISDIR);
  int fd;
  std::string cause;
  if (exists && !S_ISREG(found.st_mode)) {
    // Opened by the name as given: /dev/stdout links to a pipe by no name.
    fd = OpenDirectOutput(path, cause);
    if (fd < 0) return cause;
  } else {
    target_ = LinkTarget(path);
    // In the target's folder, so that the rename stays within one file system.
    temporary_ = FolderOf(target_) + prefix_ + "XXXXXX";
    SignalsHeld held;
    fd = mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd < 0) {
      temporary_.clear();
      return std::strerror(errno);
    }
    signalSlot_ = RemoveOnSignal(temporary_);
    fchmod(fd, NewFileMode());  // mkstemp makes the file private
  }
  file_ = fdopen(fd, "w");
  if (file_ == nullptr) {
    cause = std::strerror(errno);
    close(fd);
    Discard();
    return cause;
  }
  return "";
}

std::string OutputFile::Close() {
  std::string cause;
  if (file_ != nullptr && (std::fflush(file_) != 0 || std::ferror(file_))) cause = std::strerror(errno);
  // The stream is closed even after a failed flush, but the first cause is kept.
  if (file_ != nullptr && std::fclose(file_) != 0 && cause.empty()) cause = std::strerror(errno);
  file_ = nullptr;
  if (!cause.empty()) Discard();  // a file cut short never takes its target's name
  return cause;
}

std::string OutputFile::Rename() {
  if (temporary_.empty()) return "";
  SignalsHeld held;
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    // Saved first, as the calls in Discard may change errno.
    const std::string cause = std::strerror(errno);
    Discard();
    return cause;
  }
  ForgetOnSignal(signalSlot_);
  temporary_.clear();
  return "";
}

// Can be called repeatedly: a null stream and an empty name mark what is already given up.
void OutputFile::Discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    ForgetOnSignal(signalSlot_);
    temporary_.clear();
  }
}

}  // namespace cli

#include "link/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/output_file.h"
#include "cli/temporaries.h"

namespace linker {

namespace {

// ---- Names ----

using cli::FolderOf;

// Which file a name is: a regular file by device and inode, or, when there
// is none of that name, the folder by device and inode and the last name.
struct Identity {
  bool regular = false, missing = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // of a missing file

  bool operator==(const Identity& other) const {
    if (regular && other.regular) return device == other.device && inode == other.inode;
    if (missing && other.missing) return device == other.device && inode == other.inode && name == other.name;
    return false;
  }
};

Identity IdentityOf(const std::string& path) {
  Identity identity;
  struct stat found;
  if (stat(path.c_str(), &found) == 0) {
    identity.regular = S_ISREG(found.st_mode);
    identity.device = found.st_dev;
    identity.inode = found.st_ino;
    return identity;
  }
  if (errno != ENOENT) return identity;
  std::string target = cli::LinkTarget(path);
  std::string folder = FolderOf(target);
  if (stat(folder.empty() ? "." : folder.c_str(), &found) != 0) return identity;
  identity.missing = true;
  identity.device = found.st_dev;
  identity.inode = found.st_ino;
  identity.name = target.substr(folder.size());
  return identity;
}

// ---- Writing ----

int WriteAll(int fd, const std::string& contents) {
  for (size_t written = 0; written < contents.size();) {
    ssize_t n = write(fd, contents.data() + written, contents.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    written += static_cast<size_t>(n);
  }
  return 0;
}

// Writes contents and closes fd; the cause of a failure, or 0.
int WriteAndClose(int fd, const std::string& contents) {
  int error = WriteAll(fd, contents);
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

std::optional<std::string> SameFileProblem(const std::vector<std::string>& inputs,
                                           const std::vector<OutputName>& outputs) {
  std::vector<Identity> inputIdentities;
  for (const std::string& input : inputs) inputIdentities.push_back(IdentityOf(input));
  std::vector<Identity> earlier;
  for (const OutputName& output : outputs) {
    Identity identity = IdentityOf(output.path);
    std::string named = output.label + " '" + output.path + "'";
    for (const Identity& input : inputIdentities) {
      if (identity.regular && identity == input) return named + " is an input file";
    }
    for (size_t i = 0; i < earlier.size(); i++) {
      if (identity == earlier[i]) {
        std::string other = outputs[i].label.starts_with("--") ? outputs[i].label : "--" + outputs[i].label;
        return named + " names the same file as " + other;
      }
    }
    earlier.push_back(identity);
  }
  return std::nullopt;
}

std::optional<std::string> OutputSet::Stage(const std::string& path, const std::string& contents) {
  // Opened by the name as given: /dev/stdout links to a pipe by no name.
  struct stat found;
  bool exists = stat(path.c_str(), &found) == 0;
  if (!exists && errno == ELOOP) return std::strerror(ELOOP);
  if (exists && S_ISDIR(found.st_mode)) return std::strerror(EISDIR);
  if (exists && !S_ISREG(found.st_mode)) {
    std::string cause;
    int fd = cli::OpenDirectOutput(path, cause);
    if (fd < 0) return cause;
    if (int error = WriteAndClose(fd, contents)) return std::strerror(error);
    return std::nullopt;
  }
  std::string target = cli::LinkTarget(path);
  Staged file{path, target, FolderOf(target) + ".mcs48link-XXXXXX", -1};
  int fd;
  {
    cli::SignalsHeld held;
    fd = mkostemp(file.temporary.data(), O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    file.signalSlot = cli::RemoveOnSignal(file.temporary);
  }
  fchmod(fd, cli::NewFileMode());  // mkstemp makes the file private
  if (int error = WriteAndClose(fd, contents)) {
    // A file cut short never takes its target's name.
    unlink(file.temporary.c_str());
    cli::ForgetOnSignal(file.signalSlot);
    return std::strerror(error);
  }
  staged_.push_back(file);
  return std::nullopt;
}

std::optional<std::pair<std::string, std::string>> OutputSet::Commit() {
  // A signal between two renames would leave new outputs beside old ones.
  cli::SignalsHeld held;
  for (size_t i = 0; i < staged_.size(); i++) {
    Staged& file = staged_[i];
    if (std::rename(file.temporary.c_str(), file.target.c_str()) == 0) {
      cli::ForgetOnSignal(file.signalSlot);
      file.temporary.clear();
      continue;
    }
    std::pair<std::string, std::string> failure{file.path, std::strerror(errno)};
    for (size_t done = 0; done < i; done++) unlink(staged_[done].target.c_str());
    Discard();
    return failure;
  }
  staged_.clear();
  return std::nullopt;
}

void OutputSet::Discard() {
  for (Staged& file : staged_) {
    if (file.temporary.empty()) continue;
    unlink(file.temporary.c_str());
    cli::ForgetOnSignal(file.signalSlot);
  }
  staged_.clear();
}

OlderFile FindOlderFile(const std::string& path) {
  OlderFile older;
  struct stat found;
  if (stat(path.c_str(), &found) != 0 || !S_ISREG(found.st_mode)) return older;
  older.target = cli::LinkTarget(path);
  older.device = found.st_dev;
  older.inode = found.st_ino;
  return older;
}

void RemoveOlderFile(const OlderFile& older) {
  struct stat found;
  if (older.target.empty() || lstat(older.target.c_str(), &found) != 0) return;
  if (found.st_dev == older.device && found.st_ino == older.inode) unlink(older.target.c_str());
}

}  // namespace linker

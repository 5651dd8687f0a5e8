/*
 * Keeps a run's output files from colliding with its inputs or with each other, and puts them in
 * place together. SameFileProblem compares names by the file they lead to, so two spellings of one
 * file count as the same. OutputSet then takes contents through Stage, one call per file, and
 * moves the staged files onto their targets in Commit. Whatever is still staged when the set is
 * discarded or destroyed is dropped. FindOlderFile and RemoveOlderFile work as a pair around a
 * run, the first noting the identity that the second checks before it deletes.
 */
#include "link/output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

  // With neither flag set, as for a device or a failed lookup, an identity equals nothing, not
  // even itself; this is what lets devices be shared.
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
  // Only ENOENT means that no file is there. After other errors the identity stays unflagged and
  // matches nothing.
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
      // The regular test leaves out a missing input that has the same name as a missing output.
      if (identity.regular && identity == input) return named + " is an input file";
    }
    for (size_t i = 0; i < earlier.size(); i++) {
      // Each output adds one entry to earlier, so index i fits outputs as well.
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
  auto file = std::make_unique<cli::OutputFile>(".mcs48link-");
  if (std::string cause = file->Open(path); !cause.empty()) return cause;
  std::fwrite(contents.data(), 1, contents.size(), file->Stream());
  if (std::string cause = file->Close(); !cause.empty()) return cause;
  // A file without a pending rename has already been written out, so Commit has nothing left to do
  // for it.
  if (file->Pending()) staged_.push_back({path, std::move(file)});
  return std::nullopt;
}

std::optional<std::pair<std::string, std::string>> OutputSet::Commit() {
  // A signal between two renames would leave new outputs beside old ones.
  cli::SignalsHeld held;
  for (size_t i = 0; i < staged_.size(); i++) {
    if (std::string cause = staged_[i].file->Rename(); !cause.empty()) {
      for (size_t done = 0; done < i; done++) unlink(staged_[done].file->Target().c_str());
      // Copied before Discard, which destroys the staged entry that holds the path.
      std::pair<std::string, std::string> failure{staged_[i].path, cause};
      Discard();
      return failure;
    }
  }
  staged_.clear();
  return std::nullopt;
}

void OutputSet::Discard() { staged_.clear(); }  // each file removes its temporary file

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
  // lstat looks at the name itself: a symbolic link put there since has its own inode and stays.
  if (older.target.empty() || lstat(older.target.c_str(), &found) != 0) return;
  if (found.st_dev == older.device && found.st_ino == older.inode) unlink(older.target.c_str());
}

}  // namespace linker

// Output files. The files of one link are written together: each regular
// file to a temporary file in its target's folder, renamed onto the target
// only when every one of them is complete, so a reader never sees half a
// file nor a new image beside an old map. A device or a pipe is written
// directly; a symbolic link is followed, so its target gets the new file.
#pragma once
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/output_file.h"

namespace linker {

// A file one link writes; label names it in messages ("--map").
struct OutputName {
  std::string label, path;
};

// The first output that is an input or another output, as the problem of
// a wrong command line: "output 'u.r03' is an input file", "--map 'a.txt'
// names the same file as --output". The same regular file counts (by
// device and inode, after symbolic links), or the same name in the same
// folder for files not there yet; devices and pipes may be shared.
std::optional<std::string> SameFileProblem(const std::vector<std::string>& inputs,
                                           const std::vector<OutputName>& outputs);

class OutputSet {
 public:
  OutputSet() = default;
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;
  ~OutputSet() { Discard(); }

  // Writes contents for path: to a new temporary file, or straight to a
  // device or pipe. Returns the cause (strerror text) when it cannot; a
  // directory is refused and left as it is.
  std::optional<std::string> Stage(const std::string& path, const std::string& contents);
  // Renames the staged files onto their targets. On a failure, the files
  // already renamed and the temporary files left are removed; returns the
  // path that failed and the cause.
  std::optional<std::pair<std::string, std::string>> Commit();
  // Removes every temporary file not committed.
  void Discard();

 private:
  struct Staged {
    std::string path;  // as given, for messages
    std::unique_ptr<cli::OutputFile> file;
  };
  std::vector<Staged> staged_;
};

// The regular file that path names (the target of a symbolic link) when a
// run begins; a directory, a device or a pipe is none (target empty).
struct OlderFile {
  std::string target;
  dev_t device = 0;
  ino_t inode = 0;
};
OlderFile FindOlderFile(const std::string& path);

// Removes the older file when it is still there: a run that fails must not
// remove the output another run has written meanwhile.
void RemoveOlderFile(const OlderFile& older);

}  // namespace linker

// One output file written through a temporary file: the target takes its
// name only when it is complete, so an interrupted or failed run leaves the
// older file as it was. A device or a pipe is written directly; a symbolic
// link is followed, so its target gets the new file.
#pragma once
#include <cstdio>
#include <string>

namespace cli {

// The folder part of path with its closing slash; "" for a bare name.
std::string FolderOf(const std::string& path);

// The file path's bytes go to: symbolic links followed, also one whose
// target is not there yet. A loop of links is left for the write to report.
std::string LinkTarget(std::string path);

class OutputFile {
 public:
  // prefix names the temporary files: ".mcs48sim-".
  explicit OutputFile(std::string prefix) : prefix_(std::move(prefix)) {}
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { Discard(); }

  // Opens the output for path; "" or the cause (strerror text). A
  // directory is refused.
  std::string Open(const std::string& path);
  std::FILE* Stream() const { return file_; }
  // Closes the stream and renames the temporary file onto the target;
  // "" or the cause of the failure, the temporary file then removed.
  std::string Commit() {
    std::string cause = Close();
    return cause.empty() ? Rename() : cause;
  }
  // Commit in two steps, for outputs that take their names together:
  // Close writes the file out (a failure removes the temporary file), then
  // Rename gives it the target's name.
  std::string Close();
  std::string Rename();
  // Written through a temporary file (not straight to a device or pipe),
  // and not renamed yet.
  bool Pending() const { return !temporary_.empty(); }
  // Where Rename puts the file: the target of the path's symbolic links.
  const std::string& Target() const { return target_; }
  // Closes the stream and removes the temporary file.
  void Discard();

 private:
  std::string prefix_, target_, temporary_;
  std::FILE* file_ = nullptr;
  int signalSlot_ = -1;
};

}  // namespace cli

// An output that a run writes as it goes: to a temporary file in the
// target's folder, renamed over the target once complete, so that a failed
// or interrupted run leaves no half file under the target's name.
#pragma once
#include <cstdio>
#include <string>

namespace sim {

class StagedFile {
 public:
  StagedFile() = default;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();  // removes a temporary file that was not committed

  // Opens the temporary file for `path` (a target that exists and is no
  // regular file, /dev/null say, is written directly); "" or the reason.
  std::string Open(const std::string& path);
  std::FILE* File() const { return file_; }
  // Closes the file and puts it in place; "" or the reason.
  std::string Commit();

 private:
  std::FILE* file_ = nullptr;
  std::string target_, temporary_;  // temporary_ "" when written directly
  int signalSlot_ = -1;
};

}  // namespace sim

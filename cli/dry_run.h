// The copy a dry run works on: the target copied into a fresh temporary
// folder under its own name, removed with the folder when the object goes,
// so the target itself is only ever read.
#pragma once

#include <string>

namespace dbupdate::cli {

class DryRunCopy {
 public:
  // Copies target when it is a normal file; otherwise there is nothing to
  // copy and Path() is target itself, for the run to report as missing.
  explicit DryRunCopy(const std::string& target);
  ~DryRunCopy();
  DryRunCopy(const DryRunCopy&) = delete;
  DryRunCopy& operator=(const DryRunCopy&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

}  // namespace dbupdate::cli

/*
 * Copies a dry run's target into a new temporary folder and removes that folder in the destructor;
 * folder_ stays empty when the target is not a normal file, and then nothing is removed.
 */
#include "cli/dry_run.h"

#include <cstdlib>
#include <filesystem>

#include "control/file_ops.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::cli {

DryRunCopy::DryRunCopy(const std::string& target) : path_(target) {
  if (!files::IsNormalFile(target)) return;
  std::string pattern =
      (std::filesystem::temp_directory_path() / "dbupdate-dry-run-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw Error(kErrPathFileAccess, "Cannot make a folder for the dry run's copy in " +
                        std::filesystem::temp_directory_path().string(), files::kErrorSource);
  }
  folder_ = pattern;
  path_ = (std::filesystem::path(folder_) / std::filesystem::path(target).filename()).string();
  try {
    files::CopyFile(target, path_);
  } catch (...) {
    // The destructor does not run when the constructor throws, so the folder is removed here.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    throw;
  }
}

DryRunCopy::~DryRunCopy() {
  if (folder_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace dbupdate::cli

#include "control/run_checks.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "control/file_ops.h"
#include "dbupdate/error.h"
#include "messages/catalogue.h"

namespace dbupdate {
namespace {

[[noreturn]] void Refuse(int32_t number, int32_t message, const std::string& path) {
  throw Error(number, GetMessage(message) + path, files::kErrorSource);
}

// Whether this process may give a file of its own the group gid.
bool MayUseGroup(gid_t gid) {
  if (::getegid() == gid) return true;
  const int count = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(count > 0 ? count : 0);
  if (count <= 0 || ::getgroups(count, groups.data()) != count) return false;
  return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

}  // namespace

void CheckRunCanUse(const RunFiles& files, bool save_backup) {
  struct stat target {};
  if (::stat(files.target.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) return;
  const std::string folder = files.folder.empty() ? "." : files.folder;
  if (::access(folder.c_str(), W_OK | X_OK) != 0) Refuse(kErrPermissionDenied, 101, folder);
  if (::access(files.target.c_str(), R_OK | W_OK) != 0) {
    Refuse(kErrPermissionDenied, 102, files.target);
  }
  // Only the superuser can give a new file another user's ownership.
  if (::geteuid() != 0 && (target.st_uid != ::geteuid() || !MayUseGroup(target.st_gid))) {
    Refuse(kErrPermissionDenied, 103, files.target);
  }
  struct statvfs disk {};
  if (::statvfs(folder.c_str(), &disk) == 0) {
    // The compacted copy needs room for the whole file, the backup as much.
    const unsigned long long free = static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize;
    const unsigned long long size = static_cast<unsigned long long>(target.st_size);
    if (free < size * (save_backup ? 2 : 1)) Refuse(kErrDiskFull, 104, files.target);
  }
}

}  // namespace dbupdate

/*
 * Writes new content to a scratch file and gives it its final name by a rename or a hard link.
 * CopyToScratch does the first half in a fixed order: content, mode, optional flush, close. Rename
 * and LinkAtFreeName do the second and then flush the folder. A failing step throws through Fail,
 * and a TemporaryFile on the stack removes the scratch file as the exception passes. The fault
 * hook is state shared by the whole process, and Check asks it before the real call is made.
 */
#include "control/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "dao/storage/file_descriptor.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "messages/catalogue.h"
#include "messages/message_numbers.h"

namespace dbupdate::files {
namespace {

constexpr std::size_t kChunk = 1 << 20;

int32_t NumberFor(int error_code) {
  switch (error_code) {
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
      return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kErrDiskFull;
    case EIO:
      return kErrDeviceIo;
    default:
      return kErrPathFileAccess;
  }
}

// what names the catalogue's text of the failed step.
[[noreturn]] void Fail(int32_t what, const std::string& path, int error_code) {
  // The path follows the catalogue text with nothing put between them, so any space or quote
  // before it has to be in that text.
  throw Error(NumberFor(error_code), GetMessage(what) + path + ": " + std::strerror(error_code),
              kErrorSource);
}

FaultHook& Hook() {
  static FaultHook hook;
  return hook;
}

// Fails as the system call would when the seam says so.
void Check(std::string_view call, const std::string& path, int32_t what) {
  if (!Hook()) return;
  // A non-zero answer throws before the real call, so the files stay as the earlier steps left
  // them.
  if (const int error_code = Hook()(call, path); error_code != 0) Fail(what, path, error_code);
}

// Removes a temporary file unless it was put in its place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    // The result is ignored because this may run while an exception is unwinding, where a second
    // throw would end the process. An empty path_ means Release was called.
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  void Release() { path_.clear(); }

 private:
  std::string path_;
};

void Flush(int fd, const std::string& path) {
  Check("fsync", path, kMsgCannotFlush);
  if (::fsync(fd) != 0) Fail(kMsgCannotFlush, path, errno);
}

// A rename or link changes the folder, not the file, so flushing the file alone would not make the
// new name survive a crash.
void FlushFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  dao::FileDescriptor fd(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) Fail(kMsgCannotOpenFolderOf, path, errno);
  Flush(fd.get(), folder.empty() ? "." : folder);
}

void WriteAll(int fd, const char* data, std::size_t size, const std::string& path) {
  while (size > 0) {
    Check("write", path, kMsgCannotWrite);
    // write may take fewer bytes than asked: with size 1000 and 600 written, the next pass starts
    // 600 bytes further on with 400 left.
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail(kMsgCannotWrite, path, errno);
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

// The errors of a copy in the kernel that say it cannot be made between
// these two files, before anything was written: the bytes then go through
// this process.
bool CannotCopyInKernel(int error) {
  return error == EXDEV || error == ENOSYS || error == EOPNOTSUPP || error == EINVAL ||
         error == EBADF || error == ETXTBSY || error == EPERM;
}

// The file system shares the source's blocks (a reflink) where it can, else
// the kernel copies them without bringing them into this process. False
// when neither can be had for these files; nothing was written then.
bool CopyInKernel(int from_fd, int to_fd, const std::string& to) {
  Check("write", to, kMsgCannotWrite);
  // A failed clone is no error here, whatever errno says; the copy below is tried next.
  if (::ioctl(to_fd, FICLONE, from_fd) == 0) return true;
  bool copied_any = false;
  for (;;) {
    // Null offsets make the kernel use and advance both descriptors' own positions, so each pass,
    // of at most 64 MiB, goes on where the last one ended.
    const ssize_t copied = ::copy_file_range(from_fd, nullptr, to_fd, nullptr, kChunk * 64, 0);
    if (copied < 0) {
      if (errno == EINTR) continue;
      // Falling back is allowed only before the first byte, when both positions are still at the
      // start. EINVAL on the first call returns false, but after a successful pass it throws.
      if (!copied_any && CannotCopyInKernel(errno)) return false;
      Fail(kMsgCannotWrite, to, errno);
    }
    if (copied == 0) return true;
    copied_any = true;
  }
}

void CopyContent(int from_fd, int to_fd, const std::string& from, const std::string& to) {
  if (CopyInKernel(from_fd, to_fd, to)) return;
  std::vector<char> buffer(kChunk);
  for (;;) {
    const ssize_t got = ::read(from_fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(kMsgCannotRead, from, errno);
    }
    if (got == 0) return;
    WriteAll(to_fd, buffer.data(), static_cast<std::size_t>(got), to);
  }
}

void Rename(const std::string& from, const std::string& to) {
  Check("rename", to, kMsgCannotReplace);
  if (::rename(from.c_str(), to.c_str()) != 0) Fail(kMsgCannotReplace, to, errno);
  FlushFolderOf(to);
}

}  // namespace

void SetFaultHook(FaultHook hook) { Hook() = std::move(hook); }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // The slash stays on the folder, so folder + name is a full path without adding one, also when
  // the folder is "" or "/".
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsNormalFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// rename replaces a symbolic link itself, not the file behind it, so a caller that means the
// linked file has to pass this result as the destination.
std::string ResolvedPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// "/data/app/shop.db" gives "/data/app/.shop.db.dbupdate-". Staying in the same folder matters
// because rename cannot cross file systems.
std::string ScratchPrefixFor(const std::string& path) {
  const std::string folder = FolderOf(path);
  return folder + "." + path.substr(folder.size()) + ".dbupdate-";
}

std::string MakeScratchFile(const std::string& prefix) {
  std::string path = prefix + "XXXXXX";
  Check("create", prefix, kMsgCannotCreateBeside);
  // mkostemp overwrites the six X's in place, so path holds the real name afterwards. The
  // descriptor closes on return and the file is then the caller's to remove.
  dao::FileDescriptor fd(::mkostemp(path.data(), O_CLOEXEC));
  if (fd.get() < 0) Fail(kMsgCannotCreateBeside, prefix, errno);
  return path;
}

void RemoveScratchFiles(const std::string& prefix) {
  const std::string folder = FolderOf(prefix);
  const std::string start = prefix.substr(folder.size());
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  // Names are gathered first and deleted after closedir, so the folder does not change while it is
  // being read.
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::string_view(entry->d_name).starts_with(start)) found.push_back(folder + entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& path : found) {
    struct stat status {};
    // lstat does not follow links, so a symbolic link or folder with a matching name is left
    // alone. The first deletion that fails throws and ends the loop.
    if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) DeleteFile(path);
  }
}

std::string CopyToScratch(const std::string& from, const std::string& to, const std::string& prefix,
                          Flushing flushing) {
  dao::FileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (source.get() < 0) Fail(kMsgCannotOpen, from, errno);
  struct stat status {};
  if (::fstat(source.get(), &status) != 0) Fail(kMsgCannotRead, from, errno);
  std::string temporary = prefix + "XXXXXX";
  Check("create", to, kMsgCannotCreateBeside);
  dao::FileDescriptor destination(::mkostemp(temporary.data(), O_CLOEXEC));
  if (destination.get() < 0) Fail(kMsgCannotCreateBeside, to, errno);
  // Made only after mkostemp has filled in the name, since it keeps its own copy of the string.
  TemporaryFile cleanup(temporary);
  CopyContent(source.get(), destination.get(), from, to);
  // mkostemp creates the file readable by its owner alone, so the source's mode is set once the
  // content is complete. The mask drops the file type: 0100640 becomes 0640.
  if (::fchmod(destination.get(), status.st_mode & 07777) != 0) {
    Fail(kMsgCannotSetMode, to, errno);
  }
  if (flushing == Flushing::kFlushed) Flush(destination.get(), to);
  // Some file systems report a failed write only at close, so the copy counts as made only after
  // this succeeds.
  if (destination.Close() != 0) Fail(kMsgCannotWrite, to, errno);
  cleanup.Release();
  return temporary;
}

void CopyFile(const std::string& from, const std::string& to) {
  const std::string temporary = CopyToScratch(from, to, ScratchPrefixFor(to));
  TemporaryFile cleanup(temporary);
  Rename(temporary, to);
  cleanup.Release();
}

std::string CopyToFreeName(const std::string& from, const std::string& folder,
                           const std::function<std::string(int attempt)>& name_for) {
  // name_for(0) is asked here for the error texts and again by LinkAtFreeName, so it has to give
  // the same name both times.
  const std::string first = folder + name_for(0);
  // Named as a scratch file of the source, which a later run cleans up.
  const std::string temporary = CopyToScratch(from, first, ScratchPrefixFor(from));
  // Not released even on success: the link has given the content a second name, and removing the
  // scratch name leaves that one in place.
  TemporaryFile cleanup(temporary);
  return LinkAtFreeName(temporary, folder, name_for);
}

void FlushFile(const std::string& path) {
  dao::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) Fail(kMsgCannotOpen, path, errno);
  Flush(fd.get(), path);
}

std::string LinkAtFreeName(const std::string& path, const std::string& folder,
                           const std::function<std::string(int attempt)>& name_for) {
  // There is no upper limit, so name_for must reach an unused name at some point. A hard link also
  // needs path and folder to be on one file system.
  for (int attempt = 0;; ++attempt) {
    const std::string candidate = folder + name_for(attempt);
    Check("rename", candidate, kMsgCannotCreate);
    // A link never replaces a file: a name someone holds is passed over.
    if (::link(path.c_str(), candidate.c_str()) == 0) {
      FlushFolderOf(candidate);
      return candidate;
    }
    if (errno != EEXIST) Fail(kMsgCannotCreate, candidate, errno);
  }
}

void ReplaceFile(const std::string& from, const std::string& to) {
  dao::FileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (source.get() < 0) Fail(kMsgCannotOpen, from, errno);
  struct stat replaced {};
  // When to cannot be found, from keeps its own owner and mode.
  if (::stat(to.c_str(), &replaced) == 0) {
    struct stat own {};
    if (::fstat(source.get(), &own) != 0) Fail(kMsgCannotRead, from, errno);
    if ((own.st_uid != replaced.st_uid || own.st_gid != replaced.st_gid) &&
        ::fchown(source.get(), replaced.st_uid, replaced.st_gid) != 0) {
      Fail(kMsgCannotKeepOwnerOf, to, errno);
    }
    // Comes after fchown, which can clear the set-user and set-group bits, and before the flush,
    // so that the flush covers both changes.
    if (::fchmod(source.get(), replaced.st_mode & 07777) != 0) {
      Fail(kMsgCannotSetMode, from, errno);
    }
  }
  Flush(source.get(), from);
  Rename(from, to);
}

void CopyOver(const std::string& from, const std::string& to) {
  const std::string temporary = CopyToScratch(from, to, ScratchPrefixFor(to));
  TemporaryFile cleanup(temporary);
  ReplaceFile(temporary, to);
  cleanup.Release();
}

void DeleteFile(const std::string& path) {
  Check("unlink", path, kMsgCannotDelete);
  if (::unlink(path.c_str()) != 0) Fail(kMsgCannotDelete, path, errno);
}

}  // namespace dbupdate::files

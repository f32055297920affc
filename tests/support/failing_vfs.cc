/*
 * Puts a VFS between SQLite and the default one. Open lays a WrappedFile with our method table in
 * front of the real file, and the calls that can be made to fail ask FailingVfs::Decide before
 * they are passed on. Decide logs the call and answers SQLITE_OK or the error to return in its
 * place; FailNth arms it and Reset disarms it. Size queries, unlocking, closing and the like go
 * straight through and are not logged. SQLite's calls find the object through pAppData or the
 * file's owner field, so it must outlive the connections that use it.
 */
#include "tests/support/failing_vfs.h"

#include <stdexcept>

namespace dbupdate::testing {
namespace {

// Set as the last step of the constructor, so one that throws leaves it as it was.
FailingVfs* g_active = nullptr;

// Our file: the wrapper's fields, then the wrapped VFS's own file.
struct WrappedFile {
  // Must stay the first field: SQLite holds a pointer to it, and Wrapped casts that pointer back
  // to the whole struct.
  sqlite3_file base;
  FailingVfs* owner;
  const char* name;  // SQLite keeps it alive until the file closes
  sqlite3_file* real;
};

// Rounds up to a multiple of 8 so that the real file behind the wrapper is aligned: a size of 36
// would give 40, while 32 stays 32.
constexpr int kRealOffset = (sizeof(WrappedFile) + 7) & ~7;

WrappedFile* Wrapped(sqlite3_file* file) { return reinterpret_cast<WrappedFile*>(file); }
sqlite3_file* Real(sqlite3_file* file) { return Wrapped(file)->real; }
FailingVfs* Owner(sqlite3_vfs* vfs) { return static_cast<FailingVfs*>(vfs->pAppData); }

// A result other than 0 goes back to SQLite at once, and the real file does not see the call.
int Injected(sqlite3_file* file, IoKind kind) {
  return Wrapped(file)->owner->Decide(kind, Wrapped(file)->name);
}

int Close(sqlite3_file* file) { return Real(file)->pMethods->xClose(Real(file)); }

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  if (int rc = Injected(file, IoKind::kRead)) return rc;
  return Real(file)->pMethods->xRead(Real(file), buffer, amount, offset);
}

int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  if (int rc = Injected(file, IoKind::kWrite)) return rc;
  return Real(file)->pMethods->xWrite(Real(file), buffer, amount, offset);
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  if (int rc = Injected(file, IoKind::kTruncate)) return rc;
  return Real(file)->pMethods->xTruncate(Real(file), size);
}

int Sync(sqlite3_file* file, int flags) {
  if (int rc = Injected(file, IoKind::kSync)) return rc;
  return Real(file)->pMethods->xSync(Real(file), flags);
}

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  return Real(file)->pMethods->xFileSize(Real(file), size);
}

int Lock(sqlite3_file* file, int level) {
  if (int rc = Injected(file, IoKind::kLock)) return rc;
  return Real(file)->pMethods->xLock(Real(file), level);
}

int Unlock(sqlite3_file* file, int level) {
  return Real(file)->pMethods->xUnlock(Real(file), level);
}

int CheckReservedLock(sqlite3_file* file, int* out) {
  return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
}

int FileControl(sqlite3_file* file, int op, void* arg) {
  return Real(file)->pMethods->xFileControl(Real(file), op, arg);
}

int SectorSize(sqlite3_file* file) { return Real(file)->pMethods->xSectorSize(Real(file)); }

int DeviceCharacteristics(sqlite3_file* file) {
  return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}

// The shared-memory methods exist from version 2 on. Our table claims version 3 whatever the real
// file offers, so the check has to be made here, before a pointer that may not be there is called.
bool HasShm(sqlite3_file* file) { return Real(file)->pMethods->iVersion >= 2; }

int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
  if (!HasShm(file)) return SQLITE_IOERR_SHMMAP;
  return Real(file)->pMethods->xShmMap(Real(file), page, size, extend, out);
}

int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
  if (!HasShm(file)) return SQLITE_IOERR_SHMLOCK;
  // Taking a lock can fail as a busy one; releasing it passes uncounted, like Unlock. File locks
  // and shared-memory locks share the kLock count.
  if ((flags & SQLITE_SHM_LOCK) != 0) {
    if (int rc = Injected(file, IoKind::kLock)) return rc;
  }
  return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags);
}

void ShmBarrier(sqlite3_file* file) {
  if (HasShm(file)) Real(file)->pMethods->xShmBarrier(Real(file));
}

int ShmUnmap(sqlite3_file* file, int delete_flag) {
  if (!HasShm(file)) return SQLITE_OK;
  return Real(file)->pMethods->xShmUnmap(Real(file), delete_flag);
}

// No memory map: every read goes through Read, where it is counted.
int Fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
  *out = nullptr;
  // Success with a null pointer tells SQLite that no mapped page is available, and it falls back
  // on xRead.
  return SQLITE_OK;
}

int Unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

// The entries are matched by position, so their order is that of sqlite3_io_methods. Version 3 is
// what makes SQLite look at the last two, Fetch and Unfetch.
const sqlite3_io_methods kMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* out_flags) {
  FailingVfs* owner = Owner(vfs);
  WrappedFile* wrapped = Wrapped(file);
  // SQLite calls xClose after a failed open when pMethods is set. Clearing it first means that an
  // injected failure, which leaves the real file unopened, is not followed by Close.
  wrapped->base.pMethods = nullptr;
  if (int rc = owner->Decide(IoKind::kOpen, name)) return rc;
  wrapped->owner = owner;
  wrapped->name = name;
  // The real file lies in the same block, which SQLite allocated by the szOsFile given in the
  // constructor.
  wrapped->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kRealOffset);
  wrapped->real->pMethods = nullptr;
  sqlite3_vfs* real = owner->real();
  const int rc = real->xOpen(real, name, wrapped->real, flags, out_flags);
  // Follows the real file and not rc: a failed open may still have set its methods, and then Close
  // must reach it to release what it holds.
  if (wrapped->real->pMethods) wrapped->base.pMethods = &kMethods;
  return rc;
}

int Delete(sqlite3_vfs* vfs, const char* name, int sync_dir) {
  if (int rc = Owner(vfs)->Decide(IoKind::kDelete, name)) return rc;
  return Owner(vfs)->real()->xDelete(Owner(vfs)->real(), name, sync_dir);
}

int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  return Owner(vfs)->real()->xAccess(Owner(vfs)->real(), name, flags, out);
}

int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  return Owner(vfs)->real()->xFullPathname(Owner(vfs)->real(), name, size, out);
}

void* DlOpen(sqlite3_vfs* vfs, const char* name) {
  return Owner(vfs)->real()->xDlOpen(Owner(vfs)->real(), name);
}

void DlError(sqlite3_vfs* vfs, int size, char* out) {
  Owner(vfs)->real()->xDlError(Owner(vfs)->real(), size, out);
}

void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
  return Owner(vfs)->real()->xDlSym(Owner(vfs)->real(), handle, symbol);
}

void DlClose(sqlite3_vfs* vfs, void* handle) {
  Owner(vfs)->real()->xDlClose(Owner(vfs)->real(), handle);
}

int Randomness(sqlite3_vfs* vfs, int size, char* out) {
  return Owner(vfs)->real()->xRandomness(Owner(vfs)->real(), size, out);
}

int Sleep(sqlite3_vfs* vfs, int microseconds) {
  return Owner(vfs)->real()->xSleep(Owner(vfs)->real(), microseconds);
}

int CurrentTime(sqlite3_vfs* vfs, double* out) {
  return Owner(vfs)->real()->xCurrentTime(Owner(vfs)->real(), out);
}

int GetLastError(sqlite3_vfs* vfs, int size, char* out) {
  return Owner(vfs)->real()->xGetLastError(Owner(vfs)->real(), size, out);
}

int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
  return Owner(vfs)->real()->xCurrentTimeInt64(Owner(vfs)->real(), out);
}

int SetSystemCall(sqlite3_vfs* vfs, const char* name, sqlite3_syscall_ptr call) {
  return Owner(vfs)->real()->xSetSystemCall(Owner(vfs)->real(), name, call);
}

sqlite3_syscall_ptr GetSystemCall(sqlite3_vfs* vfs, const char* name) {
  return Owner(vfs)->real()->xGetSystemCall(Owner(vfs)->real(), name);
}

const char* NextSystemCall(sqlite3_vfs* vfs, const char* name) {
  return Owner(vfs)->real()->xNextSystemCall(Owner(vfs)->real(), name);
}

}  // namespace

// Writes answer as a full disk and locks as a file in use; the other kinds give the I/O or open
// error of their operation.
int DiskErrorFor(IoKind kind) {
  switch (kind) {
    case IoKind::kOpen:
      return SQLITE_CANTOPEN;
    case IoKind::kRead:
      return SQLITE_IOERR_READ;
    case IoKind::kWrite:
      return SQLITE_FULL;
    case IoKind::kSync:
      return SQLITE_IOERR_FSYNC;
    case IoKind::kTruncate:
      return SQLITE_IOERR_TRUNCATE;
    case IoKind::kLock:
      return SQLITE_BUSY;
    case IoKind::kDelete:
      return SQLITE_IOERR_DELETE;
  }
  return SQLITE_IOERR;
}

const char* IoKindName(IoKind kind) {
  // Indexed by the enumerator's value, so the names keep the order of IoKind.
  static const char* const kNames[kIoKinds] = {"open",     "read", "write", "sync",
                                               "truncate", "lock", "delete"};
  return kNames[static_cast<int>(kind)];
}

FailingVfs::FailingVfs(bool as_default) : as_default_(as_default) {
  // Thrown before anything is registered. The destructor does not run for a constructor that
  // throws, so the first object stays in place.
  if (g_active) throw std::logic_error("only one failing VFS at a time");
  // Looked up before our own VFS is registered, which as the default would otherwise be found
  // here. Version 3 is required because the time and system-call methods are forwarded without a
  // check of their own.
  real_ = sqlite3_vfs_find(nullptr);
  if (!real_ || real_->iVersion < 3) throw std::runtime_error("no default SQLite VFS to wrap");
  // The file size covers both parts: an offset of 32 and a real file of 120 bytes ask SQLite for
  // 152. The other entries are matched by position.
  vfs_ = sqlite3_vfs{3,
                     kRealOffset + real_->szOsFile,
                     real_->mxPathname,
                     nullptr,
                     kName,
                     this,
                     Open,
                     Delete,
                     Access,
                     FullPathname,
                     DlOpen,
                     DlError,
                     DlSym,
                     DlClose,
                     Randomness,
                     Sleep,
                     CurrentTime,
                     GetLastError,
                     CurrentTimeInt64,
                     SetSystemCall,
                     GetSystemCall,
                     NextSystemCall};
  if (sqlite3_vfs_register(&vfs_, as_default ? 1 : 0) != SQLITE_OK) {
    throw std::runtime_error("cannot register the failing VFS");
  }
  g_active = this;
}

FailingVfs::~FailingVfs() {
  sqlite3_vfs_unregister(&vfs_);
  // Registering the real VFS again with the default flag puts it back as the default for new
  // connections.
  if (as_default_) sqlite3_vfs_register(real_, 1);
  g_active = nullptr;
}

void FailingVfs::FailNth(int64_t nth, IoKinds kinds, int error, bool lasting) {
  // Only the count towards nth starts again; the call log and the number of failures go on from
  // where they were.
  counted_ = 0;
  nth_ = nth;
  kinds_ = kinds;
  error_ = error;
  lasting_ = lasting;
}

void FailingVfs::Reset() {
  calls_.clear();
  // An nth of 0 disarms: Decide then logs calls and lets them through.
  FailNth(0, 0);
  failures_ = 0;
}

int64_t FailingVfs::Calls(IoKind kind) const {
  int64_t count = 0;
  for (const IoCall& call : calls_) count += call.kind == kind ? 1 : 0;
  return count;
}

int FailingVfs::Decide(IoKind kind, const char* file) {
  // Logged before the decision, so Calls() includes the calls that are made to fail. SQLite passes
  // a null name for a temporary file.
  calls_.push_back(IoCall{kind, file ? file : ""});
  if (nth_ <= 0 || (kinds_ & Kinds(kind)) == 0) return SQLITE_OK;
  ++counted_;
  // With nth 3, calls 1 and 2 of the chosen kinds pass, the third fails and the fourth passes
  // again; when lasting, the fourth and later ones fail too.
  if (counted_ != nth_ && !(lasting_ && counted_ > nth_)) return SQLITE_OK;
  ++failures_;
  return error_ != 0 ? error_ : DiskErrorFor(kind);
}

}  // namespace dbupdate::testing

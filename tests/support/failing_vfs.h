// An SQLite VFS for tests that wraps the default one, counts its I/O calls
// and fails the Nth call of chosen kinds with the error a real disk gives
// (SQLITE_IOERR_*, SQLITE_FULL, SQLITE_BUSY). Registered under kName while
// the object lives, as the default VFS when asked; one at a time. Every
// connection opened through it must be closed before the object goes.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dbupdate::testing {

enum class IoKind { kOpen, kRead, kWrite, kSync, kTruncate, kLock, kDelete };
inline constexpr int kIoKinds = 7;

// A set of kinds, as bits 1 << kind.
using IoKinds = unsigned;
constexpr IoKinds Kinds(IoKind kind) { return 1u << static_cast<unsigned>(kind); }
inline constexpr IoKinds kAllIoKinds = (1u << kIoKinds) - 1;

// The error a real disk answers for a failed call of that kind.
int DiskErrorFor(IoKind kind);
const char* IoKindName(IoKind kind);

struct IoCall {
  IoKind kind;
  std::string file;  // the path the call concerns; "" for a temporary file
};

class FailingVfs {
 public:
  static constexpr const char* kName = "dbupdate-failing";

  // Registers the VFS; as the default of every new connection when
  // as_default, else only for connections that name it.
  explicit FailingVfs(bool as_default = false);
  ~FailingVfs();
  FailingVfs(const FailingVfs&) = delete;
  FailingVfs& operator=(const FailingVfs&) = delete;

  // Fails the nth call (from 1) of the given kinds, counted from now, with
  // error (0: the disk error of the call's kind). When lasting, every later
  // call of those kinds fails as well, as on a disk that stays full.
  void FailNth(int64_t nth, IoKinds kinds = kAllIoKinds, int error = 0, bool lasting = false);
  // Counts again from zero, forgets the calls seen and fails nothing.
  void Reset();

  // Calls seen since the last Reset, of every kind or of one.
  int64_t Calls() const { return static_cast<int64_t>(calls_.size()); }
  int64_t Calls(IoKind kind) const;
  const std::vector<IoCall>& CallLog() const { return calls_; }
  // How many calls were made to fail.
  int64_t Failures() const { return failures_; }

  sqlite3_vfs* vfs() { return &vfs_; }
  sqlite3_vfs* real() const { return real_; }

  // The error to inject for a call of kind on file, after counting it; 0
  // when it goes through. Used by the wrapper's methods.
  int Decide(IoKind kind, const char* file);

 private:
  sqlite3_vfs vfs_{};
  sqlite3_vfs* real_ = nullptr;
  bool as_default_ = false;
  std::vector<IoCall> calls_;
  int64_t counted_ = 0;  // calls of the chosen kinds since FailNth
  int64_t nth_ = 0;
  IoKinds kinds_ = 0;
  int error_ = 0;
  bool lasting_ = false;
  int64_t failures_ = 0;
};

}  // namespace dbupdate::testing

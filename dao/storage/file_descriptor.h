// An owned POSIX file descriptor, closed on every way out, for the layers
// that open files themselves; a negative descriptor (a failed open) owns nothing.
#pragma once

#include <unistd.h>

#include <utility>

namespace dbupdate::dao {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now, returning what close returns (a late write error shows here).
  int Close() { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

}  // namespace dbupdate::dao

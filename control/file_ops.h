// The file operations of a run over POSIX calls: copy, existence of a
// normal file, delete and replace. Every change of a file's content lands
// whole or not at all: a copy or a replacement is written and flushed
// beside its destination and then renamed over it, so the destination is
// never missing or half written. Failures throw Error with the platform's
// file error numbers and the path in the description.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dbupdate/error_numbers.h"

namespace dbupdate::files {

inline constexpr const char* kErrorSource = "dbupdate.files";

// True when path names an existing regular file (following links).
bool IsNormalFile(const std::string& path);

// Copies from over to, replacing any file there, with from's permissions.
void CopyFile(const std::string& from, const std::string& to);

// Puts the file from in the place of to by one rename, after giving it the
// mode of the file it replaces and flushing it; the folder is flushed
// afterwards so the rename survives a crash.
void ReplaceFile(const std::string& from, const std::string& to);

void DeleteFile(const std::string& path);

// Test seam: when set, called before each system call that changes a file
// ("create", "write", "fsync", "rename", "unlink") with the path it concerns;
// a non-zero errno value makes that call fail with it (a full disk, a
// read-only folder). An empty hook removes it.
using FaultHook = std::function<int(std::string_view call, const std::string& path)>;
void SetFaultHook(FaultHook hook);

// The folder part of path: up to and including its last '/', else "".
std::string FolderOf(const std::string& path);

}  // namespace dbupdate::files

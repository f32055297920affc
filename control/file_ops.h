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

// Copies from over to, replacing any file there, with from's permissions;
// the copy is written under a scratch name of to (ScratchPrefixFor).
void CopyFile(const std::string& from, const std::string& to);

// Copies from to a new file in folder under the first name that
// name_for(0), name_for(1), ... gives which no file holds yet; never
// replaces a file. Returns the path it took.
std::string CopyToFreeName(const std::string& from, const std::string& folder,
                           const std::function<std::string(int attempt)>& name_for);

// kUnflushed: a copy only the run itself reads, which a crash may leave
// half written; the next run removes it as a scratch file.
enum class Flushing { kFlushed, kUnflushed };

// Copies from, with its mode, to a new file prefix + six random
// characters, made for the file to; returns its path.
std::string CopyToScratch(const std::string& from, const std::string& to, const std::string& prefix,
                          Flushing flushing = Flushing::kFlushed);

// Flushes the file at path to the disk.
void FlushFile(const std::string& path);

// Gives the file at path, which stays, a second name in folder: the first
// of name_for(0), name_for(1), ... that no file holds yet. Returns it.
std::string LinkAtFreeName(const std::string& path, const std::string& folder,
                           const std::function<std::string(int attempt)>& name_for);

// Puts the file from in the place of to by one rename, after giving it the
// owner, group and mode of the file it replaces and flushing it; the folder
// is flushed afterwards so the rename survives a crash.
void ReplaceFile(const std::string& from, const std::string& to);

// Copies from into the place of to by one rename, to keeping its owner,
// group and mode; from stays.
void CopyOver(const std::string& from, const std::string& to);

void DeleteFile(const std::string& path);

// The file path leads to, every link followed; path itself when it leads
// to nothing (the open that follows reports it).
std::string ResolvedPath(const std::string& path);

// folder + "." + name + ".dbupdate-": the start of every scratch name made
// for the file at path, hidden, and no name a user would give.
std::string ScratchPrefixFor(const std::string& path);

// A new empty file prefix + six random characters, made exclusively.
std::string MakeScratchFile(const std::string& prefix);

// Deletes every file of the folder whose path starts with prefix (the
// scratch files a killed run left, with their journals); nothing else.
void RemoveScratchFiles(const std::string& prefix);

// Test seam: when set, called before each system call that changes a file
// ("create", "write", "fsync", "rename", "unlink") with the path it concerns;
// a non-zero errno value makes that call fail with it (a full disk, a
// read-only folder). An empty hook removes it.
using FaultHook = std::function<int(std::string_view call, const std::string& path)>;
void SetFaultHook(FaultHook hook);

// The folder part of path: up to and including its last '/', else "".
std::string FolderOf(const std::string& path);

}  // namespace dbupdate::files

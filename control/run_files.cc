/*
 * Resolves links first, then derives the folder and scratch prefix from the resolved path.
 */
#include "control/run_files.h"

#include "control/file_ops.h"

namespace dbupdate {

RunFiles RunFilesFor(const std::string& database) {
  RunFiles files;
  files.target = files::ResolvedPath(database);
  files.folder = files::FolderOf(files.target);
  files.scratch_prefix = files::ScratchPrefixFor(files.target);
  return files;
}

std::string BackupName(const std::string& name, int attempt) {
  // The last dot counts, so "archive.tar.gz" keeps "archive.tar"; name must come without a folder,
  // whose dots would count too.
  const std::size_t dot = name.rfind('.');
  // A leading dot marks a hidden name, not an extension.
  const std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  return attempt == 0 ? base + ".bak" : base + "-" + std::to_string(attempt) + ".bak";
}

}  // namespace dbupdate

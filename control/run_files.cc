#include "control/run_files.h"

#include "control/file_ops.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate {
namespace {

constexpr int kExtensionLength = 4;

// Where the last count characters of name begin, counting UTF-8 sequences
// as one character; npos when name has fewer.
std::size_t StartOfLast(const std::string& name, int count) {
  std::size_t at = name.size();
  while (count > 0) {
    if (at == 0) return std::string::npos;
    --at;
    if ((static_cast<unsigned char>(name[at]) & 0xC0) != 0x80) --count;
  }
  return at;
}

}  // namespace

RunFiles RunFilesFor(const std::string& database) {
  RunFiles files;
  files.folder = files::FolderOf(database);
  const std::string name = database.substr(files.folder.size());
  const std::size_t extension = StartOfLast(name, kExtensionLength);
  if (extension == std::string::npos) {
    throw Error(kErrInvalidCall,
                "Invalid procedure call or argument: the file name \"" + name + "\" of " +
                    database + " is shorter than four characters, so no backup name can be made",
                "dbupdate.control");
  }
  const std::string base = name.substr(0, extension);
  files.backup = files.folder + base + ".bak";
  files.scratch = files.folder + "temp.mdb";
  return files;
}

}  // namespace dbupdate

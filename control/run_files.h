// The names of the files around a run, all in the folder of the file the
// target's path leads to (links followed): the backup, the target's name
// with its extension replaced by ".bak", or a free variant of it; and the
// run's own scratch files, hidden names made of the target's name, a mark
// and a unique ending, so that they can never be a file the run did not
// make and a later run can find those that a killed run left.
#pragma once

#include <string>
#include <vector>

namespace dbupdate {

struct RunFiles {
  std::string target;          // the file the run changes: the given path with its links followed
  std::string folder;          // up to and including the last '/' of target, else ""
  std::string scratch_prefix;  // folder + "." + name + ".dbupdate-": every scratch name starts so
};

RunFiles RunFilesFor(const std::string& database);

// "shop.db" gives "shop.bak", "notes" "notes.bak", ".profile" ".profile.bak";
// attempt 0 is that name, attempt n > 0 the variant "shop-n.bak".
std::string BackupName(const std::string& name, int attempt);

}  // namespace dbupdate

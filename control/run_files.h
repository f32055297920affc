// The names of the files around a run: the backup beside the database and
// the scratch file of its compactions, in the database's folder.
#pragma once

#include <string>

namespace dbupdate {

struct RunFiles {
  std::string folder;  // up to and including the last '/', else ""
  std::string backup;  // folder + base name + ".bak"
  std::string scratch;  // folder + "temp.mdb"
};

// The base name is the name after the folder less its last four characters
// (its extension and dot, ".mdb" or ".db3"; "data.db" gives "dat").
// Error 5, naming the file, when the name has fewer than four characters.
RunFiles RunFilesFor(const std::string& database);

}  // namespace dbupdate

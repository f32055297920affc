// A reference kept as a `.sql` file of schema statements: loaded into a
// database of the run's own in a private temporary folder, never beside the
// file, and used as the reference; the folder goes with the object. A
// statement that fails or that a schema file may not hold is error 8942,
// naming the file, the line and the statement.
#pragma once

#include <string>

namespace dbupdate {

// Whether the reference path names a file of SQL statements (".sql", any
// letter case) rather than a database.
bool IsSchemaScript(const std::string& path);

class ScriptReference {
 public:
  // Reads and loads the script; throws the file's error or 8942.
  explicit ScriptReference(const std::string& script);
  ~ScriptReference();
  ScriptReference(const ScriptReference&) = delete;
  ScriptReference& operator=(const ScriptReference&) = delete;

  // The database the script made.
  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

}  // namespace dbupdate

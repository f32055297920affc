// The one table of our own in every database: what SQLite's schema cannot
// say (the password lock, relation and field settings with no native form).
// Its name starts with MSys, so every pass counts it as a system table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dao/storage/connection.h"

namespace dbupdate::dao {

inline constexpr const char* kSystemTable = "MSysDbUpdate";

struct SystemEntry {
  std::string object;
  std::string name;
  std::string value;
};

// Entries are keyed by kind ("lock", "relation", "field", ...), the object's
// name ("" for the database) and the setting's name.
class SystemTable {
 public:
  explicit SystemTable(Connection& connection) : connection_(connection) {}

  std::optional<std::string> Get(std::string_view kind, std::string_view object,
                                 std::string_view name) const;
  // Creates the table on first use.
  void Set(std::string_view kind, std::string_view object, std::string_view name,
           std::string_view value);
  void Erase(std::string_view kind, std::string_view object, std::string_view name);
  // Every entry of an object, for renames and deletions of that object.
  void EraseObject(std::string_view kind, std::string_view object);
  void RenameObject(std::string_view kind, std::string_view from, std::string_view to);
  bool Exists() const;
  // Every entry of a kind, in key order: one read for a whole schema.
  std::vector<SystemEntry> Entries(std::string_view kind) const;

 private:
  Connection& connection_;
};

}  // namespace dbupdate::dao

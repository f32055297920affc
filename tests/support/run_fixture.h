// What tests of whole runs share: a reference and a target made from SQL in
// a temporary folder, with the backup path a run gives them and its scratch
// files found,
// a control on a scripted host, and the target's content read back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dbupdate/dbupdate.h"
#include "dbupdate/error.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::testing {

// A reference that adds a table and a field to kTargetSql: a run with it completes.
extern const char* const kReferenceSql;
// Version 1: two tables with rows, one with a null where the reference of
// kIncompleteReferenceSql puts its primary key.
extern const char* const kTargetSql;
// A reference whose new primary key meets a null: with the policy
// dbuNoCreate the key is left out and the run is incomplete.
extern const char* const kIncompleteReferenceSql;

// Every byte of the file; "" when there is none.
std::string FileBytes(const std::string& path);
// Makes the file at path anew from sql in an old schema format (1 to 3).
void MakeOldFormatDatabase(const std::string& path, const std::string& sql, int32_t format = 1);
// Sets the password lock of the file at path.
void LockWithPassword(const std::string& path, const std::string& password);

class RunFixture {
 public:
  // Makes shop.db from kTargetSql and ref.db from reference_sql.
  explicit RunFixture(const std::string& reference_sql = kReferenceSql);

  // Update on the control; the error it raised, if any.
  std::optional<Error> Run();
  // Rows of a query on the target, columns joined by "|".
  std::vector<std::string> QueryTarget(const std::string& sql) const;
  // The table names of the target, in order.
  std::vector<std::string> TargetTables() const;
  // Scratch files left in the folder: the run's own hidden ones (with their
  // journals) and a "temp.mdb".
  std::vector<std::string> LeftScratch() const;

  TempDir dir;
  std::string reference;
  std::string target;
  std::string backup;  // shop.bak
  // The target's bytes before the run.
  std::string original;
  ScriptedHost host;
  DBUpdate control{host};
};

}  // namespace dbupdate::testing

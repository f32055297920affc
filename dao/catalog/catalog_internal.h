// Helpers shared by the files that define Catalog: lookups in a table's
// model, the normal forms of new fields and indexes, and Catalog's Change.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dao/catalog/catalog.h"
#include "dao/storage/savepoint.h"
#include "dbupdate/error.h"

namespace dbupdate::dao {

[[noreturn]] void Fail(int32_t number, const std::string& description);

const FieldSpec* FindField(const TableSpec& table, std::string_view name);
FieldSpec* FindField(TableSpec& table, std::string_view name);
IndexSpec* FindIndex(TableSpec& table, std::string_view name);
bool IndexUses(const IndexSpec& index, std::string_view field);
std::set<std::string> NameSet(const std::vector<IndexFieldSpec>& fields);
std::string NullTest(const std::vector<IndexFieldSpec>& fields, const char* test,
                     const char* joiner);

// The fill of a field numbered afresh by a rebuild: each row's place in the
// copy, which no expression over the row itself gives back.
std::string NumberingFill(bool without_rowid);
bool IsNumberingFill(const std::string& fill);

// What a field's Attributes read back as: its kind of storage, updatable,
// and auto-increment when asked for.
void NormaliseField(FieldSpec& field);
// A primary key is unique and required; a UNIQUE constraint stays one
// only where the table's statement can declare it (see NormaliseConstraint).
void NormaliseIndex(IndexSpec& index);

// The rowid of the table SQLite has just made in sqlite_schema: its place
// among the tables.
int64_t StoredOrder(Connection& connection, const std::string& name);

// The words of the field's declared type (see TypeWords): as written, or
// the layer's spelling of its Type and Size.
std::string TypeWordsOf(const FieldSpec& field);

// One change to the file, all or nothing: a savepoint around it, and
// foreign keys not enforced while it runs (a dropped table must not
// cascade). Outside the run's transaction the setting comes back after.
// The model's taken names are read afresh after it, unless it was done and
// said it told them all it added (KeepNames).
class Catalog::Change {
 public:
  explicit Change(Catalog& catalog)
      : catalog_(catalog),
        restore_keys_(KeysOffOutsideRun(catalog)),
        savepoint_(catalog.connection_, "dbu_change"),
        origins_(catalog.origins_) {
    ++catalog_.savepoint_depth_;
  }
  Change(const Change&) = delete;
  Change& operator=(const Change&) = delete;
  ~Change() {
    if (!done_ || !names_kept_) catalog_.names_.Forget();
    try {
      if (done_) {
        savepoint_.Release();
      } else {
        // Rows come back as they were: what was known of them is not.
        catalog_.keys_.ForgetOrphans();
        savepoint_.RollBack();
        catalog_.origins_ = std::move(origins_);
      }
      if (restore_keys_) catalog_.connection_.Exec("PRAGMA foreign_keys = ON");
    } catch (const Error&) {
      // The statement that failed has already been reported to the caller.
    }
    --catalog_.savepoint_depth_;
  }
  void Done() { done_ = true; }
  void KeepNames() { names_kept_ = true; }

 private:
  // Outside the run's transaction and any other change, keys go off for this one.
  static bool KeysOffOutsideRun(Catalog& catalog) {
    if (catalog.in_transaction_ || catalog.savepoint_depth_ != 0) return false;
    catalog.connection_.Exec("PRAGMA foreign_keys = OFF");
    return true;
  }

  Catalog& catalog_;
  bool restore_keys_;
  Savepoint savepoint_;
  // The rows come back from before the change, with their way back.
  RowOrigins origins_;
  bool done_ = false;
  bool names_kept_ = false;
};

}  // namespace dbupdate::dao

// The quarantine: a SQLite file beside a target that keeps every row a run
// deletes under the wrong-value policy and every row whose value a
// conversion nulls or cuts, with all its columns as they were stored, the
// reason and the run's time. One table per source table, named like it,
// with untyped columns so that values keep their type; later runs append.
// The file is made on the first row, and removed again when a file it made
// ends without a committed row; its writes are one transaction, which
// the owner commits before the target's own commit and rolls back with it,
// so a row is never gone from the target without being here. A row that a
// rebuild of this run has converted is read, as it was, from the run's copy
// of the file as it began (ReadOriginalsFrom); without one, or with no way
// back to it, it is kept as it is now.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dao/records/row_origin.h"
#include "dao/storage/connection.h"

namespace dbupdate::dao {

// The columns added to each quarantined row.
inline constexpr const char* kQuarantineReason = "dbu_reason";
inline constexpr const char* kQuarantineTime = "dbu_time";

class Quarantine {
 public:
  // run_time: the text written in kQuarantineTime for every row of this run.
  Quarantine(std::string path, std::string run_time);
  ~Quarantine();
  Quarantine(const Quarantine&) = delete;
  Quarantine& operator=(const Quarantine&) = delete;

  // Writes every row rows yields (its columns named as the table's, from
  // first on), with reason, in one INSERT ... SELECT of the quarantine's
  // own connection; returns how many. rows: a statement of another
  // connection, not yet stepped; it may be a DELETE ... RETURNING.
  int64_t Keep(const std::string& table, Statement& rows, const std::string& reason, int first = 0);
  // The file that holds the rows as the run found them; "" none.
  void ReadOriginalsFrom(std::string path) { originals_path_ = std::move(path); }
  // Keeps the originals of the rows rows yields, each named as origin says
  // by the values it returns first (origin.Naming()), then its own columns;
  // returns how many rows it yielded. A row whose original cannot be found
  // is kept as it is now: never fewer rows than were yielded.
  int64_t KeepOriginals(const std::string& table, const RowOrigin& origin, Statement& rows,
                        const std::string& reason);

  void Commit();
  void Rollback();
  // A savepoint of the writes, in step with one of the target's: what is
  // written after it goes when the target's work after it goes. They nest;
  // each one made is released once, after any rollbacks to it.
  void Savepoint();
  void RollbackToSavepoint();
  void ReleaseSavepoint();

  const std::string& path() const { return path_; }
  // Rows this run has committed here.
  int64_t rows() const { return rows_; }

 private:
  Connection& Open();
  // Closes and removes a file this object made that holds no committed row.
  void RemoveIfMadeEmpty();
  // Creates the table or adds the columns it lacks; returns the INSERT of
  // the values source (a select list and its FROM) holds for rows' columns.
  std::string Prepared(const std::string& table, const Statement& rows, int first,
                       const std::string& source);
  // The connection to the originals' file when it holds table, else nullptr.
  Connection* Originals(const std::string& table);

  std::string path_;
  std::string run_time_;
  std::unique_ptr<Connection> connection_;
  std::string originals_path_;
  std::unique_ptr<Connection> originals_;
  bool originals_failed_ = false;
  bool made_here_ = false;
  bool in_transaction_ = false;
  int64_t rows_ = 0;
  int64_t pending_rows_ = 0;
  // The savepoints open, innermost last; one asked for is made on the
  // first write after it.
  struct Mark {
    bool made = false;
    int64_t rows = 0;  // pending_rows_ when it was asked for
  };
  std::vector<Mark> savepoints_;
};

}  // namespace dbupdate::dao

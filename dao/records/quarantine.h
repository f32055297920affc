// The quarantine: a SQLite file beside a target that keeps every row a run
// deletes under the wrong-value policy and every row whose value a
// conversion nulls or cuts, with all its columns as they were stored, the
// reason and the run's time. One table per source table, named like it,
// with untyped columns so that values keep their type; later runs append.
// The file is made on the first row, and removed again when a file it made
// ends without a committed row; its writes are one transaction, which
// the owner commits before the target's own commit and rolls back with it,
// so a row is never gone from the target without being here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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

  // Writes every row rows yields (its columns named as the table's), with
  // reason; returns how many. rows may be a DELETE ... RETURNING.
  int64_t Keep(const std::string& table, Statement& rows, const std::string& reason);

  void Commit();
  void Rollback();
  // A savepoint of the writes, in step with one of the target's: what is
  // written after it goes when the target's work after it goes.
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
  // Creates the table or adds the columns it lacks; returns the INSERT.
  std::string Prepared(const std::string& table, const Statement& rows);

  std::string path_;
  std::string run_time_;
  std::unique_ptr<Connection> connection_;
  bool made_here_ = false;
  bool in_transaction_ = false;
  int64_t rows_ = 0;
  int64_t pending_rows_ = 0;
  // A savepoint asked for is made on the first write after it.
  bool savepoint_asked_ = false;
  bool savepoint_made_ = false;
  int64_t rows_at_savepoint_ = 0;
};

}  // namespace dbupdate::dao

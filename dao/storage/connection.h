// A connection to one SQLite file and its prepared statements: the only
// place that calls SQLite. Every failure arrives as an Error carrying the
// database-engine number the rest of the system tests for.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dao/error_source.h"
#include "dao/sql/sql_quote.h"
#include "dbupdate/error.h"

namespace dbupdate::dao {

class Connection;

class Statement {
 public:
  // owner, when given, hears of a failure that ended its transaction.
  Statement(sqlite3* db, sqlite3_stmt* stmt, Connection* owner = nullptr)
      : db_(db), stmt_(stmt), owner_(owner) {}
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1.
  void BindNull(int index);
  void BindInt(int index, int64_t value);
  void BindDouble(int index, double value);
  void BindText(int index, std::string_view value);
  void BindBlob(int index, const void* data, std::size_t size);

  // Advances to the next row; false when the statement is done. Throws on failure.
  bool Step();
  void Reset();

  int ColumnCount() const;
  int ColumnType(int column) const;  // SQLITE_INTEGER, SQLITE_TEXT, ...
  bool IsNull(int column) const;
  int64_t Int(int column) const;
  double Double(int column) const;
  std::string Text(int column) const;
  std::vector<uint8_t> Blob(int column) const;
  std::string ColumnName(int column) const;

  sqlite3_stmt* handle() const { return stmt_; }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  Connection* owner_;
};

// kImmutable: read only, from a file nothing changes while it is open (a
// run's own copy): no locks are taken and no -wal or -shm file is made.
enum class OpenMode { kReadWrite, kReadOnly, kCreate, kImmutable };

class Connection {
 public:
  // Opens with foreign keys enforced, defensive mode on, an untrusted schema
  // and no extension loading, so a file from elsewhere cannot run code.
  static std::unique_ptr<Connection> Open(const std::string& path, OpenMode mode);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void Exec(std::string_view sql);
  // Runs sql only if it is exactly one statement: for statement texts taken
  // from a file, which must not carry a second one.
  void ExecOne(std::string_view sql);
  Statement Prepare(std::string_view sql);
  // Asked of every action SQLite checks while a statement of ExecFirst is
  // prepared: the action code (SQLITE_PRAGMA, ...) and its two names, either
  // null; false refuses the statement (it then fails with SQLITE_AUTH).
  using Authorizer = std::function<bool(int action, const char* first, const char* second)>;
  // Runs the first statement of sql, each action allowed by authorize;
  // returns how many bytes of sql it took (blanks and comments after the
  // last statement included), 0 when sql holds none.
  std::size_t ExecFirst(std::string_view sql, const Authorizer& authorize);
  int64_t Changes() const;
  // A transaction is open (BEGIN, or a savepoint outside one).
  bool InTransaction() const;
  int64_t LastInsertRowid() const;
  // A table (not a view; SQLite's own too) of that name is in the main
  // schema, as SQLite compares names: asked of the schema SQLite holds in
  // memory, so it costs nothing however many objects the file has.
  bool HasTable(const std::string& name) const;
  const std::string& path() const { return path_; }
  sqlite3* handle() const { return db_; }

  // Rows this connection has written into the rowid table since it opened,
  // as SQLite's update hook reports them (names compare as written).
  int64_t RowsWrittenTo(const std::string& table) const;
  // Rows written that the hook does not name: WITHOUT ROWID tables, a
  // DELETE that empties a whole table, rows a REPLACE removed.
  int64_t RowsWrittenUnnamed() const;

  // A failure that made SQLite roll the whole open transaction back (a
  // full disk, an I/O error): from then on every statement fails with that
  // first error, so nothing runs outside the transaction it was meant for
  // and no later error hides it; a "ROLLBACK" then only ends the state.
  void TransactionLost(const Error& error);

  // Test seam: when set, called with the text of every statement before it
  // is prepared; a non-zero SQLite result code makes that statement fail.
  using FaultHook = std::function<int(std::string_view sql)>;
  static void SetFaultHook(FaultHook hook);

  // Called from inside a running statement every few thousand steps of
  // SQLite's machine, on the thread that runs it, so that a display can stay
  // alive during one long statement (where the stop flag is looked at too). One hook per thread; it
  // must not use any connection, and what it throws is dropped.
  using BusyHook = std::function<void()>;
  static void SetBusyHook(BusyHook hook);
  static const BusyHook& CurrentBusyHook();

 private:
  Connection(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
  static void CountWrite(void* self, int operation, const char* database, const char* table,
                         sqlite3_int64 rowid);
  static int OnProgress(void* unused);
  sqlite3* db_;
  std::string path_;
  // Throws the error that lost the transaction; false when the statement
  // is the "ROLLBACK" that ends that state and has nothing left to do.
  bool MayRun(std::string_view sql);
  std::optional<Error> lost_;
  std::map<std::string, int64_t, std::less<>> rows_written_;
  // The counter of the table last written: a bulk statement writes one table.
  std::string last_table_;
  int64_t* last_count_ = nullptr;
  int64_t rows_named_ = 0;
};

// While it lives, a statement of any connection run on this thread stops
// with SQLITE_INTERRUPT (Error 3000) once flag reads true: how a request to
// end a run early ends a long statement. SQLite polls the flag on the
// running thread, so no connection crosses threads. Scopes nest.
class StopFlagScope {
 public:
  explicit StopFlagScope(const std::atomic<bool>& flag);
  ~StopFlagScope();
  StopFlagScope(const StopFlagScope&) = delete;
  StopFlagScope& operator=(const StopFlagScope&) = delete;

 private:
  const std::atomic<bool>* previous_;
};

// Installs a busy hook for the thread while it lives; the previous one
// comes back when it ends.
class BusyHookScope {
 public:
  explicit BusyHookScope(Connection::BusyHook hook);
  ~BusyHookScope();
  BusyHookScope(const BusyHookScope&) = delete;
  BusyHookScope& operator=(const BusyHookScope&) = delete;

 private:
  Connection::BusyHook previous_;
};

// Maps an SQLite result (extended code) to the database-engine error number.
int32_t ErrorNumberFor(int extended_code);
[[noreturn]] void ThrowSqlite(sqlite3* db, int rc);

}  // namespace dbupdate::dao

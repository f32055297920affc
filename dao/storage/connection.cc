/*
 * Wraps a SQLite handle and its statements and turns failures into Error with the engine's
 * numbers. SQL enters through Prepare, Exec, ExecFirst or ExecOne, and Statement::Step runs it.
 * When Step finds that SQLite has ended the open transaction by itself, the Connection keeps that
 * error and throws it again for further SQL until the caller sends ROLLBACK. Hooks can make
 * statements fail on purpose, run work during long statements, or stop them. The connection also
 * counts written rows per table.
 */
#include "dao/storage/connection.h"

#include <cctype>
#include <cstring>
#include <utility>

#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

namespace {

// One hook for the whole process, shared by all threads. As a local static it is built on first
// use, whatever the order in which other statics start.
Connection::FaultHook& Hook() {
  static Connection::FaultHook hook;
  return hook;
}

Connection::BusyHook& ThreadBusyHook() {
  thread_local Connection::BusyHook hook;
  return hook;
}

// Steps of SQLite's machine between two calls of the busy hook and looks at
// the stop flag: a few hundred microseconds of work, so they cost nothing
// measurable and a stop is seen at once.
constexpr int kBusySteps = 10000;

// Null means that nobody can stop this thread's statements. Each thread has its own pointer, while
// the flag itself may be raised from another thread.
thread_local const std::atomic<bool>* gStopFlag = nullptr;

}  // namespace

// The extended code is tried first because it tells the constraints apart; the rest go by the
// primary code in the low byte. SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY, so
// it becomes kErrFileInUse. SQLITE_CONSTRAINT_TRIGGER, 1811, is in neither list and ends as
// kErrDatabaseReserved.
int32_t ErrorNumberFor(int extended_code) {
  switch (extended_code) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_ROWID:
      return kErrDuplicateValue;  // duplicate value in a key or unique index
    case SQLITE_CONSTRAINT_NOTNULL:
      return kErrRequiredIsNull;  // a required field holds no value
    case SQLITE_CONSTRAINT_CHECK:
      return kErrValidationRuleBroken;  // a validation rule is broken
    case SQLITE_CONSTRAINT_FOREIGNKEY:
      return kErrRecordsBreakRule;  // a related record is required
    default:
      break;
  }
  switch (extended_code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kErrFileInUse;  // file already in use
    case SQLITE_CANTOPEN:
      return kErrDatabaseFileNotFound;  // file not found or cannot be opened
    case SQLITE_NOTADB:
      return kErrNotADatabase;  // unrecognised database format
    case SQLITE_CORRUPT:
      return kErrFileDamaged;  // the file is damaged
    case SQLITE_FULL:
      return kErrDatabaseDiskFull;  // not enough space on disk
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return kErrCannotOpenFile;  // no permission to write the file
    case SQLITE_IOERR:
      return kErrDiskOrNetwork;  // disk or network error
    case SQLITE_NOMEM:
      return kErrOutOfMemory;  // out of memory
    default:
      return kErrDatabaseReserved;  // reserved error: anything the engine has no number for
  }
}

void ThrowSqlite(sqlite3* db, int rc) {
  int extended = db ? sqlite3_extended_errcode(db) : rc;
  // The handle's code is finer than rc but may stem from another call. It is used only if both
  // share the primary code; otherwise rc decides.
  if ((extended & 0xff) != (rc & 0xff)) extended = rc;
  std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  throw Error(ErrorNumberFor(extended), text, kErrorSource);
}

// The source is left with a null statement, which sqlite3_finalize ignores, so the statement is
// finalized once.
Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)), owner_(other.owner_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  // Without this test, assigning a statement to itself would finalize it and then keep the dead
  // pointer.
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = other.db_;
    stmt_ = std::exchange(other.stmt_, nullptr);
    owner_ = other.owner_;
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// Parameters count from 1, as in SQLite, while the column readers below count from 0.
void Statement::BindNull(int index) {
  if (int rc = sqlite3_bind_null(stmt_, index); rc != SQLITE_OK) ThrowSqlite(db_, rc);
}

void Statement::BindInt(int index, int64_t value) {
  if (int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK) ThrowSqlite(db_, rc);
}

void Statement::BindDouble(int index, double value) {
  if (int rc = sqlite3_bind_double(stmt_, index, value); rc != SQLITE_OK) ThrowSqlite(db_, rc);
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view may end before the
// statement is stepped. BindBlob does the same.
void Statement::BindText(int index, std::string_view value) {
  int rc =
      sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) ThrowSqlite(db_, rc);
}

void Statement::BindBlob(int index, const void* data, std::size_t size) {
  int rc = sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) ThrowSqlite(db_, rc);
}

// True means a row is ready to read, false that the statement is done. Some failures, a full disk
// for one, can make SQLite roll back the whole transaction on its own. That shows only as
// autocommit being off before the step and on after it, so the state is taken first.
bool Statement::Step() {
  const bool in_transaction = sqlite3_get_autocommit(db_) == 0;
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Code and message are copied before the reset, since later calls on the handle may replace
  // them.
  int extended = sqlite3_extended_errcode(db_);
  std::string text = sqlite3_errmsg(db_);
  sqlite3_reset(stmt_);
  Error error(ErrorNumberFor(extended), text, kErrorSource);
  if (owner_ && in_transaction && sqlite3_get_autocommit(db_) != 0) owner_->TransactionLost(error);
  throw error;
}

// Bindings are cleared as well, so a parameter not bound again is NULL and not the value of the
// previous run.
void Statement::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int Statement::ColumnCount() const { return sqlite3_column_count(stmt_); }
int Statement::ColumnType(int column) const { return sqlite3_column_type(stmt_, column); }
bool Statement::IsNull(int column) const { return ColumnType(column) == SQLITE_NULL; }
int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::Double(int column) const { return sqlite3_column_double(stmt_, column); }

// NULL reads as empty text, so ask IsNull where the two differ. The length is asked for after the
// text, because the conversion to text can change it; using it keeps zero bytes inside the value.
std::string Statement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return text ? std::string(text, sqlite3_column_bytes(stmt_, column)) : std::string();
}

// SQLite gives a null pointer for an empty blob as well as for NULL, and both become an empty
// vector.
std::vector<uint8_t> Statement::Blob(int column) const {
  const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, column));
  return data ? std::vector<uint8_t>(data, data + sqlite3_column_bytes(stmt_, column))
              : std::vector<uint8_t>();
}

std::string Statement::ColumnName(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return name ? name : "";
}

namespace {

// path as the path of a file: URI, every byte but the plain ones escaped.
std::string FileUri(const std::string& path, const char* query) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      // The two hex digits are the high and low half of the byte: '?' is 0x3F and becomes %3F.
      // Left plain, it would end the path and start the query. The loop's unsigned char keeps both
      // indexes within 0 to 15.
      uri += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return uri + "?" + query;
}

}  // namespace

std::unique_ptr<Connection> Connection::Open(const std::string& path, OpenMode mode) {
  // Without SQLite's own mutex, a connection and its statements must not be used by two threads at
  // the same time.
  int flags = SQLITE_OPEN_NOMUTEX;
  std::string name = path;
  switch (mode) {
    case OpenMode::kImmutable:
      // Immutable can be asked for only as a URI parameter, so this mode alone rewrites the path;
      // the others pass it as given.
      flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
      name = FileUri(path, "immutable=1");
      break;
    case OpenMode::kReadOnly:
      flags |= SQLITE_OPEN_READONLY;
      break;
    case OpenMode::kReadWrite:
      flags |= SQLITE_OPEN_READWRITE;
      break;
    case OpenMode::kCreate:
      flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
      break;
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and has to be closed.
    // The text is therefore copied before the close.
    int extended = db ? sqlite3_extended_errcode(db) : rc;
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw Error(ErrorNumberFor(extended), text + ": " + path, kErrorSource);
  }
  // The connection owns the handle from here on. It lives on the heap, so the address given to the
  // update hook below stays valid when the unique_ptr is moved.
  std::unique_ptr<Connection> connection(new Connection(db, path));
  sqlite3_extended_result_codes(db, 1);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  // Keeps views and triggers stored in the file from using functions and virtual tables that are
  // not marked harmless.
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  // SQLite's usual default leaves foreign keys unenforced; without this, broken relations would
  // not be reported as kErrRecordsBreakRule.
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FKEY, 1, nullptr);
  sqlite3_update_hook(db, &Connection::CountWrite, connection.get());
  // No context is passed, since OnProgress works with the hook and flag of the thread that runs
  // the statement.
  sqlite3_progress_handler(db, kBusySteps, &Connection::OnProgress, nullptr);
  return connection;
}

// Scopes nest: each puts back the flag it found. The flag must outlive the scope, which has to end
// on the thread it began on.
StopFlagScope::StopFlagScope(const std::atomic<bool>& flag) : previous_(gStopFlag) {
  gStopFlag = &flag;
}

StopFlagScope::~StopFlagScope() { gStopFlag = previous_; }

void Connection::CountWrite(void* self, int, const char* database, const char* table,
                            sqlite3_int64) {
  auto& connection = *static_cast<Connection*>(self);
  // Counted before the test for main, because RowsWrittenUnnamed subtracts it from a total that
  // covers every attached database.
  ++connection.rows_named_;
  if (std::strcmp(database, "main") != 0) return;
  // Writes tend to come in runs on one table, so the counter is looked up only when the table
  // changes. The kept pointer needs entries of rows_written_ to stay in place while others are
  // added.
  if (!connection.last_count_ || connection.last_table_ != table) {
    connection.last_table_ = table;
    connection.last_count_ = &connection.rows_written_[connection.last_table_];
  }
  ++*connection.last_count_;
}

int64_t Connection::RowsWrittenTo(const std::string& table) const {
  auto it = rows_written_.find(table);
  return it == rows_written_.end() ? 0 : it->second;
}

// SQLite does not call the update hook for every write; rows of WITHOUT ROWID tables are one case.
// With 5 changes in total and 3 reported to the hook, this gives 2.
int64_t Connection::RowsWrittenUnnamed() const {
  return sqlite3_total_changes64(db_) - rows_named_;
}

// Unlike sqlite3_close, this accepts statements that are still open and frees the handle once the
// last is finalized.
Connection::~Connection() { sqlite3_close_v2(db_); }

void Connection::SetFaultHook(FaultHook hook) { Hook() = std::move(hook); }

void Connection::SetBusyHook(BusyHook hook) { ThreadBusyHook() = std::move(hook); }

const Connection::BusyHook& Connection::CurrentBusyHook() { return ThreadBusyHook(); }

// Nothing may unwind through SQLite: what the busy hook throws is dropped.
// A raised stop flag interrupts the statement.
int Connection::OnProgress(void*) {
  if (const auto& hook = ThreadBusyHook()) {
    try {
      hook();
    } catch (...) {
    }
  }
  // A nonzero result ends the statement with SQLITE_INTERRUPT, which ErrorNumberFor has no case
  // for, so it reaches the caller as kErrDatabaseReserved.
  return gStopFlag != nullptr && gStopFlag->load(std::memory_order_relaxed) ? 1 : 0;
}

// The present hook is copied before it is replaced, so an inner scope gives the outer one its hook
// back.
BusyHookScope::BusyHookScope(Connection::BusyHook hook) : previous_(Connection::CurrentBusyHook()) {
  Connection::SetBusyHook(std::move(hook));
}

BusyHookScope::~BusyHookScope() { Connection::SetBusyHook(std::move(previous_)); }

// Compiles only the first statement of the text. The fault hook sees the SQL before SQLite does,
// and any code but SQLITE_OK from it is thrown as if SQLite had failed.
Statement Connection::Prepare(std::string_view sql) {
  if (lost_) throw *lost_;
  if (const auto& hook = Hook()) {
    if (int rc = hook(sql); rc != SQLITE_OK) {
      throw Error(ErrorNumberFor(rc), std::string("injected failure: ") + sqlite3_errstr(rc),
                  kErrorSource);
    }
  }
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) ThrowSqlite(db_, rc);
  return Statement(db_, stmt, this);
}

void Connection::TransactionLost(const Error& error) {
  // The first error is kept, as it names the cause; later ones would only follow from it.
  if (!lost_) lost_ = error;
}

bool Connection::MayRun(std::string_view sql) {
  if (!lost_) return true;
  // SQLite has already rolled back, and a real ROLLBACK would fail with no transaction open. So
  // the lost state is cleared and the caller told to run nothing. Only this exact text counts:
  // "rollback" or "ROLLBACK;" throws the kept error.
  if (sql == "ROLLBACK") {
    lost_.reset();
    return false;
  }
  throw *lost_;
}

void Connection::Exec(std::string_view sql) {
  if (!MayRun(sql)) return;
  // Runs every statement of the text, one after another.
  const char* tail = sql.data();
  const char* end = sql.data() + sql.size();
  while (tail < end) {
    if (const auto& hook = Hook()) {
      if (int rc = hook(std::string_view(tail, end - tail)); rc != SQLITE_OK) {
        throw Error(ErrorNumberFor(rc), std::string("injected failure: ") + sqlite3_errstr(rc),
                    kErrorSource);
      }
    }
    sqlite3_stmt* stmt = nullptr;
    const char* next = nullptr;
    // Each statement is compiled after the one before it has run, so an INSERT can follow the
    // CREATE TABLE it depends on within one text.
    int rc = sqlite3_prepare_v2(db_, tail, static_cast<int>(end - tail), &stmt, &next);
    if (rc != SQLITE_OK) ThrowSqlite(db_, rc);
    // Moved on before the test for an empty statement, or a comment would be compiled again
    // forever.
    tail = next;
    if (!stmt) continue;  // blanks or a comment
    Statement statement(db_, stmt, this);
    while (statement.Step()) {
    }
  }
}

namespace {

// Adapts the C callback to the Authorizer. A refusal makes the compile fail with SQLITE_AUTH,
// which ErrorNumberFor turns into kErrCannotOpenFile.
int Authorize(void* authorizer, int action, const char* first, const char* second, const char*,
              const char*) {
  return (*static_cast<const Connection::Authorizer*>(authorizer))(action, first, second)
             ? SQLITE_OK
             : SQLITE_DENY;
}

}  // namespace

// Runs the first statement and returns how many bytes it took, so the caller can go on from there.
// For "SELECT 1; SELECT 2" that is 9, up to and including the semicolon. A ROLLBACK swallowed by
// MayRun counts as taken whole.
std::size_t Connection::ExecFirst(std::string_view sql, const Authorizer& authorize) {
  if (!MayRun(sql)) return sql.size();
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  sqlite3_set_authorizer(db_, Authorize, const_cast<Authorizer*>(&authorize));
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
  // Removed before the result is looked at, so that a failed compile does not leave SQLite with a
  // pointer to the caller's authorizer.
  sqlite3_set_authorizer(db_, nullptr, nullptr);
  if (rc != SQLITE_OK) ThrowSqlite(db_, rc);
  Statement statement(db_, stmt, this);
  const std::size_t taken = tail ? static_cast<std::size_t>(tail - sql.data()) : sql.size();
  // Blanks or a comment compile to no statement but still count as taken.
  if (!stmt) return taken;
  while (statement.Step()) {
  }
  return taken;
}

void Connection::ExecOne(std::string_view sql) {
  if (!MayRun(sql)) return;
  if (const auto& hook = Hook()) {
    if (int rc = hook(sql); rc != SQLITE_OK) {
      throw Error(ErrorNumberFor(rc), std::string("injected failure: ") + sqlite3_errstr(rc),
                  kErrorSource);
    }
  }
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
  if (rc != SQLITE_OK) ThrowSqlite(db_, rc);
  Statement statement(db_, stmt, this);
  sqlite3_stmt* rest = nullptr;
  const char* end = sql.data() + sql.size();
  if (tail && tail < end) {
    // The rest is compiled only to see whether it holds anything. A final semicolon, blanks or a
    // comment give no statement and pass; a second statement, or text that does not compile, is
    // refused before the first one has run.
    rc = sqlite3_prepare_v2(db_, tail, static_cast<int>(end - tail), &rest, nullptr);
    sqlite3_finalize(rest);
    if (rc != SQLITE_OK || rest) {
      throw Error(kErrDatabaseReserved, "A statement of the schema holds more than one statement.",
                  kErrorSource);
    }
  }
  if (!stmt) return;
  while (statement.Step()) {
  }
}

// SQLite turns autocommit off at BEGIN and on again when the transaction ends, also when it rolls
// back by itself.
bool Connection::InTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

int64_t Connection::Changes() const { return sqlite3_changes64(db_); }
int64_t Connection::LastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }

// With no column named, SQLite only looks for the table. Views give an error and so count as
// absent, and so do tables outside main, such as temporary ones.
bool Connection::HasTable(const std::string& name) const {
  return sqlite3_table_column_metadata(db_, "main", name.c_str(), nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace dbupdate::dao

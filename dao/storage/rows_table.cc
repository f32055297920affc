/*
 * Lets one connection read another connection's statement as a temporary virtual table. The
 * constructor registers a module that carries the RowsTable itself, then creates the table; while
 * Run steps the reader's statement, SQLite calls Filter, Next and Column, which step and read the
 * source statement. An exception on that path is parked in failure_, passed through SQLite as an
 * error code and thrown again by Run. The statement and both connections must outlive the object,
 * whose destructor drops the table and then the module.
 */
#include "dao/storage/rows_table.h"

#include <new>

namespace dbupdate::dao {

// SQLite's callbacks of the table: C, so nothing may unwind through them.
struct RowsTableModule {
  // SQLite only knows the base, and the callbacks cast its pointer back to the whole struct, so
  // base must stay the first member here and in Cursor.
  struct Table {
    sqlite3_vtab base{};
    RowsTable* owner = nullptr;
  };
  struct Cursor {
    sqlite3_vtab_cursor base{};
    RowsTable* owner = nullptr;
    bool eof = true;
    sqlite3_int64 row = 0;
  };

  // Names count from c1 whatever first_ is: two columns with first_ 1 give just "c1". The
  // declaration and Columns() both use this list, so they agree.
  static std::string ColumnList(const RowsTable& owner) {
    std::string columns;
    for (int i = owner.first_; i < owner.rows_.ColumnCount(); ++i) {
      if (!columns.empty()) columns += ", ";
      columns += 'c';
      columns += std::to_string(i - owner.first_ + 1);
    }
    return columns;
  }

  static int Connect(sqlite3* db, void* owner, int, const char* const*, sqlite3_vtab** out,
                     char**) {
    try {
      auto& rows = *static_cast<RowsTable*>(owner);
      const std::string declared = "CREATE TABLE x(" + ColumnList(rows) + ")";
      if (int rc = sqlite3_declare_vtab(db, declared.c_str()); rc != SQLITE_OK) return rc;
      // Only our own statements read it, never a view or trigger of a file.
      sqlite3_vtab_config(db, SQLITE_VTAB_DIRECTONLY);
      // SQLite holds the table from here until Disconnect deletes it.
      auto* table = new Table;
      table->owner = &rows;
      *out = &table->base;
      return SQLITE_OK;
    } catch (const std::bad_alloc&) {
      return SQLITE_NOMEM;
    }
  }
  static int Disconnect(sqlite3_vtab* table) {
    delete reinterpret_cast<Table*>(table);
    return SQLITE_OK;
  }
  static int BestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
    // No constraint is claimed, so SQLite tests any WHERE terms itself and Filter needs no
    // arguments.
    info->estimatedCost = 1e9;
    return SQLITE_OK;
  }
  static int Open(sqlite3_vtab* table, sqlite3_vtab_cursor** out) {
    auto* cursor = new (std::nothrow) Cursor;
    if (!cursor) return SQLITE_NOMEM;
    cursor->owner = reinterpret_cast<Table*>(table)->owner;
    *out = &cursor->base;
    return SQLITE_OK;
  }
  static int Close(sqlite3_vtab_cursor* cursor) {
    delete reinterpret_cast<Cursor*>(cursor);
    return SQLITE_OK;
  }
  static int Next(sqlite3_vtab_cursor* base) {
    auto* cursor = reinterpret_cast<Cursor*>(base);
    try {
      cursor->eof = !cursor->owner->rows_.Step();
      ++cursor->row;
      return SQLITE_OK;
    } catch (...) {
      // The exception may not cross SQLite's C frames, so it is kept for Run, and the reader sees
      // only a plain error.
      cursor->owner->failure_ = std::current_exception();
      cursor->eof = true;
      return SQLITE_ERROR;
    }
  }
  // The rows are read once; one already stepped onto starts with its own.
  static int Filter(sqlite3_vtab_cursor* base, int, const char*, int, sqlite3_value**) {
    auto* cursor = reinterpret_cast<Cursor*>(base);
    RowsTable& owner = *cursor->owner;
    // The source is not rewound, so a second scan ends at once without rows.
    if (owner.started_) {
      cursor->eof = true;
      return SQLITE_OK;
    }
    owner.started_ = true;
    // Busy means stepped and not yet finished or reset, so its current row is still to be read and
    // stepping now would lose it. After two steps over rows 1, 2, 3 the scan yields 2 and 3.
    if (!sqlite3_stmt_busy(owner.rows_.handle())) return Next(base);
    cursor->eof = false;
    return SQLITE_OK;
  }
  static int Eof(sqlite3_vtab_cursor* cursor) { return reinterpret_cast<Cursor*>(cursor)->eof; }
  static int Column(sqlite3_vtab_cursor* base, sqlite3_context* context, int column) {
    const RowsTable& owner = *reinterpret_cast<Cursor*>(base)->owner;
    // Copies the value whole, which keeps its storage type; with first_ 1, column 0 is the
    // statement's column 1.
    sqlite3_result_value(context,
                         sqlite3_column_value(owner.rows_.handle(), owner.first_ + column));
    return SQLITE_OK;
  }
  static int Rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
    *rowid = reinterpret_cast<Cursor*>(cursor)->row;
    return SQLITE_OK;
  }

  static const sqlite3_module& Module();
};

const sqlite3_module& RowsTableModule::Module() {
  static const sqlite3_module module = [] {
    // Callbacks left null are features the table lacks; without xUpdate it is read-only.
    sqlite3_module callbacks{};
    callbacks.xCreate = Connect;
    callbacks.xConnect = Connect;
    callbacks.xBestIndex = BestIndex;
    callbacks.xDisconnect = Disconnect;
    callbacks.xDestroy = Disconnect;
    callbacks.xOpen = Open;
    callbacks.xClose = Close;
    callbacks.xFilter = Filter;
    callbacks.xNext = Next;
    callbacks.xEof = Eof;
    callbacks.xColumn = Column;
    callbacks.xRowid = Rowid;
    return callbacks;
  }();
  return module;
}

namespace {

constexpr const char* kModuleName = "dbu_rows";

void DropModule(Connection& reader) {
  // A null module removes the registration of that name.
  sqlite3_create_module_v2(reader.handle(), kModuleName, nullptr, nullptr, nullptr);
}

}  // namespace

RowsTable::RowsTable(Connection& reader, Statement& rows, int first)
    : reader_(reader), rows_(rows), first_(first) {
  // The module is this object's own for its lifetime: the table finds it through it.
  if (int rc = sqlite3_create_module_v2(reader.handle(), kModuleName, &RowsTableModule::Module(),
                                        this, nullptr);
      rc != SQLITE_OK) {
    ThrowSqlite(reader.handle(), rc);
  }
  try {
    reader_.Exec(std::string("CREATE VIRTUAL TABLE ") + kName + " USING " + kModuleName);
  } catch (const Error&) {
    // The destructor does not run when the constructor throws, so the module must go here or the
    // reader would keep a pointer to a dead object.
    DropModule(reader_);
    throw;
  }
}

RowsTable::~RowsTable() {
  try {
    reader_.Exec(std::string("DROP TABLE IF EXISTS ") + kName);
  } catch (const Error&) {
    // a transaction SQLite rolled back took the table with it
  }
  // Comes after the drop, since the table works through the module.
  DropModule(reader_);
}

std::string RowsTable::Columns() const { return RowsTableModule::ColumnList(*this); }

void RowsTable::Run(Statement& statement) {
  try {
    while (statement.Step()) {
    }
  } catch (const Error&) {
    // The reader's own error only says that the scan failed; the parked one has the source's
    // number and text.
    if (failure_) std::rethrow_exception(failure_);
    throw;
  }
}

}  // namespace dbupdate::dao

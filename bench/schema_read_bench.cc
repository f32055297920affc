// Schema reading and deferred rebuilds, measured by hand: reads the schema of
// 1,000 tables of 20 fields, against a baseline of SQLite's own column
// listing of the same tables in the same run, and counts the rows copied per
// change when several changes to one table are merged into one rebuild.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dao/sqlite/database.h"

namespace {

using dbupdate::dao::Connection;
using dbupdate::dao::OpenMode;
using dbupdate::dao::SqliteDatabase;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The ID column counts as one of the fields, so 20 means ID and F1 to F19. The index names F1 and
// F2, so fields must be at least 3.
void MakeSchema(const std::string& path, int tables, int fields) {
  auto connection = Connection::Open(path, OpenMode::kCreate);
  connection->Exec("BEGIN");
  for (int t = 0; t < tables; ++t) {
    std::string sql = "CREATE TABLE \"T" + std::to_string(t) + "\" (\"ID\" INTEGER NOT NULL";
    for (int f = 1; f < fields; ++f) {
      sql += ", \"F" + std::to_string(f) + "\" VARCHAR(50) DEFAULT 'x' CHECK (\"F" +
             std::to_string(f) + "\" <> '')";
    }
    sql += ", CONSTRAINT \"PrimaryKey\" PRIMARY KEY (\"ID\"))";
    connection->Exec(sql);
    connection->Exec("CREATE INDEX \"I" + std::to_string(t) + "\" ON \"T" + std::to_string(t) +
                     "\" (\"F1\" DESC, \"F2\")");
  }
  connection->Exec("COMMIT");
}

}  // namespace

int main() {
  // mkdtemp writes the final name over the X characters in place, so the string must be writable
  // and paths are built from it only afterwards.
  std::string folder = (std::filesystem::temp_directory_path() / "dbupdate-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) return 1;
  const std::string path = folder + "/schema.db";
  MakeSchema(path, 1000, 20);

  auto start = std::chrono::steady_clock::now();
  {
    auto connection = Connection::Open(path, OpenMode::kReadOnly);
    auto stmt = connection->Prepare(
        "SELECT count(*) FROM sqlite_schema s, pragma_table_info(s.name) WHERE s.type = 'table'");
    // One step is enough: count(*) has to visit every column of every table before it can return
    // its single row.
    stmt.Step();
  }
  const double baseline = Seconds(start);

  start = std::chrono::steady_clock::now();
  int64_t fields = 0;
  {
    auto db = SqliteDatabase::Attach(Connection::Open(path, OpenMode::kReadOnly));
    // Asking for the count makes each table supply its field list; 1,000 tables of 20 fields
    // should add up to 20,000.
    for (auto& table : db->TableDefs().Members()) fields += table->Fields().Count();
  }
  const double read = Seconds(start);
  std::printf("schema read: %lld fields in %.3f s; SQLite's column listing %.3f s; ratio %.1f\n",
              static_cast<long long>(fields), read, baseline, read / baseline);

  const std::string rows_path = folder + "/rows.db";
  {
    auto connection = Connection::Open(rows_path, OpenMode::kCreate);
    // The rows already meet the later changes: k is unique and not null, b is never NULL, and c is
    // one character long, below the limit of 5.
    connection->Exec(
        "CREATE TABLE t (k INTEGER NOT NULL, a TEXT, b TEXT, c TEXT);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)"
        " INSERT INTO t SELECT i, i, 'b' || i, 'c' FROM n;");
  }
  auto db = SqliteDatabase::Attach(Connection::Open(rows_path, OpenMode::kReadWrite));
  // The changes below share this transaction, which is what allows them to be merged into one
  // rebuild.
  db->BeginTransaction();
  auto t = db->TableDefs().Item("t");
  // Must equal the number of changes made below: a required field, a validation rule, a primary
  // key and a default value. It is the divisor of the printed figure.
  const int changes = 4;
  start = std::chrono::steady_clock::now();
  t->Fields().Item("b")->SetRequired(true);
  t->Fields().Item("c")->SetValidationRule("length(\"c\") < 5");
  auto key = t->CreateIndex("PrimaryKey");
  key->SetPrimary(true);
  // The key gets its field before it joins the table's indexes, so the table receives a complete
  // definition.
  key->Fields().Append(key->CreateField("k"));
  t->Indexes().Append(key);
  t->Fields().Item("a")->SetDefaultValue(dbupdate::dao::Value("'none'"));
  // The commit is inside the timed part so that work put off until then is counted.
  db->CommitTransaction();
  const double merged = Seconds(start);
  // One merged rebuild copies 100,000 rows and prints 25000.0 per change; a rebuild for each
  // change would print 100000.0.
  std::printf("%d changes to a table of 100000 rows: %.1f rows copied per change, %.3f s\n",
              changes, static_cast<double>(db->RowsCopied()) / changes, merged);
  // Closes the database before its folder is deleted.
  db->Close();
  std::filesystem::remove_all(folder);
  return 0;
}

/*
 * Runs a table recordset against a database file of three rows and checks what a caller sees of
 * it: the walk, matching by value, conversion on write, deletion and the error numbers. The
 * fixture builds the table afresh for each test, and Open puts a recordset on it with all or some
 * of the columns. Expected failures are compared by number, mostly through ErrorOf, which gives 0
 * when nothing was thrown.
 */
#include "dao/records/recordset_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "dao/model/objects.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::dao {
namespace {

class RecordsetTest : public ::testing::Test {
 protected:
  RecordsetTest() : db_(Connection::Open(dir_.File("r.db"), OpenMode::kCreate)) {
    // The nulls give the searches one answer each: Made is null only in row 2, Price and Code only
    // in row 3. The CHECK on Qty bears as its name the sentence a failed update has to report.
    db_->Exec(
        "CREATE TABLE Parts (ID INTEGER PRIMARY KEY, Name VARCHAR(5) NOT NULL CHECK (Name <> ''),"
        " Qty SMALLINT CONSTRAINT \"Quantity must be positive\" CHECK (Qty > 0),"
        " Made DATETIME, Price DOUBLE, Code INT UNIQUE);"
        "INSERT INTO Parts VALUES (1, 'O''Neil', 3, '2000-01-01 00:00:00', 0.1, 100),"
        " (2, 'bolt', 5, NULL, 2.5, 200), (3, 'nut', 7, '1999-12-31 12:00:00', NULL, NULL);");
  }

  // No names means all six columns. The columns keep the order of the list below, whatever the
  // order of names, and a name not in the list is passed over silently.
  std::unique_ptr<TableRecordset> Open(std::vector<std::string> names = {}) {
    const std::vector<RecordFieldInfo> all = {
        {"ID", {dbLong, 4, false, false}, dbAutoIncrField, ""},
        {"Name", {dbText, 5, false, true}, dbVariableField, ""},
        {"Qty", {dbInteger, 2, false, false}, dbFixedField, "Quantity must be positive"},
        {"Made", {dbDate, 8, false, false}, dbFixedField, ""},
        {"Price", {dbDouble, 8, false, false}, dbFixedField, ""},
        {"Code", {dbLong, 4, false, false}, dbFixedField, ""},
    };
    std::vector<RecordFieldInfo> fields;
    for (const auto& info : all) {
      if (names.empty() || std::find(names.begin(), names.end(), info.name) != names.end())
        fields.push_back(info);
    }
    return std::make_unique<TableRecordset>(*db_, "Parts", fields);
  }

  // Only Error is caught; an exception of another type leaves the function and fails the test.
  static int32_t ErrorOf(const std::function<void()>& action) {
    try {
      action();
      return 0;
    } catch (const Error& error) {
      return error.number();
    }
  }

  // Must stay ahead of db_, which takes its path from it and is destroyed first.
  testing::TempDir dir_;
  std::unique_ptr<Connection> db_;
};

TEST_F(RecordsetTest, WalksCountsAndReadsDefinitions) {
  auto rs = Open({"ID", "Name"});
  // Only the first row has been visited so far; the count is complete once MoveLast has run.
  EXPECT_EQ(rs->RecordCount(), 1);
  EXPECT_EQ(rs->FieldCount(), 2);
  rs->MoveLast();
  EXPECT_EQ(rs->RecordCount(), 3);
  EXPECT_EQ(rs->Fields("name").GetValue(), Value("nut"));
  rs->MoveFirst();
  std::vector<Value> names;
  while (!rs->Eof()) {
    names.push_back(rs->Fields("Name").GetValue());
    rs->MoveNext();
  }
  EXPECT_EQ(names, (std::vector<Value>{"O'Neil", "bolt", "nut"}));
  RecordField& name = rs->Fields("Name");
  EXPECT_EQ(name.Type(), dbText);
  EXPECT_EQ(name.Size(), 5);
  EXPECT_FALSE(name.AllowZeroLength());
  EXPECT_EQ(rs->Fields("ID").Attributes() & dbAutoIncrField, dbAutoIncrField);
  // Qty is a column of the table but was not opened here, so the lookup fails.
  EXPECT_EQ(ErrorOf([&] { rs->Fields("Qty"); }), 3265);
  // The loop above ended past the last row, where there is nothing to move on from.
  EXPECT_EQ(ErrorOf([&] { rs->MoveNext(); }), 3021);
  rs->Close();
  EXPECT_EQ(ErrorOf([&] { rs->RecordCount(); }), 3420);
}

TEST_F(RecordsetTest, FindFirstComparesByValue) {
  auto rs = Open();
  struct Find {
    std::vector<Match> conditions;
    Value id;  // null: no match
  };
  // Dates match as text without seconds or as a day number: 36526.0 is midnight on 2000-01-01.
  // Null matches null, and several conditions must hold in the same row: Price 2.5 with Qty 7
  // finds none.
  const Find finds[] = {
      {{{"Name", "O'Neil"}}, Value(1)},
      {{{"Made", Value()}}, Value(2)},
      {{{"Made", "1999-12-31 12:00"}}, Value(3)},
      {{{"Made", 36526.0}}, Value(1)},
      {{{"Price", 0.1}}, Value(1)},
      {{{"Price", "2.5"}, {"Qty", int64_t{5}}}, Value(2)},
      {{{"Price", 2.5}, {"Qty", int64_t{7}}}, Value()},
      {{{"Code", Value()}, {"Price", Value()}}, Value(3)},
  };
  for (const Find& find : finds) {
    rs->FindFirst(find.conditions);
    EXPECT_EQ(rs->NoMatch(), find.id.IsNull());
    if (!find.id.IsNull()) {
      EXPECT_EQ(rs->Fields("ID").GetValue(), find.id);
    }
  }
}

TEST_F(RecordsetTest, WritesConvertAndFailWithTheEngineNumbers) {
  auto rs = Open();
  EXPECT_EQ(ErrorOf([&] { rs->Fields("Qty").SetValue(1); }), 3020);
  rs->Edit();
  struct Write {
    const char* field;
    Value value;
    int32_t error;
  };
  // These fail in SetValue, before anything reaches the table: 70000 exceeds a 16-bit integer and
  // "toolong" has 7 characters for a size of 5. The edit survives them, as the writes below go on
  // with it.
  const Write writes[] = {
      {"Qty", "abc", 3421}, {"Qty", int64_t{70000}, 3421}, {"Name", "toolong", 3163},
      {"Name", "", 3315},   {"ID", int64_t{9}, 3164},      {"Made", "2001-02-30", 3421},
  };
  for (const Write& write : writes) {
    SCOPED_TRACE(write.field);
    EXPECT_EQ(ErrorOf([&] { rs->Fields(write.field).SetValue(write.value); }), write.error);
  }
  rs->Fields("Qty").SetValue(" 12 ");
  rs->Fields("Made").SetValue(36526.5);
  rs->Update();
  EXPECT_EQ(rs->Fields("Qty").GetValue(), Value(12));
  EXPECT_EQ(rs->Fields("Made").GetValue(), Value("2000-01-01 12:00:00"));

  struct Failure {
    const char* field;
    Value value;
    int32_t error;
    const char* text;
  };
  // These values convert well, so it is the table's own constraints that refuse them in Update;
  // Code 200 already belongs to row 2.
  const Failure failures[] = {
      {"Qty", int64_t{-1}, 3317, "Quantity must be positive"},
      {"Name", Value(), 3314, nullptr},
      {"Code", int64_t{200}, 3022, nullptr},
  };
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.field);
    rs->Edit();
    rs->Fields(failure.field).SetValue(failure.value);
    try {
      rs->Update();
      ADD_FAILURE() << "updated";
    } catch (const Error& error) {
      EXPECT_EQ(error.number(), failure.error);
      if (failure.text) {
        EXPECT_EQ(error.description(), failure.text);
      }
    }
  }
  // Reading the row again shows that the first update was stored and the failed ones left nothing
  // behind.
  rs->MoveFirst();
  EXPECT_EQ(rs->Fields("Qty").GetValue(), Value(12));
  EXPECT_EQ(rs->Fields("Code").GetValue(), Value(100));
}

TEST_F(RecordsetTest, DeleteWhileWalkingVisitsEveryOtherRowOnce) {
  auto rs = Open({"ID"});
  // Going to the end first makes the count 3, so the 2 expected below shows that Delete lowers it.
  rs->MoveLast();
  rs->MoveFirst();
  std::vector<Value> kept;
  while (!rs->Eof()) {
    if (rs->Fields("ID").GetValue() == Value(2)) {
      rs->Delete();
      // After Delete no row is current, yet MoveNext still goes on to row 3.
      EXPECT_EQ(ErrorOf([&] { rs->Fields("ID").GetValue(); }), 3021);
    } else {
      kept.push_back(rs->Fields("ID").GetValue());
    }
    rs->MoveNext();
  }
  EXPECT_EQ(kept, (std::vector<Value>{1, 3}));
  EXPECT_EQ(rs->RecordCount(), 2);
  auto count = db_->Prepare("SELECT count(*) FROM Parts");
  count.Step();
  EXPECT_EQ(count.Int(0), 2);
}

TEST_F(RecordsetTest, AnEmptyTableIsAtItsEnd) {
  db_->Exec("DELETE FROM Parts");
  auto rs = Open();
  EXPECT_TRUE(rs->Eof());
  EXPECT_EQ(rs->RecordCount(), 0);
  EXPECT_EQ(ErrorOf([&] { rs->Edit(); }), 3021);
  EXPECT_EQ(ErrorOf([&] { rs->MoveLast(); }), 3021);
}

}  // namespace
}  // namespace dbupdate::dao

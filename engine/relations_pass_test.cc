#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbupdate/settings.h"
#include "tests/support/engine_fixture.h"

namespace dbupdate::engine {
namespace {

using testing::Rows;

class RelationsPassTest : public testing::EngineTest {
 protected:
  Rows IndexNamed(const std::string& name) const {
    return fixture_.QueryTarget("SELECT tbl_name FROM sqlite_schema WHERE type = 'index' AND name = '" +
                                name + "'");
  }
  int ForeignKeysOf(const std::string& table) const {
    return std::stoi(
        fixture_.QueryTarget("SELECT count(*) FROM pragma_foreign_key_list('" + table + "')")[0]);
  }
};

// Orphans of every kind of value: a record is deleted only when no primary
// record matches it in all three fields; a null in a relation field breaks no rule.
TEST_F(RelationsPassTest, OrphansOfEveryValueTypeAreFoundByValue) {
  const char primary[] =
      "CREATE TABLE Visits(Person VARCHAR(20), Day DATETIME, Hours DOUBLE,"
      " CONSTRAINT PrimaryKey PRIMARY KEY(Person, Day, Hours));";
  const char foreign_columns[] = "ID INT, Who VARCHAR(20), OnDay DATETIME, Spent DOUBLE, "
                                 "CONSTRAINT PrimaryKey PRIMARY KEY(ID)";
  fixture_.MakeFiles(
      std::string(primary) + "CREATE TABLE Notes(" + foreign_columns +
          ", CONSTRAINT NotesVisits FOREIGN KEY(Who, OnDay, Spent)"
          " REFERENCES Visits(Person, Day, Hours));",
      std::string(primary) + "CREATE TABLE Notes(" + foreign_columns + ");" +
          "INSERT INTO Visits VALUES ('O''Brien', '2024-02-29 10:30:00', 2.5),"
          " ('Smith', '2023-01-01 00:00:00', 0.1);"
          "INSERT INTO Notes VALUES"
          " (1, 'O''Brien', '2024-02-29 10:30:00', 2.5),"
          " (2, 'Smith', '2023-01-01 00:00:00', 0.1),"
          " (3, 'O''Brien', '2024-02-29 10:30:00', 3.5),"
          " (4, 'O''Brien', '2024-03-01 10:30:00', 2.5),"
          " (5, 'OBrien', '2024-02-29 10:30:00', 2.5),"
          " (6, NULL, '2024-02-29 10:30:00', 2.5),"
          " (7, 'Nobody', NULL, 9.75);");

  EXPECT_TRUE(fixture_.Run());

  EXPECT_EQ(fixture_.QueryTarget("SELECT ID FROM Notes ORDER BY ID"), (Rows{"1", "2", "6", "7"}));
  EXPECT_EQ(fixture_.CounterOf(Counter::DeletedRegistersForNewReferentialIntegrityRules), 3);
  EXPECT_EQ(fixture_.CounterOf(Counter::AddedRelations), 1);
  EXPECT_EQ(fixture_.CounterOf(Counter::AddedRelationsFields), 3);
  EXPECT_EQ(ForeignKeysOf("Notes"), 3);
}

TEST_F(RelationsPassTest, AnEmptyPrimaryTableLosesEveryForeignRecordWithAValue) {
  fixture_.MakeFiles(
      "CREATE TABLE Customers(ID INT, CONSTRAINT PrimaryKey PRIMARY KEY(ID));"
      "CREATE TABLE Orders(OrderID INT, CustomerID INT, CONSTRAINT PrimaryKey PRIMARY KEY(OrderID),"
      " CONSTRAINT OrdersCustomers FOREIGN KEY(CustomerID) REFERENCES Customers(ID));",
      "CREATE TABLE Customers(ID INT, CONSTRAINT PrimaryKey PRIMARY KEY(ID));"
      "CREATE TABLE Orders(OrderID INT, CustomerID INT, CONSTRAINT PrimaryKey PRIMARY KEY(OrderID));"
      "INSERT INTO Orders VALUES (1, 7), (2, 8), (3, NULL);");

  EXPECT_TRUE(fixture_.Run());

  EXPECT_EQ(fixture_.QueryTarget("SELECT OrderID FROM Orders"), Rows{"3"});
  EXPECT_EQ(fixture_.CounterOf(Counter::DeletedRegistersForNewReferentialIntegrityRules), 2);
}

// Customers has no unique index over Code at first: the relation waits for
// the indexes pass, which makes it and an index named after the relation in
// Orders; the next pass clears that index (3284) and appends the relation.
TEST_F(RelationsPassTest, ARelationWaitsForItsUniqueIndexAndClearsItsNamesake) {
  const char customers[] = "CREATE TABLE Customers(ID INT, Code INT, "
                           "CONSTRAINT PrimaryKey PRIMARY KEY(ID));";
  const char orders[] = "CREATE TABLE Orders(OrderID INT, CustomerCode INT, "
                        "CONSTRAINT PrimaryKey PRIMARY KEY(OrderID)";
  fixture_.MakeFiles(
      std::string(customers) + "CREATE UNIQUE INDEX ByCode ON Customers(Code);" + orders +
          ", CONSTRAINT OrdersCustomers FOREIGN KEY(CustomerCode) REFERENCES Customers(Code));"
          "CREATE INDEX OrdersCustomers ON Orders(CustomerCode);",
      std::string(customers) + orders + ");" +
          "INSERT INTO Customers VALUES (1, 100), (2, 200);"
          "INSERT INTO Orders VALUES (1, 100), (2, 200), (3, NULL);");

  EXPECT_TRUE(fixture_.Run());

  EXPECT_EQ(ForeignKeysOf("Orders"), 1);
  EXPECT_EQ(IndexNamed("ByCode"), Rows{"Customers"});
  EXPECT_EQ(IndexNamed("OrdersCustomers"), Rows{"Orders"});
  EXPECT_EQ(fixture_.CounterOf(Counter::AddedRelations), 1);
  EXPECT_EQ(fixture_.CounterOf(Counter::DeletedIndexes), 1);
  EXPECT_EQ(fixture_.CounterOf(Counter::DeletedRegistersForNewReferentialIntegrityRules), 0);
  // Pass 1 waits, pass 2 appends, pass 3 finds everything in place.
  EXPECT_EQ(fixture_.CounterOf(Counter::PassesOnRelationsAndIndexes), 3);
  EXPECT_EQ(fixture_.QueryTarget("SELECT count(*) FROM Orders"), Rows{"3"});
}

// Answered No: one question for the whole stage, although a new index makes
// it run a second pass; the index named after the relation is not made.
TEST_F(RelationsPassTest, ARelationLeftOutIsNotRetriedAndItsIndexIsNotMade) {
  fixture_.MakeFiles(
      "CREATE TABLE Customers(ID INT, Name VARCHAR(20), CONSTRAINT PrimaryKey PRIMARY KEY(ID));"
      "CREATE INDEX ByName ON Customers(Name);"
      "CREATE TABLE Orders(OrderID INT, CustomerID INT, CONSTRAINT PrimaryKey PRIMARY KEY(OrderID),"
      " CONSTRAINT OrdersCustomers FOREIGN KEY(CustomerID) REFERENCES Customers(ID));"
      "CREATE INDEX OrdersCustomers ON Orders(CustomerID);",
      "CREATE TABLE Customers(ID INT, Name VARCHAR(20), CONSTRAINT PrimaryKey PRIMARY KEY(ID));"
      "CREATE TABLE Orders(OrderID INT, CustomerID INT, CONSTRAINT PrimaryKey PRIMARY KEY(OrderID));"
      "INSERT INTO Orders VALUES (1, 5);");
  fixture_.link().SetPolicy(dbuPromptToUser);
  fixture_.host().AnswerMessageBox(kMbResultNo);
  fixture_.host().AnswerMessageBox(kMbResultOk);

  EXPECT_TRUE(fixture_.Run());

  EXPECT_EQ(fixture_.host().CallsStartingWith("box:").size(), 2u);
  EXPECT_EQ(fixture_.CounterOf(Counter::PassesOnRelationsAndIndexes), 2);
  EXPECT_EQ(ForeignKeysOf("Orders"), 0);
  EXPECT_EQ(IndexNamed("OrdersCustomers"), Rows{});
  EXPECT_EQ(IndexNamed("ByName"), Rows{"Customers"});
  EXPECT_EQ(fixture_.QueryTarget("SELECT count(*) FROM Orders"), Rows{"1"});
}

// The key of Customers is left out (answered No), so the relation never
// finds a unique index: the stage ends, the relation is left out, and the
// run reports that it did not complete instead of turning for ever.
TEST_F(RelationsPassTest, ARelationThatKeepsWaitingIsLeftOutAndTheRunIsIncomplete) {
  fixture_.MakeFiles(
      "CREATE TABLE Customers(ID INT, CONSTRAINT PrimaryKey PRIMARY KEY(ID));"
      "CREATE TABLE Orders(OrderID INT, CustomerID INT, CONSTRAINT PrimaryKey PRIMARY KEY(OrderID),"
      " CONSTRAINT OrdersCustomers FOREIGN KEY(CustomerID) REFERENCES Customers(ID));"
      "CREATE INDEX OrdersCustomers ON Orders(CustomerID);",
      "CREATE TABLE Customers(ID INT); INSERT INTO Customers VALUES (1), (NULL);"
      "CREATE TABLE Orders(OrderID INT, CustomerID INT, CONSTRAINT PrimaryKey PRIMARY KEY(OrderID));"
      "INSERT INTO Orders VALUES (1, 1);");
  fixture_.link().SetPolicy(dbuPromptToUser);
  fixture_.host().AnswerMessageBox(kMbResultNo);
  fixture_.host().AnswerMessageBox(kMbResultOk);

  EXPECT_FALSE(fixture_.Run());

  // Pass 1 waits and makes the relation's index; pass 2 clears it (3284),
  // still finds no unique index and leaves the relation out; pass 3 follows
  // the clearing and finds nothing more to do.
  EXPECT_EQ(fixture_.CounterOf(Counter::PassesOnRelationsAndIndexes), 3);
  EXPECT_EQ(fixture_.CounterOf(Counter::DeletedIndexes), 1);
  EXPECT_EQ(IndexNamed("OrdersCustomers"), Rows{});
  EXPECT_EQ(fixture_.CounterOf(Counter::AddedPrimaryKeys), 0);
  EXPECT_EQ(fixture_.CounterOf(Counter::AddedRelations), 0);
  EXPECT_EQ(ForeignKeysOf("Orders"), 0);
  EXPECT_EQ(fixture_.QueryTarget("SELECT count(*) FROM Orders"), Rows{"1"});
}

TEST_F(RelationsPassTest, ARelationPresentInBothWithTheSameFieldsChangesNothing) {
  const char schema[] =
      "CREATE TABLE Customers(ID INT, CONSTRAINT PrimaryKey PRIMARY KEY(ID));"
      "CREATE TABLE Orders(OrderID INT, CustomerID INT, CONSTRAINT PrimaryKey PRIMARY KEY(OrderID),"
      " CONSTRAINT OrdersCustomers FOREIGN KEY(CustomerID) REFERENCES Customers(ID));"
      "CREATE INDEX OrdersCustomers ON Orders(CustomerID);";
  fixture_.MakeFiles(schema, schema);

  EXPECT_TRUE(fixture_.Run());

  EXPECT_EQ(fixture_.NonZeroCounters(), testing::kUnchangedRunCounters);
}

}  // namespace
}  // namespace dbupdate::engine

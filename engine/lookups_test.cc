/*
 * Calls the engine's lookups, refresh and counted deletions directly on an open target database,
 * without a whole run. SetUp builds the tables, opens the target and attaches the link that holds
 * the counters; the deletions need that link, because counting without a control raises an error.
 * The tests then read counters and progress ticks back through the fixture.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "dbupdate/error.h"
#include "engine/actualizador_base.h"
#include "messages/progress.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/error_from.h"

namespace dbupdate::engine {
namespace {

using ::testing::ElementsAre;

class LookupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_.MakeFiles("", R"sql(
      CREATE TABLE "Customers" ("Id" INT NOT NULL, "Name" VARCHAR(9),
        CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"));
      CREATE TABLE "Orders" ("Id" INT, "Customer" INT,
        CONSTRAINT "CustomerOrders" FOREIGN KEY ("Customer") REFERENCES "Customers" ("Id"));
      CREATE TABLE "MSysLocal" ("K" INT);
    )sql");
    database_ = fixture_.Open(fixture_.target_path());
    engine_.SetControlDBU(&fixture_.link());
  }

  // Members are built in this order and destroyed in reverse: scope_ takes the fixture's host, so
  // the fixture must come first, and the database is released before the fixture goes.
  testing::EngineFixture fixture_;
  std::shared_ptr<dao::SqliteDatabase> database_;
  CActualizadorBase engine_;
  ProgressHostScope scope_{fixture_.host()};
};

TEST_F(LookupsTest, NamesAreComparedExactly) {
  EXPECT_TRUE(engine_.ExisteTabla(*database_, "Customers"));
  EXPECT_FALSE(engine_.ExisteTabla(*database_, "customers"));
  // The lookup does not filter by attributes, so a system table is found like any other.
  EXPECT_TRUE(engine_.ExisteTabla(*database_, "MSysLocal"));
  auto customers = database_->TableDefs().Item("Customers");
  EXPECT_TRUE(engine_.ExisteCampo(*customers, "Name"));
  EXPECT_FALSE(engine_.ExisteCampo(*customers, "NAME"));
  EXPECT_TRUE(engine_.ExisteIndice(*customers, "PrimaryKey"));
  EXPECT_TRUE(engine_.ExisteCampo(*customers->Indexes().Item("PrimaryKey"), "Id"));
  EXPECT_TRUE(engine_.ExisteRelacion(*database_, "CustomerOrders"));
  // A relation's field goes by its name in the referenced table: Id of Customers, not Customer of
  // Orders.
  EXPECT_TRUE(engine_.ExisteCampo(*database_->Relations().Item("CustomerOrders"), "Id"));
  EXPECT_FALSE(engine_.ExisteRelacion(*database_, "customerorders"));
}

// A field has no case in ExisteCampo and a table has none in ExistePropiedad; both give the same
// number, and only the description tells them apart.
TEST_F(LookupsTest, WrongKindOfObjectRaises8938) {
  auto customers = database_->TableDefs().Item("Customers");
  const Error of_field =
      testing::ErrorFrom([&] { engine_.ExisteCampo(*customers->Fields().Item("Id"), "Id"); });
  EXPECT_EQ(of_field.number(), 8938);
  EXPECT_EQ(of_field.description(), "The object must be Tabledef, Relation or Index");
  const Error of_table = testing::ErrorFrom([&] { engine_.ExistePropiedad(*customers, "Name"); });
  EXPECT_EQ(of_table.number(), 8938);
  EXPECT_EQ(of_table.description(), "The object must be Field or Index");
}

TEST_F(LookupsTest, RefreshTicksOncePerUserTable) {
  engine_.RefrescarColecciones(*database_);
  // Three tables exist, but MSysLocal is skipped as a system table, which leaves a tick each for
  // Customers and Orders.
  EXPECT_THAT(fixture_.Progress(), ElementsAre("#", "#"));
}

TEST_F(LookupsTest, CountedDeletionsCountOnlyWhatTheyDelete) {
  // No relation has this name, so the call returns before the counter and it stays at 0.
  engine_.BorrarRelacion(*database_, "Missing");
  EXPECT_EQ(fixture_.CounterOf(Counter::DeletedRelations), 0);
  engine_.BorrarRelacion(*database_, "CustomerOrders");
  EXPECT_EQ(fixture_.CounterOf(Counter::DeletedRelations), 1);
  EXPECT_FALSE(engine_.ExisteRelacion(*database_, "CustomerOrders"));
  auto customers = database_->TableDefs().Item("Customers");
  engine_.BorrarIndice(*customers, "PrimaryKey");
  EXPECT_EQ(fixture_.CounterOf(Counter::DeletedIndexes), 1);
  EXPECT_FALSE(engine_.ExisteIndice(*customers, "PrimaryKey"));
}

TEST_F(LookupsTest, CounterBeyondItsRangeOverflows) {
  // The counter starts at the top of its range, so counting one deletion would need 2147483648 and
  // raises error 6. The relation must exist, or the call would return before counting.
  fixture_.link().SetCounterValue(Counter::DeletedRelations, 2147483647);
  EXPECT_EQ(testing::ErrorNumberOf([&] { engine_.BorrarRelacion(*database_, "CustomerOrders"); }),
            6);
}

}  // namespace
}  // namespace dbupdate::engine

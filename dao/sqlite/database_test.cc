/*
 * Checks that the object model and the SQLite file say the same thing. One schema is written
 * twice, as SQL text and as model calls, and Describe turns each resulting model into text, so
 * that two databases are compared as strings. The other tests cover how long field and index
 * objects live, and what ReadAgain does after SQL has changed the file behind the model. A change
 * to the SQL schema needs the same change in BuildThroughLayer, or the comparison fails.
 */
#include "dao/sqlite/database.h"

#include <gtest/gtest.h>

#include <sstream>

#include "dbupdate/error_numbers.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::dao {
namespace {

// The create mode also opens a file that exists, which the tests use to read back what they wrote.
std::shared_ptr<SqliteDatabase> OpenFile(const std::string& path) {
  return SqliteDatabase::Attach(Connection::Open(path, OpenMode::kCreate));
}

// Quotes keep the text '1' apart from the number 1, and the text 'null' apart from a null. Other
// kinds, such as doubles, show as a question mark.
std::string Text(const Value& value) {
  if (value.IsNull()) return "null";
  if (value.IsInt()) return std::to_string(value.AsInt());
  if (value.IsText()) return "'" + value.AsText() + "'";
  return "?";
}

// Every property of every object, in collection order: what two files must share.
std::string Describe(Database& db) {
  std::ostringstream out;
  for (auto& table : db.TableDefs().Members()) {
    // Attributes is a set of flags, so the system bit is tested by itself. System tables are no
    // part of the comparison.
    if (table->Attributes() & dbSystemObject) continue;
    out << "table " << table->Name() << "\n";
    for (auto& field : table->Fields().Members()) {
      out << " field";
      for (auto& p : field->Properties().Members())
        out << " " << p->Name() << "=" << Text(p->GetValue());
      out << "\n";
    }
    for (auto& index : table->Indexes().Members()) {
      out << " index";
      for (auto& p : index->Properties().Members())
        out << " " << p->Name() << "=" << Text(p->GetValue());
      // Key fields are shown by name and attributes, which is where the descending order of an
      // index field appears.
      for (auto& f : index->Fields().Members()) {
        out << " [" << f->Name() << " " << f->Attributes() << "]";
      }
      out << "\n";
    }
  }
  for (auto& relation : db.Relations().Members()) {
    out << "relation";
    for (auto& p : relation->Properties().Members())
      out << " " << p->Name() << "=" << Text(p->GetValue());
    for (auto& f : relation->Fields().Members())
      out << " [" << f->Name() << "->" << f->ForeignName() << "]";
    out << "\n";
  }
  return out.str();
}

// The connection is closed on return, so the caller can open the file afresh.
void Exec(const std::string& path, const std::string& sql) {
  auto connection = Connection::Open(path, OpenMode::kCreate);
  connection->Exec(sql);
}

// The SQL forms stand for model properties: the <> '' check for AllowZeroLength false, a named
// check for a rule with its text, DESC for dbDescending, and the partial unique index for Unique
// with IgnoreNulls.
constexpr const char* kHandMade = R"sql(
CREATE TABLE "Customers" (
  "ID" INTEGER NOT NULL,
  "Name" VARCHAR(50) NOT NULL DEFAULT 'none' CHECK ("Name" <> ''),
  "Score" DOUBLE CONSTRAINT "Score must be positive" CHECK ("Score" > 0),
  "Notes" TEXT,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("ID"));
CREATE INDEX "ByName" ON "Customers" ("Name" DESC);
CREATE UNIQUE INDEX "ByScore" ON "Customers" ("Score") WHERE "Score" IS NOT NULL;
CREATE TABLE "Orders" (
  "OrderID" INT NOT NULL,
  "Line" SMALLINT NOT NULL,
  "CustomerID" INTEGER,
  "When" DATETIME,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("OrderID", "Line"),
  CONSTRAINT "CustomersOrders" FOREIGN KEY ("CustomerID") REFERENCES "Customers" ("ID") ON UPDATE CASCADE ON DELETE CASCADE);
CREATE INDEX "CustomersOrders" ON "Orders" ("CustomerID");
)sql";

void BuildThroughLayer(Database& db) {
  auto customers = db.CreateTableDef("Customers");
  auto id = customers->CreateField("ID", dbLong);
  // Set before the append, since an appended field refuses a change of its attributes.
  id->SetAttributes(dbAutoIncrField);
  customers->Fields().Append(id);
  auto name = customers->CreateField("Name", dbText, 50);
  // The default is kept as SQL text, so the quotes are part of the value.
  name->SetDefaultValue(Value("'none'"));
  name->SetRequired(true);
  name->SetAllowZeroLength(false);
  customers->Fields().Append(name);
  auto score = customers->CreateField("Score", dbDouble);
  score->SetValidationRule("\"Score\" > 0");
  score->SetValidationText("Score must be positive");
  customers->Fields().Append(score);
  customers->Fields().Append(customers->CreateField("Notes", dbMemo));
  db.TableDefs().Append(customers);
  // No key field here gets SetRequired, while the SQL declares those columns NOT NULL. The
  // descriptions must still agree, so the primary key has to bring Required with it.
  auto key = customers->CreateIndex("PrimaryKey");
  key->SetPrimary(true);
  key->Fields().Append(key->CreateField("ID"));
  customers->Indexes().Append(key);
  auto by_name = customers->CreateIndex("ByName");
  auto by_name_field = by_name->CreateField("Name");
  by_name_field->SetAttributes(dbDescending);
  by_name->Fields().Append(by_name_field);
  customers->Indexes().Append(by_name);
  auto by_score = customers->CreateIndex("ByScore");
  by_score->SetUnique(true);
  // IgnoreNulls is the counterpart of WHERE "Score" IS NOT NULL in the SQL.
  by_score->SetIgnoreNulls(true);
  by_score->Fields().Append(by_score->CreateField("Score"));
  customers->Indexes().Append(by_score);

  auto orders = db.CreateTableDef("Orders");
  orders->Fields().Append(orders->CreateField("OrderID", dbLong));
  orders->Fields().Append(orders->CreateField("Line", dbInteger));
  orders->Fields().Append(orders->CreateField("CustomerID", dbLong));
  orders->Fields().Append(orders->CreateField("When", dbDate));
  auto order_key = orders->CreateIndex("PrimaryKey");
  order_key->SetPrimary(true);
  order_key->Fields().Append(order_key->CreateField("OrderID"));
  order_key->Fields().Append(order_key->CreateField("Line"));
  // Orders gets its key before it is appended, Customers after, so both orders of work are
  // covered.
  orders->Indexes().Append(order_key);
  db.TableDefs().Append(orders);
  auto relation = db.CreateRelation("CustomersOrders", "Customers", "Orders",
                                    dbRelationUpdateCascade | dbRelationDeleteCascade);
  // The field is named after the primary table's column, and ForeignName gives the column in
  // Orders that points to it.
  auto pair = relation->CreateField("ID");
  pair->SetForeignName("CustomerID");
  relation->Fields().Append(pair);
  db.Relations().Append(relation);
  // The file of the hand holds an index for the relation, as no relation
  // of the layer makes one unasked.
  auto relation_index = db.TableDefs().Item("Orders")->Indexes().Item("CustomersOrders");
  // The index can be looked up under the relation's name before the file holds it; setting Stored
  // asks for it to be written.
  relation_index->Properties().Item("Stored")->SetValue(Value(1));
}

TEST(DatabaseTest, LayerAndHandMadeFilesReadTheSame) {
  testing::TempDir dir;
  Exec(dir.File("hand.db"), kHandMade);
  std::string layer_view;
  {
    auto db = OpenFile(dir.File("layer.db"));
    BuildThroughLayer(*db);
    // Taken before the close, so that the reopened file can be compared with the model as it stood
    // in memory.
    layer_view = Describe(*db);
    db->Close();
  }
  auto hand = OpenFile(dir.File("hand.db"));
  auto layer = OpenFile(dir.File("layer.db"));
  // First the layer's file must read back as it was built, and only then is it compared with the
  // file made by hand.
  EXPECT_EQ(Describe(*layer), layer_view);
  EXPECT_EQ(Describe(*hand), Describe(*layer));
  std::cout << Describe(*hand);
}

// Field and index objects are kept only while held: a walk over many tables must not
// keep one for every field it passed, and one made again must be the same.
TEST(DatabaseTest, AFieldHeldIsTheOneLookedUpAndOneLetGoIsMadeAgainAlike) {
  testing::TempDir dir;
  Exec(dir.File("f.db"),
       "CREATE TABLE t (a INTEGER NOT NULL PRIMARY KEY, b VARCHAR(20) DEFAULT 'x');");
  auto db = OpenFile(dir.File("f.db"));
  auto table = db->TableDefs().Item("t");
  // This pointer keeps the object alive, so the lookups below must return the same one and not an
  // equal copy.
  const auto held = table->Fields().Item("b");
  EXPECT_EQ(table->Fields().Item("b"), held);
  EXPECT_EQ(table->Fields().Members()[1], held);
  const auto properties = [](Field& field) {
    std::string text;
    for (auto& p : field.Properties().Members())
      text += p->Name() + "=" + Text(p->GetValue()) + " ";
    return text;
  };
  const std::string before = properties(*table->Fields().Item("a"));
  // The temporary owner ends with the statement, so the weak pointer expires unless a collection
  // still keeps the field.
  std::weak_ptr<Field> let_go = table->Fields().Item("a");
  EXPECT_TRUE(let_go.expired());
  EXPECT_EQ(properties(*table->Fields().Item("a")), before);
  db->BeginTransaction();
  table->Fields().Item("a")->SetName("c");
  EXPECT_EQ(table->Fields().Item("c")->Required(), true);
  // A field is found by its uid, so renaming its neighbour leaves the held object on its own
  // definition.
  EXPECT_EQ(held->Name(), "b");
  EXPECT_EQ(held->Size(), 20);
  std::weak_ptr<Index> index_let_go = table->Indexes().Item("PrimaryKey");
  EXPECT_TRUE(index_let_go.expired());
  // The index is made again after its key column was renamed and must still be the primary one.
  EXPECT_TRUE(table->Indexes().Item("PrimaryKey")->Primary());
  db->CommitTransaction();
  db->Close();
}

// After the run's commit the schema is read again on the run's own
// connection, for the last comparison: it shows the file, not the model the
// changes left, and nothing of the old model stays usable.
TEST(DatabaseTest, ReadAgainShowsTheFileAsItNowStands) {
  testing::TempDir dir;
  const std::string path = dir.File("again.db");
  Exec(path,
       "CREATE TABLE t (a INTEGER NOT NULL PRIMARY KEY, b TEXT);"
       "CREATE TABLE gone (x INT); CREATE INDEX byb ON t (b);");
  auto db = OpenFile(path);
  const auto held = db->TableDefs().Item("t")->Fields().Item("b");
  const std::string before = Describe(*db);
  // Plain SQL on the connection goes past the model, which is why the next check still expects the
  // old description.
  db->connection().Exec(
      "ALTER TABLE t ADD COLUMN c VARCHAR(9) DEFAULT 'z'; DROP TABLE gone; DROP INDEX byb;"
      "CREATE TABLE u (id INT, ta INT REFERENCES t (a));");
  EXPECT_EQ(Describe(*db), before);
  db->ReadAgain();
  const std::string after = Describe(*db);
  // A separate open of the same path gives the reference for what the file holds.
  EXPECT_EQ(after, Describe(*OpenFile(path)));
  // Guards the check above: two equal descriptions would prove little if neither showed the
  // changes.
  EXPECT_NE(after, before);
  try {
    held->Name();
    ADD_FAILURE() << "an object of the old model still reads";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), kErrObjectInvalid);
  }
  db->Close();
}

}  // namespace
}  // namespace dbupdate::dao

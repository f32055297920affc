// After one synchronisation the target reads as its reference does, its data
// kept where the passes keep it, and a second synchronisation against the
// same reference changes nothing: the property that ties the engine to the
// database layer, over hand-made schema pairs written in several styles.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/convergence_check.h"

namespace dbupdate::engine {
namespace {

// Runs hand-written pairs of SQL schema scripts through one parameterised test. Each entry in the
// table at the bottom supplies a reference script, a target script and, for most entries, a query
// with the rows it must return. GoogleTest hands the entries one at a time to the test body, which
// builds both databases in a new fixture, checks convergence, and only then reads the target's
// data. The initialisers are positional, so the order of the fields here must match every entry in
// the table.
struct ConvergenceCase {
  // Becomes the last part of the test's name and the text printed for a failing parameter, so it
  // must be unique in the table and hold only letters, digits and underscores, as GoogleTest
  // requires.
  const char* name;
  // Script for the schema to be reached. No entry inserts rows through it, so every row a query
  // finds in the target began in the target script. INT and INTEGER are not interchangeable here:
  // SQLite makes a single-column primary key an alias of the rowid only when the type is spelled
  // INTEGER.
  const char* reference;
  // Script for the database to be changed, with the rows whose fate the case examines. It may
  // deliberately leave data that the reference schema would refuse: RebuildBesideExistingOrphans
  // turns foreign keys off so that it can insert a row with "X" = 2 although "P" holds only 1, and
  // expects that row to remain.
  const char* target;
  // Rows the target must hold after the run, columns joined by "|".
  const char* query;
  // One string for each row, in the order the query returns them, with a null value written as
  // NULL. In TextToInt the texts '12' and 'abc' become "1|12|integer" and "2|NULL|null": the first
  // converts, the second can't and is emptied, but its row stays. Selecting typeof matters there,
  // because a text '12' and an integer 12 would otherwise look the same in the joined string.
  std::vector<std::string> rows;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ConvergenceCase. Without it a failing test would describe its parameter as a dump of the
// bytes of the struct, pointers included.
void PrintTo(const ConvergenceCase& c, std::ostream* out) { *out << c.name; }

// Needs no members: the base class supplies GetParam, and the databases belong to a fixture local
// to the test body, so no state passes from one case to the next.
class ConvergenceTest : public ::testing::TestWithParam<ConvergenceCase> {};

// Makes two separate checks. The convergence helper covers the schemas and the repeated run, while
// the query pins down which rows and values must survive, where a case names them. Both are needed
// to tell a correct conversion from one that reaches the right schema by losing data.
TEST_P(ConvergenceTest, TargetReadsAsReferenceAndASecondRunChangesNothing) {
  // GoogleTest keeps the parameter alive for the whole test, so a reference is enough and the rows
  // aren't copied.
  const ConvergenceCase& c = GetParam();
  // Unqualified testing is the project's own namespace, which lookup from inside dbupdate::engine
  // finds before GoogleTest's. That is why the GoogleTest names in this code are written with a
  // leading "::"; dropping it would make the compiler search the wrong namespace.
  testing::EngineFixture fixture;
  // Both arguments have the same type, so swapping them would still compile and would turn every
  // case round: additions would be tested as removals, and the query would run against the
  // database without the rows.
  fixture.MakeFiles(c.reference, c.target);
  // Must come before the query, since the expected rows describe the target after synchronisation.
  // In TextToInt, for example, the same query run earlier would still report typeof as text. A
  // failed expectation inside the helper doesn't end this body, so one run can report both a
  // convergence failure and wrong rows.
  testing::ExpectConvergence(fixture);
  // A null query marks a case about the schema alone. DescendingIndex and
  // StaleForeignKeyDuringRebuild use it, and their row lists are empty and never read.
  if (c.query != nullptr) {
    // Compares number, text and order of the rows, so a query that returns several rows needs an
    // ORDER BY to give a stable result. An empty list beside a real query would demand that no row
    // be returned, which isn't the same as skipping the check.
    EXPECT_THAT(fixture.QueryTarget(c.query), ::testing::ElementsAreArray(c.rows));
  }
}

// Several entries state which rows may be lost. NewPrimaryKey drops the row whose "Id" is null, as
// a key can't hold it. NewCascadingRelation drops order 11, whose customer 2 doesn't exist, but
// keeps order 12, whose null refers to nothing. SizeChanges cuts 'abcdef' to 'ab' for VARCHAR(2).
// NewUniqueIndex keeps both rows, because (1, 1) and (1, 2) differ as pairs. In
// NewTablesWithKeysRelationsAndIndexes the only automatic index listed is the one for UNIQUE
// "Code": the INTEGER keys are the rowid and need none.
const ConvergenceCase kCases[] = {
    {"AddedTable",
     R"sql(CREATE TABLE "A" ("Id" INT NOT NULL, CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"));
           CREATE TABLE "B" ("Id" INT, "Name" VARCHAR(20) DEFAULT 'x');)sql",
     R"sql(CREATE TABLE "A" ("Id" INT NOT NULL, CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"));
           INSERT INTO "A" VALUES (1), (2);)sql",
     R"(SELECT "Id" FROM "A" ORDER BY 1)",
     {"1", "2"}},
    // New tables that later passes build on: the keys they refer to, a
    // relation and an index over a new table, a UNIQUE constraint; no
    // numbering trigger is left where the key is the rowid.
    {"NewTablesWithKeysRelationsAndIndexes",
     R"sql(CREATE TABLE "P" ("Id" INTEGER NOT NULL, "Name" VARCHAR(20),
             CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"));
           CREATE TABLE "C" ("Id" INTEGER NOT NULL, "P" INTEGER, "Code" VARCHAR(10),
             CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"), CONSTRAINT "Code" UNIQUE ("Code"),
             CONSTRAINT "PC" FOREIGN KEY ("P") REFERENCES "P" ("Id"));
           CREATE INDEX "ByP" ON "C" ("P");
           CREATE TABLE "Kept" ("X" INT);)sql",
     R"sql(CREATE TABLE "Kept" ("X" INT); INSERT INTO "Kept" VALUES (1);)sql",
     R"(SELECT type || ' ' || name FROM sqlite_schema WHERE tbl_name IN ('P', 'C')
        UNION ALL SELECT 'key ' || "from" || ' ' || "table" || ' ' || "to"
        FROM pragma_foreign_key_list('C') ORDER BY 1)",
     {"index ByP", "index sqlite_autoindex_C_1", "key P P Id", "table C", "table P"}},
    {"RemovedTable",
     R"sql(CREATE TABLE "A" ("Id" INT);)sql",
     R"sql(CREATE TABLE "A" ("Id" INT); CREATE TABLE "Old" ("X" INT, "Y" TEXT);
           CREATE INDEX "OldX" ON "Old" ("X");
           INSERT INTO "A" VALUES (7); INSERT INTO "Old" VALUES (1, 'y');)sql",
     R"(SELECT "Id" FROM "A")",
     {"7"}},
    {"AnIndexOverARebuiltFieldKeepsItsNameInTheFile",
     R"sql(CREATE TABLE "T" ("Id" INT, "B" VARCHAR(10)); CREATE INDEX "TB" ON "T" ("B");)sql",
     R"sql(CREATE TABLE "T" ("Id" INT, "B" TEXT); CREATE INDEX "TB" ON "T" ("B");
           INSERT INTO "T" VALUES (1, 'a');)sql",
     R"(SELECT name FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'T')",
     {"TB"}},
    {"AddedField",
     R"sql(CREATE TABLE "T" ("Id" INT, "Qty" INT DEFAULT 0 NOT NULL, "Name" VARCHAR(20));)sql",
     R"sql(CREATE TABLE "T" ("Id" INT, "Name" VARCHAR(20));
           INSERT INTO "T" VALUES (1, 'a'), (2, 'b');)sql",
     R"(SELECT "Id", "Name" FROM "T" ORDER BY 1)",
     {"1|a", "2|b"}},
    {"RemovedField",
     R"sql(CREATE TABLE "T" ("Id" INT, "Name" VARCHAR(20));)sql",
     R"sql(CREATE TABLE "T" ("Id" INT, "Gone" REAL, "Name" VARCHAR(20));
           INSERT INTO "T" VALUES (1, 1.5, 'a');)sql",
     R"(SELECT "Id", "Name" FROM "T")",
     {"1|a"}},
    {"TextToInt",
     R"sql(CREATE TABLE "T" ("Id" INT, "Qty" INT);)sql",
     R"sql(CREATE TABLE "T" ("Id" INT, "Qty" VARCHAR(10));
           INSERT INTO "T" VALUES (1, '12'), (2, 'abc'), (3, NULL);)sql",
     R"(SELECT "Id", "Qty", typeof("Qty") FROM "T" ORDER BY 1)",
     {"1|12|integer", "2|NULL|null", "3|NULL|null"}},
    {"IntToText",
     R"sql(CREATE TABLE "T" ("Id" INT, "Qty" VARCHAR(10));)sql",
     R"sql(CREATE TABLE "T" ("Id" INT, "Qty" INT); INSERT INTO "T" VALUES (1, 12);)sql",
     R"(SELECT "Qty", typeof("Qty") FROM "T")",
     {"12|text"}},
    {"SizeChanges",
     R"sql(CREATE TABLE "T" ("Wide" VARCHAR(20), "Narrow" VARCHAR(2), "Num" BIGINT);)sql",
     R"sql(CREATE TABLE "T" ("Wide" VARCHAR(5), "Narrow" VARCHAR(10), "Num" SMALLINT);
           INSERT INTO "T" VALUES ('abcde', 'abcdef', 7);)sql",
     R"(SELECT "Wide", "Narrow", "Num" FROM "T")",
     {"abcde|ab|7"}},
    {"DefaultAddedAndChanged",
     R"sql(CREATE TABLE "T" ("A" INT DEFAULT 5, "B" VARCHAR(9) DEFAULT 'new', "C" INT DEFAULT 2);)sql",
     R"sql(CREATE TABLE "T" ("A" INT, "B" VARCHAR(9) DEFAULT 'old', "C" INT DEFAULT 1);
           INSERT INTO "T" VALUES (1, 'b', 3);)sql",
     R"(SELECT "A", "B", "C" FROM "T")",
     {"1|b|3"}},
    {"CheckAddedAndChanged",
     R"sql(CREATE TABLE "T" ("A" INT CONSTRAINT "A is positive" CHECK ("A" > 0),
                             "B" INT CHECK ("B" < 100), "C" INT CHECK ("C" <> 5));)sql",
     R"sql(CREATE TABLE "T" ("A" INT, "B" INT CHECK ("B" < 10), "C" INT CONSTRAINT "old" CHECK ("C" <> 5));
           INSERT INTO "T" VALUES (1, 2, 3);)sql",
     R"(SELECT "A", "B", "C" FROM "T")",
     {"1|2|3"}},
    {"NotNullAddedAndRemoved",
     R"sql(CREATE TABLE "T" ("A" INT NOT NULL, "B" INT);)sql",
     R"sql(CREATE TABLE "T" ("A" INT, "B" INT NOT NULL); INSERT INTO "T" VALUES (1, 2);)sql",
     R"(SELECT "A", "B" FROM "T")",
     {"1|2"}},
    {"NewPrimaryKey",
     R"sql(CREATE TABLE "T" ("Id" INT NOT NULL, "V" TEXT, CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"));)sql",
     R"sql(CREATE TABLE "T" ("Id" INT, "V" TEXT);
           INSERT INTO "T" VALUES (2, 'b'), (NULL, 'gone'), (1, 'a');)sql",
     R"(SELECT "Id", "V" FROM "T" ORDER BY 1)",
     {"1|a", "2|b"}},
    {"PrimaryKeyGainsAField",
     R"sql(CREATE TABLE "T" ("A" INT NOT NULL, "B" INT NOT NULL, CONSTRAINT "PrimaryKey" PRIMARY KEY ("A", "B"));)sql",
     R"sql(CREATE TABLE "T" ("A" INT NOT NULL, "B" INT NOT NULL, CONSTRAINT "PrimaryKey" PRIMARY KEY ("A"));
           INSERT INTO "T" VALUES (1, 1), (2, 1);)sql",
     R"(SELECT "A", "B" FROM "T" ORDER BY 1)",
     {"1|1", "2|1"}},
    {"PrimaryKeyOnOtherField",
     R"sql(CREATE TABLE "T" ("A" INT, "B" INT NOT NULL, CONSTRAINT "PrimaryKey" PRIMARY KEY ("B"));)sql",
     R"sql(CREATE TABLE "T" ("A" INT NOT NULL, "B" INT NOT NULL, CONSTRAINT "PrimaryKey" PRIMARY KEY ("A"));
           INSERT INTO "T" VALUES (1, 20), (2, 10);)sql",
     R"(SELECT "A", "B" FROM "T" ORDER BY 2)",
     {"2|10", "1|20"}},
    {"NewUniqueIndex",
     R"sql(CREATE TABLE "T" ("A" INT, "B" INT); CREATE UNIQUE INDEX "AB" ON "T" ("A", "B");)sql",
     R"sql(CREATE TABLE "T" ("A" INT, "B" INT); INSERT INTO "T" VALUES (1, 1), (1, 2);)sql",
     R"(SELECT count(*) FROM "T")",
     {"2"}},
    {"IndexGainsAField",
     R"sql(CREATE TABLE "T" ("A" INT, "B" INT); CREATE INDEX "ByA" ON "T" ("A", "B");)sql",
     R"sql(CREATE TABLE "T" ("A" INT, "B" INT); CREATE INDEX "ByA" ON "T" ("A");
           INSERT INTO "T" VALUES (1, 1);)sql",
     R"(SELECT count(*) FROM "T")",
     {"1"}},
    {"DescendingIndex",
     R"sql(CREATE TABLE "T" ("A" INT, "B" INT); CREATE INDEX "Down" ON "T" ("A" DESC, "B");)sql",
     R"sql(CREATE TABLE "T" ("A" INT, "B" INT); INSERT INTO "T" VALUES (1, 1);)sql",
     nullptr,
     {}},
    {"PartialIndex",
     R"sql(CREATE TABLE "T" ("A" INT, "B" INT);
           CREATE UNIQUE INDEX "SomeA" ON "T" ("A") WHERE "A" IS NOT NULL;
           CREATE INDEX "SomeB" ON "T" ("B") WHERE "B" IS NOT NULL;)sql",
     R"sql(CREATE TABLE "T" ("A" INT, "B" INT); CREATE INDEX "SomeB" ON "T" ("B");
           INSERT INTO "T" VALUES (NULL, 1), (NULL, 2), (3, NULL);)sql",
     R"(SELECT count(*) FROM "T")",
     {"3"}},
    {"NewCascadingRelation",
     R"sql(CREATE TABLE "C" ("Id" INT NOT NULL, CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"));
           CREATE TABLE "O" ("Id" INT, "Cust" INT,
             CONSTRAINT "CO" FOREIGN KEY ("Cust") REFERENCES "C" ("Id") ON DELETE CASCADE);)sql",
     R"sql(CREATE TABLE "C" ("Id" INT NOT NULL, CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"));
           CREATE TABLE "O" ("Id" INT, "Cust" INT);
           INSERT INTO "C" VALUES (1); INSERT INTO "O" VALUES (10, 1), (11, 2), (12, NULL);)sql",
     R"(SELECT "Id" FROM "O" ORDER BY 1)",
     {"10", "12"}},
    {"RelationAttributesChange",
     R"sql(CREATE TABLE "C" ("Id" INT NOT NULL, CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"));
           CREATE TABLE "O" ("Id" INT, "Cust" INT,
             CONSTRAINT "CO" FOREIGN KEY ("Cust") REFERENCES "C" ("Id") ON UPDATE CASCADE ON DELETE CASCADE);)sql",
     R"sql(CREATE TABLE "C" ("Id" INT NOT NULL, CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"));
           CREATE TABLE "O" ("Id" INT, "Cust" INT,
             CONSTRAINT "CO" FOREIGN KEY ("Cust") REFERENCES "C" ("Id"));
           INSERT INTO "C" VALUES (1); INSERT INTO "O" VALUES (10, 1);)sql",
     R"(SELECT "Id", "Cust" FROM "O")",
     {"10|1"}},
    {"AwkwardNames",
     R"sql(CREATE TABLE "Order ""Lines""" ("select" INT NOT NULL, "from x" VARCHAR(9), "Ñandú" INT,
             CONSTRAINT "PrimaryKey" PRIMARY KEY ("select"));
           CREATE TABLE "group" ("key" INT, "Ñandú" INT,
             CONSTRAINT "rel ""x""" FOREIGN KEY ("key") REFERENCES "Order ""Lines""" ("select"));
           CREATE INDEX "by ""from""" ON "Order ""Lines""" ("from x", "Ñandú" DESC);)sql",
     R"sql(CREATE TABLE "Order ""Lines""" ("select" VARCHAR(9), "from x" VARCHAR(9), "Ñandú" TEXT);
           CREATE TABLE "group" ("key" INT);
           INSERT INTO "Order ""Lines""" VALUES ('1', 'a''b', '5'), ('2', NULL, NULL);
           INSERT INTO "group" VALUES (1), (3);)sql",
     R"(SELECT "select", "from x", "Ñandú" FROM "Order ""Lines""" ORDER BY 1)",
     {"1|a'b|5", "2|NULL|NULL"}},
    {"NamesDifferingOnlyInCase",
     R"sql(CREATE TABLE "Customers" ("Id" INT, "Name" VARCHAR(20));)sql",
     R"sql(CREATE TABLE "customers" ("Id" INT, "NAME" VARCHAR(20));
           INSERT INTO "customers" VALUES (1, 'Ann');)sql",
     R"(SELECT "Id", "Name" FROM "Customers")",
     {"1|Ann"}},
    {"AutoIncrementAdded",
     R"sql(CREATE TABLE "T" ("Id" INTEGER PRIMARY KEY, "V" TEXT);)sql",
     R"sql(CREATE TABLE "T" ("Id" INT, "V" TEXT); INSERT INTO "T" VALUES (5, 'a'), (6, 'b');)sql",
     R"(SELECT "V" FROM "T" ORDER BY 1)",
     {"a", "b"}},
    {"AutoIncrementRemoved",
     R"sql(CREATE TABLE "T" ("Id" INT NOT NULL, "V" TEXT, CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"));)sql",
     R"sql(CREATE TABLE "T" ("Id" INTEGER PRIMARY KEY AUTOINCREMENT, "V" TEXT);
           INSERT INTO "T" VALUES (5, 'a'), (6, 'b');)sql",
     R"(SELECT "Id", "V" FROM "T" ORDER BY 1)",
     {"5|a", "6|b"}},
    {"AutoIncrementMovesToAnotherField",
     R"sql(CREATE TABLE "Log" ("Old" INT, "Num" INTEGER PRIMARY KEY);)sql",
     R"sql(CREATE TABLE "Log" ("Old" INTEGER PRIMARY KEY, "Num" INT);
           INSERT INTO "Log" VALUES (5, 50), (6, 60);)sql",
     R"(SELECT "Old" FROM "Log" ORDER BY 1)",
     {"5", "6"}},
    {"WithoutRowidTables",
     R"sql(CREATE TABLE "K" ("A" TEXT NOT NULL, "B" INT, "C" INT, PRIMARY KEY ("A")) WITHOUT ROWID;
           CREATE TABLE "W" ("A" INT NOT NULL, "B" INT NOT NULL, PRIMARY KEY ("A", "B")) WITHOUT ROWID;)sql",
     R"sql(CREATE TABLE "K" ("A" TEXT NOT NULL, "B" VARCHAR(5), PRIMARY KEY ("A")) WITHOUT ROWID;
           CREATE TABLE "W" ("A" INT NOT NULL, "B" INT NOT NULL, PRIMARY KEY ("A", "B")) WITHOUT ROWID;
           INSERT INTO "K" VALUES ('x', '1'), ('y', '2'); INSERT INTO "W" VALUES (1, 2);)sql",
     R"(SELECT "A", "B" FROM "K" ORDER BY 1)",
     {"x|1", "y|2"}},
    {"WithoutRowidKeyDeleted",
     R"sql(CREATE TABLE "W" ("A" INT NOT NULL, "B" INT);)sql",
     R"sql(CREATE TABLE "W" ("A" INT NOT NULL, "B" INT, PRIMARY KEY ("A")) WITHOUT ROWID;
           INSERT INTO "W" VALUES (1, 2);)sql",
     R"(SELECT "A", "B" FROM "W")",
     {"1|2"}},
    {"RebuildBesideExistingOrphans",
     R"sql(CREATE TABLE "P" ("Id" INT NOT NULL, CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"));
           CREATE TABLE "F" ("X" INT, "Y" INT, CONSTRAINT "R" FOREIGN KEY ("X") REFERENCES "P" ("Id"));)sql",
     R"sql(PRAGMA foreign_keys = OFF;
           CREATE TABLE "P" ("Id" INT NOT NULL, CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"));
           CREATE TABLE "F" ("X" INT, "Y" TEXT, CONSTRAINT "R" FOREIGN KEY ("X") REFERENCES "P" ("Id"));
           INSERT INTO "P" VALUES (1); INSERT INTO "F" VALUES (1, '1'), (2, '2');)sql",
     R"(SELECT "X", "Y", typeof("Y") FROM "F" ORDER BY 1)",
     {"1|1|integer", "2|2|integer"}},
    {"StaleForeignKeyDuringRebuild",
     R"sql(CREATE TABLE "Items" ("Id" SMALLINT NOT NULL DEFAULT 0, "Qty" VARCHAR(30), "Quo""te" VARCHAR(20) NOT NULL DEFAULT 'y', "Año" VARCHAR(20) DEFAULT 'y', "Note" BIGINT, CONSTRAINT "PrimaryKey" PRIMARY KEY ("Quo""te"));
           CREATE TABLE "order lines" ("Id" TEXT CONSTRAINT "rule 3" CHECK ("Id" <> 'zz'), "Año" VARCHAR(20), "Note" DOUBLE NOT NULL DEFAULT 1, CONSTRAINT "PrimaryKey" PRIMARY KEY ("Note"), CONSTRAINT "R014" FOREIGN KEY ("Año") REFERENCES "Items" ("Quo""te") ON DELETE CASCADE ON UPDATE CASCADE);
           CREATE TABLE "select" ("Id" DOUBLE NOT NULL DEFAULT 1, "from x" VARCHAR(20), "Año" BIGINT DEFAULT 0, CONSTRAINT "R120" FOREIGN KEY ("Id") REFERENCES "order lines" ("Note"));)sql",
     R"sql(CREATE TABLE "Items" ("Id" SMALLINT NOT NULL DEFAULT 0, "Qty" VARCHAR(30), "Quo""te" VARCHAR(20) NOT NULL DEFAULT 'y', "Año" VARCHAR(20) DEFAULT 'y', "Note" BIGINT, CONSTRAINT "PrimaryKey" PRIMARY KEY ("Quo""te"));
           CREATE TABLE "order lines" ("Id" TEXT NOT NULL CONSTRAINT "rule 3" CHECK ("Id" <> 'zz'), "Año" VARCHAR(20), "Note" DOUBLE DEFAULT 1, CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"), CONSTRAINT "R014" FOREIGN KEY ("Año") REFERENCES "Items" ("Quo""te") ON DELETE CASCADE ON UPDATE CASCADE);
           CREATE TABLE "select" ("Id" TEXT NOT NULL DEFAULT 'y', "from x" VARCHAR(20), "Año" BIGINT DEFAULT 0, CONSTRAINT "R120" FOREIGN KEY ("Id") REFERENCES "order lines" ("Id"));
           CREATE TABLE "Ñandú" ("Id" DOUBLE, "Qty" VARCHAR(30) NOT NULL, "from x" TEXT NOT NULL DEFAULT 'y', "Quo""te" BIGINT, "Año" BIGINT, "Note" BIGINT NOT NULL, CONSTRAINT "PrimaryKey" PRIMARY KEY ("Qty", "from x"));)sql",
     nullptr,
     {}},
    {"RebuiltFieldsKeepTheReferenceOrder",
     R"sql(CREATE TABLE "T" ("A" INT, "B" INT, "C" INT, "D" INT);)sql",
     R"sql(CREATE TABLE "T" ("A" TEXT, "B" INT, "C" TEXT, "D" INT); INSERT INTO "T" VALUES ('1', 2, '3', 4);)sql",
     R"(SELECT * FROM "T")",
     {"1|2|3|4"}},
    {"ShellStyleAgainstItself",
     R"sql(CREATE TABLE c(id integer primary key, name text unique, code varchar(3) not null);
           CREATE TABLE [order items]([item id] int primary key, [cust] int references c(id),
             qty int check (qty > 0), note text default 'none',
             foreign key (qty) references c);
           CREATE INDEX [by note] ON [order items](note);)sql",
     R"sql(CREATE TABLE c(id integer primary key, name text unique, code varchar(3) not null);
           CREATE TABLE [order items]([item id] int primary key, [cust] int references c(id),
             qty int check (qty > 0), note text default 'none',
             foreign key (qty) references c);
           CREATE INDEX [by note] ON [order items](note);
           INSERT INTO c VALUES (1, 'ann', 'A'); INSERT INTO [order items] VALUES (1, 1, 1, 'x');)sql",
     R"(SELECT * FROM "order items")",
     {"1|1|1|x"}},
    {"ShellStyleTargetOfCanonicalReference",
     R"sql(CREATE TABLE "c" ("id" INTEGER PRIMARY KEY, "name" TEXT, "code" VARCHAR(3) NOT NULL);
           CREATE TABLE "order items" ("item id" INT NOT NULL, "cust" INT, "qty" INT, "note" TEXT,
             CONSTRAINT "PrimaryKey" PRIMARY KEY ("item id"),
             CONSTRAINT "ItemsCustomer" FOREIGN KEY ("cust") REFERENCES "c" ("id"));
           CREATE UNIQUE INDEX "ByName" ON "c" ("name");)sql",
     R"sql(CREATE TABLE c(id integer primary key, name text unique, code varchar(3) not null);
           CREATE TABLE [order items]([item id] int primary key, [cust] int references c(id),
             qty int check (qty > 0), note text default 'none');
           INSERT INTO c VALUES (1, 'ann', 'A'), (2, 'bob', 'B');
           INSERT INTO [order items] VALUES (1, 1, 1, 'x'), (2, 2, 5, NULL);)sql",
     R"(SELECT * FROM "order items" ORDER BY 1)",
     {"1|1|1|x", "2|2|5|NULL"}},
};

INSTANTIATE_TEST_SUITE_P(Pairs, ConvergenceTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ConvergenceCase>& info) {
                           // Replaces the default suffix, which is the position in the table. With
                           // names, inserting an entry in the middle leaves the other tests' names
                           // as they were. GoogleTest aborts while registering the tests if two
                           // names are equal or one has a character it doesn't allow.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace dbupdate::engine

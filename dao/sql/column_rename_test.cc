/*
 * Renames b to a name with a blank in it, so that every replaced reference has to come out quoted,
 * beside uses of b that must stay.
 */
#include "dao/sql/column_rename.h"

#include <gtest/gtest.h>

namespace dbupdate::dao {
namespace {

struct RenameCase {
  const char* text;
  bool after_parenthesis;
  const char* expected;
};

TEST(ColumnRenameTest, OnlyReferencesToTheColumnChange) {
  // The quoted capital B shows that case is ignored. In the last two cases the b before the first
  // parenthesis names a constraint or an index.
  const RenameCase cases[] = {
      {"b > 0", false, "\"new b\" > 0"},
      {"\"B\" > 0 AND [b] < 9 AND `b` <> 3", false,
       "\"new b\" > 0 AND \"new b\" < 9 AND \"new b\" <> 3"},
      {"t.b = 'b' /* b */ AND b(1) AND bb = 2", false,
       "t.\"new b\" = 'b' /* b */ AND b(1) AND bb = 2"},
      {"b COLLATE b = 'x'", false, "\"new b\" COLLATE b = 'x'"},
      {"CONSTRAINT b CHECK (b <> '')", true, "CONSTRAINT b CHECK (\"new b\" <> '')"},
      {"CREATE INDEX b ON t (lower(b)) WHERE b > 0", true,
       "CREATE INDEX b ON t (lower(\"new b\")) WHERE \"new b\" > 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RenameColumnReferences(c.text, "b", "new b", c.after_parenthesis), c.expected)
        << c.text;
  }
}

}  // namespace
}  // namespace dbupdate::dao

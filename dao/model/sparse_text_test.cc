#include "dao/model/sparse_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dbupdate::dao {
namespace {

// A CHECK or a collation read from one file and written to another goes
// through copies, moves and assignments: each must keep the text exactly.
TEST(SparseTextTest, ReadsAsTheTextItWasGivenThroughCopiesAndAssignments) {
  const std::vector<std::string> texts = {"", "NOCASE", "length(\"a b\") > 0 AND x <> ''",
                                          std::string(300, 'q')};
  for (const std::string& text : texts) {
    SparseText held = text;
    EXPECT_EQ(held.str(), text);
    EXPECT_EQ(held.empty(), text.empty()) << text;
    SparseText copy = held;
    copy = copy.str() + "!";
    EXPECT_EQ(held.str(), text) << "a copy shares nothing";
    EXPECT_EQ(copy.str(), text + "!");
    SparseText moved = std::move(copy);
    EXPECT_EQ(moved, text + "!");
    moved = held;
    EXPECT_TRUE(moved == held);
    EXPECT_EQ(std::string("(") + held, "(" + text);
    moved = "";
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(moved.str(), "");
  }
}

}  // namespace
}  // namespace dbupdate::dao

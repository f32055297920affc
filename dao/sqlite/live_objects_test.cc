/*
 * Checks that cache entries follow the lifetimes of their objects: released with the last holder,
 * kept for a newer object of the same uid, and harmless once the cache itself is gone.
 */
#include "dao/sqlite/live_objects.h"

#include <gtest/gtest.h>

#include <memory>

namespace dbupdate::dao {
namespace {

struct Member {
  explicit Member(int made_as) : made(made_as) {}
  int made;
};

TEST(LiveObjectsTest, AnObjectIsFoundWhileHeldAndLeavesNoEntryBehind) {
  LiveObjects<Member> objects;
  EXPECT_EQ(objects.Find(7), nullptr);
  auto held = objects.Adopt(7, new Member(1));
  EXPECT_EQ(objects.Find(7), held);
  std::weak_ptr<Member> watched = held;
  EXPECT_EQ(objects.size(), 1u);
  held.reset();
  EXPECT_TRUE(watched.expired());
  EXPECT_EQ(objects.Find(7), nullptr);
  EXPECT_EQ(objects.size(), 0u);
  // Made again, it is a new object and again the only entry.
  held = objects.Adopt(7, new Member(2));
  EXPECT_EQ(objects.Find(7)->made, 2);
  EXPECT_EQ(objects.size(), 1u);
}

TEST(LiveObjectsTest, AnObjectLetGoKeepsTheEntryOfALaterOneOfItsUid) {
  LiveObjects<Member> objects;
  auto first = objects.Adopt(3, new Member(1));
  const auto later = std::make_shared<Member>(2);
  objects.Remember(3, later);
  // Runs the deleter of the first object while entry 3 names the later one. Erasing by uid alone
  // would make the next Find return null.
  first.reset();
  ASSERT_NE(objects.Find(3), nullptr);
  EXPECT_EQ(objects.Find(3)->made, 2);
}

TEST(LiveObjectsTest, AnObjectOutlivingItsCacheIsFreedAlone) {
  std::shared_ptr<Member> kept;
  {
    LiveObjects<Member> objects;
    kept = objects.Adopt(1, new Member(5));
  }
  EXPECT_EQ(kept->made, 5);
  // The deleter can't lock the entries any more, so it frees the object and stops.
  kept.reset();
}

}  // namespace
}  // namespace dbupdate::dao

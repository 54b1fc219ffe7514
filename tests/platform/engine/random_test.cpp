/*
 * Checks that two generators with one seed draw alike, that a range includes both ends, and that
 * forced draws are used first and in order.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/engine/random.hpp"

namespace zoki {
namespace {

TEST(RandomTest, RangeIsClosedAndASeedPlaysTheSameEverywhere) {
  Random a(42);
  Random b(42);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int v = a.Range(1, 5);
    EXPECT_EQ(v, b.Range(1, 5));
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 5);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 5u);  // both ends come up
  EXPECT_EQ(a.Range(7, 7), 7);
}

TEST(RandomTest, ForcedDrawsComeFirstAndAValueOutsideItsRangeIsReported) {
  Random r(1);
  r.Force({20, 51, 0});
  EXPECT_EQ(r.Range(1, 100), 20);
  EXPECT_EQ(r.Range(1, 100), 51);
  EXPECT_TRUE(r.TakeError().empty());
  const int v = r.Range(1, 100);  // 0 does not fit: the generator answers instead
  EXPECT_GE(v, 1);
  const std::string err = r.TakeError();
  EXPECT_NE(err.find("forced draw 0"), std::string::npos) << err;
  EXPECT_NE(err.find("from 1 to 100"), std::string::npos) << err;
  // Taking the error also clears it, so the same misfit is not reported twice.
  EXPECT_TRUE(r.TakeError().empty());
}

}  // namespace
}  // namespace zoki

// tests/scene/random_test.cpp - the game's random draws: our own distributions over the standard's
// exactly specified engine, so a seed gives the same draws in every build (the golden check plays
// them in the gcc, clang and page builds).
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <vector>

#include "platform/core/random.h"

using platform::RandomStream;

TEST(RandomStream, ASeedGivesTheSameDrawsInEveryBuild) {
    RandomStream r(1);
    std::vector<int> ints;
    for (int i = 0; i < 6; ++i) ints.push_back(r.rangeInt(10));
    // The draws of seed 1, as every build makes them: a change here changes every game.
    EXPECT_EQ(ints, (std::vector<int>{8, 2, 0, 6, 4, 9}));
    RandomStream a(42), b(42);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.range(-3, 5), b.range(-3, 5));
}

TEST(RandomStream, RangesReachBothEndsAndStayWithin) {
    RandomStream r(7);
    std::set<int> seen;
    bool floatLow = false, floatHigh = false;
    for (int i = 0; i < 4000; ++i) {
        const int k = r.rangeInt(-2, 3);
        ASSERT_GE(k, -2);
        ASSERT_LE(k, 3);
        seen.insert(k);
        const int n = r.rangeInt(4);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 4);
        const float f = r.range(1, 2);
        ASSERT_GE(f, 1);
        ASSERT_LE(f, 2);
        floatLow = floatLow || f < 1.01f;
        floatHigh = floatHigh || f > 1.99f;
    }
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2, 3}));
    EXPECT_TRUE(floatLow && floatHigh);
    EXPECT_EQ(r.rangeInt(0), 0);
    EXPECT_EQ(r.rangeInt(5, 5), 5);
    EXPECT_EQ(r.rangeInt(5, 2), 5);
    EXPECT_EQ(r.range(3, 3), 3);

    std::vector<int> items(20);
    std::iota(items.begin(), items.end(), 0);
    std::vector<int> shuffled = items;
    r.shuffle(shuffled.begin(), shuffled.end());
    EXPECT_NE(shuffled, items);
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, items);   // the same items, in another order
}

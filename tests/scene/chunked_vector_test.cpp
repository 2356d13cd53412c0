// tests/scene/chunked_vector_test.cpp - the chunked list that holds a crowd's per-object records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/chunked_vector.h"

using platform::ChunkedVector;

namespace {

struct Entry {
    int value = -1;
    std::string label;   // something an entry left behind would show
};

}   // namespace

TEST(ChunkedVector, EntriesStayPutWhileTheListGrows) {
    ChunkedVector<Entry, 4> list;
    Entry& first = list.emplace_back();
    first.value = 7;
    for (int i = 1; i < 11; ++i) list.emplace_back().value = i;
    EXPECT_EQ(&list[0], &first);
    EXPECT_EQ(first.value, 7);
    EXPECT_EQ(list.size(), 11u);
    EXPECT_EQ(list.back().value, 10);
}

TEST(ChunkedVector, EraseKeepsTheOrderAndHandsOutFreshEntriesAfter) {
    ChunkedVector<Entry, 4> list;
    for (int i = 0; i < 10; ++i) {
        Entry& e = list.emplace_back();
        e.value = i;
        e.label = "entry " + std::to_string(i);
    }
    list.eraseIf([](const Entry& e) { return e.value % 3 == 0; });   // 0, 3, 6, 9 go
    ASSERT_EQ(list.size(), 6u);
    std::vector<int> seen;
    list.forEach([&](Entry& e) { seen.push_back(e.value); });
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 4, 5, 7, 8}));
    EXPECT_EQ(list[2].label, "entry 4");
    // The places the removed entries left are as new when handed out again.
    for (int i = 0; i < 4; ++i) {
        const Entry& e = list.emplace_back();
        EXPECT_EQ(e.value, -1);
        EXPECT_TRUE(e.label.empty());
    }
    list.eraseIf([](const Entry&) { return true; });
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.emplace_back().value, -1);
}

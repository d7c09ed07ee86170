/*
 * Exercises TDspHandleTable through adds, removals and iteration, checking after each stage that
 * the count, the lowest free index and the highest used index still agree with the slots. Indices
 * are handed out again after removal, so an old index may later name another entry.
 */
#include <gtest/gtest.h>

#include "DspHandleTable.h"

namespace {
// A negative index ends the walk, which also covers an empty table.
std::vector<std::int32_t> Visit(TDspHandleTable<int>& table) {
    std::vector<std::int32_t> order;
    for (std::int32_t i = table.IterateFirst(); i >= 0; i = table.IterateNext()) order.push_back(i);
    return order;
}
}  // namespace

TEST(DspHandleTable, AddTakesTheLowestFreeIndexAndRemoveTracksTheBounds) {
    TDspHandleTable<int> table(4);
    EXPECT_EQ(table.Add(10), 0);
    EXPECT_EQ(table.Add(11), 1);
    EXPECT_EQ(table.Add(12), 2);
    table.Remove(1);
    EXPECT_EQ(table.GetLowestFree(), 1);
    EXPECT_EQ(table.GetHighestUsed(), 2);
    EXPECT_EQ(Visit(table), (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(table.Add(13), 1);
    EXPECT_EQ(table.GetLowestFree(), 3);
    EXPECT_EQ(table.Add(14), 3);
    EXPECT_EQ(table.Add(15), -1);  // full
    EXPECT_EQ(table.GetCount(), 4);
    EXPECT_EQ(table.Get(1), 13);

    // Removing the highest falls back to the next used index below; an empty table reports 0.
    table.Remove(3);
    table.Remove(2);
    EXPECT_EQ(table.GetHighestUsed(), 1);
    table.Remove(0);
    table.Remove(1);
    // Index 0 in use and an empty table both report 0 here; only the count tells them apart.
    EXPECT_EQ(table.GetHighestUsed(), 0);
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.GetLowestFree(), 0);
    EXPECT_EQ(Visit(table), std::vector<std::int32_t>{});
}

TEST(DspHandleTable, RemovingWhatIsNotThereChangesNothing) {
    TDspHandleTable<int> table(3);
    table.Add(1);
    table.Add(2);
    table.Remove(0);
    // One index below the range, one already removed, one never filled, and two past the capacity
    // of 3.
    for (std::int32_t index : {-1, 0, 2, 3, 100}) table.Remove(index);
    EXPECT_EQ(table.GetCount(), 1);
    EXPECT_EQ(table.GetHighestUsed(), 1);
    EXPECT_EQ(table.GetLowestFree(), 0);
    EXPECT_EQ(table.Get(0), 0);
    EXPECT_EQ(table.Get(-5), 0);
    EXPECT_EQ(table.Get(1), 2);
}

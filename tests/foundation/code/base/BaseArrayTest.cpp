/*
 * Pins the growth, gap insertion, copying and clearing of CBaseArray. The tests compare exact
 * capacities as well as contents, so a changed growth rule fails here even when no element is
 * lost. Values copies an array into a std::vector so that one expectation can check the whole
 * sequence.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "BaseArray.h"

namespace {
struct Item {
    int32_t a;
    int32_t b;
    bool operator==(const Item&) const = default;
};

std::vector<int> Values(const CBaseArray<int>& array) { return {array.begin(), array.end()}; }
}  // namespace

TEST(BaseArray, GrowsBySixteenThenByHalfPlusSixteen) {
    CBaseArray<Item> array;
    EXPECT_EQ(array.GetData(), nullptr);
    EXPECT_EQ(array.GetCapacity(), 0u);
    std::vector<uint32_t> capacities;
    // 41 appends are the fewest that show three capacities: the 17th element no longer fits in 16,
    // the 41st no longer in 40.
    for (int i = 0; i < 41; ++i) {
        array.Append({i, -i});
        if (capacities.empty() || capacities.back() != array.GetCapacity()) capacities.push_back(array.GetCapacity());
    }
    // 16, then max(17, 16·3/2 + 16) = 40, then 40·3/2 + 16 = 76.
    EXPECT_EQ(capacities, (std::vector<uint32_t>{16, 40, 76}));
    ASSERT_EQ(array.GetCount(), 41u);
    for (int i = 0; i < 41; ++i) EXPECT_EQ(array[uint32_t(i)], (Item{i, -i}));
}

TEST(BaseArray, InsertGapMovesTheTailUpInPlaceAndWhenGrowing) {
    CBaseArray<int> array;
    for (int i = 0; i < 5; ++i) array.Append(i);
    // In place (capacity 16): the tail moves up, the gap is the caller's to fill.
    array.InsertGap(2, 3);
    EXPECT_EQ(array.GetCount(), 8u);
    EXPECT_EQ(array.GetCapacity(), 16u);
    array[2] = 20, array[3] = 30, array[4] = 40;
    EXPECT_EQ(Values(array), (std::vector<int>{0, 1, 20, 30, 40, 2, 3, 4}));
    // Growing: the elements before the gap keep their places, those after move up.
    array.InsertGap(1, 10);
    // 8 + 10 = 18 elements exceed the capacity of 16, so this insertion needs a larger block.
    EXPECT_EQ(array.GetCount(), 18u);
    EXPECT_EQ(array.GetCapacity(), 28u);  // max(18, 8·3/2 + 16)
    for (uint32_t i = 1; i < 11; ++i) array[i] = -1;
    EXPECT_EQ(Values(array), (std::vector<int>{0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 20, 30, 40, 2, 3, 4}));
    // At the front and at the end; n = 0 changes nothing.
    array.InsertGap(0, 1);
    array[0] = 7;
    // A position equal to the count is the last one accepted; RejectsAGapBeyondTheCount covers the
    // next one up.
    array.InsertGap(array.GetCount(), 0);
    EXPECT_EQ(array.GetCount(), 19u);
    EXPECT_EQ(array[0], 7);
    EXPECT_EQ(array[18], 4);
}

TEST(BaseArray, RejectsAGapBeyondTheCount) {
    CBaseArray<int> array;
    EXPECT_THROW(array.InsertGap(1, 1), std::out_of_range);
    array.Append(1);
    EXPECT_THROW(array.InsertGap(2, 1), std::out_of_range);
    // In 32 bits 1 + UINT32_MAX wraps to 0, which would seem to fit, so the length has to be
    // refused before the sum is used.
    EXPECT_THROW(array.InsertGap(0, UINT32_MAX), std::length_error);
    EXPECT_EQ(Values(array), std::vector<int>{1});
}

TEST(BaseArray, AppendsAnElementOfItsOwnWhileGrowing) {
    CBaseArray<int> array;
    // Fills the first block of 16 exactly, so that the next append has to reallocate.
    for (int i = 0; i < 16; ++i) array.Append(i + 100);
    array.Append(array[3]);  // reallocates: the source would be freed before the write
    EXPECT_EQ(array[16], 103);
}

TEST(BaseArray, CopiesAreIndependentAndExactlySized) {
    CBaseArray<int> array;
    for (int i = 0; i < 20; ++i) array.Append(i);
    CBaseArray<int> copy(array);
    EXPECT_EQ(Values(copy), Values(array));
    // The source holds its 20 elements in a capacity of 40; the copy takes the count, not the
    // capacity.
    EXPECT_EQ(copy.GetCapacity(), 20u);
    EXPECT_NE(copy.GetData(), array.GetData());
    copy[0] = 99;
    EXPECT_EQ(array[0], 0);

    const CBaseArray<int> empty;
    const CBaseArray<int> emptyCopy(empty);
    EXPECT_EQ(emptyCopy.GetData(), nullptr);

    CBaseArray<int> assigned;
    assigned = array;
    EXPECT_EQ(Values(assigned), Values(array));
    CBaseArray<int> moved(std::move(assigned));
    EXPECT_EQ(Values(moved), Values(array));
    EXPECT_EQ(assigned.GetCount(), 0u);

    // Clearing keeps the block for reuse.
    array.Clear();
    EXPECT_TRUE(array.IsEmpty());
    EXPECT_EQ(array.GetCapacity(), 40u);
}

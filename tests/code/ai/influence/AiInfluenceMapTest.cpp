/*
 * Exercises the strategic map's cell store on tiny grids whose indices can be worked out by hand.
 * Cells are addressed by index, by x and z or by world point, all reaching the same store, and the
 * stream tests compare the written bytes exactly.
 */
#include <stdexcept>
#include <string>

#include "AiInfluenceMapStrategic.h"
#include "AiInfluenceTestKit.h"
#include "BaseMemoryStream.h"

namespace {
std::string AiMapBytes(const CBaseMemoryStreamOutput& out) {
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}
}  // namespace

TEST_F(AiInfluenceTest, CheckedCellOperationsRefuseCellsAndLayersOutsideTheStore) {
    UseGrid(2, 3);
    CAiInfluenceMapStrategic map(CAiInfluenceMapStrategic::KIND_FRIENDLY);
    // On a 2 by 3 grid index 5 is cell (1, 2), as 1 * 3 + 2 = 5. The world point (20, 30) below
    // falls into the same cell.
    map.SetValue(5, 3, 7);
    EXPECT_EQ(map.GetValue(1u, 2u, 3u), 7);
    EXPECT_EQ(map.GetValueAtWorld(20.0f, 30.0f, 3), 7);
    EXPECT_THROW(map.GetValue(2u, 0u, 0u), std::out_of_range);
    EXPECT_THROW(map.GetValue(0u, 0u, 4u), std::out_of_range);
    // Six cells end at index 5, so 6 is the first one refused.
    EXPECT_THROW(map.SetValue(6, 0, 1), std::out_of_range);
    EXPECT_THROW(map.TestBits(6u, 0u, 1), std::out_of_range);
    EXPECT_THROW(map.SetBits(0u, 4u, 1), std::out_of_range);

    map.SetBits(1u, 1u, 3u, 0x4);
    EXPECT_EQ(map.GetValue(1u, 1u, 3u), 0x4);
    map.SetBits(Index(1, 1), 3, 0x1);
    EXPECT_TRUE(map.TestBits(1u, 1u, 3u, 0x5));
    // The cell holds 0x5. Mask 0x6 also asks for bit 0x2, so it fails: all bits must be set, and
    // an empty mask passes.
    EXPECT_FALSE(map.TestBits(Index(1, 1), 3, 0x6));
    EXPECT_TRUE(map.TestBits(Index(0, 0), 3, 0));
}

TEST_F(AiInfluenceTest, AddingSaturatesAndSubtractingStopsAtZero) {
    UseGrid(2, 2);
    CAiInfluenceMapStrategic map(CAiInfluenceMapStrategic::KIND_HOSTILE);
    map.AddSaturating(3, 4, 0xFFF0);
    // 0xFFF0 + 0x0F is exactly 0xFFFF, still without overflow; the next 1 would wrap to 0.
    map.AddSaturating(3, 4, 0x0F);
    EXPECT_EQ(map.GetValue(1u, 1u, 4u), 0xFFFF);
    map.AddSaturating(3, 4, 1);
    EXPECT_EQ(map.GetValue(1u, 1u, 4u), 0xFFFF);
    map.Subtract(3, 4, 0xFFFE);
    EXPECT_EQ(map.GetValue(1u, 1u, 4u), 1);
    map.Subtract(3, 4, 2);  // more than the cell holds
    EXPECT_EQ(map.GetValue(1u, 1u, 4u), 0);
    map.Subtract(2, 4, 1);
    EXPECT_EQ(map.GetValue(1u, 0u, 4u), 0);
}

TEST_F(AiInfluenceTest, ChecksumIsEveryCellOfEveryLayerAs16Bits) {
    UseGrid(1, 2);
    CAiInfluenceMapStrategic map(CAiInfluenceMapStrategic::KIND_FRIENDLY);
    map.SetValue(1, 0, 0x0102);
    map.SetValue(0, 2, 0xA0B0);
    map.SetValue(1, 3, 0xFFFF);
    CBaseMemoryStreamOutput out;
    map.Crc(out);
    // Layer by layer, low byte first: 0x0102 gives 02 01. Four layers of two cells make 16 bytes,
    // and the length is explicit because of the zeros.
    EXPECT_EQ(AiMapBytes(out), std::string("\x00\x00\x02\x01"
                                           "\x00\x00\x00\x00"
                                           "\xB0\xA0\x00\x00"
                                           "\x00\x00\xFF\xFF",
                                           16));
}

TEST_F(AiInfluenceTest, MapOfAnUnknownKindHasNoStore) {
    UseGrid(2, 2);
    CAiInfluenceMapStrategic map(7);
    EXPECT_EQ(map.GetData(), nullptr);
    EXPECT_THROW(map.GetValue(0u, 0u, 0u), std::out_of_range);
    // Unlike the checked read above, the interface read answers 0 instead of throwing.
    EXPECT_EQ(static_cast<const IAiInfluenceMap&>(map).GetValue(0, 0, 0), 0);
    map.Spread(0.4f, 2);
    CBaseMemoryStreamOutput out;
    map.Save(out, 2);
    map.Crc(out);
    // Save and Crc share the stream, so together they wrote this single byte.
    EXPECT_EQ(AiMapBytes(out), std::string("\x01", 1));
}

/*
 * These tests check an undo entry for terrain that holds a value per cell and exchanges it with
 * the map on Apply, so the same entry serves undo and redo in turn. Old values go in first, the
 * map is changed through a grid access and a commit, and then Apply, called directly or through
 * the manager, swaps the two. Each test gets its own empty 64 × 64 map from the fixture, which
 * also records message boxes and counts commits.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "EdUndoRedoManager.h"
#include "EdUndoRedoModifyTerrain.h"
#include "EdUndoRedoTestKit.h"
#include "GdWorldGrid.h"
#include "GeoHeightField.h"

namespace {

class EdUndoRedoTerrainTest : public ::testing::Test, public EdUndoRedoMapFixture {
protected:
    float Height(uint16_t x, uint16_t y) { return World().GetHeightField().GetSample(x, y); }
    uint8_t Type(uint16_t x, uint16_t y) { return World().GetTypes().Get(x, y); }
    // What a stroke tool does per cell: record the old value, then write the new one.
    void Stroke(CEdUndoRedoModifyTerrain& entry, uint16_t x, uint16_t y, float height) {
        // Must come before the write, since Height reads the map as it is now. The final 1 asks
        // for the test whether the cell is already recorded.
        entry.AddHeight(x, y, Height(x, y), 1);
        CGdWorldGrid access;
        World().GetGridAccess(access);
        access.SetHeight(CMatVector2(x, y), height);
        World().Commit(access);
    }
};

TEST_F(EdUndoRedoTerrainTest, AStrokeOverACellTwiceUndoesToTheValueFromBeforeIt) {
    // A value whose bits a float round trip through arithmetic would not keep.
    const float before = std::bit_cast<float>(0x3F8CCCCDu);
    {
        CGdWorldGrid access;
        World().GetGridAccess(access);
        access.SetHeight(CMatVector2(5, 6), before);
        World().Commit(access);
    }
    auto* entry = new CEdUndoRedoModifyTerrain("Undo Terrain modifications");
    Stroke(*entry, 5, 6, 2.0f);
    Stroke(*entry, 7, 6, 3.0f);
    Stroke(*entry, 5, 6, 4.0f);
    // The third stroke meets a cell that is already recorded, so there are two entries, and (5, 6)
    // keeps its first value and not the 2.0 of the first stroke.
    ASSERT_EQ(entry->GetHeightCells().size(), 2u);
    CEdUndoRedoManager::GetInstance().Push(entry);

    // The setup and the strokes committed too; from here on only undo and redo count.
    grid.commits = 0;
    CEdUndoRedoManager::GetInstance().Undo();
    // Compares bit patterns, so even a difference in the last bit fails.
    EXPECT_EQ(std::bit_cast<uint32_t>(Height(5, 6)), 0x3F8CCCCDu);
    EXPECT_EQ(Height(7, 6), 0.0f);
    EXPECT_EQ(grid.commits, 1);
    EXPECT_EQ(entry->GetLabel(), "Redo Terrain modifications");

    CEdUndoRedoManager::GetInstance().Redo();
    EXPECT_EQ(Height(5, 6), 4.0f);
    EXPECT_EQ(Height(7, 6), 3.0f);
    // One commit for the undo and one for the redo, although each changes two cells.
    EXPECT_EQ(grid.commits, 2);
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(EdUndoRedoTerrainTest, TextureIndicesExchangeAndUniquenessIsOnlyTestedWhenAsked) {
    CEdUndoRedoModifyTerrain entry("Undo autotexturer");
    entry.AddTextureIndex(1, 2, 0, 1);
    entry.AddTextureIndex(1, 2, 9, 1);  // the first value stays
    ASSERT_EQ(entry.GetTextureCells().size(), 1u);
    {
        CGdWorldGrid access;
        World().GetGridAccess(access);
        access.SetType(CMatVector2(1, 2), 7);
        World().Commit(access);
    }
    // Writes the recorded 0 and takes the map's 7 into the entry, which the second Apply writes
    // back.
    entry.Apply();
    EXPECT_EQ(Type(1, 2), 0);
    entry.Apply();
    EXPECT_EQ(Type(1, 2), 7);

    // A whole-map operation visits every cell once and passes 0: every cell is recorded.
    CEdUndoRedoModifyTerrain import("Undo load heighmap");
    for (uint16_t y = 0; y < 64; ++y)
        for (uint16_t x = 0; x < 64; ++x) import.AddHeight(x, y, 1.0f, 0);
    import.AddHeight(0, 0, 2.0f, 0);
    // 64 × 64 is 4096, and the repeated (0, 0) makes 4097 because the 0 switches the test for
    // duplicates off.
    EXPECT_EQ(import.GetHeightCells().size(), 64u * 64u + 1u);
    EXPECT_TRUE(import.HasChanges());
    EXPECT_FALSE(CEdUndoRedoModifyTerrain("Undo").HasChanges());
}

TEST_F(EdUndoRedoTerrainTest, CellsOutsideTheGridAreReportedAndSkipped) {
    CEdUndoRedoModifyTerrain entry("Undo Terrain modifications");
    entry.AddHeight(64, 3, 9.0f, 0);  // would wrap onto column 0
    entry.AddHeight(3, 64, 9.0f, 0);
    entry.AddTextureIndex(2, 64, 5, 0);
    entry.AddHeight(1, 1, 6.0f, 0);
    entry.Apply();

    ASSERT_EQ(boxes.Requests().size(), 3u);
    EXPECT_NE(boxes.Requests()[0].text.find("Array indices are out of range! X:64, Y:3"), std::string::npos);
    EXPECT_NE(boxes.Requests()[1].text.find("Array indices are out of range! X:3, Y:64"), std::string::npos);
    EXPECT_NE(boxes.Requests()[2].text.find("Array indices are out of range! X:2, Y:64"), std::string::npos);
    // An index wrapped at 64 would turn (64, 3) into (0, 3) and (3, 64) into (3, 0), so these two
    // cells must be unchanged.
    EXPECT_EQ(Height(0, 3), 0.0f);
    EXPECT_EQ(Height(3, 0), 0.0f);
    EXPECT_EQ(Height(1, 1), 6.0f);  // the cells inside still apply
    // Skipped cells keep their recorded value for the next Apply.
    EXPECT_EQ(entry.GetHeightCells()[0].height, 9.0f);
    EXPECT_EQ(entry.GetTextureCells()[0].value, 5);
}

}  // namespace

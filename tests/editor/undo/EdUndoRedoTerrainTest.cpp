/*
 * Checks the undo entries for terrain heights and textures, block bits and grass, which record
 * single cells instead of whole copies. A tool adds a cell's old value and then writes the new
 * one; Apply swaps the recorded values with those in the world, so applying again brings the edit
 * back. The tests look at how positions become cells, which record wins when a cell is added
 * twice, and what happens to cells outside their map. Commits, message boxes and announcements are
 * counted through the fixture.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "EdUndoRedoBlockbits.h"
#include "EdUndoRedoGrass.h"
#include "EdUndoRedoManager.h"
#include "EdUndoRedoModifyTerrain.h"
#include "EdUndoRedoTestKit.h"
#include "GdWorldGrid.h"
#include "GeoHeightField.h"
#include "VisGrass.h"

namespace {

class EdUndoRedoTerrainTest : public ::testing::Test, public EdUndoRedoMapFixture {
protected:
    float Height(uint16_t x, uint16_t y) { return World().GetHeightField().GetSample(x, y); }
    uint8_t Type(uint16_t x, uint16_t y) { return World().GetTypes().Get(x, y); }
    // What a stroke tool does per cell: record the old value, then write the new one.
    void Stroke(CEdUndoRedoModifyTerrain& entry, uint16_t x, uint16_t y, float height) {
        // The old height has to be read before the write below. The last argument, 1, asks the
        // entry to ignore a cell it already has, since a stroke can cross the same cell
        // repeatedly.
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
    // The old value passed here is 2.0, left by the first stroke. The cell is already recorded, so
    // that value is dropped and `before` remains the one to return to.
    Stroke(*entry, 5, 6, 4.0f);
    ASSERT_EQ(entry->GetHeightCells().size(), 2u);
    CEdUndoRedoManager::GetInstance().Push(entry);

    // The setup and the three strokes have each committed once, so the counter is reset to count
    // the undo alone.
    grid.commits = 0;
    CEdUndoRedoManager::GetInstance().Undo();
    // Compares the bits, since the undo has to return exactly the stored value and not merely one
    // close to it.
    EXPECT_EQ(std::bit_cast<uint32_t>(Height(5, 6)), 0x3F8CCCCDu);
    EXPECT_EQ(Height(7, 6), 0.0f);
    // Both cells go through one grid access, so an undo costs one commit however many cells it
    // restores.
    EXPECT_EQ(grid.commits, 1);
    EXPECT_EQ(entry->GetLabel(), "Redo Terrain modifications");

    CEdUndoRedoManager::GetInstance().Redo();
    EXPECT_EQ(Height(5, 6), 4.0f);
    EXPECT_EQ(Height(7, 6), 3.0f);
    EXPECT_EQ(grid.commits, 2);
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(EdUndoRedoTerrainTest, TextureIndicesExchangeAndUniquenessIsOnlyTestedWhenAsked) {
    CEdUndoRedoModifyTerrain entry("Undo autotexturer");
    // Records 0 as the old type. The first Apply writes that 0 and keeps the 7 it finds, and the
    // second writes the 7 back.
    entry.AddTextureIndex(1, 2, 0, 1);
    entry.AddTextureIndex(1, 2, 9, 1);  // the first value stays
    ASSERT_EQ(entry.GetTextureCells().size(), 1u);
    {
        CGdWorldGrid access;
        World().GetGridAccess(access);
        access.SetType(CMatVector2(1, 2), 7);
        World().Commit(access);
    }
    entry.Apply();
    EXPECT_EQ(Type(1, 2), 0);
    entry.Apply();
    EXPECT_EQ(Type(1, 2), 7);

    // A whole-map operation visits every cell once and passes 0: every cell is recorded.
    CEdUndoRedoModifyTerrain import("Undo load heighmap");
    for (uint16_t y = 0; y < 64; ++y)
        for (uint16_t x = 0; x < 64; ++x) import.AddHeight(x, y, 1.0f, 0);
    import.AddHeight(0, 0, 2.0f, 0);
    // 64 × 64 cells make 4096, and the repeated (0, 0) is the one on top: with 0 as last argument
    // no search for duplicates takes place.
    EXPECT_EQ(import.GetHeightCells().size(), 64u * 64u + 1u);
    EXPECT_TRUE(import.HasChanges());
    EXPECT_FALSE(CEdUndoRedoModifyTerrain("Undo").HasChanges());
}

TEST_F(EdUndoRedoTerrainTest, CellsOutsideTheGridAreReportedAndSkipped) {
    CEdUndoRedoModifyTerrain entry("Undo Terrain modifications");
    // The grid is 64 cells wide, so 63 is the last valid index. The cell is accepted here and its
    // range is tested only in Apply.
    entry.AddHeight(64, 3, 9.0f, 0);  // would wrap onto column 0
    entry.AddHeight(3, 64, 9.0f, 0);
    entry.AddTextureIndex(2, 64, 5, 0);
    entry.AddHeight(1, 1, 6.0f, 0);
    entry.Apply();

    // One message for each bad cell, the two heights before the texture.
    ASSERT_EQ(boxes.Requests().size(), 3u);
    EXPECT_NE(boxes.Requests()[0].text.find("Array indices are out of range! X:64, Y:3"), std::string::npos);
    EXPECT_NE(boxes.Requests()[1].text.find("Array indices are out of range! X:3, Y:64"), std::string::npos);
    EXPECT_NE(boxes.Requests()[2].text.find("Array indices are out of range! X:2, Y:64"), std::string::npos);
    // These two are the cells the bad indices would have hit if they had wrapped; both must still
    // be untouched.
    EXPECT_EQ(Height(0, 3), 0.0f);
    EXPECT_EQ(Height(3, 0), 0.0f);
    EXPECT_EQ(Height(1, 1), 6.0f);  // the cells inside still apply
    // Skipped cells keep their recorded value for the next Apply.
    EXPECT_EQ(entry.GetHeightCells()[0].height, 9.0f);
    EXPECT_EQ(entry.GetTextureCells()[0].value, 5);
}

}  // namespace

namespace {

// The last argument of AddCell tells what the edit did to the bit: 1 set it, 0 cleared it. Apply
// does the opposite and flips the stored value, and Redo carries out the edit again.
TEST_F(EdUndoRedoTerrainTest, BlockBitsUndoWhatTheEditDidAndRedoIt) {
    CEdUndoRedoBlockbits entry("Undo Blockbits modifications");
    // The tool records, then sets; a second record of the cell (another bit) is dropped.
    entry.AddCell(3.7f, 4.2f, CGdWorld::FLAG_BLOCK, 1);
    World().SetWorldFlags(CMatVector2(3, 4), CGdWorld::FLAG_BLOCK);
    entry.AddCell(3.1f, 4.9f, CGdWorld::FLAG_WATER_BLOCK, 1);
    entry.AddCell(5, 5, CGdWorld::FLAG_BLOCK, 0);  // this edit cleared a bit that was set
    World().SetWorldFlags(CMatVector2(5, 5), CGdWorld::FLAG_BLOCK);
    World().ClearWorldFlags(CMatVector2(5, 5), CGdWorld::FLAG_BLOCK);
    // A position left of the map names no cell; narrowed as it stands it would alias onto column 5.
    entry.AddCell(-65531.0f, 4.0f, CGdWorld::FLAG_BLOCK, 0);
    ASSERT_EQ(entry.GetCells().size(), 3u);

    entry.Apply();
    EXPECT_FALSE(World().HasBlockBits(CMatVector2(5, 4), 0xFF));
    EXPECT_FALSE(World().HasBlockBits(CMatVector2(3, 4), 0xFF));
    // This edit had cleared the bit, so undoing it sets the bit again.
    EXPECT_TRUE(World().HasBlockBits(CMatVector2(5, 5), CGdWorld::FLAG_BLOCK));
    // The merged map has to follow the flags in both directions: cleared for (3, 4), set for (5,
    // 5).
    EXPECT_FALSE(World().GetBlockMerged().Get(3, 4));
    EXPECT_TRUE(World().GetBlockMerged().Get(5, 5));
    EXPECT_EQ(entry.GetCells()[0].set, 0u);

    entry.Redo();
    EXPECT_TRUE(World().HasBlockBits(CMatVector2(3, 4), CGdWorld::FLAG_BLOCK));
    EXPECT_FALSE(World().HasBlockBits(CMatVector2(5, 5), CGdWorld::FLAG_BLOCK));
    EXPECT_EQ(entry.GetCells()[0].set, 1u);
}

// Records a grass visual's calls.
class CRecordingGrass : public IVisGrass {
public:
    // Installs itself as the grass visual for as long as it exists, so a test creates it just
    // before the calls it wants to see.
    CRecordingGrass() { IVisGrass::Set(this); }
    ~CRecordingGrass() override { IVisGrass::Set(nullptr); }
    void RebuildLayer(uint32_t layer) override { rebuilt.push_back(layer); }
    void RefreshLayers() override { ++refreshes; }
    std::vector<uint32_t> rebuilt;
    int refreshes = 0;
};

TEST_F(EdUndoRedoTerrainTest, GrassCellsExchangeAndTheFirstRecordOfADensityCellWins) {
    CGdGrass& grass = World().GetGrass();
    CEdUndoRedoGrass entry("Undo grass modifications");
    // Two edits of different layers in density cell (2, 1): stencil cells 8 … 11, 4 … 7.
    entry.AddDensityCell(9.5f, 4.0f, 0, 0);
    grass.SetDensity(0, 2, 1, 200);
    // A density cell spans 4 × 4 stencil cells: 11.0 / 4 gives 2 and 7.9 / 4 gives 1, the same
    // cell as before. The layer is not part of the comparison, so this record is dropped and layer
    // 1 keeps its 100 through the undo.
    entry.AddDensityCell(11.0f, 7.9f, 1, 0);
    grass.SetDensity(1, 2, 1, 100);
    // Bit cells use the stencil's own resolution, so 6.6 means column 6 and nothing is divided by
    // 4. The second record of (6, 2) below is dropped, and the 1 stays.
    entry.AddBitCell(6.6f, 2.0f, 1);
    grass.SetStencilBit(6, 2, false);
    entry.AddBitCell(6.0f, 2.5f, 0);
    ASSERT_EQ(entry.GetDensityCells().size(), 1u);
    ASSERT_EQ(entry.GetBitCells().size(), 1u);

    CRecordingGrass visual;
    entry.Apply();
    EXPECT_EQ(grass.GetDensityMap(0).At(2, 1), 0);
    EXPECT_EQ(grass.GetDensityMap(1).At(2, 1), 100);  // the second edit was not recorded
    EXPECT_TRUE(grass.GetStencil().Get(6, 2));
    EXPECT_EQ(grid.commits, 1);
    EXPECT_EQ(visual.refreshes, 1);  // also without a stored layer
    EXPECT_TRUE(grassLayers.empty());

    // The first Apply left 200 and the cleared bit in the entry, so this one restores the edited
    // state.
    entry.Apply();
    EXPECT_EQ(grass.GetDensityMap(0).At(2, 1), 200);
    EXPECT_FALSE(grass.GetStencil().Get(6, 2));
}

TEST_F(EdUndoRedoTerrainTest, StoredLayersSwapAndOnlyANewTextureRebuildsTheLayer) {
    CGdGrass& grass = World().GetGrass();
    const CGdGrass::SGrassLayer original = grass.GetLayer(1);
    CGdGrass::SGrassLayer wider = original;
    wider.Width = 5.0f;

    CEdUndoRedoGrass entry("Undo grass modifications");
    entry.StoreLayer(1);
    grass.SetLayer(wider, 1);
    entry.StoreLayer(1);  // replaces the first copy: undo goes back to `wider`
    CGdGrass::SGrassLayer retextured = wider;
    retextured.BladeTextureFilename = "base/gfx/common/grass02.dds";
    grass.SetLayer(retextured, 1);
    // Layer 3 is not stored, so the entry still holds layer 1 alone.
    entry.StoreLayer(3);
    ASSERT_EQ(entry.GetLayers().size(), 1u);

    CRecordingGrass visual;
    entry.Apply();
    EXPECT_EQ(grass.GetLayer(1), wider);
    // `retextured` and `wider` name different blade textures, so the exchange has to rebuild layer
    // 1.
    EXPECT_EQ(visual.rebuilt, std::vector<uint32_t>{1});
    EXPECT_EQ(grassLayers, std::vector<u32>{1});

    // Back and forth between `wider` and a record with the same texture: no rebuild.
    CEdUndoRedoGrass look("Undo grass modifications");
    look.StoreLayer(1);
    // `wider` was copied from `original` and differs only in width, so swapping these two leaves
    // the texture alone.
    grass.SetLayer(original, 1);
    visual.rebuilt.clear();
    grassLayers.clear();
    look.Apply();
    EXPECT_EQ(grass.GetLayer(1), wider);
    EXPECT_TRUE(visual.rebuilt.empty());
    // The layer change is announced even when no rebuild is needed.
    EXPECT_EQ(grassLayers, std::vector<u32>{1});
    // `refreshes` was not cleared along with the lists, so this counts one refresh for each of the
    // two applies.
    EXPECT_EQ(visual.refreshes, 2);
}

TEST_F(EdUndoRedoTerrainTest, ADensityCellOutsideItsMapOrOfLayerThreeIsReportedAndSkipped) {
    CGdGrass& grass = World().GetGrass();
    CEdUndoRedoGrass entry("Undo grass smoothing");
    // 64 / 4 is 16, one past the last column, 15.
    entry.AddDensityCell(64.0f, 0.0f, 0, 9);  // density cell (16, 0) of a 16 × 16 map
    entry.AddDensityCell(0.0f, 0.0f, 3, 9);
    // The only valid record: 4 / 4 puts it at cell (1, 0) of layer 2, where the 9 must arrive
    // despite the two failures before it.
    entry.AddDensityCell(4.0f, 0.0f, 2, 9);
    const CGdGrass before = grass;
    entry.Apply();

    ASSERT_EQ(boxes.Requests().size(), 2u);
    EXPECT_NE(boxes.Requests()[0].text.find("Array indices are out of range! X:16, Y:0"), std::string::npos);
    EXPECT_NE(boxes.Requests()[1].text.find("CGdGrass::GetDensityMap"), std::string::npos);
    EXPECT_EQ(grass.GetDensityMap(2).At(1, 0), 9);
    // Layer 2 is left out because the valid record changes it; the other two must equal the copy
    // taken before the Apply.
    for (uint32_t layer = 0; layer < 2; ++layer) EXPECT_EQ(grass.GetDensityMap(layer), before.GetDensityMap(layer));
    // Both skipped records still hold the density they were given, so nothing was exchanged for
    // them.
    EXPECT_EQ(entry.GetDensityCells()[0].density, 9);
    EXPECT_EQ(entry.GetDensityCells()[1].density, 9);
}

}  // namespace

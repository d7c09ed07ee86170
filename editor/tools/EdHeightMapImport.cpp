/*
 * Turns the red channel of a picture into terrain heights. Each cell's old height goes into the
 * undo entry and its new one into a grid, which is committed to the world once, after the loop.
 */
#include "EdHeightMapImport.h"

#include "EdImageLoader.h"
#include "EdUndoRedoModifyTerrain.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "GeoHeightField.h"

std::unique_ptr<CEdUndoRedoModifyTerrain> EdImportHeightMap(const CEdImage& picture, int factor,
                                                            CGdWorld& world) {
    const uint32_t sizeX = world.GetWorldSizeX(), sizeZ = world.GetWorldSizeY();
    const CGeoHeightField& heights = world.GetHeightField();
    // Checked before the grid is fetched, so a refusal leaves the world untouched.
    if (picture.GetWidth() != sizeX || picture.GetHeight() != sizeZ || heights.IsEmpty()) return nullptr;
    auto entry = std::make_unique<CEdUndoRedoModifyTerrain>("Undo load heighmap");
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    for (uint32_t c = 0; c < sizeX; ++c) {
        for (uint32_t r = 0; r < sizeZ; ++r) {
            // Flips the rows: with sizeZ 4, picture row 0 lands on cell row 3 and picture row 3 on
            // cell row 0.
            const uint32_t z = sizeZ - 1 - r;
            entry->AddHeight(uint16_t(c), uint16_t(z), heights.GetSample(c, z), 0);
            const int red = picture.GetPixel(c, r)[0];
            // Factor 50 and red 200 give 10000 × 0.01 = 100.
            grid.SetHeight(CMatVector2(float(c), float(z)), float(factor * red) * 0.01f);
        }
    }
    world.Commit(grid);
    return entry;
}

#pragma once

// Buildings standing on footprints: a test database with a 2 × 2 square model and a thin strip model, a
// world of 64 × 64 cells, and the recording path manager and job chains of the figure tests.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "FmtBlobWriter.h"
#include "FmtDrsFile.h"
#include "GdBuilding.h"
#include "GdBuildingFootprint.h"
#include "GdFigureTestKit.h"
#include "GdGrass.h"
#include "GdPlayerServices.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "GeoHeightField.h"
#include "MatVector2.h"
#include "ResMeshCache.h"

namespace footprint_test {
enum : uint16_t {
    kHall = 131,    // RTS main building, square model, costs 300 of good 1 and 1 of good 2, work 200
    kTower = 138,   // RTS, square model, free
    kBare = 120,    // RTS without a model
    kHut = 83,      // NPC, square model
    kStrip = 84,    // NPC, strip model over fine cells 5..7 of row 10 when placed at (35, 0, 35)
};
enum : uint16_t {
    kWorldCells = 128,
};

// A flat quad between the two corners (local x and z), as a collision shape.
// With `workPlace`, one work locator 3 units in front (−z).
std::string QuadDrs(float x0, float z0, float x1, float z1, bool workPlace = false);

FmtBuildingBase Base(uint16_t id, const std::string& model);

std::string Rts(const FmtBuildingBase& base, std::vector<FmtCost> costs = {}, uint32_t work = 0);

// The race's main building is the hall.
class HallRules : public IGdAiRules {
public:
    uint16_t AiRaceMainBuildingType(uint32_t) const override;
    uint16_t AiRaceStoneBuildingType(uint32_t) const override;
    uint32_t AiResourceKindOfBuilding(uint16_t, uint32_t) const override;
    uint16_t stone = 0;
};

// Free places come from a function (none while it is unset); every search is noted with its distance band
// (minimum, maximum), ring step and rectangle.
class PlacingJobs : public RecordingJobs {
public:
    bool FindFreePosition(const CMatVector2& centre, const CMatVector2& distance, float step,
                          uint8_t sizeClass, bool, const CPathRect* rect, CMatVector2& out) override;
    struct SSearch {
        CMatVector2 centre;
        CMatVector2 distance;
        float step;
        uint8_t sizeClass;
        const CPathRect* rect;
    };
    std::vector<SSearch> searches;
    std::function<bool(const CMatVector2&, uint8_t, const CPathRect*, CMatVector2&)> free;
};

class FootprintTest : public FigureTest {
protected:
    std::vector<FmtResChunk> Tables() override;
    void SetUp() override;
    void TearDown() override;

    const CGeoMesh* Shape(uint16_t type, bool npc = false);
    float HeightAt(int x, int z) const;
    void SetAllHeights(float value);
    void SetHeight(int x, int z, float value);
    void GrowGrassEverywhere();
    bool Grass(int x, int z) const;
    CGdPlayer* Player(uint32_t type = 0);

    CGdWorld* world = nullptr;
    PlacingJobs placing;
};

// Spans of `count` cells from `first` in rows `row0`..`row1`.
std::vector<SGeoSpan> Rows(int32_t row0, int32_t row1, int32_t first, int32_t count);

// The cells (column, row) the spans cover.
std::set<std::pair<int32_t, int32_t>> Cells(const std::vector<SGeoSpan>& spans);
}  // namespace footprint_test

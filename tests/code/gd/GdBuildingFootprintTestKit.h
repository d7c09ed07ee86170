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
inline std::string QuadDrs(float x0, float z0, float x1, float z1, bool workPlace = false) {
    const std::string mesh =
        FmtGeoMeshBlob({0, 1, 2, 0, 2, 3}, {{x0, 0, z0, 0}, {x1, 0, z0, 0}, {x1, 0, z1, 0}, {x0, 0, z1, 0}});
    std::vector<FmtCnkTreeNode> nodes = {{"CGeoMesh", mesh, 0, {{"collisionShape", mesh, 0, {}}}}};
    if (workPlace) {
        FmtLocator locator;
        locator.type = 4;
        locator.transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -3};
        nodes.push_back({"CGdLocatorList", FmtLocatorListBlob(2, {locator}), 0, {}});
    }
    return FmtWriteCnkTree(nodes);
}

inline FmtBuildingBase Base(uint16_t id, const std::string& model) {
    FmtBuildingBase base;
    base.id = id;
    base.health = 100;
    base.armour = 1;
    base.entityByte = 3;
    if (!model.empty()) base.models = {{0, 1, 0, model, ""}};
    return base;
}

inline std::string Rts(const FmtBuildingBase& base, std::vector<FmtCost> costs = {}, uint32_t work = 0) {
    FmtBuildingRTSPart part;
    part.costs = std::move(costs);
    part.buildTotal = work;
    return FmtBlob(base, part);
}

// The race's main building is the hall.
class HallRules : public IGdAiRules {
public:
    uint16_t AiRaceMainBuildingType(uint32_t) const override { return kHall; }
    uint16_t AiRaceStoneBuildingType(uint32_t) const override { return stone; }
    uint32_t AiResourceKindOfBuilding(uint16_t, uint32_t) const override { return 0; }
    uint16_t stone = 0;
};

// Free places come from a function (none while it is unset); every search is noted with its distance band
// (minimum, maximum), ring step and rectangle.
class PlacingJobs : public RecordingJobs {
public:
    bool FindFreePosition(const CMatVector2& centre, const CMatVector2& distance, float step, uint8_t sizeClass, bool,
                          const CPathRect* rect, CMatVector2& out) override {
        searches.push_back({centre, distance, step, sizeClass, rect});
        if (!free) return false;
        return free(centre, sizeClass, rect, out);
    }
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
    std::vector<FmtResChunk> Tables() override {
        Write("square.drs", QuadDrs(-1.0f, -1.0f, 1.0f, 1.0f, true));
        Write("strip.drs", QuadDrs(-31.4f, -27.95f, -29.5f, -27.4f));
        const std::string square = (dir.Path() / "square").string();
        const std::string strip = (dir.Path() / "strip").string();
        std::vector<FmtResChunk> tables = FigureTables();
        const std::string npc = std::string(1, '\x01');
        tables.push_back(ResChunk(9007, 2, {FmtBlob(Base(kHut, square)) + npc, FmtBlob(Base(kStrip, strip)) + npc}));
        tables.push_back(ResChunk(9008, 4, {Rts(Base(kHall, square), {{1, 300}, {2, 1}}, 200),
                                            Rts(Base(kTower, square)), Rts(Base(kBare, ""))}));
        return tables;
    }
    void SetUp() override {
        FigureTest::SetUp();
        IGdJobs::Set(&placing);
        world = new CGdWorld(kWorldCells, kWorldCells);
        Admin().AddEntity(world);
    }
    void TearDown() override {
        FigureTest::TearDown();
        IGdAiRules::Set(nullptr);
        CResMeshCache::DestroyTheInstance();
    }

    const CGeoMesh* Shape(uint16_t type, bool npc = false) {
        const CResBuildingBase& record =
            npc ? static_cast<const CResBuildingBase&>(Db().BuildingGetNPC(type)) : Db().BuildingGetRTS(type);
        return record.GetModelList().GetCollisionShape();
    }
    float HeightAt(int x, int z) const { return world->GetHeightField().GetSample(uint32_t(x), uint32_t(z)); }
    void SetAllHeights(float value) {
        CGdWorldGrid grid;
        world->GetGridAccess(grid);
        for (int z = 0; z < kWorldCells; ++z)
            for (int x = 0; x < kWorldCells; ++x) grid.SetHeight(CMatVector2(float(x), float(z)), value);
        world->Commit(grid);
    }
    void SetHeight(int x, int z, float value) {
        CGdWorldGrid grid;
        world->GetGridAccess(grid);
        grid.SetHeight(CMatVector2(float(x), float(z)), value);
        world->Commit(grid);
    }
    void GrowGrassEverywhere() {
        CGdWorldGrid grid;
        world->GetGridAccess(grid);
        for (int z = 0; z < kWorldCells; ++z)
            for (int x = 0; x < kWorldCells; ++x) grid.SetGrassBit(CMatVector2(float(x), float(z)), 1);
        world->Commit(grid);
    }
    bool Grass(int x, int z) const { return world->GetGrass().GetStencil().Get(uint32_t(x), uint32_t(z)); }
    CGdPlayer* Player(uint32_t type = 0) {
        CGdPlayer* player = NewPlayer(1, type);
        return player;
    }

    CGdWorld* world = nullptr;
    PlacingJobs placing;
};

// Spans of `count` cells from `first` in rows `row0`..`row1`.
inline std::vector<SGeoSpan> Rows(int32_t row0, int32_t row1, int32_t first, int32_t count) {
    std::vector<SGeoSpan> spans;
    for (int32_t row = row0; row <= row1; ++row) spans.push_back({row, first, count});
    return spans;
}

// The cells (column, row) the spans cover.
inline std::set<std::pair<int32_t, int32_t>> Cells(const std::vector<SGeoSpan>& spans) {
    std::set<std::pair<int32_t, int32_t>> cells;
    for (const SGeoSpan& span : spans)
        for (int32_t i = 0; i < span.count; ++i) cells.insert({span.first + i, span.row});
    return cells;
}
}  // namespace footprint_test

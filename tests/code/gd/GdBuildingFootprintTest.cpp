#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "GdBuildingFootprintTestKit.h"
#include "GdEntityArea.h"
#include "GdEntityQuery.h"
#include "GeoAABox.h"

using namespace footprint_test;

TEST(BuildingFootprintDilate, GrowsEachSpanAndMergesOnlyTouchingOnes) {
    struct SCase {
        const char* name;
        std::vector<SGeoSpan> in;
        int32_t margin;
        std::vector<SGeoSpan> out;
    };
    const std::vector<SCase> cases = {
        {"one span", {{10, 20, 4}}, 1, {{9, 19, 6}, {10, 19, 6}, {11, 19, 6}}},
        {"apart", {{0, 0, 2}, {0, 5, 2}}, 1,
         {{-1, -1, 4}, {-1, 4, 4}, {0, -1, 4}, {0, 4, 4}, {1, -1, 4}, {1, 4, 4}}},
        {"touching", {{0, 0, 2}, {0, 4, 2}}, 1, {{-1, -1, 8}, {0, -1, 8}, {1, -1, 8}}},
        {"empty spans are skipped", {{3, 3, 0}}, 2, {}},
        // A widened span is not merged again with a later span of its row.
        {"widened spans stay apart", {{0, 0, 1}, {0, 3, 2}, {0, 1, 3}}, 0, {{0, 0, 4}, {0, 3, 2}}},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(CGdBuildingFootprint::Dilate(c.in, c.margin), c.out) << c.name;
    }
}

TEST_F(FootprintTest, FootprintsComeFromShapeAndAngleAndMoveByWholeCells) {
    CGdBuildingFootprint footprint(false);
    footprint.SetShape(Shape(kTower));
    footprint.SetTransform(CMatVector3(35.0f, 0.0f, 35.0f), 0.0f);
    // World 34..36 on both axes: fine cells 48..51, drawn triangle by triangle.
    EXPECT_EQ(Cells(footprint.GetFootprint()), Cells(Rows(48, 51, 48, 4)));
    EXPECT_EQ(footprint.GetFootprint().size(), 8u);
    EXPECT_EQ(Cells(footprint.GetFootprintMargin1()), Cells(Rows(47, 52, 47, 6)));
    EXPECT_EQ(Cells(footprint.GetFootprintMargin3()), Cells(Rows(45, 54, 45, 10)));

    // Offsets truncate toward zero. A position no map reaches lands far off every map, where spans added to
    // the offsets still fit 32 bits.
    const float kInf = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<float, int32_t>> offsets = {
        {35.6f, 0},         {36.5f, 2},           {34.9f, 0},
        {33.0f, -2},        {1.0e9f, 1428571449}, {std::nanf(""), 2000000000},
        {kInf, 2000000000}, {-kInf, -2000000000}, {3.0e38f, 2000000000}};
    for (const auto& [x, offset] : offsets) {
        footprint.SetTransform(CMatVector3(x, 9.0f, x), 0.0f);
        EXPECT_EQ(footprint.GetOffsetX(), offset) << x;
        EXPECT_EQ(footprint.GetOffsetZ(), offset) << x;
    }
    footprint.GetFootprintMargin3();
    EXPECT_EQ(footprint.GetRasterCount(), 1u);  // moves with the same angle reuse the spans
    footprint.SetTransform(CMatVector3(35.0f, 0.0f, 35.0f), 0.5f);
    footprint.GetFootprint();
    EXPECT_EQ(footprint.GetRasterCount(), 2u);
    footprint.SetShape(Shape(kTower));
    footprint.SetTransform(CMatVector3(35.0f, 0.0f, 35.0f), 0.5f);
    footprint.GetFootprint();
    EXPECT_EQ(footprint.GetRasterCount(), 3u);  // a new shape rasterises again
}

TEST_F(FootprintTest, QueryBoxCoversTheGrownFootprintAtItsPlace) {
    CGdBuildingFootprint footprint(false);
    footprint.SetShape(Shape(kTower));
    footprint.SetTransform(CMatVector3(36.5f, 0.0f, 35.0f), 0.0f);  // two cells to the right
    CGeoAABox box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    uint64_t mask = 0;
    footprint.GetQueryBox(box, mask);
    EXPECT_FLOAT_EQ(box.min.x, 0.7f * 49);
    EXPECT_FLOAT_EQ(box.max.x, 0.7f * 55);
    EXPECT_FLOAT_EQ(box.min.z, 0.7f * 47);
    EXPECT_FLOAT_EQ(box.max.z, 0.7f * 53);
    EXPECT_FLOAT_EQ(box.min.y, 0.0f);
    EXPECT_FLOAT_EQ(box.max.y, 655.35f);
    EXPECT_EQ(mask, 0x2Au);

    // No shape: nothing covered, the box stays; computer players also look for no-build areas.
    CGdBuildingFootprint empty(true);
    empty.SetShape(nullptr);
    empty.SetTransform(CMatVector3(35.0f, 0.0f, 35.0f), 0.0f);
    CGeoAABox unit(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    empty.GetQueryBox(unit, mask);
    EXPECT_EQ(unit, CGeoAABox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(mask, 0x20002Au);
}

TEST_F(FootprintTest, EntitiesOnTheGrownFootprintAreJudgedAtTheFirstSpanTheyMeet) {
    auto placed = [this](uint32_t category, float x, float z) {
        auto* entity = new TestPlaced(category, CMatVector3(x, 0.0f, z));
        entity->SetBoundingBox(CGeoAABox(-0.2f, 0.0f, -0.2f, 0.2f, 1.0f, 0.2f));
        Admin().AddEntity(entity);
        return entity;
    };
    TestPlaced* inside = placed(CGdEntity::CATEGORY_FIGURE, 35.0f, 35.0f);
    TestPlaced* onMargin = placed(CGdEntity::CATEGORY_OBJECT, 33.1f, 35.0f);  // cell 47 only
    TestPlaced* resource = placed(CGdEntity::CATEGORY_RESOURCE_OBJECT, 36.0f, 34.0f);
    placed(CGdEntity::CATEGORY_FIGURE, 32.5f, 35.0f);   // beyond the margin (cell 46)
    placed(CGdEntity::CATEGORY_BUILDING, 35.0f, 35.0f);  // not a category the site cares about

    // A no-build area whose sphere reaches row 48 but not row 47: a box over both rows leaves it out, a
    // box over row 48 alone lets it in.
    auto* wide = new CGdEntityAreaNoBuild(CMatVector3(35.0f, 0.0f, 34.0f), 0.2f);
    Admin().AddEntity(wide);
    wide->SetBoundingBox(CGeoAABox(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f));
    auto* tight = new CGdEntityAreaNoBuild(CMatVector3(35.5f, 0.0f, 34.0f), 0.2f);
    Admin().AddEntity(tight);

    for (bool noBuild : {false, true}) {
        CGdBuildingFootprint footprint(noBuild);
        footprint.SetShape(Shape(kTower));
        footprint.SetTransform(CMatVector3(35.0f, 0.0f, 35.0f), 0.0f);
        CGeoAABox box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
        uint64_t mask = 0;
        footprint.GetQueryBox(box, mask);
        CGdEntityQuery query(box, CGdEntityQuery::kAllCategories);
        std::vector<CGdEntityPositioned*> expected = {inside, onMargin, resource};
        if (noBuild) expected.push_back(tight);
        std::vector<CGdEntityPositioned*> found = footprint.GetEntitiesInFootprint(query);
        if (!noBuild) std::erase(found, tight);  // the query mask of a human placement never asks for it
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << noBuild;
    }
}

TEST_F(FootprintTest, LevelGroundSetsTheVisitedSamplesToTheirAverage) {
    SetAllHeights(10.0f);
    SetHeight(3, 5, 2.0f);
    SetHeight(4, 5, 6.0f);
    // The strip covers fine cells 5..7 of row 10: samples 3 and 4 of row 5.
    CGdBuildingFootprint::LevelGroundForModel(Db().BuildingGetNPC(kStrip).GetModelList(),
                                              CMatVector3(35.0f, 0.0f, 35.0f), 0.0f, true);
    EXPECT_FLOAT_EQ(HeightAt(3, 5), 4.0f);
    EXPECT_FLOAT_EQ(HeightAt(4, 5), 4.0f);
    EXPECT_FLOAT_EQ(HeightAt(2, 5), 10.0f);
    EXPECT_FLOAT_EQ(HeightAt(5, 5), 10.0f);
    EXPECT_FLOAT_EQ(HeightAt(3, 4), 10.0f);

    // Without bare the grown footprint (fine cells 4..8 of rows 9..11) is levelled: samples 2..4 of rows 5
    // (reached from rows 9 and 10, so counted twice) and 6.
    SetAllHeights(10.0f);
    SetHeight(3, 5, 1.0f);
    CGdBuildingFootprint::LevelGroundForModel(Db().BuildingGetNPC(kStrip).GetModelList(),
                                              CMatVector3(35.0f, 0.0f, 35.0f), 0.0f, false);
    for (int x = 2; x <= 4; ++x) {
        EXPECT_FLOAT_EQ(HeightAt(x, 5), 72.0f / 9.0f) << x;
        EXPECT_FLOAT_EQ(HeightAt(x, 6), 72.0f / 9.0f) << x;
    }
    EXPECT_FLOAT_EQ(HeightAt(5, 5), 10.0f);

    // A model without a shape covers nothing and levels nothing.
    SetAllHeights(10.0f);
    SetHeight(0, 0, 3.0f);
    CGdBuildingFootprint::LevelGroundForModel(Db().BuildingGetRTS(kBare).GetModelList(),
                                              CMatVector3(0.0f, 0.0f, 0.0f), 0.0f, true);
    EXPECT_FLOAT_EQ(HeightAt(0, 0), 3.0f);
}

namespace {
// The map record of a finished RTS building at (x, z), version 7.
std::string MapBuilding(uint16_t type, float x, float z, bool flatten) {
    FmtBlobWriter w;
    w.U32(CGdEntity::CATEGORY_BUILDING).U32(0).U8(2).U16(0);
    w.U8(9).F32(x).F32(0.0f).F32(z).F32(x).F32(0.0f).F32(z).F32(0.0f).F32(0.0f).F32(0.0f);
    w.U8(7).U16(type).U8(1).U16(1).U32(0).U8(1).U8(flatten ? 1 : 0).U8(0).U16(0);
    return w.Data();
}

CGdBuilding* ReadBuilding(uint16_t type, float x, float z, bool flatten) {
    const std::string bytes = MapBuilding(type, x, z, flatten);
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    return dynamic_cast<CGdBuilding*>(IGdEntityFactory::Get().CreateFromStream(in, 1, nullptr, false));
}
}  // namespace

TEST_F(FootprintTest, LoadedBuildingsStandOnLevelGroundWithoutGrass) {
    SetAllHeights(10.0f);
    SetHeight(25, 25, 16.0f);
    SetHeight(17, 17, 4.0f);
    GrowGrassEverywhere();
    for (const auto& [x, flatten] : {std::pair{35.0f, false}, std::pair{0.0f, true}}) {
        ASSERT_NE(ReadBuilding(kTower, x, x, flatten), nullptr);
    }
    // The grass goes as each building is read, the ground is levelled once all are.
    EXPECT_FALSE(Grass(25, 25));
    EXPECT_EQ(HeightAt(25, 25), 16.0f);
    EXPECT_TRUE(CGdBuildingFootprint::SettleBuildingGround());
    // The building at 35 without the flatten flag: its grown footprint, fine cells 47..52, levels samples 24..26
    // of both axes (each reached from two rows) and clears the grass of the same cells.
    for (int i = 24; i <= 26; ++i) {
        EXPECT_FLOAT_EQ(HeightAt(i, 25), 192.0f / 18.0f) << i;
        EXPECT_FALSE(Grass(i, 25)) << i;
        EXPECT_FALSE(Grass(25, i)) << i;
    }
    EXPECT_TRUE(Grass(23, 25));
    EXPECT_TRUE(Grass(27, 25));
    EXPECT_EQ(HeightAt(23, 25), 10.0f);
    EXPECT_FLOAT_EQ(HeightAt(17, 17), 4.0f);
    // The one at the corner has the flag: only its own cells, fine cells −2..1 of both axes, grass cells −1..1,
    // of which only those inside the stencil change.
    EXPECT_FALSE(Grass(0, 0));
    EXPECT_FALSE(Grass(0, 1));
    EXPECT_TRUE(Grass(2, 0));
    EXPECT_TRUE(Grass(0, 2));
    EXPECT_TRUE(Grass(127, 127));
}

// Level ground under a loaded building keeps its heights to the bit (its average differs from them by rounding,
// which would move it on every open and save); its grass is cleared all the same.
TEST_F(FootprintTest, ALoadLeavesLevelGroundAsItIs) {
    for (const bool flatten : {false, true}) {
        SCOPED_TRACE(flatten);
        SetAllHeights(6.7f);
        GrowGrassEverywhere();
        CGdBuilding* building = ReadBuilding(kTower, 35.0f, 35.0f, flatten);
        ASSERT_NE(building, nullptr);
        EXPECT_FALSE(CGdBuildingFootprint::SettleBuildingGround());
        for (int i = 24; i <= 26; ++i) EXPECT_EQ(HeightAt(i, 25), 6.7f) << i;
        EXPECT_FALSE(Grass(25, 25));

        CGdBuildingFootprint footprint(false);
        footprint.SetShape(Shape(kTower));
        footprint.SetTransform(building->GetWorldPosition(), 0.0f);
        EXPECT_FALSE(footprint.LevelUnevenGround(flatten));
        // The fixture shows the fault: levelling the level ground again moves it.
        footprint.LevelGround(flatten);
        EXPECT_NE(HeightAt(25, 25), 6.7f);
        delete building;
    }
}

// Levelling for a model (the editor's building tools) levels as the load does and clears the grass of the grown
// footprint, as a placement does: a load of the building then changes nothing. The tools level the own cells of
// an RTS building and the grown footprint of any other; the load the own cells with the flatten flag (which the
// tools set), else the grown ones.
TEST_F(FootprintTest, GroundLevelledForAModelIsWhatALoadOfTheBuildingGives) {
    for (const auto& [bare, flatten] : {std::pair{false, true}, std::pair{true, true}, std::pair{false, false}}) {
        SCOPED_TRACE(testing::Message() << bare << flatten);
        SetAllHeights(10.0f);
        SetHeight(25, 25, 16.0f);
        SetHeight(26, 24, 3.1f);
        GrowGrassEverywhere();
        CGdBuildingFootprint::LevelGroundForModel(Db().BuildingGetRTS(kTower).GetModelList(),
                                                  CMatVector3(35.0f, 0.0f, 35.0f), 0.0f, bare);
        EXPECT_NE(HeightAt(25, 25), 16.0f);
        for (int i = 24; i <= 26; ++i) {
            EXPECT_FALSE(Grass(i, 25)) << i;
            EXPECT_FALSE(Grass(25, i)) << i;
        }
        EXPECT_TRUE(Grass(23, 25));
        EXPECT_TRUE(Grass(27, 25));
        std::vector<float> heights;
        std::vector<bool> grass;
        for (int z = 20; z < 30; ++z)
            for (int x = 20; x < 30; ++x) {
                heights.push_back(HeightAt(x, z));
                grass.push_back(Grass(x, z));
            }
        CGdBuilding* building = ReadBuilding(kTower, 35.0f, 35.0f, flatten);
        ASSERT_NE(building, nullptr);
        EXPECT_FALSE(CGdBuildingFootprint::SettleBuildingGround());
        size_t at = 0;
        for (int z = 20; z < 30; ++z)
            for (int x = 20; x < 30; ++x, ++at) {
                EXPECT_EQ(HeightAt(x, z), heights[at]) << x << " " << z;
                EXPECT_EQ(Grass(x, z), grass[at]) << x << " " << z;
            }
        delete building;
    }
}

namespace {
// Every height sample, row by row.
std::vector<float> AllHeights() {
    std::vector<float> heights;
    for (int z = 0; z < kWorldCells; ++z)
        for (int x = 0; x < kWorldCells; ++x)
            heights.push_back(CGdIdAdministration::GetInstance().GetWorld()->GetHeightField().GetSample(uint32_t(x), uint32_t(z)));
    return heights;
}
void ShapeAllHeights(const std::function<float(int, int)>& height) {
    CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    for (int z = 0; z < kWorldCells; ++z)
        for (int x = 0; x < kWorldCells; ++x) grid.SetHeight(CMatVector2(float(x), float(z)), height(x, z));
    world.Commit(grid);
}

// The samples of each building's ground (the flatten flag's cells, else the grown ones), and of these the
// ones no later building's ground holds, in id order.
struct SGrounds {
    std::vector<std::vector<std::pair<int, int>>> all, own;
};
SGrounds GroundsOf(const std::vector<CGdBuilding*>& buildings) {
    SGrounds grounds;
    for (const CGdBuilding* building : buildings) {
        CGdBuildingFootprint footprint(false);
        footprint.SetShape(building->GetModelList().GetCollisionShape());
        footprint.SetTransform(building->GetWorldPosition(), building->GetAngle().y);
        const bool bare = (building->GetFlags() & CGdBuilding::FLAG_FLATTEN) != 0;
        std::vector<std::pair<int, int>> samples;
        for (const SGeoSpan& span : bare ? footprint.GetFootprint() : footprint.GetFootprintMargin1())
            for (int j = 0; j < (span.count + 1) / 2; ++j)
                samples.emplace_back((span.first + footprint.GetOffsetX() + 1) / 2 + j,
                                     (span.row + footprint.GetOffsetZ() + 1) / 2);
        grounds.all.push_back(samples);
    }
    for (size_t i = 0; i < grounds.all.size(); ++i) {
        std::vector<std::pair<int, int>> own;
        for (const auto& sample : grounds.all[i]) {
            bool later = false;
            for (size_t j = i + 1; j < grounds.all.size() && !later; ++j)
                later =
                    std::find(grounds.all[j].begin(), grounds.all[j].end(), sample) != grounds.all[j].end();
            if (!later) own.push_back(sample);
        }
        grounds.own.push_back(own);
    }
    return grounds;
}

// The ground as a load leaves it: each building's samples that no later building's ground holds are level,
// and no grass grows on any building's ground.
void ExpectLoadedGround(const std::vector<CGdBuilding*>& buildings) {
    const CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
    const SGrounds grounds = GroundsOf(buildings);
    for (size_t i = 0; i < buildings.size(); ++i) {
        std::set<float> heights;
        for (const auto& [x, z] : grounds.own[i])
            heights.insert(world.GetHeightField().GetSample(uint32_t(x), uint32_t(z)));
        EXPECT_LE(heights.size(), 1u) << "building " << i;
        for (const auto& [x, z] : grounds.all[i])
            EXPECT_FALSE(world.GetGrass().GetStencil().Get(uint32_t(x), uint32_t(z)))
                << i << ": " << x << " " << z;
    }
}

// What a load does to the buildings of the world: their grass as each is read, their ground once all are.
bool LoadAgain(const std::vector<CGdBuilding*>& buildings) {
    for (const CGdBuilding* building : buildings) CGdBuildingFootprint::ClearGrassUnderBuilding(*building);
    return CGdBuildingFootprint::SettleBuildingGround();
}
}  // namespace

// A row of towers on a hillside whose grown footprints share a column of samples with the next: the load
// levels each one in load order to the average of its own samples (it levelled all of them to one height
// once, cutting the row's ends into the hill); a second load changes nothing.
TEST_F(FootprintTest, ALoadLevelsTouchingBuildingsOneByOneInLoadOrder) {
    const std::function<float(int, int)> slope = [](int x, int) { return 10.0f + 0.4f * float(x); };
    std::vector<float> xs;
    for (int i = 0; i < 12; ++i) xs.push_back(35.35f + 2.8f * float(i));  // 4 fine cells apart
    // Each building's own step, applied once in load order.
    ShapeAllHeights(slope);
    for (float x : xs) {
        CGdBuildingFootprint footprint(false);
        footprint.SetShape(Shape(kTower));
        footprint.SetTransform(CMatVector3(x, 0.0f, 35.0f), 0.0f);
        footprint.LevelGround(false);
    }
    const std::vector<float> stepped = AllHeights();

    ShapeAllHeights(slope);
    GrowGrassEverywhere();
    std::vector<CGdBuilding*> buildings;
    for (float x : xs) buildings.push_back(ReadBuilding(kTower, x, 35.0f, false));
    {
        const SGrounds grounds = GroundsOf(buildings);
        for (size_t i = 0; i + 1 < buildings.size(); ++i)
            EXPECT_LT(grounds.own[i].size(), grounds.all[i].size()) << i;  // the grounds share samples
    }
    EXPECT_TRUE(CGdBuildingFootprint::SettleBuildingGround());
    EXPECT_EQ(AllHeights(), stepped);
    ExpectLoadedGround(buildings);
    // The towers stand on the ground as it ended up.
    for (const CGdBuilding* building : buildings)
        EXPECT_EQ(building->GetWorldPosition().y,
                  world->GetHeight(building->GetWorldPosition().x, building->GetWorldPosition().z))
            << building->GetID();

    EXPECT_FALSE(LoadAgain(buildings));
    EXPECT_EQ(AllHeights(), stepped);
    for (CGdBuilding* building : buildings) delete building;
}

// Towers overlapping in every direction, on uneven ground, both ways of the flatten flag: after the first
// load each tower's own samples are level and every later load changes nothing. A tower standing alone is
// levelled as its own step levels it.
TEST_F(FootprintTest, DenselyOverlappingBuildingsReachAFixedPointOnTheFirstLoad) {
    for (const bool flatten : {false, true}) {
        SCOPED_TRACE(flatten);
        ShapeAllHeights(
            [](int x, int z) { return 10.0f + float((x * 7 + z * 13) % 11) * 0.37f + 0.4f * float(x); });
        GrowGrassEverywhere();
        std::vector<CGdBuilding*> buildings;
        for (int i = 0; i < 24; ++i)
            buildings.push_back(ReadBuilding(kTower, 30.0f + 1.4f * float(i % 6) + 0.7f * float(i / 6),
                                             30.0f + 1.1f * float(i / 6), flatten));
        CGdBuildingFootprint alone(false);
        alone.SetShape(Shape(kTower));
        alone.SetTransform(CMatVector3(100.0f, 0.0f, 100.0f), 0.0f);
        const std::vector<float> before = AllHeights();
        alone.LevelGround(flatten);
        const float aloneLevel = HeightAt(71, 71);
        ShapeAllHeights([&before](int x, int z) { return before[size_t(z * kWorldCells + x)]; });
        buildings.push_back(ReadBuilding(kTower, 100.0f, 100.0f, flatten));

        EXPECT_TRUE(CGdBuildingFootprint::SettleBuildingGround());
        ExpectLoadedGround(buildings);
        EXPECT_EQ(HeightAt(71, 71), aloneLevel);
        const std::vector<float> loaded = AllHeights();
        for (int cycle = 0; cycle < 2; ++cycle) {
            EXPECT_FALSE(LoadAgain(buildings)) << cycle;
            EXPECT_EQ(AllHeights(), loaded) << cycle;
        }
        for (CGdBuilding* building : buildings) delete building;
    }
}

// Levelling for a model (the editor's building tools) ends with what a load does to the buildings whose
// grounds meet the site, directly (the tower at 35) or through another (the one at 32.2, whose samples 22..24
// meet the first's 24..26 but not the site's 26..28); a far building's ground, shaped after the load, stays as
// it is until the next load.
TEST_F(FootprintTest, LevellingForAModelLevelsTheBuildingsItsSiteMeetsAndLeavesTheOthers) {
    std::vector<CGdBuilding*> group;
    for (const float at : {35.0f, 32.2f}) {
        group.push_back(ReadBuilding(kTower, at, 35.0f, false));
        ASSERT_NE(group.back(), nullptr);
    }
    CGdBuilding* far = ReadBuilding(kTower, 70.0f, 70.0f, false);
    ASSERT_NE(far, nullptr);
    ShapeAllHeights([](int x, int z) { return 10.0f + float((x * 5 + z * 3) % 7) * 0.29f; });
    const std::vector<float> shaped = AllHeights();
    CGdBuildingFootprint::LevelGroundForModel(Db().BuildingGetRTS(kTower).GetModelList(),
                                              CMatVector3(37.8f, 0.0f, 35.0f), 0.0f, false);
    const std::vector<float> placed = AllHeights();
    // The chained tower's own samples were uneven: it was levelled too.
    EXPECT_NE(HeightAt(22, 25), shaped[size_t(25 * kWorldCells + 22)]);
    ExpectLoadedGround(group);
    for (int z = 45; z <= 53; ++z)
        for (int x = 45; x <= 53; ++x)
            EXPECT_EQ(HeightAt(x, z), shaped[size_t(z * kWorldCells + x)]) << x << " " << z;
    // Without the far one a load changes nothing more; with it, the next load levels its ground.
    delete far;
    EXPECT_FALSE(LoadAgain(group));
    EXPECT_EQ(AllHeights(), placed);
    for (CGdBuilding* building : group) delete building;
}

// The height field wraps its indices, so a footprint wholly off the map (beyond either edge, far off, or where
// a place read that no map holds was kept) would level ground on the far side of the map: it levels nothing
// and clears no grass, on a load and for the tools alike. A footprint reaching onto the map from beyond its
// edge is levelled as before.
TEST_F(FootprintTest, AFootprintWhollyOffTheMapLevelsNoGroundAndClearsNoGrass) {
    const float beyond = float(kWorldCells) * 1.4f + 10.0f;
    const std::pair<float, float> places[] = {
        {CGdEntityPositioned::kOffMap, 35.0f}, {35.0f, CGdEntityPositioned::kOffMap}, {beyond, 35.0f},
        {35.0f, beyond},                       {1.0e9f, 1.0e9f},                       {-1.0e9f, 35.0f}};
    for (const auto& [x, z] : places) {
        SCOPED_TRACE(testing::Message() << x << " " << z);
        ShapeAllHeights([](int column, int row) { return 10.0f + float((column * 5 + row * 3) % 7) * 0.29f; });
        GrowGrassEverywhere();
        const std::vector<float> shaped = AllHeights();
        for (const bool flatten : {false, true}) {
            CGdBuilding* building = ReadBuilding(kTower, x, z, flatten);
            ASSERT_NE(building, nullptr);
            EXPECT_FALSE(CGdBuildingFootprint::SettleBuildingGround());
            CGdBuildingFootprint::ApplyBuildingFootprint(*building);
            CGdBuildingFootprint::LevelGroundForModel(building->GetModelList(), building->GetWorldPosition(), 0.0f,
                                                      flatten);
            delete building;
        }
        EXPECT_EQ(AllHeights(), shaped);
        for (int row = 0; row < kWorldCells; ++row)
            for (int column = 0; column < kWorldCells; ++column) ASSERT_TRUE(Grass(column, row)) << column << " " << row;
    }
    // Reaching over the edge by a cell: levelled, the samples beyond wrapping as the field does.
    ShapeAllHeights([](int column, int row) { return 10.0f + float((column * 5 + row * 3) % 7) * 0.29f; });
    CGdBuilding* edge = ReadBuilding(kTower, -1.4f, 35.0f, false);
    ASSERT_NE(edge, nullptr);
    EXPECT_TRUE(CGdBuildingFootprint::SettleBuildingGround());
    EXPECT_EQ(HeightAt(0, 25), HeightAt(kWorldCells - 1, 25));
    delete edge;
}

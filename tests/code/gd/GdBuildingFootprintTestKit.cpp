/*
 * Supplies the footprint tests with model files, building records that name them, a world whose
 * heights and grass can be edited, and job and rule services with preset answers. SetUp installs
 * the job service and adds the world after the base fixture is ready; TearDown clears the shared
 * rules pointer and the mesh cache again. Terrain edits are made on a grid fetched from the world
 * and handed back with Commit.
 */
#include "GdBuildingFootprintTestKit.h"

namespace footprint_test {

std::string QuadDrs(float x0, float z0, float x1, float z1, bool workPlace) {
    // Two triangles share the diagonal from corner 0 to corner 2, all at height 0.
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

FmtBuildingBase Base(uint16_t id, const std::string& model) {
    FmtBuildingBase base;
    base.id = id;
    base.health = 100;
    base.armour = 1;
    base.entityByte = 3;
    // An empty name leaves the model list empty, which is how kBare comes to have no shape.
    if (!model.empty()) base.models = {{0, 1, 0, model, ""}};
    return base;
}

std::string Rts(const FmtBuildingBase& base, std::vector<FmtCost> costs, uint32_t work) {
    FmtBuildingRTSPart part;
    part.costs = std::move(costs);
    part.buildTotal = work;
    return FmtBlob(base, part);
}

uint16_t HallRules::AiRaceMainBuildingType(uint32_t) const {
    return kHall;
}

uint16_t HallRules::AiRaceStoneBuildingType(uint32_t) const {
    return stone;
}

uint32_t HallRules::AiResourceKindOfBuilding(uint16_t, uint32_t) const {
    return 0;
}

bool PlacingJobs::FindFreePosition(const CMatVector2& centre, const CMatVector2& distance, float step,
                                   uint8_t sizeClass, bool, const CPathRect* rect, CMatVector2& out) {
    // Noted before the answer is known, so refused searches count too. The rectangle is kept as a
    // bare pointer, for comparing addresses.
    searches.push_back({centre, distance, step, sizeClass, rect});
    if (!free) return false;
    return free(centre, sizeClass, rect, out);
}

std::vector<FmtResChunk> FootprintTest::Tables() {
    Write("square.drs", QuadDrs(-1.0f, -1.0f, 1.0f, 1.0f, true));
    // The strip lies far from its own origin: placed unturned at (35, 0, 35) it covers x 3.6 to
    // 5.5 and z 7.05 to 7.6.
    Write("strip.drs", QuadDrs(-31.4f, -27.95f, -29.5f, -27.4f));
    // Records name a model without the .drs ending that its file carries.
    const std::string square = (dir.Path() / "square").string();
    const std::string strip = (dir.Path() / "strip").string();
    std::vector<FmtResChunk> tables = FigureTables();
    const std::string npc = std::string(1, '\x01');
    tables.push_back(
        ResChunk(9007, 2, {FmtBlob(Base(kHut, square)) + npc, FmtBlob(Base(kStrip, strip)) + npc}));
    tables.push_back(ResChunk(9008, 4,
                              {Rts(Base(kHall, square), {{1, 300}, {2, 1}}, 200), Rts(Base(kTower, square)),
                               Rts(Base(kBare, ""))}));
    return tables;
}

void FootprintTest::SetUp() {
    FigureTest::SetUp();
    IGdJobs::Set(&placing);
    world = new CGdWorld(kWorldCells, kWorldCells);
    Admin().AddEntity(world);
}

void FootprintTest::TearDown() {
    FigureTest::TearDown();
    // Tests install rules that live on their own stack, so the pointer must not outlast the test.
    IGdAiRules::Set(nullptr);
    CResMeshCache::DestroyTheInstance();
}

const CGeoMesh* FootprintTest::Shape(uint16_t type, bool npc) {
    // The cast gives both branches the common base type, so the reference binds to the stored
    // record and not to a copy.
    const CResBuildingBase& record =
        npc ? static_cast<const CResBuildingBase&>(Db().BuildingGetNPC(type)) : Db().BuildingGetRTS(type);
    return record.GetModelList().GetCollisionShape();
}

float FootprintTest::HeightAt(int x, int z) const {
    // Coordinates must not be negative, since the cast to unsigned would wrap them.
    return world->GetHeightField().GetSample(uint32_t(x), uint32_t(z));
}

void FootprintTest::SetAllHeights(float value) {
    CGdWorldGrid grid;
    world->GetGridAccess(grid);
    for (int z = 0; z < kWorldCells; ++z)
        for (int x = 0; x < kWorldCells; ++x) grid.SetHeight(CMatVector2(float(x), float(z)), value);
    world->Commit(grid);
}

void FootprintTest::SetHeight(int x, int z, float value) {
    CGdWorldGrid grid;
    world->GetGridAccess(grid);
    grid.SetHeight(CMatVector2(float(x), float(z)), value);
    world->Commit(grid);
}

void FootprintTest::GrowGrassEverywhere() {
    CGdWorldGrid grid;
    world->GetGridAccess(grid);
    for (int z = 0; z < kWorldCells; ++z)
        for (int x = 0; x < kWorldCells; ++x) grid.SetGrassBit(CMatVector2(float(x), float(z)), 1);
    world->Commit(grid);
}

bool FootprintTest::Grass(int x, int z) const {
    return world->GetGrass().GetStencil().Get(uint32_t(x), uint32_t(z));
}

CGdPlayer* FootprintTest::Player(uint32_t type) {
    CGdPlayer* player = NewPlayer(1, type);
    return player;
}

std::vector<SGeoSpan> Rows(int32_t row0, int32_t row1, int32_t first, int32_t count) {
    std::vector<SGeoSpan> spans;
    // Both end rows are included; a row1 below row0 gives no spans.
    for (int32_t row = row0; row <= row1; ++row) spans.push_back({row, first, count});
    return spans;
}

std::set<std::pair<int32_t, int32_t>> Cells(const std::vector<SGeoSpan>& spans) {
    // A set ignores span order and counts overlapping cells once, so differently cut spans compare
    // equal if they cover the same area.
    std::set<std::pair<int32_t, int32_t>> cells;
    for (const SGeoSpan& span : spans)
        for (int32_t i = 0; i < span.count; ++i) cells.insert({span.first + i, span.row});
    return cells;
}

}  // namespace footprint_test

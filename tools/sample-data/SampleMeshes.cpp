// Procedural meshes in both ".drs" forms: editor overlays, selection icons, a box house with locators,
// collision shape and skeleton (and its ".ska" animation), the parts of its visual life (construction site,
// chimney, the upgrades' walls and tower), a post and a brazier. Y points up.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "FmtDrsFile.h"
#include "FmtSkaFile.h"
#include "SampleData.h"
#include "SampleShape.h"

namespace {
FmtLocator Locator(float x, float y, float z, uint32_t type) {
    FmtLocator locator;
    locator.transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z};
    locator.type = type;
    return locator;
}

constexpr uint32_t kAnchorLocator = 0x10000;

// Locator kinds a building record reads: work places (4), ranged-attack places (7), flames (8), the health
// bar's anchor (10), night lights (17) and locator effects (18).
constexpr uint32_t kWorkLocator = 4, kRangedLocator = 7, kFlameLocator = 8, kHealthBarLocator = 10,
                   kNightLightLocator = 17, kEffectLocator = 18;

std::string HouseLocators() {
    // The anchor at the foot, a door in front and a chimney on the roof; work places in a row behind the back
    // wall, ranged-attack places at the corners and flames on the roof: the game asks every building for all
    // three. An RTS building's work places must share one path rectangle (the house splits the ground around
    // it into several), and each one's outer place lies along its reversed facing (-z), away from the wall.
    std::vector<FmtLocator> locators = {Locator(0, 0, 0, kAnchorLocator), Locator(0, 0, 2.2f, 1),
                                        Locator(1, 4.5f, 0, 2)};
    for (const float x : {-1.8f, -0.6f, 0.6f, 1.8f}) locators.push_back(Locator(x, 0, -3.4f, kWorkLocator));
    for (const auto& [x, z] : {std::pair{3.0f, 3.0f}, {-3.0f, 3.0f}, {3.0f, -3.0f}, {-3.0f, -3.0f}})
        locators.push_back(Locator(x, 0, z, kRangedLocator));
    locators.push_back(Locator(-1, 4, 0, kFlameLocator));
    locators.push_back(Locator(1.5f, 3, 1.5f, kFlameLocator));
    // The bar above the roof, lanterns beside the door and at the side wall, smoke from the chimney's top.
    locators.push_back(Locator(0, 5.6f, 0, kHealthBarLocator));
    locators.push_back(Locator(1.0f, 2.1f, 2.15f, kNightLightLocator));
    locators.push_back(Locator(2.15f, 2.1f, -0.8f, kNightLightLocator));
    locators.push_back(Locator(1.0f, 4.8f, 0, kEffectLocator));
    return FmtLocatorListBlob(2, locators);
}

std::string HouseSkeleton() {
    FmtSkeleton skeleton;
    FmtSkeletonJoint root{-1, 0}, door{0, 1};
    door.rows = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 2};
    skeleton.joints = {root, door};
    skeleton.records = {{"root", 0, {}}, {"door", 1, {}}};
    return FmtSkeletonBlob(skeleton);
}

SSampleColouredShape MeshPiece(CSampleShape shape, float r, float g, float b) {
    return {std::move(shape), r, g, b};
}

// Walls, roof, a door and two windows.
std::vector<SSampleColouredShape> House() {
    CSampleShape walls, roof, door, windows;
    walls.Box(-2, 0, -2, 2, 3, 2);
    roof.Pyramid(-2.2f, -2.2f, 2.2f, 2.2f, 3, 5);
    door.Box(-0.5f, 0, 1.95f, 0.5f, 1.9f, 2.08f);
    windows.Box(-1.6f, 1.3f, 1.95f, -0.9f, 2.1f, 2.06f).Box(1.95f, 1.3f, -0.4f, 2.06f, 2.1f, 0.4f);
    return {MeshPiece(walls, 0.85f, 0.7f, 0.5f), MeshPiece(roof, 0.6f, 0.25f, 0.15f),
            MeshPiece(door, 0.4f, 0.25f, 0.12f), MeshPiece(windows, 0.25f, 0.3f, 0.45f)};
}
CSampleShape HouseFootprint() {
    CSampleShape shape;
    shape.Box(-2, 0, -2, 2, 3, 2);
    return shape;
}
// The scaffolding the house rises in: four poles, two floors of planks and braces.
std::vector<SSampleColouredShape> HouseSite() {
    CSampleShape poles, planks;
    for (const auto& [x, z] : {std::pair{-2.4f, -2.4f}, {2.4f, -2.4f}, {-2.4f, 2.4f}, {2.4f, 2.4f}})
        poles.Box(x - 0.1f, 0, z - 0.1f, x + 0.1f, 4.2f, z + 0.1f);
    for (float y : {1.5f, 3.0f}) {
        planks.Box(-2.5f, y, 2.2f, 2.5f, y + 0.1f, 2.6f).Box(-2.5f, y, -2.6f, 2.5f, y + 0.1f, -2.2f);
        planks.Box(2.2f, y, -2.2f, 2.6f, y + 0.1f, 2.2f).Box(-2.6f, y, -2.2f, -2.2f, y + 0.1f, 2.2f);
    }
    return {MeshPiece(poles, 0.5f, 0.35f, 0.2f), MeshPiece(planks, 0.7f, 0.55f, 0.3f)};
}
std::vector<SSampleColouredShape> HouseChimney() {
    CSampleShape chimney;
    chimney.Box(0.75f, 3.4f, -0.25f, 1.25f, 4.7f, 0.25f);
    return {MeshPiece(chimney, 0.55f, 0.5f, 0.48f)};
}
// The first upgrade's stone plinth around the walls.
std::vector<SSampleColouredShape> HouseWalls() {
    CSampleShape stone;
    stone.Box(-2.3f, 0, 2.0f, 2.3f, 0.9f, 2.3f).Box(-2.3f, 0, -2.3f, 2.3f, 0.9f, -2.0f);
    stone.Box(2.0f, 0, -2.0f, 2.3f, 0.9f, 2.0f).Box(-2.3f, 0, -2.0f, -2.0f, 0.9f, 2.0f);
    return {MeshPiece(stone, 0.6f, 0.6f, 0.62f)};
}
// The second upgrade's tower, in the chimney's slot.
std::vector<SSampleColouredShape> HouseTower() {
    CSampleShape tower, top;
    tower.Box(1.5f, 0, -2.9f, 2.9f, 6.0f, -1.5f);
    top.Pyramid(1.35f, -3.05f, 3.05f, -1.35f, 6.0f, 7.6f);
    return {MeshPiece(tower, 0.62f, 0.6f, 0.58f), MeshPiece(top, 0.25f, 0.3f, 0.55f)};
}
CSampleShape Post() {
    CSampleShape post;
    post.Box(-0.15f, 0, -0.15f, 0.15f, 2.0f, 0.15f).Pyramid(-0.2f, -0.2f, 0.2f, 0.2f, 2.0f, 2.3f);
    return post;
}
// A stone pillar carrying an iron bowl; its effect burns at the bowl's top (1.2 up).
std::vector<SSampleColouredShape> Brazier() {
    CSampleShape pillar, bowl;
    pillar.Box(-0.35f, 0, -0.35f, 0.35f, 0.15f, 0.35f).Box(-0.18f, 0.15f, -0.18f, 0.18f, 0.9f, 0.18f);
    bowl.Box(-0.5f, 0.9f, -0.5f, 0.5f, 1.2f, 0.5f);
    return {MeshPiece(pillar, 0.55f, 0.52f, 0.5f), MeshPiece(bowl, 0.2f, 0.18f, 0.17f)};
}

// A model with its collision and placement shape.
SSampleModel WithCollision(const std::vector<SSampleColouredShape>& pieces, const CSampleShape& collision) {
    SSampleModel model = SampleStaticModel(pieces);
    model.collision = SampleGeoMesh(collision);
    model.tree = SampleObbTree(collision);
    return model;
}

struct SMeshEntry {
    SSampleMesh mesh;
    SSampleModel model;
};

std::vector<SMeshEntry> MeshEntries() {
    std::vector<SMeshEntry> entries;
    auto add = [&](const std::string& path, bool tagged, bool packed, const SSampleModel& model) {
        entries.push_back({SSampleMesh{path, tagged, !model.locators.empty(), !tagged && !model.collision.empty(), packed},
                           model});
    };
    auto simple = [](const CSampleShape& shape, float r, float g, float b) {
        return SampleStaticModel({MeshPiece(shape, r, g, b)});
    };
    CSampleShape building;
    building.Box(-2, 0, -2, 2, 2.5f, 2);
    add("base/gfx/building_dummy.drs", false, false, simple(building, 0.7f, 0.7f, 0.7f));
    CSampleShape pin;
    pin.Box(-0.35f, 0, -0.35f, 0.35f, 0.1f, 0.35f).Box(-0.05f, 0.1f, -0.05f, 0.05f, 1.0f, 0.05f);
    add("base/gfx/objects/editor_dummy_blockbit.drs", false, false, simple(pin, 0.9f, 0.15f, 0.1f));
    add("base/gfx/objects/editor_dummy_blockbit_blue.drs", false, false, simple(pin, 0.1f, 0.3f, 0.95f));
    CSampleShape stick;
    stick.Box(-0.05f, 0, -0.05f, 0.05f, 1.5f, 0.05f).Diamond(1.6f, 0.15f);
    add("base/gfx/objects/editor_dummy_heightfield.drs", false, false, simple(stick, 0.95f, 0.85f, 0.1f));
    CSampleShape portal;
    portal.Box(-1.2f, 0, -0.2f, -0.9f, 3, 0.2f).Box(0.9f, 0, -0.2f, 1.2f, 3, 0.2f).Box(-1.2f, 3, -0.2f, 1.2f, 3.3f, 0.2f);
    add("base/gfx/dummy_mesh_portal.drs", true, false, simple(portal, 0.5f, 0.2f, 0.8f));
    const struct {
        const char* name;
        float r, g, b;
    } icons[] = {{"action", 0.9f, 0.6f, 0.1f}, {"question", 0.9f, 0.9f, 0.2f}, {"merchant", 0.2f, 0.8f, 0.3f},
                 {"attention", 0.95f, 0.2f, 0.2f}};
    for (const auto& icon : icons) {
        CSampleShape diamond;
        diamond.Diamond(0.4f, 0.4f);
        add(std::string("base/gfx/selection/selection_") + icon.name + ".drs", true, true,
            simple(diamond, icon.r, icon.g, icon.b));
    }
    SSampleModel houseModel = WithCollision(House(), HouseFootprint());
    houseModel.locators = HouseLocators();
    houseModel.skeleton = HouseSkeleton();
    add("base/gfx/objects/sample_house.drs", false, false, houseModel);
    add("base/gfx/objects/sample_house_srrd.drs", true, false, houseModel);
    for (const auto& [name, pieces] : {std::pair{"site", HouseSite()},
                                       {"chimney", HouseChimney()},
                                       {"walls", HouseWalls()},
                                       {"tower", HouseTower()}})
        add(std::string("base/gfx/objects/sample_house_") + name + ".drs", false, false,
            SampleStaticModel(pieces));
    const CSampleShape post = Post();
    const SSampleModel postModel = WithCollision({MeshPiece(post, 0.45f, 0.3f, 0.15f)}, post);
    add("base/gfx/objects/sample_post.drs", false, false, postModel);
    add("base/gfx/objects/sample_post_srrd.drs", true, false, postModel);
    const std::vector<SSampleColouredShape> brazier = Brazier();
    add("base/gfx/objects/sample_brazier.drs", false, false,
        WithCollision(brazier, SampleJoinedShape(brazier)));
    return entries;
}

// The door swings open and shut over one looping second.
std::string HouseAnimation() {
    FmtSka ska;
    ska.tracks = {FmtSkaTrack{0, 3, 1, FmtCrc32("door")}};
    ska.times = {0.0f, 0.5f, 1.0f};
    const float s = std::sin(0.6f), c = std::cos(0.6f);  // a 1.2 radian turn about y
    ska.keys = {FmtSkaKey{{0, 0, 0, 1}, {}}, FmtSkaKey{{0, s, 0, c}, {}}, FmtSkaKey{{0, 0, 0, 1}, {}}};
    ska.duration = 1.0f;
    ska.events = {FmtSkaEvent{0.5f, 0, 4}};
    ska.text = "open";
    return FmtWriteSka(ska);
}
}  // namespace

std::vector<SSampleMesh> SampleMeshes() {
    std::vector<SSampleMesh> meshes;
    for (const SMeshEntry& e : MeshEntries()) meshes.push_back(e.mesh);
    return meshes;
}

void SampleWriteMeshes(CSampleRoot& root) {
    for (const SMeshEntry& e : MeshEntries()) {
        const std::string bytes = e.mesh.tagged ? SampleTaggedDrs(e.model) : SampleChunkTree(e.model);
        if (e.mesh.packed)
            root.Pack(e.mesh.path, bytes);
        else
            root.Write(e.mesh.path, bytes);
    }
    root.Write(kSampleAnimation, HouseAnimation());
}

/*
 * Checks the editor overlays that mark cells with pins: hand-blocked cells, water-blocked cells
 * and the heights of the flying height field. An overlay listens to the world, turns flag or grid
 * changes into pin nodes keyed by cell, drops its pins when hidden and builds them afresh from the
 * world when shown. Most tests call MakeWorld first, since the overlays find their data in the
 * current world, and then drive them by changing flags or by calling the listener methods
 * directly. The last test lets CVisMain create the overlays and checks that they stop listening
 * once it is destroyed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DspShaderTestKit.h"
#include "FmtDrsFile.h"
#include "FsFileSystem.h"
#include "GdWorldGrid.h"
#include "GdWorldTestKit.h"
#include "GeoHeightField.h"
#include "TestDrwScene.h"
#include "TestTempDir.h"
#include "VisEditorOverlays.h"
#include "VisFileNode.h"
#include "VisMainTestKit.h"
#include "VisManager.h"
#include "VisRegistrationKit.h"

namespace {

using OverlayCell = std::pair<float, float>;

// A pin mesh below the working folder, where the file system looks (the fixture's members move it).
void WriteOverlayPin(const std::string& name) {
    // The current folder is read at call time, so the fixture's home must already be in place.
    const std::filesystem::path path = std::filesystem::current_path() / name;
    std::filesystem::create_directories(path.parent_path());
    // A file with no content of its own is enough: the tests ask whether a pin has a model node,
    // not what the model shows.
    const std::string bytes = FmtWriteTaggedDrs({});
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Keeps the map's own order, so the expected lists in the tests have to be written in that order
// as well.
std::vector<OverlayCell> OverlayCellsOf(const CVisCellPins& pins) {
    std::vector<OverlayCell> cells;
    for (const auto& [key, pin] : pins.GetMap()) cells.push_back(key);
    return cells;
}

class VisEditorOverlaysTest : public ::testing::Test {
protected:
    // The members are built before SetUp runs, so the working folder is already the temporary one.
    // The file system is reset before the pins are written, and the manager comes last.
    void SetUp() override {
        // A file system over this test's working folder.
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
        // The hand pin exists, the water pin is missing: its pins stay empty nodes.
        WriteOverlayPin(CVisHandBlockBits::kMesh);
        WriteOverlayPin(CVisAviaticHeightmapView::kMesh);
        manager = CVisManager::CreateInstance();
    }
    // Undoes SetUp in reverse: the manager goes before the file system.
    void TearDown() override {
        CVisManager::DestroyInstance();
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }
    // Has to be called before Block or any overlay in tests that use it, because world starts as
    // null. The two fields get different slopes, so a pin that sampled the wrong field or swapped
    // x and z shows a wrong height: sample (4, 8) is 4 on the ground and 16 in the flying field.
    void MakeWorld(std::uint16_t size) {
        world = &game.NewWorld(size, size);
        // A slope, so that every pin height tells its sample point.
        auto& ground = const_cast<CGeoHeightField&>(world->GetHeightField());
        // The world hands out its height fields as const; the cast lets the test write samples
        // without going through a grid commit.
        auto& flying = const_cast<CGeoHeightField&>(world->GetAviaticHeightField());
        for (std::uint32_t z = 0; z < size; ++z)
            for (std::uint32_t x = 0; x < size; ++x) {
                ground.SetSample(x, z, 0.5f * float(x) + 0.25f * float(z));
                flying.SetSample(x, z, 2.0f * float(x) + float(z));
            }
        ground.UpdateLevels();
        flying.UpdateLevels();
    }
    // Goes through the world's own flag calls, so listening overlays are told of the change just
    // as in an edit.
    void Block(int x, int z, std::uint8_t bits, bool set) {
        const CMatVector2 cell{float(x), float(z)};
        if (set) world->SetWorldFlags(cell, bits);
        else world->ClearWorldFlags(cell, bits);
    }
    // Writes the samples directly, which tells no overlay. The pins therefore keep their old
    // heights until the test calls OnGridChanged.
    void RaiseFlyingHeights(float by) {
        auto& flying = const_cast<CGeoHeightField&>(world->GetAviaticHeightField());
        for (std::uint32_t z = 0; z < world->GetWorldSizeY(); ++z)
            for (std::uint32_t x = 0; x < world->GetWorldSizeX(); ++x) flying.SetSample(x, z, flying.GetSample(x, z) + by);
        flying.UpdateLevels();
    }
    float FlyingPinHeight(float x, float z) const {
        const CGeoHeightField& flying = world->GetAviaticHeightField();
        // GetHeight takes cell units, so world coordinates are first multiplied by the inverse
        // cell size. Pins of the aviatic view stand 7 above the field.
        return flying.GetHeight(x * flying.GetInvCellSizeX(), z * flying.GetInvCellSizeZ()) + 7.0f;
    }

    TestTempDir dir;
    // Built from dir, so dir must stay declared before it.
    TestScopedHome home{dir.Path()};
    CTestRecordingDisplay display{0x300, 0x300};
    CTestDrwScene scene;
    WorldGameData game;
    CGdWorld* world = nullptr;
    CVisManager* manager = nullptr;
};

}  // namespace

TEST_F(VisEditorOverlaysTest, HandBlockedCellsGetPinsOnTheTerrainAtTheirCentres) {
    MakeWorld(64);
    CVisHandBlockBits hand(&scene);
    CVisWaterBlockBits water(&scene);
    EXPECT_TRUE(hand.IsVisible());
    // The overlays already exist here, so these pins come from flag events and not from the first
    // build.
    Block(5, 7, CGdWorld::FLAG_BLOCK, true);
    Block(5, 8, CGdWorld::FLAG_BLOCK, true);
    ASSERT_EQ(OverlayCellsOf(hand.GetPins()), (std::vector<OverlayCell>{{5, 7}, {5, 8}}));
    EXPECT_TRUE(water.GetPins().GetMap().empty());
    // A cell is 1.4 wide and a pin stands at its centre: x = 5.5 × 1.4 = 7.7, z = 7.5 × 1.4 = 10.5
    // and 8.5 × 1.4 = 11.9.
    const struct {
        int z;
        float worldZ;
    } pins[] = {{7, 10.5f}, {8, 11.9f}};
    for (const auto& p : pins) {
        const CVisFileNode* pin = hand.GetPins().Find(5, std::uint32_t(p.z));
        ASSERT_NE(pin, nullptr);
        EXPECT_FLOAT_EQ(pin->GetWorldTransform().t.x, 7.7f);
        EXPECT_FLOAT_EQ(pin->GetWorldTransform().t.z, p.worldZ);
        // The height is sampled at the cell's centre as well, in cell units.
        EXPECT_FLOAT_EQ(pin->GetWorldTransform().t.y, world->GetHeightField().GetHeight(5.5f, float(p.z) + 0.5f));
        EXPECT_NE(pin->GetModelNode(), nullptr);
        EXPECT_EQ(pin->GetFlags() & (CDrwNode::FlagOwnEntry | CDrwNode::FlagHideInFog), 0u);
    }
}

// The overlays listen to the world before they build their pins (each of which enters the scene's tree): a
// step failing after any of these registrations leaves none behind.
TEST_F(VisEditorOverlaysTest, OverlaysTakeBackEveryRegistrationWhenALaterStepFails) {
    MakeWorld(16);
    // Blocked before the overlay exists, so its constructor has two pins to build after it has
    // registered with the world.
    Block(3, 4, CGdWorld::FLAG_BLOCK, true);
    Block(5, 6, CGdWorld::FLAG_BLOCK, true);
    // Gathers the entries of both registries an overlay can touch, the world's listeners and the
    // scene's tree, to compare them around a failed construction.
    const auto entries = [&] {
        VisRegistryEntries out;
        VisAddEntries(out, *world);
        VisAddEntries(out, scene.tree);
        return out;
    };
    // The 3 is one registration with the world plus one tree entry for each of the two pins. The
    // aviatic view starts hidden and builds no pins, which leaves 1.
    TestExpectEveryRegistrationTakenBack([&] { CVisHandBlockBits hand(&scene); }, entries, 3);
    TestExpectEveryRegistrationTakenBack([&] { CVisAviaticHeightmapView view(&scene); }, entries, 1);
}

TEST_F(VisEditorOverlaysTest, FlagChangesAddAndRemoveOnePinPerCellOfTheOverlaysBits) {
    MakeWorld(64);
    CVisHandBlockBits hand(&scene);
    CVisWaterBlockBits water(&scene);
    // The pin counts are the totals after the step, not the change it made.
    struct SStep {
        std::uint8_t bits;
        bool set;
        std::size_t handPins, waterPins;
    };
    // Each row continues from the state left by the previous one, all on a single cell. Setting or
    // clearing both bits at once must reach both overlays, and clearing one bit must leave the
    // other overlay's pin alone.
    const SStep steps[] = {
        {CGdWorld::FLAG_WATER_BLOCK, true, 0, 1},
        {CGdWorld::FLAG_WATER_BLOCK, true, 0, 1},   // twice: still one pin
        {CGdWorld::FLAG_WATER, true, 0, 1},         // bit 0x1 alone: no event
        {CGdWorld::FLAG_BLOCK | CGdWorld::FLAG_WATER_BLOCK, false, 0, 0},
        {CGdWorld::FLAG_WATER_BLOCK, false, 0, 0},  // a cell without a pin
        {CGdWorld::FLAG_BLOCK | CGdWorld::FLAG_WATER_BLOCK, true, 1, 1},
        {CGdWorld::FLAG_BLOCK, false, 0, 1},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        Block(20, 30, steps[i].bits, steps[i].set);
        EXPECT_EQ(hand.GetPins().GetMap().size(), steps[i].handPins) << i;
        EXPECT_EQ(water.GetPins().GetMap().size(), steps[i].waterPins) << i;
    }
    // The missing water mesh leaves an empty pin in the map.
    ASSERT_NE(water.GetPins().Find(20, 30), nullptr);
    // A pin that fails to load its mesh still takes its place in the map, so counting and removing
    // work the same with or without the mesh.
    EXPECT_EQ(water.GetPins().Find(20, 30)->GetModelNode(), nullptr);
    // Bits of the other overlay change nothing, whatever the sender.
    hand.OnWorldFlagsChanged(world, 1, 1, 1, CGdWorld::FLAG_WATER_BLOCK);
    EXPECT_EQ(hand.GetPins().Find(1, 1), nullptr);
}

TEST_F(VisEditorOverlaysTest, HidingDeletesThePinsAndShowingRebuildsThemFromTheCurrentFlags) {
    MakeWorld(64);
    Block(3, 4, CGdWorld::FLAG_BLOCK, true);
    CVisHandBlockBits hand(&scene);  // built at once
    ASSERT_EQ(OverlayCellsOf(hand.GetPins()), (std::vector<OverlayCell>{{3, 4}}));
    // Kept to compare addresses: showing an overlay that is already shown must not rebuild its
    // pins. The pointer is not followed after the pins are deleted below.
    const CVisFileNode* first = hand.GetPins().Find(3, 4);
    hand.SetVisible(true);  // shown while shown: the same pin
    EXPECT_EQ(hand.GetPins().Find(3, 4), first);

    hand.SetVisible(false);
    EXPECT_FALSE(hand.IsVisible());
    EXPECT_TRUE(hand.GetPins().GetMap().empty());
    std::vector<CDrwNode*> inTree;
    // The world spans 64 × 1.4 = 89.6 in x and z, so a box up to 100 holds every cell and would
    // find a pin left behind.
    scene.tree.QueryBox(CGeoAABox(0, -100, 0, 100, 100, 100), 1, 0, inTree);
    EXPECT_TRUE(inTree.empty()) << "the pins left the spatial tree";
    // One flag is set and another cleared while nothing is shown. Showing must then read the
    // world's flags as they are now: a remembered list would bring back (3, 4) and lack (9, 9).
    Block(9, 9, CGdWorld::FLAG_BLOCK, true);  // while hidden
    Block(3, 4, CGdWorld::FLAG_BLOCK, false);
    EXPECT_TRUE(hand.GetPins().GetMap().empty());
    hand.SetVisible(true);
    EXPECT_EQ(OverlayCellsOf(hand.GetPins()), (std::vector<OverlayCell>{{9, 9}}));
}

TEST_F(VisEditorOverlaysTest, TheAviaticViewShowsNothingUntilShownThenAPinPerCellAboveTheCorner) {
    MakeWorld(64);
    CVisAviaticHeightmapView view(&scene);
    EXPECT_FALSE(view.IsVisible());
    EXPECT_TRUE(view.GetPins().GetMap().empty());
    // Called directly, to show that a hidden view ignores grid changes and does not start building
    // pins.
    view.OnGridChanged(world, SGdCellRect{0, 0, 64, 64}, 0);  // hidden: nothing
    EXPECT_TRUE(view.GetPins().GetMap().empty());
    view.SetVisible(true);
    // Unlike the block overlays, this view marks every cell, so 64 × 64 gives 4096 pins.
    ASSERT_EQ(view.GetPins().GetMap().size(), 64u * 64u);
    for (const auto& [i, j] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 0}, {7, 3}, {63, 62}}) {
        const CVisFileNode* pin = view.GetPins().Find(i, j);
        ASSERT_NE(pin, nullptr);
        // Pins stand at the cell's lower corner, without the half cell the block pins have. Cell
        // (7, 3) lies at (9.8, 4.2), where the slope gives 2 × 7 + 3 = 17 and the pin stands at
        // about 24.
        const float x = float(i) * 1.4f, z = float(j) * 1.4f;
        EXPECT_FLOAT_EQ(pin->GetWorldTransform().t.x, x);
        EXPECT_FLOAT_EQ(pin->GetWorldTransform().t.z, z);
        EXPECT_FLOAT_EQ(pin->GetWorldTransform().t.y, FlyingPinHeight(x, z)) << i << "," << j;
    }
    view.SetVisible(false);
    EXPECT_TRUE(view.GetPins().GetMap().empty());
}

TEST_F(VisEditorOverlaysTest, AHeightEditRefreshesThePinsOfTheAreaGrownByTenCellsAndClamped) {
    MakeWorld(128);
    CVisAviaticHeightmapView view(&scene);
    // Must be shown before the edits, since a hidden view has no pins to refresh.
    view.SetVisible(true);
    struct SCase {
        SGdCellRect edit;
        int x0, z0, x1, z1;  // the refreshed cells, x0 ≤ x < x1
    };
    // The first case grows freely: 100 to 110 becomes 90 to 120. The second is cut at 0, where 0 -
    // 10 would be negative, and the third at the world's size, where 128 + 10 would run past the
    // last cell.
    const SCase cases[] = {
        {{100, 50, 110, 60}, 90, 40, 120, 70},
        {{0, 0, 3, 3}, 0, 0, 13, 13},
        {{120, 124, 128, 128}, 110, 114, 128, 128},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.x0);
        // Makes every pin 5 too low before the notice, so a refreshed pin can be told from an
        // untouched one.
        RaiseFlyingHeights(5.0f);
        view.OnGridChanged(world, c.edit, 1);
        for (const auto& [key, pin] : view.GetPins().GetMap()) {
            const int x = int(key.first), z = int(key.second);
            const bool inside = x >= c.x0 && x < c.x1 && z >= c.z0 && z < c.z1;
            // A refresh changes the height but not the place, so x and z from the pin itself serve
            // to work out the height it should have now.
            const CMatVector3& t = pin->GetLocalTransform().t;
            const float now = FlyingPinHeight(t.x, t.z);
            // Both directions count: cells inside must be current, and cells outside must still
            // show the old height, which proves that the refresh stays within its area.
            if (inside) ASSERT_FLOAT_EQ(t.y, now) << x << "," << z;
            else ASSERT_NE(t.y, now) << x << "," << z;
        }
        // Bring every pin up to date for the next case.
        view.OnGridChanged(world, SGdCellRect{0, 0, 128, 128}, 0);
    }
}

TEST_F(VisEditorOverlaysTest, TheEditorRootMakesTheOverlaysAndItsBlockBitsSwitchReachesBoth) {
    VisWorldGuard guard;
    // Declared outside the loop because each logic object is given its address.
    VisTestTrigger trigger;
    for (bool editor : {true, false}) {
        SCOPED_TRACE(editor);
        auto logic = std::make_unique<VisTestLogType>(&trigger, editor, 64, 64);
        // The logic object brings its own world here, so the fixture's pointer is set from the
        // administration instead of by MakeWorld, and again on each pass.
        world = CGdIdAdministration::GetInstance().GetWorld();
        // Set before the root is made, so the overlays have to pick the cells up in their first
        // build.
        Block(2, 2, CGdWorld::FLAG_BLOCK, true);
        Block(3, 3, CGdWorld::FLAG_WATER_BLOCK, true);
        auto root = std::make_unique<CVisMain>(logic.get(), nullptr, nullptr, nullptr, nullptr);
        // All three overlays exist in the editor and none outside it, so callers must expect null
        // from these getters in the game.
        ASSERT_EQ(root->GetHandBlockBits() != nullptr, editor);
        ASSERT_EQ(root->GetWaterBlockBits() != nullptr, editor);
        ASSERT_EQ(root->GetAviaticHeightmapView() != nullptr, editor);
        EXPECT_EQ(root->AreBlockBitsVisible(), editor);
        if (editor) {
            EXPECT_EQ(OverlayCellsOf(root->GetHandBlockBits()->GetPins()), (std::vector<OverlayCell>{{2, 2}}));
            EXPECT_EQ(OverlayCellsOf(root->GetWaterBlockBits()->GetPins()), (std::vector<OverlayCell>{{3, 3}}));
            // The block bits start shown, the aviatic view starts hidden, and the block bits
            // switch is separate from it.
            EXPECT_FALSE(root->GetAviaticHeightmapView()->IsVisible());
            root->SetBlockBitsVisible(false);
            EXPECT_FALSE(root->AreBlockBitsVisible());
            EXPECT_TRUE(root->GetHandBlockBits()->GetPins().GetMap().empty());
            EXPECT_TRUE(root->GetWaterBlockBits()->GetPins().GetMap().empty());
            root->SetBlockBitsVisible(true);
            EXPECT_EQ(root->GetWaterBlockBits()->GetPins().GetMap().size(), 1u);
            // Shown so that the root is destroyed while the aviatic view has pins too.
            root->GetAviaticHeightmapView()->SetVisible(true);
        } else {
            root->SetBlockBitsVisible(true);  // nothing to show
            EXPECT_FALSE(root->AreBlockBitsVisible());
        }
        // The root goes before the logic object it was given, and the world has to stay usable for
        // the changes below.
        root.reset();
        // The overlays left the world's listeners with the root (the sanitizer sees any call into them).
        Block(4, 4, CGdWorld::FLAG_BLOCK | CGdWorld::FLAG_WATER_BLOCK, true);
        CGdWorldGrid grid;
        world->GetGridAccess(grid);
        // A committed height change is the event the aviatic view listens for, as the flag change
        // above is for the block overlays, so between them they would reach any overlay still
        // registered.
        grid.SetHeight(CMatVector2(5, 5), 3.0f);
        world->Commit(grid);
        logic.reset();
    }
}

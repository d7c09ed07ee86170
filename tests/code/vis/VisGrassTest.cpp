/*
 * Builds a 128 by 128 world, its terrain and a scene over a recording display, then makes
 * CVisGrass objects on them and checks what reaches the layer nodes. Data flows one way: a test
 * edits a layer record in the world's CGdGrass, and the visual takes it up when constructed,
 * refreshed or told to rebuild a layer. Rebuilding is observed through summed sector build counts,
 * taken before a step and compared after it. Visuals are locals of the tests, so they are gone
 * before TearDown drops what they were built on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DrwScene.h"
#include "DspShaderTestKit.h"
#include "GdGrass.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "PlnGrassNode.h"
#include "TrnMain.h"
#include "VisGrass.h"
#include "VisRegistrationKit.h"

// The grass visual over a recording display: its layers, their parameter blocks and the editor's seam.
namespace {

class VisGrassTest : public ::testing::Test {
protected:
    void SetUp() override {
        display = std::make_unique<CTestRecordingDisplay>(0x200, 0x200);
        world = std::make_unique<CGdWorld>(128, 128);
        const CGdByteGrid& types = world->GetTypes();
        terrain = std::make_unique<CTrnMain>();
        // The terrain is created from pointers into the world's height field and type cells, so
        // the world has to exist first.
        terrain->Create(&world->GetHeightField(),
                        STrnLayerGrid{types.GetWidth(), types.GetHeight(), types.GetCells().data()});
        scene = std::make_unique<CDrwScene>(CDrwSceneConfig::ForVisualisation());
        CGdGrass& grass = world->GetGrass();
        for (std::uint32_t i = 0; i < CGdGrass::kLayerCount; ++i) grass.GetDensityMap(i).Fill(100);
    }
    // Releases in the reverse of the SetUp order, so nothing goes before the objects that were
    // made from it.
    void TearDown() override {
        scene.reset();
        terrain.reset();
        world.reset();
        display.reset();
    }
    // Sums the build counts of a layer's sectors. Tests compare two sums: a rise means that some
    // sector was built again, an equal sum that none was.
    static std::uint64_t Builds(const CPlnGrassNode& node) {
        std::uint64_t total = 0;
        for (const auto& s : node.GetSectors()) total += s->GetBuildCount();
        return total;
    }

    std::unique_ptr<CTestRecordingDisplay> display;
    std::unique_ptr<CGdWorld> world;
    std::unique_ptr<CTrnMain> terrain;
    std::unique_ptr<CDrwScene> scene;
};

}  // namespace

TEST_F(VisGrassTest, LayersTakeTheirRecordsWithTheVisualsFadesAndTheSeamIsInstalled) {
    CGdGrass::SGrassLayer layer = world->GetGrass().GetLayer(1);
    layer.Width = 3.0f;
    layer.WindLuminanceModulator = 0.4f;
    layer.BladeColor = {0.1f, 0.2f, 0.3f};
    layer.BladeColorWeightLower = 0.25f;
    // The record is stored before the visual exists, so the values checked below must have been
    // read by its constructor.
    world->GetGrass().SetLayer(layer, 1);
    {
        CVisGrass grass(scene.get(), terrain.get(), *world);
        EXPECT_EQ(IVisGrass::Find() != nullptr, true);
        EXPECT_EQ(grass.GetFlags() & CDrwNode::FlagSmallCulling, 0u);
        ASSERT_EQ(grass.GetChildren().size(), 3u);
        for (std::uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(grass.GetChildren()[i], grass.GetLayer(i));
            const SPlnGrassParameters& p = grass.GetLayer(i)->GetMaterial().Parameters();
            EXPECT_FLOAT_EQ(p.fadeStart, 95.0f);
            EXPECT_FLOAT_EQ(p.fadeEnd, 120.0f);
            EXPECT_EQ(p, CVisGrass::ParametersOf(world->GetGrass(), i));
            // Templates are in place and the built squares carry blades.
            EXPECT_EQ(grass.GetLayer(i)->GetSectors()[0]->GetBladeCapacity(), 40u);
        }
        const SPlnGrassParameters& p = grass.GetLayer(1)->GetMaterial().Parameters();
        EXPECT_FLOAT_EQ(p.bladeWidth, 3.0f);
        EXPECT_FLOAT_EQ(p.fadeThird, 0.4f);
        EXPECT_FLOAT_EQ(p.baseColor[2], 0.3f);
        EXPECT_FLOAT_EQ(p.footBladeShare, 0.25f);
        // The window is sized once from the default fade end (60 × 2.8 over sectors of two 1.4-unit cells), not from
        // the visual's 120.
        EXPECT_EQ(grass.GetLayer(0)->GetWindowSize(), 60);
    }
    // The inner block has ended the visual's life, and the installed seam must go with it.
    EXPECT_EQ(IVisGrass::Find(), nullptr);
}

TEST_F(VisGrassTest, RefreshRebuildsTemplatesOnlyForALayerWhoseBladeCountChanged) {
    CVisGrass grass(scene.get(), terrain.get(), *world);
    grass.Update([] {
        CMatMatrix43 camera;
        camera.t = {64.0f, 20.0f, 64.0f};
        return camera;
    }());
    const std::uint64_t before[3] = {Builds(*grass.GetLayer(0)), Builds(*grass.GetLayer(1)),
                                     Builds(*grass.GetLayer(2))};
    CGdGrass::SGrassLayer changed = world->GetGrass().GetLayer(1);
    changed.MaxGrassCount = 12;
    world->GetGrass().SetLayer(changed, 1);
    // Layer 0 changes only its width, which belongs to the parameter block: the 5.0 must arrive
    // there without a sector being rebuilt. Layer 2 is left alone as the control.
    CGdGrass::SGrassLayer same = world->GetGrass().GetLayer(0);
    same.Width = 5.0f;  // a value other than the first
    world->GetGrass().SetLayer(same, 0);
    grass.RefreshLayers();
    EXPECT_EQ(Builds(*grass.GetLayer(0)), before[0]);
    EXPECT_GT(Builds(*grass.GetLayer(1)), before[1]);
    EXPECT_EQ(Builds(*grass.GetLayer(2)), before[2]);
    EXPECT_EQ(grass.GetLayer(1)->GetSectors()[0]->GetBladeCapacity(), 12u);
    EXPECT_FLOAT_EQ(grass.GetLayer(0)->GetMaterial().Parameters().bladeWidth, 5.0f);
    // Blades stay in place after new templates: the squares under the camera carry the new count.
    std::uint32_t most = 0;
    for (const auto& s : grass.GetLayer(1)->GetSectors()) most = std::max(most, s->GetBladeCount());
    // The maximum is 12 only if some square is filled to the new count and none still holds more.
    EXPECT_EQ(most, 12u);
}

TEST_F(VisGrassTest, EditorSeamRebuildsEverythingOrMakesALayerAnew) {
    CVisGrass grass(scene.get(), terrain.get(), *world);
    IVisGrass* seam = IVisGrass::Find();
    ASSERT_NE(seam, nullptr);
    const std::uint64_t before[3] = {Builds(*grass.GetLayer(0)), Builds(*grass.GetLayer(1)),
                                     Builds(*grass.GetLayer(2))};
    // No record has changed, yet through the seam each layer is rebuilt. The visual's own
    // RefreshLayers, used in the test above, skips layers whose blade count is the same.
    seam->RefreshLayers();
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_GT(Builds(*grass.GetLayer(i)), before[i]) << i;

    CGdGrass::SGrassLayer layer = world->GetGrass().GetLayer(2);
    layer.BladeTextureFilename = "base/gfx/common/grass07.dds";
    layer.MaxGrassCount = 7;
    world->GetGrass().SetLayer(layer, 2);
    const std::int32_t oldSeed = grass.GetLayer(2)->GetSectors()[0]->GetSeed();
    seam->RebuildLayer(2);
    // The layer is fetched again after the rebuild, because a pointer kept from before would mean
    // the replaced node. The new seed shows a new node, and the child count of 3 that it took the
    // old one's place.
    EXPECT_NE(grass.GetLayer(2)->GetSectors()[0]->GetSeed(), oldSeed);
    EXPECT_EQ(grass.GetLayer(2)->GetSectors()[0]->GetBladeCapacity(), 7u);
    EXPECT_EQ(grass.GetChildren().size(), 3u);
    seam->RebuildLayer(3);  // no such layer: nothing
    EXPECT_EQ(grass.GetChildren().size(), 3u);
}

TEST_F(VisGrassTest, AGrassVisualThatFailsAfterEnteringTheTreeLeavesIt) {
    // The first lambda makes a visual and drops it at once; the second lists the entries of the
    // scene's tree from scratch on each call, so listings can be compared.
    TestExpectEveryRegistrationTakenBack([&] { CVisGrass grass(scene.get(), terrain.get(), *world); },
                                        [&] {
                                            VisRegistryEntries entries;
                                            VisAddEntries(entries, scene->GetDAQ());
                                            return entries;
                                        },
                                        1);
    EXPECT_EQ(IVisGrass::Find(), nullptr);
}

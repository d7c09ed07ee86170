/*
 * Runs the root of the visual layer, CVisMain, and the terrain visual CVisTerrain against a small
 * test world and checks nodes, options, fog of war, drawing steps, effects and sound with
 * GoogleTest. The usual path is a logic type with its world, then the root built over it, then
 * configuration changes, script events, id notifications or frames whose results are read back
 * from the root, the manager or a recorder. Much of the state is process-wide: the configuration,
 * the manager, the node rows, the grass factory, the frame timer and the script host. A test that
 * changes such state often puts it back itself. The root has to go before the logic type it was
 * given, and many tests drop it early to check what it takes away with it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseTimer.h"
#include "CnkFileInput.h"
#include "Config.h"
#include "DbgProfiler.h"
#include "DebugPages.h"
#include "DrwBatchRenderer.h"
#include "DrwClouds.h"
#include "DrwRenderQueue.h"
#include "DspBaseTextures.h"
#include "DspMaterial.h"
#include "DspShaderTestKit.h"
#include "DspStdMaterials.h"
#include "DspTexture.h"
#include "DspView.h"
#include "FmtDdsFile.h"
#include "FmtMaterialRecord.h"
#include "FmtResDatabase.h"
#include "FmtResRecords.h"
#include "FsFileInput.h"
#include "FsFileSystem.h"
#include "FxCache.h"
#include "FxNodeMaster.h"
#include "GdAspectCollision.h"
#include "GdAspectNPCTag.h"
#include "GdEntityImpostor.h"
#include "GdGameDataServices.h"
#include "GdIdAdministration.h"
#include "GdJobVisuals.h"
#include "GdLoadProgress.h"
#include "GdPlayerTestKit.h"
#include "GdWater.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "GeoHeightField.h"
#include "GeoMesh.h"
#include "GeoRay.h"
#include "MtlDiffuseSpecular.h"
#include "MtlTerrainHaze.h"
#include "MtlWaterParameters.h"
#include "PlnMainST.h"
#include "PlnWindST.h"
#include "SceDAQ.h"
#include "TestMessageBox.h"
#include "TestResDatabase.h"
#include "TestTempDir.h"
#include "TestWaterParametersFile.h"
#include "TrnData.h"
#include "TrnDisplay.h"
#include "TrnFogOfWar.h"
#include "TrnMain.h"
#include "TrnSector.h"
#include "TrnSectorList.h"
#include "TrnSectorTextureCache.h"
#include "TrnTextureManager.h"
#include "UIFont.h"
#include "VisDebugOverlay.h"
#include "VisFOW.h"
#include "VisFreeCameraController.h"
#include "VisFxNode.h"
#include "VisIsoCameraController.h"
#include "VisLakeMapKit.h"
#include "VisMainTestKit.h"
#include "VisOcean.h"
#include "VisRegistrationKit.h"
#include "VisSoundMusicPlugins.h"
#include "VisSoundTestKit.h"
#include "VisTerrain.h"
#include "VisTestClock.h"
#include "VisTestEffects.h"
#include "VisWater.h"

namespace {

// Holds the surroundings of a root and the helpers that build them. A test calls MakeDisplay if it
// needs one, then MakeWorld, then MakeRoot; a root made without MakeDisplay has no plant manager
// and no tree wind.
class VisMainTest : public ::testing::Test {
protected:
    // The root was built with a raw pointer to the logic type, so it goes first and the logic type
    // after it. The display goes last because it outlives the root. All this runs before the
    // fixture's own members are destroyed, so the guard, the clock, the trigger and the log are
    // still there.
    void TearDown() override {
        root.reset();
        logic.reset();
        ownedDisplay.reset();
    }
    // A display that outlives the root, as the editor's does (the scene's views belong to it).
    CTestRecordingDisplay& MakeDisplay() {
        ownedDisplay = std::make_unique<CTestRecordingDisplay>(0x300, 0x300);
        return *ownedDisplay;
    }
    // The logic type gets the address of the fixture's trigger. A second call builds the new logic
    // type before the assignment deletes the old one, so a test that needs another world resets
    // the root and the logic type first.
    void MakeWorld(bool editor = true) { logic = std::make_unique<VisTestLogType>(&trigger, editor); }
    // Needs MakeWorld first, as the logic pointer is taken here. The three null arguments leave
    // out the sound system, the music analyser and one more service. If the constructor throws,
    // the assignment isn't reached and the member keeps its earlier value, which the failing grass
    // test relies on.
    CVisMain& MakeRoot(CGdLoadProgress* progress = nullptr) {
        root = std::make_unique<CVisMain>(logic.get(), nullptr, nullptr, nullptr, progress);
        return *root;
    }
    // One frame as the editor runs it: the logic tick and clock, then the frame preparation for a camera.
    static void Frame(CVisMain& vis) {
        // A camera without a view is enough here, because the frame is prepared but never drawn.
        // Tests that need the drawing steps use TraceFrame instead.
        CVisScreenshotCameraController camera(nullptr, "TestCamera");
        vis.Update();
        vis.PrepareFrame(camera);
    }
    // Gives the name of the table row that made the entity's node, or "none" if the manager has no
    // node under its key. The static cast is unchecked, so call it only for entities whose row
    // makes a VisTestNode; NodeOf serves the others.
    static std::string RowOf(const CGdEntity* entity) {
        const auto& nodes = CVisManager::GetInstance()->GetEntityNodes();
        const auto it = nodes.find({entity->GetCategory(), entity->GetSubCategory(), entity->GetID()});
        return it == nodes.end() ? "none" : static_cast<VisTestNode*>(it->second)->row;
    }
    // The key is category, subcategory and id together, so an entity without a visual gives null
    // here, and callers that dereference the result count on a node being there.
    static CVisNode* NodeOf(const CGdEntity* entity) {
        const auto& nodes = CVisManager::GetInstance()->GetEntityNodes();
        const auto it = nodes.find({entity->GetCategory(), entity->GetSubCategory(), entity->GetID()});
        return it == nodes.end() ? nullptr : it->second;
    }
    // Reads the configuration from its file, so it shows what was really written and not only what
    // the singleton holds in memory. An empty file gives an empty string without a read.
    static std::string ConfigText() {
        CFsFileInput file(CConfig::GetInstance().GetPath());
        std::string text(file.GetSize(), '\0');
        if (!text.empty()) file.Read(text.data(), uint32_t(text.size()));
        return text;
    }

    // Members are destroyed from the last to the first, so even without TearDown the root would go
    // before the logic type, the display, the trigger, the clock and the guard. Keep the log first
    // and the root last when adding members.
    CTestLog log;
    TestMessageBoxRecorder boxes;
    VisWorldGuard guard;
    CVisTestClock clock;
    // The logic type keeps being driven through this trigger, so it has to be declared before it.
    // Tests set its step and rate to steer the clock and read its polls to count logic ticks.
    VisTestTrigger trigger;
    std::unique_ptr<CTestRecordingDisplay> ownedDisplay;
    std::unique_ptr<VisTestLogType> logic;
    std::unique_ptr<CVisMain> root;
};

// Counts the progress calls the root makes while it builds its nodes.
class CountingProgress : public CGdLoadProgress {
public:
    void OnProgress() override { ++calls; }
    int calls = 0;
};

// A script host that exists and records its presenters.
class RecordingScriptHost : public IGdScriptMain {
public:
    // Installs itself as the script host while it lives, so it has to be made before the root for
    // the root to find it and add its listener. A host local to a test dies before TearDown, so a
    // test that wants to see the listener removed resets the root itself.
    RecordingScriptHost() { IGdScriptMain::Set(this); }
    ~RecordingScriptHost() override { IGdScriptMain::Set(nullptr); }
    void CreateNew() override {}
    void CreateFromFile(CCnkFileInput&, CGdListenerLoadSaveLoad*) override {}
    void Save(CCnkFileOutput&, int, CGdListenerLoadSaveSave*) override {}
    void PostScriptLoad(const std::string&) override {}
    void Destroy() override {}
    // Keeps the pointer for the test to fire events through and the description to show who
    // registered.
    void AddListener(CScriptMainListener* listener, const char* description) override {
        listeners.push_back(listener);
        calls.push_back(std::string("add ") + description);
    }
    void RemoveListener(CScriptMainListener* listener) override {
        // Erases each entry with this pointer and does nothing for an unknown one. The "remove"
        // below is recorded in both cases, so the call list shows the request and the listener
        // list shows the effect.
        std::erase(listeners, listener);
        calls.push_back("remove");
    }
    std::vector<CScriptMainListener*> listeners;
    std::vector<std::string> calls;
};

// The scene's nodes of a kind whose boxes reach the point.
template <class T>
std::vector<const T*> VisMainSceneNodesNear(CVisMain& vis, const CMatVector3& p) {
    // The query box reaches 0.1 to each side of the point, so it is 0.2 wide on each axis. It
    // finds nodes by their boxes and not by their positions, which also brings in nodes of other
    // kinds that happen to reach there.
    std::vector<CDrwNode*> found;
    vis.GetScene()->GetDAQ().QueryBox(CGeoAABox(p.x - 0.1f, p.y - 0.1f, p.z - 0.1f, p.x + 0.1f, p.y + 0.1f, p.z + 0.1f),
                                      0x7, 0, found);
    std::vector<const T*> nodes;
    // The dynamic cast drops the nodes of other kinds, so the count a test checks is that of T
    // alone.
    for (const CDrwNode* node : found)
        if (const auto* typed = dynamic_cast<const T*>(node)) nodes.push_back(typed);
    return nodes;
}

}  // namespace

// Puts one entity per case into the world, builds the root over them and reads back which row made
// each node. Some cases fit several rows on purpose, and there the expected name shows which row
// is asked first.
TEST_F(VisMainTest, EveryEntityGetsTheNodeOfTheFirstFittingRowInTableOrder) {
    MakeWorld();
    // The test rows write the context they are called with into this object, so the test can
    // compare it with the root's own scene, terrain and wind.
    SVisNodeContext context;
    VisRegisterTestRows(&context);
    struct SCase {
        uint32_t category;
        int task;
        bool shadow, lever, travel, portal;
        const char* row;
    };
    // Two category 3 cases set a second flag as well: lever with portal has to give "lever", and
    // travel stone with portal gives "travelstone". The portal row therefore comes after both, and
    // a reordered table would show here.
    const SCase cases[] = {
        {1, 1, true, false, false, false, "worker"},  // the task test comes before the ability
        {1, 3, false, false, false, false, "avatar"},
        {1, 2, true, false, false, false, "avatar"},
        {1, 0, true, false, false, false, "shadow"},
        {1, 0, false, false, false, false, "figure"},
        {2, 0, false, false, false, false, "building"},
        {3, 0, false, true, false, true, "lever"},
        {3, 0, false, false, true, true, "travelstone"},
        {3, 0, false, false, false, true, "portal"},
        {3, 0, false, false, false, false, "object"},
        {5, 0, false, false, false, false, "resource"},
        {13, 0, false, false, false, false, "water"},
        {15, 0, false, false, false, false, "projectile"},
        {17, 0, false, false, false, false, "atmo"},
        {18, 0, false, false, false, false, "music"},
        {19, 0, false, false, false, false, "portalpoint"},
        {20, 0, false, false, false, false, "defense"},
        {21, 0, false, false, false, false, "nobuild"},
        {22, 0, false, false, false, false, "scriptzone"},
        {4, 0, false, false, false, false, "none"},
        {16, 0, false, false, false, false, "none"},
    };
    std::vector<VisTestPlaced*> entities;
    for (const SCase& c : cases) {
        VisTestPlaced* e = VisNewPlaced(c.category);
        e->task = c.task;
        e->shadowCreature = c.shadow;
        e->lever = c.lever;
        e->travelStone = c.travel;
        e->portal = c.portal;
        entities.push_back(e);
    }
    CGdEntityImpostorDesc desc;
    desc.Name = "far_mountain";
    auto* backdrop = new CGdEntityImpostor(desc);
    CGdIdAdministration::GetInstance().AddEntity(backdrop);

    // The entities exist already, so their nodes come from the root's own pass over the world
    // during construction. The entity added at the end of the test covers the other way, through
    // the notification of a new entity.
    CVisMain& vis = MakeRoot();
    for (size_t i = 0; i < entities.size(); ++i) EXPECT_EQ(RowOf(entities[i]), cases[i].row) << i;
    // Of the 21 cases two expect "none", which leaves 19 nodes. The impostor would make it 20 if
    // it had gone into the map.
    EXPECT_EQ(CVisManager::GetInstance()->GetEntityNodes().size(), 19u);
    // The impostor is in the root's set, not in the manager's map.
    ASSERT_EQ(vis.GetImpostors().size(), 1u);
    EXPECT_EQ((*vis.GetImpostors().begin())->GetEntity(), backdrop);
    EXPECT_EQ(NodeOf(backdrop), nullptr);
    EXPECT_EQ(context.scene, vis.GetScene());
    EXPECT_EQ(context.terrain, vis.GetTerrain());
    EXPECT_EQ(context.treeWind, vis.GetTreeWind());
    EXPECT_TRUE(context.editor);

    // A later entity gets its node at once.
    VisTestPlaced* later = VisNewPlaced(2, 40.0f, 40.0f);
    EXPECT_EQ(RowOf(later), "building");
}

// Checks the built-in water row in the editor and in the game, for one area that was there before
// the root and one added afterwards.
TEST_F(VisMainTest, WaterAreasGetTheWaterSurfaceVisual) {
    for (bool editor : {true, false}) {
        MakeWorld(editor);
        CGdWater::SWaterData dry;
        dry.Level = -1.0f;  // below the flat ground: an area without cells
        auto* before = new CGdWater({20.0f, 0.0f, 20.0f}, dry, CGdWater::kVersion);
        CGdIdAdministration::GetInstance().AddEntity(before);
        MakeRoot();
        // This one is added while the root is listening, so its node comes from the notification
        // and has to be of the same kind as the node of the first area.
        auto* after = new CGdWater({40.0f, 0.0f, 40.0f}, dry, CGdWater::kVersion);
        CGdIdAdministration::GetInstance().AddEntity(after);
        for (CGdWater* water : {before, after}) {
            auto* node = dynamic_cast<CVisWater*>(NodeOf(water));
            ASSERT_NE(node, nullptr) << editor;
            EXPECT_EQ(node->GetWater(), water);
            EXPECT_EQ(node->IsEditor(), editor);
            EXPECT_TRUE(node->IsShown());  // the root's water-detail flag is on
        }
        // A deleted water takes its node out of the manager.
        const CVisManager::SEntityKey key{after->GetCategory(), after->GetSubCategory(), after->GetID()};
        delete after;
        EXPECT_EQ(CVisManager::GetInstance()->GetEntityNodes().count(key), 0u);
        // Both go before the next round. MakeWorld and MakeRoot would otherwise construct the new
        // objects while the old ones still live and hold the process-wide instances.
        root.reset();
        logic.reset();
    }
}

TEST_F(VisMainTest, OutsideTheEditorZonesGetNoNode) {
    MakeWorld(false);
    SVisNodeContext context;
    VisRegisterTestRows(&context);
    std::vector<VisTestPlaced*> zones;
    // These six categories get a node each in the editor, as the table test shows with the same
    // rows. Here the rows are registered too, so it is the missing editor flag alone that keeps
    // the nodes away, while water still gets one.
    for (uint32_t category = 17; category <= 22; ++category) zones.push_back(VisNewPlaced(category));
    VisTestPlaced* water = VisNewPlaced(13);
    CVisMain& vis = MakeRoot();
    EXPECT_FALSE(vis.IsEditor());
    for (VisTestPlaced* zone : zones) EXPECT_EQ(RowOf(zone), "none") << zone->GetCategory();
    EXPECT_EQ(RowOf(water), "water");
    EXPECT_FALSE(context.editor);
    EXPECT_TRUE(context.waterDetail);
    EXPECT_EQ(vis.GetGameMode(), 1);
    // A game root neither makes nor owns the clock.
    EXPECT_FALSE(vis.OwnsClock());
}

// Shows that each entity gets its own node and that progress is told once per percent and not once
// per entity.
TEST_F(VisMainTest, AThousandEntitiesGiveAThousandNodesWithProgressPerPercent) {
    MakeWorld();
    VisRegisterTestRows();
    // Lays the entities out on 40 columns and 25 rows, 8 apart, so x runs from 5 to 317 and z from
    // 5 to 197. Figures and buildings alternate, so more than one row of the table is at work.
    for (int i = 0; i < 1000; ++i) VisNewPlaced(i % 2 ? 2 : 1, 5.0f + float(i % 40) * 8.0f, 5.0f + float(i / 40) * 8.0f);
    CountingProgress progress;
    MakeRoot(&progress);
    EXPECT_EQ(CVisManager::GetInstance()->GetEntityNodes().size(), 1000u);
    // 1000 entities make 10 per percent, so the callback comes 100 times.
    EXPECT_EQ(progress.calls, 100);
}

TEST_F(VisMainTest, ACategoryWithoutARegisteredRowMakesNoNodeAndIsLoggedOnce) {
    MakeWorld();
    // Registered before the root is made and still in use afterwards: the root's built-in rows
    // don't replace a row that is already there. RowOf depends on that, since it casts the
    // building's node to VisTestNode.
    CVisMain::RegisterNodeRow(CVisMain::ROW_BUILDING, {}, [](const SVisNodeContext& c, CGdEntity& e) -> CVisNode* {
        return new VisTestNode(c.scene, &e, "building");
    });
    VisTestPlaced* building = VisNewPlaced(2);
    MakeRoot();
    // Every category has its built-in row now: take the projectiles' away again.
    CVisMain::UnregisterNodeRow(CVisMain::ROW_PROJECTILE);
    // Two projectiles arrive without a row, so a message per entity would be logged twice. The
    // count below has to stay at one per category.
    VisTestPlaced* projectile = VisNewPlaced(15);
    VisNewPlaced(15, 30.0f, 30.0f);
    EXPECT_EQ(RowOf(projectile), "none");
    EXPECT_EQ(RowOf(building), "building");
    // Each comparison adds 0 or 1, so this counts the log lines that contain the message.
    int reports = 0;
    for (const std::string& line : log.Lines())
        reports += line.find("CVisMain::CreateEntityNode: no visual for category 15 yet") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

// Counts the change notices, so the test can show that reading the presets while a root is made
// sends none.
class CountingWaterListener : public CMtlWaterParametersListener {
public:
    void OnWaterParametersChanged() override { ++calls; }
    int calls = 0;
};

TEST_F(VisMainTest, TheRootReadsTheWaterPresetsAndADamagedFileLeavesTheBuiltInOnes) {
    MakeWorld();
    // Writes the presets below the working directory, under the same relative path that the error
    // message names. Binary mode keeps the bytes as given, without a change of line ends.
    auto write = [](const std::string& text) {
        std::filesystem::create_directories("base/data");
        std::ofstream("base/data/waterParameters.xml", std::ios::binary) << text;
    };
    // Collects the log lines that begin with "3|VIS|"; rfind with position 0 tests for a prefix
    // only. The other lines a root writes are left out, so the lists compared below hold just
    // these entries.
    auto errors = [this] {
        std::vector<std::string> lines;
        for (const std::string& line : log.Lines())
            if (line.rfind("3|VIS|", 0) == 0) lines.push_back(line);
        return lines;
    };
    write(TestWriteWaterParameters({{"ColorParameters", {{"default", {{"turbidity", "0.9"}}}, {"lake", {}}}, ""}}));
    CountingWaterListener listener;
    MakeRoot();
    CMtlWaterParameters& presets = CMtlWaterParameters::GetInstance();
    EXPECT_EQ(presets.GetColorParameters("").turbidity, 0.9f);
    EXPECT_EQ(presets.GetColorPresets().count("lake"), 1u);
    EXPECT_EQ(listener.calls, 0);  // materials made later read the presets themselves
    EXPECT_EQ(errors(), std::vector<std::string>{});

    // The next root resets the built-in default before reading; a damaged file is logged once and skipped.
    root.reset();
    write("<ColorParameters><default turbidity=\"0.7\"/><broken</ColorParameters>");
    MakeRoot();
    // The damaged file sets turbidity to 0.7 before the broken tag, and the file before it had set
    // 0.9. The 0.5 found here shows that neither is left: the default was reset, and nothing from
    // the damaged file was taken, not even the part in front of the damage.
    EXPECT_EQ(presets.GetColorParameters("").turbidity, 0.5f);
    EXPECT_TRUE(presets.GetColorParameters("lake").bReflection);
    EXPECT_EQ(listener.calls, 0);
    const std::vector<std::string> lines = errors();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Error reading XML. (base/data/waterParameters.xml)"), std::string::npos) << lines[0];
}

// Starts without the configuration section, so the root has to write each option with its default.
// The test then follows those defaults into the display options, the terrain and the wind
// settings.
TEST_F(VisMainTest, AConfigurationWithoutTheSectionGetsEveryKeyWithItsDefault) {
    MakeWorld();
    CVisMain& vis = MakeRoot();
    const std::string text = ConfigText();
    // The file holds the names in lower case, while the code asks for them in mixed case. The last
    // three are looked for without a value because their numbers are compared as floats below.
    const char* const keys[] = {
        "optionshadowmap=\"1\"",          "optionshadowmapfilter=\"0\"",   "optionlighting=\"1\"",
        "optionfog=\"1\"",                "optionshadowobjects=\"0\"",     "optionwaterquality=\"2\"",
        "optionenableautoexposure=\"1\"", "optionenableskydome=\"1\"",     "optionenablegrass=\"1\"",
        "optionrenderhealthbars=\"1\"",   "optionrenderdonuts=\"1\"",      "optionrenderdigits=\"0\"",
        "optionrenderfiguredamagedigits=\"0\"", "optionrenderbuildingdeliverdigits=\"0\"",
        "optionautolighting=\"1\"",       "optionenableflatshades=\"1\"",  "optionterraintextureanisotropy=\"4\"",
        "optiontexturesizebias=", "filtermaxdistance=", "optiongama="};
    for (const char* key : keys) EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
    // The fallback 5.0 differs from each expected value, so a key that was never stored would show
    // up as 5.0 and fail.
    EXPECT_FLOAT_EQ(CConfig::GetInstance().GetFloat("VisMain", "OptionTextureSizeBias", 5.0f), -1.0f);
    EXPECT_FLOAT_EQ(CConfig::GetInstance().GetFloat("VisMain", "FilterMaxDistance", 5.0f), 100.0f);
    EXPECT_FLOAT_EQ(CConfig::GetInstance().GetFloat("VisMain", "OptionGama", 5.0f), 1.0f);

    // Lighting, fog, shadow map, glow, auto exposure; sky dome, grass and clouds in the second byte.
    const CDspDisplayParameters& options = vis.GetDisplayOptions();
    // Bit 0x10, the fog-of-war texture, is missing from 0x7A7 because MakeWorld makes an editor's
    // world by default.
    EXPECT_EQ(options.features, 0x7A7u);
    EXPECT_FLOAT_EQ(options.textureSizeBias, -1.0f);
    EXPECT_EQ(options.shadowMapQuality, 0);
    EXPECT_EQ(options.waterQuality, 2);
    EXPECT_FLOAT_EQ(vis.GetFilterDistance(), 100.0f);
    EXPECT_EQ(vis.GetAutoLighting(), 1);
    EXPECT_EQ(vis.GetTerrain()->GetTextureAnisotropy(), 4);
    EXPECT_TRUE(vis.GetTerrain()->IsGrassEnabled());
    EXPECT_EQ(vis.GetWindSettings().matrixCount, 4);
    EXPECT_EQ(vis.GetWindSettings().leafAngleCount, 6);
    EXPECT_FLOAT_EQ(vis.GetWindSettings().values2[19], 0.4f);
    EXPECT_FLOAT_EQ(vis.GetEnvironment(2).windStrength, 0.4f);
}

// The plant manager and the tree wind live with a root on a display; the wind follows the current
// environment by the frame time.
TEST_F(VisMainTest, ARootWithoutADisplayHasNoTrees) {
    MakeWorld();
    CVisMain& vis = MakeRoot();
    // No display was made, so the root skips both objects and the process-wide plant manager stays
    // null too.
    EXPECT_EQ(vis.GetPlantMain(), nullptr);
    EXPECT_EQ(vis.GetTreeWind(), nullptr);
    EXPECT_EQ(CPlnMain::GetMain(), nullptr);
    // The plant manager's textures would have needed a display.
    for (const auto& box : boxes.Requests()) EXPECT_EQ(box.text.find("PlnMain"), std::string::npos) << box.text;
}

TEST_F(VisMainTest, ARootOnADisplayKeepsThePlantManagerAndAdvancesTheTreeWind) {
    MakeDisplay();
    MakeWorld();
    CVisMain& vis = MakeRoot();
    ASSERT_NE(vis.GetPlantMain(), nullptr);
    // The root's plant manager is also the process-wide one while the root lives; after the reset
    // below that pointer has to be null again.
    EXPECT_EQ(CPlnMain::GetMain(), vis.GetPlantMain());
    auto* wind = dynamic_cast<CPlnWindST*>(vis.GetTreeWind());
    ASSERT_NE(wind, nullptr);
    EXPECT_EQ(wind->GetMatrixCount(), std::uint32_t(vis.GetWindSettings().matrixCount));
    EXPECT_EQ(wind->GetLeafMatrixCount(), std::uint32_t(vis.GetWindSettings().leafAngleCount));
    CBaseTimer& timer = CBaseTimer::GetInstance();
    // A fixed step makes the frame time predictable: once the last three steps are all 0.05, their
    // average is 0.05 as well.
    timer.SetFixedDelta(0.05f);
    for (int i = 0; i < 3; ++i) timer.Update();  // the timer averages its last three steps
    Frame(vis);
    EXPECT_FLOAT_EQ(wind->GetTime(), timer.GetFrameTime());
    EXPECT_GT(wind->GetTime(), 0.0f);
    // The timer isn't updated between the two frames, so the same frame time is added again: 0.05
    // after the first frame, 0.10 after this one. A wind that read the total time would not give
    // exactly the double.
    Frame(vis);
    EXPECT_FLOAT_EQ(wind->GetTime(), 2.0f * timer.GetFrameTime());
    root.reset();
    EXPECT_EQ(CPlnMain::GetMain(), nullptr);
    // The plant manager's textures would have needed a display.
    for (const auto& box : boxes.Requests()) EXPECT_EQ(box.text.find("PlnMain"), std::string::npos) << box.text;
}

// Sets some options before the root exists and changes others while it lives, so both the first
// reading and the listener are covered.
TEST_F(VisMainTest, ConfigurationChangesReachTheRoot) {
    MakeWorld();
    CConfig& config = CConfig::GetInstance();
    config.SetBool("VisMain", "OptionShadowMap", false);
    config.SetBool("VisMain", "OptionEnableGrass", false);
    config.SetInt("VisMain", "OptionWaterQuality", 1);
    CVisMain& vis = MakeRoot();
    // Compared with the defaults, two bits are gone: 0x7A7 - 0x204 = 0x5A3. They are 0x004 for the
    // shadow map and 0x200 for the grass, the two options switched off above.
    EXPECT_EQ(vis.GetDisplayOptions().features, 0x5A3u);
    EXPECT_EQ(vis.GetDisplayOptions().waterQuality, 1);
    EXPECT_FALSE(vis.GetTerrain()->IsGrassEnabled());

    // Glow stays on whatever the value.
    config.SetBool("VisMain", "OptionEnableGlow", false);
    EXPECT_NE(vis.GetDisplayOptions().features & 0x20, 0u);
    config.SetBool("VisMain", "OptionEnableGrass", true);
    EXPECT_TRUE(vis.GetTerrain()->IsGrassEnabled());
    config.SetFloat("VisMain", "FilterMaxDistance", 50.0f);
    EXPECT_FLOAT_EQ(vis.GetFilterDistance(), 50.0f);
    // The count is read just before the change, so exactly one refresh has to follow from the new
    // anisotropy, whatever happened during construction.
    const uint32_t refreshes = vis.GetTerrain()->GetTextureRefreshCount();
    config.SetInt("VisMain", "OptionTerrainTextureAnisotropy", 8);
    EXPECT_EQ(vis.GetTerrain()->GetTextureAnisotropy(), 8);
    EXPECT_EQ(vis.GetTerrain()->GetTextureRefreshCount(), refreshes + 1);
    config.SetBool("VisMain", "OptionRenderDigits", true);
    EXPECT_TRUE(CVisMain::GetOverlaySwitches().digits);
    // Another section changes nothing of the root's.
    config.SetFloat("Other", "FilterMaxDistance", 10.0f);
    EXPECT_FLOAT_EQ(vis.GetFilterDistance(), 50.0f);
    // The setter changes the root's value and the display options together; the two have to stay
    // equal.
    vis.SetTextureSizeBias(0.5f);
    EXPECT_FLOAT_EQ(vis.GetTextureSizeBias(), 0.5f);
    EXPECT_FLOAT_EQ(vis.GetDisplayOptions().textureSizeBias, 0.5f);
    // The overlay switches are static and outlive the root, so the digits are switched off again
    // for the tests that follow.
    config.SetBool("VisMain", "OptionRenderDigits", false);
}

// Tells options that are only passed on to the display from the size bias, which makes textures be
// created anew.
TEST_F(VisMainTest, TheDisplayTakesTheOptionsAndReloadsTexturesForANewSizeBias) {
    CTestRecordingDisplay& display = MakeDisplay();
    TestTempDir dir;
    // A 4 by 4 image at four bytes per pixel takes 64 bytes. It is loaded before the root is made
    // so that a reload has at least one texture to create again.
    dir.WriteFile("stone.dds", FmtWriteDds({4, 4, 0, 0, false, FmtDds::A8R8G8B8()}, std::string(64, '\x7f')));
    ASSERT_GE(DspGetTextures()->Load((dir / "stone.dds").string(), 0, 0.0f), 0);
    MakeWorld();
    CVisMain& vis = MakeRoot();
    // The display grants what its device can; the fog-of-war texture stays off.
    EXPECT_EQ(display.display->GetDisplayParameters().features & 0x10, 0u);
    EXPECT_FALSE(vis.IsFogOfWarShown());

    // Drops the calls made while the root was built, so what is counted below comes from the two
    // option changes alone.
    display.Device().ClearCalls();
    CConfig::GetInstance().SetFloat("VisMain", "OptionWaterQuality", 1.0f);
    EXPECT_TRUE(display.Device().CallsStartingWith("CreateTexture").empty());
    vis.SetTextureSizeBias(1.0f);
    EXPECT_FALSE(display.Device().CallsStartingWith("CreateTexture").empty());
    EXPECT_FLOAT_EQ(display.display->GetDisplayParameters().textureSizeBias, 1.0f);
}

TEST_F(VisMainTest, RenderClearsTheViewToBlack) {
    CTestRecordingDisplay& display = MakeDisplay();
    // Without grass an empty map has no node to collect.
    CConfig::GetInstance().SetBool("VisMain", "OptionEnableGrass", false);
    MakeWorld();
    CVisMain& vis = MakeRoot();
    CDspView* view = display.display->CreateView("Main", -1, 0);
    ASSERT_NE(view, nullptr);
    display.Device().ClearCalls();
    // The empty map without grass gives no node, so nothing is counted and the frame's value is 0.
    EXPECT_EQ(vis.Render(*view, 0), 0u);
    // Beginning the view clears it once; then black and depth 1.0.
    const std::vector<std::string> clears = display.Device().CallsStartingWith("Clear");
    // Stops the test if fewer than two clears came, since the index size minus two would otherwise
    // wrap around. Only the last two are compared: flag 1 clears the colour and flag 2 the depth.
    ASSERT_GE(clears.size(), 2u);
    EXPECT_EQ(clears[clears.size() - 2], "Clear(0,1,0xff000000,1,0)");
    EXPECT_EQ(clears.back(), "Clear(0,2,0x00000000,1,0)");
    EXPECT_FALSE(view->IsBegun());
    // The view came from the display, so it is given back here, while the display still exists.
    view->Release();
}

// Looks at the order of the teardown from inside: each test node writes a line when it dies that
// includes the number of impostors still alive.
TEST_F(VisMainTest, TeardownDeletesImpostorsFirstAndReleasesTheEffectMasterNodes) {
    MakeWorld();
    VisLog nodes;
    // The pointer is static and leads to a local list. It has to be set back to null after the
    // root is gone, whose nodes still write through it, and before the list goes out of scope.
    VisTestNode::log = &nodes;
    VisRegisterTestRows();
    VisNewPlaced(2);
    for (const char* name : {"a", "b"}) {
        CGdEntityImpostorDesc desc;
        desc.Name = name;
        CGdIdAdministration::GetInstance().AddEntity(new CGdEntityImpostor(desc));
    }
    MakeRoot();
    EXPECT_EQ(CVisImpostor::GetLivingCount(), 2u);
    EXPECT_TRUE(root->OwnsManager());
    EXPECT_TRUE(root->OwnsClock());
    root.reset();
    VisTestNode::log = nullptr;
    // "impostors 0" was written at the moment the building's node died, so both impostors had gone
    // before it.
    EXPECT_EQ(nodes, (VisLog{"node building, impostors 0"}));
    EXPECT_EQ(CVisManager::GetInstance(), nullptr);
    EXPECT_EQ(CVisTime::GetInstance(), nullptr);
    EXPECT_FALSE(CGdIdAdministration::GetInstance().HasListener(root.get()));
}

TEST_F(VisMainTest, WithoutEffectVisualsTheTeardownStillClearsTheEffectCache) {
    MakeWorld();
    // Puts one template into the effect cache without any visual that uses it, so only the root's
    // teardown can clear it away.
    CFxCache::GetInstance().GetMaster("fx/Any.xml", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    // Sets the flag against what the root wants, so the check after MakeRoot shows that the root
    // really switches it on and didn't just find it that way.
    CVisEffectNode::SetKeepEffectsCached(false);
    MakeRoot();
    EXPECT_TRUE(CVisEffectNode::GetKeepEffectsCached());
    // The manager's visuals end their effects themselves.
    EXPECT_FALSE(CFxNodeMaster::GetAutomaticDeletion());
    // Automatic deletion is a static setting that the root had switched off, so it is switched on
    // again here.
    CFxNodeMaster::SetAutomaticDeletion(true);
    EXPECT_EQ(CFxCache::GetInstance().GetTemplateCount(), 1u);
    root.reset();
    EXPECT_EQ(CFxCache::GetInstance().GetTemplateCount(), 0u);
    CFxCache::DestroyTheInstance();
}

// The manager and the clock exist before the root does. The root then only connects itself to
// them, and its end has to cut that connection without deleting either.
TEST_F(VisMainTest, ASecondRootNeitherOwnsNorDeletesTheManagerAndClock) {
    MakeWorld();
    CVisManager* manager = CVisManager::CreateInstance();
    CVisTime* time = CVisTime::CreateInstance(true);
    MakeRoot();
    // Emptied so that the single box expected at the end can only come from the question for the
    // log type.
    boxes.Clear();  // the test world's layer textures exist nowhere
    EXPECT_FALSE(root->OwnsManager());
    EXPECT_FALSE(root->OwnsClock());
    EXPECT_EQ(manager->GetRoot(), root.get());
    EXPECT_EQ(manager->GetLogType(), logic.get());
    EXPECT_EQ(manager->GetTerrain(), root->GetTerrain());
    EXPECT_EQ(manager->GetFogOfWar(), root->GetFogOfWar());
    root.reset();
    EXPECT_EQ(CVisManager::GetInstance(), manager);
    EXPECT_EQ(CVisTime::GetInstance(), time);
    // Without a root the shortcuts answer null; the log type's reports the missing root.
    EXPECT_EQ(manager->GetRoot(), nullptr);
    EXPECT_EQ(manager->GetLogType(), nullptr);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_NE(boxes.Requests()[0].text.find("VisMain pointer is NULL"), std::string::npos);
}

// Runs the timer well past the trigger's current step and shows that the clock doesn't follow it
// beyond the end of that step.
TEST_F(VisMainTest, UpdateTicksTheLogicAndMovesTheClockByTheTriggersStepAndRate) {
    MakeWorld();
    CVisMain& vis = MakeRoot();
    CBaseTimer& timer = CBaseTimer::GetInstance();
    timer.SetFixedDelta(0.02f);
    for (int i = 0; i < 100; ++i) timer.Update();
    trigger.step = 4;
    trigger.stepRate = 10.0f;
    // Polls made while the root was built don't count, so the single Update below has to give
    // exactly one.
    trigger.polls = 0;
    vis.Update();
    EXPECT_EQ(trigger.polls, 1);
    // Step 4 at 10 steps per second ends at (4 + 1) / 10 = 0.5 seconds. The timer has gone 100
    // times 0.02, which is 2 seconds, so the clock stands at the end of the step and the fraction
    // is 1.
    EXPECT_NEAR(CVisTime::GetInstance()->GetClock(), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(CVisTime::GetInstance()->GetStepFraction(), 1.0f);
    EXPECT_FLOAT_EQ(CVisTime::GetInstance()->GetStepRate(), 10.0f);
    // The timer is shared by the whole process, so a step left fixed would also drive the tests
    // after this one.
    timer.ClearFixedDelta();
}

// Shows that the terrain made by the root is the one its scene uses, and that a committed grid
// changes the bounds of the sector it lies in.
TEST_F(VisMainTest, TheTerrainOwnsTheFogOfWarAndFollowsGridCommits) {
    MakeWorld();
    CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
    CVisMain& vis = MakeRoot();
    CTrnMain& terrain = vis.GetTerrain()->GetMain();
    EXPECT_EQ(vis.GetTerrainFogOfWar(), &terrain.GetFogOfWar());
    EXPECT_EQ(vis.GetScene()->GetTerrain(), &terrain);
    ASSERT_NE(terrain.GetDisplay(), nullptr);
    EXPECT_NE(terrain.GetDisplay()->GetFogOfWarTexture(), nullptr);

    CTrnSectorList leaves;
    // The range 32 to 64 on both axes gives one leaf, and the changed place at 50, 50 lies in it,
    // so the top of this leaf's box has to follow the committed height.
    terrain.GetData()->CollectLeaves(leaves, {32, 32, 64, 64});
    ASSERT_EQ(leaves.GetCount(), 1u);
    const CTrnSector& leaf = *leaves.Get(0);
    // Takes a grid, changes one place and commits it. With the type set as well the commit reaches
    // the terrain as a type change, and the height has to arrive all the same.
    auto commit = [&](float height, bool type) {
        CGdWorldGrid grid;
        world.GetGridAccess(grid);
        grid.SetHeight({50.0f, 50.0f}, height);
        if (type) grid.SetType({50.0f, 50.0f}, 7);
        world.Commit(grid);
    };
    commit(40.0f, false);
    EXPECT_FLOAT_EQ(leaf.GetBox().max.y, 40.0f);
    // A type commit also carries its heights.
    commit(60.0f, true);
    EXPECT_FLOAT_EQ(leaf.GetBox().max.y, 60.0f);

    // While the terrain lives, the rushing water reads its haze vectors.
    ASSERT_NE(terrain.GetHazeVectors(), nullptr);
    EXPECT_EQ(MtlGetTerrainHaze().GetHazeVectors(), terrain.GetHazeVectors());
    root.reset();
    // The shared haze object holds a pointer into the terrain, so it has to be null once the root
    // has taken the terrain away.
    EXPECT_EQ(MtlGetTerrainHaze().GetHazeVectors(), nullptr);
}

// Follows one option from its default through a change: 120 gives 35000 near vertices and 200
// gives four times as many, 140000. The vertex count therefore has to be set anew whenever the
// range changes.
TEST_F(VisMainTest, TheNearSectorRangeComesFromTheConfigurationAndFollowsIt) {
    MakeWorld();
    CVisMain& vis = MakeRoot();
    CTrnMain& terrain = vis.GetTerrain()->GetMain();
    EXPECT_FLOAT_EQ(terrain.GetViewDistance(), 800.0f);
    EXPECT_EQ(terrain.GetOptions().words[STrnDisplayOptions::kAnisotropy], 4u);
    EXPECT_FLOAT_EQ(terrain.GetDisplay()->GetDetailRange(), 120.0f);
    EXPECT_EQ(terrain.GetDisplay()->GetNearVertexCount(), 35000u);
    EXPECT_NE(ConfigText().find("optionnearsectordistance2"), std::string::npos);  // written back
    CConfig::GetInstance().SetFloat("VisTerrain", "OptionNearSectorDistance2", 200.0f);
    EXPECT_FLOAT_EQ(terrain.GetDisplay()->GetDetailRange(), 200.0f);
    EXPECT_EQ(terrain.GetDisplay()->GetNearVertexCount(), 4u * 35000u);
    // An unknown name in the same section reaches the listener too, but must leave the range as it
    // was.
    CConfig::GetInstance().SetFloat("VisTerrain", "SomethingElse", 10.0f);
    EXPECT_FLOAT_EQ(terrain.GetDisplay()->GetDetailRange(), 200.0f);
}

TEST_F(VisMainTest, TransitionDisplayAndWorldTextureChangesReachTheTerrain) {
    MakeDisplay();
    MakeWorld();
    CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
    CVisMain& vis = MakeRoot();
    CTrnMain& terrain = vis.GetTerrain()->GetMain();
    // Read after the root is made, so exactly one more refresh has to come from the transition
    // option.
    const std::uint32_t refreshes = vis.GetTerrain()->GetTextureRefreshCount();
    CConfig::GetInstance().SetBool("VisMain", "ShowTerrainTransition", true);
    EXPECT_EQ(terrain.GetOptions().words[STrnDisplayOptions::kShowTransitions], 1u);
    EXPECT_EQ(vis.GetTerrain()->GetTextureRefreshCount(), refreshes + 1);
    CConfig::GetInstance().SetInt("VisMain", "ShowTerrainTransition", 0);
    EXPECT_EQ(terrain.GetOptions().words[STrnDisplayOptions::kShowTransitions], 0u);

    // A changed entry is loaded at once from its own folder, or below the terrain folder without "gfx"; no box.
    TestTempDir dir;
    dir.WriteFile("rock.dds", FmtWriteDds({4, 4, 0, 0, false, FmtDds::A8R8G8B8()}, std::string(64, '\x20')));
    // Search path 0 leads to the test's own folder, where the image lies, so the load succeeds.
    // The checks below read path 1, which the terrain sets from the name of the changed entry.
    DspGetTextures()->SetSearchPath(dir.Path().string() + "/", 0);
    boxes.Clear();
    world.SetTerrainTexture(5, {"rock", 5});
    EXPECT_EQ(DspGetTextures()->GetSearchPath(1), "base/gfx/terrain/");
    ASSERT_NE(terrain.GetTextureMaps()->GetLayerTexture(5), nullptr);
    EXPECT_GE(terrain.GetTextureMaps()->GetLayerTexture(5)->GetHandle(), 0);
    // Each byte of the image is 0x20, so the layer's average colour is 32 / 255, about 0.125, in
    // the first channel.
    EXPECT_NEAR(terrain.GetTextureMaps()->GetLayerColor(5)[0], 0x20 / 255.0f, 0.01f);
    world.SetTerrainTexture(6, {"gfx/custom/rock", 6});
    EXPECT_EQ(DspGetTextures()->GetSearchPath(1), "gfx/custom/");
    EXPECT_TRUE(boxes.Requests().empty());
    EXPECT_TRUE(terrain.GetDisplay()->GetSectorTextureCache()->IsDirty());  // far sectors are baked again
}

namespace {
// Records what the terrain asks of its grass visual.
struct RecordingGrass : IVisGrassVisual {
    explicit RecordingGrass(std::vector<std::string>& out) : log(out) { log.push_back("made"); }
    void SetVisible(bool on) override { log.push_back(on ? "shown" : "hidden"); }
    void RebuildAll() override { log.push_back("rebuilt"); }
    void Update(const CMatMatrix43&) override { log.push_back("followed"); }
    std::vector<std::string>& log;
};
}  // namespace

TEST_F(VisMainTest, GrassIsMadeWhenSwitchedOnAndFollowsGridCommitsAndTheCamera) {
    std::vector<std::string> grass;
    // The factory is static and takes the place of the built-in grass for each terrain made from
    // now on, until an empty one is set again.
    CVisTerrain::SetGrassFactory([&](CGdWorld&) { return std::make_unique<RecordingGrass>(grass); });
    CConfig::GetInstance().SetBool("VisMain", "OptionEnableGrass", false);
    MakeWorld();
    CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
    CVisMain& vis = MakeRoot();
    // Off before any grass exists makes none.
    EXPECT_EQ(vis.GetTerrain()->GetGrass(), nullptr);
    EXPECT_TRUE(grass.empty());
    CConfig::GetInstance().SetBool("VisMain", "OptionEnableGrass", true);
    ASSERT_NE(vis.GetTerrain()->GetGrass(), nullptr);
    Frame(vis);
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    grid.SetHeight({50.0f, 50.0f}, 10.0f);
    world.Commit(grid);
    CConfig::GetInstance().SetBool("VisMain", "OptionEnableGrass", false);
    // Switching on makes the grass and shows it, the frame lets it follow the camera, the commit
    // rebuilds it and switching off hides it. No second "made" may appear in between.
    EXPECT_EQ(grass, (std::vector<std::string>{"made", "shown", "followed", "rebuilt", "hidden"}));
    // The root goes here and not in TearDown, because the grass it owns refers to the local list,
    // which ends with this body.
    root.reset();
    CVisTerrain::SetGrassFactory({});
}

// The terrain visual listens to the configuration and the world before it builds the terrain and the grass:
// a map whose grass cannot be made (a window too large for memory) fails while the visual is half made. The
// root's construction fails with it; the world that then goes must not tell the freed visual.
TEST_F(VisMainTest, ATerrainWhoseGrassFailsLeavesNoListenerWithTheWorldOrTheConfiguration) {
    CVisTerrain::SetGrassFactory([](CGdWorld&) -> std::unique_ptr<IVisGrassVisual> {
        throw std::length_error("the grass window does not fit");
    });
    CConfig::GetInstance().SetBool("VisMain", "OptionEnableGrass", true);
    MakeWorld();
    CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
    // Both counts are taken before the first attempt. The test then compares them after a terrain
    // that fails alone and again after a whole root that fails because of it.
    const size_t worldListeners = world.GetListeners().Size();
    const size_t configListeners = CConfig::GetInstance().GetListenerCount();
    // The constructor throws, so no destructor of CVisTerrain runs. What it had registered by then
    // has to be taken back on the way out of the constructor.
    EXPECT_THROW(CVisTerrain(world, true), std::length_error);
    EXPECT_EQ(world.GetListeners().Size(), worldListeners);
    EXPECT_EQ(world.GetWorldListeners().Size(), 0u);
    EXPECT_EQ(CConfig::GetInstance().GetListenerCount(), configListeners);

    EXPECT_THROW(MakeRoot(), std::length_error);
    EXPECT_EQ(world.GetListeners().Size(), worldListeners);
    EXPECT_EQ(CConfig::GetInstance().GetListenerCount(), configListeners);
    CVisTerrain::SetGrassFactory({});
    // The map goes as a failed open leaves it: its world tells its listeners.
    CConfig::GetInstance().SetFloat("VisTerrain", "OptionNearSectorDistance2", 150.0f);
    logic.reset();
}

namespace {
// The editor's Open of a map file from memory: the logic type reads it, then the root is made over its world.
std::unique_ptr<CLogTypeEditorLoadMap> VisOpenMap(CLogTriggerBase& trigger, const std::string& file) {
    // The reader lives only for this call, so the logic type has to read all it needs from the map
    // while it is being constructed.
    CCnkFileInput reader(std::make_unique<CBaseMemoryStreamInput>(file.data(), uint32_t(file.size()), false),
                         "lake.map");
    return std::make_unique<CLogTypeEditorLoadMap>(&trigger, &reader, nullptr);
}
}  // namespace

// The open the editor takes, with a map whose ground field is tiny: whether the terrain's grass fits or not,
// the map's teardown tells no freed visual. With the grass made to fail, the root is refused for both the
// tiny field and the plain lake map, and the world that goes then has nobody of the root left listening.
TEST_F(VisMainTest, AnOpenWhoseTerrainVisualFailsLeavesTheWorldNoListenerOfIt) {
    CConfig::GetInstance().SetBool("VisMain", "OptionEnableGrass", true);
    // The first round uses the built-in grass and the second a factory that throws. Each is tried
    // with a tiny ground field and with the plain one.
    for (const bool failingGrass : {false, true}) {
        if (failingGrass) {
            CVisTerrain::SetGrassFactory([](CGdWorld&) -> std::unique_ptr<IVisGrassVisual> {
                throw std::length_error("the grass window does not fit");
            });
        }
        for (const float size : {4e-6f, 89.6f}) {
            SCOPED_TRACE(testing::Message() << "grass fails " << failingGrass << ", field size " << size);
            // Declared before the map, which is built with its address, so it outlives the map in
            // each round.
            CLogTriggerEditor editorTrigger(10.0f);
            std::unique_ptr<CLogTypeEditorLoadMap> map = VisOpenMap(editorTrigger, VisLakeMapWithFieldSize(size));
            CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
            // Taken after the map is open and before a root exists, so the number belongs to the
            // map alone.
            const size_t listeners = world.GetListeners().Size();
            try {
                // The root is local to the try block, so it has been destroyed again by the time
                // the listeners are counted, whether it was made or refused.
                CVisMain opened(map.get(), nullptr, nullptr, nullptr, nullptr);
                EXPECT_FALSE(failingGrass);
            } catch (const std::length_error&) {
                // With the built-in grass only the tiny field may be refused; a failure at size
                // 89.6 would be an error. With the failing factory a refusal is expected for both
                // sizes, and the line after the constructor must not be reached.
                EXPECT_TRUE(failingGrass || size < 1.0f);
            }
            EXPECT_EQ(world.GetListeners().Size(), listeners);
            // The value goes from 150 to 120 and back from round to round, so each call is a real
            // change of the option and would reach a terrain listener left behind.
            CConfig::GetInstance().SetFloat("VisTerrain", "OptionNearSectorDistance2",
                                            size < 1.0f ? 150.0f : 120.0f);
            map.reset();  // the world tells its listeners that it goes
        }
    }
    CVisTerrain::SetGrassFactory({});
}

// Every registration the root makes while it shows an opened map (the terrain, the overlays, a visual per
// entity, the sound, the listeners of the root itself), failing in turn: each time the root is refused and
// the map's registries hold what they held before.
TEST_F(VisMainTest, EveryRegistrationOfTheRootOverAnOpenedMapIsTakenBackWhenALaterStepFails) {
    CLogTriggerEditor editorTrigger(10.0f);
    std::unique_ptr<CLogTypeEditorLoadMap> map = VisOpenMap(editorTrigger, VisLakeMap());
    // The lake map is opened once and used for each attempt, so an entry left by one failed root
    // would still be there in the next comparison.
    const auto entries = [&] {
        // Gathers the registered listeners themselves and not just their number: those of the id
        // administration, of each entity in categories 0 to 31 and of the configuration. A
        // registry the root newly registers with has to be added here, or a leftover in it goes
        // unnoticed.
        VisRegistryEntries out;
        for (const auto& entry : CGdIdAdministration::GetInstance().GetListeners().GetEntries())
            out.push_back(entry.listener);
        CGdIdAdministration::EntityMap entities;
        for (std::uint32_t category = 0; category < 32; ++category)
            for (const auto& [id, entity] :
                 CGdIdAdministration::GetInstance().GetCategoryMap(entities, category))
                VisAddEntries(out, *entity);
        VisAddEntries(out, CConfig::GetInstance());
        return out;
    };
    // Builds a complete root and drops it at once. The helper repeats this while one registration
    // after another fails and compares the entries each time.
    TestExpectEveryRegistrationTakenBack([&] { CVisMain opened(map.get(), nullptr, nullptr, nullptr, nullptr); },
                                        entries, 10);
    EXPECT_EQ(CVisManager::GetInstance(), nullptr);
}

// The same check for the terrain visual alone, over the two places it registers with: the world
// and the configuration.
TEST_F(VisMainTest, TheTerrainVisualTakesBackEveryRegistrationWhenALaterStepFails) {
    MakeWorld();
    CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
    TestExpectEveryRegistrationTakenBack([&] { CVisTerrain terrain(world, false); },
                                        [&] {
                                            VisRegistryEntries entries;
                                            VisAddEntries(entries, world);
                                            VisAddEntries(entries, CConfig::GetInstance());
                                            return entries;
                                        },
                                        2);
}

// Feeds the resolver a made-up set of existing paths and compares the folder it answers. No real
// file is needed, because the question whether a path exists is handed in as a function.
TEST(VisTerrainTextures, ResolutionTriesRootsThenExtensionsAndSetsThePrefix) {
    struct Case {
        std::string name;
        std::set<std::string> files;
        // Empty when no path matches. Otherwise it is the folder with its closing slash, without
        // the file name.
        std::optional<std::string> prefix;
    };
    // The third name brings its own extension and a folder: "rock/cliff.dds" is found as
    // cliff.tga, so the extension in the name is dropped, while "rock/" becomes part of the
    // prefix. The last case has only a png file, which isn't among the extensions tried.
    const Case cases[] = {
        {"grass", {"addon1/gfx/terrain/grass.dds"}, "addon1/gfx/terrain/"},
        {"grass", {"mod/gfx/terrain/grass.jpg", "addon2/gfx/terrain/grass.tga"}, "addon2/gfx/terrain/"},
        {"rock/cliff.dds", {"base/gfx/terrain/rock/cliff.tga"}, "base/gfx/terrain/rock/"},
        // A "gfx" name is the same path for every root: the first extension found wins, under "base".
        {"gfx/terrain/sand", {"gfx/terrain/sand.jpg", "gfx/terrain/sand.tga"}, "base/gfx/terrain/gfx/terrain/"},
        {"grass", {"base/gfx/terrain/grass.png"}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        // Records each question before it answers it, so the order and the number of the attempts
        // can be checked as well as the result.
        const auto exists = [&](const std::string& path) {
            asked.push_back(path);
            return c.files.count(path) != 0;
        };
        EXPECT_EQ(CVisTerrain::ResolveTexture(c.name, exists), c.prefix) << c.name;
        if (c.name == "gfx/terrain/sand") {
            // Both a jpg and a tga file exist, but the tga file is asked for first and ends the
            // search after one question.
            EXPECT_EQ(asked, (std::vector<std::string>{"gfx/terrain/sand.tga"}));
        }
        if (!c.prefix) {
            // A name that is found nowhere is asked for 12 times before the answer is empty.
            EXPECT_EQ(asked.size(), 12u);
        }
    }
}

TEST_F(VisMainTest, AMissingLayerTextureShowsTheBoxAndKeepsTheWorldsName) {
    MakeWorld();
    CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
    for (std::uint32_t j = 0; j < 32; ++j) world.SetTerrainTexture(j, {"layer" + std::to_string(j), j});
    CVisMain& vis = MakeRoot();
    // Loading the same layers while the root was made has already shown boxes, so they are dropped
    // before the one load this test is about.
    boxes.Clear();
    // Only layer 0 is missing.
    vis.GetTerrain()->LoadLayerTextures([](const std::string& path) { return path.find("layer0.") == std::string::npos; });
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].title, "Texture not found");
    EXPECT_EQ(boxes.Requests()[0].text, "layer0");
    EXPECT_EQ(world.GetTerrainTexture(0).Name, "layer0");  // a later save keeps the map's own name
}

// Compares the root's ray test with the height field's own result field by field, without a
// tolerance, and then steps through the debug modes.
TEST_F(VisMainTest, IntersectTerrainIsTheHeightFieldsExactRayTest) {
    MakeWorld();
    CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
    // A round hill of height 20 around cell (60, 60).
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    for (int row = 40; row <= 80; ++row)
        for (int column = 40; column <= 80; ++column) {
            // The distance from the centre in cells: the height is 20 in the middle, 15 at five
            // cells and 0 from twenty cells on, so the hill ends inside the square that is filled.
            const float d = std::hypot(float(column - 60), float(row - 60));
            grid.SetHeight({float(column), float(row)}, std::max(0.0f, 20.0f - d));
        }
    world.Commit(grid);
    CVisMain& vis = MakeRoot();

    // The second ray starts at height 30 and falls by 30 over 200 units. At x = 84.7 it is at 30 -
    // 12.7 = 17.3, below the top at 20, so it has to meet the western side first. The third stays
    // at height 50, above the whole hill.
    const CGeoRay rays[] = {
        {{84.7f, 100.0f, 84.7f}, {0.0f, -200.0f, 0.0f}},   // straight down on the top
        {{0.0f, 30.0f, 84.7f}, {200.0f, -30.0f, 0.0f}},    // from the west into the flank
        {{20.0f, 50.0f, 20.0f}, {10.0f, 0.0f, 10.0f}},     // above everything: no hit
    };
    for (const CGeoRay& ray : rays) {
        const CGeoHeightFieldHit expected = world.GetHeightField().IntersectRay(ray, 0);
        const CGeoHeightFieldHit hit = vis.IntersectTerrain(ray);
        EXPECT_EQ(hit.hit, expected.hit);
        EXPECT_EQ(hit.column, expected.column);
        EXPECT_EQ(hit.row, expected.row);
        EXPECT_EQ(hit.point, expected.point);
    }
    const CGeoHeightFieldHit top = vis.IntersectTerrain(rays[0]);
    ASSERT_EQ(top.hit, 1);
    EXPECT_EQ(top.column, 60u);
    EXPECT_EQ(top.row, 60u);
    // The point of a hit straight down has to lie on the surface the world itself reports for that
    // place.
    EXPECT_NEAR(top.point.y, world.GetHeight(84.7f, 84.7f), 1e-3f);
    EXPECT_GT(top.point.y, 19.0f);
    EXPECT_EQ(vis.IntersectTerrain(rays[2]).hit, 0);

    // The terrain's debug mode counts 0, 1, 2 and round again, and is the terrain's draw mode.
    std::vector<int> modes;
    std::vector<std::uint32_t> drawModes;
    // Four steps for three modes, so the count passes through 0 once and the return to 1 is seen
    // too.
    for (int i = 0; i < 4; ++i) {
        vis.CycleTerrainDebugMode();
        modes.push_back(vis.GetTerrain()->GetDebugMode());
        drawModes.push_back(vis.GetTerrain()->GetMain().GetOptions().words[STrnDisplayOptions::kDrawMode]);
    }
    EXPECT_EQ(modes, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(drawModes, (std::vector<std::uint32_t>{1, 2, 0, 1}));
}

// Drives the root through the listener it adds to the script host, as a script would, and reads
// the effect from the overlay switches, the nodes and the recorded effect files.
TEST_F(VisMainTest, ScriptEventsSwitchOverlaysAndFigures) {
    MakeWorld();
    RecordingScriptHost host;
    VisRegisterTestRows();
    // Without its own row the avatar falls through to the general figure row registered next. The
    // hero and the untagged figure then get a VisTestFigureNode like the guard.
    CVisMain::UnregisterNodeRow(CVisMain::ROW_FIGURE_AVATAR);
    CVisMain::RegisterNodeRow(CVisMain::ROW_FIGURE, {}, [](const SVisNodeContext& c, CGdEntity& e) -> CVisNode* {
        return new VisTestFigureNode(c.scene, &e);
    });
    VisTestPlaced* guard1 = VisNewPlaced(1);
    VisTestPlaced* hero = VisNewPlaced(1, 20.0f, 20.0f);
    VisTestPlaced* untagged = VisNewPlaced(1, 30.0f, 30.0f);
    VisTestPlaced* house = VisNewPlaced(2);
    // The tag attaches itself to the entity it is given, so the pointer isn't kept here. Scripts
    // find figures by these names.
    new CGdAspectNPCTag(*guard1, "Guard");
    new CGdAspectNPCTag(*hero, "Hero");
    hero->task = 3;
    untagged->task = 3;
    MakeRoot();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"add CVisMain::CVisMain (script)"}));
    // The checked access throws if the root added no listener, where a plain index would read past
    // the end.
    CScriptMainListener& listener = *host.listeners.at(0);

    SVisOverlaySwitches& switches = CVisMain::GetOverlaySwitches();
    listener.CutSceneBegin("intro");
    EXPECT_FALSE(switches.healthBars || switches.donuts || switches.digits);
    EXPECT_TRUE(switches.cutScene);
    listener.CutSceneEnd();
    // The end of the cut scene brings back the overlays that were on. The digits stay off, because
    // their option is off by default.
    EXPECT_TRUE(switches.healthBars && switches.donuts);
    EXPECT_FALSE(switches.digits || switches.cutScene);
    // The digits follow the dialogs: they come on when a dialog request ends and go off when a
    // dialog starts.
    listener.DialogRequestEnd("a", "b");
    EXPECT_TRUE(switches.digits);
    listener.DialogStarted("a", "b");
    EXPECT_FALSE(switches.digits);

    auto visible = [&](const CGdEntity* e) { return NodeOf(e)->IsVisible(); };
    // Given in lower case, while the tag reads "Guard", so the comparison ignores case. Buildings
    // aren't touched by it, as the house stays visible.
    listener.FigureRenderOnly({"guard"}, 0);
    EXPECT_TRUE(visible(guard1));
    EXPECT_FALSE(visible(hero));
    EXPECT_FALSE(visible(untagged));
    EXPECT_TRUE(visible(house));
    // With the flag avatars show too, but never a figure without a tag.
    listener.FigureRenderOnly({}, 1);
    EXPECT_FALSE(visible(guard1));
    EXPECT_TRUE(visible(hero));
    EXPECT_FALSE(visible(untagged));
    listener.FigureRenderOnlyUnhide();
    EXPECT_TRUE(visible(guard1) && visible(untagged));

    // Effects: placed at the tagged entity's position, or started on its visual and kept for StopEffect.
    VisTestEffectFiles files;
    // The last argument decides how the effect lives: 1 puts it into the scene at the entity's
    // position, 0 hangs it on the entity's visual.
    listener.StartEffect("Guard", "fx_placed.xml", 1);
    listener.StartEffect("Guard", "", 0);
    listener.StartEffect("Guard", "fx_kept.xml", 0);
    EXPECT_EQ(files.reads, (std::vector<std::string>{"fx_placed.xml", "fx_kept.xml"}));
    const auto placed = VisMainSceneNodesNear<CVisPositionedFXNode>(*root, {10.0f, 0.0f, 10.0f});
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0]->GetWorldTransform().t.z, 10.0f);
    // Only the effect on the visual is kept under the tag. The placed one isn't in the list, so
    // StopEffect doesn't end it.
    ASSERT_EQ(CVisManager::GetInstance()->GetScriptEffects().count("Guard"), 1u);
    EXPECT_EQ(NodeOf(guard1)->GetChildren().size(), 1u);
    listener.StopEffect("Guard");
    EXPECT_TRUE(CVisManager::GetInstance()->GetScriptEffects().empty());
    EXPECT_TRUE(NodeOf(guard1)->GetChildren().empty());

    listener.PlayOneTimeAnim(guard1->GetRef(), "wave", 2);
    listener.FigureFreeze("GUARD");
    listener.FigureHideWeapons("Guard", 1);
    listener.FigureFreeze("nobody");
    // The first name is the source and the second the one that is dressed, so the call lands on
    // the guard's node. An unknown name on the source side, as in the next call, changes nothing.
    listener.FigureCopyEquipment("Hero", "Guard");
    listener.FigureCopyEquipment("nobody", "Guard");
    EXPECT_EQ(static_cast<VisTestFigureNode*>(NodeOf(guard1))->calls,
              (VisLog{"anim wave 2", "freeze", "hide weapons", "dress"}));

    // Reset inside the body, while the host still lives, so that the removal of the listener is
    // recorded.
    root.reset();
    EXPECT_EQ(host.calls.back(), "remove");
    EXPECT_TRUE(host.listeners.empty());
}

// A script stops its effects after their visual went (taking them along) while the entity kept its tag.
TEST_F(VisMainTest, ScriptEffectsThatWentWithTheirVisualAreNotStoppedTwice) {
    MakeWorld();
    RecordingScriptHost host;
    VisRegisterTestRows();
    VisTestPlaced* sentry = VisNewPlaced(1);
    new CGdAspectNPCTag(*sentry, "Guard");
    MakeRoot();
    VisTestEffectFiles files;
    CScriptMainListener& listener = *host.listeners.at(0);
    listener.StartEffect("Guard", "fx_fire.xml", 0);
    listener.StartEffect("Guard", "fx_smoke.xml", 0);
    CVisNode* node = NodeOf(sentry);
    ASSERT_EQ(node->GetChildren().size(), 2u);
    // The entry is taken out of the manager's map by hand before the node is deleted, so the
    // manager can't reach the dead node through it. Deleting the node also ends its two effects,
    // while the script's list may still name them.
    CVisManager::GetInstance()->GetEntityNodes().erase(
        {sentry->GetCategory(), sentry->GetSubCategory(), sentry->GetID()});
    delete node;
    listener.StopEffect("Guard");  // the sanitizer sees a second delete
    EXPECT_TRUE(CVisManager::GetInstance()->GetScriptEffects().empty());
    root.reset();
}

// Hides a whole category and shows it again, then marks nodes with rings of different kinds and
// reads the ring and the brightness factor.
TEST_F(VisMainTest, CategoriesHideAndSelectionRingsMarkNodes) {
    MakeWorld();
    VisRegisterTestRows();
    VisTestPlaced* figure = VisNewPlaced(1);
    VisTestPlaced* hero = VisNewPlaced(1, 20.0f, 20.0f);
    VisTestPlaced* house = VisNewPlaced(2);
    CVisMain& vis = MakeRoot();
    vis.SetCategoryHidden(1, true);
    EXPECT_FALSE(NodeOf(figure)->IsVisible());
    EXPECT_FALSE(NodeOf(hero)->IsVisible());
    EXPECT_TRUE(NodeOf(house)->IsVisible());
    vis.SetCategoryHidden(1, false);
    EXPECT_TRUE(NodeOf(figure)->IsVisible());

    auto ring = [](const CGdEntity* e, int kind) {
        return CVisMain::SSelectionRing{e->GetCategory(), e->GetSubCategory(), e->GetID(), kind};
    };
    // Set to a value no ring gives, so the 1.0 found after kind 3 shows that this kind resets the
    // brightness.
    NodeOf(figure)->SetSecondFactor(5.0f);
    CVisMain::ShowSelectionRings({ring(figure, 3), ring(hero, 6), ring(house, 3)});
    EXPECT_EQ(static_cast<VisTestNode*>(NodeOf(figure))->donut, 3);
    EXPECT_FLOAT_EQ(NodeOf(figure)->GetSecondFactor(), 1.0f);
    // Kinds 1, 6 and 10 brighten and leave the ring alone; buildings get no ring from here.
    EXPECT_EQ(static_cast<VisTestNode*>(NodeOf(hero))->donut, -1);
    // Kind 6 sets the factor to the square root of 2, about 1.41, and the ring of this node stays
    // at -1, which means none was set.
    EXPECT_FLOAT_EQ(NodeOf(hero)->GetSecondFactor(), std::sqrt(2.0f));
    EXPECT_EQ(static_cast<VisTestNode*>(NodeOf(house))->donut, -1);

    // Without "teamColors.xml" there are no colours.
    EXPECT_EQ(CVisMain::GetPlayerColourCount(), 0);
    EXPECT_EQ(CVisMain::GetPlayerColour(1), 0u);
}

// Sends each notification once through the id administration and compares which effect files are
// read, in which order, and under which node each effect ends up.
TEST_F(VisMainTest, IdAdministrationEventsStartEffectsOnTheNodes) {
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    // Spells 7 to 11 name their effects by variant: "s<spell>v<variant>".
    FmtResChunk spells{9002, 2, {}, false};
    for (uint32_t id : {7u, 8u, 9u, 10u, 11u, 12u}) {
        FmtSpellRecord spell;
        spell.id = id;
        for (uint8_t variant : {2, 3, 4, 5, 6})
            spell.effects.push_back({variant, "s" + std::to_string(id) + "v" + std::to_string(variant) + ".xml"});
        spells.entries.push_back(FmtBlob(spell));
    }
    TestResLoadGameData(dir, FmtResWriteFile({spells}));
    MakeWorld();
    VisTestEffectFiles files;
    VisRegisterTestRows();
    VisTestPlaced* figure = VisNewPlaced(1);
    VisTestPlaced* chest = VisNewPlaced(3);
    VisTestPlaced* house = VisNewPlaced(2);
    VisTestPlaced* spell = VisNewPlaced(16);
    // Ties the spell entity to spell 12, so the figure notification further down can find the
    // record and its effect "s12v4.xml".
    figure->AddSpellLink(spell->GetID(), 12);
    MakeRoot();
    // In place of the visualisation sound the root installed.
    VisTestEffectSound sound;
    CGdIdAdministration& ids = CGdIdAdministration::GetInstance();
    // The expected list shows which variant each notice takes: 3 for the spell effect, 2 for the
    // building, 5 for the position, 4 for the buff and 6 for the last event. The house as a loot
    // target and the link that ends at the house add no file.
    ids.NotifyLootChanged(chest);
    ids.NotifyLootChanged(house);  // not an object
    ids.NotifyPlayerTravel(figure);
    ids.NotifySpellEffect(house, figure, 7);
    ids.NotifySpellEffectBuilding(house, figure, 8);
    ids.NotifySpellEffectAtPosition(9, {33.0f, 0.0f, 0.0f});
    ids.NotifySpellEffectLink(house, figure, 10);
    ids.NotifySpellEffectLink(figure, house, 10);  // only figures show a resist
    ids.NotifySpellEffectFigure(figure, spell);
    ids.NotifySpellEvent19(chest, 11);
    const std::vector<std::string> expected = {
        "base\\gfx\\effects\\Effect_Loot_Unit.xml", "base/gfx/effects/Effect_Spawn_Unit.xml", "s7v3.xml", "s8v2.xml",
        "s9v5.xml", "base\\gfx\\effects\\Effect_Misc_Resist.xml", "s12v4.xml", "s11v6.xml"};
    EXPECT_EQ(files.reads, expected);
    // Eight files are read and seven sounds are played; the difference is the buff from spell 12.
    EXPECT_EQ(sound.plays.size(), expected.size() - 1);  // a buff brings no sound

    // Where each hangs: loot and link on the chest; spawn, attach, resist and buff on the figure; the
    // building's link under the building; the impact at its position in the scene.
    auto effects = [](const CGdEntity* e) {
        std::vector<std::string> names;
        // A cast to a reference throws if a child isn't an effect, so a foreign child makes the
        // test fail and isn't passed over in silence.
        for (const CDrwNode* child : NodeOf(e)->GetChildren())
            names.push_back(dynamic_cast<const CFxNodeMaster&>(*child).GetFileName());
        return names;
    };
    EXPECT_EQ(effects(chest), (std::vector<std::string>{"base\\gfx\\effects\\Effect_Loot_Unit.xml", "s11v6.xml"}));
    EXPECT_EQ(effects(figure), (std::vector<std::string>{"base/gfx/effects/Effect_Spawn_Unit.xml", "s7v3.xml",
                                                         "base\\gfx\\effects\\Effect_Misc_Resist.xml", "s12v4.xml"}));
    EXPECT_EQ(effects(house), (std::vector<std::string>{"s8v2.xml"}));
    const auto* link = dynamic_cast<const CVisFXNode*>(NodeOf(house)->GetChildren()[0]);
    ASSERT_NE(link, nullptr);
    // The effect hangs under the building but aims at the figure, so both ends of the notice have
    // to arrive in the node.
    EXPECT_EQ(link->GetTargetEntity(), figure);
    EXPECT_EQ(VisMainSceneNodesNear<CVisImpactFXNode>(*root, {33.0f, 0.0f, 0.0f}).size(), 1u);
    root.reset();
    CResMain::DestroyTheInstance();
}

namespace {

// A node standing on its entity whose drawn box (8 high) is taller than its refined box (5 high).
class VisTallNode : public VisTestNode {
public:
    VisTallNode(IDrwScene* scene, CGdEntity* entity) : VisTestNode(scene, entity, "tall") {}
    // Gives the two boxes different heights so a test can tell which one was used. For a building
    // on the ground the drawn box reaches 8 and the position box 5.
    void UpdateVolumes() override {
        const CMatVector3 p = GetWorldTransform().t;
        m_Volumes.Clear();
        m_Volumes.SetBBox(CDrwVolumes::Draw, CGeoAABox(p.x - 2, p.y, p.z - 2, p.x + 2, p.y + 8, p.z + 2));
        m_Volumes.SetBBox(CDrwVolumes::Position, CGeoAABox(p.x - 2, p.y, p.z - 2, p.x + 2, p.y + 5, p.z + 2));
    }
};

void RegisterTallBuildings() {
    CVisMain::RegisterNodeRow(CVisMain::ROW_BUILDING, {}, [](const SVisNodeContext& c, CGdEntity& e) -> CVisNode* {
        auto* node = new VisTallNode(c.scene, &e);
        // The node gets its place from the entity here, since its boxes are built around the
        // node's own position. The cast is unchecked, so this row is only for entities that have a
        // position.
        node->SetTransform(static_cast<CGdEntityPositioned&>(e).GetTransform());
        return node;
    });
}

// A 4 × 4 square footprint around the origin.
CGeoMesh SquareShape() {
    CGeoMesh shape;
    shape.GetVertices() = {{-2, 0, -2, 1}, {2, 0, -2, 1}, {2, 0, 2, 1}, {-2, 0, 2, 1}};
    shape.GetIndices() = {0, 1, 2, 0, 2, 3};
    return shape;
}

// Players read from save-game records (their colour index is only stored there).
class VisPlayers {
public:
    // The reader is installed for the whole process while this object lives, so keep the object
    // for as long as players are read.
    VisPlayers() { IGdRPGDataReader::Set(&m_Reader); }
    ~VisPlayers() { IGdRPGDataReader::Set(nullptr); }
    // Writes a record to bytes and lets the entity factory read it back, the way a saved player
    // comes in. A failed read is only noted as a test failure; the caller then gets null.
    CGdPlayer* Read(uint32_t id, uint8_t team, uint8_t colour) {
        TestPlayerRecord record;
        record.id = id;
        record.team = team;
        record.color = colour;
        const std::string bytes = record.Write();
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        auto* player = dynamic_cast<CGdPlayer*>(IGdEntityFactory::Get().CreateFromStream(in, 2, nullptr, false));
        EXPECT_NE(player, nullptr);
        return player;
    }

private:
    TestRPGReader m_Reader;
};

// Loose files under a temporary game folder, with a file system that starts there and goes with it.
class VisGameFolder {
public:
    // The members are ready before this body runs, so the file system is dropped once the home
    // folder already points to the temporary one, and the next use starts there.
    VisGameFolder() { Reset(); }
    // Runs before the members are destroyed, so the file system is gone before the home folder is
    // restored and the temporary folder goes.
    ~VisGameFolder() { Reset(); }
    static void Reset() {
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }
    TestTempDir dir;
    // Has to stay below the folder, because it is initialised with the folder's path.
    TestScopedHome home{dir.Path()};
};

// The recording display with a view to update nodes through.
struct VisScreen {
    // The view is made through the member reference, so the display has to be declared before the
    // view. A local VisScreen ends before TearDown, which gives the view back while the display is
    // still alive.
    explicit VisScreen(CTestRecordingDisplay& shown) : display(shown), view(display.display->CreateView("Main", -1, 0)) {
        EXPECT_NE(view, nullptr);
    }
    ~VisScreen() { view->Release(); }
    CTestRecordingDisplay& display;
    CDspView* view;
};

}  // namespace

// Checks that the nodes ask the root's fog of war while the root lives and no longer once it is
// gone.
TEST_F(VisMainTest, TheRootInstallsItsFogOfWarForTheNodesAndRemovesItBeforeDeletingIt) {
    VisScreen screen(MakeDisplay());
    MakeWorld(false);
    VisRegisterTestRows();
    VisTestPlaced* house = VisNewPlaced(2);
    CVisMain& vis = MakeRoot();
    ASSERT_NE(vis.GetFogOfWar(), nullptr);
    EXPECT_EQ(CVisManager::GetInstance()->GetFogOfWar(), vis.GetFogOfWar());
    ASSERT_NE(vis.GetTerrainFogOfWar(), nullptr);
    EXPECT_EQ(vis.GetTerrainFogOfWar()->GetState(), uint32_t(CTrnFogOfWar::kStateReady));
    // Outside the editor the fog of war works and its texture option is on.
    EXPECT_EQ(vis.GetFogOfWar()->IsEnabled(), 1u);
    EXPECT_TRUE(vis.IsFogOfWarShown());
    EXPECT_FLOAT_EQ(vis.GetFogOfWar()->GetUpdateInterval(), 0.5f);

    // Nothing has been seen yet: the house is in the fog.
    CVisNode* node = NodeOf(house);
    ASSERT_NE(node, nullptr);
    // A node learns whether it is in the fog during its update for a view, so the flag has to be
    // read after this call.
    node->Update(*screen.view);
    EXPECT_TRUE(node->IsFogged());

    // Gone with the root: a node asks nobody (a source left installed would be a dangling pointer).
    root.reset();
    // A node without a scene or an entity is enough to ask the question, and it isn't tied to the
    // root that was just deleted.
    VisTestNode probe(nullptr, nullptr, "probe");
    probe.Update(*screen.view);
    EXPECT_FALSE(probe.IsFogged());
}

TEST_F(VisMainTest, InTheEditorTheFogOfWarIsOffAndHidesNothing) {
    VisScreen screen(MakeDisplay());
    MakeWorld(true);
    VisRegisterTestRows();
    VisTestPlaced* house = VisNewPlaced(2);
    CVisMain& vis = MakeRoot();
    ASSERT_NE(vis.GetFogOfWar(), nullptr);
    EXPECT_EQ(vis.GetFogOfWar()->IsEnabled(), 0u);
    EXPECT_FALSE(vis.IsFogOfWarShown());
    // The frame would tell the fog of war its viewer and start a pass; with the fog switched off
    // no pass may be running afterwards.
    Frame(vis);
    EXPECT_FALSE(vis.GetFogOfWar()->IsRunning());
    NodeOf(house)->Update(*screen.view);
    EXPECT_FALSE(NodeOf(house)->IsFogged());
}

TEST_F(VisMainTest, FramesTellTheFogOfWarTheLocalPlayerWhileTheUpdateFlagIsSet) {
    MakeWorld(false);
    VisPlayers players;
    CGdPlayer* me = players.Read(900, 1, 0);
    CGdPlayer* other = players.Read(901, 2, 0);
    // The logic type answers who the local player is, so changing this field later stands for a
    // change of player during the game.
    logic->localPlayer = me;
    CVisMain& vis = MakeRoot();
    CVisFOW& fow = *vis.GetFogOfWar();
    EXPECT_TRUE(vis.IsFogOfWarUpdate());
    EXPECT_EQ(vis.GetLocalPlayer(), me);
    EXPECT_EQ(fow.GetViewer(), nullptr);

    // The first frame also makes the first full pass: the grid is ready again afterwards.
    Frame(vis);
    EXPECT_EQ(fow.GetViewer(), me);
    EXPECT_FALSE(fow.IsRunning());
    EXPECT_EQ(vis.GetTerrainFogOfWar()->GetState(), uint32_t(CTrnFogOfWar::kStateReady));
    // Later frames leave a slice running.
    Frame(vis);
    EXPECT_TRUE(fow.IsRunning());

    // With the flag off, the frame leaves the viewer as it was, although the logic type already
    // names the other player. Setting the flag again lets the next frame bring the change in.
    vis.SetFogOfWarUpdate(false);
    logic->localPlayer = other;
    Frame(vis);
    EXPECT_EQ(fow.GetViewer(), me);
    vis.SetFogOfWarUpdate(true);
    Frame(vis);
    EXPECT_EQ(fow.GetViewer(), other);
}

TEST_F(VisMainTest, WhileItLivesTheRootAnswersTheJobsWithItsVisualsAndLocalPlayer) {
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    MakeWorld(false);
    VisPlayers players;
    logic->localPlayer = players.Read(900, 1, 0);
    VisTestEffectFiles files;
    VisRegisterTestRows();
    VisTestPlaced* figure = VisNewPlaced(1);
    VisTestPlaced* house = VisNewPlaced(2);
    // Before the root exists a null object answers, which has no local player. The same answer has
    // to come back after the root is gone.
    EXPECT_EQ(IGdJobVisuals::Get().GetLocalPlayer(), nullptr);
    MakeRoot();
    VisTestEffectSound sound;
    IGdJobVisuals& visuals = IGdJobVisuals::Get();
    EXPECT_EQ(visuals.GetLocalPlayer(), logic->localPlayer);
    EXPECT_EQ(visuals.GetFreeSteering(), 0u);

    // A link between the visuals of two entities; with either end missing nothing plays.
    visuals.PlayEffect(figure->GetRef(), house->GetRef(), "fx\\link.xml");
    visuals.PlayEffect(figure->GetRef(), CGdEntityRef(), "fx\\alone.xml");
    // The reference is filled in but names an entity that doesn't exist, unlike the empty
    // reference in the line before. Neither may read a file, so the list below holds only the
    // first effect.
    visuals.PlayEffect(CGdEntityRef(2, 0, 999999), house->GetRef(), "fx\\alone.xml");
    EXPECT_EQ(files.reads, std::vector<std::string>{"fx\\link.xml"});
    ASSERT_EQ(NodeOf(figure)->GetChildren().size(), 1u);
    const auto* link = dynamic_cast<const CVisFXNode*>(NodeOf(figure)->GetChildren()[0]);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetTargetEntity(), house);

    // The null object comes back with the root's end.
    root.reset();
    EXPECT_EQ(IGdJobVisuals::Get().GetLocalPlayer(), nullptr);
}

// Follows a script's discovery from the listener to the list of revealers, the occluder grid and
// the next visibility pass, and then takes it back.
TEST_F(VisMainTest, ScriptDiscoveriesRevealAndStampBuildingsAndCoversTakeTheRevealersBack) {
    MakeDisplay();
    MakeWorld(false);
    RecordingScriptHost host;
    VisRegisterTestRows();
    RegisterTallBuildings();
    const CGeoMesh shape = SquareShape();
    // Only about 3.6 units from the first discovery at 45, 40, so it lies within its reach of 10.
    // The building at 200, 200 is in reach of neither discovery.
    VisTestPlaced* inside = VisNewPlaced(2, 42.0f, 42.0f);
    new CGdAspectCollisionMesh(*inside, 5.0f, &shape, nullptr);
    VisTestPlaced* far = VisNewPlaced(2, 200.0f, 200.0f);
    new CGdAspectCollisionMesh(*far, 5.0f, &shape, nullptr);
    VisNewPlaced(2, 46.0f, 42.0f);  // no collision shape: nothing to stamp
    CVisMain& vis = MakeRoot();
    CScriptMainListener& listener = *host.listeners.at(0);
    CTrnFogOfWar& grid = *vis.GetTerrainFogOfWar();
    // Turns world units into cells. The revealers are kept with their position in cells, while the
    // two ranges stay as the script gave them.
    const float s = CGdIdAdministration::GetInstance().GetWorld()->GetHeightField().GetInvCellSizeX();

    listener.FOWDiscover(7, {45.0f, 40.0f}, 10.0f, 3.0f, 1);
    // The second discovery under the same number is added to the first and doesn't replace it, and
    // one FOWCover later removes both.
    listener.FOWDiscover(7, {100.0f, 100.0f}, 4.0f, 1.0f, 1);
    const auto& revealers = vis.GetFogOfWar()->GetRevealers();
    ASSERT_EQ(revealers.count(7), 1u);
    ASSERT_EQ(revealers.at(7).size(), 2u);
    EXPECT_EQ(revealers.at(7)[0], (CTrnFogOfWar::SViewer{45.0f * s, 40.0f * s, 10.0f, 3.0f, 1}));

    // The building in reach stands in the occluder grid with its refined height (5 / 0.25) and the flag 128.
    const auto occluder = [&](float x, float z) {
        // Finds the cell by cutting the scaled coordinates down to whole numbers and stepping row
        // by row through the grid.
        return unsigned(grid.GetOccluders()[size_t(z * s) * grid.GetWidth() + size_t(x * s)]);
    };
    // The position box is 5 high, which gives 5 / 0.25 = 20. The drawn box of 8 would have given
    // 32, so this shows which of the two is used.
    EXPECT_EQ(occluder(42.0f, 42.0f), 0x80u | 20u);
    EXPECT_EQ(occluder(200.0f, 200.0f), 0u);
    EXPECT_EQ(occluder(60.0f, 42.0f), 0u);

    // The next full pass sees from the revealed places.
    vis.UploadLighting();
    ASSERT_EQ(grid.GetViewers().size(), 2u);
    EXPECT_EQ(vis.GetFogOfWar()->GetVisibility({100.0f, 0.0f, 100.0f}), 255);
    EXPECT_EQ(vis.GetFogOfWar()->GetVisibility({300.0f, 0.0f, 300.0f}), 0);

    listener.FOWCover(8);  // never added
    EXPECT_EQ(revealers.size(), 1u);
    listener.FOWCover(7);
    EXPECT_TRUE(revealers.empty());
    vis.UploadLighting();
    EXPECT_TRUE(grid.GetViewers().empty());
}

TEST_F(VisMainTest, TheIntervalOptionBecomesTheBlendTimeOfTheNextPass) {
    MakeWorld(false);
    CVisMain& vis = MakeRoot();
    // Changed while the root lives, so the interval has to reach the fog of war through the
    // configuration listener.
    CConfig::GetInstance().SetFloat("VisMain", "OptionFOWInterval", 2.5f);
    EXPECT_FLOAT_EQ(vis.GetFogOfWar()->GetUpdateInterval(), 2.5f);
    // The first frame's full pass has no blend; the second frame opens a pass with the new interval.
    Frame(vis);
    Frame(vis);
    const CTrnFogOfWar& grid = *vis.GetTerrainFogOfWar();
    EXPECT_FLOAT_EQ(grid.GetFadeEnd() - grid.GetFadeStart(), 2.5f);
}

// Checks which colour record a node gets when its entity changes team: the owner's colour first,
// the team's own if there is no owner, and the relation of the local player's team to choose the
// version.
TEST_F(VisMainTest, ATeamChangeGivesTheNodeTheColourOfItsOwnerOrItsTeam) {
    VisGameFolder folder;
    folder.dir.WriteFile("base/data/teamColors.xml",
                         "<colors><playerColors num=\"4\" emissive=\"0.5\">"
                         "<color colorRTS=\"0xFF0000\" colorRPG=\"0x0000FF\"/>"
                         "<color colorRTS=\"0x00FF00\" colorRPG=\"0x00FFFF\"/>"
                         "<color colorRTS=\"0x0000FF\" colorRPG=\"0xFFFF00\"/>"
                         "<color colorRTS=\"0xFFFFFF\" colorRPG=\"0x808080\"/>"
                         "</playerColors></colors>");
    MakeWorld(false);
    CGdTeamManager& teams = CGdIdAdministration::GetInstance().GetTeamManager();
    teams.AddTeam("red", {1, 1, 0});
    teams.AddTeam("blue", {2, 2, 0});
    // Relations are directed: the local player's team (1) likes team 2, not the other way round.
    teams.SetRelation(1, 2, 1);
    VisPlayers players;
    // The local player is in team 1 and the owner in team 2 with colour 3. Each expected index 3
    // below therefore comes from the owner and not from the local player.
    logic->localPlayer = players.Read(900, 1, 4);
    CGdPlayer* owner = players.Read(901, 2, 3);

    // Figures by their own row only (the test passes the unit category in the task field).
    VisRegisterTestRows();
    // With these rows gone every figure falls to the row below, whatever its task field says, and
    // that field is free to carry the unit category.
    for (auto row : {CVisMain::ROW_FIGURE_WORKER, CVisMain::ROW_FIGURE_AVATAR, CVisMain::ROW_FIGURE_SHADOW_CREATURE})
        CVisMain::UnregisterNodeRow(row);
    CVisMain::RegisterNodeRow(CVisMain::ROW_FIGURE, {}, [](const SVisNodeContext& c, CGdEntity& e) -> CVisNode* {
        auto* node = new VisTestFigureNode(c.scene, &e);
        node->unitCategory = static_cast<VisTestPlaced&>(e).task;
        return node;
    });
    struct SCase {
        uint32_t category;
        int unitCategory;
        uint32_t owner;
        uint8_t team;
        int colourIndex;  // -1: no colour
        bool rts;
    };
    const SCase cases[] = {
        {1, 2, owner->GetID(), 0, 3, true},   // an RTS unit of the owner
        {1, 1, owner->GetID(), 0, 3, false},  // another unit category takes the RPG colour
        {2, 0, owner->GetID(), 7, 3, true},   // the owner counts, not the entity's team
        {2, 0, 0, 2, 2, true},                // without an owner: the colour of the team of its number
        {2, 0, 0, 0, -1, false},              // neither: no colour
        {3, 0, owner->GetID(), 0, -1, false}, // objects take none from here
    };
    std::vector<VisTestPlaced*> entities;
    for (const SCase& c : cases) {
        // Each entity stands 10 further along x than the one before, so none share a place.
        VisTestPlaced* e = VisNewPlaced(c.category, 10.0f + 10.0f * float(entities.size()), 10.0f);
        e->task = c.unitCategory;
        e->owner = c.owner;
        e->team = c.team;
        entities.push_back(e);
    }
    MakeRoot();
    CVisManager& manager = *CVisManager::GetInstance();
    ASSERT_EQ(manager.GetTeamColorCount(), 4);
    for (size_t i = 0; i < entities.size(); ++i) {
        // The number handed over is 5 for each case and is neither the team of the owner nor that
        // of an entity, so the colour has to come from what the entity and its owner hold.
        CGdIdAdministration::GetInstance().NotifyTeamChange(entities[i], 5);
        auto* node = static_cast<VisTestNode*>(NodeOf(entities[i]));
        const SCase& c = cases[i];
        const auto* expected = c.colourIndex < 0 ? nullptr : manager.GetTeamColorData(c.colourIndex, 1, c.rts);
        // Compares addresses: the node has to point at the manager's own record for this colour,
        // relation and kind.
        EXPECT_EQ(node->playerColour, expected) << i;
    }
    // Against a hostile local team the same unit takes the hostile record.
    teams.SetRelation(1, 2, -1);
    CGdIdAdministration::GetInstance().NotifyTeamChange(entities[0], 5);
    EXPECT_EQ(static_cast<VisTestNode*>(NodeOf(entities[0]))->playerColour, manager.GetTeamColorData(3, -1, true));
}

namespace {
// One frame for the camera with the root's drawing steps recorded.
std::vector<std::string> TraceFrame(CVisMain& vis, CVisCameraController& camera) {
    std::vector<std::string> steps;
    vis.SetPassTrace([&](const std::string& step) { steps.push_back(step); });
    camera.Update();
    vis.PrepareFrame(camera);
    vis.Render(camera, 1);
    // The trace refers to the local list, so it has to be removed before the function returns.
    vis.SetPassTrace(nullptr);
    return steps;
}

std::vector<std::string> Repeat(const std::string& step, int count) { return std::vector<std::string>(count, step); }

// Strings the parts together in the given order, so an expected frame can be put together from
// named blocks.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}
}  // namespace

// Compares the complete list of steps for two cameras, two water qualities and some steps switched
// off, so an added, missing or moved step fails the test.
TEST_F(VisMainTest, TheFrameDrawsItsPassesInOrderAndTheSwitchesLeaveOutSteps) {
    VisScreen screen(MakeDisplay());
    MakeWorld(true);
    CConfig::GetInstance().SetBool("VisMain", "OptionShadowMap", true);
    CVisMain& vis = MakeRoot();
    // Every step in every frame: nothing kept from the frame before.
    vis.SetPassReuse(false);
    CVisIsoCameraController iso(screen.view, "Iso", {20.0f, 0.0f, 20.0f});
    CVisFreeCameraController free(screen.view, "Free", {20.0f, 10.0f, 20.0f});
    const std::vector<std::string> fogFace = {"fog environment face", "sky", "sky dome"};
    const std::vector<std::string> mainPass = {"main pass",
                                               "terrain",
                                               "range 0xffffffdf 3072-4096",
                                               "range 0x20 3072-4096",
                                               "range 0xd3 0-3072",
                                               "range 0x17 4096-5120",
                                               "ocean",
                                               "luminance copy",
                                               "range 0xffffffdf 6144-9216",
                                               "range 0xffffffdf 5120-6144",
                                               "range 0x20 0-3072",
                                               "range 0x20 5120-7168"};
    const std::vector<std::string> firstPart = {"terrain sectors", "main first part", "sky", "sky dome",
                                                "range 0x4 0-3072"};
    const std::vector<std::string> flatShades = {"flat shades 32", "flat shades 96", "flat shades 32"};
    // One shadow map step, six plain faces and then six fogged faces of three steps each: 1 + 6 +
    // 18 = 25 steps.
    const std::vector<std::string> environment =
        Join({{"shadow map"}, Repeat("environment face", 6), fogFace, fogFace, fogFace, fogFace, fogFace, fogFace});

    // Every switch on: the iso camera (kind 0) gets the flat shades, the free camera does not; the ocean's
    // plane gives the reflection at water quality 2, not at 1.
    const std::vector<std::string> reflection = {"reflection gather", "reflection", "sky", "terrain",
                                                 "reflection queue"};
    EXPECT_EQ(TraceFrame(vis, iso), Join({environment, reflection, firstPart, flatShades, mainPass}));
    EXPECT_EQ(vis.GetActiveCameraKind(), 0);
    EXPECT_EQ(TraceFrame(vis, free), Join({environment, reflection, firstPart, mainPass}));
    EXPECT_EQ(vis.GetActiveCameraKind(), 1);
    CConfig::GetInstance().SetInt("VisMain", "OptionWaterQuality", 1);
    EXPECT_EQ(TraceFrame(vis, free), Join({environment, firstPart, mainPass}));

    // Switching single steps off leaves just them out.
    std::uint8_t* switches = vis.GetPassSwitches();
    switches[0] &= ~0x04;  // second set of faces
    switches[1] &= ~0x80;  // main view's first part
    switches[3] &= ~0x02;
    std::vector<std::string> mainWithout = mainPass;
    // The step has to be in the list, since erasing the end position isn't allowed; change it
    // together with the block above.
    mainWithout.erase(std::find(mainWithout.begin(), mainWithout.end(), "range 0xd3 0-3072"));
    EXPECT_EQ(TraceFrame(vis, free),
              Join({{"shadow map"}, Repeat("environment face", 6), {"terrain sectors"}, mainWithout}));
}

TEST_F(VisMainTest, TheMainPassDrawsAndEmptiesTheTextBatch) {
    VisScreen screen(MakeDisplay());
    MakeWorld(true);
    CVisMain& vis = MakeRoot();
    CVisFreeCameraController free(screen.view, "Free", {20.0f, 10.0f, 20.0f});
    const std::vector<std::string> plain = TraceFrame(vis, free);
    EXPECT_EQ(std::count(plain.begin(), plain.end(), "text"), 0);  // nothing gathered: no step

    // What text overlays leave in the batch is drawn at the end of the main pass and emptied.
    const float white[3] = {1.0f, 1.0f, 1.0f};
    // The batch keeps using this local material through its pointer, which is why the batches are
    // cleared before the test ends.
    CDspMonoColorMaterial material(white, 0u);
    SUIFontVertex quad[6] = {};
    CDrwBatchRenderer& batch = *CVisManager::GetInstance()->GetBatchRenderer();
    batch.AddVertices(0, &material, CUIFont::kVertexFormat, sizeof(SUIFontVertex), 6, quad, 4);
    const std::vector<std::string> steps = TraceFrame(vis, free);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), "text");
    EXPECT_EQ(*(steps.end() - 2), "range 0x20 5120-7168");
    // Drawing empties the vertex bytes but leaves the entries themselves in the map, still keyed
    // to their material.
    for (const auto& entry : batch.GetBatches()) EXPECT_TRUE(entry.second.bytes.empty());
    batch.ClearBatches();
}

// Checks that the scene asks this ocean for its water parameters, and that the ocean's own flag
// and the pass switch can each keep it from being drawn.
TEST_F(VisMainTest, TheOceanIsTheScenesDefaultWaterAndDrawsUnderItsSwitches) {
    VisScreen screen(MakeDisplay());
    MakeWorld(true);
    CVisMain& vis = MakeRoot();
    CVisOcean* ocean = vis.GetOcean();
    ASSERT_NE(ocean, nullptr);
    EXPECT_EQ(vis.GetScene()->GetWaterParametersProvider(), ocean);
    EXPECT_EQ(vis.GetOceanLevel(), 5.0f);
    // The world's 256 gives 256 / 4 + 33 = 97 columns.
    EXPECT_EQ(ocean->GetColumns(), 256u / 4 + 33);

    CVisFreeCameraController free(screen.view, "Free", {20.0f, 10.0f, 20.0f});
    auto drawsOcean = [&] {
        const std::vector<std::string> steps = TraceFrame(vis, free);
        return std::count(steps.begin(), steps.end(), "ocean");
    };
    EXPECT_EQ(drawsOcean(), 1);
    EXPECT_FALSE(ocean->IsFullBuildPending());
    vis.SetOceanDrawing(false);
    EXPECT_EQ(drawsOcean(), 0);
    vis.SetOceanDrawing(true);
    // Drawing was switched on again just before, so it is this bit alone that now leaves the ocean
    // out.
    vis.GetPassSwitches()[3] &= ~0x08;
    EXPECT_EQ(drawsOcean(), 0);

    // The terrain debug modes 1 and 2 add the ocean's overlay pass; mode 0 takes it away.
    const bool overlay[3] = {true, true, false};
    // The mode starts at 0 and goes on before each check, so the three expected values belong to
    // modes 1, 2 and 0.
    for (bool expected : overlay) {
        vis.CycleTerrainDebugMode();
        EXPECT_EQ(ocean->IsOverlayPass(), expected) << vis.GetTerrainDebugMode();
    }
}

TEST_F(VisMainTest, TheCloudsFollowTheCameraAndDrawIntoTheFacesAndTheFirstPart) {
    VisScreen screen(MakeDisplay());
    MakeWorld(true);
    CVisMain& vis = MakeRoot();
    CVisMain::SLitWeather weather;
    SVisLitWeather::SCloudLayer layer;
    // An average of five clouds, with equal lower and upper bounds for size and height, leaves no
    // spread in the layer.
    layer.avgNumClouds = 5.0f;
    layer.displaySizeMin = layer.displaySizeMax = 100.0f;
    layer.displayHeightMin = layer.displayHeightMax = 500.0f;
    weather.layers.push_back(layer);
    weather.textures.push_back({"base/gfx/cloud.tga", 0, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0});
    vis.SetWeather(weather);
    ASSERT_NE(vis.GetClouds(), nullptr);
    // Setting the weather only makes the clouds; the quads are built by the first frame, which is
    // why the batch is still empty here.
    EXPECT_TRUE(vis.GetClouds()->GetBatch().GetBatches().empty());

    CVisFreeCameraController free(screen.view, "Free", {20.0f, 10.0f, 20.0f});
    const std::vector<std::string> steps = TraceFrame(vis, free);
    // Six environment faces, the ocean's reflection and the main view.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "clouds"), 8);
    const auto first = std::find(steps.begin(), steps.end(), "main first part");
    ASSERT_NE(first, steps.end());
    EXPECT_EQ(std::vector<std::string>(first, first + 4),
              (std::vector<std::string>{"main first part", "sky", "clouds", "sky dome"}));
    // The update rebuilt the quads of the five puffs.
    std::size_t bytes = 0;
    for (const auto& entry : vis.GetClouds()->GetBatch().GetBatches()) bytes += entry.second.bytes.size();
    // Each puff is a quad of two triangles, so 5 times 6 = 30 vertices are expected in all batches
    // together.
    EXPECT_EQ(bytes, 5 * 6 * sizeof(CDrwClouds::SVertex));
}

// The editor's trigger never advances: its step 0 ends at 0.1 s, where the clock stops, while the visuals
// keep the frame timer's seconds through the real-time flag.
TEST_F(VisMainTest, InTheEditorTheClockStopsAtATenthOfASecond) {
    CLogTriggerEditor editorTrigger(10.0f);
    // Built here and not through MakeWorld, because that helper hands over the fixture's trigger.
    logic = std::make_unique<VisTestLogType>(&editorTrigger, true);
    CVisMain& vis = MakeRoot();
    CVisTime& time = *CVisTime::GetInstance();
    ASSERT_TRUE(time.IsRealTime());
    CBaseTimer& timer = CBaseTimer::GetInstance();
    timer.SetFixedDelta(0.04f);
    // 50 updates of 0.04 make 2 seconds on the timer. The clock has to stop at 0.1, its last step
    // has to be 0, and only the real-time seconds may go on to about 2.
    for (int frame = 0; frame < 50; ++frame) {
        timer.Update();
        vis.Update();
    }
    EXPECT_FLOAT_EQ(time.GetClock(), 0.1f);
    EXPECT_FLOAT_EQ(time.GetStepFraction(), 1.0f);
    EXPECT_EQ(time.GetLastDelta(), 0.0f);
    EXPECT_NEAR(time.GetSeconds(), timer.GetTotalTime(), 1e-4);
    EXPECT_GT(time.GetSeconds(), 1.9f);
    timer.ClearFixedDelta();
    root.reset();
}

// The statistics are the counts of the last frame alone: an unchanged frame counts the same again.
TEST_F(VisMainTest, FrameStatisticsCountEachFrameAlone) {
    VisScreen screen(MakeDisplay());
    MakeWorld(true);
    CVisMain& vis = MakeRoot();
    CVisIsoCameraController iso(screen.view, "Iso", {20.0f, 0.0f, 20.0f});
    TraceFrame(vis, iso);
    // The four counts are copied, because the root goes on using the same array and the next frame
    // overwrites it. If they were added up over frames, the second set would be larger than the
    // first.
    const std::vector<std::uint32_t> first(vis.GetFrameStatistics(), vis.GetFrameStatistics() + 4);
    ASSERT_GT(first[1], 0u) << "the grass node's contexts";
    TraceFrame(vis, iso);
    const std::vector<std::uint32_t> second(vis.GetFrameStatistics(), vis.GetFrameStatistics() + 4);
    EXPECT_EQ(second, first);
}

namespace {
// An overlay that counts its frames into which view.
class VisCountingOverlay : public IVisDebugOverlay {
public:
    // Takes the place of the installed overlay while it lives and leaves none behind when it goes.
    VisCountingOverlay() { IVisDebugOverlay::Set(this); }
    ~VisCountingOverlay() override { IVisDebugOverlay::Set(nullptr); }
    int RegisterPage(FPage) override { return 0; }
    void UnregisterPage(int) override {}
    void DrawText(CDspView&, const std::string&, float, float, bool) override {}
    void AddLabel(const std::string&, const CMatVector3&) override {}
    int Draw(CDspView& view) override {
        views.push_back(&view);
        // A value of its own, so the test can tell the overlay's answer from the count the root
        // returns otherwise.
        return 7;
    }
    std::vector<CDspView*> views;
};
}  // namespace

// With the debug-overlay flag the frame ends by drawing the overlay into its view and answers its value.
TEST_F(VisMainTest, TheDebugOverlayDrawsLastAndGivesTheFramesValue) {
    VisScreen screen(MakeDisplay());
    MakeWorld(true);
    CVisMain& vis = MakeRoot();
    VisCountingOverlay overlay;
    CVisIsoCameraController iso(screen.view, "Iso", {20.0f, 0.0f, 20.0f});
    iso.Update();
    // With the flag off the frame answers its first statistics value and the overlay isn't asked
    // to draw.
    EXPECT_EQ(vis.Render(iso, 1), vis.GetFrameStatistics()[0]);
    EXPECT_TRUE(overlay.views.empty());
    vis.SetDebugOverlay(true);
    EXPECT_EQ(vis.Render(iso, 1), 7u);
    // Only the frame with the flag on has drawn the overlay, once and into the camera's view.
    EXPECT_EQ(overlay.views, std::vector<CDspView*>{screen.view});
}

TEST_F(VisMainTest, TheFramesPreparationAndDrawingReachTheProfilerPage) {
    VisScreen screen(MakeDisplay());
    MakeWorld(true);
    CVisMain& vis = MakeRoot();
    CDebugPages pages(vis.GetScene());
    CDbgProfiler& profiler = CDbgProfiler::GetInstance();
    // The profiler is shared by the whole process, so sections recorded before this test are
    // dropped first.
    profiler.Clear();
    CVisIsoCameraController iso(screen.view, "Iso", {20.0f, 0.0f, 20.0f});
    for (int frame = 0; frame < 2; ++frame) {
        iso.Update();
        vis.PrepareFrame(iso);
        vis.Render(iso, 1);
    }
    std::map<std::string, std::uint32_t> calls;
    // Copied into a sorted map so that the comparison doesn't depend on the order of the sections.
    // Two frames give two calls for each part, and another recorded section would fail the test.
    for (const auto& [name, section] : profiler.GetSections()) calls[name] = section.calls;
    EXPECT_EQ(calls, (std::map<std::string, std::uint32_t>{{"VisRender", 2}, {"VisUpdate", 2}}));
    pages.UpdateProfiler(0);
    const std::string summary = pages.ProfilerText(0);
    // The text has to begin with this line, since the search looks at position 0 only. VisUpdate
    // therefore stands in front of VisRender on the page.
    EXPECT_EQ(summary.rfind("\nVisUpdate: ", 0), 0u) << summary;
    EXPECT_NE(summary.find(" ms\nVisRender: "), std::string::npos) << summary;
}

// Once a root exists, the meshes' special materials read as their own kinds.
TEST_F(VisMainTest, TheRootMakesTheSpecialMaterialKindsReadable) {
    MakeDisplay();
    MakeWorld(true);
    MakeRoot();
    // Writes a record that sets nothing but the type code and reads it back through the general
    // material reader, which has to come out with the same code.
    for (const std::uint16_t code : {CMtlDiffuseSpecular::kType, CMtlDiffuseSpecularMaskedColor::kType}) {
        FmtMaterialRecord record;
        record.typeCode = code;
        const std::string bytes = FmtWriteMaterialRecord(record);
        CBaseMemoryStreamInput in(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
        const std::unique_ptr<CDspMaterial> material = CDspMaterial::CreateFromStream(in);
        ASSERT_NE(material, nullptr) << code;
        EXPECT_EQ(material->GetMaterialType(), code);
    }
}

// Runs once with a sound backend that is running and once with one that isn't. Everything but the
// listener's movement has to be the same in both rounds.
TEST_F(VisMainTest, TheRootMakesItsSoundOnTheSoundSystemAndMovesTheListenerWhileItRuns) {
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    MakeWorld();
    // Set on the world before a root exists, so the world music finds it when it is made. The
    // second round waits again, so the end of a cut scene changes only the plugin and not the
    // world.
    CGdIdAdministration::GetInstance().GetWorld()->SetMusicWaitForCutScene(1);
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running);
        TestAudRecordingBackend::Log calls = std::make_shared<std::vector<std::string>>();
        CSonoSoundSystem sound(CSonoSettings(), CSonoMusicConfig(),
                               std::make_unique<TestAudRecordingBackend>(calls, true, running));
        VisSoundRecordingAnalyser analyser;
        root = std::make_unique<CVisMain>(logic.get(), &sound, &analyser, nullptr, nullptr);
        // The world music listens to the analyser while the root lives.
        EXPECT_EQ(analyser.listeners.size(), 1u);
        CVisSound* visSound = root->GetSound();
        ASSERT_NE(visSound, nullptr);
        EXPECT_EQ(visSound->GetRoot(), &sound);
        // While the root lives, its sound is also the one that other code gets through the
        // interface.
        EXPECT_EQ(&IVisSound::Get(), visSound);
        EXPECT_EQ(sound.GetPlugins().size(), 4u);
        // The map's music waits for a cut scene until one ends.
        auto* worldMusic = dynamic_cast<CVisSoundWorldPlugin*>(visSound->GetWorldPlugin());
        ASSERT_NE(worldMusic, nullptr);
        EXPECT_TRUE(worldMusic->IsWaitingForCutScene());
        root->CutSceneEnd();
        EXPECT_FALSE(worldMusic->IsWaitingForCutScene());

        CVisScreenshotCameraController camera(nullptr, "TestCamera");
        // Position and target have to lie apart, or the point halfway between them couldn't be
        // told from either.
        ASSERT_GT(camera.GetPosition().Distance(camera.GetTarget()), 1.0f);
        root->PrepareFrame(camera);
        const CMatVector3 halfway = (camera.GetPosition() + camera.GetTarget()) * 0.5f;
        // While the sound runs, the listener sits halfway between the camera and its target. When
        // it doesn't run, preparing the frame leaves the point at its starting value.
        EXPECT_LT(visSound->GetHearingPoint().Distance(running ? halfway : CMatVector3()), 1e-5f);

        // Has to happen inside the loop, because the root uses the sound system and the analyser,
        // which both end with this round. It takes its plugins and its analyser listener out of
        // them, and the silent sound answers again.
        root.reset();
        EXPECT_TRUE(sound.GetPlugins().empty());
        EXPECT_TRUE(analyser.listeners.empty());
        EXPECT_NE(dynamic_cast<CVisSoundSilent*>(&IVisSound::Get()), nullptr);
    }
}

/*
 * Tests the visual of a world object: the choice of model, extras and decals from its record, its
 * animation, and the effects, dialog icon and sight blocking tied to it. SetUp writes the records
 * and their files, MakeRoot builds an editor or game root, and adding an object to the game makes
 * its visual, which NodeOf looks up by the object's key. FrameAt moves the clock and updates the
 * visual, which is how the time-driven changes are seen; moves, changed aspects and deletion act
 * without an update. Aspects that the visual should find at its creation are attached before the
 * object is added.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DrwAnimatedMeshFileNode.h"
#include "DrwMeshNode.h"
#include "DrwResource.h"
#include "DspShaderTestKit.h"
#include "DspView.h"
#include "FmtDrsFile.h"
#include "FmtResTableRecords.h"
#include "FmtSkaFile.h"
#include "FmtTreeKitFile.h"
#include "FxNodeMaster.h"
#include "GdAspectDialog.h"
#include "GdAspectLoot.h"
#include "GdObject.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "IDrwScene.h"
#include "OsPath.h"
#include "PlnInstanceST.h"
#include "PlnMainST.h"
#include "PlnNode.h"
#include "PlnResource.h"
#include "PlnWind.h"
#include "SceDAQ.h"
#include "TestMessageBox.h"
#include "TestResDatabaseFixture.h"
#include "TrnDecalNodeStatic.h"
#include "TrnFogOfWar.h"
#include "VisDialogState.h"
#include "VisFxNode.h"
#include "VisMainTestKit.h"
#include "VisObject.h"
#include "VisRegistrationKit.h"
#include "VisRootTestKit.h"
#include "VisTerrain.h"
#include "VisTestClock.h"
#include "VisTestEffects.h"

namespace {

// Object types of the test database.
enum : uint32_t {
    kObjEditorAndGame = 100,  // kind 41 "post_editor", kind 1 "post"
    kObjTree,                 // kind 13 before kind 1
    kObjSwaying,              // kind 1 "rigged" playing "sway" (2 s, once)
    kObjLantern,              // kind 42 "Effect_Night.xml"
    kObjDarkLantern,          // kind 42 without an effect file
    kObjLarge,                // flag 8: kind 1 "big" (3 × 3 × 1) and an extra "post"
    kObjSmall,                // the same without flag 8
    kObjNothing,              // no entry that gives a model
    kObjWall,                 // flag 0x40 with a collision shape
    kObjWallNoStamp,          // the same shape without flag 0x40
    kObjDecal,                // kind 1 "post", kind 2 "ground"
    kObjTwoSways,             // kind 1 and an extra, both "rigged" playing "sway"
};

// An editor or game root over an empty 256 × 256 map, with the object records and their files in the
// working folder, the real effect cache over recorded effect files and a clock moved by hand.
class VisObjectTest : public VisRootTest {
protected:
    void SetUp() override {
        VisRootTest::SetUp();
        using E = FmtModelEntry;
        // In the first record the editor's model comes before the game's, so in the game the first
        // entry has to be passed over. kObjNothing has one flagged entry and one whose mesh file
        // does not exist, and neither gives a model.
        const std::vector<std::string> objects = {
            VisTestObjectRecord(kObjEditorAndGame, 0, 7,
                                {E{0, 41, 0, "post_editor", ""}, E{0, 1, 0, "post", ""}}),
            VisTestObjectRecord(kObjTree, 0, 7, {E{0, 13, 0, "pine", ""}, E{0, 1, 0, "post", ""}}),
            VisTestObjectRecord(kObjSwaying, 0, 7, {E{0, 1, 0, "rigged", "sway"}}),
            VisTestObjectRecord(kObjLantern, 0, 7,
                                {E{0, 1, 0, "post", ""}, E{0, 42, 0, "Effect_Night.xml", ""}}),
            VisTestObjectRecord(kObjDarkLantern, 0, 7, {E{0, 1, 0, "post", ""}, E{0, 42, 0, "lamp", ""}}),
            VisTestObjectRecord(kObjLarge, 0x8, 7, {E{0, 1, 0, "big", ""}, E{0, 5, 0, "post", ""}}),
            VisTestObjectRecord(kObjSmall, 0, 7, {E{0, 1, 0, "big", ""}, E{0, 5, 0, "post", ""}}),
            VisTestObjectRecord(kObjNothing, 0, 7, {E{0, 1, 1, "post", ""}, E{0, 1, 0, "missing", ""}}),
            VisTestObjectRecord(kObjWall, 0x40, 7, {E{0, 1, 0, "wall", ""}}),
            VisTestObjectRecord(kObjWallNoStamp, 0, 7, {E{0, 1, 0, "wall", ""}}),
            VisTestObjectRecord(kObjDecal, 0, 7, {E{0, 1, 0, "post", ""}, E{0, 2, 0, "ground", ""}}),
            VisTestObjectRecord(kObjTwoSways, 0, 7,
                                {E{0, 1, 0, "rigged", "sway"}, E{0, 5, 0, "rigged", "sway"}}),
        };
        Write("base/data/GameData.cff", FmtResWriteFile({ResChunk(9014, 2, objects)}));
        // The box heights matter later: the post's 2 sets how high the dialog icon stands, and the
        // wall's 3 sets the value stamped into the sight grid.
        Write("post.drs", VisTestMesh({-0.5f, 0, -0.5f, 0.5f, 2, 0.5f}));
        Write("post_editor.drs", VisTestMesh({-1, 0, -1, 1, 1, 1}));
        Write("big.drs", VisTestMesh({-1.5f, 0, -1.5f, 1.5f, 1, 1.5f}));
        Write("wall.drs", VisTestMesh({-2, 0, -2, 2, 3, 2}, false, true));
        Write("ground.drs", VisTestMesh({-1, 0, -1, 1, 0, 1}));
        // With a skeleton in its file, "rigged" becomes an animated mesh node, which the animation
        // test checks.
        FmtSkeleton skeleton;
        skeleton.joints = {FmtSkeletonJoint{}};
        skeleton.records = {{"root", 0, {}}};
        Write("rigged.drs", FmtWriteTaggedDrs({{"leks", FmtSkeletonBlob(skeleton)}}));
        // Two seconds with address mode 0: the clip plays once and does not loop.
        FmtSka sway;
        sway.duration = 2.0f;
        sway.addressMode = 0;
        Write("sway.ska", FmtWriteSka(sway));
    }
    static CGdObject* Place(uint32_t type, float x = 40.0f, float z = 40.0f) {
        return CreateObject(static_cast<uint16_t>(type), CMatVector3(x, 0.0f, z), 0.0f);
    }
    // Looks in the manager's map by category, subcategory and id; null when no visual is
    // registered or it is of another class.
    static CVisObject* NodeOf(const CGdEntity* entity) {
        const auto& nodes = CVisManager::GetInstance()->GetEntityNodes();
        const auto it = nodes.find({entity->GetCategory(), entity->GetSubCategory(), entity->GetID()});
        return it == nodes.end() ? nullptr : dynamic_cast<CVisObject*>(it->second);
    }
    static const CDspMeshFile* MeshFileOf(const std::string& name) {
        return CVisManager::GetInstance()->GetMesh(name + ".drs")->GetMeshFile();
    }
    static const CDspMeshFile* DrawnMesh(const CDrwNode* node) {
        const auto* mesh = dynamic_cast<const CDrwMeshFileNode*>(node);
        return mesh ? mesh->GetMeshFile() : nullptr;
    }
    // Every mesh node below the node.
    static std::vector<const CDrwMeshFileNode*> MeshesBelow(const CDrwNode& node) {
        std::vector<const CDrwMeshFileNode*> meshes;
        for (const CDrwNode* child : node.GetChildren()) {
            if (const auto* mesh = dynamic_cast<const CDrwMeshFileNode*>(child)) meshes.push_back(mesh);
            for (const CDrwMeshFileNode* deeper : MeshesBelow(*child)) meshes.push_back(deeper);
        }
        return meshes;
    }
    // Moves the clock to `seconds` with the time of day, then runs one frame's update of the node.
    void FrameAt(CVisObject& node, double seconds, float timeOfDay = 0.5f) {
        CVisTime& visTime = *CVisTime::GetInstance();
        visTime.Update(seconds, 1000000, 0.0, 10.0f);
        visTime.SetTimeOfDaySpeed(1.0f);
        visTime.SetTime(timeOfDay);
        node.Update(*view);
    }
    // A negative cell index means that the node is in no cell of the scene's tree.
    bool InTree(const CDrwNode& node) { return root->GetScene()->GetDAQ().FindCellIndex(&node) >= 0; }
};

}  // namespace

// A tree object's model is the plant manager's tree of its file, placed where the object stands and moved by
// the root's wind; the tree goes back to the manager with the object.
TEST_F(VisObjectTest, ATreeObjectShowsItsTreeInTheRootsWind) {
    Write("pine.spt", FmtWriteTreeKitFile(FmtTreeKitTree{}));
    // The tree file is new, so remembered path lookups are dropped before the root is built and
    // the file is asked for.
    os::ForgetResolvedPaths();
    CVisMain& vis = MakeRoot(true);
    CGdObject* object = Place(kObjTree, 30.0f, 20.0f);
    CVisObject* node = NodeOf(object);
    ASSERT_NE(node, nullptr);
    auto* tree = dynamic_cast<CPlnNode*>(node->GetModel());
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->GetResource(), nullptr);
    EXPECT_EQ(vis.GetPlantMain()->GetTreeCount(), 1u);
    // The update comes before the position is read from the tree instance: x is in p[0], z in
    // p[2].
    tree->Update(*view);
    const float* p = static_cast<CPlnInstanceST*>(tree->GetInstance())->GetKitInstance().GetTreePosition();
    EXPECT_EQ(p[0], 30.0f);
    EXPECT_EQ(p[2], 20.0f);
    // Addresses are compared, not values: the tree reads the wind's own matrices, so a change of
    // the wind reaches it without a copy.
    EXPECT_EQ(tree->GetData(0).windMatrices, &vis.GetTreeWind()->GetMatrices()->m[0][0]);
    EXPECT_EQ(tree->GetData(2).rockingMatrices, &vis.GetTreeWind()->GetLeafMatrices()->m[0][0]);
    // The visual's box holds the tree's.
    const CGeoAABox box = tree->GetResource()->GetBoundingBox();
    EXPECT_FLOAT_EQ(node->UpdateWorldTransform().GetBBox(CDrwVolumes::Draw).max.y,
                    tree->GetWorldTransform().t.y + box.max.y);
    delete object;
    EXPECT_EQ(vis.GetPlantMain()->GetTreeCount(), 0u);
    // No message box may mention the tree's resource, neither from loading it nor from giving the
    // tree back.
    for (const auto& request : boxes.Requests())
        EXPECT_EQ(request.text.find("PlnResourceST"), std::string::npos) << request.text;
}

TEST_F(VisObjectTest, TheModelListChoosesTheModelByEditorFlagAndTree) {
    struct SCase {
        bool editor;
        uint32_t type;
        const char* model;  // null: the tree "pine.spt", a plant node (the test root has no file of it)
    };
    // The object with two main models follows the editor flag; the tree wins over its kind 1 entry
    // in both modes.
    const SCase cases[] = {
        {true, kObjEditorAndGame, "post_editor"},
        {false, kObjEditorAndGame, "post"},
        {true, kObjTree, nullptr},
        {false, kObjTree, nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.editor << " " << c.type);
        // Each case gets a new root, since the editor flag is given when it is made.
        MakeRoot(c.editor);
        CGdObject* object = Place(c.type);
        CVisObject* node = NodeOf(object);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->GetModel(), nullptr);
        EXPECT_EQ(node->GetVisualKind(), 7);
        EXPECT_NE(node->GetFlags() & CDrwNode::FlagTrueVisibility, 0u);
        // The other main model is not drawn as an extra.
        const std::vector<const CDrwMeshFileNode*> meshes = MeshesBelow(*node);
        if (c.model) {
            EXPECT_EQ(DrawnMesh(node->GetModel()), MeshFileOf(c.model));
            EXPECT_EQ(meshes.size(), 1u);
        } else {
            EXPECT_EQ(node->GetModel()->GetRenderMask(), CVisObject::kLargePass);
            EXPECT_NE(dynamic_cast<CPlnNode*>(node->GetModel()), nullptr);
            EXPECT_TRUE(meshes.empty());
        }
        EXPECT_TRUE(InTree(*node));
        EXPECT_FLOAT_EQ(node->GetWorldTransform().t.x, 40.0f);
        // The node follows at once, with no update between the move and the check.
        object->SetPosition({60.0f, 0.0f, 50.0f});
        EXPECT_FLOAT_EQ(node->GetWorldTransform().t.x, 60.0f);
        delete object;  // takes the node with it (the sanitizer sees any use after)
        EXPECT_TRUE(CVisManager::GetInstance()->GetEntityNodes().empty());
    }
}

TEST_F(VisObjectTest, AnOnceOnlyAnimationRunsItsLengthFromCreationThenStops) {
    MakeRoot(true);
    CVisObject* node = NodeOf(Place(kObjSwaying));
    ASSERT_NE(node, nullptr);
    ASSERT_NE(dynamic_cast<CDrwAnimatedMeshFileNode*>(node->GetModel()), nullptr);
    ASSERT_TRUE(node->IsAnimated());
    EXPECT_FALSE(node->IsLooping());
    EXPECT_EQ(node->GetSkeleton(), static_cast<CDrwAnimatedMeshFileNode*>(node->GetModel())->GetSkeletonInstance());
    // One second into a two-second clip: 1 / 2 = 0.5.
    FrameAt(*node, 1.0);
    EXPECT_FLOAT_EQ(node->GetAnimationPhase(), 0.5f);
    EXPECT_TRUE(node->IsAnimated());
    // 2.5 / 2 = 1.25 wraps to 0.25, and as the clip's length is over, the animation ends with this
    // update. At 3.0 a running clip would show 0.5; the phase stays at 0.25.
    FrameAt(*node, 2.5);
    EXPECT_FLOAT_EQ(node->GetAnimationPhase(), 0.25f);
    EXPECT_FALSE(node->IsAnimated());
    FrameAt(*node, 3.0);
    EXPECT_FLOAT_EQ(node->GetAnimationPhase(), 0.25f);

    // An animated extra takes the animation over; the first model stops playing the one it had.
    CVisObject* two = NodeOf(Place(kObjTwoSways, 60.0f, 60.0f));
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->GetChildren().size(), 2u);
    // GetModel now gives the extra, which is the last child, not the kind 1 model.
    EXPECT_EQ(two->GetModel(), two->GetChildren().back());
    EXPECT_EQ(two->GetRenderMask(), CVisObject::kLargePass);
    two->UpdateFrame(*view);  // animates both models (the sanitizer sees a use of the replaced animation)
}

TEST_F(VisObjectTest, TheNightEffectComesAtEightInTheEveningAndGoesAfterSeven) {
    // Both ends belong to the night: 7.0 and 20.0 count, 7.01 and 19.99 do not.
    const struct {
        float hour;
        bool night;
    } hours[] = {{6.99f, true}, {7.0f, true}, {7.01f, false}, {12.0f, false}, {19.99f, false}, {20.0f, true}};
    for (const auto& h : hours) EXPECT_EQ(CVisObject::IsNight(h.hour / 24.0f), h.night) << h.hour;

    MakeRoot(false);
    CVisObject* lantern = NodeOf(Place(kObjLantern));
    ASSERT_NE(lantern, nullptr);
    FrameAt(*lantern, 1.0, 0.5f);
    EXPECT_EQ(lantern->GetNightEffect(), nullptr);
    // 0.85 of a day is 20.4 h, after eight in the evening.
    FrameAt(*lantern, 1.1, 0.85f);
    ASSERT_NE(lantern->GetNightEffect(), nullptr);
    EXPECT_EQ(lantern->GetNightEffect()->GetParent(), lantern);
    EXPECT_EQ(files.reads.back(), "Effect_Night.xml");
    CDrwNode* effect = lantern->GetNightEffect();
    // 0.1 is 2.4 h. The same effect node must still be there, not a new one.
    FrameAt(*lantern, 1.2, 0.1f);  // past midnight: still night
    EXPECT_EQ(lantern->GetNightEffect(), effect);
    FrameAt(*lantern, 1.3, 7.5f / 24.0f);
    EXPECT_EQ(lantern->GetNightEffect(), nullptr);
    // The wish outlasts the night, so the effect can come back the next evening.
    EXPECT_TRUE(lantern->IsNightEffectWanted());

    // A night entry without an effect file switches the night effect off for good.
    CVisObject* dark = NodeOf(Place(kObjDarkLantern, 60.0f, 60.0f));
    ASSERT_NE(dark, nullptr);
    EXPECT_TRUE(dark->IsNightEffectWanted());
    // At 21.6 h the visual tries the effect, finds none and drops the wish.
    FrameAt(*dark, 1.4, 0.9f);
    EXPECT_FALSE(dark->IsNightEffectWanted());
    EXPECT_EQ(dark->GetNightEffect(), nullptr);
}

TEST_F(VisObjectTest, LootGlittersWithTheObjectColourUntilTheLootGoes) {
    MakeRoot(false);
    // Built by hand instead of with Place: the loot aspect has to be on the object before
    // AddEntity, which is when the visual is made.
    auto* object = new CGdObject(kObjLarge, CMatVector3(40.0f, 0.0f, 40.0f), 0.0f);
    new CGdAspectLoot(*object);
    CGdIdAdministration::GetInstance().AddEntity(object);
    CVisObject* node = NodeOf(object);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetLootEffect(), nullptr);
    EXPECT_EQ(files.reads.back(), CVisObject::kLootEffect);
    EXPECT_EQ(node->GetLootEffect()->GetParent(), node);
    CDrwNode* model = node->GetModel();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->GetChildren().size(), 1u);
    // The model and the extra below it both take the loot pass and the same colour data.
    for (const CDrwNode* part : {model, model->GetChildren().front()}) {
        EXPECT_EQ(part->GetRenderMask(), CVisObject::kLootPass);
        EXPECT_EQ(static_cast<const CDrwMeshFileNode*>(part)->GetDynamicData(),
                  CVisManager::GetInstance()->GetTeamObjectColorData(0));
    }
    // The visual hears of the removal and drops its effect without an update.
    object->RemoveAspect(CGdAspect::TYPE_LOOT);
    EXPECT_EQ(node->GetLootEffect(), nullptr);
    EXPECT_EQ(node->GetChildren().size(), 1u);  // the model alone
}

TEST_F(VisObjectTest, ALargeObjectDrawsItsModelAndStaticExtrasInTheLargePass) {
    MakeRoot(false);
    for (uint32_t type : {kObjLarge, kObjSmall}) {
        SCOPED_TRACE(type);
        CVisObject* node = NodeOf(Place(type));
        ASSERT_NE(node, nullptr);
        // The two records differ in flag 8 alone, so the pass is the difference to expect: the
        // extra hangs below the model either way and takes the model's pass.
        const uint32_t pass = type == kObjLarge ? CVisObject::kLargePass : 1u;
        EXPECT_EQ(node->IsLarge(), type == kObjLarge);
        ASSERT_NE(node->GetModel(), nullptr);
        EXPECT_EQ(node->GetModel()->GetRenderMask(), pass);
        ASSERT_EQ(node->GetModel()->GetChildren().size(), 1u);
        EXPECT_EQ(DrawnMesh(node->GetModel()->GetChildren().front()), MeshFileOf("post"));
        EXPECT_EQ(node->GetModel()->GetChildren().front()->GetRenderMask(), pass);
    }
}

TEST_F(VisObjectTest, AnObjectWithoutModelStaysAtTheOriginOutsideTheTree) {
    MakeRoot(true);
    CVisObject* node = NodeOf(Place(kObjNothing));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetModel(), nullptr);
    EXPECT_TRUE(node->GetChildren().empty());
    EXPECT_FALSE(InTree(*node));
    // The object stands at x = 40, but a visual without a model does not take over its place.
    EXPECT_FLOAT_EQ(node->GetWorldTransform().t.x, 0.0f);
}

TEST_F(VisObjectTest, GroundDecalsArePickableOnlyInTheEditor) {
    for (bool editor : {true, false}) {
        SCOPED_TRACE(editor);
        MakeRoot(editor);
        CVisObject* node = NodeOf(Place(kObjDecal));
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->GetGroundDecal(), nullptr);
        EXPECT_EQ(node->GetGroundDecal()->GetParent(), node);
        // The flag is compared with the mode: set in the editor, clear in the game.
        EXPECT_EQ((node->GetGroundDecal()->GetFlags() & CDrwNode::FlagPickable) != 0, editor);
    }
}

TEST_F(VisObjectTest, ASightBlockingObjectStampsItsShapeAndTakesItOutWhenDestroyed) {
    MakeRoot(false);
    CTrnFogOfWar& grid = *root->GetTerrainFogOfWar();
    ASSERT_GT(grid.GetWidth(), 0u);
    // Turns a world position into a cell: x * s is the column and z * s the row, both cut down,
    // and the grid is stored row by row.
    const float s = CGdIdAdministration::GetInstance().GetWorld()->GetHeightField().GetInvCellSizeX();
    const auto occluder = [&](float x, float z) {
        // As unsigned, the byte is printed as a number when a check fails.
        return unsigned(grid.GetOccluders()[size_t(z * s) * grid.GetWidth() + size_t(x * s)]);
    };
    // Only a record with the sight flag stamps; the other leaves the grid alone also when it goes.
    CGdObject* other = Place(kObjWallNoStamp, 80.0f, 80.0f);
    ASSERT_NE(other->GetAspect(CGdAspect::TYPE_COLLISION), nullptr);
    EXPECT_EQ(occluder(80.0f, 80.0f), 0u);
    delete other;
    EXPECT_EQ(occluder(80.0f, 80.0f), 0u);

    CGdObject* wall = Place(kObjWall);
    ASSERT_NE(NodeOf(wall), nullptr);
    EXPECT_EQ(occluder(40.0f, 40.0f), 0x80u | 12u);  // 3 high in quarter units
    // The wall reaches from 38 to 42 on x, so 48 lies outside it.
    EXPECT_EQ(occluder(48.0f, 40.0f), 0u);
    delete wall;
    // Taking the shape out clears the height and leaves 0x80 set, unlike the cell at (80, 80),
    // which was not stamped and reads 0.
    EXPECT_EQ(occluder(40.0f, 40.0f), 0x80u);
}

TEST_F(VisObjectTest, TheDialogIndicatorStandsHalfAUnitAboveTheModelAndFollowsTheAspect) {
    MakeRoot(false);
    auto* object = new CGdObject(kObjEditorAndGame, CMatVector3(40.0f, 0.0f, 40.0f), 0.0f);
    // The aspect goes on before AddEntity, so the visual finds it while it is being made.
    auto* dialog = new CGdAspectDialog(*object, 1);
    CGdIdAdministration::GetInstance().AddEntity(object);
    CVisObject* node = NodeOf(object);
    ASSERT_NE(node, nullptr);
    // Fetched anew for each check, since a change of type may replace the icon.
    const auto indicator = [&]() -> CVisDialogState* {
        return node->GetOverlays() ? node->GetOverlays()->dialog : nullptr;
    };
    ASSERT_NE(indicator(), nullptr);
    EXPECT_EQ(indicator()->GetKind(), 1);
    EXPECT_FLOAT_EQ(indicator()->GetLink()->GetOffset().y, 2.5f);  // the post is 2 high
    // The new type reaches the visual without an update; the icon is of the new kind at once.
    dialog->SetType(3);
    ASSERT_NE(indicator(), nullptr);
    EXPECT_EQ(indicator()->GetKind(), 3);
    EXPECT_EQ(indicator()->GetParent(), node);
}

// An object visual listens to its object and enters the scene's tree while it builds its models, effects and
// decals: a step failing after either leaves neither behind.
TEST_F(VisObjectTest, AnObjectVisualTakesBackEveryRegistrationWhenALaterStepFails) {
    // The four types bring different parts to the constructor: a plain model, a night effect
    // entry, a ground decal and a shape that blocks sight.
    for (const uint32_t type : {kObjEditorAndGame, kObjLantern, kObjDecal, kObjWall}) {
        SCOPED_TRACE(type);
        CVisMain& vis = MakeRoot(true);
        CGdObject* object = Place(type);
        TestExpectEveryRegistrationTakenBack(
            [&] {
                // A second visual beside the one that Place already brought; on success the
                // unique_ptr destroys it at once. The last argument is true to match the editor
                // root made above.
                std::unique_ptr<CVisObject> node(
                    new CVisObject(vis.GetScene(), object, vis.GetTerrain(), vis.GetTreeWind(), true));
            },
            VisEntityAndTree(*object, vis.GetScene()->GetDAQ()),
            2);
    }
}

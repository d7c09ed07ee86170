/*
 * Checks how figures placed in a game or editor root appear as visual nodes: their bodies,
 * weapons, overlays, motion, fog, animations and death, and how avatars wear equipment and ride
 * mounts. The fixtures build on one another: the first writes unit records, meshes and animation
 * sets into the working folder, the next adds jobs, chains and a combat double, the last adds
 * players with RPG data and worn items. A typical test calls MakeRoot, places a figure, looks its
 * node up in the manager by entity key, then sends notices or moves the clock by hand. Outcomes
 * are read from the node tree and from the log of effect files read. Clock, tables and switches
 * are shared by the whole process, so TearDown has to put them back, and in its given order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BaseTimer.h"
#include "DrwAnimatedMeshFileNode.h"
#include "DrwMeshNode.h"
#include "DrwNodeBoneLink.h"
#include "DrwResource.h"
#include "DspBaseMain.h"
#include "DspShaderTestKit.h"
#include "DspView.h"
#include "FmtDrsFile.h"
#include "FmtResRecords.h"
#include "FmtResTableRecords.h"
#include "FmtSkaFile.h"
#include "GdAbilityShadowCreature.h"
#include "GdAspectAttributes.h"
#include "GdAspectDialog.h"
#include "GdAspectLoot.h"
#include "GdAspectMerchant.h"
#include "GdAttachmentTables.h"
#include "GdCombatChains.h"
#include "GdCombatOption.h"
#include "GdFigureTestKit.h"
#include "GdGameDataServices.h"
#include "GdJob.h"
#include "GdJobChain.h"
#include "GdJobVisuals.h"
#include "GdPlayer.h"
#include "GdPlayerTestKit.h"
#include "GdWater.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "GtHit.h"
#include "IDrwScene.h"
#include "MtlDiffuseSpecularMaskedColorRuntimeData.h"
#include "SceDAQ.h"
#include "TrnFogOfWar.h"
#include "VisAvatar.h"
#include "VisDialogState.h"
#include "VisFigure.h"
#include "VisFigureWorker.h"
#include "VisFxNode.h"
#include "VisHealthBar.h"
#include "VisMainTestKit.h"
#include "VisOcean.h"
#include "VisRegistrationKit.h"
#include "VisShadowCreature.h"
#include "VisTestClock.h"
#include "VisTestEffects.h"
#include "VisText.h"

namespace {

// Units of the figure visuals' database (RTS unless named NPC).
enum : uint32_t {
    // The one unit that Tables() builds as armed. Its first attack is what makes GetWeaponKind()
    // report 1 in the weapon tests, so taking the attack away changes those results even though
    // the sword model stays.
    kVisFigSkinned = 310,    // skinned "rider" with set "rider": sword (8), cloak (6), aura.xml (3), hit.xml
                             // (52), wreck (24)
    kVisFigPlain = 311,      // plain "statue" with set "plain"
    kVisFigScaled = 312,     // plain "statue", scale 4
    kVisFigCarrier = 313,    // skinned "rider" carrying the NPC kVisFigCarried
    kVisFigMage = 190,       // plain "statue"
    kVisFigCarried = 520,    // NPC: skinned "passenger" with a sword (8)
    kVisFigNpcMage = 1656,   // NPC, plain "statue"
    kVisFigNpcMage2 = 1659,  // NPC, plain "statue"
    kVisFigNpcMage3 = 1722,  // NPC, plain "statue"
    kVisFigTitan = 80,       // the kit's RTS titan (no models): its blows shake the camera
};
// These units use the same statue model and set as kVisFigPlain, so a difference in render pass
// can come only from the unit number. The body test expects kLargeBodyPass for them and kBodyPass
// for the plain unit.
constexpr uint32_t kVisFigLargeUnits[] = {697, 698, 77};

// Starts from the kit's base record and replaces just scale, animation set and model list. The set
// is a bare name without extension: "rider" here goes with the file rider.ams that SetUp writes. A
// record made here still needs its unit part, which Tables() appends with FmtBlob.
FmtUnitBase VisFigUnit(uint32_t number, uint32_t kind, const std::string& set, std::vector<FmtModelEntry> models,
                       float scale = 1.0f) {
    FmtUnitBase base = FigureUnitBase(number, kind);
    base.scale = scale;
    base.animationSet = set;
    base.models = std::move(models);
    return base;
}

// A mesh with a box from (−0.5, 0, −0.5) to (0.5, 2, 0.5), with the skeleton root, head, hand, saddle when asked.
std::string VisFigMesh(bool skinned) {
    // The same box serves for every mesh in these tests, so meshes are told apart by their file
    // and never by their shape. What matters for the behaviour is whether a skeleton follows: with
    // one the body becomes a skinned node with a skeleton instance, without one a plain mesh node.
    FmtMeshFile file;
    file.box = {-0.5f, 0.0f, -0.5f, 0.5f, 2.0f, 0.5f};
    std::vector<FmtCnkTreeNode> nodes = {{"CDspMeshFile", FmtMeshFileBlob(file), 0, {}}};
    if (skinned) {
        FmtSkeleton skeleton;
        const char* names[] = {"root", "head", "hand", "saddle"};
        for (uint32_t i = 0; i < 4; ++i) {
            FmtSkeletonJoint joint;
            // Joint 0 is the root and has parent -1; the other three hang directly on it. The
            // order of the names fixes the indices the tests compare against: head is 1, hand is 2
            // and saddle is 3. Reordering the names would break the GetJointIndex() checks
            // throughout the file.
            joint.parent = i == 0 ? -1 : 0;
            joint.record = i;
            joint.rows[10] = float(i);  // each joint a unit higher than the last
            skeleton.joints.push_back(joint);
            skeleton.records.push_back({names[i], i, {}});
        }
        nodes.push_back({"CSkSkeleton", FmtSkeletonBlob(skeleton), 0, {}});
    }
    return FmtWriteCnkTree(nodes);
}

// The points tie a name the visuals ask for to a bone of VisFigMesh and an offset. Each offset
// differs in axis or size, so a test can tell from the offset alone which point was used. The set
// has an animation for state 1 but none for state 2, a gap the walking test depends on, and it
// names no left hand, which is why a worker's good ends up directly under the worker.
const char* const kVisFigRiderSet = R"(<set>
  <points><attachment>
    <point name="HealthBar"><link bone="head" yOffset="2.5"/></point>
    <point name="RightHand"><link bone="hand" xOffset="0.25"/></point>
    <point name="AttachedBody"><link bone="saddle" yOffset="0.5"/></point>
  </attachment></points>
  <animation job="0"><variant>idle.ska</variant></animation>
  <animation job="1" distance="2"><variant>idle.ska</variant></animation>
  <animation job="4"><variant>idle.ska</variant></animation>
  <animation job="8"><variant>idle.ska</variant></animation>
  <animation job="10"><variant>idle.ska</variant></animation>
  <animation job="11"><variant>idle.ska</variant></animation>
  <animation job="12"><variant>idle.ska</variant></animation>
  <animation job="15"><variant>idle.ska</variant></animation>
  <animation job="18"><variant>idle.ska</variant></animation>
  <animation job="19"><variant>idle.ska</variant></animation>
  <animation job="20"><variant>idle.ska</variant></animation>
  <animation job="25"><variant>idle.ska</variant></animation>
  <animation job="27"><variant>idle.ska</variant></animation>
</set>)";
// The link gives an offset but no bone, as the statue has no skeleton to follow. The health bar
// therefore stays at an anchor 3 units up instead of hanging on a joint. Only state 0 has an
// animation here.
const char* const kVisFigPlainSet = R"(<set>
  <points><attachment><point name="HealthBar"><link yOffset="3"/></point></attachment></points>
  <animation job="0"><variant>idle.ska</variant></animation>
</set>)";

// A game or editor root over an empty 256 × 256 map with the figure records, their meshes and animation sets
// in the working folder, the real effect cache over recorded effect files and a clock moved by hand.
class VisFigureTest : public FigureTest {
protected:
    // Extends the base fixture's tables in place: chunk 9006 takes the RTS units and chunk 9005
    // the NPC units, each record being the unit base followed by the part that belongs to its
    // kind. A new test unit has to go into the chunk that fits the kind passed to Place (2 for
    // RTS, 1 for NPC).
    std::vector<FmtResChunk> Tables() override {
        using E = FmtModelEntry;
        std::vector<FmtResChunk> tables = FigureTables();
        // Joins a unit base with an RTS part into one record. The attack is opt-in: with armed
        // left at false the part keeps its default attacks, so just the skinned rider gets the
        // melee attack.
        const auto rts = [](const FmtUnitBase& base, bool armed = false) {
            FmtUnitRTSPart part;
            if (armed) part.attacks = MeleeAttack();
            return FmtBlob(base, part);
        };
        // The second field of a model entry is its kind, and kind 5 is the body. The third is a
        // flag that the avatar tests use to separate male (0) from female (1) models.
        const std::vector<E> statue = {E{0, 5, 0, "statue", ""}};
        for (FmtResChunk& chunk : tables) {
            if (chunk.id == 9006) {
                chunk.entries.push_back(rts(VisFigUnit(
                    kVisFigSkinned, 2, "rider",
                    {E{0, 5, 0, "rider", ""}, E{0, 8, 0, "sword", ""}, E{0, 6, 0, "cloak", ""},
                     E{0, 3, 0, "aura.xml", ""}, E{0, 52, 0, "hit.xml", ""}, E{0, 24, 0, "wreck", ""}}),
                    true));
                chunk.entries.push_back(rts(VisFigUnit(kVisFigPlain, 2, "plain", statue)));
                chunk.entries.push_back(rts(VisFigUnit(kVisFigScaled, 2, "plain", statue, 4.0f)));
                chunk.entries.push_back(rts(VisFigUnit(kVisFigCarrier, 2, "rider", {E{0, 5, 0, "rider", ""}})));
                chunk.entries.push_back(rts(VisFigUnit(kVisFigMage, 2, "plain", statue)));
                for (uint32_t unit : kVisFigLargeUnits) chunk.entries.push_back(rts(VisFigUnit(unit, 2, "plain", statue)));
            } else if (chunk.id == 9005) {
                // The passenger has its own sword while its carrier, unit 313, lists a body alone.
                // Any weapon found on the carrier's node must therefore come from the carried
                // figure.
                chunk.entries.push_back(FmtBlob(
                    VisFigUnit(kVisFigCarried, 1, "rider", {E{0, 5, 0, "passenger", ""}, E{0, 8, 0, "sword", ""}}),
                    FmtUnitNPCPart{}));
                for (uint32_t mage : {kVisFigNpcMage, kVisFigNpcMage2, kVisFigNpcMage3})
                    chunk.entries.push_back(FmtBlob(VisFigUnit(mage, 1, "plain", statue), FmtUnitNPCPart{}));
            }
        }
        // The file's directory is searched in id order.
        std::sort(tables.begin(), tables.end(), [](const FmtResChunk& a, const FmtResChunk& b) { return a.id < b.id; });
        return tables;
    }
    void SetUp() override {
        // The recording display made a home of its own: the records and models live in the database's folder.
        std::filesystem::current_path(dir.Path());
        // The base set-up has to run before the files are written, and the working folder has to
        // be the database's folder before that: the names written below are relative, and the
        // visuals later open the same relative names.
        FigureTest::SetUp();
        for (const char* name : {"rider", "passenger"}) Write(std::string(name) + ".drs", VisFigMesh(true));
        for (const char* name : {"statue", "sword", "cloak", "wreck"}) Write(std::string(name) + ".drs", VisFigMesh(false));
        Write("rider.ams", kVisFigRiderSet);
        Write("plain.ams", kVisFigPlainSet);
        FmtSka idle;
        idle.duration = 2.0f;
        Write("idle.ska", FmtWriteSka(idle));
        // Pairs base unit 313 (kVisFigCarrier) with attached unit 520 (kVisFigCarried). Both
        // numbers must stay in step with the enum above, or the carrier would be built with no
        // passenger.
        Write("carried.xml", "<Figures><Figure><Unit Base=\"313\" Attach=\"520\"/></Figure></Figures>");
        carried = std::make_unique<CGdAttachedFigureTable>("carried.xml");
        // The class keeps a raw pointer while the fixture owns the table. TearDown therefore sets
        // the pointer back to null before the fixture's members are destroyed, so no later test
        // can reach a freed table.
        CVisFigure::SetAttachedFigureTable(carried.get());
        // Caching stays on by default for speed of repeated effects within a test. Tests that
        // judge by the list of files read switch it off, because an effect already cached need not
        // be read a second time.
        CVisEffectNode::SetKeepEffectsCached(true);
    }
    void TearDown() override {
        // The root goes first because it was built on the logic object and its nodes still use the
        // manager, the clock and the attached-figure table. Only when the nodes are gone are the
        // table pointer, the switches, the test rows, the manager and the clock taken away, and
        // the base fixture's data comes last.
        root.reset();
        logic.reset();
        CVisFigure::SetAttachedFigureTable(nullptr);
        CVisEffectNode::SetKeepEffectsCached(false);
        CVisMain::SetNormalsPass(false);
        VisUnregisterTestRows();
        CVisManager::DestroyInstance();
        CVisTime::DestroyInstance();
        FigureTest::TearDown();
    }

    // In the editor the id administration is in its editor state; a game root keeps it ready.
    CVisMain& MakeRoot(bool editor) {
        // Logic must exist before the root, which receives a pointer to it. The editor flag goes
        // both into the logic and into the id administration's state, and the two must agree: in
        // the editor a move jumps at once, while a game root slides the figure between steps.
        logic = std::make_unique<VisTestLogType>(&trigger, editor);
        CGdIdAdministration::GetInstance().SetState(editor ? CGdIdAdministration::STATE_EDITOR
                                                           : CGdIdAdministration::STATE_READY);
        // The clock is made only when none exists, so a test that needs one earlier can create it
        // itself. The false passed here is the same argument the fade tests use.
        if (!CVisTime::GetInstance()) CVisTime::CreateInstance(false);
        root = std::make_unique<CVisMain>(logic.get(), nullptr, nullptr, nullptr, nullptr);
        // The view belongs to the display; the fixture keeps a plain pointer that FrameAt passes
        // to each node update. Before MakeRoot it is null, so FrameAt may not be used without a
        // root.
        view = display.display->CreateView("Vis", -1, 0);
        return *root;
    }
    CGdFigure* Place(uint32_t unit, uint32_t kind = 2, float x = 40.0f, float z = 40.0f, uint32_t owner = 0) {
        // Registering the figure is also what brings its visual into being: the tests call NodeOf
        // right after this and expect a node. Kind 2 looks the unit up among the RTS units and
        // kind 1 among the NPCs. An owner of 0 means no player is named. The root must already
        // exist, or nothing creates the node.
        return CGdFigure::CreateAndRegister(CMatVector3(x, 0.0f, z), owner, Unit(unit, kind), 4, 1, 0);
    }
    static CVisFigure* NodeOf(const CGdEntity* entity) {
        const auto& nodes = CVisManager::GetInstance()->GetEntityNodes();
        // The key is made of category, sub-category and id, the same three that the manager
        // stores. A null result can mean two things: no node is registered for the entity, or the
        // node there is of another class, since the cast is checked.
        const auto it = nodes.find({entity->GetCategory(), entity->GetSubCategory(), entity->GetID()});
        return it == nodes.end() ? nullptr : dynamic_cast<CVisFigure*>(it->second);
    }
    // The clock at `seconds` within game step `step` (10 steps a second), then one update of the node.
    void FrameAt(CVisFigure& node, double seconds, uint32_t step) {
        // Two sources of time have to agree: the trigger's step, which the logic reports, and the
        // visual clock, which gives the fraction within it. For example 0.125 s in step 1 is 1.25
        // steps, so the node is drawn a quarter of the way from its previous to its target pose. A
        // step that does not match the seconds would give a wrong fraction.
        trigger.step = step;
        CVisTime::GetInstance()->Update(seconds, step, 0.0, 10.0f);
        node.Update(*view);
    }
    static const CDspMeshFile* MeshOf(const CDrwNode* node) {
        // Plain and skinned mesh nodes share no common accessor here, so both types are tried in
        // turn. Nodes that draw no mesh, such as effects or digits, yield null and so never match
        // a named mesh in DrawingBelow.
        if (const auto* plain = dynamic_cast<const CDrwMeshFileNode*>(node)) return plain->GetMeshFile();
        if (const auto* skinned = dynamic_cast<const CDrwAnimatedMeshFileNodeBase*>(node)) return skinned->GetMeshFile();
        return nullptr;
    }
    static const CDspMeshFile* MeshFile(const std::string& name) {
        // Goes through the manager, so it yields the very object the visuals got for the same
        // name. That lets the tests compare meshes by pointer. The extension is added here;
        // callers pass the bare name.
        return CVisManager::GetInstance()->GetMesh(name + ".drs")->GetMeshFile();
    }
    // The children of a node that draw the named mesh.
    static std::vector<CDrwNode*> DrawingBelow(const CDrwNode& node, const std::string& name) {
        // Searches depth first, and a child is listed before what hangs below it. The starting
        // node itself is not tested, only its descendants. Weapons and parts can sit under the
        // body instead of the figure, which is why a look at the direct children would not be
        // enough.
        std::vector<CDrwNode*> found;
        for (CDrwNode* child : node.GetChildren()) {
            if (MeshOf(child) == MeshFile(name)) found.push_back(child);
            for (CDrwNode* deeper : DrawingBelow(*child, name)) found.push_back(deeper);
        }
        return found;
    }
    static bool Read(const VisTestEffectFiles& files, const std::string& name) {
        // The log grows over the whole test. To learn whether one action read a file, a test
        // clears files.reads first or uses a file name that nothing else reads.
        return std::find(files.reads.begin(), files.reads.end(), name) != files.reads.end();
    }

    CVisTestClock testClock;
    VisTestEffectFiles files;
    VisTestEffectSound sound;
    VisTestTrigger trigger;
    CTestRecordingDisplay display{0x300, 0x300};
    std::unique_ptr<CGdAttachedFigureTable> carried;
    // Members are destroyed in reverse order of declaration, so the root goes before the logic it
    // points to, and the logic before the trigger and display declared above. TearDown already
    // resets both by hand, but the order still matters if set-up stops halfway.
    std::unique_ptr<VisTestLogType> logic;
    std::unique_ptr<CVisMain> root;
    CDspView* view = nullptr;
};

}  // namespace

TEST_F(VisFigureTest, APlacedUnitIsDrawnFromItsModelList) {
    MakeRoot(true);
    CGdFigure* figure = Place(kVisFigSkinned);
    CVisFigure* node = NodeOf(figure);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetSkeleton(), nullptr);
    // The node must be found in the scene's cell structure, since a node that is registered with
    // the manager alone would exist without being drawn.
    EXPECT_TRUE(root->GetScene()->GetDAQ().FindCellIndex(node) >= 0);
    EXPECT_FLOAT_EQ(node->GetWorldTransform().t.x, 40.0f);

    // The body and the skinned part share skeleton instance 1.
    const auto* body = dynamic_cast<const CDrwAnimatedMeshFileNodeBase*>(node->GetBody());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetSkeletonInstance(), node->GetSkeleton());
    EXPECT_EQ(body->GetRenderMask(), CVisFigure::kBodyPass);
    const std::vector<CDrwNode*> cloak = DrawingBelow(*node, "cloak");
    ASSERT_EQ(cloak.size(), 1u);
    // Comparing instances, not just skeleton files, shows that the cloak moves with the body: one
    // pose computed for the instance drives both meshes. A second instance of the same skeleton
    // would let the cloak drift from the rider.
    EXPECT_EQ(static_cast<const CDrwAnimatedMeshFileNodeBase*>(cloak[0])->GetSkeletonInstance(), node->GetSkeleton());

    // The sword hangs on the right hand's joint and is a weapon; the destroyed model waits for the death.
    const std::vector<CDrwNode*> sword = DrawingBelow(*node, "sword");
    ASSERT_EQ(sword.size(), 1u);
    const auto* link = dynamic_cast<const CDrwNodeBoneLink*>(sword[0]->GetLink());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetSkeletonInstance(), node->GetSkeleton());
    // Index 2 is "hand" in VisFigMesh, and the offset of 0.25 is the RightHand point's xOffset.
    // Together they prove that the link was built from that point of the rider set.
    EXPECT_EQ(link->GetJointIndex(), 2);
    EXPECT_FLOAT_EQ(link->GetOffset().x, 0.25f);
    EXPECT_EQ(node->GetWeaponNodes(), sword);
    EXPECT_TRUE(DrawingBelow(*node, "wreck").empty());

    // Effects of the list are built, the hit effect (kind 52) is not.
    EXPECT_TRUE(Read(files, "aura.xml"));
    EXPECT_FALSE(Read(files, "hit.xml"));
    // Both values come from the HealthBar point: its yOffset of 2.5 and its bone "head", which is
    // joint 1. The bar itself is made only when it is first shown, so the overlay is checked after
    // ShowHealthBar(true).
    EXPECT_FLOAT_EQ(node->GetNotificationOffset().y, 2.5f);
    EXPECT_EQ(node->GetHealthBarJoint(), "head");
    node->ShowHealthBar(true);
    ASSERT_NE(node->GetOverlays()->healthBar, nullptr);
    const auto* bar = dynamic_cast<const CDrwNodeBoneLink*>(node->GetOverlays()->healthBar->GetLink());
    ASSERT_NE(bar, nullptr) << "the bar follows the head";
    EXPECT_EQ(bar->GetJointIndex(), 1);

    delete figure;  // takes the node with it (the sanitizer sees any use after)
    EXPECT_TRUE(CVisManager::GetInstance()->GetEntityNodes().empty());
}

TEST_F(VisFigureTest, ABodyWithoutSkeletonIsAPlainMeshWithItsBarAtTheAnchor) {
    MakeRoot(true);
    CVisFigure* node = NodeOf(Place(kVisFigPlain));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetSkeleton(), nullptr);
    ASSERT_NE(dynamic_cast<const CDrwMeshFileNode*>(node->GetBody()), nullptr);
    EXPECT_EQ(MeshOf(node->GetBody()), MeshFile("statue"));
    node->ShowHealthBar(true);
    ASSERT_NE(node->GetOverlays()->healthBar, nullptr);
    // The bar does have a place to go, but its link is not a bone link, because a statue has no
    // skeleton. Its height comes from the plain set's yOffset of 3.
    EXPECT_EQ(dynamic_cast<const CDrwNodeBoneLink*>(node->GetOverlays()->healthBar->GetLink()), nullptr);
    EXPECT_FLOAT_EQ(node->GetNotificationOffset().y, 3.0f);

    for (uint32_t unit : kVisFigLargeUnits) {
        CVisFigure* large = NodeOf(Place(unit));
        ASSERT_NE(large, nullptr) << unit;
        EXPECT_EQ(large->GetBody()->GetRenderMask(), CVisFigure::kLargeBodyPass) << unit;
    }
    EXPECT_EQ(node->GetBody()->GetRenderMask(), CVisFigure::kBodyPass);
}

// The carrier has two skeleton instances: the first moves the rider, the second moves the
// passenger seated on it. GetBody() returns the passenger and not the rider, so code that treats
// the body as the lowest model would be wrong for a carrier.
TEST_F(VisFigureTest, ACarriedFigureShowsBothBodiesAndHangsItsWeaponsOnTheSecondSkeleton) {
    MakeRoot(true);
    CVisFigure* node = NodeOf(Place(kVisFigCarrier));
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetSecondSkeleton(), nullptr);
    ASSERT_EQ(DrawingBelow(*node, "rider").size(), 1u);
    const auto* passenger = dynamic_cast<const CDrwAnimatedMeshFileNodeBase*>(node->GetAttachedBody());
    ASSERT_NE(passenger, nullptr);
    EXPECT_EQ(MeshOf(passenger), MeshFile("passenger"));
    EXPECT_EQ(node->GetBody(), passenger);
    EXPECT_EQ(passenger->GetSkeletonInstance(), node->GetSecondSkeleton());
    const auto* seat = dynamic_cast<const CDrwNodeBoneLink*>(passenger->GetLink());
    ASSERT_NE(seat, nullptr);
    EXPECT_EQ(seat->GetSkeletonInstance(), node->GetSkeleton());
    // Joint 3 is the saddle, named by the AttachedBody point with a yOffset of 0.5. The seat
    // follows the rider's skeleton, while the passenger's mesh is posed by its own.
    EXPECT_EQ(seat->GetJointIndex(), 3);
    EXPECT_FLOAT_EQ(seat->GetOffset().y, 0.5f);

    ASSERT_EQ(node->GetWeaponNodes().size(), 1u);
    const auto* grip = dynamic_cast<const CDrwNodeBoneLink*>(node->GetWeaponNodes()[0]->GetLink());
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(grip->GetSkeletonInstance(), node->GetSecondSkeleton());
    // The sword hangs under the passenger and uses the passenger's skeleton. It thus follows two
    // links in a row: hand to passenger and passenger to saddle. Linking it to the first skeleton
    // would put it in the rider's hand.
    EXPECT_EQ(grip->GetParent(), passenger);
}

// Previous, target and drawn positions must all agree right after the move, without a node update.
// In a game root the same call would leave the previous position at 40 and slide towards 41.
TEST_F(VisFigureTest, InTheEditorAMoveJumpsAtOnce) {
    MakeRoot(true);
    CGdFigure* figure = Place(kVisFigPlain);
    CVisFigure* node = NodeOf(figure);
    ASSERT_NE(node, nullptr);
    figure->SetPosition({41.0f, 0.0f, 40.0f});
    EXPECT_FLOAT_EQ(node->GetWorldTransform().t.x, 41.0f);
    EXPECT_FLOAT_EQ(node->GetPreviousPosition().x, 41.0f);
    EXPECT_FLOAT_EQ(node->GetTargetPosition().x, 41.0f);
}

TEST_F(VisFigureTest, AStepSlidesUnlessTheFigureMovedOrTurnedTooFar) {
    struct SCase {
        const char* what;
        float dx;
        float turn;  // radians
        bool jumps;
    };
    // The cases lie close on both sides of the two limits: a distance of 2, and a half angle of
    // 1.5 rad between the two orientations. A turn of 2.9 rad has a half angle of 1.45 and still
    // slides, one of 3.05 has 1.525 and jumps. Moving a limit slightly makes one of the rows fail.
    const SCase cases[] = {
        {"a step of 1.5", 1.5f, 0.0f, false},
        {"a step over 2", 2.1f, 0.0f, true},
        {"a turn of 2.9 rad (half angle 1.45)", 0.0f, 2.9f, false},
        {"a turn of 3.05 rad (half angle above 1.5)", 0.0f, 3.05f, true},
    };
    MakeRoot(false);
    float x = 20.0f;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a fresh figure 10 units further on, so no earlier motion or pose carries
        // over into the next row.
        x += 10.0f;
        CGdFigure* figure = Place(kVisFigPlain, 2, x, 40.0f);
        CVisFigure* node = NodeOf(figure);
        ASSERT_NE(node, nullptr);
        // The figure was placed while the step was 0. Moving on to step 5 makes the change below
        // count as a new step's motion. The step goes back to 0 at the end of the loop so that the
        // next figure starts the same way.
        trigger.step = 5;
        figure->SetAngle(c.turn);
        figure->SetPosition({x + c.dx, 0.0f, 40.0f});
        EXPECT_FLOAT_EQ(node->GetPreviousPosition().x, c.jumps ? x + c.dx : x);
        // Without a turn both orientations are equal and their dot product is near 1 whether or
        // not the figure jumps, so the check would say nothing. With a turn of 2.9 rad the dot
        // product of a sliding figure is about cos(1.45) = 0.12, far below 0.9999.
        if (c.turn != 0.0f) {
            EXPECT_EQ(node->GetPreviousOrientation().Dot(node->GetTargetOrientation()) > 0.9999f, c.jumps);
        }
        // Speed is measured per second while a move covers one step of a tenth of a second: 1.5
        // units in a step give 15. A jump is not a motion and has speed 0, so it cannot set off a
        // fast walking animation.
        EXPECT_FLOAT_EQ(node->GetSpeed(), c.jumps ? 0.0f : c.dx * 10.0f);
        trigger.step = 0;
    }
}

TEST_F(VisFigureTest, APoseAdvancesOncePerStepAndAQuietStepEndsAtTheTarget) {
    MakeRoot(false);
    CGdFigure* figure = Place(kVisFigPlain);
    CVisFigure* node = NodeOf(figure);
    ASSERT_NE(node, nullptr);
    trigger.step = 1;
    // Two moves arrive within the same step. The first makes the old target (40) the previous
    // pose, the second replaces the target alone. If the second advanced the pose as well, the
    // slide would start from 40.5 and the figure would visibly skip.
    figure->SetPosition({40.5f, 0.0f, 40.0f});
    figure->SetPosition({41.0f, 0.0f, 40.0f});
    EXPECT_FLOAT_EQ(node->GetPreviousPosition().x, 40.0f) << "the second notice does not advance again";
    EXPECT_FLOAT_EQ(node->GetTargetPosition().x, 41.0f);

    // At 10 steps a second 0.125 s is 1.25 steps, so a quarter of the way from 40 to 41 has been
    // covered: 40 + 0.25 × 1 = 40.25.
    FrameAt(*node, 0.125, 1);  // a quarter into step 1
    EXPECT_FLOAT_EQ(node->GetWorldTransform().t.x, 40.25f);
    // No move arrives in step 2, and still the node has to close the previous slide during its
    // update. Otherwise the fraction would start again at 0 and the figure would be drawn back at
    // 40 and slide a second time.
    FrameAt(*node, 0.2, 2);  // step 2 without any notice: the slide is over
    EXPECT_FLOAT_EQ(node->GetPreviousPosition().x, 41.0f);
    EXPECT_FLOAT_EQ(node->GetWorldTransform().t.x, 41.0f);
}

TEST_F(VisFigureTest, OrientationsInterpolateAlongTheArc) {
    // The square root of one half is both the cosine and the sine of 45°, the half angle of a
    // quarter turn. Quaternions are written w first here, so the second h is the y component.
    const float h = std::sqrt(0.5f);
    const SVisQuaternion identity;
    const SVisQuaternion quarter{h, 0.0f, h, 0.0f};  // 90° about y
    // Halfway along the arc lies a turn of 45°, whose half angle is π/8 = 0.3926991. Blending the
    // components without the sine weights and without normalising would give a quaternion shorter
    // than 1 and a wrong angle speed.
    const SVisQuaternion half = SVisQuaternion::Slerp(identity, quarter, 0.5f);
    EXPECT_NEAR(half.w, std::cos(0.3926991f), 1e-5f);  // 45°: half angle 22.5°
    EXPECT_NEAR(half.y, std::sin(0.3926991f), 1e-5f);
    // Nearly parallel quaternions take the series form: no division by a vanishing sine.
    for (float e : {0.0f, 1e-4f, 0.01f}) {
        const SVisQuaternion near{std::cos(e), 0.0f, std::sin(e), 0.0f};
        const SVisQuaternion q = SVisQuaternion::Slerp(identity, near, 0.5f);
        EXPECT_FALSE(std::isnan(q.w) || std::isnan(q.y)) << e;
        EXPECT_NEAR(q.w * q.w + q.y * q.y, 1.0f, 1e-4f) << e;
        EXPECT_NEAR(q.y, std::sin(e * 0.5f), 1e-4f) << e;
    }
    // Matrix and quaternion agree both ways; the scale goes through the non-unit formula and comes back as
    // the quaternion's length (√4).
    const CMatMatrix43 m = quarter.ToMatrix(4.0f, CMatVector3(1, 2, 3));
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(m.GetRow(r).Length(), 4.0f, 1e-5f) << r;
    // For a quarter turn about y the entry 2(xz + wy) is 2 × 0.5 = 1, times the scale 4. This pins
    // down the sign and the row order of the matrix, which the row lengths alone would not show.
    EXPECT_NEAR(m.m[0][2], 4.0f, 1e-5f);
    const SVisQuaternion back = SVisQuaternion::FromMatrix(m);
    // The scale of 4 returns as a quaternion of length 2, because its square is what scales the
    // matrix. So w and y each come back as 2h, about 1.414. Code that needs a unit quaternion has
    // to take it from a matrix without scale, as the last check does.
    EXPECT_NEAR(back.w, 2.0f * h, 1e-5f);
    EXPECT_NEAR(back.y, 2.0f * h, 1e-5f);
    const SVisQuaternion unit = SVisQuaternion::FromMatrix(quarter.ToMatrix(1.0f, CMatVector3()));
    EXPECT_NEAR(unit.w, h, 1e-5f);
    EXPECT_NEAR(unit.y, h, 1e-5f);
}

TEST_F(VisFigureTest, AFigureOfScaleFourIsDrawnFourTimesAsLarge) {
    MakeRoot(false);
    CGdFigure* figure = Place(kVisFigScaled);
    CVisFigure* node = NodeOf(figure);
    ASSERT_NE(node, nullptr);
    // The turn makes the test stricter: row lengths do not change under rotation, so each of the
    // three must still be 4 after the pose has been rebuilt from orientation and scale. Applying
    // the scale twice would give 16.
    figure->SetAngle(1.0f);
    FrameAt(*node, 0.05, 0);
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(node->GetWorldTransform().GetRow(r).Length(), 4.0f, 1e-4f) << r;
}

TEST_F(VisFigureTest, FogOfWarHidesOnlyOtherPlayersFiguresOnUnseenTexels) {
    MakeRoot(false);
    CGdPlayer* local = NewPlayer(1);
    CGdPlayer* other = NewPlayer(2);
    logic->localPlayer = local;
    CTrnFogOfWar& fog = *root->GetTerrainFogOfWar();
    ASSERT_GT(fog.GetWidth(), 0u);
    // Turns a world coordinate into a texel index. The lambda below indexes the grid row by row: z
    // picks the row, x the place within it, and both are cut to whole numbers after the scaling.
    const float s = CGdIdAdministration::GetInstance().GetWorld()->GetHeightField().GetInvCellSizeX();
    const auto texel = [&](float x, float z) -> CTrnFogOfWar::STexel& {
        return fog.GetTexels()[size_t(z * s) * fog.GetWidth() + size_t(x * s)];
    };
    // The two values sit on either side of the limit: 0x80 counts as shown and 0x7F as not.
    texel(40.0f, 40.0f).current = 0x80;
    texel(60.0f, 40.0f).current = 0x7F;
    EXPECT_TRUE(CVisFigureBase::IsTexelShown(fog, s, s, {40.0f, 0.0f, 40.0f}));
    EXPECT_FALSE(CVisFigureBase::IsTexelShown(fog, s, s, {60.0f, 0.0f, 40.0f}));
    // Width divided by s is the first world coordinate past the grid. The very last texel is made
    // fully visible on purpose: if the lookup clamped to the edge instead of reading 0, the figure
    // would be shown and the check would fail.
    const float far = float(fog.GetWidth()) / s;
    fog.GetTexels().back().current = 0xFF;
    EXPECT_FALSE(CVisFigureBase::IsTexelShown(fog, s, s, {far, 0.0f, far})) << "past the grid's end reads 0";

    struct SCase {
        uint32_t owner;
        float x;
        bool fogFlags;
        bool fogged;
    };
    // The first row stands on the dark texel but belongs to the local player, so it has neither
    // the fog flags nor the hidden state. The other player's figures carry the flags in both
    // places, and it is the texel that decides whether they are hidden.
    const SCase cases[] = {
        {local->GetID(), 60.0f, false, false},
        {other->GetID(), 60.0f, true, true},
        {other->GetID(), 40.0f, true, false},
    };
    for (const SCase& c : cases) {
        CVisFigure* node = NodeOf(Place(kVisFigPlain, 2, c.x, 40.0f, c.owner));
        ASSERT_NE(node, nullptr);
        const uint32_t bits = CDrwNode::FlagHideInFog | CDrwNode::FlagTrueVisibility;
        EXPECT_EQ((node->GetFlags() & bits) == bits, c.fogFlags) << c.x;
        // The fogged state is worked out during the node's update, so without this frame the
        // checks below would see the state from its creation.
        FrameAt(*node, 0.05, 0);
        EXPECT_EQ(node->IsFogged(), c.fogged) << c.x;
        EXPECT_EQ(node->IsHiddenByFog(), c.fogged) << c.x;
    }
}

TEST_F(VisFigureTest, TheHealthBarShowsTheRoundedPercentage) {
    // The fill is the share of health rounded to whole percent: 2 of 3 gives 0.6667 and is shown
    // as 0.67. A maximum of 0 yields an empty bar instead of a division by zero.
    EXPECT_FLOAT_EQ(CVisFigureBase::HealthFill(80.0f, 100.0f), 0.8f);
    EXPECT_FLOAT_EQ(CVisFigureBase::HealthFill(80.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(CVisFigureBase::HealthFill(2.0f, 3.0f), 0.67f);

    MakeRoot(false);
    CGdFigure* figure = Place(kVisFigPlain);
    CVisFigure* node = NodeOf(figure);
    ASSERT_NE(node, nullptr);
    node->ShowHealthBar(true);
    auto* health = static_cast<CGdAspectAttributesBase*>(figure->GetAspect(CGdAspect::TYPE_HEALTH));
    ASSERT_NE(health, nullptr);
    // ModifyCurrent takes a change and not a new value, hence the difference between 80 percent of
    // the maximum and the present health.
    health->ModifyCurrent(health->GetMaximum() * 0.8f - health->GetCurrent());
    FrameAt(*node, 0.05, 0);
    EXPECT_FLOAT_EQ(node->GetOverlays()->healthBar->GetFill(), 0.8f);
}

TEST_F(VisFigureTest, WalkingThroughWaterSplashesOncePerInterval) {
    MakeRoot(false);
    CGdFigure* figure = Place(kVisFigPlain);
    CVisFigure* node = NodeOf(figure);
    ASSERT_NE(node, nullptr);
    double seconds = 100.0;
    // Counts splashes without looking at effects: the timer rises only when a new interval starts,
    // so every rise between two frames is one splash. Frames are a quarter second apart, so 8
    // frames make 2 s and 16 make 4 s. The clock is shared by the calls and keeps running forward
    // from 100 s.
    const auto splashes = [&](int state, int frames) {
        node->SetAnimationState(state);
        int count = 0;
        float last = node->GetSplashTimer();
        for (int i = 1; i <= frames; ++i) {
            seconds += 0.25;
            FrameAt(*node, seconds, uint32_t(seconds * 10.0));
            count += node->GetSplashTimer() > last;
            last = node->GetSplashTimer();
        }
        return count;
    };
    EXPECT_EQ(splashes(1, 8), 0) << "dry ground";

    // Where the ocean's last build found its blocks wet, the ocean's level decides.
    CVisOcean& ocean = *root->GetOcean();
    // The order matters: whether a block is wet is settled by the last BuildIndices, so changing
    // the level alone would leave the old answer. The ground is at 0, so a level of 0.5 floods it
    // and one of -1 leaves it dry.
    ocean.SetLevel(0.5f);
    ocean.BuildIndices();
    ASSERT_TRUE(ocean.IsBlockWet(7, 7));
    EXPECT_EQ(splashes(1, 8), 1) << "in the sea";
    ocean.SetLevel(-1.0f);
    ocean.BuildIndices();
    EXPECT_EQ(splashes(1, 12), 0) << "the sea went";

    CGdWater::SWaterData data;
    data.Level = 1.0f;
    data.Type = 1;
    // The pool is a second source of water beside the sea, which has just been lowered.
    // Registering the entity is what marks the world's water flags, and the assertion makes sure
    // of that before the counts below are trusted.
    auto* water = new CGdWater({40.0f, 0.0f, 40.0f}, data, CGdWater::kVersion);
    CGdIdAdministration::GetInstance().AddEntity(water);
    ASSERT_TRUE(CGdIdAdministration::GetInstance().GetWorld()->GetWorldFlags().Get(28, 28) & CGdWorld::FLAG_WATER);
    EXPECT_EQ(splashes(0, 8), 0) << "standing";
    // Four seconds of walking give two splashes and two seconds give one, so the interval is about
    // 2 s. Standing in water gives none, and running splashes like walking.
    EXPECT_EQ(splashes(1, 16), 2) << "4 s walking";
    EXPECT_TRUE(Read(files, CVisMain::kSplashFile));
    EXPECT_EQ(splashes(2, 8), 1) << "running";
}

TEST_F(VisFigureTest, DeathSwapsInTheDestroyedModelAndSomeUnitsDieWithTheirOwnEffect) {
    MakeRoot(false);
    struct SCase {
        uint32_t unit;
        uint32_t kind;
        bool mageEffect;
    };
    const SCase cases[] = {{kVisFigMage, 2, true},
                           {kVisFigNpcMage, 1, true},
                           {kVisFigNpcMage2, 1, true},
                           {kVisFigNpcMage3, 1, true},
                           {kVisFigPlain, 2, false}};
    for (const SCase& c : cases) {
        // The result is judged by the files that were read, and several units here use the same
        // death effect. The log is emptied and the cache switched off so that each case shows its
        // own read and not an earlier one's.
        files.reads.clear();
        CVisEffectNode::SetKeepEffectsCached(false);
        CGdFigure* figure = Place(c.unit, c.kind);
        ASSERT_NE(NodeOf(figure), nullptr);
        figure->NotifyDied(1);
        EXPECT_EQ(Read(files, CVisFigure::kMageDeathEffect), c.mageEffect) << c.unit;
    }
    CGdFigure* figure = Place(kVisFigSkinned);
    CVisFigure* node = NodeOf(figure);
    ASSERT_NE(node, nullptr);
    // The pointer is taken before the death so that the check afterwards speaks of the same node:
    // parts must survive the swap of the body and end up under the figure, because the old body
    // they could hang on is gone.
    CDrwNode* sword = node->GetWeaponNodes().at(0);
    figure->NotifyDied(1);
    // The wreck is the model of kind 24 in the unit's list. It becomes the body only at death, and
    // the living body must leave the tree, or both would be drawn at once.
    EXPECT_EQ(MeshOf(node->GetBody()), MeshFile("wreck"));
    EXPECT_EQ(node->GetBody()->GetParent(), node);
    EXPECT_TRUE(DrawingBelow(*node, "rider").empty());
    EXPECT_EQ(sword->GetParent(), node) << "the parts stay";
    EXPECT_TRUE(Read(files, CVisFigure::kDestroyedEffect));
}

TEST_F(VisFigureTest, ASpawnNoticeShowsTheSpawnEffect) {
    MakeRoot(false);
    CGdFigure* figure = Place(kVisFigPlain);
    ASSERT_NE(NodeOf(figure), nullptr);
    // The second number decides: with 0 the notice leaves no trace, with 1 the spawn effect is
    // read. Running the quiet case first proves that the effect does not come from placing the
    // figure.
    figure->NotifyFigureListeners(1, 0);
    EXPECT_FALSE(Read(files, CVisFigure::kSpawnEffect));
    figure->NotifyFigureListeners(1, 1);
    EXPECT_TRUE(Read(files, CVisFigure::kSpawnEffect));
}

TEST_F(VisFigureTest, TheScriptHidesWeaponsAndInvisibilityRaisesTheNormalsPass) {
    MakeRoot(false);
    CGdFigure* figure = Place(kVisFigSkinned);
    CVisFigure* node = NodeOf(figure);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetWeaponKind(), 1) << "the first attack's weapon";
    // Hidden weapons stay in the list and lose their visible flag, while the weapon kind turns to
    // 6. Showing them again has to bring back kind 1 from the attack, so the kind must not be
    // forgotten when they are hidden.
    static_cast<IVisScriptFigure*>(node)->HideWeapons(true);
    EXPECT_EQ(node->GetWeaponKind(), 6);
    EXPECT_FALSE(node->GetWeaponNodes()[0]->GetFlags() & CDrwNode::FlagVisible);
    static_cast<IVisScriptFigure*>(node)->HideWeapons(false);
    EXPECT_EQ(node->GetWeaponKind(), 1);
    EXPECT_TRUE(node->GetWeaponNodes()[0]->GetFlags() & CDrwNode::FlagVisible);

    // In this notice 1 makes the figure invisible and 0 ends it. It does two things that must be
    // undone together: it sets the opacity and it switches on a normals pass shared by the whole
    // root. Without a local player nobody counts as allied, so the opacity is 0 and not a
    // half-seen value.
    figure->NotifySpellDestroyed(1);
    EXPECT_TRUE(CVisMain::IsNormalsPass());
    EXPECT_FLOAT_EQ(node->GetOpacity(), 0.0f) << "not allied with the (missing) local player";
    // A node update also adjusts opacity by nearness to the camera. This frame shows that the
    // adjustment does not overwrite the 0 of an invisible figure.
    FrameAt(*node, 0.05, 0);
    EXPECT_FLOAT_EQ(node->GetOpacity(), 0.0f) << "the near fade leaves an invisible figure alone";
    figure->NotifySpellDestroyed(0);
    EXPECT_FALSE(CVisMain::IsNormalsPass());
    EXPECT_FLOAT_EQ(node->GetOpacity(), 1.0f);
}

TEST_F(VisFigureTest, AFigureThatCannotGoOnIsHeldIdleUntilItWalksAgain) {
    MakeRoot(false);
    CGdFigure* figure = Place(kVisFigPlain);
    CVisFigure* node = NodeOf(figure);
    ASSERT_NE(node, nullptr);
    // The manager is a test double, so the running job can be set by writing its fields. The
    // visual reads them during its update, which is why each change below is followed by a frame.
    auto& chains = static_cast<RecordingJobManager&>(figure->GetJobManager());
    double seconds = 1.0;
    const auto frame = [&] {
        seconds += 0.04;
        FrameAt(*node, seconds, uint32_t(seconds * 10.0));
    };
    frame();
    node->SetAnimationState(1);
    // Flag 0x200 is what holds a figure and 0x1 marks it as flying. Both are set first, then 0x1
    // is cleared alone, so the two frames differ in nothing but flying.
    figure->AddFlags(0x1 | 0x200);  // flying figures are never held
    frame();
    EXPECT_FALSE(node->IsHeldIdle());
    figure->ClearFlags(0x1);
    frame();
    EXPECT_TRUE(node->IsHeldIdle());
    EXPECT_EQ(node->GetAnimationState(), 0);
    // Clearing the flag is not enough to let go: the figure stays held until a goto job is
    // running. Releasing it at once would show it walking on the spot before it has anywhere to
    // go.
    figure->ClearFlags(0x200);
    frame();
    EXPECT_TRUE(node->IsHeldIdle()) << "no goto job yet";
    chains.running = true;
    chains.current.HasJob = true;
    chains.current.JobType = CGdJob::JOB_GOTO;
    frame();
    EXPECT_FALSE(node->IsHeldIdle());
    EXPECT_EQ(node->GetAnimationState(), 1) << "walking again";
}

TEST_F(VisFigureTest, AHostTakesTheFigureWalkingAndReleasingItResetsIt) {
    MakeRoot(false);
    CGdFigure* figure = Place(kVisFigSkinned);
    CVisFigure* node = NodeOf(figure);
    ASSERT_NE(node, nullptr);
    static_cast<IVisScriptFigure*>(node)->HideWeapons(true);
    // A value other than 0 puts the figure into a host and 0 takes it out. On entering, the figure
    // walks and its weapons are shown again, even though a script had hidden them.
    figure->NotifyJobValue(77);
    EXPECT_TRUE(node->IsInHost());
    EXPECT_EQ(node->GetAnimationState(), 1);
    EXPECT_TRUE(node->GetWeaponNodes()[0]->GetFlags() & CDrwNode::FlagVisible);
    // The figure is moved while in the host. On release the previous pose must equal the new place
    // too, or the node would slide across the map from where it was taken in.
    figure->SetPosition({45.0f, 0.0f, 40.0f});
    figure->NotifyJobValue(0);
    EXPECT_FALSE(node->IsInHost());
    EXPECT_EQ(node->GetAnimationState(), 0);
    EXPECT_FLOAT_EQ(node->GetPreviousPosition().x, 45.0f);
    EXPECT_FLOAT_EQ(node->GetWorldTransform().t.x, 45.0f);
}

TEST_F(VisFigureTest, ThePlayerColourReachesEveryModelAlsoOfTheCarriedFigure) {
    MakeRoot(false);
    CVisFigure* node = NodeOf(Place(kVisFigCarrier));
    ASSERT_NE(node, nullptr);
    // SetPlayerColor wants a pointer to non-const data, while the manager hands out const; the
    // test changes nothing through it. Colour 3 is any player colour, and the check is on pointer
    // identity.
    auto* colour = const_cast<CMtlDiffuseSpecularMaskedColorRuntimeData*>(
        CVisManager::GetInstance()->GetTeamColorData(3, 0, true));
    ASSERT_NE(colour, nullptr);
    node->SetPlayerColor(colour);
    EXPECT_EQ(node->GetPlayerColor(), colour);
    const auto dynamicData = [](const CDrwNode* part) -> const CDspMaterialDynamicData* {
        if (const auto* plain = dynamic_cast<const CDrwMeshFileNode*>(part)) return plain->GetDynamicData();
        return nullptr;
    };
    ASSERT_EQ(node->GetWeaponNodes().size(), 1u);
    // The sword belongs to unit 520, the passenger, and hangs below its body. It is the part
    // furthest from the figure's own node, so finding the colour there shows that the walk over
    // the models reaches the carried figure.
    EXPECT_EQ(dynamicData(node->GetWeaponNodes()[0]), colour) << "the carried figure's sword";
}

namespace {

// A job of any type over fixed steps.
class VisFigAnimJob : public CGdJob {
public:
    // The steps are fixed and Trigger does nothing, so the job never ends by itself. The visual
    // asks it for its start and end to stretch an animation over, for example over steps 10 to 40.
    VisFigAnimJob(CGdJobChain& chain, int32_t type, uint32_t start, uint32_t end)
        : CGdJob(chain, type, false), m_Start(start), m_End(end) {}
    int Trigger(uint32_t) override { return 0; }
    bool IsInterruptible() const override { return true; }
    bool IsCancelable() const override { return true; }
    uint32_t GetStartStep() const override { return m_Start; }
    uint32_t GetEndStep() const override { return m_End; }

private:
    uint32_t m_Start;
    uint32_t m_End;
};

// The chain the jobs run in, with the spell it works with.
class VisFigAnimChain : public CGdJobChain {
public:
    explicit VisFigAnimChain(CGdFigure& owner) : CGdJobChain(CHAIN_IDLE, owner) {}
    void OnJobEnd(int) override {}
    // The visual learns of the spell through the chain and not through the job. StartJob therefore
    // writes this value before it sets the job.
    uint32_t GetSpell() const override { return spell; }
    uint32_t spell = 0;
};

// Every chain aims at `target`.
class VisFigAnimCombat : public IGdCombatChains {
public:
    // Registers itself as the combat service when built and takes itself out again when destroyed.
    // As a member of the fixture it covers a whole test, and a second instance alive at the same
    // time would replace it and later leave none.
    VisFigAnimCombat() { IGdCombatChains::Set(this); }
    ~VisFigAnimCombat() override { IGdCombatChains::Set(nullptr); }
    std::unique_ptr<CGdJobChain> CreateChain(uint32_t, CGdFigure&, const CGdTarget&, const CGtAttack&,
                                             uint32_t, int32_t) override {
        return nullptr;
    }
    // Answers alike for every chain, so a test sets `target` and `attack` once before starting a
    // job. Returning true says an option exists; an empty target is then how a test says that
    // nobody is aimed at.
    bool GetChainOption(const CGdJobChain&, CGdCombatOption& out) const override {
        out.Target = target;
        out.Attack = attack;
        return true;
    }
    CGdTarget target;
    CGtAttack attack;
};

// Everything is within hearing range; weapon sounds are recorded.
class VisFigAnimSound : public VisTestEffectSound {
public:
    bool IsInHearingRange(const CMatVector3&) const override { return true; }
    void PlayWeaponSound(const CMatVector3& at, uint8_t set, uint32_t) override {
        weaponSounds.push_back(at);
        weaponSets.push_back(set);
    }
    std::vector<CMatVector3> weaponSounds;
    // Kept as int instead of uint8_t, so that a failed comparison prints numbers and not
    // characters.
    std::vector<int> weaponSets;
};

class VisFigureAnimTest : public VisFigureTest {
protected:
    void TearDown() override {
        // These switches are shared by the whole process and outlive the root, so a test that
        // leaves damage digits or a shaking camera behind would change the next one.
        CVisMain::GetOverlaySwitches().damageDigits = false;
        CVisCameraShake::Stop();
        CVisFigureBase::MountChangedFlag() = 0;
        VisFigureTest::TearDown();
    }
    // The figure's running job becomes `type` over the steps; its listeners hear of it from the chain.
    void StartJob(CGdFigure& figure, int32_t type, uint32_t start = 10, uint32_t end = 40,
                  uint32_t spell = 0) {
        // Builds up the job in a strict order. The chain, its spell and the manager's job type
        // must be in place before SetCurrentJob, since the visual hears of the job during that
        // call and reads them back at once. The old job is deleted first, so the chain never holds
        // two. One chain is kept for the figure and used again.
        auto& manager = static_cast<RecordingJobManager&>(figure.GetJobManager());
        if (!manager.GetCurrentJobChain()) manager.SetJobChain(std::make_unique<VisFigAnimChain>(figure));
        auto& chain = static_cast<VisFigAnimChain&>(*manager.GetCurrentJobChain());
        chain.spell = spell;
        manager.running = true;
        manager.current.HasJob = true;
        manager.current.JobType = uint32_t(type);
        chain.DeleteCurrentJob();
        chain.SetCurrentJob(std::make_unique<VisFigAnimJob>(chain, type, start, end));
    }
    // The clock at a game step (10 a second), no node updated.
    static void ClockAt(double step) {
        // Unlike FrameAt this moves the clock alone and leaves the trigger's step as it is. It
        // suits checks that depend on elapsed steps but not on a pose.
        CVisTime::GetInstance()->Update(step / 10.0, uint32_t(step), 0.0, 10.0f);
    }
    static const CVisAnimationNode* Top(const CVisFigure& node) {
        return node.GetAnimationSystem().GetBaseTop();
    }
    // Reads the second of the top node's playbacks, the one an animation just queued is put in.
    // The top must exist, so a job or state has to have been played before.
    static const SVisAnimationPlayback& Playing(const CVisFigure& node) { return Top(node)->playbackB; }
    // Looks at direct children alone, in their order in the tree, so the newest digit is the last
    // element. Digits of earlier hits stay in the list until they fade, which is why the tests
    // compare counts before and after.
    static std::vector<const CVisDigit*> DigitsOf(const CVisFigure& node) {
        std::vector<const CVisDigit*> found;
        for (const CDrwNode* child : node.GetChildren())
            if (const auto* digit = dynamic_cast<const CVisDigit*>(child)) found.push_back(digit);
        return found;
    }

    VisFigAnimCombat combat;
};

}  // namespace

TEST_F(VisFigureAnimTest, EachJobTypeShowsItsStateInItsPlayMode) {
    MakeRoot(false);
    using P = SVisAnimationPlayback;
    struct SCase {
        int32_t walking;  // the state of a walking figure
        int32_t flying;
        int32_t mode;  // the playback queued for the walking figure, 0: not looked at
        double end;    // its end step: the job's (40) or the animation's length from the start (-1)
    };
    // Jobs over steps 10 … 40. The collect job of the double names no good (the state stays); a pause in the
    // idle state changes nothing; nothing is played for a corpse; spell spans need the spell's animations.
    const SCase cases[30] = {
        {0, 0, P::Loop, 0},     {0, 0, P::Loop, 0},     {1, 2, P::Distance, 0}, {1, 2, P::Loop, 0},
        {4, 4, P::Steps, 40},   {8, 8, P::Steps, 40},   {15, 15, P::Steps, 40}, {10, 10, P::Steps, 40},
        {18, 18, P::Steps, -1}, {19, 19, P::Steps, -1}, {12, 12, P::Steps, -1}, {13, 13, P::Steps, -1},
        {27, 27, P::Steps, 40}, {25, 25, P::Loop, 0},   {26, 26, 0, 0},         {11, 11, P::Steps, 40},
        {0, 0, P::Loop, 0},     {0, 0, P::Loop, 0},     {0, 0, P::Loop, 0},     {0, 0, P::Loop, 0},
        {0, 0, P::Loop, 0},     {0, 0, P::Loop, 0},     {0, 0, P::Loop, 0},     {0, 0, P::Loop, 0},
        {0, 0, P::Loop, 0},     {0, 0, P::Loop, 0},     {0, 0, P::Loop, 0},     {0, 0, P::Loop, 0},
        {26, 26, 0, 0},         {26, 26, 0, 0},
    };
    // Start step plus the animation's length in whole steps. With the 2 s that SetUp writes into
    // idle.ska this is 10 + 20 = 30, clearly different from the job's end at 40, so the two rules
    // cannot be mixed up.
    const double animationEnd =
        10.0 + std::trunc(CVisManager::GetInstance()->GetAnimation("idle.ska")->GetDuration() * 10.0);
    for (bool flying : {false, true}) {
        CGdFigure* figure = Place(kVisFigSkinned, 2, flying ? 60.0f : 40.0f);
        CVisFigure* node = NodeOf(figure);
        ASSERT_NE(node, nullptr);
        if (flying) figure->AddFlags(0x1);
        // The types run one after another on the same figure, so the state left by one is where
        // the next begins. Some rows depend on that: a job that changes nothing shows its
        // predecessor's state. Reordering the rows or starting in the middle would change what is
        // expected.
        for (int32_t type = 0; type < 30; ++type) {
            StartJob(*figure, type);
            const SCase& c = cases[type];
            EXPECT_EQ(node->GetAnimationState(), flying ? c.flying : c.walking)
                << "type " << type << " flying " << flying;
            // The playback details are looked at for the walking figure alone; for the flying one
            // the state is the whole check. Rows with mode 0 opt out as well, because no new
            // playback is queued for them.
            if (flying || !c.mode) continue;
            EXPECT_EQ(Playing(*node).mode, c.mode) << "type " << type;
            if (c.end != 0) {
                EXPECT_EQ(Playing(*node).end, c.end < 0 ? animationEnd : c.end) << "type " << type;
            }
        }
        EXPECT_EQ(node->GetAnimationJobType(), 29);
    }
}

TEST_F(VisFigureAnimTest, AFlyingGotoContinuesTheIdlePhaseAndAWalkSwitchesToRunAtTheThreshold) {
    MakeRoot(false);
    CGdFigure* bird = Place(kVisFigSkinned, 2, 60.0f);
    bird->AddFlags(0x1);
    CVisFigure* node = NodeOf(bird);
    ASSERT_NE(node, nullptr);
    StartJob(*bird, CGdJob::JOB_IDLE);
    // Half a second of idling moves the loop off its start, so that a phase carried over can be
    // told from one that begins again at 0.
    FrameAt(*node, 0.5, 5);
    const float idlePhase = CVisAnimationSystem::LoopPhase(Top(*node));
    StartJob(*bird, CGdJob::JOB_GOTO);
    EXPECT_EQ(node->GetAnimationState(), 2);
    EXPECT_EQ(Playing(*node).mode, SVisAnimationPlayback::Loop);
    // The clock stands still at 0.5 s. Any change in phase would come from the switch from idle to
    // flying and not from time passing.
    FrameAt(*node, 0.5, 5);
    EXPECT_NEAR(CVisAnimationSystem::LoopPhase(Top(*node)), idlePhase, 1e-3)
        << "the loop goes on where idle was";

    // The rider set has walk (state 1) but no run: its threshold never passes, the walk stays.
    CGdFigure* walker = Place(kVisFigSkinned);
    StartJob(*walker, CGdJob::JOB_GOTO);
    EXPECT_EQ(NodeOf(walker)->GetAnimationState(), 1);
    EXPECT_EQ(Playing(*NodeOf(walker)).mode, SVisAnimationPlayback::Distance);
}

TEST_F(VisFigureAnimTest, TheCombatStanceOutlastsFiftyStepsAndASecondIdleJobDoesNotRestart) {
    MakeRoot(false);
    CGdFigure* figure = Place(kVisFigSkinned);
    CVisFigure* node = NodeOf(figure);
    ASSERT_NE(node, nullptr);
    StartJob(*figure, CGdJob::JOB_IDLE);
    // The node's address identifies the playback. An unchanged pointer means that no new animation
    // was queued, which keeps repeated idle jobs from making the loop jump back to its start.
    const CVisAnimationNode* idle = Top(*node);
    StartJob(*figure, CGdJob::JOB_IDLE);
    EXPECT_EQ(Top(*node), idle) << "idle goes on";

    ClockAt(10.0);
    StartJob(*figure, CGdJob::JOB_HIT_TARGET_MELEE);
    EXPECT_EQ(node->GetStance(), 1);
    EXPECT_EQ(node->GetStanceTime(), 10);
    StartJob(*figure, CGdJob::JOB_IDLE);
    // The blow was struck at step 10, so step 60 is exactly 50 steps later and the stance still
    // holds. One step more makes 51, which is above the limit, and the next idle job ends the
    // stance.
    ClockAt(60.0);
    const CVisAnimationNode* before = Top(*node);
    StartJob(*figure, CGdJob::JOB_IDLE);
    EXPECT_EQ(node->GetStance(), 1) << "50 steps are not more than 50";
    EXPECT_EQ(Top(*node), before);
    ClockAt(61.0);
    StartJob(*figure, CGdJob::JOB_IDLE);
    EXPECT_EQ(node->GetStance(), 0);
    EXPECT_NE(Top(*node), before) << "the idle loop is played again, out of the stance";

    // A critical hit does not break into a rod blow; a figure that cannot go on counts as idle.
    node->SetAnimationState(27);
    // State 27 is the rod blow, and a critical hit arriving meanwhile has to leave it alone.
    StartJob(*figure, CGdJob::JOB_CRITICAL_HIT);
    EXPECT_EQ(node->GetAnimationState(), 27);
    StartJob(*figure, CGdJob::JOB_BUILD);
    // With this flag a goto is treated as an idle job: both the state and the remembered job type
    // must say idle, so that later comparisons with the last job type do not take the figure for a
    // walker.
    figure->AddFlags(0x10);
    StartJob(*figure, CGdJob::JOB_GOTO);
    EXPECT_EQ(node->GetAnimationState(), 0);
    EXPECT_EQ(node->GetAnimationJobType(), CGdJob::JOB_IDLE);
    figure->ClearFlags(0x10);
    // The freeze lasts until another job is shown. The idle job has to lift it, or the figure
    // would stay stiff although it is free again.
    StartJob(*figure, CGdJob::JOB_FREEZE);
    EXPECT_TRUE(node->GetAnimationSystem().IsFrozen());
    StartJob(*figure, CGdJob::JOB_IDLE);
    EXPECT_FALSE(node->GetAnimationSystem().IsFrozen());
}

TEST_F(VisFigureAnimTest, ACastResolveOnTheCasterIsASpanAndOnAnotherFigureTakesTheAnimationsLength) {
    MakeRoot(false);
    CGdFigure* caster = Place(kVisFigSkinned);
    CGdFigure* other = Place(kVisFigPlain, 2, 45.0f);
    CVisFigure* node = NodeOf(caster);
    ASSERT_NE(node, nullptr);
    // The caster is its own target first: then the resolve plays state 20 and ends with the job at
    // step 40. Aimed at another figure it plays state 19 for the animation's own length, and the
    // end at 40 no longer counts.
    combat.target.Ref = caster->GetRef();
    StartJob(*caster, CGdJob::JOB_CAST_RESOLVE, 10, 40);
    EXPECT_EQ(node->GetAnimationState(), 20);
    EXPECT_EQ(Playing(*node).end, 40.0);
    combat.target.Ref = other->GetRef();
    StartJob(*caster, CGdJob::JOB_CAST_RESOLVE, 10, 40);
    EXPECT_EQ(node->GetAnimationState(), 19);
    EXPECT_EQ(Playing(*node).end,
              10.0 + std::trunc(CVisManager::GetInstance()->GetAnimation("idle.ska")->GetDuration() * 10.0))
        << "start + the animation's length";
}

TEST_F(VisFigureAnimTest, TheAimWeighsTheTargetsElevation) {
    MakeRoot(false);
    CGdFigure* archer = Place(kVisFigPlain);
    CGdFigure* target = Place(kVisFigPlain, 2, 41.0f);
    CVisFigure* node = NodeOf(archer);
    ASSERT_NE(node, nullptr);
    // The archer's node is put below (or above) the target, one unit away horizontally.
    const CMatVector3 at = target->GetVisPosition();
    // Puts the archer one unit to the side of the target and lower by the tangent of the angle, so
    // that the target is seen at just that elevation; for 45° this would be one unit down. A
    // negative angle puts the archer above it. The world transform is brought up to date by hand
    // because no frame runs here.
    const auto weightAt = [&](float degrees) {
        CMatMatrix43 transform;
        transform.t = CMatVector3(at.x - 1.0f, at.y - std::tan(degrees * 3.14159265f / 180.0f), at.z);
        node->SetTransform(transform);
        node->UpdateWorldTransform();
        return node->TargetWeight(target->GetRef());
    };
    EXPECT_NEAR(weightAt(65.0f), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(weightAt(80.0f), 1.0f) << "capped";
    // The weight grows evenly with the angle up to 65° and then stays at 1: 30 / 65 = 0.4615385.
    // Targets below the archer give 0 and never a negative weight.
    EXPECT_NEAR(weightAt(30.0f), 0.4615385f, 1e-5f);
    EXPECT_EQ(weightAt(-30.0f), 0.0f) << "downwards";
    EXPECT_EQ(node->TargetWeight(CGdEntityRef()), 0.0f) << "no target";
}

TEST_F(VisFigureAnimTest, AHitShowsItsDigitItsEffectAndItsSound) {
    MakeRoot(false);
    Write("digits.xml",
          "<colors><digitColors><color type=\"0\" value=\"0x0A\"/><color type=\"1\" value=\"0x0B\"/>"
          "<color type=\"2\" value=\"0x0C\"/><color type=\"3\" value=\"0x0D\"/></digitColors></colors>");
    // Each type has its own value, so the colour of a digit shows which type was chosen. The
    // digit's colour is that value with full opacity added: 0x0D becomes 0xFF00000D.
    CVisManager::GetInstance()->GetTables().LoadTeamColors("digits.xml");
    CVisMain::GetOverlaySwitches().damageDigits = true;
    VisFigAnimSound hits;
    CVisEffectNode::SetKeepEffectsCached(false);
    CGdFigure* attacker = Place(kVisFigPlain, 2, 42.0f);
    CGdFigure* ranged = Place(kVisFigSkinned, 2, 50.0f);  // its hit effect is its own (kind 52)
    CGdFigure* plain = Place(kVisFigPlain, 2, 44.0f);
    struct SCase {
        CGdFigure* victim;
        CGdDamageList damage;
        uint32_t attacker;
        uint32_t kind;
        uint32_t ignore;
        const wchar_t* digit;  // null: none
        uint32_t colour;
        std::string effect;  // empty: none
        size_t sounds;
    };
    // Amounts of one hit are added up before they are shown: 10 and 2.5 make one digit "12.5",
    // without needless decimals for whole numbers. Without an attacker the hit has no direction,
    // so the undirected effect is used and no weapon sounds. The ranged unit shows the effect from
    // its own list. Damage that adds up to 0 shows the absorbed effect and no digit but still
    // sounds. With the ignore mark set nothing at all happens.
    const SCase cases[] = {
        {plain,
         {{1, 10.0f}, {3, 2.5f}},
         attacker->GetID(),
         1,
         0,
         L"12.5",
         0xFF00000Du,
         CVisFigureBase::kDirectedHitEffect,
         1},
        {plain,
         {{1, -4.0f}},
         attacker->GetID(),
         2,
         0,
         L"-4",
         0xFF00000Cu,
         CVisFigureBase::kDirectedHitEffect,
         1},
        {plain, {{1, 5000.0f}}, attacker->GetID(), 4, 0, nullptr, 0, CVisFigureBase::kDirectedHitEffect, 1},
        {plain, {{1, 4999.0f}}, 0, 3, 0, nullptr, 0, CVisFigureBase::kHitEffect, 0},
        {ranged, {{1, 7.0f}}, attacker->GetID(), 1, 0, L"7", 0xFF00000Du, "hit.xml", 1},
        {plain,
         {{1, 0.0f}, {2, 0.0f}},
         attacker->GetID(),
         1,
         0,
         nullptr,
         0,
         CVisFigureBase::kAbsorbedHitEffect,
         1},
        {plain, {{1, 9.0f}}, attacker->GetID(), 1, 1, nullptr, 0, "", 0},
    };
    for (const SCase& c : cases) {
        const std::wstring label = c.digit ? c.digit : L"-";
        SCOPED_TRACE(std::string(label.begin(), label.end()) + " " + c.effect);
        CVisFigure* node = NodeOf(c.victim);
        ASSERT_NE(node, nullptr);
        files.reads.clear();
        hits.weaponSounds.clear();
        // The same victim is struck in several rows and earlier digits are still below it, so the
        // count before the hit is needed to see whether this row added one.
        const size_t digitsBefore = DigitsOf(*node).size();
        CGdDamageList damage = c.damage;
        c.victim->NotifyHit(c.attacker, c.kind, damage, c.ignore);
        const std::vector<const CVisDigit*> digits = DigitsOf(*node);
        if (c.digit) {
            ASSERT_EQ(digits.size(), digitsBefore + 1);
            EXPECT_EQ(digits.back()->GetCaption(), c.digit);
            EXPECT_EQ(digits.back()->GetColour(), c.colour);
            EXPECT_EQ(digits.back()->GetFontName(), "Large");
        } else {
            EXPECT_EQ(digits.size(), digitsBefore);
        }
        // The whole log is compared, not just searched. A second effect read beside the expected
        // one would also fail the row.
        EXPECT_EQ(files.reads,
                  c.effect.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.effect});
        EXPECT_EQ(hits.weaponSounds.size(), c.sounds);
    }
}

TEST_F(VisFigureAnimTest, DeathTakesTheBarAwayShowsTheLootAndAFlyingFigureFalls) {
    MakeRoot(false);
    CVisEffectNode::SetKeepEffectsCached(false);
    struct SCase {
        bool flying;
        uint32_t kind;
        bool fallEffect;
    };
    // Falling needs both a flying figure and death kind 1; the other rows each change one of the
    // two. Every row uses a new figure, because a figure can die only once.
    for (const SCase& c : {SCase{true, 1, true}, SCase{true, 2, false}, SCase{false, 1, false}}) {
        files.reads.clear();
        CGdFigure* figure = Place(kVisFigPlain);
        if (c.flying) figure->AddFlags(0x1);
        CVisFigure* node = NodeOf(figure);
        ASSERT_NE(node, nullptr);
        node->ShowHealthBar(true);
        ASSERT_NE(node->GetOverlays()->healthBar, nullptr);
        figure->NotifyDied(c.kind);
        EXPECT_EQ(node->GetOverlays()->healthBar, nullptr);
        EXPECT_EQ(Read(files, CVisFigureBase::kFlyingDeathEffect), c.fallEffect) << c.flying << c.kind;
        // Pass 1 is the corpse's pass. With loot the body stays in the normal body pass, as the
        // last part of this test shows, so the choice of pass tells a lootable corpse from an
        // empty one.
        EXPECT_EQ(node->GetBody()->GetRenderMask(), 1u) << "no loot: the corpse is drawn in pass 1";
    }

    files.reads.clear();
    CGdFigure* looted = Place(kVisFigPlain);
    new CGdAspectLoot(*looted);  // owned by the figure
    CVisFigure* node = NodeOf(looted);
    ASSERT_NE(node, nullptr);
    looted->NotifyDied(1);
    EXPECT_TRUE(Read(files, CVisFigureBase::kLootEffect));
    EXPECT_EQ(node->GetBody()->GetRenderMask(), CVisFigure::kBodyPass);
}

TEST_F(VisFigureAnimTest, AFigureMadeAsARottingCorpseLiesInTheLastFrameOfItsDeath) {
    MakeRoot(false);
    CGdFigure* corpse = Place(kVisFigSkinned);
    auto& corpseJobs = static_cast<RecordingJobManager&>(corpse->GetJobManager());
    corpseJobs.running = true;
    corpseJobs.current.HasJob = true;
    corpseJobs.current.JobType = CGdJob::JOB_CORPSE_ROT;
    // The step at which the visual is made becomes the start of its playback, so it is set before
    // the node is built.
    trigger.step = 100;
    // A second visual made while the corpse's job runs, as after loading; it goes with the figure.
    auto* node = new CVisFigure(root->GetScene(), corpse, true);
    EXPECT_EQ(node->GetAnimationState(), 12);
    EXPECT_EQ(Playing(*node).mode, SVisAnimationPlayback::Steps);
    // The death animation is squeezed into the single step from 100 to 101. After that step it
    // rests in its last frame, so a corpse that was lying there before the visual existed does not
    // fall over again.
    EXPECT_EQ(Playing(*node).start, 100.0);
    EXPECT_EQ(Playing(*node).end, 101.0);
    EXPECT_EQ(node->GetBody()->GetRenderMask(), 1u) << "dead from the start";
    delete node;
}

TEST_F(VisFigureAnimTest, AnAnimationFilePlaysOnlyWhileIdleOrTalkingAndOnlyWhenItExists) {
    MakeRoot(false);
    FmtSka wave;
    // Half the length of idle.ska, so that a playback's parameter of 1.0 at the end of the test
    // can come only from this file.
    wave.duration = 1.0f;
    Write("wave.ska", FmtWriteSka(wave));
    CVisFigure* node = NodeOf(Place(kVisFigSkinned));
    ASSERT_NE(node, nullptr);
    CVisAnimationSystem& animation = node->GetAnimationSystem();
    const CVisAnimationNode* before = Top(*node);
    // State 8 is a blow, where the file must not be played. The missing file is tried afterwards
    // in state 0, where playing is allowed, so that the file's absence is the sole reason for
    // refusing.
    node->SetAnimationState(8);
    node->PlayAnimationFile("wave.ska", true);
    EXPECT_EQ(Top(*node), before) << "in a blow";
    node->SetAnimationState(0);
    node->PlayAnimationFile("missing.ska", true);
    EXPECT_EQ(Top(*node), before) << "no such file";

    // Played once, the animation is an emote and the system notes that it has to return to what
    // ran before. Played as a loop while talking (state 25), nothing is pending, since a loop has
    // no end to return from.
    static_cast<IVisScriptFigure*>(node)->PlayOneTimeAnimation("wave.ska", 0);
    EXPECT_TRUE(animation.IsReturnPending()) << "once: an emote that returns";
    node->SetAnimationState(25);
    node->PlayAnimationFile("wave.ska", true);
    EXPECT_FALSE(animation.IsReturnPending());
    EXPECT_EQ(Playing(*node).mode, SVisAnimationPlayback::Loop);
    EXPECT_FLOAT_EQ(Playing(*node).param, 1.0f) << "the file's animation";
}

TEST_F(VisFigureAnimTest, TheDialogIconFollowsTheDialogAndMerchantAspects) {
    MakeRoot(false);
    CGdFigure* figure = Place(kVisFigPlain);
    CVisFigure* node = NodeOf(figure);
    ASSERT_NE(node, nullptr);
    auto* dialog = new CGdAspectDialog(*figure, 2);  // owned by the figure; announces itself
    ASSERT_NE(node->GetOverlays()->dialog, nullptr);
    EXPECT_EQ(node->GetOverlays()->dialog->GetKind(), 2);
    auto* merchant = new CGdAspectMerchant(*figure);
    // Disabling the aspect does not tell the visual; the notice below does. With the dialog out of
    // the way the merchant's icon, kind 3, takes its place.
    dialog->Disable();
    figure->NotifyDialogChanged();
    ASSERT_NE(node->GetOverlays()->dialog, nullptr);
    EXPECT_EQ(node->GetOverlays()->dialog->GetKind(), 3) << "the merchant";
    // With neither aspect left the icon is not removed at once. It still exists and fades towards
    // 0, so code that reads the overlay may find one that is already on its way out.
    merchant->Disable();
    figure->NotifyDialogChanged();
    ASSERT_NE(node->GetOverlays()->dialog, nullptr);
    EXPECT_EQ(node->GetOverlays()->dialog->GetTargetValue(), 0.0f) << "fading out";
}

TEST_F(VisFigureAnimTest, ATitansBlowShakesTheCameraAfterNineTenthsOfASecond) {
    MakeRoot(false);
    CGdFigure* titan = Place(kVisFigTitan);
    CVisFigure* node = NodeOf(titan);
    ASSERT_NE(node, nullptr);
    node->SetAnimationState(8);
    // The start is counted from the whole second, so the blow is due at 3 + 0.9 = 3.9 s. Counted
    // from 3.2 it would be due at 4.1, and the frame at 3.95 would still show the blow.
    FrameAt(*node, 3.2, 32);  // the blow begins in second 3
    EXPECT_EQ(node->GetAnimationState(), 8);
    EXPECT_FALSE(CVisCameraShake::IsRunning());
    FrameAt(*node, 3.8, 38);
    EXPECT_EQ(node->GetAnimationState(), 8) << "3.8 < 3 + 0.9";
    FrameAt(*node, 3.95, 39);
    EXPECT_EQ(node->GetAnimationState(), 0);
    EXPECT_TRUE(CVisCameraShake::IsRunning());
    // Requested without a target node: no effect appears.
    EXPECT_FALSE(Read(files, CVisFigureBase::kTitanMeleeEffect));
}

TEST_F(VisFigureAnimTest, AMountChangeKeepsTheNodeWhereItWasForOneMove) {
    MakeRoot(false);
    CGdFigure* figure = Place(kVisFigPlain);
    CVisFigure* node = NodeOf(figure);
    ASSERT_NE(node, nullptr);
    // The flag holds for a single move. That move takes it back to 0 and skips placing the node,
    // so the local transform stays at 40 while the pose behind it has moved on to 41.
    CVisFigureBase::MountChangedFlag() = 1;
    figure->SetPosition({41.0f, 0.0f, 40.0f});
    EXPECT_EQ(CVisFigureBase::MountChangedFlag(), 0u) << "consumed";
    EXPECT_FLOAT_EQ(node->GetLocalTransform().t.x, 40.0f) << "not placed this time";
    // The next step makes 41 the previous pose. The node is placed there and will slide to 42,
    // which is why 41 and not 42 is expected.
    trigger.step = 1;
    figure->SetPosition({42.0f, 0.0f, 40.0f});
    EXPECT_FLOAT_EQ(node->GetLocalTransform().t.x, 41.0f) << "placed at the previous pose again";
}

// The weapon sound set travels from the striking attack through the figure's hit to its visual.
TEST_F(VisFigureAnimTest, HitsFromTwoWeaponsPlayTheirTwoSoundSets) {
    MakeRoot(false);
    VisFigAnimSound hits;
    CVisEffectNode::SetKeepEffectsCached(false);
    CGdFigure* attacker = Place(kVisFigPlain, 2, 42.0f);
    CGdFigure* victim = Place(kVisFigPlain, 2, 44.0f);
    for (uint8_t set : {14, 9}) {
        CGtAttack attack;
        attack.SetWeaponType(1);
        // The number handed in here is all that tells the two weapons apart. It has to pass from
        // the attack into the hit, from there into the damage and finally to the visual that plays
        // the sound.
        attack.SetSubType(set);
        attack.GetDamage().push_back({1, 2.0f, 2.0f});
        CGtHit hit(attack, 0.0f);
        victim->Hit(attacker->GetID(), 1, hit.Damage);
    }
    // The damage of 2 per hit is small enough to leave the victim alive, so both sounds come from
    // ordinary hits and not from a death.
    EXPECT_TRUE(victim->IsAlive());
    EXPECT_EQ(hits.weaponSets, (std::vector<int>{14, 9}));
}

TEST_F(VisFigureAnimTest, AHitOnAFigureTheFogHidesShowsNothingAndOwnFiguresTakeTheOwnDigitColour) {
    MakeRoot(false);
    CGdPlayer* local = NewPlayer(1);
    CGdPlayer* other = NewPlayer(2);
    logic->localPlayer = local;
    Write("digits.xml", "<colors><digitColors><color type=\"1\" value=\"0x0B\"/></digitColors></colors>");
    CVisManager::GetInstance()->GetTables().LoadTeamColors("digits.xml");
    CVisMain::GetOverlaySwitches().damageDigits = true;
    CVisEffectNode::SetKeepEffectsCached(false);
    CTrnFogOfWar& fog = *root->GetTerrainFogOfWar();
    const float s = CGdIdAdministration::GetInstance().GetWorld()->GetHeightField().GetInvCellSizeX();
    // The texel under x = 60, z = 40 gets a value just below the visible limit of 0x80. The other
    // figures of this test stand on other texels.
    fog.GetTexels()[size_t(40.0f * s) * fog.GetWidth() + size_t(60.0f * s)].current = 0x7F;

    CGdFigure* attacker = Place(kVisFigPlain, 2, 42.0f, 40.0f, local->GetID());
    CGdFigure* hidden = Place(kVisFigPlain, 2, 60.0f, 40.0f, other->GetID());
    CVisFigure* node = NodeOf(hidden);
    ASSERT_NE(node, nullptr);
    // One frame is needed for the node to notice that it stands in the fog; the notices below rely
    // on this stored state.
    FrameAt(*node, 0.05, 0);
    ASSERT_TRUE(node->IsFogged());
    CDspDisplayParameters parameters = display.display->GetDisplayParameters();
    // Bit 0x10 of the display's features decides whether fog is drawn. With it the hidden figure's
    // hit leaves no trace; without it digit and effect appear although the node still counts as
    // fogged. The order matters, since a digit from the second pass would stay below the node and
    // spoil the first check.
    for (bool fogShown : {true, false}) {
        parameters.features = fogShown ? parameters.features | 0x10u : parameters.features & ~0x10u;
        display.display->ValidateDisplayParameters(parameters);
        files.reads.clear();
        CGdDamageList damage{{1, 5.0f}};
        hidden->NotifyHit(attacker->GetID(), 1, damage, 0);
        EXPECT_EQ(DigitsOf(*node).empty(), fogShown) << fogShown;
        EXPECT_EQ(Read(files, CVisFigureBase::kDirectedHitEffect), !fogShown) << fogShown;
    }

    CGdFigure* own = Place(kVisFigPlain, 2, 44.0f, 40.0f, local->GetID());
    CGdDamageList damage{{1, 3.0f}};
    own->NotifyHit(attacker->GetID(), 1, damage, 0);
    ASSERT_EQ(DigitsOf(*NodeOf(own)).size(), 1u);
    EXPECT_EQ(DigitsOf(*NodeOf(own))[0]->GetColour(), 0xFF00000Bu) << "positive, the local player's";
}

TEST_F(VisFigureAnimTest, WeaponsHiddenForACastComeBackAfterItsResolve) {
    MakeRoot(false);
    CGdFigure* figure = Place(kVisFigSkinned);
    CVisFigure* node = NodeOf(figure);
    ASSERT_NE(node, nullptr);
    const auto shown = [&] {
        return (node->GetWeaponNodes().at(0)->GetFlags() & CDrwNode::FlagVisible) != 0;
    };
    StartJob(*figure, CGdJob::JOB_CAST);
    // By default a cast leaves the weapons alone. The switch set next changes that for this
    // figure, and it takes effect with the following cast.
    EXPECT_TRUE(shown()) << "a figure that keeps its weapons while casting";
    node->SetHidesWeaponsWhileCasting(true);
    // An idle job goes between the two casts, so that the second one is a change of job and is
    // handled afresh.
    StartJob(*figure, CGdJob::JOB_IDLE);
    StartJob(*figure, CGdJob::JOB_CAST);
    EXPECT_FALSE(shown());
    StartJob(*figure, CGdJob::JOB_CAST_RESOLVE);
    EXPECT_FALSE(shown()) << "the cast goes on into its resolve";
    StartJob(*figure, CGdJob::JOB_IDLE);
    EXPECT_TRUE(shown());
    StartJob(*figure, CGdJob::JOB_CAST);
    // The cast is broken off by a walk without ever reaching its resolve. The weapons must return
    // on this way too, or an interrupted caster would stay without them.
    StartJob(*figure, CGdJob::JOB_GOTO);
    EXPECT_TRUE(shown()) << "a cast broken off";
}

TEST_F(VisFigureTest, AHiddenShadowCreatureShowsAsItsOwnerAndTheTeamsThatSeeItAllow) {
    CBaseTimer::DestroyTheInstance();
    // The fades of this test run on the base timer, so it gets a fixed step of 0.1 s instead of
    // real time. The setting outlives the test and is therefore cleared at its end.
    CBaseTimer::GetInstance().SetFixedDelta(0.1f);
    CGdPlayer* local = NewPlayer(3);
    CGdPlayer* other = NewPlayer(2);
    // The third case reveals the creature to team 3, which has to be the local player's team. If
    // the kit ever gave player 3 another team, this would stop the test here instead of giving a
    // puzzling opacity.
    ASSERT_EQ(local->GetTeam(), 3);
    struct SCase {
        const char* viewer;
        bool ownedByViewer;
        uint8_t revealedTo;  // the team the ability lets see the hidden creature (0: none)
        float opacity;
        bool drawn;
    };
    const SCase cases[] = {
        {"a masked-out viewer", false, 2, 0.0f, false},
        {"the owner", true, 0, 1.0f, true},
        {"an allowed viewer", false, 3, CVisShadowCreature::kSeenOpacity, true},
    };
    MakeRoot(false);
    logic->localPlayer = local;
    std::vector<std::pair<CGdFigure*, CVisShadowCreature*>> creatures;
    for (const SCase& c : cases) {
        CGdFigure* figure = Place(kVisFigSkinned, 2, 40.0f, 40.0f, c.ownedByViewer ? local->GetID() : other->GetID());
        // Created with new and not stored, as the figure takes it over. The flag and the ability
        // both have to be there before the node is made again below.
        auto* ability = new CGdAbilityShadowCreature(*figure);
        figure->AddFlags(CGdFigure::FLAG_SHADOW_CREATURE);
        // The figure got its node before it had the ability: made again, the factory's row picks it.
        CVisNode* plain = NodeOf(figure);
        // Removes the node from the manager before deleting it, so that no entry points to a dead
        // node, and CreateEntityNode can then enter the new one under the same key.
        CVisManager::EraseEntityNode(*figure, plain);
        delete plain;
        root->CreateEntityNode(figure);
        auto* node = dynamic_cast<CVisShadowCreature*>(NodeOf(figure));
        ASSERT_NE(node, nullptr) << c.viewer;
        // The ability's team bits and the visual's player-number bit agree for the local player's team.
        if (c.revealedTo) ability->RevealToTeam(c.revealedTo);
        creatures.emplace_back(figure, node);
    }
    double seconds = 0.0;
    for (size_t i = 0; i < creatures.size(); ++i) {
        const SCase& c = cases[i];
        CVisShadowCreature* node = creatures[i].second;
        // Frames of 0.1 s: the 0.15 s fade is over after the second.
        bool lastUpdate = true;
        // Two frames of 0.1 s pass the fade's 0.15 s, and four leave some room. The return value
        // of the last update is kept because false means that the fade-out has ended.
        for (int frame = 0; frame < 4; ++frame) {
            CBaseTimer::GetInstance().Update();
            seconds += 0.1;
            CVisTime::GetInstance()->Update(seconds, 0, 0.0, 10.0f);
            lastUpdate = node->Update(*view);
        }
        EXPECT_NEAR(node->GetOpacity(), c.opacity, 1e-5f) << c.viewer;
        EXPECT_EQ((node->GetFlags() & CDrwNode::FlagVisible) != 0, c.drawn) << c.viewer;
        EXPECT_EQ(lastUpdate, c.drawn) << c.viewer << ": a faded-out creature reports its fade's end";
        EXPECT_EQ(node->GetAttackableEffect(), nullptr) << c.viewer;
    }

    // Showing itself again: the attackable effect on the figure, a fade in; death takes the effect.
    CVisShadowCreature* hidden = creatures[0].second;
    // The first creature is the one the viewer could not see. Turning its hiding off starts a fade
    // in from 0 and adds the attackable effect as a child of the visual.
    hidden->OnShadowVisibilityChanged(false, 0);
    EXPECT_TRUE(Read(files, CVisShadowCreature::kAttackableEffect));
    ASSERT_NE(hidden->GetAttackableEffect(), nullptr);
    EXPECT_EQ(hidden->GetAttackableEffect()->GetParent(), hidden);
    EXPECT_EQ(hidden->GetState(), CVisFadeNode::StateFadingIn);
    const auto effects = [&] {
        return std::count_if(hidden->GetChildren().begin(), hidden->GetChildren().end(),
                             [](const CDrwNode* n) { return dynamic_cast<const CVisFxNodeBase*>(n) != nullptr; });
    };
    const auto before = effects();
    // Told twice, the visual must replace its effect and not add a second one. The number of
    // effect children stays the same, although a new effect may have been made.
    hidden->OnShadowVisibilityChanged(false, 0);
    EXPECT_EQ(effects(), before) << "the previous effect went";
    hidden->OnDie(creatures[0].first, 0);
    EXPECT_EQ(hidden->GetAttackableEffect(), nullptr);

    // The ability goes before its figure: the visual stops listening to it.
    creatures[1].first->DeleteAbility(CGdAbilityShadowCreature::kType);
    delete creatures[1].first;
    CBaseTimer::GetInstance().ClearFixedDelta();
}

TEST_F(VisFigureTest, AWorkerCarriesItsFactionsToolAndItsGood) {
    Write("tools.xml",
          "<workerTools><fraction id=\"1\"><equipment id=\"1\" fn=\"sword.drs\"/><equipment id=\"2\" fn=\"cloak.drs\"/>"
          "<equipment id=\"3\" fn=\"wreck.drs\"/></fraction>"
          "<fraction id=\"9\"><equipment id=\"1\" fn=\"sword.drs\"/></fraction></workerTools>");
    // This is the one good whose mesh is written, so of the goods tried below just the stone can
    // be shown. The path has to match the file that the worker visual asks for.
    Write("base/gfx/figures/fraction_1/good_human_worker_stone.drs", VisFigMesh(false));
    CGdPlayer* owner = NewPlayer(1);
    owner->SetFraction(1);
    CGdPlayer* toolless = NewPlayer(2);
    toolless->SetFraction(CVisFigureWorker::kToolessFaction);
    MakeRoot(false);
    CVisManager::GetInstance()->GetTables().LoadWorkerTools("tools.xml");
    const auto placeWorker = [&](CGdPlayer* player) {
        CGdFigure* figure = CGdFigure::CreateAndRegister(CMatVector3(40.0f, 0.0f, 40.0f), player->GetID(),
                                                         Unit(kVisFigSkinned, 2), CGdFigure::TASK_WORKER, 1, 0);
        // Task worker is what makes the factory choose the worker's visual. The second half of the
        // pair is null if another kind of node was made, which the assertions after each call
        // catch.
        return std::make_pair(figure, dynamic_cast<CVisFigureWorker*>(NodeOf(figure)));
    };
    auto [figure, node] = placeWorker(owner);
    ASSERT_NE(node, nullptr);
    const auto toolIs = [&](const char* mesh) {
        return node->GetToolNodes().size() == 1 && MeshOf(node->GetToolNodes()[0]) == MeshFile(mesh);
    };

    // The tool event's kind picks the tool; an unknown kind keeps the one in hand.
    struct SToolCase {
        uint32_t kind;
        const char* mesh;
    };
    // Kind 0 gives equipment 1 (sword), kinds 1, 2 and 4 give equipment 2 (cloak) and kind 5 gives
    // equipment 3 (wreck). Kind 3 is the unknown one: it comes last, right after kind 5, so that
    // still holding the wreck proves that it changed nothing.
    for (const SToolCase& c : {SToolCase{0, "sword"}, SToolCase{1, "cloak"}, SToolCase{2, "cloak"},
                               SToolCase{4, "cloak"}, SToolCase{5, "wreck"}, SToolCase{3, "wreck"}}) {
        figure->NotifyCollectStarted(c.kind);
        EXPECT_TRUE(toolIs(c.mesh)) << c.kind;
    }
    const CDrwNode* tool = node->GetToolNodes()[0];
    EXPECT_EQ(tool->GetRenderMask(), CVisFigureWorker::kToolPass);
    const auto* grip = dynamic_cast<const CDrwNodeBoneLink*>(tool->GetLink());
    ASSERT_NE(grip, nullptr) << "the rider set names a right hand";
    EXPECT_EQ(grip->GetJointIndex(), 2);
    figure->NotifyCollectEnded();
    EXPECT_TRUE(toolIs("sword")) << "the job's end brings the default tool back";

    // Melee takes the tool; the next job of another type brings the default one back.
    node->PlayJobAnimation(0, CGdJob::JOB_HIT_TARGET_MELEE);
    EXPECT_TRUE(node->GetToolNodes().empty());
    // A second melee job of the same type must neither fail on the missing tool nor bring it back.
    node->PlayJobAnimation(0, CGdJob::JOB_HIT_TARGET_MELEE);
    EXPECT_TRUE(node->GetToolNodes().empty());
    node->PlayJobAnimation(0, CGdJob::JOB_IDLE);
    EXPECT_TRUE(toolIs("sword"));

    // Walk and idle by the carried good; the good in the left hand (the rider set names none: on the worker).
    struct SGoodCase {
        uint32_t good;
        int32_t walk;
        int32_t idle;
        bool shown;
    };
    // Carrying something changes walking from state 1 to 14 and idling from 0 to 23. That depends
    // on there being a good and not on its mesh: good 2 has no model here and is still carried.
    // Going back to good 0 must also take the stone away again.
    for (const SGoodCase& c : {SGoodCase{2, 14, 23, false}, SGoodCase{1, 14, 23, true}, SGoodCase{0, 1, 0, false}}) {
        figure->SetGood(c.good);
        EXPECT_EQ(node->ChooseGotoState(), 1) << c.good;
        EXPECT_EQ(node->GetAnimationState(), c.walk) << c.good;
        EXPECT_EQ(node->ChooseIdleState(), 2) << c.good;
        EXPECT_EQ(node->GetAnimationState(), c.idle) << c.good;
        EXPECT_EQ(node->GetGoodNode() != nullptr, c.shown) << c.good;
    }
    figure->SetGood(1);
    ASSERT_NE(node->GetGoodNode(), nullptr);
    EXPECT_EQ(node->GetGoodNode()->GetParent(), node);
    EXPECT_EQ(MeshOf(node->GetGoodNode()), CVisManager::GetInstance()
                                               ->GetMesh(CVisFigureWorker::kStoneGood)
                                               ->GetMeshFile());

    // A faction whose workers carry no tools never shows one.
    auto [bare, bareNode] = placeWorker(toolless);
    ASSERT_NE(bareNode, nullptr);
    // Both ways by which a worker gets a tool are tried, the collect event and the return to the
    // default tool. Neither may put one into the hands of this faction's workers.
    bare->NotifyCollectStarted(0);
    bareNode->PlayJobAnimation(0, CGdJob::JOB_IDLE);
    EXPECT_TRUE(bareNode->GetToolNodes().empty());
}

namespace {

// Items, heads and units of the avatar visuals' database.
enum : uint32_t {
    kVisAvFemaleAvatar = 9,  // avatar unit with the female flag
    kVisAvHead = 3,          // head on "heroset": skinned "face" and "hair"
    kVisAvPlate = 700,       // armour: bodies "plate" and "plate_f", shoulder and lower-arm parts, for both sexes
    kVisAvMalePlate = 701,   // armour with a male body only
    kVisAvSword = 702,       // weapon kind 1 with a glow effect
    kVisAvShield = 703,      // equipment type 8
    kVisAvDagger = 704,      // left-hand item of type 7, weapon kind 9
    kVisAvHood = 705,        // helmet covering the hair
    kVisAvCap = 706,         // helmet leaving the hair
    kVisAvHorse = 707,       // mount of the mount table: "horse" (flag 0), "mare" (flag 1)
    kVisAvStray = 708,       // mount item the mount table lacks
    kVisAvRing = 709,        // worn in slot 3
    kVisAvRobe = 710,        // armour with the plain body "statue"
    kVisAvMountHead = 11,    // head whose parts dress a mount: skinned "face" (11), plain "pad" (12)
    kVisAvRodSpell = 216,    // rod effect "rod.xml" towards the target, target side 0
    kVisAvBeamSpell = 301,   // rod effect "beam.xml" on the caster, target side 1
    kVisAvAffectSpell = 397, // the avatar's resolve affects its target
    kVisAvCrySpell = 401,    // cast effect "cry.xml"
    kVisAvMuteSpell = 402,   // no effects
};
// Added to a character's number this gives the key under which Wear stores its items: the avatar
// is character 0 and uses 11, the hero at position 2 is character 3 and uses 14.
constexpr uint32_t kVisAvAvatarEquipment = 11;

// Several points share the bone "hand", so the index alone does not tell them apart; their offsets
// do. The right hand has x = 0.25, the shield z = 0.5, and the lower arms x = -2 and 2.
const char* const kVisAvHeroSet = R"(<set>
  <points><attachment>
    <point name="HealthBar"><link bone="head" yOffset="2"/></point>
    <point name="LeftHand"><link bone="hand"/></point>
    <point name="RightHand"><link bone="hand" xOffset="0.25"/></point>
    <point name="Shield"><link bone="hand" zOffset="0.5"/></point>
    <point name="Head"><link bone="head"/></point>
    <point name="LeftShoulder"><link bone="root" xOffset="-1"/></point>
    <point name="RightShoulder"><link bone="root" xOffset="1"/></point>
    <point name="LowerArmLeft"><link bone="hand" xOffset="-2"/></point>
    <point name="LowerArmRight"><link bone="hand" xOffset="2"/></point>
  </attachment></points>
  <animation job="0"><variant>idle.ska</variant></animation>
  <animation job="8"><variant>idle.ska</variant></animation>
</set>)";
// Its right hand is at 0.75 where the hero set has 0.25, and its bar is at 4 instead of 2. A test
// can so see from one number whether the mount's set or the rider's own is in use. The body is
// seated by AttachedBody, on the saddle.
const char* const kVisAvMountSet = R"(<set>
  <points><attachment>
    <point name="HealthBar"><link bone="saddle" yOffset="4"/></point>
    <point name="RightHand"><link bone="hand" xOffset="0.75"/></point>
    <point name="AttachedBody"><link bone="saddle" yOffset="0.5"/></point>
  </attachment></points>
  <animation job="0"><variant>idle.ska</variant></animation>
</set>)";

// A weapon value of 0 makes an item without attacks, such as a shield or a helmet. Any other value
// becomes the weapon type of its single attack. The head cover decides whether a helmet hides the
// hair.
std::string VisAvItem(uint32_t id, uint8_t type, std::vector<FmtModelEntry> models, uint8_t weapon = 0,
                      uint32_t headCover = 0) {
    FmtItemEquipment item;
    item.id = id;
    item.itemType = type;
    item.word2 = headCover;
    item.models = std::move(models);
    if (weapon) {
        FmtAttack attack;
        attack.weaponType = weapon;
        item.attacks.attacks = {attack};
    }
    return FmtBlob(item);
}

std::string VisAvHeadRecord(uint32_t id, std::vector<FmtModelEntry> models) {
    FmtHeadRecord head;
    head.id = id;
    head.string = "heroset";
    head.models = std::move(models);
    return FmtBlob(head);
}

// Avatars and heroes of a save-game player whose RPG data is the double; the mount table from the working
// folder; the spells that rods, war cries and resolves name.
class VisAvatarTest : public VisFigureAnimTest {
protected:
    std::vector<FmtResChunk> Tables() override {
        using E = FmtModelEntry;
        std::vector<FmtResChunk> tables = VisFigureTest::Tables();
        for (FmtResChunk& chunk : tables) {
            // The avatar units are already in the base tables; the female one is added to them.
            // Flag 1 in the unit base is what makes her count as female, and she is otherwise like
            // the male unit.
            if (chunk.id != 9028) continue;
            FmtUnitBase female = FigureUnitBase(kVisAvFemaleAvatar, 4);
            female.flags = 1;
            FmtUnitAvatarPart part;
            part.avatarWord = 20;
            chunk.entries.push_back(FmtBlob(female, part));
        }
        std::vector<E> plate = {E{0, 5, 0, "plate", ""}, E{0, 5, 1, "plate_f", ""}};
        // Four part kinds for two sexes give eight more entries, so the plate has ten in all. An
        // avatar of either sex is expected to wear just the four of its own flag.
        for (uint8_t kind : {15, 14, 30, 31})
            for (uint8_t flag : {0, 1}) plate.push_back(E{0, kind, flag, "pad", ""});
        tables.push_back(ResChunk(
            9001, 4,
            {VisAvItem(kVisAvPlate, 5, plate), VisAvItem(kVisAvMalePlate, 5, {E{0, 5, 0, "plate", ""}}),
             VisAvItem(kVisAvSword, 1, {E{0, 1, 0, "sword", ""}, E{0, 1, 0, "glow.xml", ""}}, 1),
             VisAvItem(kVisAvShield, 8, {E{0, 1, 0, "shield", ""}}),
             VisAvItem(kVisAvDagger, 7, {E{0, 1, 0, "dagger", ""}}, 9),
             VisAvItem(kVisAvHood, 2, {E{0, 1, 0, "helm", ""}}, 0, 1), VisAvItem(kVisAvCap, 2, {E{0, 1, 0, "helm", ""}}),
             VisAvItem(kVisAvHorse, 9, {E{0, 55, 0, "horse", ""}, E{0, 55, 1, "mare", ""}, E{0, 5, 0, "horse", ""}}),
             VisAvItem(kVisAvStray, 9, {E{0, 55, 0, "horse", ""}}), VisAvItem(kVisAvRing, 3, {E{0, 1, 0, "ring", ""}}),
             VisAvItem(kVisAvRobe, 5, {E{0, 5, 0, "statue", ""}, E{0, 14, 0, "pad", ""}})}));
        tables.push_back(ResChunk(
            9013, 1,
            {VisAvHeadRecord(kVisAvHead, {E{0, 6, 0, "face", ""}, E{0, 12, 0, "hair", ""}}),
             VisAvHeadRecord(CVisAvatar::kDidezuHead, {E{0, 6, 0, "face", ""}, E{0, 12, 0, "hair", ""}}),
             VisAvHeadRecord(kVisAvMountHead, {E{0, 11, 0, "face", ""}, E{0, 12, 0, "pad", ""}})}));
        const auto spell = [](uint32_t id, uint8_t targetSide, std::vector<std::pair<uint8_t, std::string>> effects) {
            FmtSpellRecord record;
            record.id = id;
            record.targetSide = targetSide;
            record.effects = std::move(effects);
            return FmtBlob(record);
        };
        tables.push_back(ResChunk(9002, 2,
                                  {spell(kVisAvRodSpell, 0, {{2, "rod.xml"}}), spell(kVisAvBeamSpell, 1, {{2, "beam.xml"}}),
                                   spell(kVisAvAffectSpell, 0, {}), spell(kVisAvCrySpell, 0, {{1, "cry.xml"}}),
                                   spell(kVisAvMuteSpell, 0, {})}));
        // The item, head and spell chunks were appended after the inherited ones had been sorted,
        // so the list has to be sorted again.
        std::sort(tables.begin(), tables.end(), [](const FmtResChunk& a, const FmtResChunk& b) { return a.id < b.id; });
        return tables;
    }
    void SetUp() override {
        VisFigureAnimTest::SetUp();
        for (const char* name : {"plate", "plate_f", "face", "hair", "horse", "mare"})
            Write(std::string(name) + ".drs", VisFigMesh(true));
        for (const char* name : {"pad", "shield", "dagger", "helm", "ring"}) Write(std::string(name) + ".drs", VisFigMesh(false));
        // The constants name their files with backslashes, which are no folder separators on every
        // platform. They are turned into slashes for writing only; the visuals are asked for the
        // unchanged names.
        for (const char* body : {CVisAvatar::kFemaleNakedBody, CVisAvatar::kMaleNakedBody, CVisAvatar::kDidezuBody}) {
            std::string path = body;
            std::replace(path.begin(), path.end(), '\\', '/');
            Write(path, VisFigMesh(true));
        }
        Write("heroset.ams", kVisAvHeroSet);
        Write("mountset.ams", kVisAvMountSet);
        // Item 707 is kVisAvHorse, and it rides with the set "mountset". Item 708 is left out on
        // purpose, as the tests need one mount that the table does not know.
        Write("mounts.xml", "<Animationsets ItemID=\"707\" Animation=\"mountset\"/>");
        mounts = std::make_unique<CGdAttachmentAnimationSetTable>("mounts.xml");
        CVisAvatar::SetMountTable(mounts.get());
        IGdRPGDataReader::Set(&rpgReader);
    }
    void TearDown() override {
        // The base part runs first because it destroys the root and with it the avatars, which may
        // still use the mount table and the RPG data. The pointers are cleared after that; the
        // table itself is freed with the fixture.
        VisFigureAnimTest::TearDown();
        AvatarMountFlag() = 0;
        CVisAvatar::SetMountTable(nullptr);
        IGdRPGDataReader::Set(nullptr);
    }
    // A save-game player (team 1) with its RPG data double.
    CGdPlayer* NewRpgPlayer(uint32_t id, uint8_t colour = 0) {
        TestPlayerRecord record;
        record.id = id;
        record.team = 1;
        record.color = colour;
        // The player is read back from a saved record, since this is the way that gives it RPG
        // data; NewPlayer makes one without. The check uses EXPECT because gtest's ASSERT cannot
        // be used in a function that returns a value.
        auto* player = dynamic_cast<CGdPlayer*>(ReadSavedPlayer(record));
        EXPECT_NE(player, nullptr);
        return player;
    }
    // Works for players from NewRpgPlayer alone. A player without RPG data would mean following a
    // null pointer here, and data of another type would make the cast throw.
    static TestRPGData& DataOf(const CGdPlayer& player) { return dynamic_cast<TestRPGData&>(*player.GetRPGData()); }
    // Changes the stored items and tells nobody. An avatar already on the map keeps its old look
    // until the test calls OnAvatarChanged or OnHeroChanged. An item of 0 empties the slot. The
    // slots used here are 1 for the helmet, 5 and 6 for the left and right hand, and 7 for armour.
    static void Wear(TestRPGData& data, uint8_t character, uint16_t slot, uint32_t item) {
        const std::pair<uint32_t, uint16_t> key{kVisAvAvatarEquipment + character, slot};
        if (item)
            data.items[key] = CResItemSlot(CResItemSlot::TYPE_EQUIPMENT, item, CResGenericItemID(), 1);
        else
            data.items.erase(key);
    }
    // Task 3 of the female or male avatar unit, or Task 2 (a hero at `heroPosition`).
    CVisAvatar* PlaceAvatar(const CGdPlayer& owner, bool female = false, bool hero = false, uint16_t heroPosition = 0) {
        // For an avatar `female` picks the unit and thereby the sex. For a hero it has no effect:
        // a hero's sex comes from the RPG data's femaleCharacters. Head and items have to be
        // stored before this call if the first dressing is to show them.
        CGdFigure* figure = CGdFigure::CreateAndRegister(
            CMatVector3(40.0f, 0.0f, 40.0f), owner.GetID(),
            hero ? Unit(kHeroUnit, 3)
                 : Unit(female ? uint32_t(kVisAvFemaleAvatar) : uint32_t(kAvatarUnit), 4),
            hero ? CGdFigure::TASK_HERO : CGdFigure::TASK_AVATAR, 1, heroPosition);
        return AvatarNodeOf(figure);
    }
    static CVisAvatar* AvatarNodeOf(const CGdEntity* entity) {
        const auto& nodes = CVisManager::GetInstance()->GetEntityNodes();
        const auto it = nodes.find({entity->GetCategory(), entity->GetSubCategory(), entity->GetID()});
        // An ordinary figure visual gives null here, so this tells an avatar's visual from one
        // that merely shows the same figure.
        return it == nodes.end() ? nullptr : dynamic_cast<CVisAvatar*>(it->second);
    }
    // Visualisation frames without a node update.
    void Frames(int n) {
        // Raises the frame count, which the ten-frame pause between mount changes is measured in.
        // The step stays at 0, so figures do not move meanwhile.
        for (int i = 0; i < n; ++i) {
            seconds += 0.05;
            CVisTime::GetInstance()->Update(seconds, 0, 0.0, 10.0f);
        }
    }
    static const CDrwNodeBoneLink* BoneLinkOf(const CDrwNode* node) {
        return node ? dynamic_cast<const CDrwNodeBoneLink*>(node->GetLink()) : nullptr;
    }
    static const CSkSkeletonInstance* SkeletonOf(const CDrwNode* node) {
        const auto* skinned = dynamic_cast<const CDrwAnimatedMeshFileNodeBase*>(node);
        return skinned ? skinned->GetSkeletonInstance() : nullptr;
    }
    static const CDspMeshFile* BodyFile(const char* file) {
        return CVisManager::GetInstance()->GetMesh(file)->GetMeshFile();
    }
    // Counts effects directly under the node. One that hangs on a weapon is not included and has
    // to be counted at the weapon, as the sword's glow is.
    static size_t EffectsUnder(const CDrwNode& node) {
        return size_t(std::count_if(node.GetChildren().begin(), node.GetChildren().end(),
                                    [](const CDrwNode* n) { return dynamic_cast<const CVisFxNodeBase*>(n) != nullptr; }));
    }

    TestRPGReader rpgReader;
    std::unique_ptr<CGdAttachmentAnimationSetTable> mounts;
    double seconds = 0.0;
};

}  // namespace

TEST_F(VisAvatarTest, AnAvatarWhosePlayerHasNoRPGDataIsShownFromItsUnitRecord) {
    MakeRoot(false);
    // A map's player, as the editor reads it: no RPG data to dress an avatar from.
    CGdPlayer* player = NewPlayer(1);
    ASSERT_EQ(player->GetRPGData(), nullptr);
    for (bool hero : {false, true}) {
        CGdFigure* figure = CGdFigure::CreateAndRegister(
            CMatVector3(40.0f, 0.0f, 40.0f), player->GetID(), hero ? Unit(kHeroUnit, 3) : Unit(kAvatarUnit, 4),
            hero ? CGdFigure::TASK_HERO : CGdFigure::TASK_AVATAR, 1, 0);
        const auto& nodes = CVisManager::GetInstance()->GetEntityNodes();
        const auto it = nodes.find({figure->GetCategory(), figure->GetSubCategory(), figure->GetID()});
        ASSERT_NE(it, nodes.end()) << hero;
        EXPECT_NE(dynamic_cast<CVisFigure*>(it->second), nullptr) << hero;
        // Without RPG data the avatar's visual would have nothing to read its head and items from.
        // The factory has to fall back to the ordinary figure, for the avatar and the hero alike,
        // and not leave the figure without a node.
        EXPECT_EQ(dynamic_cast<CVisAvatar*>(it->second), nullptr) << hero;
    }
}

TEST_F(VisAvatarTest, TheFreeSteeringSwitchThatKeyboardSteeringReadsGoesWithTheAvatarThatSetIt) {
    MakeRoot(false);
    CGdPlayer* player = NewRpgPlayer(5000);
    CVisAvatar* first = PlaceAvatar(*player);
    ASSERT_NE(first, nullptr);
    CGdFigure* firstFigure = first->GetFigure();
    CVisAvatar* second = PlaceAvatar(*player, true);
    ASSERT_NE(second, nullptr);
    CGdFigure* secondFigure = second->GetFigure();
    EXPECT_EQ(IGdJobVisuals::Get().GetFreeSteering(), 0u);

    first->SetFreeSteering(true);
    EXPECT_EQ(IGdJobVisuals::Get().GetFreeSteering(), 1u);
    delete secondFigure;  // not the one that set it
    // The switch is shared by all avatars, so the visual that goes away must check whether it was
    // the one that set it. Otherwise the death of any avatar would take the steering from another.
    EXPECT_EQ(IGdJobVisuals::Get().GetFreeSteering(), 1u);
    delete firstFigure;
    EXPECT_EQ(CVisAvatar::GetFreeSteering(), 0u);
}

TEST_F(VisAvatarTest, AnAvatarIsDressedFromItsCharactersRecords) {
    MakeRoot(false);
    CGdPlayer* player = NewRpgPlayer(5000);
    TestRPGData& data = DataOf(*player);
    data.heads[0] = kVisAvHead;
    for (auto [slot, item] : {std::pair<uint16_t, uint32_t>{1, kVisAvCap}, {3, kVisAvRing}, {5, kVisAvShield},
                              {6, kVisAvSword}, {7, kVisAvPlate}})
        Wear(data, 0, slot, item);
    CVisAvatar* node = PlaceAvatar(*player);
    ASSERT_NE(node, nullptr) << "Task 3 makes an avatar visual";
    EXPECT_TRUE(node->IsAvatar());
    EXPECT_FLOAT_EQ(node->GetScale(), 1.5f * 1.05f);
    // The visual enters itself in the RPG data to hear of changes. The entry is a raw pointer, so
    // it has to be gone before the visual is; the last lines of this test check that.
    EXPECT_EQ(data.listeners.count(node), 1u);
    EXPECT_EQ(node->GetAttachmentTable()->GetFileName(), "heroset.ams");
    EXPECT_FLOAT_EQ(node->GetNotificationOffset().y, 2.0f);
    EXPECT_EQ(node->GetHealthBarJoint(), "head");

    // The armour's male body on skeleton 1, its four parts on the shoulder and lower-arm points of the body.
    const SVisAvatarParts& parts = node->GetParts();
    ASSERT_NE(parts.body, nullptr);
    EXPECT_EQ(node->GetBody(), parts.body);
    EXPECT_EQ(MeshOf(parts.body), MeshFile("plate"));
    EXPECT_EQ(SkeletonOf(parts.body), node->GetSkeleton());
    EXPECT_EQ(parts.body->GetParent(), node);
    EXPECT_EQ(parts.body->GetRenderMask(), CVisAvatar::kPartPass);
    ASSERT_EQ(parts.armour.size(), 4u);
    // The order follows the plate's list, which names the kinds as 15, 14, 30 and 31: left
    // shoulder, right shoulder, left lower arm, right lower arm.
    const float padOffsets[] = {-1.0f, 1.0f, -2.0f, 2.0f};  // kinds 15, 14, 30, 31
    for (size_t i = 0; i < 4; ++i) {
        const CDrwNodeBoneLink* link = BoneLinkOf(parts.armour[i]);
        ASSERT_NE(link, nullptr) << i;
        EXPECT_EQ(link->GetParent(), parts.body) << i;
        EXPECT_FLOAT_EQ(link->GetOffset().x, padOffsets[i]) << i;
    }
    // Head and hair share skeleton 1 under the figure.
    for (const CDrwNode* part : {parts.head, parts.hair}) {
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(SkeletonOf(part), node->GetSkeleton());
        EXPECT_EQ(part->GetParent(), node);
    }

    // The sides: shield on "Shield", sword on "RightHand" with its effect, cap on "Head"; the ring shows nothing.
    const CDrwNodeBoneLink* shield = BoneLinkOf(parts.slots[SVisAvatarParts::SIDE_LEFT]);
    const CDrwNodeBoneLink* sword = BoneLinkOf(parts.slots[SVisAvatarParts::SIDE_RIGHT]);
    const CDrwNodeBoneLink* cap = BoneLinkOf(parts.slots[SVisAvatarParts::SIDE_HELMET]);
    ASSERT_TRUE(shield && sword && cap);
    EXPECT_FLOAT_EQ(shield->GetOffset().z, 0.5f);
    EXPECT_EQ(sword->GetJointIndex(), 2);
    EXPECT_FLOAT_EQ(sword->GetOffset().x, 0.25f);
    EXPECT_EQ(cap->GetJointIndex(), 1);
    EXPECT_EQ(EffectsUnder(*parts.slots[SVisAvatarParts::SIDE_RIGHT]), 1u);
    EXPECT_TRUE(Read(files, "glow.xml"));
    EXPECT_TRUE(DrawingBelow(*node, "ring").empty());
    EXPECT_EQ(node->GetWeaponNodes(),
              (std::vector<CDrwNode*>{parts.slots[SVisAvatarParts::SIDE_LEFT], parts.slots[SVisAvatarParts::SIDE_RIGHT]}));
    EXPECT_EQ(node->GetWeaponKind(), 1);

    // A hero reads its own record; another Task stays an ordinary figure.
    data.heads[3] = kVisAvHead;
    Wear(data, 3, 6, kVisAvDagger);
    CVisAvatar* hero = PlaceAvatar(*player, false, true, 2);
    ASSERT_NE(hero, nullptr);
    EXPECT_FALSE(hero->IsAvatar());
    EXPECT_EQ(hero->GetHeroPosition(), 2);
    EXPECT_EQ(MeshOf(hero->GetParts().body), BodyFile(CVisAvatar::kMaleNakedBody));
    EXPECT_EQ(hero->GetWeaponKind(), 5) << "kind 9 counts as 5";
    EXPECT_EQ(data.listeners.count(hero), 1u);
    CGdFigure* warrior = Place(kVisFigSkinned, 2, 40.0f, 40.0f, player->GetID());
    EXPECT_EQ(AvatarNodeOf(warrior), nullptr);
    EXPECT_NE(NodeOf(warrior), nullptr);

    delete node->GetFigure();
    EXPECT_EQ(data.listeners.count(node), 0u) << "the visual leaves the RPG data with its figure";
    EXPECT_EQ(data.listeners.count(hero), 1u);
}

TEST_F(VisAvatarTest, TheBodyFollowsArmourSexAndTheDidezuHead) {
    struct SCase {
        const char* what;
        bool female;
        uint16_t head;
        uint32_t armour;
        const char* body;  // a ".drs" file
    };
    // Armour comes first if it has a body for the avatar's sex, even with head 93. Without such a
    // body the avatar is shown naked, and only with no armour at all does head 93 bring its own
    // body. The male-only plate on a woman is the case where armour is worn and still not shown.
    const SCase cases[] = {
        {"a naked man", false, kVisAvHead, 0, CVisAvatar::kMaleNakedBody},
        {"a naked woman", true, kVisAvHead, 0, CVisAvatar::kFemaleNakedBody},
        {"head 93 without armour", true, CVisAvatar::kDidezuHead, 0, CVisAvatar::kDidezuBody},
        {"a woman in male-only armour", true, kVisAvHead, kVisAvMalePlate, CVisAvatar::kFemaleNakedBody},
        {"a woman in armour", true, kVisAvHead, kVisAvPlate, "plate_f.drs"},
        {"head 93 in armour", true, CVisAvatar::kDidezuHead, kVisAvPlate, "plate_f.drs"},
    };
    MakeRoot(false);
    uint32_t id = 5100;
    for (const SCase& c : cases) {
        CGdPlayer* player = NewRpgPlayer(id++);
        TestRPGData& data = DataOf(*player);
        data.heads[0] = c.head;
        Wear(data, 0, 7, c.armour);
        CVisAvatar* node = PlaceAvatar(*player, c.female);
        ASSERT_NE(node, nullptr) << c.what;
        EXPECT_EQ(MeshOf(node->GetParts().body), BodyFile(c.body)) << c.what;
    }

    // A body without skeleton stands alone: no armour parts, head, hair or items.
    CGdPlayer* robed = NewRpgPlayer(id++);
    DataOf(*robed).heads[0] = kVisAvHead;
    Wear(DataOf(*robed), 0, 7, kVisAvRobe);
    Wear(DataOf(*robed), 0, 6, kVisAvSword);
    CVisAvatar* statue = PlaceAvatar(*robed);
    ASSERT_NE(statue, nullptr);
    const SVisAvatarParts& plain = statue->GetParts();
    EXPECT_EQ(MeshOf(plain.body), MeshFile("statue"));
    EXPECT_EQ(SkeletonOf(plain.body), nullptr);
    // Everything else hangs on joints of the body or shares its skeleton. With the plain statue as
    // body there are none, so head, hair, pads and sword are left out, although the records name
    // them.
    EXPECT_TRUE(plain.armour.empty() && !plain.head && !plain.hair && !plain.slots[SVisAvatarParts::SIDE_RIGHT]);

    // Head 93 takes armour on and off again: the generic naked body follows.
    CGdPlayer* player = NewRpgPlayer(id++);
    TestRPGData& data = DataOf(*player);
    data.heads[1] = CVisAvatar::kDidezuHead;
    data.femaleCharacters.insert(1);
    CVisAvatar* hero = PlaceAvatar(*player, true, true, 0);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(MeshOf(hero->GetParts().body), BodyFile(CVisAvatar::kDidezuBody));
    Wear(data, 1, 7, kVisAvPlate);
    hero->OnHeroChanged(0);
    EXPECT_EQ(MeshOf(hero->GetParts().body), BodyFile("plate_f.drs"));
    EXPECT_EQ(hero->GetParts().armour.size(), 4u);
    // Taking the armour off does not lead back to the special body the hero began with: from then
    // on it is the ordinary naked woman. The special body belongs to the first dressing.
    Wear(data, 1, 7, 0);
    hero->OnHeroChanged(0);
    EXPECT_EQ(MeshOf(hero->GetParts().body), BodyFile(CVisAvatar::kFemaleNakedBody));
    EXPECT_TRUE(hero->GetParts().armour.empty());
    EXPECT_EQ(SkeletonOf(hero->GetParts().head), hero->GetSkeleton()) << "the head moved to the new body's skeleton";
}

TEST_F(VisAvatarTest, EquipmentEventsRedressOnlyTheirCharactersChangedSide) {
    MakeRoot(false);
    CGdPlayer* player = NewRpgPlayer(5200);
    TestRPGData& data = DataOf(*player);
    // Character 2 is the hero at position 1. Its head is needed because the set "heroset" is named
    // by the head's record.
    data.heads[0] = data.heads[2] = kVisAvHead;
    Wear(data, 0, 6, kVisAvSword);
    Wear(data, 0, 7, kVisAvPlate);
    CVisAvatar* node = PlaceAvatar(*player);
    CVisAvatar* hero = PlaceAvatar(*player, false, true, 1);
    ASSERT_TRUE(node && hero);
    const SVisAvatarParts& parts = node->GetParts();

    // A hood covers the hair, a cap does not; taking the hood off shows the hair again.
    struct SHelmetCase {
        uint32_t item;
        bool hairShown;
    };
    for (const SHelmetCase& c : {SHelmetCase{kVisAvHood, false}, SHelmetCase{kVisAvCap, true},
                                 SHelmetCase{kVisAvHood, false}, SHelmetCase{0, true}}) {
        Wear(data, 0, 1, c.item);
        node->OnAvatarChanged(1, 0);
        EXPECT_EQ(parts.slots[SVisAvatarParts::SIDE_HELMET] != nullptr, c.item != 0) << c.item;
        ASSERT_NE(parts.hair, nullptr);
        // Covered hair is taken out of the tree and kept, so the pointer stays valid and the hair
        // can be hung back without being made anew. A test for null would miss whether it is
        // shown.
        EXPECT_EQ(parts.hair->GetParent() == node, c.hairShown) << c.item;
    }

    // Slot 3 shows nothing; the sword's slot emptied takes its node and weapon kind.
    Wear(data, 0, 3, kVisAvRing);
    node->OnAvatarChanged(3, 0);
    EXPECT_TRUE(DrawingBelow(*node, "ring").empty());
    ASSERT_EQ(node->GetWeaponNodes().size(), 1u);
    Wear(data, 0, 6, 0);
    node->OnAvatarChanged(6, 0);
    EXPECT_EQ(parts.slots[SVisAvatarParts::SIDE_RIGHT], nullptr);
    EXPECT_TRUE(node->GetWeaponNodes().empty());
    EXPECT_EQ(node->GetWeaponKind(), 6);

    // A hero's event names the hero only: its changed slot is dressed, other heroes and the avatar stay.
    Wear(data, 2, 5, kVisAvShield);
    // The number is the hero's position. The hero at position 1 ignores an event for position 0,
    // and the avatar ignores hero events altogether, although the shield is already stored for
    // character 2.
    hero->OnHeroChanged(0);
    node->OnHeroChanged(1);
    EXPECT_EQ(hero->GetParts().slots[SVisAvatarParts::SIDE_LEFT], nullptr) << "another hero's event";
    hero->OnHeroChanged(1);
    EXPECT_NE(hero->GetParts().slots[SVisAvatarParts::SIDE_LEFT], nullptr);
    EXPECT_EQ(parts.slots[SVisAvatarParts::SIDE_LEFT], nullptr);
    hero->OnAvatarChanged(5, 0);
    EXPECT_NE(hero->GetParts().slots[SVisAvatarParts::SIDE_LEFT], nullptr) << "the avatar's event is not the hero's";

    // A new armour while a sword is worn: everything on the old skeleton is made again.
    Wear(data, 2, 6, kVisAvSword);
    hero->OnHeroChanged(1);
    Wear(data, 2, 7, kVisAvPlate);
    hero->OnHeroChanged(1);
    const CDrwNodeBoneLink* grip = BoneLinkOf(hero->GetParts().slots[SVisAvatarParts::SIDE_RIGHT]);
    ASSERT_NE(grip, nullptr);
    // A new body brings a new skeleton, and a sword left on the old one would follow joints that
    // no longer move. The link must therefore name the present skeleton and hang below the present
    // body. Shield and sword together make the two weapons counted last.
    EXPECT_EQ(grip->GetSkeletonInstance(), hero->GetSkeleton());
    EXPECT_EQ(grip->GetParent(), hero->GetParts().body);
    EXPECT_EQ(hero->GetWeaponNodes().size(), 2u);
}

TEST_F(VisAvatarTest, TheWeaponDisplayChoosesBetweenTheHands) {
    MakeRoot(false);
    CGdPlayer* player = NewRpgPlayer(5300);
    TestRPGData& data = DataOf(*player);
    data.heads[0] = kVisAvHead;
    Wear(data, 0, 5, kVisAvDagger);
    Wear(data, 0, 6, kVisAvSword);
    CVisAvatar* node = PlaceAvatar(*player);
    ASSERT_NE(node, nullptr);
    const SVisAvatarParts& parts = node->GetParts();
    const auto shown = [](const CDrwNode* n) { return (n->GetFlags() & CDrwNode::FlagVisible) != 0; };
    CDrwNode* left = parts.slots[SVisAvatarParts::SIDE_LEFT];
    CDrwNode* right = parts.slots[SVisAvatarParts::SIDE_RIGHT];
    ASSERT_TRUE(left && right);

    // Out of combat the left-hand item of type 7 is held (weapon kind 9 counted as 5), in melee the sword.
    StartJob(*node->GetFigure(), CGdJob::JOB_IDLE);
    EXPECT_FALSE(shown(right));
    EXPECT_TRUE(shown(left));
    EXPECT_EQ(node->GetWeaponKind(), 5);
    StartJob(*node->GetFigure(), 5);
    EXPECT_TRUE(shown(right));
    EXPECT_FALSE(shown(left));
    EXPECT_EQ(node->GetWeaponKind(), 1);
    // Mode 0 shows both hands again. The cast is needed because the node hands out its parts for
    // reading alone.
    const_cast<SVisAvatarParts&>(parts).ShowWeapons(*node, 0);
    EXPECT_TRUE(shown(left) && shown(right));

    // With a shield on the left the sword stays in hand.
    Wear(data, 0, 5, kVisAvShield);
    node->OnAvatarChanged(5, 0);
    StartJob(*node->GetFigure(), CGdJob::JOB_IDLE);
    EXPECT_TRUE(shown(parts.slots[SVisAvatarParts::SIDE_RIGHT]));
    EXPECT_TRUE(shown(parts.slots[SVisAvatarParts::SIDE_LEFT]));
}

TEST_F(VisAvatarTest, PartyFollowMountsTheAvatarAndClearingItDismounts) {
    MakeRoot(false);
    CGdPlayer* player = NewRpgPlayer(5400);
    TestRPGData& data = DataOf(*player);
    data.heads[0] = kVisAvHead;
    Wear(data, 0, 6, kVisAvSword);
    CVisAvatar* node = PlaceAvatar(*player, true);
    ASSERT_NE(node, nullptr);
    CGdFigure* figure = node->GetFigure();
    const SVisAvatarParts& parts = node->GetParts();
    const float ground = figure->GetWorldPosition().y;

    // Within ten frames of the RPG data's last change (frame 0 at first) nothing happens.
    data.followTarget = kVisAvHorse;
    node->OnFollowTargetSet(data, kVisAvHorse);
    EXPECT_EQ(parts.mount, nullptr);
    // Twelve frames are more than the ten that must lie between two changes. The same event that
    // was ignored a moment ago now mounts the avatar, so nothing but the pause had stopped it.
    Frames(12);
    node->OnFollowTargetSet(data, kVisAvHorse);

    // Mounted through the event, a female avatar rides the flag-0 model; the rider sits on the saddle.
    ASSERT_NE(parts.mount, nullptr);
    EXPECT_EQ(MeshOf(parts.mount), MeshFile("horse"));
    EXPECT_EQ(parts.mount->GetParent(), node);
    EXPECT_EQ(SkeletonOf(parts.mount), node->GetSecondSkeleton());
    for (const CDrwNode* rider : {parts.body, parts.head, parts.hair}) {
        const CDrwNodeBoneLink* seat = BoneLinkOf(rider);
        ASSERT_NE(seat, nullptr);
        EXPECT_EQ(seat->GetParent(), parts.mount);
        EXPECT_EQ(seat->GetSkeletonInstance(), node->GetSecondSkeleton());
        EXPECT_EQ(seat->GetJointIndex(), 3);
        EXPECT_FLOAT_EQ(seat->GetOffset().y, 0.5f);
    }
    EXPECT_FLOAT_EQ(BoneLinkOf(parts.slots[SVisAvatarParts::SIDE_RIGHT])->GetOffset().x, 0.75f)
        << "the mount's set places the hand";
    EXPECT_EQ(node->GetAttachmentTable()->GetFileName(), "mountset.ams");
    EXPECT_FLOAT_EQ(node->GetNotificationOffset().y, 4.0f);
    EXPECT_EQ(node->GetHealthBarJoint(), "head") << "the joint stays outside states 12 and 13";
    EXPECT_TRUE(figure->GetFigureFlags() & 0x1);
    EXPECT_EQ(AvatarMountFlag(), 1u);
    EXPECT_EQ(CVisFigureBase::MountChangedFlag(), 0u) << "the bounds refresh moved the figure and took the flag";
    EXPECT_FLOAT_EQ(figure->GetWorldPosition().y, ground + CGdFigure::kSecondFieldOffset);
    EXPECT_EQ(data.avatarMount, kVisAvHorse);
    // This frame number is where the next pause starts to count. Mounting has to store it, or the
    // two changes tested below would not be held apart.
    EXPECT_EQ(data.mountChangeFrame, CVisTime::GetInstance()->GetFrameCount());

    // A second change within ten frames is ignored; after them the avatar dismounts.
    Frames(5);
    data.followTarget = 0;
    node->OnFollowTargetCleared(data);
    EXPECT_NE(parts.mount, nullptr);
    // Five and five make ten frames since the mounting. After five the request is ignored, after
    // ten it is carried out, so the tenth frame is already late enough.
    Frames(5);
    node->OnFollowTargetCleared(data);
    EXPECT_EQ(parts.mount, nullptr);
    for (const CDrwNode* rider : {parts.body, parts.head, parts.hair}) {
        EXPECT_EQ(BoneLinkOf(rider), nullptr);
        EXPECT_EQ(rider->GetParent(), node);
    }
    EXPECT_FLOAT_EQ(BoneLinkOf(parts.slots[SVisAvatarParts::SIDE_RIGHT])->GetOffset().x, 0.25f);
    EXPECT_EQ(node->GetAttachmentTable()->GetFileName(), "heroset.ams");
    EXPECT_FALSE(figure->GetFigureFlags() & 0x1);
    EXPECT_EQ(AvatarMountFlag(), 0u);
    EXPECT_FLOAT_EQ(figure->GetWorldPosition().y, ground);
    EXPECT_EQ(data.avatarMount, 0u);
    EXPECT_EQ(node->GetAnimationState(), 1) << "the idle choice, then the goto choice";

    // An item the mount table lacks mounts nothing but is stored; the human avatar's script effects go.
    Admin().AddTag(CVisAvatar::kHumanAvatarTag, figure->GetID());
    const size_t effects = EffectsUnder(*node);
    // Script effects are hung on the entity with this tag. The mount change takes them off again,
    // even when the item turns out to be no known mount.
    CVisManager::GetInstance()->AddScriptEffect(CVisAvatar::kHumanAvatarTag, "aura.xml");
    ASSERT_EQ(EffectsUnder(*node), effects + 1);
    Frames(12);
    data.followTarget = kVisAvStray;
    node->OnFollowTargetSet(data, kVisAvStray);
    EXPECT_EQ(EffectsUnder(*node), effects);
    EXPECT_EQ(parts.mount, nullptr);
    EXPECT_EQ(data.avatarMount, kVisAvStray);
    EXPECT_EQ(node->GetAttachmentTable()->GetFileName(), "heroset.ams");

    // A hero never mounts.
    data.heads[1] = kVisAvHead;
    CVisAvatar* hero = PlaceAvatar(*player, false, true, 0);
    ASSERT_NE(hero, nullptr);
    Frames(12);
    // The pause is over and the flag is reset, so neither can be the reason that the hero stays on
    // foot.
    AvatarMountFlag() = 0;
    hero->OnFollowTargetSet(data, kVisAvHorse);
    EXPECT_EQ(hero->GetParts().mount, nullptr);
}

TEST_F(VisAvatarTest, AnAvatarMadeWhileRidingTakesTheMountOfItsSexAndDismountsAtDeath) {
    MakeRoot(false);
    CGdPlayer* player = NewRpgPlayer(5500);
    TestRPGData& data = DataOf(*player);
    data.heads[0] = kVisAvHead;
    data.followTarget = kVisAvHorse;
    CVisAvatar* node = PlaceAvatar(*player, true);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetParts().mount, nullptr);
    // Here the sex counts and the flag-1 model "mare" is taken, while mounting by the event gave a
    // woman the flag-0 "horse". The two ways differ, and a change to one does not carry over to
    // the other.
    EXPECT_EQ(MeshOf(node->GetParts().mount), MeshFile("mare"));
    EXPECT_EQ(node->GetParts().body->GetParent(), node->GetParts().mount);
    EXPECT_EQ(data.avatarMount, kVisAvHorse);

    node->ShowHealthBar(true);
    AvatarMountFlag() = 1;
    // Death has to undo more than the picture: rider and body go back under the figure, and the
    // RPG data must no longer name a mount.
    node->OnDie(node->GetFigure(), 0);
    EXPECT_EQ(node->GetOverlays()->healthBar, nullptr);
    EXPECT_EQ(node->GetParts().mount, nullptr);
    EXPECT_EQ(node->GetParts().body->GetParent(), node);
    EXPECT_EQ(data.avatarMount, 0u);
}

TEST_F(VisAvatarTest, ALevelUpShowsOnEveryVisualOfThePlayerAndTheLocalAvatarKeepsItsOverlays) {
    MakeRoot(false);
    CGdPlayer* player = NewRpgPlayer(5600);
    CGdPlayer* other = NewRpgPlayer(5601);
    for (CGdPlayer* p : {player, other}) DataOf(*p).heads[0] = DataOf(*p).heads[1] = kVisAvHead;
    logic->localPlayer = player;
    CVisAvatar* avatar = PlaceAvatar(*player);
    CVisAvatar* hero = PlaceAvatar(*player, false, true, 0);
    CVisAvatar* stranger = PlaceAvatar(*other);
    ASSERT_TRUE(avatar && hero && stranger);

    const size_t before[] = {EffectsUnder(*avatar), EffectsUnder(*hero), EffectsUnder(*stranger)};
    // The loop runs over a copy of the listeners, so that a listener which leaves or enters the
    // set during its call cannot make the iterator invalid.
    for (CRPGDataListener* listener : std::set<CRPGDataListener*>(DataOf(*player).listeners)) listener->OnLevelChanged(2);
    EXPECT_EQ(EffectsUnder(*avatar), before[0] + 1);
    EXPECT_EQ(EffectsUnder(*hero), before[1] + 1);
    EXPECT_EQ(EffectsUnder(*stranger), before[2]);
    EXPECT_TRUE(Read(files, CVisAvatar::kLevelUpEffect));
    avatar->OnNotify(avatar->GetFigure(), 0, 0);
    EXPECT_EQ(EffectsUnder(*avatar), before[0] + 1);
    avatar->OnNotify(avatar->GetFigure(), 0, 1);
    EXPECT_EQ(EffectsUnder(*avatar), before[0] + 2);
    EXPECT_TRUE(Read(files, CVisAvatar::kSpawnEffect));

    // Only the local player's avatar shows its overlays every frame.
    for (CVisAvatar* node : {avatar, hero, stranger}) {
        node->ShowHealthBar(true);
        // Hidden for all three by the same call. The update that follows brings the bar back for
        // the local player's avatar alone; the hero shows that belonging to the local player is
        // not enough.
        node->HideOverlays(true);
    }
    Frames(1);
    for (CVisAvatar* node : {avatar, hero, stranger}) node->Update(*view);
    EXPECT_TRUE(avatar->GetOverlays()->healthBar->IsVisible());
    EXPECT_FALSE(hero->GetOverlays()->healthBar->IsVisible());
    EXPECT_FALSE(stranger->GetOverlays()->healthBar->IsVisible());
}

TEST_F(VisAvatarTest, AFigureDressedWithTheLocalAvatarsMountRidesItWithTheAvatarsHeadParts) {
    MakeRoot(false);
    CGdFigure* bare = Place(kVisFigSkinned);
    CVisFigure* bareNode = NodeOf(bare);
    ASSERT_NE(bareNode, nullptr);
    CDrwNode* riderBody = bareNode->GetBody();
    bareNode->DressAvatarMount();
    EXPECT_EQ(bareNode->GetBody(), riderBody) << "no local player: nothing";

    CGdPlayer* local = NewRpgPlayer(5700);
    logic->localPlayer = local;
    TestRPGData& data = DataOf(*local);
    data.heads[0] = kVisAvMountHead;
    // The mount is worn in slot 7, where the other tests put armour. It is therefore its kind-5
    // model that is shown as a body, and not the kind-55 one used for riding avatars.
    Wear(data, 0, 7, kVisAvHorse);
    for (bool humanAvatar : {false, true}) {
        SCOPED_TRACE(humanAvatar ? "with the human avatar" : "without the human avatar");
        CGdFigure* figure = Place(kVisFigSkinned);
        // The tag goes to the other figure, not to the one being dressed. The head parts appear as
        // soon as some figure is the human avatar, and without one the mount comes alone.
        if (humanAvatar) Admin().AddTag(CVisFigure::kHumanAvatarTag, bare->GetID());
        CVisFigure* node = NodeOf(figure);
        ASSERT_NE(node, nullptr);
        node->DressAvatarMount();

        // The mount (the kind-5 model) is the body on skeleton 2, seated at the rider set's "AttachedBody".
        CDrwNode* mount = node->GetBody();
        ASSERT_NE(mount, nullptr);
        EXPECT_EQ(MeshOf(mount), MeshFile("horse"));
        EXPECT_EQ(SkeletonOf(mount), node->GetSecondSkeleton());
        const CDrwNodeBoneLink* seat = BoneLinkOf(mount);
        ASSERT_NE(seat, nullptr);
        EXPECT_EQ(seat->GetSkeletonInstance(), node->GetSkeleton());
        EXPECT_EQ(seat->GetJointIndex(), 3);
        EXPECT_EQ(mount->GetRenderMask(), CVisFigure::kBodyPass);

        // The head parts: the skinned one on the mount's skeleton under the mount, the plain one under the
        // figure; the body stays the mount.
        const std::vector<CDrwNode*> face = DrawingBelow(*node, "face");
        const std::vector<CDrwNode*> pad = DrawingBelow(*node, "pad");
        ASSERT_EQ(face.size(), humanAvatar ? 1u : 0u);
        ASSERT_EQ(pad.size(), humanAvatar ? 1u : 0u);
        if (humanAvatar) {
            EXPECT_EQ(face[0]->GetParent(), mount);
            EXPECT_EQ(SkeletonOf(face[0]), node->GetSecondSkeleton());
            // The skinned face can follow the mount's skeleton, the plain pad has none and goes
            // under the figure. Neither may take the place of the mount as the body.
            EXPECT_EQ(pad[0]->GetParent(), node);
            EXPECT_EQ(node->GetBody(), mount);
        }
    }
}

namespace {

// A placed entity that writes down the affect events it receives.
class VisAvAffectTarget : public VisTestPlaced {
public:
    VisAvAffectTarget() : VisTestPlaced(3, {44.0f, 0.0f, 40.0f}) {}
    // Returns 0 and loses no health, so the same target serves for all cases. The damage list is
    // copied because it belongs to the caller.
    float Hit(uint32_t attackerId, uint32_t flag, CGdDamageList& damage) override {
        hits.push_back({attackerId, flag, damage});
        return 0.0f;
    }
    struct SHit {
        uint32_t attacker;
        uint32_t flag;
        CGdDamageList damage;
    };
    std::vector<SHit> hits;
};

}  // namespace

TEST_F(VisAvatarTest, ARodShowsItsEffectAndItsStateByTheSpellsTargetSide) {
    MakeRoot(false);
    CGdFigure* caster = Place(kVisFigSkinned);
    CVisFigure* node = NodeOf(caster);
    CGdFigure* victim = Place(kVisFigSkinned, 2, 44.0f, 40.0f);
    ASSERT_TRUE(node && NodeOf(victim));
    combat.target.Ref = victim->GetRef();
    struct SCase {
        uint32_t spell;
        int32_t state;
        const char* effect;  // null: none
        bool towardsTarget;
    };
    // Spell 216 runs from the caster to the target's visual, any other stays on the caster.
    for (const SCase& c : {SCase{kVisAvRodSpell, 27, "rod.xml", true}, SCase{kVisAvBeamSpell, 29, "beam.xml", false},
                           SCase{kVisAvMuteSpell, 27, nullptr, false}}) {
        SCOPED_TRACE(c.spell);
        // The effects already there are noted first, since those of the unit's own list and of
        // earlier rods may still hang on the node. What is new afterwards was made by this job.
        std::vector<const CVisFXNode*> before;
        for (const CDrwNode* child : node->GetChildren())
            if (const auto* fx = dynamic_cast<const CVisFXNode*>(child)) before.push_back(fx);
        // The spell travels in the attack that the combat double reports for the chain, so it has
        // to be set before the job starts.
        combat.attack.SetRodSpell(c.spell);
        StartJob(*caster, CGdJob::JOB_ROD);
        // State 27 belongs to spells with target side 0 and state 29 to target side 1. The third
        // spell shows that the state is chosen even when there is no effect to play.
        EXPECT_EQ(node->GetAnimationState(), c.state);
        std::vector<const CVisFXNode*> made;
        for (const CDrwNode* child : node->GetChildren())
            if (const auto* fx = dynamic_cast<const CVisFXNode*>(child);
                fx && std::find(before.begin(), before.end(), fx) == before.end())
                made.push_back(fx);
        ASSERT_EQ(made.size(), c.effect ? 1u : 0u);
        if (!c.effect) continue;
        EXPECT_TRUE(Read(files, c.effect));
        EXPECT_EQ(made[0]->GetSourceEntity(), caster);
        EXPECT_EQ(made[0]->GetTargetEntity(), c.towardsTarget ? victim : caster);
        // Idle comes between the rods, so that the next one is a new job with its own state and
        // effect.
        StartJob(*caster, CGdJob::JOB_IDLE);
    }
}

TEST_F(VisAvatarTest, OnlyTheAvatarsResolveOfSpell397AffectsItsTarget) {
    MakeRoot(false);
    CGdPlayer* player = NewRpgPlayer(5800);
    DataOf(*player).heads[0] = kVisAvHead;
    auto* target = new VisAvAffectTarget;
    Admin().AddEntity(target);
    combat.target.Ref = target->GetRef();
    CVisAvatar* avatar = PlaceAvatar(*player);
    ASSERT_NE(avatar, nullptr);
    CGdFigure* warrior = Place(kVisFigSkinned);
    struct SCase {
        CGdFigure* caster;
        uint32_t spell;
        bool affects;
    };
    // Each of the first two rows misses one condition: a warrior with the right spell, then the
    // avatar with another spell. Just the last row has both. The target's log is emptied before
    // each, so a hit shows which row caused it.
    for (const SCase& c : {SCase{warrior, kVisAvAffectSpell, false}, SCase{avatar->GetFigure(), kVisAvMuteSpell, false},
                           SCase{avatar->GetFigure(), kVisAvAffectSpell, true}}) {
        target->hits.clear();
        // The spell is the last argument because the resolve reads it from the chain. Starting the
        // job is enough: the effect on the target happens during this call and without a frame.
        StartJob(*c.caster, CGdJob::JOB_CAST_RESOLVE, 10, 40, c.spell);
        ASSERT_EQ(target->hits.size(), c.affects ? 1u : 0u) << c.spell;
        if (!c.affects) continue;
        EXPECT_EQ(target->hits[0].attacker, c.caster->GetID());
        EXPECT_EQ(target->hits[0].flag, 5u);
        EXPECT_EQ(target->hits[0].damage, (CGdDamageList{{4, 800.0f}}));
        EXPECT_EQ(avatar->GetAnimationState(), 19) << "another figure is the target";
    }
}

TEST_F(VisAvatarTest, AWarCryShowsItsSpellsCastEffectForSevenTenthsOfTheJob) {
    MakeRoot(false);
    CGdFigure* figure = Place(kVisFigSkinned);
    CVisFigure* node = NodeOf(figure);
    ASSERT_NE(node, nullptr);
    const auto effects = [&] {
        std::vector<const CVisFxNodeBase*> found;
        for (const CDrwNode* child : node->GetChildren())
            if (const auto* fx = dynamic_cast<const CVisFxNodeBase*>(child)) found.push_back(fx);
        return found;
    };
    const size_t before = effects().size();
    // A spell without a cast effect adds nothing. It is tried first so that the later count cannot
    // hide an empty effect.
    node->OnWarCry(figure, kVisAvMuteSpell);
    EXPECT_EQ(effects().size(), before);
    node->OnWarCry(figure, kVisAvCrySpell);
    EXPECT_EQ(effects().size(), before + 1);
    EXPECT_TRUE(Read(files, "cry.xml"));

    // The war cry and the special casts play state 26 over the job and end the effect at 0.7 of it.
    for (int32_t type : {CGdJob::JOB_WAR_CRY, CGdJob::JOB_HIT_TARGET_MELEE_SPELL, CGdJob::JOB_SPECIAL_ABILITY_CAST}) {
        const size_t count = effects().size();
        StartJob(*figure, type, 10, 40, kVisAvCrySpell);
        EXPECT_EQ(node->GetAnimationState(), 26) << type;
        ASSERT_EQ(effects().size(), count + 1) << type;
        const CVisFxNodeBase* cry = effects().back();
        // The job lasts from step 10 to step 40, thus 30 steps of 0.1 s or 3 s, and 0.7 of that is
        // 2.1 s. The newest effect is the last child, which is why the list's end is looked at.
        EXPECT_NEAR(cry->GetEndTime() - cry->GetStartTime(), 30 * 0.1 * 0.7, 1e-4) << type;
        StartJob(*figure, CGdJob::JOB_IDLE);
    }
}

TEST_F(VisAvatarTest, ALootedFigureLeavesAChestOfItsOwnSizeInItsOwnersColour) {
    Write(CVisFigureBase::kLootChestMesh, VisFigMesh(false));
    CGdPlayer* owner = NewRpgPlayer(5900, 4);
    MakeRoot(false);
    CVisEffectNode::SetKeepEffectsCached(false);
    CGdFigure* figure = Place(kVisFigScaled, 2, 40.0f, 40.0f, owner->GetID());
    auto* loot = new CGdAspectLoot(*figure);  // owned by the figure
    // The slot holds a real item. This sets the case apart from the earlier loot test, whose
    // aspect was empty and was checked for its effect and render pass alone.
    ASSERT_TRUE(loot->AddLootSlot(0, CResItemSlot(CResItemSlot::TYPE_EQUIPMENT, kVisAvSword, CResGenericItemID(), 1)));
    CVisFigure* node = NodeOf(figure);
    ASSERT_NE(node, nullptr);
    figure->NotifyDied(1);

    const CDspMeshFile* chestFile = CVisManager::GetInstance()->GetMesh(CVisFigureBase::kLootChestMesh)->GetMeshFile();
    std::vector<const CDrwNode*> chests;
    for (const CDrwNode* child : node->GetChildren())
        if (MeshOf(child) == chestFile) chests.push_back(child);
    ASSERT_EQ(chests.size(), 1u);
    // The chest hangs below a figure of scale 4, so it needs 1 / 4 = 0.25 on its own diagonal to
    // come out in its normal size. Without it the chest of a large unit would be four times too
    // big.
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(chests[0]->GetLocalTransform().m[i][i], 0.25f) << "scale 4 undone";
    EXPECT_TRUE(Read(files, CVisFigureBase::kLootEffect));
    EXPECT_EQ(node->GetPlayerColor(), CVisManager::GetInstance()->GetTeamObjectColorData(4));
    EXPECT_EQ(static_cast<const CDrwMeshFileNode*>(node->GetBody())->GetDynamicData(), node->GetPlayerColor());
}

// Figure visuals listen to their figure (a shadow creature's also to its ability) and enter the scene's tree
// while they build their bodies, weapons and effects: a step failing after any of them leaves none behind.
TEST_F(VisFigureTest, FigureAndShadowCreatureVisualsTakeBackEveryRegistrationWhenALaterStepFails) {
    MakeRoot(false);
    CGdFigure* figure = Place(kVisFigSkinned);
    auto* ability = new CGdAbilityShadowCreature(*figure);
    figure->AddFlags(CGdFigure::FLAG_SHADOW_CREATURE);
    // Lists the places where such a visual can leave a trace: the figure's listeners, the
    // ability's listeners and the scene's tree. It is compared before and after a failed build, so
    // a new kind of registration has to be added here to be covered.
    const auto entries = [&] {
        VisRegistryEntries out;
        VisAddEntries(out, *figure);
        for (const auto& entry : ability->GetListeners().GetEntries()) out.push_back(entry.listener);
        VisAddEntries(out, root->GetScene()->GetDAQ());
        return out;
    };
    // When a constructor throws, the destructor of that object does not run; just its finished
    // bases and members are cleaned up. Each registration must therefore be undone by something
    // already complete at that point. The plain figure visual enters two places, the figure and
    // the scene, and the shadow creature adds its ability as a third.
    TestExpectEveryRegistrationTakenBack(
        [&] { std::unique_ptr<CVisFigure> node(new CVisFigure(root->GetScene(), figure, true)); }, entries,
        2);
    TestExpectEveryRegistrationTakenBack(
        [&] {
            std::unique_ptr<CVisShadowCreature> node(
                new CVisShadowCreature(root->GetScene(), figure, ability, true));
        },
        entries, 3);
}

TEST_F(VisAvatarTest, AnAvatarVisualTakesBackEveryRegistrationWhenALaterStepFails) {
    MakeRoot(false);
    CGdPlayer* player = NewRpgPlayer(5000);
    TestRPGData& data = DataOf(*player);
    data.heads[0] = kVisAvHead;
    Wear(data, 0, 6, kVisAvSword);
    CVisAvatar* placed = PlaceAvatar(*player);
    ASSERT_NE(placed, nullptr);
    CGdFigure* figure = placed->GetFigure();
    // The avatar's visual is built a second time for a figure that already has one, so the lists
    // are not empty at the start. They must be the same as before after every failure, and the
    // placed avatar's own entries must not be taken out with them.
    TestExpectEveryRegistrationTakenBack(
        [&] { std::unique_ptr<CVisAvatar> node(new CVisAvatar(root->GetScene(), figure)); },
        [&] {
            VisRegistryEntries entries;
            VisAddEntries(entries, *figure);
            // The RPG data is the avatar's extra place beside figure and scene. A pointer left
            // there would be called at the next level-up or change of equipment, after its visual
            // is gone.
            entries.insert(entries.end(), data.listeners.begin(), data.listeners.end());
            VisAddEntries(entries, root->GetScene()->GetDAQ());
            return entries;
        },
        3);
}

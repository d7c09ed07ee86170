/*
 * Places lever and gate objects in a world made of small test meshes, one animation and a table of
 * object records, and checks the CVisLever node that each object gets. Changes start at the
 * object's CGdAspectLever and reach the node from there: a new switch state starts the animation
 * and sound or restamps the fog grid, while enabling and disabling turns the highlight on and off.
 * The animation moves only when a test ticks the clock and updates the node. Tests make the root
 * before placing an object, so that registering the entity is what creates its node.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DrwAnimatedMeshFileNode.h"
#include "DrwMeshNode.h"
#include "FmtDrsFile.h"
#include "FmtResTableRecords.h"
#include "FmtSkaFile.h"
#include "GdAspectLever.h"
#include "GdAspectNPCTag.h"
#include "GdObject.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "SceDAQ.h"
#include "TestResDatabaseFixture.h"
#include "TrnFogOfWar.h"
#include "VisDialogState.h"
#include "VisLever.h"
#include "VisRegistrationKit.h"
#include "VisRootTestKit.h"

namespace {

// These ids link the records written in SetUp with the type that a test hands to Place, so both
// have to use the same one.
enum : uint32_t {
    kLever = 300,    // plain lever: "lever" playing "pull" (2 s), a "knob" extra, a switch sound
    kGate,           // gate: "gate" (4 × 3 × 4, a collision square) with a "bar" extra of the same shape
    kLostAnimation,  // plain lever whose animation file is missing
    kBigLever,       // plain lever of 3 × 1 × 3: large
};

class VisLeverTest : public VisRootTest {
protected:
    void SetUp() override {
        VisRootTest::SetUp();
        using E = FmtModelEntry;
        // The second number of an entry is its kind. Kind 1 gives the model with its optional
        // animation and kind 5 an extra mesh hung beneath it. The gate's record carries 0x2 where
        // the others have 0x1.
        const std::vector<std::string> objects = {
            VisTestObjectRecord(kLever, 0x1, 9,
                                {E{0, 1, 0, "lever", "pull"}, E{0, 5, 0, "knob", ""}, E{0, 2, 0, "knob", ""},
                                 E{0, 54, 0, "click.wav", ""}}),
            VisTestObjectRecord(kGate, 0x2, 9, {E{0, 1, 0, "gate", ""}, E{0, 5, 0, "bar", ""}}),
            VisTestObjectRecord(kLostAnimation, 0x1, 9, {E{0, 1, 0, "lever", "lost"}}),
            VisTestObjectRecord(kBigLever, 0x1, 9, {E{0, 1, 0, "big", ""}, E{0, 5, 0, "knob", ""}}),
        };
        Write("base/data/GameData.cff", FmtResWriteFile({ResChunk(9014, 2, objects)}));
        // The six numbers are the low and high corners of the mesh's box, and later checks rest on
        // them: the lever's top at 2 puts its indicator at 2.5, and the gate's top at 3 becomes 12
        // in the fog grid.
        Write("lever.drs", VisTestMesh({-0.5f, 0, -0.5f, 0.5f, 2, 0.5f}, true, false));
        Write("knob.drs", VisTestMesh({-0.1f, 0, -0.1f, 0.1f, 0.2f, 0.1f}, false, false));
        Write("gate.drs", VisTestMesh({-2, 0, -2, 2, 3, 2}, false, true));
        Write("bar.drs", VisTestMesh({-2, 0, -2, 2, 3, 2}, false, true));
        Write("big.drs", VisTestMesh({-1.5f, 0, -1.5f, 1.5f, 1, 1.5f}, false, false));
        FmtSka pull;
        // Two seconds make the phase move by 0.5 per second, the rate behind the numbers in the
        // switch test.
        pull.duration = 2.0f;
        pull.addressMode = 0;
        Write("pull.ska", FmtWriteSka(pull));
    }
    // A lever object with its aspect prepared before the visualisation hears of it.
    static CGdObject* Place(uint32_t type, int32_t state = 0, bool enabled = true,
                            const char* tag = nullptr) {
        auto* object = new CGdObject(type, CMatVector3(40.0f, 0.0f, 40.0f), 0.0f);
        auto* lever = static_cast<CGdAspectLever*>(object->GetAspect(CGdAspect::TYPE_LEVER));
        lever->SetSwitchState(state);
        if (!enabled) lever->Disable();
        if (tag) new CGdAspectNPCTag(*object, tag);
        // Registering comes last because the node is made here: state, enabling and tag must
        // already be set for its constructor to see them.
        CGdIdAdministration::GetInstance().AddEntity(object);
        return object;
    }
    // Dereferences the aspect without a check, so it is meant only for objects whose type has a
    // lever aspect.
    static CGdAspectLever& LeverOf(CGdObject* object) {
        return *static_cast<CGdAspectLever*>(object->GetAspect(CGdAspect::TYPE_LEVER));
    }
    // Gives null when the entity's node is of another class, so the tests assert on the result
    // before using it.
    static CVisLever* NodeOf(const CGdEntity* entity) {
        return dynamic_cast<CVisLever*>(CVisManager::FindEntityNode(entity));
    }
    // Takes a point in time and not a step: FrameAt 1.0 followed by FrameAt 1.5 advances the
    // animation by half a second.
    void FrameAt(CVisLever& node, double seconds) {
        Tick(seconds);
        node.Update(*view);
    }
    // Null means that no dialog indicator is shown, whether the node has no overlays at all or
    // only lacks this one.
    static CVisDialogState* Indicator(const CVisLever& node) {
        return node.GetOverlays() ? node.GetOverlays()->dialog : nullptr;
    }
    unsigned Occluder(float x, float z) {
        CTrnFogOfWar& grid = *root->GetTerrainFogOfWar();
        const float s = CGdIdAdministration::GetInstance().GetWorld()->GetHeightField().GetInvCellSizeX();
        // World coordinates times the inverse cell size, truncated, give the cell, and rows run
        // along z. The x value of the cell size serves both axes, so the cells have to be square.
        // The root must exist, as it owns the grid.
        return unsigned(grid.GetOccluders()[size_t(z * s) * grid.GetWidth() + size_t(x * s)]);
    }
};

}  // namespace

TEST_F(VisLeverTest, TheFactoryPrefersTheLeverAndTheModelHangsUnderIt) {
    MakeRoot();
    CGdObject* object = Place(kLever);
    CVisLever* node = NodeOf(object);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetVisualKind(), 9);
    EXPECT_FALSE(node->IsBlocking());
    EXPECT_FALSE(node->IsLarge());
    ASSERT_NE(dynamic_cast<CDrwAnimatedMeshFileNode*>(node->GetModel()), nullptr);
    EXPECT_TRUE(node->IsAnimated());
    EXPECT_FLOAT_EQ(node->GetAnimationLength(), 2.0f);
    // The kind-5 extra under the model; neither the decal kind nor the sound makes a mesh.
    ASSERT_EQ(node->GetModel()->GetChildren().size(), 1u);
    EXPECT_NE(node->GetFlags() & CDrwNode::FlagTrueVisibility, 0u);
    // A cell index of 0 or more means that the node has been entered in the scene's tree.
    EXPECT_GE(root->GetScene()->GetDAQ().FindCellIndex(node), 0);
    delete object;  // takes the node with it
    EXPECT_TRUE(CVisManager::GetInstance()->GetEntityNodes().empty());
}

TEST_F(VisLeverTest, TheSwitchPlaysTheAnimationBackwardsToStateOneAndForwardsBack) {
    MakeRoot();
    CVisLever* first = NodeOf(Place(kLever, 1));
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->GetPhase(), 0.0f);  // state 1 rests at the first frame

    CGdObject* object = Place(kLever, 0);
    CVisLever* node = NodeOf(object);
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->GetPhase(), 1.0f);  // state 0 at the last
    FrameAt(*node, 1.0);
    EXPECT_FLOAT_EQ(node->GetPhase(), 1.0f);  // at rest nothing moves

    LeverOf(object).SetSwitchState(1);  // at 1.0 s
    EXPECT_TRUE(node->IsAnimating());
    // Two levers have been placed by now, one in each state, so a single sound shows that taking
    // up an initial state is silent and only the switch is heard.
    ASSERT_EQ(sound.spheres.size(), 1u);
    EXPECT_EQ(sound.spheres[0].node, node);
    EXPECT_EQ(sound.spheres[0].file, "click.wav");
    EXPECT_EQ(sound.spheres[0].code, 0x66786678u);
    EXPECT_EQ(sound.spheres[0].maxDistance, 10.0f);
    EXPECT_EQ(sound.spheres[0].minDistance, 20.0f);
    EXPECT_EQ(sound.spheres[0].loops, 1);
    FrameAt(*node, 1.5);
    // Half a second of the two-second animation has run backwards from 1: 1 - 0.5 / 2 = 0.75.
    EXPECT_FLOAT_EQ(node->GetPhase(), 0.75f);
    node->Update(*view);  // the same frame again changes nothing
    EXPECT_FLOAT_EQ(node->GetPhase(), 0.75f);
    FrameAt(*node, 3.5);
    // By now 2.5 seconds have passed, which would give 1 - 1.25 = -0.25; the phase stops at 0 and
    // the animation ends.
    EXPECT_FLOAT_EQ(node->GetPhase(), 0.0f);
    EXPECT_FALSE(node->IsAnimating());

    LeverOf(object).SetSwitchState(0);  // at 3.5 s
    FrameAt(*node, 4.0);
    // Forwards again from 0, half a second gives 0.5 / 2 = 0.25. At 6.0 the sum would be 1.25 and
    // is held at 1.
    EXPECT_FLOAT_EQ(node->GetPhase(), 0.25f);
    FrameAt(*node, 6.0);
    EXPECT_FLOAT_EQ(node->GetPhase(), 1.0f);
    EXPECT_FALSE(node->IsAnimating());
    EXPECT_EQ(sound.spheres.size(), 2u);
}

TEST_F(VisLeverTest, AnEnabledLeverIsHighlightedUnlessItIsATablet) {
    MakeRoot();
    const CDspMaterialDynamicData* objectColour = CVisManager::GetInstance()->GetTeamObjectColorData(0);
    // The colour is read on the static extra (the animated model keeps its record unread).
    const auto highlighted = [&](const CVisLever& node) {
        const CDrwNode* model = node.GetModel();
        const auto* knob = static_cast<const CDrwMeshFileNode*>(model->GetChildren().front());
        const bool coloured = knob->GetDynamicData() == objectColour && knob->GetRenderMask() == 2u;
        EXPECT_EQ(coloured, model->GetRenderMask() == 2u);
        EXPECT_EQ(coloured, Indicator(node) != nullptr);
        return coloured;
    };
    CGdObject* object = Place(kLever, 0, false);
    CVisLever* node = NodeOf(object);
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(highlighted(*node));
    LeverOf(object).Enable();
    EXPECT_TRUE(highlighted(*node));
    EXPECT_EQ(Indicator(*node)->GetKind(), 0);
    // The indicator floats half a unit above the top of the model: 2 + 0.5.
    EXPECT_FLOAT_EQ(Indicator(*node)->GetLink()->GetOffset().y, 2.5f);  // the lever is 2 high
    LeverOf(object).Disable();
    EXPECT_FALSE(highlighted(*node));
    EXPECT_EQ(node->GetModel()->GetRenderMask(), 1u);

    // A tablet stays plain, also when it is enabled after its visual was made.
    for (bool enabled : {true, false}) {
        // The tag alone makes the difference, since the same type without it was highlighted
        // above. With `true` the constructor meets an enabled tablet; with `false` the later
        // Enable call is the one that must change nothing.
        CGdObject* tablet = Place(kLever, 0, enabled, "Old_TafelHack_3");
        CVisLever* plain = NodeOf(tablet);
        ASSERT_NE(plain, nullptr);
        EXPECT_TRUE(plain->IsTablet());
        LeverOf(tablet).Enable();
        EXPECT_FALSE(highlighted(*plain)) << enabled;
    }
}

TEST_F(VisLeverTest, AGateStampsItsShapeWhileClosedAndTakesItOutWhenOpenOrGone) {
    MakeRoot();
    // Switch state 1 is the closed gate, the one that blocks the way.
    CGdObject* gate = Place(kGate, 0);
    CVisLever* node = NodeOf(gate);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->IsBlocking());
    EXPECT_TRUE(node->IsLarge());
    EXPECT_EQ(node->GetModel()->GetRenderMask(), CVisLever::kLargePass);
    EXPECT_EQ(node->GetModel()->GetChildren().front()->GetRenderMask(), CVisLever::kLargePass);
    EXPECT_EQ(Indicator(*node), nullptr);      // a gate is never highlighted
    EXPECT_EQ(Occluder(40.0f, 40.0f), 0x80u);  // open: stamped flat
    LeverOf(gate).SetSwitchState(1);
    EXPECT_NE(gate->GetPathBlocked(), 0);
    // The 0x80 bit stays set in every reading here, and only the low bits carry the height: 3 × 4
    // = 12, so a closed gate reads 0x8C.
    EXPECT_EQ(Occluder(40.0f, 40.0f), 0x80u | 12u);  // 3 high in quarter units
    LeverOf(gate).SetSwitchState(0);
    EXPECT_EQ(gate->GetPathBlocked(), 0);
    EXPECT_EQ(Occluder(40.0f, 40.0f), 0x80u);
    delete gate;
    EXPECT_EQ(Occluder(40.0f, 40.0f), 0x80u);

    // This gate is closed from the start, so its stamp comes from building the node and not from a
    // switch. Deleting it while closed then tests that the node's end takes the height out, which
    // deleting the open gate above could not show.
    CGdObject* closed = Place(kGate, 1);
    ASSERT_NE(NodeOf(closed), nullptr);
    EXPECT_EQ(Occluder(40.0f, 40.0f), 0x80u | 12u);
    delete closed;
    EXPECT_EQ(Occluder(40.0f, 40.0f), 0x80u);
}

TEST_F(VisLeverTest, AMovedLeverKeepsTheScaleOfItsObject) {
    MakeRoot();
    CGdObject* object = Place(kLever);
    CVisLever* node = NodeOf(object);
    ASSERT_NE(node, nullptr);
    object->SetScale(2.0f);
    object->SetPosition({60.0f, 0.0f, 50.0f});
    // No frame is run here, so the world transform has to be brought up to date by hand before it
    // is read.
    node->UpdateWorldTransform();
    const CMatMatrix43& t = node->GetWorldTransform();
    EXPECT_FLOAT_EQ(t.t.x, 60.0f);
    EXPECT_FLOAT_EQ(t.t.z, 50.0f);
    // The rows of a plain rotation have length 1, so a length of 2 shows that the scale survived
    // the move.
    EXPECT_FLOAT_EQ(t.GetRow(0).Length(), 2.0f);
    EXPECT_FLOAT_EQ(t.GetRow(1).Length(), 2.0f);
}

TEST_F(VisLeverTest, AMissingAnimationIsReportedAndTheLeverRests) {
    MakeRoot();
    CGdObject* object = Place(kLostAnimation);
    CVisLever* node = NodeOf(object);
    ASSERT_NE(node, nullptr);
    // Asserted rather than expected, because calling back() on an empty list would be undefined.
    ASSERT_FALSE(boxes.Requests().empty());
    const std::string& text = boxes.Requests().back().text;
    EXPECT_NE(text.find("VisLever"), std::string::npos) << text;
    EXPECT_NE(text.find("71"), std::string::npos) << text;
    EXPECT_NE(text.find("CVisLever::CVisLever() animation lost.ska not found."), std::string::npos) << text;
    EXPECT_FALSE(node->IsAnimated());
    ASSERT_NE(node->GetModel(), nullptr);
    LeverOf(object).SetSwitchState(1);
    FrameAt(*node, 1.0);
    // The switch is accepted, but without an animation there is nothing to play, so the phase
    // stays at 0 after a second.
    EXPECT_FLOAT_EQ(node->GetPhase(), 0.0f);
}

TEST_F(VisLeverTest, ALargeLeverDrawsItsModelAndExtrasInTheLargePass) {
    MakeRoot();
    CVisLever* node = NodeOf(Place(kBigLever, 0, false));  // a highlight would take pass 2
    ASSERT_NE(node, nullptr);
    // A box of 3 × 1 × 3 counts as large, whereas the plain lever's 1 × 2 × 1 in the first test
    // does not.
    EXPECT_TRUE(node->IsLarge());
    EXPECT_EQ(node->GetModel()->GetChildren().front()->GetRenderMask(), CVisLever::kLargePass);
}

// A lever visual listens to its object and enters the scene's tree while it builds its models and stamps
// the fog: a step failing after either leaves neither behind.
TEST_F(VisLeverTest, ALeverVisualTakesBackEveryRegistrationWhenALaterStepFails) {
    // Both kinds are run because they do different work while being built: the plain lever loads
    // an animation, and the gate stamps the fog grid.
    for (const bool blocking : {false, true}) {
        SCOPED_TRACE(blocking);
        CVisMain& vis = MakeRoot();
        CGdObject* object = Place(blocking ? kGate : kLever);
        TestExpectEveryRegistrationTakenBack(
            [&] { std::unique_ptr<CVisLever> node(new CVisLever(vis.GetScene(), object, 0, blocking)); },
            VisEntityAndTree(*object, vis.GetScene()->GetDAQ()),
            2);
    }
}

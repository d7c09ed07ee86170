/*
 * Checks how the visuals of portals and travel stones open views in the fog of war and show their
 * effects. The fixture writes a small object table and two mesh files, builds an editor root with
 * or without a local player, and places objects whose visuals are then found through CVisManager.
 * Tests drive the game aspects with Enable, Disable or Claim and read the result from the fog's
 * revealers, which are grouped by viewer id. The two kinds differ in lifetime: a portal's view
 * ends when it closes or its object is deleted, while a claimed stone's view outlasts both its
 * object and its visual.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "FmtDrsFile.h"
#include "FmtResTableRecords.h"
#include "GdAspectPortal.h"
#include "GdObject.h"
#include "GdPlayer.h"
#include "GdPlayerTestKit.h"
#include "TestResDatabaseFixture.h"
#include "VisFOW.h"
#include "VisLever.h"
#include "VisPortal.h"
#include "VisRegistrationKit.h"
#include "VisRootTestKit.h"
#include "VisTravelStone.h"

namespace {

enum : uint32_t {
    kPortal = 400,  // portal with "arch" and the portal effect "Effect_Gate.xml"
    kBarePortal,    // portal whose kind-43 entry is no effect file
    kStone,         // travel stone with "stone" and the effect "Effect_Stone.xml"
    kLeverPortal,   // lever, portal and travel stone at once
    kStonePortal,   // travel stone and portal
};

class VisPortalTest : public VisRootTest {
protected:
    void SetUp() override {
        VisRootTest::SetUp();
        using E = FmtModelEntry;
        // The second argument holds the aspect bits: 0x1 lever, 0x4 portal, 0x20 travel stone. So
        // 0x25 carries all three and 0x24 is travel stone plus portal. In the entries, kind 1
        // names the model and kind 43 the effect.
        const std::vector<std::string> objects = {
            VisTestObjectRecord(kPortal, 0x4, 0,
                                {E{0, 1, 0, "arch", ""}, E{0, 43, 0, "Effect_Gate.xml", ""}}),
            VisTestObjectRecord(kBarePortal, 0x4, 0, {E{0, 1, 0, "arch", ""}, E{0, 43, 0, "gate_glow", ""}}),
            VisTestObjectRecord(kStone, 0x20, 0,
                                {E{0, 1, 0, "stone", ""}, E{0, 43, 0, "Effect_Stone.xml", ""}}),
            VisTestObjectRecord(kLeverPortal, 0x25, 0, {E{0, 1, 0, "arch", ""}}),
            VisTestObjectRecord(kStonePortal, 0x24, 0, {E{0, 1, 0, "stone", ""}}),
        };
        Write("base/data/GameData.cff", FmtResWriteFile({ResChunk(9014, 2, objects)}));
        // One mesh with nothing set but its bounding box is enough for these tests, so both model
        // names get the same bytes.
        FmtMeshFile mesh;
        mesh.box = {-1, 0, -1, 1, 2, 1};
        const std::string bytes = FmtWriteCnkTree({{"CDspMeshFile", FmtMeshFileBlob(mesh), 0, {}}});
        Write("arch.drs", bytes);
        Write("stone.drs", bytes);
    }
    // The root goes first because its visuals hold the player by raw pointer and are registered
    // with it as listeners.
    void TearDown() override {
        VisRootTest::TearDown();
        player.reset();
    }
    // An editor root whose logic type names a local player, or none.
    void MakeRoot(bool withPlayer) {
        // The player has to exist before the root is made, as the root receives its pointer;
        // without one that pointer is null.
        if (withPlayer) {
            const std::string record = MapPlayerRecord().substr(8);  // after category and sub-category
            CBaseMemoryStreamInput in(record.data(), uint32_t(record.size()), false);
            player = std::make_unique<CGdPlayer>(in, 1, nullptr);
        }
        VisRootTest::MakeRoot(true, player.get());
    }
    // Tests that place several objects pass different x values, which lets a viewer be matched to
    // its object by position.
    static CGdObject* Place(uint32_t type, float x = 40.0f, float z = 40.0f) {
        return CreateObject(static_cast<uint16_t>(type), CMatVector3(x, 0.0f, z), 0.0f);
    }
    // The aspect is dereferenced unchecked, so the object's type must carry the portal bit;
    // StoneOf needs the travel stone bit in the same way.
    static CGdAspectPortal& PortalOf(CGdObject* object) {
        return *static_cast<CGdAspectPortal*>(object->GetAspect(CGdAspect::TYPE_PORTAL));
    }
    static CGdAspectTravelStone& StoneOf(CGdObject* object) {
        return *static_cast<CGdAspectTravelStone*>(object->GetAspect(CGdAspect::TYPE_TRAVEL_STONE));
    }
    // Null means that the fog has no entry at all under this key, which differs from an empty
    // list. The tests ask again after each change instead of keeping the pointer.
    const std::vector<CTrnFogOfWar::SViewer>* Viewers(int32_t key) const {
        const auto& all = root->GetFogOfWar()->GetRevealers();
        const auto it = all.find(key);
        return it == all.end() ? nullptr : &it->second;
    }
    // World x of a viewer (the fog keeps grid cells).
    static float WorldX(const CTrnFogOfWar::SViewer& viewer) {
        // Dividing by the inverse cell size multiplies by the cell size: with an inverse of 0.5,
        // grid position 20 is world x 40.
        return viewer.x / CGdIdAdministration::GetInstance().GetWorld()->GetHeightField().GetInvCellSizeX();
    }

    std::unique_ptr<CGdPlayer> player;
};

}  // namespace

TEST_F(VisPortalTest, TheLeverComesBeforeTheTravelStoneAndTheTravelStoneBeforeThePortal) {
    MakeRoot(false);
    // dynamic_cast gives null both for an absent node and for one of another class, so each check
    // covers that a visual exists and that its class is the expected one.
    EXPECT_NE(dynamic_cast<CVisLever*>(CVisManager::FindEntityNode(Place(kLeverPortal))), nullptr);
    EXPECT_NE(dynamic_cast<CVisTravelStone*>(CVisManager::FindEntityNode(Place(kStonePortal, 60.0f))),
              nullptr);
    EXPECT_NE(dynamic_cast<CVisPortal*>(CVisManager::FindEntityNode(Place(kPortal, 80.0f))), nullptr);
}

TEST_F(VisPortalTest, EachOpeningTakesTheNextViewerIdAndShowsThePortalEffect) {
    MakeRoot(false);
    // The opening count is static and goes on across tests in the same process, so ids are
    // expected relative to its value before the first portal is placed.
    const int32_t base = CVisPortal::kViewerIdBase + CVisPortal::GetOpeningCount();
    CGdObject* first = Place(kPortal, 40.0f);
    CGdObject* second = Place(kPortal, 80.0f);
    auto* a = dynamic_cast<CVisPortal*>(CVisManager::FindEntityNode(first));
    auto* b = dynamic_cast<CVisPortal*>(CVisManager::FindEntityNode(second));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Placing a portal already opens it, without a call to Enable.
    EXPECT_EQ(a->GetViewerId(), base + 1);
    EXPECT_EQ(b->GetViewerId(), base + 2);
    ASSERT_NE(Viewers(base + 1), nullptr);
    ASSERT_EQ(Viewers(base + 1)->size(), 1u);
    EXPECT_FLOAT_EQ(WorldX(Viewers(base + 1)->front()), 40.0f);
    EXPECT_EQ(Viewers(base + 1)->front().radius, 10.0f);
    EXPECT_EQ(Viewers(base + 1)->front().eyeHeight, 20.0f);
    ASSERT_NE(a->GetPortalEffect(), nullptr);
    EXPECT_EQ(a->GetPortalEffect()->GetParent(), a);
    EXPECT_EQ(files.reads.back(), "Effect_Gate.xml");

    PortalOf(first).Disable();
    EXPECT_EQ(Viewers(base + 1), nullptr);
    EXPECT_EQ(a->GetPortalEffect(), nullptr);
    EXPECT_EQ(a->GetViewerId(), base + 1);  // kept after closing
    // The child count is taken after the effect has gone, so a second Close that removed another
    // child would show.
    const size_t children = a->GetChildren().size();
    a->Close();  // already closed: nothing more goes
    EXPECT_EQ(a->GetChildren().size(), children);
    EXPECT_NE(Viewers(base + 2), nullptr);

    PortalOf(first).Enable();
    // Opening again draws a new id, base + 3, since base + 2 went to the second portal; the old
    // base + 1 is not reused.
    EXPECT_EQ(a->GetViewerId(), base + 3);
    EXPECT_NE(Viewers(base + 3), nullptr);
    EXPECT_NE(a->GetPortalEffect(), nullptr);

    delete second;  // its view goes with it
    EXPECT_EQ(Viewers(base + 2), nullptr);
}

TEST_F(VisPortalTest, APortalWithoutAnEffectFileStillOpensAView) {
    MakeRoot(false);
    auto* node = dynamic_cast<CVisPortal*>(CVisManager::FindEntityNode(Place(kBarePortal)));
    ASSERT_NE(node, nullptr);
    // The entry "gate_glow" yields no effect node, yet the view must open all the same.
    EXPECT_EQ(node->GetPortalEffect(), nullptr);
    EXPECT_NE(Viewers(node->GetViewerId()), nullptr);
}

TEST_F(VisPortalTest, ClaimedStonesShareViewerZeroAndKeepTheirViewsAfterTheirVisuals) {
    MakeRoot(true);
    // Claimed before its visual was made: the visual opens the view itself.
    auto* early = new CGdObject(kStone, CMatVector3(20.0f, 0.0f, 20.0f), 0.0f);
    static_cast<CGdAspectTravelStone*>(early->GetAspect(CGdAspect::TYPE_TRAVEL_STONE))->Claim(nullptr);
    CGdIdAdministration::GetInstance().AddEntity(early);
    ASSERT_NE(Viewers(0), nullptr);
    EXPECT_EQ(Viewers(0)->size(), 1u);

    CGdObject* stone = Place(kStone, 60.0f);
    auto* node = dynamic_cast<CVisTravelStone*>(CVisManager::FindEntityNode(stone));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetLocalPlayer(), player.get());
    // An unclaimed stone adds no view, so the early stone's is still the only one.
    EXPECT_EQ(Viewers(0)->size(), 1u);
    const size_t children = node->GetChildren().size();
    // The claim reaches the visual through the aspect, and its view joins the list under key 0
    // behind the early stone's.
    StoneOf(stone).Claim(player.get());
    ASSERT_EQ(Viewers(0)->size(), 2u);
    EXPECT_FLOAT_EQ(WorldX(Viewers(0)->back()), 60.0f);
    EXPECT_EQ(node->GetChildren().size(), children + 1);  // the stone's effect
    EXPECT_EQ(files.reads.back(), "Effect_Stone.xml");

    node->Claimed(player.get(), early);  // another stone's claim is not this one's
    EXPECT_EQ(Viewers(0)->size(), 2u);
    delete stone;
    delete early;
    // Deleting both objects leaves both views, unlike a deleted portal, whose view goes too.
    EXPECT_EQ(Viewers(0)->size(), 2u);
}

TEST_F(VisPortalTest, WithoutALocalPlayerAStoneIsAPlainObjectVisual) {
    MakeRoot(false);
    CGdObject* stone = Place(kStone);
    auto* node = dynamic_cast<CVisTravelStone*>(CVisManager::FindEntityNode(stone));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetLocalPlayer(), nullptr);
    // The claim is made through the aspect and then passed to the visual directly; neither way may
    // create an entry under key 0.
    StoneOf(stone).Claim(nullptr);
    node->Claimed(nullptr, stone);
    EXPECT_EQ(Viewers(0), nullptr);
}

TEST_F(VisPortalTest, AStoneForgetsItsPlayerWhenThePlayerGoes) {
    MakeRoot(true);
    // Counted before the stone is placed, so the difference of one is the stone's visual alone.
    const size_t listeners = player->GetPlayerListeners().Size();
    auto* node = dynamic_cast<CVisTravelStone*>(CVisManager::FindEntityNode(Place(kStone)));
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(player->GetPlayerListeners().Size(), listeners + 1);
    // The player goes while the visual is still alive, the reverse of the usual order; the reset
    // in TearDown then finds nothing to delete.
    player.reset();
    EXPECT_EQ(node->GetLocalPlayer(), nullptr);
    // The root goes later; the stone's visual no longer reaches for the player (the sanitizer would see it).
}

// A travel stone's visual listens to its object and the local player and enters the scene's tree while it
// builds its models and shows a claim: a step failing after any of them leaves none behind.
TEST_F(VisPortalTest, ATravelStoneVisualTakesBackEveryRegistrationWhenALaterStepFails) {
    MakeRoot(true);
    CGdObject* stone = Place(kStone, 60.0f);
    // The first function builds and drops a second visual for the stone; the other collects the
    // listener entries of the stone, the player and the scene's tree for comparison. When a
    // constructor throws, the destructor of that class does not run, so registrations made up to
    // then have to be undone some other way.
    TestExpectEveryRegistrationTakenBack(
        [&] {
            std::unique_ptr<CVisTravelStone> node(new CVisTravelStone(
                root->GetScene(), stone, true, root->GetTerrain(), root->GetTreeWind(), true));
        },
        [&] {
            VisRegistryEntries entries;
            VisAddEntries(entries, *stone);
            VisAddEntries(entries, *player);
            VisAddEntries(entries, root->GetScene()->GetDAQ());
            return entries;
        },
        3);
}

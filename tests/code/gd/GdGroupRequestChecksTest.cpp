#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GdAspectLever.h"
#include "GdAspectLoot.h"
#include "GdEntityQuadTree.h"
#include "GdFigureTestKit.h"
#include "GdGameServices.h"
#include "GdGroupRequestChecks.h"

namespace {
class ThreatJobs : public RecordingJobs {
public:
    bool IsSpotSafe(const CMatVector2&, uint32_t) override { return !threatened; }
    bool threatened = false;
};

class NoSpellOrder : public IGdResMain {
public:
    uint32_t SpellGetOrderValue(uint32_t) const override { return 0; }
};

constexpr float kLeverX = 30.0f, kLeverZ = 30.0f;
constexpr float kLootX = 30.0f, kLootZ = 50.0f;
}  // namespace

// A player, one walking and one flying figure of it, a lever and a loot crate; everyone far apart to begin.
class GroupRequestTest : public FigureTest {
protected:
    void SetUp() override {
        FigureTest::SetUp();
        IGdJobs::Set(&threats);
        IGdResMain::Set(&spellOrder);
        CGdEntityQuadTree::CreateInstance(64, 64);
        player = NewPlayer(1)->GetID();
        walker = NewFigure(kWorkerUnit, 2, player);
        flyer = NewFigure(kWorkerUnit, 2, player);
        flyer->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
        Place(walker, 2, 2);
        Place(flyer, 2, 4);
        lever = Add(new TestPlaced(CGdEntity::CATEGORY_OBJECT, CMatVector3(kLeverX, 0, kLeverZ)));
        leverAspect = new CGdAspectLever(*lever, 0);
        crate = Add(new TestPlaced(CGdEntity::CATEGORY_OBJECT, CMatVector3(kLootX, 0, kLootZ)));
        loot = new CGdAspectLoot(*crate);
    }
    void TearDown() override {
        Admin().Clear();
        IGdResMain::Set(nullptr);
        FigureTest::TearDown();
    }
    template <class T>
    T* Add(T* entity) {
        Admin().AddEntity(entity);
        return entity;
    }
    static void Place(CGdFigure* figure, float x, float z) { figure->SetWorldPosition(CMatVector3(x, 0, z)); }
    uint32_t Lever(const std::vector<uint32_t>& group) { return CheckCmdGroupSwitchLeverRequest(player, group, lever->GetID()); }
    uint32_t Loot(const std::vector<uint32_t>& group) { return CheckCmdGroupLootRequest(player, group, crate->GetID()); }

    ThreatJobs threats;
    NoSpellOrder spellOrder;
    uint32_t player = 0;
    CGdFigure* walker = nullptr;
    CGdFigure* flyer = nullptr;
    TestPlaced* lever = nullptr;
    CGdAspectLever* leverAspect = nullptr;
    TestPlaced* crate = nullptr;
    CGdAspectLoot* loot = nullptr;
};

TEST_F(GroupRequestTest, SwitchLever) {
    const uint32_t w = walker->GetID(), f = flyer->GetID();
    // Nobody near the lever.
    EXPECT_EQ(Lever({w}), 3u);
    EXPECT_EQ(Lever({}), 1u);
    EXPECT_EQ(Lever({f, 9999}), 1u) << "flyers alone are refused; missing members are ignored";
    EXPECT_EQ(Lever({f, w}), 3u);
    // A flyer standing at the lever does not count.
    Place(flyer, kLeverX + 1, kLeverZ);
    EXPECT_EQ(Lever({f}), 1u);
    // A walker of the player within reach: act at once; further than 5 but within 10: send.
    Place(walker, kLeverX + 3, kLeverZ);
    EXPECT_EQ(Lever({f}), 2u);
    threats.threatened = true;
    EXPECT_EQ(Lever({w}), 1u);
    threats.threatened = false;
    Place(walker, kLeverX + 8, kLeverZ);
    EXPECT_EQ(Lever({w}), 3u);
    EXPECT_EQ(Lever({}), 1u);
    // A dead walker is nobody.
    walker->AddFlags(CGdFigure::FLAG_DEAD);
    EXPECT_EQ(Lever({f}), 1u);
    walker->ClearFlags(CGdFigure::FLAG_DEAD);

    // A disabled or missing lever: send unless the group is empty or flies entirely, threats or not.
    Place(walker, kLeverX + 1, kLeverZ);
    leverAspect->Disable();
    threats.threatened = true;
    EXPECT_EQ(Lever({w}), 3u);
    EXPECT_EQ(Lever({f}), 1u);
    EXPECT_EQ(CheckCmdGroupSwitchLeverRequest(player, {w}, 4242), 3u);
}

TEST_F(GroupRequestTest, Loot) {
    const uint32_t w = walker->GetID(), f = flyer->GetID();
    EXPECT_EQ(Loot({f}), 3u) << "flyers may loot";
    EXPECT_EQ(Loot({}), 1u);
    // A flyer 4.9 away in a straight line stands at the target.
    Place(flyer, kLootX + 4.9f, kLootZ);
    EXPECT_EQ(Loot({w}), 2u);
    EXPECT_TRUE(paths.rangeAsked.empty()) << "a flyer's distance is a straight line";
    Place(flyer, 2, 4);
    Place(walker, kLootX, kLootZ + 4);
    EXPECT_EQ(Loot({w}), 2u);
    ASSERT_FALSE(paths.rangeAsked.empty());
    EXPECT_EQ(paths.rangeAsked.back().first, 0.0f);
    EXPECT_EQ(paths.rangeAsked.back().second, 5.0f);

    // A threat refuses, unless a member of the group is invisible.
    threats.threatened = true;
    EXPECT_EQ(Loot({w}), 1u);
    TestPlaced* invisibility = Add(new TestPlaced(CGdEntity::CATEGORY_SPELL, CMatVector3(0, 0, 0)));
    flyer->AddSpellLink(invisibility->GetID(), 449);
    EXPECT_EQ(Loot({w, f}), 2u);
    threats.threatened = false;

    // Being looted by another player: nobody near is looked at.
    loot->SetCurrentLooter(player + 1000);
    EXPECT_EQ(Loot({w}), 3u);
    EXPECT_EQ(Loot({}), 1u);
    loot->SetCurrentLooter(player);
    EXPECT_EQ(Loot({w}), 2u);
}

TEST_F(GroupRequestTest, LootOnlyFromObjectsAndDeadFigures) {
    CGdFigure* body = NewFigure(kWorkerUnit, 2, 0);
    Place(body, kLeverX, kLeverZ);
    new CGdAspectLoot(*body);
    Place(walker, kLeverX + 1, kLeverZ);
    const uint32_t w = walker->GetID();
    EXPECT_EQ(CheckCmdGroupLootRequest(player, {w}, body->GetID()), 3u) << "a living figure is no loot target";
    body->AddFlags(CGdFigure::FLAG_DEAD);
    EXPECT_EQ(CheckCmdGroupLootRequest(player, {w}, body->GetID()), 2u);
}

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "BaseTimer.h"
#include "DspShaderTestKit.h"
#include "EdRenderFilter.h"
#include "GdAbilityShadowCreature.h"
#include "GdFigureTestKit.h"
#include "SignalHandler.h"
#include "TestMessageBox.h"
#include "VisMainTestKit.h"
#include "VisShadowCreature.h"
#include "VisTestClock.h"
#include "VisTime.h"

namespace {

// An editor map with one placed entity of every category that has a node row, the filter and the hub.
class EdRenderFilterTest : public ::testing::Test {
protected:
    EdRenderFilterTest() {
        CBaseTimer::GetInstance().SetFixedDelta(0.04f);
        VisRegisterTestRows();
        logic = std::make_unique<VisTestLogType>(&trigger, true);
        for (uint32_t category : kCategories)
            entities[category] = VisNewPlaced(category, 10.0f + category, 10.0f);
        vis = std::make_unique<CVisMain>(logic.get(), nullptr, nullptr, nullptr, nullptr);
        QObject::connect(&CSignalHandler::GetInstance(), &CSignalHandler::SigRenderFilterChanged,
                         [this](u32 filter) { announced.push_back(filter); });
    }
    ~EdRenderFilterTest() override {
        CEdRenderFilter::DestroyTheInstance();
        CSignalHandler::DestroyTheInstance();
        vis.reset();
        logic.reset();
        CBaseTimer::DestroyTheInstance();
    }
    static bool Shown(const CGdEntity* entity) {
        const auto& nodes = CVisManager::GetInstance()->GetEntityNodes();
        const auto it = nodes.find({entity->GetCategory(), entity->GetSubCategory(), entity->GetID()});
        EXPECT_NE(it, nodes.end());
        return it != nodes.end() && it->second->IsVisible();
    }
    // The categories whose entity is hidden now.
    std::vector<uint32_t> Hidden() const {
        std::vector<uint32_t> hidden;
        for (const auto& [category, entity] : entities)
            if (!Shown(entity)) hidden.push_back(category);
        return hidden;
    }

    static constexpr uint32_t kCategories[] = {1, 2, 3, 5, 13, 15, 17, 18, 19, 20, 21, 22};
    CVisTestClock clock;
    CTestRecordingDisplay display{0x300, 0x300};
    TestMessageBoxRecorder boxes;
    VisWorldGuard guard;
    VisTestTrigger trigger;
    std::unique_ptr<VisTestLogType> logic;
    std::map<uint32_t, VisTestPlaced*> entities;
    std::unique_ptr<CVisMain> vis;
    std::vector<u32> announced;
};

TEST_F(EdRenderFilterTest, EachEntityBitHidesItsCategoriesAndShowsThemAgain) {
    CEdRenderFilter& filter = CEdRenderFilter::GetInstance();
    EXPECT_EQ(filter.GetFilter(), 0u);
    struct SCase {
        uint32_t bit;
        std::vector<uint32_t> hidden;
    };
    const SCase cases[] = {
        {CEdRenderFilter::Objects, {3}},    {CEdRenderFilter::Resources, {5}},
        {CEdRenderFilter::Units, {1}},      {CEdRenderFilter::Buildings, {2}},
        {CEdRenderFilter::Water, {13}},     {CEdRenderFilter::Zones, {17, 18, 20, 21, 22}},
        {CEdRenderFilter::Blockbits, {}},   {CEdRenderFilter::Grass, {}},
        {CEdRenderFilter::CameraLines, {}}, {CEdRenderFilter::AviaticHeightmap, {}},
    };
    for (const SCase& c : cases) {
        announced.clear();
        filter.SetFilter(c.bit, true);
        EXPECT_EQ(Hidden(), c.hidden) << c.bit;
        EXPECT_EQ(announced, std::vector<u32>{c.bit});
        filter.SetFilter(c.bit, false);
        EXPECT_TRUE(Hidden().empty()) << c.bit;
        EXPECT_EQ(filter.GetFilter(), 0u);
    }

    // Bits add up; projectiles (15) and portal points (19) are never hidden.
    filter.SetFilter(CEdRenderFilter::Units, true);
    filter.SetFilter(CEdRenderFilter::Zones, true);
    EXPECT_EQ(announced.back(), u32(CEdRenderFilter::Units | CEdRenderFilter::Zones));
    EXPECT_TRUE(filter.IsHidden(*entities[22]));
    EXPECT_FALSE(filter.IsHidden(*entities[19]));
    EXPECT_EQ(Hidden(), (std::vector<uint32_t>{1, 17, 18, 20, 21, 22}));
}

TEST_F(EdRenderFilterTest, SetAllReplacesTheBitsAndToggleInvertsAllOfThem) {
    CEdRenderFilter& filter = CEdRenderFilter::GetInstance();
    filter.SetFilter(CEdRenderFilter::Objects, true);
    filter.SetAll(CEdRenderFilter::Buildings | CEdRenderFilter::Water | CEdRenderFilter::AviaticHeightmap);
    EXPECT_EQ(filter.GetFilter(), 8u | 16u | 512u);
    EXPECT_EQ(Hidden(), (std::vector<uint32_t>{2, 13}));
    EXPECT_EQ(announced.back(), 8u | 16u | 512u);

    filter.Toggle();
    EXPECT_EQ(filter.GetFilter(), ~(8u | 16u | 512u));
    EXPECT_EQ(Hidden(), (std::vector<uint32_t>{1, 3, 5, 17, 18, 20, 21, 22}));
    EXPECT_EQ(announced.back(), ~(8u | 16u | 512u));

    filter.SetAll(0);
    filter.Toggle();
    EXPECT_EQ(filter.GetFilter(), 0xFFFFFFFFu);
    EXPECT_EQ(Hidden(), (std::vector<uint32_t>{1, 2, 3, 5, 13, 17, 18, 20, 21, 22}));
    filter.Toggle();
    EXPECT_TRUE(Hidden().empty());
}

TEST_F(EdRenderFilterTest, AnEntityCreatedWhileItsKindIsHiddenGetsAHiddenNode) {
    CEdRenderFilter& filter = CEdRenderFilter::GetInstance();
    filter.SetFilter(CEdRenderFilter::Units, true);
    VisTestPlaced* unit = VisNewPlaced(1, 40.0f, 40.0f);
    VisTestPlaced* house = VisNewPlaced(2, 50.0f, 50.0f);
    EXPECT_TRUE(Shown(unit));  // the node exists before the hub tells of the new entity
    CSignalHandler::GetInstance().EmitEntityCreated(unit);
    CSignalHandler::GetInstance().EmitEntityCreated(house);
    EXPECT_FALSE(Shown(unit));
    EXPECT_TRUE(Shown(house));
    // An entity that undo or redo brings back is hidden as well.
    VisTestPlaced* again = VisNewPlaced(1, 60.0f, 60.0f);
    CSignalHandler::GetInstance().EmitEntityRecreated(again);
    EXPECT_FALSE(Shown(again));
    // A null entity changes nothing.
    CSignalHandler::GetInstance().EmitEntityCreated(nullptr);
    CSignalHandler::GetInstance().EmitEntityRecreated(nullptr);
}

// A shadow creature's visual sets its node flag from its fade each frame: hidden by the filter it stays
// hidden over frames, and shown again it is drawn as its own fade says.
class EdRenderFilterShadowCreatureTest : public FigureTest {
protected:
    void TearDown() override {
        CEdRenderFilter::DestroyTheInstance();
        CSignalHandler::DestroyTheInstance();
        root.reset();
        logic.reset();
        CVisManager::DestroyInstance();
        CVisTime::DestroyInstance();
        FigureTest::TearDown();
    }
    // Frames of 0.1 s, longer than the 0.15 s fade after two.
    void Frames(CVisShadowCreature& node, int count) {
        for (int i = 0; i < count; ++i) {
            CBaseTimer::GetInstance().Update();
            seconds += 0.1;
            CVisTime::GetInstance()->Update(seconds, 0, 0.0, 10.0f);
            node.Update(*view);
        }
    }

    // The root and the node of a creature hiding in the shadows: the local player's own, or one of another
    // team that the local player may not see.
    CVisShadowCreature* HidingCreature(bool own) {
        CBaseTimer::DestroyTheInstance();
        CBaseTimer::GetInstance().SetFixedDelta(0.1f);
        logic = std::make_unique<VisTestLogType>(&trigger, true);
        CGdIdAdministration::GetInstance().SetState(CGdIdAdministration::STATE_EDITOR);
        if (!CVisTime::GetInstance()) CVisTime::CreateInstance(false);
        logic->localPlayer = NewPlayer(3);
        CGdFigure* figure = NewFigure(kWarriorUnit, 2, (own ? logic->localPlayer : NewPlayer(4))->GetID());
        new CGdAbilityShadowCreature(*figure);
        figure->AddFlags(CGdFigure::FLAG_SHADOW_CREATURE);
        root = std::make_unique<CVisMain>(logic.get(), nullptr, nullptr, nullptr, nullptr);
        view = display.display->CreateView("Vis", -1, 0);
        const auto& nodes = CVisManager::GetInstance()->GetEntityNodes();
        const auto it = nodes.find({figure->GetCategory(), figure->GetSubCategory(), figure->GetID()});
        return it == nodes.end() ? nullptr : dynamic_cast<CVisShadowCreature*>(it->second);
    }

    CVisTestClock testClock;
    VisTestTrigger trigger;
    CTestRecordingDisplay display{0x300, 0x300};
    std::unique_ptr<VisTestLogType> logic;
    std::unique_ptr<CVisMain> root;
    CDspView* view = nullptr;
    double seconds = 0.0;
};

TEST_F(EdRenderFilterShadowCreatureTest, HidingUnitsHidesAShadowCreatureUntilUnitsAreShown) {
    // The local player's own creature: shown although it hides in the shadows.
    CVisShadowCreature* node = HidingCreature(true);
    ASSERT_NE(node, nullptr);
    Frames(*node, 3);
    ASSERT_TRUE(node->IsVisible());

    CEdRenderFilter& filter = CEdRenderFilter::GetInstance();
    filter.SetFilter(CEdRenderFilter::Units, true);
    EXPECT_FALSE(node->IsVisible());
    Frames(*node, 3);
    EXPECT_FALSE(node->IsVisible());
    filter.SetFilter(CEdRenderFilter::Units, false);
    Frames(*node, 3);
    EXPECT_TRUE(node->IsVisible());
}

// Units shown again, a creature the local player may not see keeps its own fade: it stays undrawn.
TEST_F(EdRenderFilterShadowCreatureTest, ShowingUnitsAgainLeavesAnUnseenShadowCreatureFadedOut) {
    CVisShadowCreature* node = HidingCreature(false);
    ASSERT_NE(node, nullptr);
    Frames(*node, 3);
    ASSERT_FALSE(node->IsVisible());

    CEdRenderFilter& filter = CEdRenderFilter::GetInstance();
    filter.SetFilter(CEdRenderFilter::Units, true);
    Frames(*node, 3);
    EXPECT_FALSE(node->IsVisible());
    filter.SetFilter(CEdRenderFilter::Units, false);
    Frames(*node, 3);
    EXPECT_FALSE(node->IsVisible());
    EXPECT_LE(node->GetValue(), CVisShadowCreature::kDrawnLimit);
}

}  // namespace

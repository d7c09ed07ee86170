#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "DspBaseTexturesDX9.h"
#include "DspDeviceRecorder.h"
#include "DspShaderTestKit.h"
#include "DspTexture.h"
#include "GdAspectCollision.h"
#include "GdEntityQuadTree.h"
#include "GdEntityQuery.h"
#include "GdAspect.h"
#include "GdEntityPositioned.h"
#include "GdPlayerTestKit.h"
#include "GdRandomGenerator.h"
#include "GeoHeightField.h"
#include "TestCycleSource.h"
#include "ThrTaskScheduler.h"
#include "TrnDisplay.h"
#include "TrnFogOfWar.h"
#include "VisFOW.h"
#include "VisTime.h"

std::ostream& operator<<(std::ostream& out, const CTrnFogOfWar::SViewer& v) {
    return out << "(" << v.x << ", " << v.z << ", r " << v.radius << ", eye " << v.eyeHeight << ", los "
               << int(v.lineOfSight) << ")";
}

namespace {

using Viewer = CTrnFogOfWar::SViewer;
constexpr float kCell = 1.4f;
constexpr std::uint32_t kSize = 64;

// A figure or building of an owner and a team.
class CUnit : public CGdEntityPositioned {
public:
    CUnit(std::uint32_t category, const CMatVector3& position, std::uint32_t owner, std::uint8_t team)
        : CGdEntityPositioned(category, 0, position, 0.0f), m_Owner(owner), m_Team(team) {}
    int Trigger(std::uint32_t) override { return 0; }
    std::uint8_t GetTeam() const override { return m_Team; }
    std::uint32_t GetOwnerID() const override { return m_Owner; }

private:
    std::uint32_t m_Owner;
    std::uint8_t m_Team;
};

// The loot aspect's presence is all the fog of war asks.
class CLoot : public CGdAspect {
public:
    explicit CLoot(CGdEntity& owner) : CGdAspect(owner, TYPE_LOOT) {}
    int Trigger(std::uint32_t) override { return 0; }
};

// Flags and task of the figures, flags of the buildings, as the classes will answer them.
class CFacts : public IVisFOWEntityFacts {
public:
    CFacts() { Set(this); }
    ~CFacts() override { Set(nullptr); }
    bool GetFigure(const CGdEntityPositioned& e, std::uint32_t& flags, std::uint32_t& task) const override {
        const auto it = figures.find(&e);
        if (it == figures.end()) return false;
        std::tie(flags, task) = it->second;
        return true;
    }
    bool GetBuilding(const CGdEntityPositioned& e, std::uint32_t& flags) const override {
        const auto it = buildings.find(&e);
        if (it == buildings.end()) return false;
        flags = it->second;
        return true;
    }
    std::map<const CGdEntityPositioned*, std::pair<std::uint32_t, std::uint32_t>> figures;
    std::map<const CGdEntityPositioned*, std::uint32_t> buildings;
};

struct SIndex {
    SIndex() { CGdEntityQuadTree::CreateInstance(kSize, kSize); }
    ~SIndex() { CGdEntityQuadTree::DestroyInstance(); }
};

// A world of 64 × 64 cells of 1.4 units with the local player (team 3, registered) and the fog grid over
// its height field.
class VisFOWTest : public ::testing::Test {
protected:
    VisFOWTest() : heights(kSize, kSize) {
        heights.SetSize(kSize * kCell, kSize * kCell);
        heights.UpdateLevels();
        CGdRandomGenerator::DestroyTheInstance();
        CVisTime::CreateInstance(false);
        player = game.ReadMapPlayer();
        player->SetTeam(3);
        game.Admin().GetTeamManager().AddTeam("blue", {3, 0, 0});
        fog.Reset(&heights, nullptr);
    }
    ~VisFOWTest() override {
        CVisTime::DestroyInstance();
        CGdRandomGenerator::DestroyTheInstance();
    }

    CUnit& Unit(std::uint32_t category, float x, float z, std::uint32_t owner, std::uint8_t team) {
        return *game.Add(new CUnit(category, {x, 0.0f, z}, owner, team));
    }
    CUnit& Figure(float x, float z, std::uint32_t owner, std::uint8_t team, std::uint32_t flags, std::uint32_t task) {
        CUnit& unit = Unit(CGdEntity::CATEGORY_FIGURE, x, z, owner, team);
        facts.figures[&unit] = {flags, task};
        return unit;
    }
    CUnit& Building(float x, float z, std::uint32_t owner, std::uint8_t team, std::uint32_t flags) {
        CUnit& unit = Unit(CGdEntity::CATEGORY_BUILDING, x, z, owner, team);
        facts.buildings[&unit] = flags;
        return unit;
    }
    // The viewers in the order of the spatial query, each mapped by `expect` (radius 0: no viewer).
    template <class F>
    std::vector<Viewer> Expected(std::vector<Viewer> first, F expect) {
        CGdEntityQuery query(6);
        while (const CGdEntityPositioned* e = query.Next()) {
            Viewer v = expect(e);
            if (v.radius == 0.0f) continue;
            v.x = e->GetWorldPosition().x * heights.GetInvCellSizeX();
            v.z = e->GetWorldPosition().z * heights.GetInvCellSizeZ();
            first.push_back(v);
        }
        return first;
    }

    SIndex index;
    PlayerWorld game;
    CFacts facts;
    CGdPlayer* player = nullptr;
    CGeoHeightField heights;
    CTrnFogOfWar fog;
};

}  // namespace

TEST_F(VisFOWTest, SourcesOfThePlayerItsTeamAndLootedFiguresInQueryOrder) {
    const std::uint32_t me = player->GetID();
    std::map<const CGdEntityPositioned*, Viewer> expected;
    auto add = [&](CUnit& unit, float radius, float eye, std::uint8_t los) { expected[&unit] = {0, 0, radius, eye, los}; };
    CUnit& scout = Figure(10, 10, me, 0, 0, 3);
    new CGdAspectCollisionCylinder(scout, 0.5f, 2.0f);  // eye height 0.9 × 2
    add(scout, 60.0f, 1.8f + 1.0f, 1);                   // Task 3: sight over the terrain whatever the mode
    add(Figure(12, 10, me, 0, 0, 1), 16.0f, 1.0f, 0);
    add(Figure(14, 10, 99, 3, 0x4, 2), 3.0f, 1.0f, 0);  // a team mate's, Flags bit 0x4 with Task 2
    add(Figure(15, 10, me, 0, 0x4, 3), 3.0f, 1.0f, 0);
    Figure(16, 10, me, 0, 0x4, 1);                      // no sight
    CUnit& looted = Figure(18, 10, 77, 5, 0x4, 1);
    new CLoot(looted);
    add(looted, 3.0f, 1.0f, 0);
    Figure(20, 10, 77, 5, 0x4, 1);  // foreign without loot
    Figure(22, 10, 77, 5, 0, 3);    // foreign and alive
    add(Building(30, 30, me, 0, 0x1), 20.0f, 15.0f, 0);
    add(Building(40, 30, 99, 3, 0x0), 2.0f, 15.0f, 0);
    Building(50, 30, 77, 5, 0x1);
    Unit(CGdEntity::CATEGORY_FIGURE, 60, 60, me, 3);  // not (yet) a figure class: no sight

    CVisFOW fow(&heights, &fog);
    fow.UpdateNow(player);
    const auto lookup = [&](const CGdEntityPositioned* e) {
        const auto it = expected.find(e);
        return it == expected.end() ? Viewer{} : it->second;
    };
    EXPECT_EQ(fog.GetViewers(), Expected({}, lookup));
    EXPECT_EQ(fog.GetViewers().size(), expected.size());
    EXPECT_EQ(fow.GetViewer(), player);

    // Without a viewer only the looted figure remains; an unregistered team counts for nothing.
    fog.GetViewers().clear();
    fow.UpdateNow(nullptr);
    ASSERT_EQ(fog.GetViewers().size(), 1u);
    EXPECT_FLOAT_EQ(fog.GetViewers()[0].x, 18.0f / kCell);
    game.Admin().GetTeamManager().RemoveTeam(3);
    fow.UpdateNow(player);
    EXPECT_EQ(fog.GetViewers().size(), 5u);  // the player's own figures and building only
}

TEST_F(VisFOWTest, RevealersStayUnderTheirKeyAndTakeTheModeFlag) {
    CVisFOW fow(&heights, &fog);
    const float a[2] = {14.0f, 28.0f}, b[2] = {7.0f, 7.0f}, c[2] = {70.0f, 0.0f};
    fow.AddRevealer(5, a, 10.0f, 20.0f);
    fow.AddRevealer(2, c, 4.0f, 1.0f);
    fow.AddRevealer(5, b, 6.0f, 2.0f);
    EXPECT_EQ(fow.GetRevealers().at(5).size(), 2u);
    EXPECT_EQ(fow.GetRevealers().at(5)[0].lineOfSight, 1);
    fow.RemoveRevealers(99);
    EXPECT_EQ(fow.GetRevealers().size(), 2u);

    // Key order, then the order added; game mode other than 1: no line of sight.
    const float s = heights.GetInvCellSizeX();
    fow.UpdateNow(nullptr);
    EXPECT_EQ(fog.GetViewers(), (std::vector<Viewer>{{70.0f * s, 0.0f, 4.0f, 1.0f, 0}, {14.0f * s, 28.0f * s, 10.0f, 20.0f, 0},
                                                      {7.0f * s, 7.0f * s, 6.0f, 2.0f, 0}}));
    CGdRandomGenerator::GetInstance();  // game mode 1
    fow.RemoveRevealers(2);
    fow.UpdateNow(nullptr);
    EXPECT_EQ(fog.GetViewers(), (std::vector<Viewer>{{14.0f * s, 28.0f * s, 10.0f, 20.0f, 1}, {7.0f * s, 7.0f * s, 6.0f, 2.0f, 1}}));
    fow.RemoveRevealers(5);
    fow.UpdateNow(nullptr);
    EXPECT_TRUE(fog.GetViewers().empty());
}

TEST_F(VisFOWTest, DisabledUpdatesOnlyStoreTheViewerAndShowEverything) {
    CThrTaskScheduler scheduler(CThrTaskScheduler::SEnvironment{});  // no worker
    CVisFOW fow(&heights, &fog);
    fow.SetScheduler(&scheduler);
    const float at[2] = {14.0f, 14.0f};
    fow.AddRevealer(1, at, 5.0f, 1.0f);
    fow.Update(player);
    EXPECT_EQ(fow.GetViewer(), player);
    EXPECT_FALSE(fow.IsRunning());
    EXPECT_EQ(fog.GetState(), CTrnFogOfWar::kStateReady);
    EXPECT_TRUE(fog.GetViewers().empty());
    EXPECT_EQ(fow.GetVisibility({14.0f, 0.0f, 14.0f}), 255);
    EXPECT_EQ(fow.GetVisibility({80.0f, 0.0f, 80.0f}), 255);
    // Enabled, the pass starts and the nodes see the grid.
    fow.SetEnabled(1, 1);
    fow.Update(nullptr);
    EXPECT_TRUE(fow.IsRunning());
    fow.Update(nullptr);
    EXPECT_EQ(fog.GetViewers().size(), 1u);
    EXPECT_EQ(fow.GetVisibility({80.0f, 0.0f, 80.0f}), 0);
    EXPECT_FLOAT_EQ(fog.GetFadeEnd() - fog.GetFadeStart(), 0.5f);
    // A new interval is the blend time of the next pass.
    fow.SetUpdateInterval(2.0f);
    CVisTime::GetInstance()->Update(5.0, 100000, 0.0, 10.0f);
    // The slice started before the clock moved still runs at 0; the next brings the fade to its end, the one
    // after finds it over and returns the grid to ready, and that frame opens the next pass.
    for (int frame = 0; frame < 3; ++frame) fow.Update(nullptr);
    EXPECT_FLOAT_EQ(fog.GetFadeEnd() - fog.GetFadeStart(), 2.0f);
    EXPECT_FLOAT_EQ(fog.GetFadeStart(), 5.0f);
}

TEST_F(VisFOWTest, EnablingSwitchesTheDisplaysFogOfWarOption) {
    CTestRecordingDisplay display(0x300, 0x300);  // empties the game data: the player is gone
    CVisFOW fow(&heights, &fog);
    const auto bit = [&] { return display.display->GetDisplayParameters().features & 0x10u; };
    CDspDisplayParameters off = display.display->GetDisplayParameters();
    off.features &= ~0x10u;
    display.display->ValidateDisplayParameters(off);
    fow.SetEnabled(1, 0);  // disabled and not stored: nothing
    EXPECT_EQ(bit(), 0u);
    EXPECT_EQ(fow.IsEnabled(), 0u);
    fow.SetEnabled(1, 1);
    EXPECT_EQ(bit(), 0x10u);
    EXPECT_EQ(fow.IsEnabled(), 1u);
    fow.SetEnabled(0, 0);  // enabled: the option follows, the member stays
    EXPECT_EQ(bit(), 0u);
    EXPECT_EQ(fow.IsEnabled(), 1u);
    fow.SetEnabled(0, 1);
    EXPECT_EQ(fow.IsEnabled(), 0u);
}

TEST_F(VisFOWTest, NoWorkerAndOneWorkerGiveTheSameGrid) {
    gpu::CDspDeviceRecorder device(gpu::Caps{}, gpu::PresentParameters{});
    ASSERT_TRUE(CDspBaseTexturesDX9::Create(device, 64));
    for (int i = 0; i < 40; ++i) Figure(3.0f + 2.1f * i, 20.0f + (i % 7) * 6.0f, player->GetID(), 0, 0, i % 4);
    for (int i = 0; i < 10; ++i) Building(10.0f + 7.0f * i, 70.0f, player->GetID(), 0, i % 2);
    // Two viewers per slice.
    TestCycleSource cycles(CVisFOW::kSliceBudget / 2);

    std::vector<std::vector<CTrnFogOfWar::STexel>> grids;
    for (std::uint32_t processors : {1u, 2u}) {
        CThrTaskScheduler::SEnvironment environment;
        environment.processorCount = processors;
        CThrTaskScheduler scheduler(environment);
        ASSERT_EQ(scheduler.GetWorkerCount(), processors - 1);
        CTrnDisplay terrainDisplay(nullptr, nullptr);
        terrainDisplay.SetFogOfWarTexture(
            std::make_unique<CDspDynamicTexture>(kSize, kSize, DSP_FMT_A8L8, true, false, DSP_TEXKIND_2D, false));
        CTrnFogOfWar grid;
        grid.Reset(&heights, &terrainDisplay);
        CVisTime::GetInstance()->Init();
        {
            CVisFOW fow(&heights, &grid);
            fow.SetScheduler(&scheduler);
            fow.SetEnabled(1, 1);
            fow.SetUpdateInterval(0.3f);
            std::uint32_t sampled = 0;
            for (int frame = 0; frame < 60; ++frame) {
                CVisTime::GetInstance()->Update(frame * 0.1, 100000, 0.0, 10.0f);
                fow.Update(player);
                // The drawing side samples while the slice runs.
                sampled += fow.GetVisibility({10.0f, 0.0f, 30.0f}) + std::uint32_t(grid.GetBlendFraction());
            }
            EXPECT_GT(sampled, 0u);
        }  // waits for the last slice
        grids.push_back(grid.GetTexels());
    }
    ASSERT_EQ(grids.size(), 2u);
    EXPECT_TRUE(std::equal(grids[0].begin(), grids[0].end(), grids[1].begin(),
                           [](const auto& a, const auto& b) {
                               return a.gathered == b.gathered && a.explored == b.explored && a.current == b.current &&
                                      a.previous == b.previous;
                           }));
    int seen = 0;
    for (const auto& t : grids[0]) seen += t.current == 255;
    EXPECT_GT(seen, 100);
    CDspBaseTexturesDX9::Destroy();
}

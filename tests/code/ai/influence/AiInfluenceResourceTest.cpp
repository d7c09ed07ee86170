#include <cmath>
#include <map>

#include "AiInfluenceTestKit.h"
#include "TestRegistrationFaults.h"

namespace {
using RL = CAiInfluenceMapResource;

// A small linear congruential source, so that the compared grids are the same on every run.
uint32_t AiResourceNextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}
}  // namespace

TEST_F(AiInfluenceTest, DepositsEnterTheirCellAndTheFirstKindNamesIt) {
    UseGrid(5, 5);
    CGdObjectResource* silver = NewDeposit(4, 1, 3, 30);
    NewDeposit(1, 1, 3, 50);
    NewDeposit(5, 4, 0, 0);  // empty, still names its cell
    NewDeposit(3, 2, 2, 80);  // not a kind the AI tracks
    RL& map = RL::Instance();

    EXPECT_EQ(map.GetValue(1u, 3u, RL::LAYER_AMOUNT), 80);
    EXPECT_EQ(map.GetValue(1u, 3u, RL::LAYER_KIND), 4);
    EXPECT_EQ(map.GetValue(4u, 0u, RL::LAYER_KIND), 5);
    EXPECT_EQ(map.GetValue(2u, 2u, RL::LAYER_AMOUNT), 0);
    EXPECT_EQ(map.GetValue(2u, 2u, RL::LAYER_KIND), 0);
    // Only the kind named in the cell seeds its layer, with the whole amount of the cell.
    EXPECT_GT(map.GetValue(1u, 3u, RL::LAYER_SILVER), 80);
    EXPECT_EQ(map.GetValue(1u, 3u, RL::LAYER_STONE), 0);
    EXPECT_EQ(map.GetDepositCounts(), (std::map<int32_t, uint32_t>{{1, 1}, {4, 1}, {5, 1}}));

    // Taking from a deposit changes the amount only; the kind stays even at 0.
    silver->TakeAmount(30);
    EXPECT_EQ(map.GetValue(1u, 3u, RL::LAYER_AMOUNT), 50);
    EXPECT_EQ(map.GetValue(1u, 3u, RL::LAYER_KIND), 4);
    // Destroying takes the amount out; the kind goes once the cell is empty.
    delete silver;
    EXPECT_EQ(map.GetValue(1u, 3u, RL::LAYER_AMOUNT), 50);
    EXPECT_EQ(map.GetValue(1u, 3u, RL::LAYER_KIND), 4);
    CGdObjectResource* stone = NewDeposit(1, 3, 3, 20);  // appears later: entered, not counted as a deposit
    EXPECT_EQ(map.GetValue(3u, 3u, RL::LAYER_AMOUNT), 20);
    EXPECT_EQ(map.GetValue(3u, 3u, RL::LAYER_KIND), 1);
    delete stone;
    EXPECT_EQ(map.GetValue(3u, 3u, RL::LAYER_AMOUNT), 0);
    EXPECT_EQ(map.GetValue(3u, 3u, RL::LAYER_KIND), 0);
    EXPECT_EQ(map.GetDepositCounts(), (std::map<int32_t, uint32_t>{{1, 1}, {4, 1}, {5, 1}}));
}

TEST_F(AiInfluenceTest, AmountsSaturateAndAnUnmatchedRemovalStopsAtZero) {
    UseGrid(3, 3);
    NewDeposit(1, 0, 0, 60000);
    NewDeposit(1, 0, 0, 60000);
    RL& map = RL::Instance();
    EXPECT_EQ(map.GetValue(0u, 0u, RL::LAYER_AMOUNT), 0xFFFF);

    CGdObjectResource* stray = NewDeposit(4, 2, 2, 10);
    map.Remove(*stray);
    map.Remove(*stray);  // once more than it was entered
    EXPECT_EQ(map.GetValue(2u, 2u, RL::LAYER_AMOUNT), 0);
    EXPECT_EQ(map.GetValue(2u, 2u, RL::LAYER_KIND), 0);
}

TEST_F(AiInfluenceTest, CellIsBlockedWhenHalfItsSamplesAre) {
    UseGrid(5, 3);
    // Column 1: the samples of the lower half (8 of 16) are blocked; column 3: one fewer (7).
    fine.llp = [](float x, float z) -> uint8_t {
        const double cellX = x / 11.2;
        const double fx = cellX - std::floor(cellX);
        const double fz = z / 11.2 - std::floor(z / 11.2);
        if (int(cellX) == 1 && fz < 0.5) return 0;
        if (int(cellX) == 3 && fz < 0.5 && !(fx > 0.75 && fz > 0.25)) return 0;
        return 2;
    };
    RL& map = RL::Instance();
    for (uint32_t x = 0; x < 5; ++x) {
        for (uint32_t z = 0; z < 3; ++z) EXPECT_EQ(map.GetValue(x, z, RL::LAYER_BLOCKED), x == 1 ? 1 : 0) << x << "," << z;
    }
}

TEST_F(AiInfluenceTest, RecomputeSpreadsAFifthOverTwoPasses) {
    UseGrid(5, 5);
    NewDeposit(1, 2, 2, 100);
    RL& map = RL::Instance();
    map.SetValue(Index(4, 4), RL::LAYER_STONE + 1, 9);  // the companion layer is cleared
    map.Recompute(RL::KIND_STONE);

    // As (x, z): the forward sweeps mirror at the first column and row, the backward ones take the cell
    // itself at the last, hence 15 at (2, 4) but 14 at (4, 2).
    const AiCellModel expected = {{0, 4, 17, 4, 0},
                                  {4, 17, 49, 17, 3},
                                  {17, 49, 133, 48, 15},
                                  {4, 17, 48, 17, 3},
                                  {0, 3, 14, 3, 0}};
    EXPECT_EQ(LayerOf(map, RL::LAYER_STONE), expected);
    EXPECT_EQ(LayerOf(map, RL::LAYER_STONE + 1), EmptyModel(5, 5));
    EXPECT_EQ(LayerOf(map, RL::LAYER_SILVER), EmptyModel(5, 5));
}

TEST_F(AiInfluenceTest, RecomputeMatchesTheModelOnSeededGrids) {
    struct SSize {
        uint32_t x, z;
    };
    uint32_t state = 180;
    for (const SSize size : {SSize{7, 4}, SSize{1, 6}, SSize{12, 12}}) {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.z);
        CAiDataStore::DestroyInstance();
        RL::DestroyInstance();
        UseGrid(size.x, size.z);
        RL& map = RL::Instance();
        AiCellModel seeds = EmptyModel(size.x, size.z);
        for (uint32_t x = 0; x < size.x; ++x) {
            for (uint32_t z = 0; z < size.z; ++z) {
                const uint32_t roll = AiResourceNextRandom(state);
                if (roll % 3 != 0) continue;
                // Large amounts too, so that sums pass 16 bits and wrap.
                const uint16_t amount = uint16_t(roll % 4 == 0 ? 50000 + roll % 15000 : roll % 400);
                const uint16_t kind = roll % 2 ? 5 : 4;
                map.SetValue(Index(x, z), RL::LAYER_AMOUNT, amount);
                map.SetValue(Index(x, z), RL::LAYER_KIND, kind);
                if (kind == 5) seeds[x][z] = amount;
            }
        }
        map.Recompute(RL::KIND_LENYA);
        EXPECT_EQ(LayerOf(map, RL::LAYER_LENYA), AiModelRecompute(seeds));
    }
}

TEST_F(AiInfluenceTest, RecomputeNotesItsStep) {
    UseGrid(2, 2);
    RunTo(40);
    RL& map = RL::Instance();
    EXPECT_EQ(map.GetRecomputeStep(RL::KIND_STONE), 40u);
    EXPECT_EQ(map.GetRecomputeStep(RL::KIND_LENYA), 40u);
    RunTo(90);
    map.Recompute(RL::KIND_SILVER);
    map.Recompute(2);  // no layer of its own
    EXPECT_EQ(map.GetRecomputeStep(RL::KIND_SILVER), 90u);
    EXPECT_EQ(map.GetRecomputeStep(RL::KIND_STONE), 40u);
    EXPECT_FALSE(map.IsRecomputeDue(RL::KIND_STONE, 340));
    EXPECT_TRUE(map.IsRecomputeDue(RL::KIND_STONE, 341));
}

TEST_F(AiInfluenceTest, MovedDepositIsEnteredWhereItStandsNow) {
    NewFlatWorld(0.0f);
    UseGrid(5, 5);
    CGdObjectResource* heap = NewDeposit(1, 1, 1, 40);
    RL& map = RL::Instance();
    heap->SetPosition(CMatVector3(Mid(3), 0.0f, Mid(2)));
    EXPECT_EQ(map.GetValue(3u, 2u, RL::LAYER_AMOUNT), 40);
    EXPECT_EQ(map.GetValue(3u, 2u, RL::LAYER_KIND), 1);
    // The cell it left is empty again.
    EXPECT_EQ(map.GetValue(1u, 1u, RL::LAYER_AMOUNT), 0);
    EXPECT_EQ(map.GetValue(1u, 1u, RL::LAYER_KIND), 0);
    heap->TakeAmount(15);  // still listened to, once
    EXPECT_EQ(map.GetValue(3u, 2u, RL::LAYER_AMOUNT), 25);
}

TEST_F(AiInfluenceTest, TeardownOfTheWorldLeavesTheMapAlone) {
    UseGrid(3, 3);
    NewDeposit(5, 1, 1, 70);
    RL& map = RL::Instance();
    EXPECT_TRUE(Admin().HasListener(&map));
    CGdIdAdministration::DestroyTheInstance();
    EXPECT_EQ(map.GetValue(1u, 1u, RL::LAYER_AMOUNT), 70);  // removals are ignored while it tears down
    RL::DestroyInstance();
}

TEST_F(AiInfluenceTest, DroppedMapNoLongerListens) {
    UseGrid(3, 3);
    CGdObjectResource* heap = NewDeposit(4, 2, 0, 25);
    const CGdIdAdministrationListener* listener = &RL::Instance();
    CAiDataStore::Instance();
    CAiDataStore::DestroyInstance();
    EXPECT_FALSE(RL::HasInstance());
    EXPECT_FALSE(Admin().HasListener(listener));
    heap->TakeAmount(5);
    NewDeposit(4, 1, 0, 25);
    delete heap;
}

// The resource map listens to the id administration and to every deposit before it computes its layers: the
// step after any of these registrations failing leaves none of them behind.
TEST_F(AiInfluenceTest, TheResourceMapTakesBackEveryRegistrationWhenALaterStepFails) {
    UseGrid(5, 5);
    CGdObjectResource* silver = NewDeposit(4, 1, 3, 30);
    CGdObjectResource* stone = NewDeposit(1, 1, 1, 50);
    const auto entries = [&] {
        std::vector<const void*> out;
        for (const auto& entry : CGdIdAdministration::GetInstance().GetListeners().GetEntries())
            out.push_back(entry.listener);
        for (const CGdEntity* deposit : {static_cast<CGdEntity*>(silver), static_cast<CGdEntity*>(stone)})
            for (const auto& entry : deposit->GetListeners().GetEntries()) out.push_back(entry.listener);
        return out;
    };
    const auto make = [] {
        RL::Instance();
        RL::DestroyInstance();
    };
    TestExpectEveryRegistrationTakenBack(make, entries, 3);
    EXPECT_FALSE(RL::HasInstance());
    delete silver;
    delete stone;
}

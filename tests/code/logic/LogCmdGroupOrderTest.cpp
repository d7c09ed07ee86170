/*
 * Gives work orders to mixed groups of workers and soldiers and checks who takes up the work, who
 * merely walks and who is left alone. Group fills the player's group 1, Dispatch sends the order,
 * and the chains, routes and buildings found afterwards are compared with the expected split.
 * Since members are added and never replaced, an order can be repeated with a larger group or less
 * of a good to show which condition decides.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "BaseMemoryStream.h"
#include "FmtBlobWriter.h"
#include "GdBuilding.h"
#include "GdEntityIterator.h"
#include "GdGroupOrderTestKit.h"
#include "GdJobChainBuildHouse.h"
#include "LogCmdReceiver.h"

using namespace group_order_test;

namespace {
// Work orders from the command stream carried out by the system's own executors: the player's group 1 holds
// the members a test gives it.
class GroupOrderStreamTest : public GroupOrderWorld {
protected:
    uint32_t Global() const { return player->GetGlobalPlayer(); }
    // Adds to the group and does not replace it: a later call joins its figures to those already
    // there.
    template <typename... Figures>
    void Group(Figures*... members) {
        receiver.GetGroups().AddEntities(Global(), 1, {members->GetID()...});
    }
    void Dispatch(uint32_t id, const FmtBlobWriter& params) {
        const std::string bytes = params.Data();
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        receiver.DispatchCommand(id, in);
        // The fallback of 1 makes an unknown byte count fail, so the order must have consumed
        // exactly its parameters.
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u) << "command " << id;
    }
    // Walks over the buildings of all owners, so a count taken from it also shows one that was
    // placed for the wrong player.
    static std::vector<CGdBuilding*> Buildings(uint16_t type) {
        std::vector<CGdBuilding*> found;
        CGdEntityIterator all(CGdEntity::CATEGORY_BUILDING);
        while (CGdEntity* entity = all.Next()) {
            auto* building = dynamic_cast<CGdBuilding*>(entity);
            if (building && building->GetType() == type) found.push_back(building);
        }
        return found;
    }

    CLogCmdReceiver receiver{nullptr};
};
}  // namespace

TEST_F(GroupOrderStreamTest, GroupCollectGivesWorkersCollectChainsAndTheSoldierAOneFigureGoto) {
    Building(kMainHall, 30.0f, 30.0f, true);  // takes the good in
    CGdObjectResource* stone = Stone(20.0f, 16.0f);
    CGdFigure* first = Worker(28.0f, 24.0f);
    CGdFigure* soldier = Soldier(26.0f, 24.0f);
    CGdFigure* second = Worker(30.0f, 24.0f);
    auto collect = [&] { Dispatch(4001, FmtBlobWriter().U32(player->GetID()).U16(1).U32(stone->GetID())); };

    // A group without a worker does nothing at all.
    Group(soldier);
    // The soldier alone gets no walk, although he does get one from the same order below. A worker
    // in the group is what sets the order off.
    collect();
    EXPECT_EQ(GotoOf(*soldier), nullptr);

    // The soldier is still a member, so the second order goes to three figures.
    Group(first, second);
    collect();
    for (const CGdFigure* worker : {first, second}) {
        EXPECT_NE(ChainOf(*worker, CGdJobChain::CHAIN_COLLECT_RESOURCE), nullptr) << worker->GetID();
        // A worker's walk to the stone is part of its collect chain; a separate goto would mean it
        // was treated like the soldier.
        EXPECT_EQ(GotoOf(*worker), nullptr) << worker->GetID();
    }
    ASSERT_NE(GotoOf(*soldier), nullptr);
    EXPECT_EQ(GotoOf(*soldier)->GetWalkMode(), 2);
    // Has to stop the test when it fails, because the distance check below reads the first
    // waypoint.
    ASSERT_EQ(Route(*soldier).size(), 1u);
    // Alone in its formation: the first free place, right at the stone's foot.
    EXPECT_LE(Distance(Route(*soldier)[0], CMatVector2(20.0f, 16.0f)), 3.0f);
}

TEST_F(GroupOrderStreamTest, BuildHousePlacesAndPaysForTheBuildingAndSendsTheGroupToBuildIt) {
    CGdFigure* worker = Worker(28.0f, 24.0f);
    CGdFigure* soldier = Soldier(26.0f, 24.0f);
    Group(worker, soldier);
    // Enough for a single temple: the amount is 0 after the first order, and that makes the
    // repeated order fail.
    player->SetGood(1, 50);
    // Ground point (30, 30), rotation 0.5, a word no one reads, the type.
    const FmtBlobWriter order = FmtBlobWriter().U32(Global()).U16(1).F32(30.0f).F32(30.0f).F32(0.5f).U32(7).U16(kTemple);

    Dispatch(4010, order);
    const std::vector<CGdBuilding*> built = Buildings(kTemple);
    ASSERT_EQ(built.size(), 1u);
    const CGdBuilding& temple = *built[0];
    EXPECT_EQ(temple.GetOwnerID(), player->GetID());
    // Exact comparison works because 30 and 0.5 have exact float values and pass through the
    // stream unchanged.
    EXPECT_EQ(temple.GetWorldPosition().x, 30.0f);
    EXPECT_EQ(temple.GetWorldPosition().z, 30.0f);
    EXPECT_EQ(temple.GetAngle().y, 0.5f);
    // The order only places the site; finishing it is left to the worker's build chain.
    EXPECT_FALSE(temple.IsBuilt());
    EXPECT_EQ(player->GetGoodAmount(1), 0u);
    const auto* chain = ChainOf<CGdJobChainBuildHouse>(*worker, CGdJobChain::CHAIN_BUILD_HOUSE);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->GetBuilding(), temple.GetID());
    // The soldier neither builds nor walks, unlike in the collect order, where he accompanies the
    // workers.
    EXPECT_EQ(ChainOf(*soldier, CGdJobChain::CHAIN_BUILD_HOUSE), nullptr);
    EXPECT_EQ(GotoOf(*soldier), nullptr);

    // Spent: the same order again builds nothing.
    Dispatch(4010, order);
    EXPECT_EQ(Buildings(kTemple).size(), 1u);

    // Placements that are no numbers build nothing.
    player->SetGood(1, 50);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The good has been refilled, so lack of payment cannot be the reason for refusal. Each pair
    // spoils one value, x or the rotation, with NaN or infinity, and the count of temples must
    // stay at 1.
    for (const auto& [x, rotation] : {std::pair{10.0f, nan}, std::pair{nan, 0.0f}, std::pair{10.0f, inf}}) {
        Dispatch(4010, FmtBlobWriter().U32(Global()).U16(1).F32(x).F32(10.0f).F32(rotation).U32(0).U16(kTemple));
    }
    EXPECT_EQ(Buildings(kTemple).size(), 1u);

    // 4019: the group is dismissed.
    Dispatch(4019, FmtBlobWriter().U32(player->GetID()).U16(1));
    // 4019 takes the player's entity id, whereas 4010 takes the global player number. Worker and
    // soldier both die, whatever they were doing.
    EXPECT_FALSE(worker->IsAlive());
    EXPECT_FALSE(soldier->IsAlive());
}

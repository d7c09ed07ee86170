/*
 * Checks how orders to a group spread over its members when the real path maps decide who can walk
 * where. Member creates figures and puts them straight into group 1, Dispatch sends an order, and
 * GotoOf looks for the walk it queued. The wall built in SetUp splits the walkers into two
 * sectors, which is what lets a test tell a group that can move together from one that cannot.
 * Groups only grow within a test, so each order also meets the members of earlier steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "FmtBlobWriter.h"
#include "GdAspectCombat.h"
#include "GdJobsGoto.h"
#include "GdPathWorldTestKit.h"
#include "GdPlayerTestKit.h"
#include "LogCmdReceiver.h"

namespace {
// Group commands from the command stream carried out by the system's own executors on real path maps:
// player 100 (global player 2), whose group 1 the tests fill. A wall of tiles down column 16 parts the world.
class GroupCommandStreamTest : public PathWorldFigureTest {
protected:
    static constexpr uint32_t kPlayer = 100;
    static constexpr uint32_t kGlobal = 2;

    void SetUp() override {
        PathWorldFigureTest::SetUp();
        IGdJobs::Set(nullptr);
        IGdRPGDataReader::Set(&rpg);
        TestPlayerRecord record;
        record.id = kPlayer;
        record.globalPlayer = kGlobal;
        const std::string bytes = record.Write();
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        ASSERT_NE(IGdEntityFactory::Get().CreateFromStream(in, 2, nullptr, false), nullptr);
        // The wall runs over the full height of the map without a gap, so that no path leads
        // around it and the two sides are truly separate.
        std::vector<std::pair<int, int>> wall;
        for (int y = 0; y < kTiles; ++y) wall.push_back({16, y});
        Block(wall);
    }
    void TearDown() override {
        // The entities go first, while the reader they were created with is still set; the path
        // world is taken down last.
        CGdIdAdministration::GetInstance().Clear();
        IGdRPGDataReader::Set(nullptr);
        PathWorldFigureTest::TearDown();
    }
    // The flag is set before the figure joins the group, so no order can meet a flyer that still
    // counts as a walker.
    CGdFigure* Member(float x, float z, bool flying = false) {
        CGdFigure* figure =
            CGdFigure::CreateAndRegister(CMatVector3(x, 0.0f, z), kPlayer, Unit(kWarriorUnit, 2), 4, 1, 0);
        if (flying) figure->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
        receiver.GetGroups().AddEntities(kGlobal, 1, {figure->GetID()});
        return figure;
    }
    void Dispatch(uint32_t id, const FmtBlobWriter& params) {
        const std::string bytes = params.Data();
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        receiver.DispatchCommand(id, in);
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u) << "command " << id;
    }
    // 4005 with one waypoint: walk mode 1, run mode 1, simple 0.
    void GroupGoto(float x, float z) {
        // The second 16-bit value is the number of waypoints and decides how many float pairs
        // follow; with 1 the command reads just x and z.
        Dispatch(4005, FmtBlobWriter().U32(kPlayer).U16(1).U16(1).F32(x).F32(z).U8(1).U32(1).U32(0));
    }
    // Searches all queued chains, not just the current one, and answers the first walk or null, so
    // null means that no walk is waiting either.
    static const CGdJobChainGoto* GotoOf(const CGdFigure* figure) {
        const CGdJobManager& jobs = figure->GetJobManager();
        for (size_t i = 0; i < jobs.GetJobChainCount(); ++i) {
            if (const auto* walk = dynamic_cast<const CGdJobChainGoto*>(jobs.GetJobChain(i))) return walk;
        }
        return nullptr;
    }

    TestRPGReader rpg;
    CLogCmdReceiver receiver{nullptr};
};
}  // namespace

TEST_F(GroupCommandStreamTest, GroupGotoMovesOneSectorsWalkersWithFlyersAndInCombatMode) {
    CGdFigure* walker = Member(10.0f, 10.0f);
    // Stands on the other side of the wall from the walker. The order still goes through, because
    // a flyer does not tie the group to a sector.
    CGdFigure* flyer = Member(35.0f, 10.0f, true);
    GroupGoto(12.0f, 30.0f);
    for (const CGdFigure* member : {walker, flyer}) {
        ASSERT_NE(GotoOf(member), nullptr);
        EXPECT_EQ(GotoOf(member)->GetWalkMode(), 1);
    }

    // One fighting member is enough: the walk mode goes from the ordered 1 to 2 for the flyer too.
    walker->GetAspectCombat()->SetState(CGdAspectCombat::STATE_FIGHT);
    GroupGoto(14.0f, 30.0f);
    EXPECT_EQ(GotoOf(walker)->GetWalkMode(), 2);
    EXPECT_EQ(GotoOf(flyer)->GetWalkMode(), 2);

    CGdFigure* across = Member(35.0f, 30.0f);
    CGdFigure* idle = Member(8.0f, 8.0f);
    GroupGoto(12.0f, 20.0f);  // walkers on both sides of the wall: nobody moves
    // Only the two new figures are checked. Walker and flyer may still hold walks from the earlier
    // orders, so finding one there would prove nothing.
    EXPECT_EQ(GotoOf(across), nullptr);
    EXPECT_EQ(GotoOf(idle), nullptr);
}

TEST_F(GroupCommandStreamTest, GroupAttackIdleAndStopReachTheMembers) {
    CGdFigure* ranger = Member(10.0f, 10.0f);
    ranger->AddFlags(CGdFigure::FLAG_UNIT_FLAG_8);
    CGdFigure* plain = Member(12.0f, 10.0f);
    // Created without Member, so it belongs to the same player but not to the group; the last
    // check relies on that.
    CGdFigure* friendTarget = CGdFigure::CreateAndRegister(CMatVector3(14.0f, 0.0f, 30.0f), kPlayer,
                                                           Unit(kWarriorUnit, 2), 4, 1, 0);
    // 4013 names the owner by the global player number, 2, while 4021 and 4022 below take the
    // player's entity id, 100.
    auto attack = [&](uint32_t category, uint32_t id) {
        Dispatch(4013, FmtBlobWriter().U32(kGlobal).U16(1).U32(category).U32(0).U32(id).F32(14.0f).F32(30.0f).U8(0));
    };
    attack(CGdEntity::CATEGORY_WORLD, 0);  // a ground point
    EXPECT_EQ(GotoOf(ranger), nullptr);
    EXPECT_EQ(GotoOf(plain), nullptr);

    attack(CGdEntity::CATEGORY_FIGURE, friendTarget->GetID());
    ASSERT_NE(GotoOf(ranger), nullptr);
    // The upper range separates the two ways to attack: above 0 the figure stops at a distance of
    // its own, at 0 it walks to a place given by the group.
    EXPECT_GT(GotoOf(ranger)->GetRange()[1], 0.0f);  // alone, up to its reach
    ASSERT_NE(GotoOf(plain), nullptr);
    EXPECT_EQ(GotoOf(plain)->GetRange()[1], 0.0f);  // with the group

    Dispatch(4021, FmtBlobWriter().U32(kPlayer).U16(1));
    // The walks asserted above must be gone, so the idle order has to clear chains and not merely
    // add one.
    EXPECT_EQ(GotoOf(ranger), nullptr);
    EXPECT_EQ(GotoOf(plain), nullptr);

    Dispatch(4022, FmtBlobWriter().U32(kPlayer).U16(1));
    for (const CGdFigure* member : {ranger, plain}) EXPECT_NE(member->GetFigureFlags() & 0x2u, 0u);
    // Guards against an order that reaches all figures of the player instead of the group's
    // members.
    EXPECT_EQ(friendTarget->GetFigureFlags() & 0x2u, 0u);
}

/*
 * Steps attack activities by hand in a small world and checks the orders they give, the positions
 * they choose and the records they write. A test puts its figures and one activity into a group
 * through Run, which takes the group's own triggers away, then calls Step or FindAttackPosition
 * and reads the goto lines from the shared event log. Searches draw on the hostile influence map,
 * which the tests fill by hand, and on the clan's blackboard flags. The log grows from step to
 * step, so it is cleared before a step whose orders are to be seen alone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AiActivityAttack.h"
#include "AiBlackboard.h"
#include "AiGroupTestKit.h"
#include "AiInfluenceMapResource.h"
#include "AiInfluenceMapStrategic.h"
#include "BaseChecksum32.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"

namespace ai_group_test {
namespace {

using Points = std::vector<CMatVector2>;

std::string AttackRecordOf(const CAiActivity& activity) {
    CBaseMemoryStreamOutput out;
    activity.Save(out);
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

template <class T>
std::unique_ptr<T> AttackRead(const std::string& bytes) {
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    return std::make_unique<T>(in);
}

uint32_t AttackCrcOf(const CAiActivity& activity) {
    CBaseChecksum32 crc;
    activity.Crc(crc);
    return crc.GetRegister();
}

std::string AttackDumpOf(const CAiActivity& activity) {
    CBaseStringTextOutput text;
    activity.DebugDump(text);
    return text.GetText();
}

// A world of 89.6 units on an 8 × 8 influence grid, a seeded random generator, a clan not yet started.
class AiActivityAttackTest : public GroupTest {
protected:
    void SetUp() override {
        GroupTest::SetUp();
        Admin().AddEntity(new CGdWorld(64, 64));
        // A fixed seed keeps the random picks the same from run to run.
        CGdRandomGenerator::GetInstance().GetRandom().Seed(4711);
    }
    void TearDown() override {
        CAiInfluenceMapResource::DestroyInstance();
        GroupTest::TearDown();
    }
    // A member whose job takes orders (idle) or not (no job).
    CGdFigure* Walker(float x, float z, bool idle = true, bool flying = false) {
        CGdFigure* figure = Member(x, z, flying);
        if (idle) {
            auto& manager = static_cast<RecordingJobManager&>(figure->GetJobManager());
            // With these three values the figure counts as idle and can be given a goto; a test
            // later clears running to take a figure out of the orders.
            manager.running = true;
            manager.current.HasJob = true;
            manager.current.JobType = CGdJobManager::kIdleJob;
        }
        return figure;
    }
    // A group that runs `activity`; the activity stays reachable through the returned pointer.
    template <class T>
    T* Run(std::unique_ptr<T> activity, const std::vector<CGdFigure*>& figures) {
        // Taken before the move, which leaves the unique_ptr empty. The group owns the activity
        // from then on, so the pointer is good for as long as the group keeps it.
        T* raw = activity.get();
        group = NewGroup(CAiGroup::TYPE_MILITARY, 0, std::move(activity));
        for (CGdFigure* figure : figures) EXPECT_TRUE(group->AddFigure(figure->GetID()));
        // The test steps the activity itself.
        CGdTriggerManager::GetInstance().TriggerRemoveAll(group);
        return raw;
    }
    static std::string Goto(const CGdFigure* figure, float x, float z) {
        return "goto " + std::to_string(figure->GetID()) + " " + ProductionJobs::Num(x) + " " +
               ProductionJobs::Num(z) + " 310050";
    }
    std::vector<std::string> Gotos() const {
        std::vector<std::string> gotos;
        for (const std::string& event : events)
            if (event.rfind("goto ", 0) == 0) gotos.push_back(event);
        return gotos;
    }
    CPathRect* West() { return twoRects.GetPathRect(5.0f, 5.0f); }
    CAiInfluenceMapStrategic& Hostile() { return *clan->GetHostileMap(); }
    // A cell is 89.6 / 8 = 11.2 wide; the centre of (5, 7) is 5.5 × 11.2 = 61.6 by 7.5 × 11.2 =
    // 84.
    CMatVector2 CellCentre(uint32_t x, uint32_t z) {
        CMatVector2 at;
        CAiInfluenceMapGrid::Instance().CellToWorld(float(x) + 0.5f, float(z) + 0.5f, at.x, at.y);
        return at;
    }
    // Overwrites the cell's value, so a test clears a presence by writing 0; no figure has to
    // stand there.
    void Presence(uint32_t x, uint32_t z, uint16_t value) {
        Hostile().SetValue(CAiInfluenceMapGrid::Instance().CellIndex(x, z),
                           CAiInfluenceMapStrategicHostile::LAYER_WARRIORS, value);
    }

    CAiGroup* group = nullptr;
};

TEST_F(AiActivityAttackTest, PathsThinToPointsFortyApartKeepingTheFirstAndTheLast) {
    // The spacing is not measured from the start: in 0, 50, 60, 120 the point 60 goes because it
    // is 10 from 50. Exactly 40 is enough, so 40 stays in the last case, and the end point 45
    // stays although it is 5 away.
    const struct {
        Points path;
        Points waypoints;
    } cases[] = {
        {{}, {}},
        {{{1, 1}}, {{1, 1}}},
        {{{1, 1}, {2, 1}}, {{1, 1}, {2, 1}}},
        {{{0, 0}, {10, 0}, {20, 0}}, {{0, 0}, {20, 0}}},
        {{{0, 0}, {50, 0}, {60, 0}, {120, 0}}, {{0, 0}, {50, 0}, {120, 0}}},
        {{{0, 0}, {40, 0}, {45, 0}}, {{0, 0}, {40, 0}, {45, 0}}},
    };
    for (const auto& c : cases) {
        CAiActivityAttackBase attack(clan->GetRef(), 1.0f, 1.0f, 0);
        attack.SetWaypoints(c.path);
        EXPECT_EQ(Points(attack.GetWaypoints().begin(), attack.GetWaypoints().end()), c.waypoints)
            << c.path.size();
    }
}

TEST_F(AiActivityAttackTest, TheGroupMovesOnWhenFewerThanATenthAreStillOnTheirWay) {
    // Leaves step 0, because an arrival step of 0 means none; at step 0 the arrival check below
    // would prove nothing.
    RunFor(5);
    std::vector<CGdFigure*> figures;
    for (int i = 0; i < 9; ++i) figures.push_back(Walker(10.0f + float(i), 5.0f));  // within 15 of (14, 5)
    // About 22.8 from the first waypoint (11 across, 20 along), outside the 15 that counts as
    // arrived.
    CGdFigure* late = Walker(25.0f, 25.0f);
    figures.push_back(late);
    auto* attack = Run(std::make_unique<CAiActivityAttackBase>(clan->GetRef(), 20.0f, 20.0f, 0), figures);
    attack->SetWaypoints({{14.0f, 5.0f}, {20.0f, 20.0f}});

    // Ten alive and one to order: 10 × 0.1 is not above 1, the waypoint stays and the late one walks.
    EXPECT_EQ(attack->Step(West(), group->GetRef()), CAiActivity::RESULT_RUNNING);
    EXPECT_EQ(Gotos(), std::vector<std::string>{Goto(late, 14.0f, 5.0f)});
    EXPECT_EQ(attack->GetWaypoints().size(), 2u);
    EXPECT_EQ(attack->GetArrivalStep(), Step());

    // The late one busy (not idle, not walking): nobody to order, on to the last waypoint; then everyone
    // idle walks there.
    static_cast<RecordingJobManager&>(late->GetJobManager()).running = false;
    events.clear();
    // The step that drops the waypoint gives no orders; they follow with the next step.
    attack->Step(West(), group->GetRef());
    EXPECT_EQ(attack->GetWaypoints().size(), 1u);
    EXPECT_TRUE(Gotos().empty());
    attack->Step(West(), group->GetRef());
    EXPECT_EQ(attack->GetWaypoints().size(), 1u);
    // Nine orders, since the late figure has no idle job. Even the nearest of them, at (18, 5), is
    // still √(4 + 225) ≈ 15.1 from (20, 20), just outside 15, so none counts as arrived.
    EXPECT_EQ(Gotos().size(), 9u);
    EXPECT_EQ(Gotos().front(), Goto(figures.front(), 20.0f, 20.0f));

    // Used up: the position is cleared for a new search; a position attack has none and fails.
    for (CGdFigure* figure : figures)
        static_cast<RecordingJobManager&>(figure->GetJobManager()).running = false;
    // With nobody to order, the last waypoint goes too, and with it the arrival step and the
    // attack position; the next step finds neither a path nor a target.
    attack->Step(West(), group->GetRef());
    EXPECT_TRUE(attack->GetWaypoints().empty());
    EXPECT_TRUE(CAiActivity::IsZeroPosition(attack->GetAttackPosition()));
    EXPECT_EQ(attack->GetArrivalStep(), 0u);
    EXPECT_EQ(attack->Step(West(), group->GetRef()), CAiActivity::RESULT_FAILED);
}

TEST_F(AiActivityAttackTest, NobodyIsOrderedTwelveHundredStepsAfterTheFirstArrival) {
    RunFor(5);
    CGdFigure* near = Walker(10.0f, 5.0f);
    // This one is √(225 + 1) ≈ 15.03 from the first waypoint and so just outside its range, while
    // the other stands 1 away and marks the arrival.
    CGdFigure* far = Walker(25.0f, 5.0f);
    auto* attack = Run(std::make_unique<CAiActivityAttackBase>(clan->GetRef(), 20.0f, 20.0f, 1), {near, far});
    // The gaps of 44 and 40 reach the spacing of 40, so the three points survive the thinning.
    attack->SetWaypoints({{10.0f, 6.0f}, {10.0f, 50.0f}, {10.0f, 90.0f}});
    const uint32_t arrived = Step();
    attack->Step(West(), group->GetRef());
    EXPECT_EQ(Gotos(), std::vector<std::string>{Goto(far, 10.0f, 6.0f)});
    // The world runs on without stepping the attack, whose triggers Run removed. At 1199 the limit
    // is not reached: one of two is missing, and 2 × 0.1 is not above 1, so the far figure is sent
    // again.
    RunTo(arrived + 1199);
    events.clear();
    attack->Step(West(), group->GetRef());
    EXPECT_EQ(Gotos(), std::vector<std::string>{Goto(far, 10.0f, 6.0f)});
    RunTo(arrived + 1200);
    events.clear();
    attack->Step(West(), group->GetRef());
    attack->Step(West(), group->GetRef());
    EXPECT_TRUE(Gotos().empty());
    EXPECT_EQ(attack->GetWaypoints().size(), 1u);  // one waypoint dropped per step, nobody ordered
    // Dropping waypoints does not restart the clock; the step of the first arrival stands for the
    // whole march.
    EXPECT_EQ(attack->GetArrivalStep(), arrived);
}

TEST_F(AiActivityAttackTest, FlyersTakeThePositionAsTheirOnlyWaypointAndGoneTargetsEndTheAttack) {
    CGdFigure* flyer = Walker(10.0f, 5.0f, true, true);
    auto* attack = Run(std::make_unique<CAiActivityAttackBase>(clan->GetRef(), 20.0f, 21.0f, 0), {flyer});
    // Flyers need no path area, so null is passed. The first step just plans; the goto comes with
    // the second.
    EXPECT_EQ(attack->Step(nullptr, group->GetRef()), CAiActivity::RESULT_RUNNING);
    EXPECT_EQ(Points(attack->GetWaypoints().begin(), attack->GetWaypoints().end()), (Points{{20.0f, 21.0f}}));
    attack->Step(nullptr, group->GetRef());
    EXPECT_EQ(Gotos(), std::vector<std::string>{Goto(flyer, 20.0f, 21.0f)});

    // An empty group cannot plan; a group that is gone is done.
    auto* lonely = Run(std::make_unique<CAiActivityAttackBase>(clan->GetRef(), 20.0f, 21.0f, 0), {});
    EXPECT_EQ(lonely->Step(nullptr, group->GetRef()), CAiActivity::RESULT_DONE);
    EXPECT_EQ(lonely->Step(nullptr, CGdEntityRef(CGdEntity::CATEGORY_AI_GROUP, 0, 4999)),
              CAiActivity::RESULT_DONE);

    // The enemy figure gone: done.
    CGdFigure* enemy = CGdFigure::CreateAndRegister(CMatVector3(20.0f, 0.0f, 20.0f), 0, Unit(kWarriorUnit, 2),
                                                    CGdFigure::TASK_WARRIOR, 2, 0);
    auto* unit = Run(std::make_unique<CAiActivityAttackUnit>(clan->GetRef(), enemy->GetRef(), 0),
                     {Walker(5.0f, 5.0f)});
    EXPECT_EQ(unit->Step(West(), group->GetRef()), CAiActivity::RESULT_RUNNING);
    // Near a ground group's enemy: a free place; the free place's search went without an area.
    EXPECT_EQ(unit->GetAttackPosition(), CMatVector2(21.0f, 20.0f));
    EXPECT_EQ(unit->GetAttackPositionFound(), 1u);
    // The attack was given a reference, not a pointer, and looks its enemy up again in the next
    // step; the position found earlier does not keep the attack alive.
    delete enemy;
    EXPECT_EQ(unit->Step(West(), group->GetRef()), CAiActivity::RESULT_DONE);
}

TEST_F(AiActivityAttackTest, AttackAllPicksAtRandomAmongTheNearestAndTakesCreepsWhenNothingElseIsLeft) {
    clan->Activate();
    CGdFigure* flyer = Walker(10.0f, 5.0f, true, true);
    // Two cells alike far from the unset home (128, 128); owned enemies by both.
    Presence(5, 7, 2);
    // The centres (61.6, 84) and (84, 61.6) mirror each other, so both lie √(66.4² + 44²) ≈ 79.7
    // from (128, 128) and tie as nearest.
    Presence(7, 5, 2);
    std::vector<CGdFigure*> enemies;
    for (const CMatVector2& at : {CellCentre(5, 7), CellCentre(7, 5)})
        enemies.push_back(CGdFigure::CreateAndRegister(CMatVector3(at.x + 3.0f, 0.0f, at.y), 77,
                                                       Unit(kWarriorUnit, 2), CGdFigure::TASK_WARRIOR, 5, 0));
    // Collects the picks of 16 fresh searches. Were the draw even, missing one of the two cells
    // would have a chance of 2 / 2^16, and the seed makes the outcome repeatable.
    std::set<std::pair<float, float>> picked;
    for (int i = 0; i < 16; ++i) {
        auto* all = Run(std::make_unique<CAiActivityAttackAll>(clan->GetRef(), 0), {flyer});
        all->FindAttackPosition(nullptr, group->GetRef());
        EXPECT_EQ(all->GetAttackPositionFound(), 1u);
        picked.emplace(all->GetAttackPosition().x, all->GetAttackPosition().y);
        // Frees the flyer for the group of the next pass, where Run expects AddFigure to succeed.
        group->RemoveFigure(flyer->GetID());
    }
    EXPECT_EQ(picked, (std::set<std::pair<float, float>>{{CellCentre(5, 7).x, CellCentre(5, 7).y},
                                                         {CellCentre(7, 5).x, CellCentre(7, 5).y}}));

    // Presence with only creeps about: nothing the first time, then the creeps too.
    for (CGdFigure* enemy : enemies) delete enemy;
    Presence(5, 7, 0);
    Presence(7, 5, 0);
    Presence(1, 6, 4);
    auto* creeps =
        Run(std::make_unique<CAiActivityAttackAll>(clan->GetRef(), 0), {Walker(12.0f, 5.0f, true, true)});
    EXPECT_EQ(creeps->Step(nullptr, group->GetRef()), CAiActivity::RESULT_FAILED);
    // The failed search itself switches the flag on, so the following search of the same activity
    // accepts the cell. Flag 4 stays 0 because some presence is left.
    EXPECT_EQ(creeps->GetCreepsToo(), 1u);
    EXPECT_EQ(clan->GetBlackboard()->TestFlag(4), 0);
    creeps->FindAttackPosition(nullptr, group->GetRef());
    EXPECT_EQ(creeps->GetAttackPosition(), CellCentre(1, 6));

    // No enemy presence at all: the clan learns there is nobody left (flags 4 and 5).
    Presence(1, 6, 0);
    auto* nobody =
        Run(std::make_unique<CAiActivityAttackAll>(clan->GetRef(), 0), {Walker(14.0f, 5.0f, true, true)});
    nobody->FindAttackPosition(nullptr, group->GetRef());
    EXPECT_EQ(clan->GetBlackboard()->TestFlag(4), 1);
    EXPECT_EQ(clan->GetBlackboard()->TestFlag(5), 1);
}

TEST_F(AiActivityAttackTest, IntrudersOfTypeOneAreLookedForWithinEightyOfHome) {
    // The home at the barracks' rally point.
    CreateBuilding(CMatVector3(10.0f, 0.0f, 10.0f), 0.0f, kBarracks, false, 1, clan->GetID(), true, 3);
    clan->Activate();
    const CMatVector3 rally = clan->GetHome();
    const CMatVector2 rallyPoint(rally.x, rally.z);
    CGdFigure* flyer = Walker(10.0f, 5.0f, true, true);
    // A weak presence near home and a strong one farther than 80.
    uint32_t hx = 0, hz = 0;
    CAiInfluenceMapGrid::Instance().WorldToCell(rallyPoint.x, rallyPoint.y, hx, hz);
    Presence(hx, hz, 1);
    Presence(7, 7, 60000);
    ASSERT_GT(CAiActivity::SquaredDistance(rallyPoint, CellCentre(7, 7)), 6400.0);
    // Type 1 looks no farther than 80 from home and settles for the presence of 1 there; type 0
    // has no such limit and takes the 60000 in the far corner, so strength counts for more than
    // nearness.
    const struct {
        uint32_t type;
        CMatVector2 expected;
    } cases[] = {{1, CellCentre(hx, hz)}, {0, CellCentre(7, 7)}};
    for (const auto& c : cases) {
        auto* intruder =
            Run(std::make_unique<CAiActivityAttackAllIntruder>(clan->GetRef(), 1, c.type), {flyer});
        intruder->FindAttackPosition(nullptr, group->GetRef());
        EXPECT_EQ(intruder->GetAttackPosition(), c.expected) << c.type;
        group->RemoveFigure(flyer->GetID());
    }
    // Nothing in the territory while the clan is alarmed there: the alarms are over.
    clan->GetBlackboard()->SetFlag(1, 1);
    // With flags 1 and 6 set, the type 1 search ends without a position and resets both, although
    // the presence of 1 written above has not been cleared by the test.
    clan->GetBlackboard()->SetFlag(6, 1);
    auto* none = Run(std::make_unique<CAiActivityAttackAllIntruder>(clan->GetRef(), 1, 1), {flyer});
    none->FindAttackPosition(nullptr, group->GetRef());
    EXPECT_TRUE(CAiActivity::IsZeroPosition(none->GetAttackPosition()));
    EXPECT_EQ(clan->GetBlackboard()->GetJunctions().at(1), 0);
    EXPECT_EQ(clan->GetBlackboard()->GetJunctions().at(6), 0);
}

TEST_F(AiActivityAttackTest, RecordsOfEveryVersionReadAndTheDumpsListTheWaypoints) {
    const CGdEntityRef enemy(CGdEntity::CATEGORY_FIGURE, 0, 903);
    CAiActivityAttackUnit unit(clan->GetRef(), enemy, 1);
    unit.SetAttackPosition(CMatVector2(40.0f, 50.0f));
    unit.SetWaypoints({{10.0f, 12.0f}, {40.0f, 50.0f}});
    const std::string saved = AttackRecordOf(unit);
    // The common part takes 29 bytes: a version byte and seven four-byte fields, as the
    // hand-written record further down spells out.
    const std::string base = saved.substr(0, 29);
    const std::string own = saved.substr(29);
    // After version 3 come the enemy reference, the position, the found and go-home flags, the
    // arrival step 0, the waypoint count 2 with its pairs, and last the version byte of the unit
    // attack itself.
    EXPECT_EQ(own, FmtBlobWriter()
                       .U8(3)
                       .U32(1)
                       .U32(0)
                       .U32(903)
                       .F32(40.0f)
                       .F32(50.0f)
                       .U32(0)
                       .U32(1)
                       .U32(0)
                       .U32(2)
                       .F32(10.0f)
                       .F32(12.0f)
                       .F32(40.0f)
                       .F32(50.0f)
                       .U8(1)
                       .Data());
    EXPECT_EQ(AttackRecordOf(*AttackRead<CAiActivityAttackUnit>(saved)), saved);

    // Version 2: no arrival step (the step of loading); version 1: neither it nor waypoints.
    RunTo(Step() + 35);
    const std::string fields =
        FmtBlobWriter().U8(0).U32(1).U32(0).U32(903).F32(40.0f).F32(50.0f).U32(1).U32(1).Data();
    // Byte 29 is the first after the common part, the version that the field block leaves at 0;
    // one set of fields so serves both old versions.
    const auto versioned = [&](uint8_t version, const std::string& rest) {
        std::string bytes = base + fields + rest;
        bytes[29] = char(version);
        return bytes;
    };
    const auto v2 = AttackRead<CAiActivityAttackThing>(
        versioned(2, FmtBlobWriter().U32(1).F32(3.0f).F32(4.0f).U8(1).Data()));
    // The world was moved 35 steps on, so this cannot be mistaken for the 0 of an attack without
    // arrival.
    EXPECT_EQ(v2->GetArrivalStep(), Step());
    EXPECT_EQ(v2->GetWaypoints().size(), 1u);
    EXPECT_EQ(v2->GetAttackPositionFound(), 1u);
    const auto v1 = AttackRead<CAiActivityAttackAllIntruder>(versioned(1, FmtBlobWriter().U8(1).Data()));
    EXPECT_TRUE(v1->GetWaypoints().empty());
    EXPECT_EQ(v1->GetArrivalStep(), 0u);
    // Version 1 of the intruder's own part carries no type and gets 1; version 2 stores it.
    EXPECT_EQ(v1->GetIntruderType(), 1u);
    const auto intruder =
        AttackRead<CAiActivityAttackAllIntruder>(versioned(1, FmtBlobWriter().U8(2).U32(0).Data()));
    EXPECT_EQ(intruder->GetIntruderType(), 0u);
    const auto all = AttackRead<CAiActivityAttackAll>(versioned(1, FmtBlobWriter().U8(2).U32(1).Data()));
    EXPECT_EQ(all->GetCreepsToo(), 1u);
    // The extra 1 after a version 1 part is not read, so the flag stays 0.
    EXPECT_EQ(
        AttackRead<CAiActivityAttackAll>(versioned(1, FmtBlobWriter().U8(1).U32(1).Data()))->GetCreepsToo(),
        0u);
    // Another version of the attack's record reads nothing more.
    const auto other = AttackRead<CAiActivityAttackBase>(base + FmtBlobWriter().U8(4).U32(7).Data());
    EXPECT_EQ(other->GetEnemy(), CGdEntityRef());
    const auto simple = AttackRead<CAiActivityAttackSimple>(
        FmtBlobWriter().U8(1).I32(2).U32(11).U32(0).U32(clan->GetID()).F32(0.0f).F32(0.0f).U32(0).Data() +
        FmtBlobWriter().U8(1).U32(2).U32(0).U32(77).F32(5.0f).F32(6.0f).U32(1).Data());
    EXPECT_EQ(simple->GetTarget(), CGdEntityRef(2, 0, 77));
    EXPECT_EQ(AttackRecordOf(*simple).substr(29),
              FmtBlobWriter().U8(1).U32(2).U32(0).U32(77).F32(5.0f).F32(6.0f).U32(1).Data());

    // The arrival step is no part of the checksum; the attack on all feeds only its own flag.
    const auto later = AttackRead<CAiActivityAttackUnit>(saved);
    EXPECT_EQ(AttackCrcOf(*later), AttackCrcOf(unit));
    CAiActivityAttackAll first(clan->GetRef(), 0);
    CAiActivityAttackAll second(CGdEntityRef(11, 0, 4321), 1);
    // The two differ in clan and in the go-home flag, and neither enters the sum.
    EXPECT_EQ(AttackCrcOf(first), AttackCrcOf(second));

    const std::string dump = AttackDumpOf(unit);
    EXPECT_EQ(dump.rfind("# CAiActivityAttackBase #\nCrc: " + std::to_string(AttackCrcOf(unit)) +
                             "\n# CAiActivity #\n",
                         0),
              0u);
    EXPECT_NE(
        dump.find("# \\CAiActivity #\n# CAiActivityAttackBase #\nm_Enemy ID: 903\nm_Enemy Category: 1\n"
                  "AttackPosition x: 40\nAttackPosition y: 50\nm_bAttackPositionFound: 0\nm_bGoHome: 1\n"
                  "Size Waypoints: 2\n/t Waypoints x: 10\n/t Waypoints y: 12\n/t Waypoints x: 40\n"
                  "/t Waypoints y: 50\n# \\CAiActivityAttackBase #\n"),
        std::string::npos);
    const std::string intruderDump = AttackDumpOf(*intruder);
    EXPECT_EQ(intruderDump.rfind("# CAiActivityAttackAllIntruder #\nCrc: ", 0), 0u);
    EXPECT_NE(intruderDump.find("# \\CAiActivityAttackBase #\n# CAiActivityAttackAllIntruder #\nType: 0\n"
                                "# \\CAiActivityAttackAllIntruder #\n"),
              std::string::npos);
    EXPECT_NE(AttackDumpOf(*all).find("\nm_bCreepsToo: 1\n# \\CAiActivityAttackAll #\n"), std::string::npos);
}

}  // namespace
}  // namespace ai_group_test

/*
 * Checks how a clan's military chief sizes its troops, when it forms scout, attack, guard and
 * defence groups, how it picks enemies, and how it is counted, saved and dumped. The tests set
 * personality parameters and blackboard flags, add figures to the clan, call Decide or one of its
 * steps directly, and then read the chief's groups and counters. Most thresholds compare the
 * number of free figures with the defence plus a troop, so parameters and figures have to be in
 * place before Decide is called. Waiting times are tested by moving the game clock to an exact
 * step.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AiActivityAttack.h"
#include "AiActivityPatrol.h"
#include "AiActivityScout.h"
#include "AiBlackboard.h"
#include "AiChiefFactory.h"
#include "AiGroupTestKit.h"
#include "AiMilitary.h"
#include "AiPersonality.h"
#include "BaseChecksum32.h"
#include "GdEntityArea.h"
#include "GdFactoryTestKit.h"
#include "GdRandomGenerator.h"
#include "GdWorld.h"

namespace ai_group_test {
namespace {

// Returns a copy of the saved bytes that outlives the stream, so that two chiefs can be compared
// byte by byte.
std::string MilitaryBytes(const CAiChiefBase& chief) {
    CBaseMemoryStreamOutput out;
    chief.Save(out, 2, nullptr);
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// Builds a second chief from a record alone. The record does not hold the chief's category, so it
// is passed in here.
std::unique_ptr<CAiMilitary> MilitaryRead(const CGdEntityRef& clan, const std::string& bytes) {
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    return std::make_unique<CAiMilitary>(clan, CAiChiefBase::CHIEF_MILITARY, in, 2, nullptr);
}

// An activated clan of the kit's race: its military chief, personality and blackboard.
class AiMilitaryChiefTest : public GroupTest {
protected:
    void SetUp() override {
        GroupTest::SetUp();
        // Seeded before the clan is activated, so that varied troop sizes and other draws repeat
        // from run to run.
        CGdRandomGenerator::GetInstance().GetRandom().Seed(4711);
        clan->Activate();
        // Fetched only after activation. The chief goes away when the clan is deactivated, so this
        // pointer must not be used after that.
        chief = dynamic_cast<CAiMilitary*>(clan->GetMilitaryChief());
        ASSERT_NE(chief, nullptr);
    }
    CAiPersonality& Personality() { return *clan->GetPersonality(); }
    CAiBlackboard& Blackboard() { return *clan->GetBlackboard(); }
    void Set(int32_t parameter, int32_t value) { Personality().SetParameter(parameter, value); }
    // A fixed troop: start and full size alike, a defence of exactly 5 (offensive 100).
    void FixedTroop(int32_t troop) {
        // With equal start and full sizes the elapsed time no longer matters. A troop of 2 also
        // stays 2 when varied, which makes thresholds exact; a troop of 4 may come out as 4 or 5.
        Set(CAiDataStore::StartTroupsize, troop);
        Set(CAiDataStore::Troupsize, troop);
        Set(CAiDataStore::EndTimeTroupsize, 1);
        Set(CAiDataStore::MilitaryOffensive, 100);
        // This clears the passive setting, so a test that wants no scouts has to set it again
        // after calling FixedTroop.
        Set(CAiDataStore::MilitaryPassive, 0);
    }
    void Members(int n) {
        for (int i = 0; i < n; ++i) Member(5.0f + float(i), 5.0f);
    }
    // Fighters the group factory transfers (Task 2).
    std::vector<uint32_t> Heroes(int n) {
        // The ids come back in creation order, which the test of attack groups relies on when it
        // compares them with a group's figures.
        std::vector<uint32_t> ids;
        for (int i = 0; i < n; ++i) {
            CGdFigure* hero =
                CGdFigure::CreateAndRegister(CMatVector3(8.0f + float(i), 0.0f, 8.0f), clan->GetID(),
                                             Unit(kWarriorUnit, 2), CGdFigure::TASK_HERO, 2, 0);
            clan->AddToClan(*hero);
            ids.push_back(hero->GetID());
        }
        return ids;
    }
    // The chief's groups: (Group Type, activity kind) in list order.
    std::vector<std::pair<int32_t, int32_t>> Groups() const {
        std::vector<std::pair<int32_t, int32_t>> kinds;
        for (const auto& [kind, ref] : chief->GetGroups()) {
            const auto* group = dynamic_cast<const CAiGroup*>(CGdIdAdministration::GetInstance().GetEntityByRef(ref));
            // A reference that no longer resolves is listed as -1 instead of being skipped, so a
            // stale entry makes a comparison fail.
            kinds.emplace_back(kind, group ? group->GetActivityType() : -1);
        }
        return kinds;
    }
    // Returns the last group in list order, or null if the list is empty or its last entry no
    // longer resolves. That need not be the newest group: a position attack formed after a defence
    // group still stands before it in the list.
    CAiGroup* LastGroup() const {
        CAiGroup* last = nullptr;
        for (const auto& [kind, ref] : chief->GetGroups())
            last = dynamic_cast<CAiGroup*>(CGdIdAdministration::GetInstance().GetEntityByRef(ref));
        return last;
    }
    // A missing counter throws here rather than reading as 0, so an absent key cannot pass for an
    // empty count.
    uint32_t Counter(uint32_t key) const { return chief->GetCounters().at(key); }

    CAiMilitary* chief = nullptr;
};

TEST_F(AiMilitaryChiefTest, TheTroopGrowsOverItsTimeVariesByAFifthAndTheDefenceIsAtLeastFive) {
    // StartTroupsize 10, Troupsize 30, EndTimeTroupsize 10 minutes.
    const struct {
        // Counted in game steps, 600 to the minute, so ten minutes are 6000 steps. At 1500 a
        // quarter of the 20 extra units is there, giving 15; at 5999 the growth of 19.99 is
        // rounded down, giving 29. Beyond the end time the size stays at 30.
        uint32_t elapsed;
        int32_t troop;
    } growth[] = {{0, 10}, {1500, 15}, {3000, 20}, {5999, 29}, {6000, 30}, {90000, 30}};
    for (const auto& c : growth)
        EXPECT_EQ(CAiMilitary::PlannedTroop(10, 30, 10, c.elapsed), c.troop) << c.elapsed;
    // No time span: the full size at once.
    EXPECT_EQ(CAiMilitary::PlannedTroop(10, 30, 0, 0), 30);

    // Collects the different results of 200 draws, enough for each possible size to turn up. A
    // troop of 10 moves by up to 2 either way, 2 does not move at all, and 3 can become 4 but not
    // 2.
    const auto draws = [](int32_t troop) {
        std::set<int32_t> seen;
        for (int i = 0; i < 200; ++i) seen.insert(CAiMilitary::VaryTroop(troop));
        return seen;
    };
    EXPECT_EQ(draws(2), (std::set<int32_t>{2}));
    EXPECT_EQ(draws(3), (std::set<int32_t>{3, 4}));
    EXPECT_EQ(draws(10), (std::set<int32_t>{8, 9, 10, 11, 12}));
    EXPECT_EQ(draws(0), (std::set<int32_t>{0}));

    EXPECT_EQ(CAiMilitary::DefenceSize(30, 0), 30);
    // Half of 30 is held back at an offensive value of 50. At 90 only 3 would remain, which the
    // minimum raises to 5, and a negative troop ends at the same minimum.
    EXPECT_EQ(CAiMilitary::DefenceSize(30, 50), 15);
    EXPECT_EQ(CAiMilitary::DefenceSize(30, 90), 5);
    EXPECT_EQ(CAiMilitary::DefenceSize(30, 100), 5);
    EXPECT_EQ(CAiMilitary::DefenceSize(-3, 0), 5);
}

TEST_F(AiMilitaryChiefTest, TheFactoryMakesTheMilitaryChiefInEveryGameModeAndTheConstructionChief) {
    CAiChiefFactory& factory = CAiChiefFactory::Instance();
    for (uint8_t mode : {1, 2, 3}) {
        SetGameLogic(mode, 1);
        const std::unique_ptr<CAiChiefBase> made = factory.Create(1, clan->GetRef());
        ASSERT_NE(dynamic_cast<CAiMilitary*>(made.get()), nullptr) << int(mode);
        EXPECT_EQ(made->GetChiefCategory(), CAiChiefBase::CHIEF_MILITARY);
        // A new chief starts with all five counters present at 0, whereas one read from a record
        // holds only what that record lists.
        EXPECT_EQ(dynamic_cast<CAiMilitary&>(*made).GetCounters(),
                  (std::map<uint32_t, uint32_t>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
    }
    // Kind 0 is the construction chief; kind 2 and others make no chief.
    const std::unique_ptr<CAiChiefBase> construction = factory.Create(0, clan->GetRef());
    ASSERT_NE(construction, nullptr);
    EXPECT_EQ(construction->GetChiefCategory(), CAiChiefBase::CHIEF_CONSTRUCTION);
    for (int32_t kind : {2, 4, -1}) EXPECT_EQ(factory.Create(kind, clan->GetRef()), nullptr) << kind;
    const std::string nothing;
    // The stream is empty, so a kind without a chief has to be turned down before anything is read
    // from it.
    CBaseMemoryStreamInput in(nothing.data(), 0, false);
    EXPECT_EQ(factory.Load(2, clan->GetRef(), in, 2, nullptr), nullptr);
    // The factory goes with the AI data store.
    CAiDataStore::DestroyInstance();
    EXPECT_FALSE(CAiChiefFactory::HasInstance());
}

TEST_F(AiMilitaryChiefTest, ScoutsFormWhileFewerThanFourAndNotWhenPassive) {
    FixedTroop(2);
    Members(7);  // free 7 > defence 5 + 1
    Set(CAiDataStore::MilitaryPassive, 1);
    chief->Decide();
    EXPECT_TRUE(chief->GetGroups().empty());

    Set(CAiDataStore::MilitaryPassive, 0);
    // Two calls more than the limit, to show that the fifth and sixth add nothing.
    for (int i = 0; i < 6; ++i) chief->Decide();
    // Without group definitions the roles find nobody: four empty scout groups, then no more.
    EXPECT_EQ(Groups(), (std::vector<std::pair<int32_t, int32_t>>(
                            4, {CAiGroup::TYPE_MILITARY, CAiActivity::KIND_SCOUT})));
    EXPECT_EQ(Counter(CAiMilitary::COUNTER_SCOUTS), 4u);
    // No scouts while the clan knows nobody is left (flag 4).
    chief->Counters()[CAiMilitary::COUNTER_SCOUTS] = 0;
    // With the scout counter back at 0 the limit no longer holds the chief back, so only the flag
    // can keep the number of groups at four.
    Blackboard().SetFlag(4, 1);
    chief->Decide();
    EXPECT_EQ(chief->GetGroups().size(), 4u);
}

TEST_F(AiMilitaryChiefTest, AttacksWaitForTheirFrequencyUnlessTheTroopIsFreeAlready) {
    FixedTroop(2);
    Set(CAiDataStore::MilitaryPassive, 1);
    Set(CAiDataStore::AttackFrequency, 1);
    Blackboard().SetFlag(0, 1);
    Members(6);  // 6 < defence 5 + troop 2
    // Without a recorded last attack the first Decide only notes the current step, which starts
    // the waiting time instead of attacking.
    chief->Counters().erase(CAiMilitary::COUNTER_LAST_ATTACK);
    const uint32_t start = Step();
    chief->Decide();
    EXPECT_EQ(Counter(CAiMilitary::COUNTER_LAST_ATTACK), start);
    EXPECT_TRUE(chief->GetGroups().empty());
    // A frequency of 1 means one minute, or 600 steps: at 599 nothing may happen yet, at 600 the
    // attack starts although only six figures are free.
    RunTo(start + 599);
    chief->Decide();
    EXPECT_TRUE(chief->GetGroups().empty());
    RunTo(start + 600);
    chief->Decide();
    ASSERT_EQ(
        Groups(),
        (std::vector<std::pair<int32_t, int32_t>>{{CAiGroup::TYPE_MILITARY, CAiActivity::KIND_ATTACK_ALL}}));
    EXPECT_EQ(Counter(CAiMilitary::COUNTER_LAST_ATTACK), start + 600);
    // Enemies known, so the clan asks for warriors.
    EXPECT_EQ(Blackboard().TestFlag(3), 1);

    // One more free unit: defence + troop are free, the next attack starts at once.
    Member(20.0f, 5.0f);
    // Seven are free now, exactly the defence of 5 plus the troop of 2, so the attack does not
    // wait although the last one started on this very step.
    const size_t before = chief->GetGroups().size();
    chief->Decide();
    EXPECT_EQ(chief->GetGroups().size(), before + 1);
    EXPECT_EQ(Counter(CAiMilitary::COUNTER_LAST_ATTACK), Step());
}

TEST_F(AiMilitaryChiefTest, AnAttackTakesFightersFirst) {
    FixedTroop(2);
    Set(CAiDataStore::MilitaryPassive, 1);
    Blackboard().SetFlag(0, 1);
    // Five members and two heroes make seven free, just enough for an attack without waiting. The
    // group must hold exactly the heroes, which leaves the five members as the defence.
    Members(5);
    const std::vector<uint32_t> heroes = Heroes(2);
    chief->Decide();
    CAiGroup* attack = LastGroup();
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->GetFigureIds(), heroes);
    EXPECT_EQ(chief->GetGroupFactory().GetPoolSize(), 5u);
}

TEST_F(AiMilitaryChiefTest, AnEnemyThatYieldsNoAttackIsNeverTriedAgain) {
    CGdFigure* enemy = CGdFigure::CreateAndRegister(CMatVector3(50.0f, 0.0f, 50.0f), 0, Unit(kWarriorUnit, 2),
                                                    CGdFigure::TASK_WARRIOR, 2, 0);
    enemy->SetTeam(5);
    Personality().AddEnemy(CGdEntity::CATEGORY_FIGURE, 0, 4242);  // gone
    Personality().AddEnemy(CGdEntity::CATEGORY_FIGURE, 0, int32_t(enemy->GetID()));
    std::unique_ptr<CAiActivity> first = chief->ChooseAttack(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetType(), CAiActivity::KIND_ATTACK_UNIT);
    EXPECT_EQ(dynamic_cast<CAiActivityAttackBase&>(*first).GetEnemy(), enemy->GetRef());
    // The list is tried in order. The entry whose figure does not exist is marked 1 and passed
    // over; the one that led to an attack is marked 3.
    EXPECT_EQ(Personality().Enemies()[0].Value, 1);
    EXPECT_EQ(Personality().Enemies()[1].Value, 3);

    // A player number (category 0) finds the first entity of that team; a finished player yields nothing.
    Personality().ClearEnemies();
    Personality().AddEnemy(0, 0, 5);
    std::unique_ptr<CAiActivity> byTeam = chief->ChooseAttack(1);
    EXPECT_EQ(byTeam->GetType(), CAiActivity::KIND_ATTACK_UNIT);
    // No entity belongs to team 6, and no figure has the id 0, so neither yields an attack. A clan
    // as the target gives an attack on the player, while an AI group cannot be a target at all.
    EXPECT_EQ(chief->MakeAttackOn(0, 0, 6, 1), nullptr);
    EXPECT_EQ(chief->MakeAttackOn(CGdEntity::CATEGORY_FIGURE, 0, 0, 1), nullptr);
    EXPECT_EQ(chief->MakeAttackOn(CGdEntity::CATEGORY_CLAN, 0, clan->GetID(), 1)->GetType(),
              CAiActivity::KIND_ATTACK_PLAYER);
    EXPECT_EQ(chief->MakeAttackOn(CGdEntity::CATEGORY_AI_GROUP, 0, clan->GetID(), 1), nullptr);

    // Every enemy spent: the attack on all.
    Personality().Enemies()[0].Value = 1;
    // The argument is handed on to the activity as its go-home value, hence the 0 expected below.
    std::unique_ptr<CAiActivity> all = chief->ChooseAttack(0);
    EXPECT_EQ(all->GetType(), CAiActivity::KIND_ATTACK_ALL);
    EXPECT_EQ(dynamic_cast<CAiActivityAttackBase&>(*all).GetGoHome(), 0u);
}

TEST_F(AiMilitaryChiefTest, TheGuardGoesToTheHighestPriorityZoneTiesToTheLaterAndNeverToPriorityZero) {
    CGdEntityAreaDefense* low = CreateDefenseArea(CMatVector3(10.0f, 0.0f, 10.0f), 5.0f, "low");
    CGdEntityAreaDefense* first = CreateDefenseArea(CMatVector3(20.0f, 0.0f, 10.0f), 5.0f, "first");
    CGdEntityAreaDefense* later = CreateDefenseArea(CMatVector3(25.0f, 0.0f, 10.0f), 5.0f, "later");
    low->SetPriority(0);
    first->SetPriority(2);
    later->SetPriority(2);
    later->Troupsize = 7;
    auto& zones = Personality().DefenseZones();
    zones[low->GetRef()] = {};
    // Called directly, so that none of the checks Decide makes on free figures plays a part. The
    // only zone so far has priority 0, which is not guarded even without a rival.
    chief->GuardDefenseZones(*clan);
    EXPECT_TRUE(chief->GetGroups().empty());

    zones[first->GetRef()] = {};
    zones[later->GetRef()] = {};
    zones[CGdEntityRef(CGdEntity::CATEGORY_DEFENSE_AREA, 0, 4999)] = {};  // gone: forgotten
    chief->GuardDefenseZones(*clan);
    CAiGroup* guard = LastGroup();
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(guard->GetActivityType(), CAiActivity::KIND_ATTACK_THING);
    // Both candidates have priority 2, and the one created later wins the tie.
    EXPECT_EQ(dynamic_cast<CAiActivityAttackBase&>(*guard->GetActivity()).GetEnemy(), later->GetRef());
    EXPECT_EQ(dynamic_cast<CAiActivityAttackBase&>(*guard->GetActivity()).GetGoHome(), 0u);
    EXPECT_EQ(zones.at(later->GetRef()).Group, guard->GetRef());
    // Four zones went in; the entry whose area does not exist was dropped during the walk.
    EXPECT_EQ(zones.size(), 3u);

    // A tower takes over: the guard group goes and the zone is free again; the next walk guards the other.
    zones.at(later->GetRef()).Tower = CGdEntityRef(CGdEntity::CATEGORY_BUILDING, 0, 77);
    // Copied beforehand because the walk deletes the group, after which the guard pointer is
    // invalid.
    const CGdEntityRef guardRef = guard->GetRef();
    chief->GuardDefenseZones(*clan);
    EXPECT_FALSE(Exists(guardRef));
    EXPECT_EQ(zones.at(later->GetRef()).Group, CGdEntityRef());
    // The same call that released the guard also sent a new one to the other zone. The zone with
    // the tower is passed over despite winning the tie before.
    EXPECT_EQ(dynamic_cast<CAiActivityAttackBase&>(*LastGroup()->GetActivity()).GetEnemy(), first->GetRef());
}

TEST_F(AiMilitaryChiefTest, DefenceAndPositionAttacksNeedFiveFreeAboveTheDefence) {
    FixedTroop(4);
    Set(CAiDataStore::MilitaryPassive, 1);
    // Nine free figures are one short of the ten needed, the defence of 5 plus 5, so the intruder
    // flag alone brings no group.
    Heroes(9);
    Blackboard().SetFlag(1, 1);
    chief->Decide();  // 9 < 5 + 5: Decide stops
    EXPECT_TRUE(chief->GetGroups().empty());
    Heroes(1);
    Blackboard().SetFlag(6, 1);
    Blackboard().AttackThere.emplace_back(40.0f, 50.0f);
    chief->Decide();  // intruders take 4 or 5; then the workers' defence finds too few free and Decide stops
    using Kinds = std::vector<std::pair<int32_t, int32_t>>;
    // The intruder group leaves five or six of the ten figures free, which is below ten again. The
    // position attack is therefore not reached and its target waits for the next Decide.
    EXPECT_EQ(Groups(), (Kinds{{CAiGroup::TYPE_DEFENCE, CAiActivity::KIND_ATTACK_ALL_INTRUDER}}));
    EXPECT_GE(LastGroup()->GetFigureCount(), 4u);
    EXPECT_EQ(Counter(CAiMilitary::COUNTER_DEFENCE), 1u);

    // Hit inside its territory: a defence group whatever is free; then the position attack.
    Blackboard().SetFlag(1, 0);
    Blackboard().SetFlag(6, 0);
    Blackboard().SetFlag(2, 1);
    // Now 15 or 16 are free. Even after another defence group of up to five, at least ten remain,
    // which is what the position attack needs.
    Heroes(10);
    chief->Decide();
    // Groups are listed by type, so the military group stands first although one of the defence
    // groups is older.
    EXPECT_EQ(Groups(), (Kinds{{CAiGroup::TYPE_MILITARY, CAiActivity::KIND_ATTACK_BASE},
                               {CAiGroup::TYPE_DEFENCE, CAiActivity::KIND_ATTACK_ALL_INTRUDER},
                               {CAiGroup::TYPE_DEFENCE, CAiActivity::KIND_ATTACK_ALL_INTRUDER}}));
    EXPECT_EQ(Counter(CAiMilitary::COUNTER_DEFENCE), 2u);
}

TEST_F(AiMilitaryChiefTest, CountersFollowTheGroupsActivities) {
    FixedTroop(2);
    Members(7);
    chief->Decide();
    CAiGroup* scout = LastGroup();
    ASSERT_NE(scout, nullptr);
    EXPECT_EQ(Counter(CAiMilitary::COUNTER_SCOUTS), 1u);
    // The group type stays military while the activity changes, which shows that the counters go
    // by the activity and not by the type.
    scout->SetActivity(std::make_unique<CAiActivityAttackAllIntruder>(clan->GetRef(), 1, 1),
                       CAiGroup::TYPE_MILITARY);
    EXPECT_EQ(Counter(CAiMilitary::COUNTER_SCOUTS), 0u);
    EXPECT_EQ(Counter(CAiMilitary::COUNTER_DEFENCE), 1u);
    // Deleting a group directly is enough: the chief lowers the counter and removes the list entry
    // without a further call.
    delete scout;
    EXPECT_EQ(Counter(CAiMilitary::COUNTER_DEFENCE), 0u);
    EXPECT_TRUE(chief->GetGroups().empty());
    EXPECT_EQ(Counter(CAiMilitary::COUNTER_UNUSED), 0u);
}

TEST_F(AiMilitaryChiefTest, TheRecordsRoundTripAndTheDumpListsTheGroups) {
    FixedTroop(2);
    Members(7);
    chief->Decide();
    // Each Decide adds one scout group, so the record below has two groups and a scout counter of
    // 2.
    chief->Decide();
    const std::string saved = MilitaryBytes(*chief);
    const CGdEntityRef pool = chief->GetGroupFactory().GetPoolRef();
    const std::vector<std::pair<int32_t, CGdEntityRef>> groups(chief->GetGroups().begin(),
                                                               chief->GetGroups().end());
    ASSERT_EQ(groups.size(), 2u);
    FmtBlobWriter expected;
    // The record starts with the group factory's version and its pool reference, followed by the
    // chief base's version 2 and the number of groups.
    expected.U8(1).U32(pool.Category).U32(pool.SubCategory).U32(pool.ID).U8(2).U32(2);
    for (const auto& [kind, ref] : groups)
        expected.I32(kind).U32(ref.Category).U32(ref.SubCategory).U32(ref.ID);
    // The military chief's own part is its version 1, the number of counters and then pairs of key
    // and value in key order; the pair 1, 2 is the two scout groups.
    expected.U8(1).U32(5).U32(0).U32(0).U32(1).U32(2).U32(2).U32(0).U32(3).U32(0).U32(4).U32(0);
    EXPECT_EQ(saved, expected.Data());

    // Read back: the same record and checksum; listening to its groups is the load bookkeeping's business.
    const std::unique_ptr<CAiMilitary> back = MilitaryRead(clan->GetRef(), saved);
    EXPECT_EQ(MilitaryBytes(*back), saved);
    CBaseChecksum32 crc, backCrc;
    chief->Crc(crc);
    back->Crc(backCrc);
    EXPECT_EQ(crc.GetRegister(), backCrc.GetRegister());

    // Older or other versions: the base's list and the counters stay empty.
    const std::string factory = saved.substr(0, 13);
    // The base's version is 1 instead of 2 and the chief's is 2 instead of 1. Nothing follows
    // either byte, so both parts must stop reading after their version.
    const auto other = MilitaryRead(clan->GetRef(), factory + FmtBlobWriter().U8(1).U8(2).Data());
    EXPECT_TRUE(other->GetGroups().empty());
    EXPECT_TRUE(other->GetCounters().empty());
    // The base has no groups here, and the two counter pairs share key 1. The first value, 7,
    // stands and the 9 is ignored.
    const auto some =
        MilitaryRead(clan->GetRef(),
                     factory + FmtBlobWriter().U8(2).U32(0).U8(1).U32(2).U32(1).U32(7).U32(1).U32(9).Data());
    EXPECT_EQ(some->GetCounters(), (std::map<uint32_t, uint32_t>{{1, 7}}));
    // Nothing in map mode.
    CBaseMemoryStreamOutput map;
    chief->Save(map, 1, nullptr);
    EXPECT_EQ(map.GetSize(), 0u);

    CBaseStringTextOutput text;
    chief->Dump(text);
    const std::string dump = text.GetText();
    // The dump's checksum leaves out the counters: the chief base's alone.
    CBaseChecksum32 withCounters;
    chief->Crc(withCounters);
    ASSERT_EQ(dump.rfind("# CAiChiefBase #\nCrc: ", 0), 0u);
    EXPECT_NE(dump.rfind("# CAiChiefBase #\nCrc: " + std::to_string(withCounters.GetRegister()) + "\n", 0),
              0u);
    EXPECT_NE(
        dump.find("# CAiChiefBase #\nClan ID : " + std::to_string(clan->GetID()) +
                  " Category : 11\nChief Category : 1\nSize Groupslist: 2\n\t Grouptype : 4 Group ID : " +
                  std::to_string(groups[0].second.ID) + " Group Category : 14\n"),
        std::string::npos);
    // The closing line is 18 characters long including its line break. Nothing may follow it, so
    // the military chief adds no section of its own to the dump.
    EXPECT_EQ(dump.substr(dump.size() - 18), "# \\CAiChiefBase #\n");
}

TEST_F(AiMilitaryChiefTest, TheClanTicksItsChiefSavesItAndDeletesItsGroupsWithIt) {
    FixedTroop(2);
    Members(7);
    Admin().AddEntity(new CGdWorld(64, 64));
    // A clan of AiType 1 plays without a base: its chief decides on the tick.
    Set(CAiDataStore::AiType, 1);
    RunFor(20);
    ASSERT_FALSE(chief->GetGroups().empty());
    // The references are copied because deactivating the clan removes the chief together with its
    // list, and the groups have to be looked up after that.
    const std::vector<CGdEntityRef> groups = [&] {
        std::vector<CGdEntityRef> refs;
        for (const auto& [kind, ref] : chief->GetGroups()) refs.push_back(ref);
        return refs;
    }();
    const std::string dump = [&] {
        CBaseStringTextOutput text;
        clan->DebugDump(text);
        return text.GetText();
    }();
    // The leading line break makes sure that the chief's section starts on a line of its own
    // within the clan's dump.
    EXPECT_NE(dump.find("\n# CAiChiefBase #\nCrc: "), std::string::npos);
    clan->Deactivate();
    EXPECT_EQ(clan->GetMilitaryChief(), nullptr);
    for (const CGdEntityRef& ref : groups) EXPECT_FALSE(Exists(ref));
}

}  // namespace
}  // namespace ai_group_test

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AiActivityAttack.h"
#include "AiBlackboard.h"
#include "AiChiefFactory.h"
#include "AiConstruction.h"
#include "AiGroupTestKit.h"
#include "AiMilitaryClockwork.h"
#include "AiMilitaryCoop.h"
#include "AiMilitaryPvP.h"
#include "AiPersonality.h"
#include "BaseChecksum32.h"
#include "GdEntityArea.h"
#include "GdJobsGoto.h"
#include "GdRandomGenerator.h"
#include "ScriptMain.h"

namespace ai_group_test {
namespace {

using Kinds = std::vector<std::pair<int32_t, int32_t>>;

std::string ChiefBytes(const CAiChiefBase& chief) {
    CBaseMemoryStreamOutput out;
    chief.Save(out, 2, nullptr);
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// The kit's clan, activated in a game mode with the game logic's flag; its chiefs decide only when a test
// calls Decide (the clock is set, not run).
class AiMilitaryVariantsTest : public GroupTest {
protected:
    void TearDown() override {
        if (CScriptMain::Get()) CScriptMain::Destroy();
        GroupTest::TearDown();
    }
    template <class TChief>
    TChief& Activate(uint8_t mode, uint8_t flag, int32_t aiType = 0) {
        SetGameLogic(mode, flag);
        CGdRandomGenerator::GetInstance().GetRandom().Seed(4711);
        Set(CAiDataStore::AiType, aiType);
        clan->Activate();
        auto* chief = dynamic_cast<TChief*>(clan->GetMilitaryChief());
        EXPECT_NE(chief, nullptr);
        return *chief;
    }
    void Set(int32_t parameter, int32_t value) {
        CAiDataStore::Instance().SetClanParameter(clan->GetName(), parameter, value);
    }
    CAiBlackboard& Blackboard() { return *clan->GetBlackboard(); }
    // A fixed troop without random variation and the given offensive.
    void FixedTroop(int32_t troop, int32_t offensive = 100) {
        Set(CAiDataStore::StartTroupsize, troop);
        Set(CAiDataStore::Troupsize, troop);
        Set(CAiDataStore::EndTimeTroupsize, 1);
        Set(CAiDataStore::MilitaryOffensive, offensive);
        Set(CAiDataStore::MilitaryPassive, 1);
        Set(CAiDataStore::AttackFrequency, 1);
    }
    void Members(int n) {
        for (int i = 0; i < n; ++i) Member(5.0f + float(i % 20), 5.0f + float(i / 20));
    }
    static void At(uint32_t step) { CGdTriggerManager::GetInstance().SetStep(step); }
    static Kinds Groups(const CAiChiefBase& chief) {
        Kinds kinds;
        for (const auto& [kind, ref] : chief.GetGroups()) {
            const auto* group = dynamic_cast<const CAiGroup*>(CGdIdAdministration::GetInstance().GetEntityByRef(ref));
            kinds.emplace_back(kind, group ? group->GetActivityType() : -1);
        }
        return kinds;
    }
    static CAiGroup* LastGroup(const CAiChiefBase& chief) {
        CAiGroup* last = nullptr;
        for (const auto& [kind, ref] : chief.GetGroups())
            last = dynamic_cast<CAiGroup*>(CGdIdAdministration::GetInstance().GetEntityByRef(ref));
        return last;
    }
    size_t Warriors() { return CountOf(Figures(), kWarriorUnit); }
};

TEST_F(AiMilitaryVariantsTest, TheFactoryChoosesTheChiefByKindAndGameMode) {
    CAiChiefFactory& factory = CAiChiefFactory::Instance();
    const struct {
        int32_t kind;
        uint8_t mode;
        const char* made;
        int32_t category;
    } table[] = {
        {0, 1, "construction", 0}, {0, 2, "construction", 0}, {0, 3, "construction", 0},
        {1, 1, "military", 1},     {1, 2, "coop", 1},         {1, 3, "pvp", 1},
        {1, 4, "military", 1},     {3, 1, "clockwork", 3},    {3, 2, "clockwork", 3},
        {3, 3, "clockwork", 3},    {2, 1, "", 0},             {2, 2, "", 0},
        {4, 3, "", 0},
    };
    const auto name = [](const CAiChiefBase* chief) -> std::string {
        if (!chief) return "";
        if (dynamic_cast<const CAiConstruction*>(chief)) return "construction";
        if (dynamic_cast<const CAiMilitaryCoop*>(chief)) return "coop";
        if (dynamic_cast<const CAiMilitaryPvP*>(chief)) return "pvp";
        if (dynamic_cast<const CAiMilitaryClockwork*>(chief)) return "clockwork";
        return dynamic_cast<const CAiMilitary*>(chief) ? "military" : "other";
    };
    for (const auto& c : table) {
        SetGameLogic(c.mode, 1);
        const std::unique_ptr<CAiChiefBase> made = factory.Create(c.kind, clan->GetRef());
        EXPECT_EQ(name(made.get()), c.made) << c.kind << " in mode " << int(c.mode);
        if (made) {
            EXPECT_EQ(made->GetChiefCategory(), c.category);
        }
    }

    // Loading chooses the same way: a clockwork record in any mode, a Coop record read as the plain one.
    SetGameLogic(2, 1);
    const std::string clockwork = ChiefBytes(CAiMilitaryClockwork(clan->GetRef()));
    CBaseMemoryStreamInput in(clockwork.data(), uint32_t(clockwork.size()), false);
    const std::unique_ptr<CAiChiefBase> loaded = factory.Load(3, clan->GetRef(), in, 2, nullptr);
    EXPECT_EQ(name(loaded.get()), "clockwork");
    EXPECT_EQ(in.BytesLeft().value_or(1), 0u);
    const std::string coop = ChiefBytes(CAiMilitaryCoop(clan->GetRef()));
    CBaseMemoryStreamInput coopIn(coop.data(), uint32_t(coop.size()), false);
    EXPECT_EQ(name(factory.Load(1, clan->GetRef(), coopIn, 2, nullptr).get()), "coop");
    EXPECT_EQ(coopIn.BytesLeft().value_or(1), 0u);

    // A clan of AiType 1 gets the clockwork chief and no construction chief.
    Activate<CAiMilitaryClockwork>(3, 1, 1);
    EXPECT_EQ(clan->GetConstructionChief(), nullptr);
}

TEST_F(AiMilitaryVariantsTest, CoopUsesAGrowingShareOfItsFreeUnitsAndMayHaveNoDefence) {
    // Flag 3 starts with a tenth, flag 2 with a fifth; flags 0 and 1 never cap.
    const struct {
        uint8_t flag;
        uint32_t elapsed;
        int64_t usable;
    } shares[] = {{3, 0, 10},     {3, 10000, 55}, {3, 19999, 99}, {3, 20000, 100}, {3, 30000, 100},
                  {2, 0, 20},     {2, 10000, 60}, {4, 0, 20},     {1, 0, 100},     {0, 10000, 100}};
    for (const auto& c : shares)
        EXPECT_EQ(CAiMilitaryCoop::CappedFree(100, c.flag, c.elapsed), c.usable)
            << int(c.flag) << " after " << c.elapsed;

    EXPECT_EQ(CAiMilitaryCoop::CoopDefence(30, 100), 0);
    EXPECT_EQ(CAiMilitaryCoop::CoopDefence(30, 90), 3);
    EXPECT_EQ(CAiMilitary::DefenceSize(30, 100), 5);
    // The variation truncates draw less fifth: a troop of 3 never changes, 10 spans 8 to 12.
    CGdRandomGenerator::GetInstance().GetRandom().Seed(99);
    std::set<int32_t> three, ten;
    for (int i = 0; i < 200; ++i) {
        three.insert(CAiMilitaryCoop::CoopVaryTroop(3));
        ten.insert(CAiMilitaryCoop::CoopVaryTroop(10));
    }
    EXPECT_EQ(three, (std::set<int32_t>{3}));
    EXPECT_EQ(ten, (std::set<int32_t>{8, 9, 10, 11, 12}));

    // In the game: 20 free, a planned troop of 100 and no defence. At the start the attack takes the two
    // usable units; from step 20000 on it may take them all.
    CAiMilitaryCoop& chief = Activate<CAiMilitaryCoop>(2, 3);
    FixedTroop(100);
    Members(20);
    Blackboard().SetFlag(0, 1);
    At(30000);
    Blackboard().Starttime = 30000;
    chief.Decide();
    ASSERT_EQ(Groups(chief), (Kinds{{CAiGroup::TYPE_MILITARY, CAiActivity::KIND_ATTACK_ALL}}));
    EXPECT_EQ(LastGroup(chief)->GetFigureCount(), 2u);
    EXPECT_EQ(chief.GetCounters().at(CAiMilitary::COUNTER_LAST_ATTACK), 30000u);
    EXPECT_EQ(dynamic_cast<CAiActivityAttackBase&>(*LastGroup(chief)->GetActivity()).GetGoHome(), 1u);

    Members(2);
    At(60000);
    Blackboard().Starttime = 40000;
    chief.Decide();
    ASSERT_EQ(chief.GetGroups().size(), 2u);
    EXPECT_GE(LastGroup(chief)->GetFigureCount(), 16u);
}

TEST_F(AiMilitaryVariantsTest, CoopWaitsAMinuteBetweenAttacksEvenWithTheTroopFree) {
    CAiMilitaryCoop& chief = Activate<CAiMilitaryCoop>(2, 1);
    FixedTroop(2);
    Set(CAiDataStore::AttackFrequency, 10);
    Members(6);
    Blackboard().SetFlag(0, 1);
    chief.Counters()[CAiMilitary::COUNTER_LAST_ATTACK] = 1000;
    At(1600);
    chief.Decide();
    EXPECT_TRUE(chief.GetGroups().empty());
    At(1601);
    chief.Decide();
    EXPECT_EQ(Groups(chief), (Kinds{{CAiGroup::TYPE_MILITARY, CAiActivity::KIND_ATTACK_ALL}}));
    // Hit at home: riders, else long-range units, half the usable pool; counted as a defence group.
    Blackboard().SetFlag(0, 0);
    Blackboard().SetFlag(2, 1);
    chief.Decide();
    ASSERT_EQ(chief.GetGroups().size(), 2u);
    EXPECT_EQ(chief.GetCounters().at(CAiMilitary::COUNTER_DEFENCE), 1u);
    const auto& defence = dynamic_cast<CAiActivityAttackAllIntruder&>(*LastGroup(chief)->GetActivity());
    EXPECT_EQ(defence.GetIntruderType(), 1u);
}

TEST_F(AiMilitaryVariantsTest, ADemonicCoopClanOnADominationMapNeverAttacksAndGuardsWithMoreThanEight) {
    CAiMilitaryCoop& chief = Activate<CAiMilitaryCoop>(2, 1);
    clan->SetFraction(CAiMilitaryCoop::kDemonicRace);
    FixedTroop(2);
    Blackboard().SetFlag(0, 1);
    CGdEntityAreaDefense* zone = CreateDefenseArea(CMatVector3(20.0f, 0.0f, 10.0f), 5.0f, "pass");
    zone->SetPriority(2);
    clan->GetPersonality()->DefenseZones()[zone->GetRef()] = {};
    CScriptMain::Create();
    CScriptMain::Get()->GetScriptData().SetVariable(CAiMilitaryCoop::kDominationVariable, "1");
    ASSERT_TRUE(CAiMilitaryCoop::IsDominationMap());

    Blackboard().SetFlag(3, 0);
    Members(8);
    At(5000);
    chief.Decide();
    EXPECT_TRUE(chief.GetGroups().empty());
    EXPECT_EQ(Blackboard().TestFlag(3), 0);
    Members(1);
    chief.Decide();
    EXPECT_EQ(Groups(chief), (Kinds{{CAiGroup::TYPE_MILITARY, CAiActivity::KIND_ATTACK_THING}}));
    EXPECT_EQ(Blackboard().TestFlag(3), 1);

    // Without the variable the same clan attacks as usual.
    CScriptMain::Destroy();
    CScriptMain::Create();
    EXPECT_FALSE(CAiMilitaryCoop::IsDominationMap());
    chief.Decide();
    EXPECT_EQ(Groups(chief).back(), (std::pair<int32_t, int32_t>{CAiGroup::TYPE_MILITARY, CAiActivity::KIND_ATTACK_ALL}));
}

TEST_F(AiMilitaryVariantsTest, PvPAttacksWithoutKnownEnemiesLeaderFirstAndGoesOnWhenTooFewDefend) {
    // The plain chief waits for enemies (flag 0) and stops when too few are free to meet intruders.
    CAiMilitaryPvP& chief = Activate<CAiMilitaryPvP>(3, 1);
    CAiMilitary plain(clan->GetRef(), CAiChiefBase::CHIEF_MILITARY);
    FixedTroop(2);
    Members(7);  // 7 = defence 5 + troop 2, < defence + 5
    for (CGdFigure* figure : Figures()) plain.OnFigureAdded(figure);
    Blackboard().SetFlag(1, 1);
    At(100);
    plain.Decide();
    EXPECT_TRUE(plain.GetGroups().empty());

    CGdFigure* titan = CGdFigure::CreateAndRegister(CMatVector3(9.0f, 0.0f, 9.0f), clan->GetID(),
                                                    Unit(kTitanUnit, 2), CGdFigure::TASK_WARRIOR, 2, 0);
    clan->AddToClan(*titan);
    chief.Decide();
    ASSERT_EQ(Groups(chief), (Kinds{{CAiGroup::TYPE_MILITARY, CAiActivity::KIND_ATTACK_ALL}}));
    const CAiGroup& attack = *LastGroup(chief);
    ASSERT_EQ(attack.GetFigureCount(), 2u);
    EXPECT_EQ(attack.GetFigureIds().front(), titan->GetID());
    EXPECT_EQ(chief.GetCounters().at(CAiMilitary::COUNTER_LAST_ATTACK), 100u);

    // The defence group chases (Type 1) only when small or when it leaves at most three in the pool.
    const struct {
        int32_t troop;
        int free;
        uint32_t type;
    } defences[] = {{2, 7, 1}, {10, 20, 0}, {10, 13, 1}, {10, 14, 0}};
    for (const auto& c : defences) {
        CAiMilitaryPvP other(clan->GetRef());
        for (int i = 0; i < c.free; ++i) other.GetGroupFactory().AddToPool(Member(30.0f + float(i), 40.0f)->GetID());
        other.MakeDefendGroup(*clan, c.troop, 5);
        const CAiGroup& group = *LastGroup(other);
        EXPECT_EQ(dynamic_cast<const CAiActivityAttackAllIntruder&>(*group.GetActivity()).GetIntruderType(), c.type)
            << c.troop << " of " << c.free;
        EXPECT_EQ(Groups(other), (Kinds{{CAiGroup::TYPE_DEFENCE, CAiActivity::KIND_ATTACK_ALL_INTRUDER}}));
        EXPECT_EQ(other.GetCounters().at(CAiMilitary::COUNTER_DEFENCE), 1u);
    }
}

// A clockwork clan (AiType 1) that owns finished barracks and may spawn warriors every 30 seconds.
class AiClockworkTest : public AiMilitaryVariantsTest {
protected:
    CAiMilitaryClockwork& Start(uint8_t mode = 1, uint8_t flag = 1) {
        At(0);
        CAiMilitaryClockwork& chief = Activate<CAiMilitaryClockwork>(mode, flag, 1);
        FixedTroop(3, 0);
        Set(CAiDataStore::MilitaryOnlyUnitTimer, 30);
        CAiDataStore::Instance().AddMilitaryOnlyUnit(clan->GetName(), int32_t(kWarriorUnit));
        barracks = CreateBuilding(CMatVector3(10.0f, 0.0f, 10.0f), 0.0f, kBarracks, false, 1, clan->GetID(), true, 3);
        return chief;
    }
    CGdBuilding* barracks = nullptr;
};

TEST_F(AiClockworkTest, AChiefMadeAtStepZeroSpawnsAtOnceThenEveryThirtySecondsAndNeverAttacksWithoutOffensive) {
    CAiMilitaryClockwork& chief = Start();
    EXPECT_EQ(chief.GetCounters(), (std::map<uint32_t, uint32_t>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
    EXPECT_EQ(chief.GetChiefCategory(), CAiChiefBase::CHIEF_CLOCKWORK);
    // The new barracks taught the blackboard what the clan can train.
    EXPECT_EQ(Blackboard().PossibleUnits.count(int32_t(kWarriorUnit)), 1u);
    commands.log.clear();
    chief.Decide();
    ASSERT_EQ(Warriors(), 1u);
    // Placed near the unit exit within 25, then sent towards the rally point with a hard goto chain.
    ASSERT_GE(commands.log.size(), 2u);
    EXPECT_NE(commands.log[0].find("within 25 size"), std::string::npos) << commands.log[0];
    EXPECT_NE(commands.log.back().find("within 20"), std::string::npos) << commands.log.back();
    CGdFigure* spawned = nullptr;
    for (CGdFigure* figure : Figures())
        if (figure->GetUnitID().GetNumber() == kWarriorUnit) spawned = figure;
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->GetOwnerID(), clan->GetID());
    EXPECT_EQ(spawned->GetTeam(), clan->GetTeam());
    const auto* walk = dynamic_cast<const CGdJobChainGoto*>(
        spawned->GetJobManager().GetJobChain(spawned->GetJobManager().GetJobChainCount() - 1));
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->GetWalkMode(), 6);
    // It joined the clan's pool. Offensive 0: no attack ever.
    EXPECT_EQ(chief.GetGroupFactory().GetPoolSize(), 1u);
    EXPECT_TRUE(chief.GetGroups().empty());

    // Counter 4 is 0 until a creation after step 0; then one once more than 300 steps have passed.
    At(10);
    chief.Decide();
    EXPECT_EQ(Warriors(), 2u);
    EXPECT_EQ(chief.GetCounters().at(CAiMilitary::COUNTER_UNUSED), 10u);
    At(310);
    chief.Decide();
    EXPECT_EQ(Warriors(), 2u);
    At(311);
    chief.Decide();
    EXPECT_EQ(Warriors(), 3u);
    EXPECT_EQ(chief.GetCounters().at(CAiMilitary::COUNTER_UNUSED), 311u);
    EXPECT_TRUE(chief.GetGroups().empty());
}

TEST_F(AiClockworkTest, AttacksComeEveryAttackFrequencyMinutesWithTheTroopTakenFromThePool) {
    CAiMilitaryClockwork& chief = Start();
    Set(CAiDataStore::MilitaryOffensive, 50);
    CAiDataStore::Instance().RemoveMilitaryOnlyUnit(clan->GetName(), int32_t(kWarriorUnit));
    Members(5);
    At(1000);
    chief.Decide();
    ASSERT_EQ(Groups(chief), (Kinds{{CAiGroup::TYPE_MILITARY, CAiActivity::KIND_ATTACK_ALL}}));
    EXPECT_EQ(LastGroup(chief)->GetFigureCount(), 3u);
    EXPECT_EQ(dynamic_cast<CAiActivityAttackBase&>(*LastGroup(chief)->GetActivity()).GetGoHome(), 0u);
    EXPECT_EQ(chief.GetCounters().at(CAiMilitary::COUNTER_LAST_ATTACK), 1000u);
    // An empty unit list creates nothing and leaves counter 4 alone.
    EXPECT_EQ(Warriors(), 5u);
    EXPECT_EQ(chief.GetCounters().at(CAiMilitary::COUNTER_UNUSED), 0u);
    At(1599);
    chief.Decide();
    EXPECT_EQ(chief.GetGroups().size(), 1u);
    At(1600);
    chief.Decide();
    EXPECT_EQ(chief.GetGroups().size(), 2u);
    // Two left in the pool: the take-any fill gives what there is.
    EXPECT_EQ(LastGroup(chief)->GetFigureCount(), 2u);
}

TEST_F(AiClockworkTest, SpawnsOnlyWhatTheClanCanTrainNeverWorkersAndSeveralInCoop) {
    CAiMilitaryClockwork& chief = Start(2, 3);
    // Workers are never made; a unit the clan cannot train (it needs a smithy) neither.
    chief.SpawnUnit(kWorkerUnit);
    chief.SpawnUnit(kNeedsSmithyUnit);
    EXPECT_TRUE(Figures().empty());
    // Co-operative games with flag 3: three at a time.
    chief.SpawnUnit(kWarriorUnit);
    EXPECT_EQ(Warriors(), 3u);
}

TEST_F(AiClockworkTest, WithoutAConfigurationItNeitherSpawnsNorAttacks) {
    // The clan has no configuration at all: what a damaged map or save game leaves.
    At(0);
    SetGameLogic(1, 1);
    clan->Activate();
    CreateBuilding(CMatVector3(10.0f, 0.0f, 10.0f), 0.0f, kBarracks, false, 1, clan->GetID(), true, 3);
    CAiMilitaryClockwork chief(clan->GetRef());
    for (int i = 0; i < 6; ++i) chief.GetGroupFactory().AddToPool(Member(5.0f + float(i), 5.0f)->GetID());
    At(5000);
    chief.Decide();
    EXPECT_TRUE(chief.GetGroups().empty());
    EXPECT_EQ(Warriors(), 6u);
    EXPECT_EQ(chief.GetCounters().at(CAiMilitary::COUNTER_LAST_ATTACK), 0u);
}

TEST_F(AiClockworkTest, TheRecordIsTheMilitaryOneWithItsOwnVersionAndVersionOneIsSkipped) {
    CAiMilitaryClockwork& chief = Start();
    chief.Counters()[CAiMilitary::COUNTER_UNUSED] = 4321;
    const std::string saved = ChiefBytes(chief);
    // The plain chief's record, then version 2.
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back(), '\x02');
    const std::string plain = saved.substr(0, saved.size() - 1);
    CBaseMemoryStreamInput asPlain(plain.data(), uint32_t(plain.size()), false);
    const CAiMilitary military(clan->GetRef(), CAiChiefBase::CHIEF_CLOCKWORK, asPlain, 2, nullptr);
    EXPECT_EQ(asPlain.BytesLeft().value_or(1), 0u);
    EXPECT_EQ(military.GetCounters(), chief.GetCounters());
    // Nothing in map mode.
    CBaseMemoryStreamOutput map;
    chief.Save(map, 1, nullptr);
    EXPECT_EQ(map.GetSize(), 0u);

    const auto read = [&](const std::string& bytes) {
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        auto back = std::make_unique<CAiMilitaryClockwork>(clan->GetRef(), in, 2, nullptr);
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u);
        return back;
    };
    const auto back = read(saved);
    EXPECT_EQ(ChiefBytes(*back), saved);
    CBaseChecksum32 crc, backCrc;
    chief.Crc(crc);
    back->Crc(backCrc);
    EXPECT_EQ(crc.GetRegister(), backCrc.GetRegister());
    // Version 1 carried pairs that are read and dropped; another version reads nothing more.
    const auto older = read(plain + FmtBlobWriter().U8(1).U32(2).U32(100).U32(7).U32(101).U32(8).Data());
    EXPECT_EQ(older->GetCounters(), chief.GetCounters());
    EXPECT_EQ(ChiefBytes(*older), saved);
    read(plain + FmtBlobWriter().U8(9).Data());
    CBaseMemoryStreamInput cut(plain.data(), uint32_t(plain.size()), false);
    EXPECT_THROW(CAiMilitaryClockwork(clan->GetRef(), cut, 2, nullptr), std::exception);
}

}  // namespace
}  // namespace ai_group_test

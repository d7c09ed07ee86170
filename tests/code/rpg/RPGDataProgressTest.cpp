/*
 * Drives a party's progress through CRPGData: experience and levels, skills, spell memory,
 * recruiting, equipment rules, stance and quests. A recorder listens to the data and keeps events
 * as texts that start with an event number, so the tests fix the order of notices as well as the
 * final state. Two numberings meet here: GetHero takes a hero position from 0, while calls such as
 * LearnSkill take a character number, where 0 is the avatar and position 2 is character 3. Tests
 * clear the recorder between steps so that a list holds only the events of the latest one.
 */
#include <gtest/gtest.h>

#include "RPGPartyTestKit.h"

namespace {
class RPGDataProgressTest : public RPGPartyTest {
protected:
    // The base setup runs first because `data` comes from it; events raised during it stay out of
    // the recorder's list.
    void SetUp() override {
        RPGPartyTest::SetUp();
        data->AddListener(&recorder, "test");
    }
    RpgPartyRecorder recorder;
};
}  // namespace

TEST(RPGDataHeroLevelTest, FollowsTheAvatarLevel) {
    // From 3 on the pairs fit nine tenths of the avatar's level, cut down: 5 gives 4.5 and so 4,
    // 65535 gives 58981.5 and so 58981. Levels 1 and 2 map to themselves. The last pair would fail
    // if the product were kept in 16 bits.
    const std::pair<uint16_t, uint16_t> cases[] = {{1, 1}, {2, 2},  {3, 2},        {4, 3},
                                                   {5, 4}, {10, 9}, {65535, 58981}};
    for (const auto& [avatar, hero] : cases) EXPECT_EQ(CRPGData::HeroLevelFor(avatar), hero) << avatar;
}

TEST_F(RPGDataProgressTest, ExperienceRaisesSeveralLevelsAndPullsTheHeroesAlong) {
    // The arguments are position, level and unspent skill points.
    CRPGHero& low = PlaceRpgPartyHero(0, 1, 0);
    low.SetTemplate(kRpgPartyDidezu);  // a unit without skills: its points stay
    // Already above the level 3 that an avatar of level 4 gives its heroes; it must be neither
    // lowered nor given points.
    CRPGHero& high = PlaceRpgPartyHero(1, 5, 0);
    data->HeroAddXP(450);
    EXPECT_EQ(data->GetAvatar().GetXP(), 450u);
    EXPECT_EQ(data->GetAvatar().GetLevel(), 4);
    EXPECT_EQ(data->GetAvatar().GetSkillPointsLeft(), 3);
    EXPECT_EQ(low.GetLevel(), 3);
    EXPECT_EQ(low.GetSkillPointsLeft(), 2);  // one point per level it rose at
    EXPECT_EQ(high.GetLevel(), 5);
    EXPECT_EQ(high.GetSkillPointsLeft(), 0);
    // 17 carries the gain, 3 the avatar's new level, 7 the hero's. The avatar climbs one level at
    // a time: at 2 the low hero becomes 2, at 3 its target is still 2 and no 7 follows, at 4 it
    // becomes 3.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"17 450", "3 2", "7 2", "3 3", "3 4", "7 3"}));
}

// Experience stops one below the last level's; an avatar already beyond it (a loaded or scripted value) gains
// nothing instead of wrapping round.
TEST_F(RPGDataProgressTest, ExperienceStopsBelowTheLastLevel) {
    data->HeroAddXP(100000);
    EXPECT_EQ(data->GetAvatar().GetXP(), 999u);
    EXPECT_EQ(data->GetAvatar().GetLevel(), 9);
    EXPECT_EQ(recorder.events.front(), "17 999");

    // Adding directly to the avatar passes the limit: 999 + 4001 = 5000. The level catches up only
    // in the following HeroAddXP.
    data->GetAvatar().AddXP(4001);
    recorder.events.clear();
    data->HeroAddXP(5);
    EXPECT_EQ(data->GetAvatar().GetXP(), 5000u);
    EXPECT_EQ(data->GetAvatar().GetLevel(), 10);
    // 17 reports what was really gained, 0, and not the 5 asked for. The level check runs all the
    // same and lifts the avatar from 9 to 10.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"17 0", "3 10"}));
}

TEST_F(RPGDataProgressTest, ListenerLeavingDuringALevelUpLetsTheOthersHaveIt) {
    RpgPartyRecorder leaving, last;
    // Taken out and added again so that it stands right behind the leaving listener, the place
    // that would be skipped if removal shifted the list under a running loop.
    data->RemoveListener(&recorder);
    data->AddListener(&leaving, "leaving");
    data->AddListener(&recorder, "test");
    data->AddListener(&last, "last");
    // Makes this listener remove itself at its first level event, so it misses the "3 3" that the
    // other two still get.
    leaving.leaveOnLevel = data.get();
    data->HeroAddXP(300);
    EXPECT_EQ(leaving.events, (std::vector<std::string>{"17 300", "3 2"}));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"17 300", "3 2", "3 3"}));
    EXPECT_EQ(last.events, recorder.events);
}

// Learning a skill lets the hero spend its other points at once: the further skill's events come first.
TEST_F(RPGDataProgressTest, LearningIsRecursiveAndGrantsSpells) {
    // Two points pay for skills 11 and 12. Automatic spell memory is off, so learning raises no
    // memory events.
    PlaceRpgPartyHero(2, 3, 2).SetAutoSpellMemory(0);
    data->LearnSkill(3, 11);
    const CRPGHero& hero = data->GetHero(2);
    EXPECT_EQ(hero.GetSkills().GetSkills(), (std::set<uint32_t>{11, 12}));
    EXPECT_EQ(hero.GetSkillPointsLeft(), 0);
    EXPECT_EQ(hero.GetSpellBook().GetSpells(), (CRPGSpellBase::SpellMap{{0, 501}, {1, 502}}));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"16 6 0", "16 6 1", "15 3", "15 3"}));

    recorder.events.clear();
    // The spell now sits in the book at slot 0 and in memory at slot 4. Losing it must empty both,
    // hence the events for containers 6 and 22, which are 3 and 19 plus the character number 3.
    // Spell 502 keeps slot 1; the book does not close up.
    data->GetHero(2).GetSpellMemory().SetSlot(4, 501);
    data->GetHero(2).AddSkillPoints(1);
    data->LearnSkill(3, 14);  // takes spell 501 away again
    EXPECT_EQ(hero.GetSpellBook().GetSpells(), (CRPGSpellBase::SpellMap{{1, 502}}));
    EXPECT_TRUE(hero.GetSpellMemory().GetSpells().empty());
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"16 6 0", "16 22 4", "15 3"}));

    recorder.events.clear();
    data->LearnSkill(4, 13);  // no hero at position 3
    data->LearnSkill(0, 13);  // the avatar has no points
    EXPECT_TRUE(recorder.events.empty());
    // Asking for a missing hero or learning without points is ignored quietly, with neither an
    // event nor a message box.
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(RPGDataProgressTest, AutoSkillNeedsPointsEvenForMandatorySkills) {
    PlaceRpgPartyHero(0, 1, 0).SetAutoSkill(0);
    data->AutoSkill(0);
    EXPECT_TRUE(data->GetHero(0).GetSkills().GetSkills().empty());
    data->GetHero(0).AddSkillPoints(1);
    data->AutoSkill(0);  // the automatic flag is off: only the mandatory skill
    EXPECT_EQ(data->GetHero(0).GetSkills().GetSkills(), std::set<uint32_t>{15});
}

TEST_F(RPGDataProgressTest, SpellMemoryIsFilledTierByTier) {
    CRPGHero& hero = PlaceRpgPartyHero(1, 3, 0);
    hero.GetSkills().AddSkill(11);
    hero.GetSpellMemory().SetSlot(0, 501);
    data->SetAutoSpellMemory(2, 1);
    EXPECT_EQ(hero.GetSpellMemory().GetSpells(), (CRPGSpellBase::SpellMap{{0, 501}}));  // 502's skill unknown
    // Switching the flag on refills the memory even though the result is the same: 501 is taken
    // out of slot 0 and put back, each with a spell event and a slot event, and the flag's own
    // event comes last.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"12 2 501 0", "16 21 0", "12 2 0 501", "16 21 0", "2 2"}));

    recorder.events.clear();
    hero.SetAutoSpellMemory(0);
    // With the hero's flag off this call changes nothing, so the list stays empty.
    data->AutoSpellMemory(1);
    data->SetHeroAutoSpellMemory(4, 1);  // no hero at position 3
    EXPECT_TRUE(recorder.events.empty());
    data->SetAutoSkill(0, 1);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"1 0"});
}

TEST_F(RPGDataProgressTest, HeroesAreRecruitedFromTheirRecords) {
    data->GetAvatar().SetLevel(4, 0);
    // kNoHeroPosition asks for a free position, here 0. The hero's level 3 comes from the avatar's
    // level 4.
    ASSERT_TRUE(data->AddHero(CRPGData::kNoHeroPosition, kRpgPartyHero));
    const CRPGHero& hero = data->GetHero(0);
    EXPECT_EQ(hero.GetTemplate(), kRpgPartyHero);
    EXPECT_EQ(hero.GetLevel(), 3);
    EXPECT_EQ(hero.GetAC(), 7);
    EXPECT_EQ(hero.GetHealth(), 50);
    EXPECT_EQ(hero.GetMana(), 20);
    EXPECT_EQ(hero.GetHead(), 3);
    EXPECT_EQ(hero.GetFemale(), 1u);
    EXPECT_EQ(hero.GetRace(), 4);
    EXPECT_EQ(hero.GetNPCTag(), "HeroA");
    EXPECT_EQ(hero.GetName(), u"Hero");
    EXPECT_EQ(hero.GetEquipment().GetType(), 12u);
    // 2 + 3 points: skills 11, 12 and 15 learned at once, two left.
    EXPECT_EQ(hero.GetSkills().GetSkills(), (std::set<uint32_t>{11, 12, 15}));
    EXPECT_EQ(hero.GetSkillPointsLeft(), 2);
    EXPECT_EQ(hero.GetEquipment().GetSlots(), (CRPGInventoryBase::SlotMap{{1, RpgPartyItem(101)}}));
    EXPECT_EQ(recorder.events.front(), "6 0");
    EXPECT_EQ(recorder.events.back(), "5 0");

    // Positions 0 to 4 are now taken. The automatic choice then fails, as does an occupied
    // position, both without events. An explicit position 5 is still accepted below, as long as
    // the tag is known.
    for (uint16_t position = 1; position < 5; ++position) PlaceRpgPartyHero(position, 1, 0);
    recorder.events.clear();
    EXPECT_FALSE(data->AddHero(CRPGData::kNoHeroPosition, kRpgPartyHero));
    EXPECT_FALSE(data->AddHero(3, kRpgPartyHero));
    EXPECT_EQ(data->GetHeroes().size(), 5u);
    EXPECT_TRUE(recorder.events.empty());
    IGdRPGData& world = *data;
    EXPECT_EQ(world.HeroAdd(5, "HeroDidezu"), 1u);
    EXPECT_EQ(world.HeroAdd(6, "Nobody"), 0u);
    EXPECT_EQ(data->GetHero(5).GetTemplate(), kRpgPartyDidezu);
}

TEST_F(RPGDataProgressTest, WhatACharacterMayWear) {
    // Apart from the position, the tag is the only difference in how the two heroes are placed.
    PlaceRpgPartyHero(0, 1, 0, "HeroDidezu");
    CRPGHero& skilled = PlaceRpgPartyHero(1, 1, 0);
    skilled.GetSkills().AddSkill(13);
    // `character` counts the avatar as 0, so 1 is the restricted hero, 2 the skilled one and 3
    // nobody.
    struct Case {
        uint8_t character;
        uint32_t item;
        bool canEquip;
    };
    const Case cases[] = {
        {1, 101, false}, {1, 104, false}, {1, 1233, true}, {1, 105, true},   // the restricted hero
        {0, 101, true},  {0, 170, false}, {2, 170, true},  {2, 171, false},  // one skill, then every skill
        {0, 161, false}, {3, 105, false},                                    // level 9; no hero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.character) + " " + std::to_string(c.item));
        EXPECT_EQ(data->CanEquip(c.character, RpgPartyItem(c.item)), c.canEquip);
    }
    EXPECT_FALSE(data->CanEquip(1, CResItemSlot()));
    data->GetAvatar().SetLevel(9, 0);
    EXPECT_TRUE(data->CanEquip(0, RpgPartyItem(161)));
    // Item 1233 passes CanEquip for the restricted hero but is refused on slots 1 and 7. The slot
    // check is therefore a separate rule from the item check.
    for (uint16_t slot : {0, 1, 2, 7, 8}) {
        EXPECT_EQ(data->IsSlotAllowedForHero(slot, 1, RpgPartyItem(1233)), slot != 1 && slot != 7) << slot;
        EXPECT_TRUE(data->IsSlotAllowedForHero(slot, 2, RpgPartyItem(101)));
    }
}

TEST_F(RPGDataProgressTest, StanceFollowsTheWeaponsAndModes) {
    struct Case {
        uint32_t slot5, slot6, defensive, offensive;
        bool secondWeapon;
        uint32_t stance;
    };
    // With 105 on slot 6 the stance follows the defensive mode, and 107 on slot 5 only blocks the
    // second weapon. With 110 the stance is 1 unless the offensive mode is on. 109 on slot 5 keeps
    // it 0 even in defensive mode.
    const Case cases[] = {
        {107, 105, 1, 0, false, 1}, {0, 105, 0, 0, true, 0},  {0, 105, 1, 0, true, 1},
        {0, 110, 0, 0, false, 1},   {0, 110, 0, 1, false, 0}, {109, 0, 1, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slot5) + " " + std::to_string(c.slot6));
        CRPGEquipment& worn = data->GetAvatar().GetEquipment();
        // One avatar serves the whole table, so an unused slot has to be emptied; a 107 left from
        // the first case would spoil the second.
        worn.SetItem(5, c.slot5 ? RpgPartyItem(c.slot5) : CResItemSlot());
        worn.SetItem(6, c.slot6 ? RpgPartyItem(c.slot6) : CResItemSlot());
        data->GetAvatar().SetDefensiveMode(c.defensive);
        data->GetAvatar().SetOffensiveMode(c.offensive);
        EXPECT_EQ(data->CanUseSecondWeapon(0), c.secondWeapon);
        EXPECT_EQ(data->GetStanceFlag(0), c.stance);
        EXPECT_EQ(static_cast<IGdRPGData&>(*data).IsPositionFlagged(0), c.stance != 0);
    }
}

TEST_F(RPGDataProgressTest, CompletedQuestRewardsOnce) {
    IGdRPGData& world = *data;
    std::uint32_t state = 9;
    EXPECT_FALSE(world.FindQuestState(kRpgPartyQuest, state));  // never met
    // Returns the state before the change, so the three calls give 0, 1 and 2.
    EXPECT_EQ(world.SetQuestState(kRpgPartyQuest, 1, 0), 0u);
    ASSERT_TRUE(world.FindQuestState(kRpgPartyQuest, state));
    EXPECT_EQ(state, 1u);
    data->CountQuestObjective(CResUnitID(30, 2));
    data->CountQuestObjective(CResUnitID(30, 2));
    world.IncKillCount(CResUnitID(30, 2));
    data->CountQuestObjective(CResUnitID(30, 2));  // at its count: no rise, no event
    // Unit 31 is no objective of this quest, so it leaves no event.
    data->CountQuestObjective(CResUnitID(31, 2));
    EXPECT_EQ(data->GetQuests().GetQuests().at(kRpgPartyQuest).Objectives.at(CResUnitID(30, 2)).Current, 2);
    EXPECT_EQ(world.SetQuestState(kRpgPartyQuest, 2, 0), 1u);
    EXPECT_EQ(world.SetQuestState(kRpgPartyQuest, 2, 0), 2u);
    data->CountQuestObjective(CResUnitID(30, 2));  // no longer active
    EXPECT_EQ(data->GetInventory().GetBackpack().GetSlots(),
              (CRPGInventoryBase::SlotMap{{0, RpgPartyMisc(300, 3)}, {1, RpgPartyItem(105)}}));
    EXPECT_EQ(data->GetAvatar().GetXP(), 250u);
    EXPECT_EQ(data->GetCoins(), 40u);
    // 13 gives quest, old and new state; 14 gives quest and count. The state event precedes the
    // rewards: two backpack slots, then 250 experience and the level it brings. Setting state 2
    // again still raises "13 20 2 2" but gives nothing a second time.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"13 20 0 1", "14 20 1", "14 20 2", "13 20 1 2",
                                                         "16 2 0", "16 2 1", "17 250", "3 2", "13 20 2 2"}));
}

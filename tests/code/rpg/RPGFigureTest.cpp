/*
 * Checks the character records of avatar and heroes: learning skills, combat values, level
 * changes, loading of older and unknown record versions, and the text dump with its checksums. The
 * tests built on the database fixture set up a figure and compare computed values, which depend on
 * the skills, items and level thresholds in that database. The record tests need no database: they
 * assemble bytes by hand in the order the loader reads them, with the figure base record before
 * the hero or avatar part. Each part carries its own version number, so the versions can be
 * combined freely.
 */
#include <gtest/gtest.h>

#include "BaseStreamTextOutput.h"
#include "RPGCharacterTestKit.h"
#include "RPGFigureBase.h"
#include "RPGRecordTestKit.h"

namespace {
class RPGFigureTest : public RPGCharacterDatabaseTest {};

}  // namespace

TEST_F(RPGFigureTest, CanLearnSkillFollowsKnownSkillsPointsAndPrerequisites) {
    struct Case {
        const char* what;
        std::vector<uint32_t> known;
        uint16_t points;
        uint32_t skill;
        bool expected;
    };
    // Skill 2 asks for two known skills, but a figure with none may still learn it: 0 known
    // passes, 1 fails, 3 pass. Skill 3 needs skill 1 itself, so knowing skill 4 does not help.
    const Case cases[] = {
        {"already known", {4}, 1, 4, false},
        {"no skill point", {}, 0, 4, false},
        {"required count before the first skill", {}, 1, 2, true},
        {"one known skill of two required", {4}, 1, 2, false},
        {"three known skills", {1, 4, 5}, 1, 2, true},
        {"prerequisite missing", {4}, 1, 3, false},
        {"prerequisite known", {1}, 1, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRPGAvatar avatar;
        for (uint32_t skill : c.known) avatar.GetSkills().AddSkill(skill);
        avatar.SetSkillPointsLeft(c.points);
        EXPECT_EQ(avatar.CanLearnSkill(c.skill), c.expected);
    }
}

TEST_F(RPGFigureTest, UnarmedAttackScalesWithTheLevelExceptForTheLastHeroPositions) {
    struct Case {
        uint16_t heroPosition;  // 0xFFFF: the avatar
        float minimum, maximum;
    };
    // At level 7 the avatar and heroes 0 and 4 do 7 to 70 damage, one to ten times the level.
    // Positions 5 and 6 get 2 to 12 instead, so 4 and 5 mark the boundary.
    const Case cases[] = {{0xFFFF, 7.0f, 70.0f}, {0, 7.0f, 70.0f}, {4, 7.0f, 70.0f}, {5, 2.0f, 12.0f}, {6, 2.0f, 12.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heroPosition);
        CRPGAvatar avatar;
        avatar.SetLevel(7, 0);
        CRPGHero hero(c.heroPosition == 0xFFFF ? 0 : c.heroPosition);
        hero.SetLevel(7);
        // The cast gives both branches a common type, since avatar and hero do not convert to each
        // other. The result is a reference, so nothing is copied or sliced down to the base.
        const CRPGFigureBase& figure = c.heroPosition == 0xFFFF ? static_cast<const CRPGFigureBase&>(avatar) : hero;
        SRPGCombatValues values;
        figure.GetCombatValues(values);
        ASSERT_EQ(values.Attacks.size(), 1u);
        const CGtAttack& attack = values.Attacks[0];
        EXPECT_EQ(attack.GetFightDuration(), 1200u);
        EXPECT_EQ(attack.GetWeaponType(), 6);
        EXPECT_EQ(attack.GetSubType(), 9);
        EXPECT_EQ(attack.GetRightHanded(), 1u);
        EXPECT_EQ(attack.GetDamage(), (std::vector<CGtAttack::SDamage>{{1, c.minimum, c.maximum}}));
    }
}

TEST_F(RPGFigureTest, CombatValuesAddItemsSetsAndSkills) {
    CRPGHero hero(1);
    hero.SetAC(5);
    hero.SetHealth(50);
    hero.SetMana(20);
    hero.GetSkills().AddSkill(1);
    hero.GetEquipment().SetItem(5, RpgWornItem(kRpgSetSword));
    hero.GetEquipment().SetItem(6, RpgWornItem(kRpgSetShield));
    SRPGCombatValues values;
    values.Abilities = {1};  // kept
    hero.GetCombatValues(values);
    // The hero's own 5, 50 and 20 come out as 6, 52 and 23. What items and their set add is kept
    // apart in the Bonus fields checked next.
    EXPECT_EQ(values.AC, 6);
    EXPECT_EQ(values.Health, 52);
    EXPECT_EQ(values.Mana, 23);
    // Stats of both items, then the set's words for two pieces (AC, health; mana needs three).
    EXPECT_EQ(values.ACBonus, 11 + 100);
    EXPECT_EQ(values.HealthBonus, 22 + 200);
    EXPECT_EQ(values.ManaBonus, 33);
    // The order counts in this comparison: the entry present before the call, then the items of
    // slots 5 and 6, then 81 and 71.
    EXPECT_EQ(values.Abilities, (std::vector<uint32_t>{1, kRpgSetSword, kRpgSetShield, 81, 71}));
    ASSERT_EQ(values.Attacks.size(), 2u);
    // The sword in slot 5 keeps its hand; the shield's weapon type 3 in slot 6 is no hand weapon: neither is
    // right-handed, so the set's proc lands nowhere.
    EXPECT_EQ(values.Attacks[0].GetRightHanded(), 0u);
    EXPECT_EQ(values.Attacks[1].GetRightHanded(), 0u);
    EXPECT_EQ(values.Attacks[0].GetProcSpell(), 0u);

    // A hand weapon in slot 6 becomes right-handed and takes the set's proc.
    hero.GetEquipment().SetItem(6, RpgWornItem(kRpgSetSword));
    hero.GetEquipment().SetItem(5, RpgWornItem(kRpgSetShield));
    // A fresh structure, because GetCombatValues keeps abilities that are already in the one it is
    // given.
    SRPGCombatValues swapped;
    hero.GetCombatValues(swapped);
    ASSERT_EQ(swapped.Attacks.size(), 2u);
    // Attacks follow the slots, so index 1 is the sword now worn in slot 6.
    EXPECT_EQ(swapped.Attacks[1].GetWeaponType(), 1);
    EXPECT_EQ(swapped.Attacks[1].GetRightHanded(), 1u);
    EXPECT_EQ(swapped.Attacks[1].GetProcSpell(), 88u);
    EXPECT_EQ(swapped.Attacks[1].GetProcChance(), 15);
    EXPECT_EQ(swapped.Attacks[1].GetProcSpellPowerFactor(), 1.5f);
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(RPGFigureTest, AvatarLevelsMoveExperienceToTheThreshold) {
    struct Case {
        uint32_t xp;
        uint32_t adjust;
        uint32_t expected;
    };
    // Level 3 starts at 300 experience and 400 is already past it. With adjust set, 350 stays,
    // while 50, 400 and 900 all move to 300. With adjust 0 even 50 is left alone.
    const Case cases[] = {{50, 1, 300}, {350, 1, 350}, {400, 1, 300}, {900, 1, 300}, {50, 0, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xp);
        CRPGAvatar avatar;
        avatar.AddXP(c.xp);
        avatar.SetLevel(3, c.adjust);
        EXPECT_EQ(avatar.GetLevel(), 3);
        EXPECT_EQ(avatar.GetXP(), c.expected);
    }
    CRPGAvatar avatar;
    CRPGFigureBase& figure = avatar;
    // The one-argument SetLevel called through the base leaves an avatar at level 0. The loop
    // above sets the level with the two-argument form.
    figure.SetLevel(5);
    EXPECT_EQ(avatar.GetLevel(), 0);
}

TEST(RPGFigureRecordTest, OlderRecordsLoadAndSaveAsTheCurrentVersion) {
    struct Case {
        uint8_t figure;
        uint32_t modes, attached;
    };
    // Figure version 1 has neither modes nor an attached entity, version 2 adds the modes and
    // version 3 the entity. Fields a version lacks are expected to be 0.
    const Case cases[] = {{1, 0, 0}, {2, 2, 0}, {3, 2, 44}};
    for (const Case& c : cases) {
        // Cast to int because a uint8_t would be printed as a character.
        SCOPED_TRACE(int(c.figure));
        for (uint8_t heroVersion : {2, 3, 4}) {
            FmtBlobWriter tail;
            // The hero part holds version, position, auto skill, auto spell memory (from version
            // 4), companion, race (from version 3) and tag. A field written for the wrong version
            // would shift everything after it.
            tail.U8(heroVersion).U16(3).U32(0);
            if (heroVersion == 4) tail.U32(0);
            tail.U32(6);
            if (heroVersion >= 3) tail.U8(9);
            tail.Str("HeroDidezu");
            CRPGHero hero;
            EXPECT_EQ(RpgLoadBytes(hero, RpgFigureBaseRecord(c.figure) + tail.Data()), 0u);
            EXPECT_EQ(hero.GetTemplate(), 9u);
            EXPECT_EQ(hero.GetSkillPointsLeft(), 6);
            EXPECT_EQ(hero.GetName(), u"Ada");
            EXPECT_EQ(hero.GetDefensiveMode(), c.modes);
            EXPECT_EQ(hero.GetAttachedEntity(), c.attached);
            EXPECT_EQ(hero.GetPosition(), 3);
            EXPECT_EQ(hero.GetAutoSkill(), 0u);
            // Without the field the setting comes out as 1, not 0, so the explicit 0 in version 4
            // shows that the value was really read.
            EXPECT_EQ(hero.GetAutoSpellMemory(), heroVersion == 4 ? 0u : 1u);
            EXPECT_EQ(hero.GetRace(), heroVersion >= 3 ? 9 : 0);
            EXPECT_EQ(hero.GetNPCTag(), "HeroDidezu");
            // Only this pair is in the newest layout on both levels, so only here can the saved
            // bytes equal the loaded ones.
            if (c.figure == 3 && heroVersion == 4) {
                EXPECT_EQ(RpgSavedBytes(hero), RpgFigureBaseRecord(3) + tail.Data());
            }
        }
        CRPGAvatar avatar;
        FmtBlobWriter older;
        // Version 1 of the avatar part carries just the experience, and the attack mode falls back
        // to 3.
        older.U8(1).U32(1234);
        EXPECT_EQ(RpgLoadBytes(avatar, RpgFigureBaseRecord(c.figure) + older.Data()), 0u);
        EXPECT_EQ(avatar.GetXP(), 1234u);
        EXPECT_EQ(avatar.Get3rdPersonAttackMode(), 3u);
    }
    FmtBlobWriter skillsV1;
    // Version 1 has the count and the ids but no top listed skill, which loads as 0. The ids are
    // given as 5, 3 and saved as 3, 5, because the manager keeps them in a sorted set.
    skillsV1.U8(1).U16(2).U32(5).U32(3);
    CRPGSkillManager skills;
    EXPECT_EQ(RpgLoadBytes(skills, skillsV1.Data()), 0u);
    EXPECT_EQ(skills.GetSkills(), (std::set<uint32_t>{3, 5}));
    EXPECT_EQ(skills.GetTopSkillListed(), 0u);
    FmtBlobWriter skillsV2;
    skillsV2.U8(2).U32(0).U16(2).U32(3).U32(5);
    EXPECT_EQ(RpgSavedBytes(skills), skillsV2.Data());
}

// Unknown versions stop the load with the record's text instead of leaving the player record out of step.
TEST(RPGFigureRecordTest, UnknownVersionsThrow) {
    FmtBlobWriter heroFive, avatarThree;
    heroFive.U8(5);
    avatarThree.U8(3);
    struct Case {
        std::function<void(const std::string&)> load;
        std::string bytes;
        std::string message;
    };
    const auto hero = [](const std::string& b) { CRPGHero r; RpgLoadBytes(r, b); };
    const auto avatar = [](const std::string& b) { CRPGAvatar r; RpgLoadBytes(r, b); };
    // The base version is the first byte of a hero or avatar record, so a single byte is enough to
    // trigger its error. To reach the hero's or avatar's own check, the record needs a valid base
    // part in front. The tested numbers lie just outside the ranges that load, for instance 1 and
    // 5 for a hero against 2 to 4. The skill record passes its length because its zero bytes would
    // otherwise end the string.
    const Case cases[] = {
        {hero, std::string(1, '\4'), "CRPGFigureBase::Load: wrong file version! (Version: 4)\n"},
        {avatar, std::string(1, '\0'), "CRPGFigureBase::Load: wrong file version! (Version: 0)\n"},
        {hero, RpgFigureBaseRecord(3) + heroFive.Data(), "CRPGHero::Load: wrong file version! (Version: 5)\n"},
        {hero, RpgFigureBaseRecord(3) + std::string(1, '\1'), "CRPGHero::Load: wrong file version! (Version: 1)\n"},
        {avatar, RpgFigureBaseRecord(2) + avatarThree.Data(), "CRPGAvatar::Load: wrong file version! (Version: 3)\n"},
        {[](const std::string& b) { CRPGSkillManager r; RpgLoadBytes(r, b); }, std::string("\3\0\0\0\0", 5),
         "CRPGSkillManager::Load: wrong file version! (Version: 3)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            c.load(c.bytes);
            // Reached only when the load returns normally. Without it a version accepted by
            // mistake would pass the test.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(RPGFigureRecordTest, DumpsCarryTheirFieldsAndChecksums) {
    CRPGHero hero(2);
    hero.SetName(u"Ada");
    hero.SetAttachedEntity(44);
    hero.SetNPCTag("Tag");
    hero.GetSkills().AddSkill(5);
    FmtBlobWriter skillFeed;
    // The checksum covers the count and the ids, but neither the version nor the top listed skill,
    // so it differs from one taken over the saved bytes.
    skillFeed.U16(1).U32(5);
    CBaseStringTextOutput skillDump;
    hero.GetSkills().Dump(skillDump);
    EXPECT_EQ(skillDump.GetText(), "# CRPGSkillManager #\nCrc: " + std::to_string(RpgCrcOfBytes(skillFeed.Data())) +
                                       "\nListSize: 1\nSkill: 5\nTopSkillListed: 0\n# CRPGSkillManager #\n");

    // The hero's feed: the base feed, then position, auto flags, companion, race and tag.
    CBaseMemoryStreamOutput baseFeed;
    // The qualified name calls the base version directly and yields only the base part. It is used
    // again below, because the dump prints a separate checksum for that part.
    hero.CRPGFigureBase::Crc(baseFeed);
    FmtBlobWriter heroFeed;
    heroFeed.Bytes(std::string(reinterpret_cast<const char*>(baseFeed.GetData()), baseFeed.GetSize()));
    // The two ones are the auto skill and auto spell memory of a newly built hero. Companion and
    // race are still 0.
    heroFeed.U16(2).U32(1).U32(1).U32(0).U8(0).Str("Tag");
    EXPECT_EQ(RpgCrcOf(hero), RpgCrcOfBytes(heroFeed.Data()));

    CBaseStringTextOutput dump;
    hero.Dump(dump);
    const std::string& text = dump.GetText();
    // With a start position of 0, rfind can match only at the beginning, so a result of 0 means
    // the text starts with this string.
    EXPECT_EQ(text.rfind("# CRPGHero #\nCrc: " + std::to_string(RpgCrcOfBytes(heroFeed.Data())) +
                             "\n# CRPGFigureBase #\nCrc: " +
                             std::to_string(CBaseChecksum32::Update(0, baseFeed.GetData(), baseFeed.GetSize())) +
                             "\nTemplate: 0\n",
                         0),
              0u);
    // The name is dumped as raw UTF-16 bytes, low byte first, so a zero follows each letter. The
    // explicit length of 49 keeps those zeros in the search string, which would otherwise stop
    // after the A.
    EXPECT_NE(text.find(std::string("Name: A\0d\0a\0\nAttached Entiry 44\n# CRPGEquipment #", 49)), std::string::npos);
    EXPECT_TRUE(text.ends_with("# \\CRPGFigureBase #\nPosition: 2\nAutoSkill: 1\nAutoSpellMemory: 1\n"
                               "Companion: 0\nRace: 0\nNPCTag: Tag\n# \\CRPGHero #\n"));
}

#pragma once

// A game database for the party operations (XP table, skills granting spells, hero units, items of every
// category, a quest with rewards), a player's RPG data read from a small record, and a listener that writes
// down every event.

#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "FmtBlobWriter.h"
#include "RPGData.h"
#include "RPGRecordTestKit.h"
#include "TestResDatabaseFixture.h"

// Skills: 11 grants spell 501; 12 needs 11 and grants 502; 13 plain; 14 takes spell 501 away; 15 plain.
// Hero unit 900 ("HeroA"): skills 11 (optional), 12 (optional), 15 (mandatory); spell candidates tier 1
// {501}, tier 2 {502}; start items helmet into slot 1, boots into slot 8 (does not fit). Unit 901 is
// "HeroDidezu". Equipment 100 + category (1 to 11, level 1); 1233 a helmet; 170 needs skill 11 or 13, 171
// (flag bit 0) both; 161 a ring of level 9. Misc items 300, 301. Quest 20: sword 105, 3 × misc 300, 250 XP,
// 40 coins, two kills of unit (30, 2).
constexpr uint32_t kRpgPartyHero = 900;
constexpr uint32_t kRpgPartyDidezu = 901;
constexpr uint32_t kRpgPartyQuest = 20;

inline CResItemSlot RpgPartyItem(uint32_t id, uint16_t count = 1) {
    return CResItemSlot(CResItemSlot::TYPE_EQUIPMENT, id, CResGenericItemID(), count);
}
inline CResItemSlot RpgPartyMisc(uint32_t id, uint16_t count) {
    return CResItemSlot(CResItemSlot::TYPE_MISC, id, CResGenericItemID(), count);
}

class RPGPartyTest : public ResDatabaseTest {
protected:
    void SetUp() override {
        ResDatabaseTest::SetUp();
        std::vector<std::string> levels;
        for (uint16_t level = 1; level <= 10; ++level)
            levels.push_back(FmtBlob(FmtXPEntry{level, level * 100u}));
        std::vector<std::string> skills;
        const auto skill = [&](uint32_t id, uint32_t required, std::vector<FmtSpellEntry> spells) {
            FmtSkillRecord record;
            record.id = id;
            record.requiredSkill = required;
            record.spells.entries = std::move(spells);
            skills.push_back(FmtBlob(record));
        };
        skill(11, 0, {{501, 0, 1}});
        skill(12, 11, {{502, 0, 1}});
        skill(13, 0, {});
        skill(14, 0, {{501, 0, 0}});
        skill(15, 0, {});
        std::vector<std::string> equipment;
        const auto item = [&](uint32_t id, uint8_t category, uint16_t level, std::vector<uint32_t> ids,
                              uint8_t flags) {
            FmtItemEquipment record;
            record.id = id;
            record.itemType = category;
            record.level = level;
            record.ids = std::move(ids);
            record.flags = flags;
            equipment.push_back(FmtBlob(record));
        };
        for (uint8_t category = 1; category <= 11; ++category) item(100 + category, category, 1, {}, 0);
        item(1233, 1, 1, {}, 0);
        item(170, 5, 1, {11, 13}, 0);
        item(171, 5, 1, {11, 13}, 1);
        item(161, 3, 9, {}, 0);
        std::vector<std::string> heroes;
        const auto hero = [&](uint32_t id, const std::string& tag,
                              std::vector<FmtUnitHeroPart::KeyEntry> keys) {
            FmtUnitBase base;
            base.number = id;
            base.kind = 3;
            base.health = 50;
            base.mana = 20;
            base.armour = 7;
            base.race = 4;
            base.flags = 1;
            FmtUnitHeroPart part;
            part.head = 3;
            part.skillPoints = 2;
            part.npcTag = tag;
            part.name = u"Hero";
            part.startItems = {{1, 101, 0, 0, 0, 0}, {8, 104, 0, 0, 0, 0}};
            part.keyMap = std::move(keys);
            part.petSpells = {{1, 501, 0}, {2, 502, 0}};
            heroes.push_back(FmtBlob(base, part));
        };
        hero(kRpgPartyHero, "HeroA", {{11, 0, 0}, {12, 0, 0}, {15, 1, 0}});
        hero(kRpgPartyDidezu, "HeroDidezu", {});
        FmtItemMisc potion, key;
        potion.id = 300;
        key.id = 301;
        FmtQuest quest;
        quest.id = kRpgPartyQuest;
        quest.tag = "Twenty";
        quest.rewardItems = {{105, 0, 0}};
        quest.miscRewards = {{300, 3}};
        quest.experience = 250;
        quest.coins = 40;
        quest.units = {{30, 2, 2}};
        GameData("base", {ResChunk(9012, 2, levels), ResChunk(9027, 2, skills), ResChunk(9001, 4, equipment),
                          ResChunk(9049, 1, heroes), ResChunk(9034, 1, {FmtBlob(potion), FmtBlob(key)}),
                          ResChunk(9025, 1, {FmtBlob(quest)})});
        Db();
        boxes.Clear();
        data = MakeRpgPartyData();
    }

    // A record of version 6 with an avatar of level 1 and nothing else.
    static std::unique_ptr<CRPGData> MakeRpgPartyData() {
        FmtBlobWriter w;
        w.U8(6).U8(1).U32(0).U32(0).U32(0).U32(0).U32(0);
        w.U8(3).U32(1).U16(0).U16(0).U16(0).U16(1).U16(0).U16(0).U32(0).U32(0).U32(0).WStr(u"").U32(0);
        w.U8(1).U8(11).U16(0).U8(1).U8(2).U32(0).U16(0).U8(1).U16(0).U8(1).U16(0).U8(1).U16(0);
        w.U8(2).U8(3).U32(0);
        w.U16(0);
        w.U8(2).U8(2).U16(0).U16(0).U16(0).U16(0).U16(0).U8(1).U16(0).U16(0).U16(0).U16(0);
        w.U8(1).U8(2).U16(0);
        w.U8(2).U16(0).U16(1).U16(2).U16(3);
        w.U8(0).U16(0).U16(0);
        w.U8(2).U16(0);
        w.U16(1).U16(2).U16(3);
        const std::string bytes = w.Data();
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        auto made = std::make_unique<CRPGData>(in);
        EXPECT_EQ(*in.BytesLeft(), 0u);
        return made;
    }

    // A hero of unit 900 at the position, of the level, with the skill points and the tag.
    CRPGHero& PlaceRpgPartyHero(uint16_t position, uint16_t level, uint16_t points,
                                const std::string& tag = "HeroA") {
        CRPGHero hero(position);
        hero.SetTemplate(tag == "HeroDidezu" ? kRpgPartyDidezu : kRpgPartyHero);
        hero.SetLevel(level);
        hero.SetSkillPointsLeft(points);
        hero.SetNPCTag(tag);
        data->InsertHero(hero);
        return data->GetHero(position);
    }

    std::unique_ptr<CRPGData> data;
};

// Writes down every event as "<slot> <arguments>".
class RpgPartyRecorder : public CRPGDataListener {
public:
    void OnAutoSkillChanged(uint8_t c) override { Log("1", {c}); }
    void OnAutoSpellMemoryChanged(uint8_t c) override { Log("2", {c}); }
    void OnLevelChanged(uint16_t level) override { Log("3", {level}); }
    void OnAvatarChanged(uint32_t slot, uint32_t) override { Log("4", {slot}); }
    void OnHeroChanged(uint16_t position) override { Log("5", {position}); }
    void OnHeroAdded(IGdRPGData&, uint16_t position) override { Log("6", {position}); }
    void OnHeroesLevelUp(uint16_t level) override { Log("7", {level}); }
    void OnHeroRemoved(IGdRPGData&, uint16_t position) override { Log("8", {position}); }
    void OnFlagChanged(uint8_t c) override { Log("10", {c}); }
    void OnSpellChanged(uint8_t c, uint32_t removed, uint32_t added) override {
        Log("12", {c, removed, added});
    }
    void OnQuestStateChanged(uint32_t quest, uint32_t from, uint32_t to) override {
        Log("13", {quest, from, to});
    }
    void OnQuestObjectiveProgress(uint32_t quest, const SRPGQuestObjective* o) override {
        Log("14", {quest, o->Current});
    }
    void OnStatsChanged(uint8_t c) override { Log("15", {c}); }
    void OnContainerSlotChanged(uint32_t kind, uint16_t slot) override { Log("16", {kind, slot}); }
    void OnXPGained(uint32_t amount) override { Log("17", {amount}); }
    void OnBackpackSorted() override { Log("18", {}); }

    std::vector<std::string> events;
    // Removed from this data when it gets event 3.
    CRPGData* leaveOnLevel = nullptr;

private:
    void Log(const char* slot, std::initializer_list<uint32_t> args) {
        std::string line = slot;
        for (uint32_t a : args) line += " " + std::to_string(a);
        events.push_back(line);
        if (leaveOnLevel && line[0] == '3' && line[1] == ' ') {
            leaveOnLevel->RemoveListener(this);
            leaveOnLevel = nullptr;
        }
    }
};

/*
 * Assembles saved party records byte by byte, loads them into CRPGData and checks fields, saved
 * bytes, checksum and dump. RpgDataRecord puts the counters of the chosen version around the body
 * from RpgDataBody, and RpgDataFrom loads the result and checks that no byte is left over. Later
 * tests start from such a loaded record and try counters, listeners, missing heroes and the
 * IGdRPGData interface. The helpers must match the loader field for field, because one wrong width
 * shifts everything behind it.
 */
#include <gtest/gtest.h>

#include "BaseStreamTextOutput.h"
#include "RPGCharacterTestKit.h"
#include "RPGData.h"
#include "RPGRecordTestKit.h"
#include "TestReferenceCrc.h"

namespace {
class RPGDataTest : public RPGCharacterDatabaseTest {};

// The equipment kind is 12 plus the position, so position 2 gives 14, the number GetCharEquipment
// takes for that hero. `companion` lets a test tell two heroes of the same position apart.
std::string RpgHeroRecord(uint16_t position, uint32_t companion) {
    FmtBlobWriter tail;
    tail.U8(4).U16(position).U32(1).U32(1).U32(companion).U8(3).Str("HeroTag");
    return RpgFigureBaseRecord(3, uint8_t(12 + position)) + tail.Data();
}

// Everything after the counters: avatar (XP 150), the heroes, an inventory holder with one backpack item, a
// quest with one objective, two script variables, one travel stone.
std::string RpgDataBody(const std::vector<std::string>& heroes) {
    FmtBlobWriter w;
    w.Bytes(RpgFigureBaseRecord(3)).U8(2).U8(3).U32(150);
    // The count must equal the number of records appended next, or the loader would take hero
    // bytes for inventory or the reverse.
    w.U16(uint16_t(heroes.size()));
    for (const std::string& hero : heroes) w.Bytes(hero);
    w.U8(2).U8(2).U16(0).U16(0).U16(0).U16(0).U16(0);     // building plans
    w.U8(1).U16(0).U16(0).U16(0).U16(0);                  // unit upgrades
    w.U8(1).U8(2).U16(1).U16(0);                          // backpack, one slot
    w.U8(1).U8(3).U32(300).U32(0).U32(0).U32(0).U16(0).U16(4);
    w.U8(2).U16(1).U32(7).U8(1).U16(0).U16(1).U32(30).U32(2).U16(3).U16(1);  // quests
    w.U16(0xF0F0).U16(0xF0F0 + 1000).U16(0xF0F0 + 2000);
    w.U8(0).U16(2);                                       // script data
    // A variable stores both a text and a number, used or not: Alpha has an empty text and 4, Beta
    // has "text" and 0.
    w.U8(0).Str("Alpha").U8(1).Str("").I32(4);
    w.U8(0).Str("Beta").U8(2).Str("text").I32(0);
    w.U16(0);
    w.U8(2).U16(1).Str("map_a").Str("map_b").Str("Header").Str("Tag").U32(900);  // travel stones
    return w.Data();
}

// A record of `version` (1 to 6): the counters that version stores, the body, the generator's words (2 on).
std::string RpgDataRecord(uint8_t version, const std::vector<std::string>& heroes = {RpgHeroRecord(2, 0)}) {
    FmtBlobWriter w;
    w.U8(version);
    // Coins are in every version, but behind the flags and CP from 4 on and directly after the
    // version byte before that. The party-follow value, 9 here, exists only in version 3. What a
    // version lacks must come out of the loader as a default, which OlderRecordsLoad lists.
    if (version >= 4) w.U8('A').U32(5).U32(300);
    if (version >= 5) w.U32(1).U32(77);
    if (version == 6) w.U32(1);
    if (version <= 3) w.U32(300);
    if (version == 3) w.U32(9);
    w.Bytes(RpgDataBody(heroes));
    if (version >= 2) w.U16(11).U16(12).U16(13);
    return w.Data();
}

std::unique_ptr<CRPGData> RpgDataFrom(const std::string& bytes) {
    // The last argument is false where ResTestStream passes true to copy. The stream reads from
    // `bytes` itself, which outlives it here.
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    auto data = std::make_unique<CRPGData>(in);
    // Values alone could look right after a short read; zero bytes left shows that the loader went
    // through the whole record.
    EXPECT_EQ(*in.BytesLeft(), 0u);
    return data;
}

// Captures the bytes that a part feeds into the checksum by handing its Crc method a memory
// stream. Feeds can then be joined or compared directly, which says more than two differing sums.
template <class Part>
std::string RpgFeedOf(const Part& part) {
    CBaseMemoryStreamOutput out;
    part.Crc(out);
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// Records every event it gets; may remove a listener when it gets the party-follow value.
class RpgRecordingListener : public CRPGDataListener {
public:
    // The log is held by reference, so several listeners write to one list and their order among
    // each other can be checked. It must outlive them.
    RpgRecordingListener(std::vector<std::string>& log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
    void OnPlayerValueChanged(uint32_t value) override {
        m_Log.push_back(m_Name + " 11 " + std::to_string(value));
        // Removal happens inside the callback, while the data is still handing out the event. The
        // entry is logged first, so the event shows even if the listener removes itself.
        if (remove) data->RemoveListener(remove);
    }
    void OnFollowTargetSet(IGdRPGData&, uint32_t target) override {
        m_Log.push_back(m_Name + " 19 " + std::to_string(target));
    }
    void OnFollowTargetCleared(IGdRPGData&) override { m_Log.push_back(m_Name + " 20"); }
    void OnFlagChanged(uint8_t character) override { m_Log.push_back(m_Name + " 10 " + std::to_string(character)); }
    void OnHeroRemoved(IGdRPGData&, uint16_t position) override {
        m_Log.push_back(m_Name + " 8 " + std::to_string(position));
    }
    void OnContainerSlotChanged(uint32_t kind, uint16_t slot) override {
        m_Log.push_back(m_Name + " 16 " + std::to_string(kind) + " " + std::to_string(slot));
    }
    void OnItemReceived(IGdRPGData&, uint32_t type, uint32_t item, uint16_t count,
                        const CResGenericItemID* generic) override {
        // Writes the generic item as id/prefix/suffix/level. A null pointer gives "none", while a
        // default id gives 0/0/0/0, so the two stay distinct in the log.
        m_Log.push_back(
            m_Name + " 9 " + std::to_string(type) + " " + std::to_string(item) + " " + std::to_string(count) +
            " " +
            (generic ? std::to_string(generic->GetID()) + "/" + std::to_string(generic->GetPrefix()) + "/" +
                           std::to_string(generic->GetSuffix()) + "/" + std::to_string(generic->GetLevel())
                     : std::string("none")));
    }
    // Must be set before `remove` is used, since the callback calls through it.
    CRPGData* data = nullptr;
    CRPGDataListener* remove = nullptr;

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};
}  // namespace

TEST_F(RPGDataTest, CurrentRecordRoundTripsAndDumpsItsChecksum) {
    const std::string record = RpgDataRecord(6);
    std::unique_ptr<CRPGData> data = RpgDataFrom(record);
    // Byte equality covers fields that have no getter check below.
    EXPECT_EQ(RpgSavedBytes(*data), record);
    EXPECT_EQ(data->GetFlags(), 'A');
    EXPECT_EQ(data->GetCP(), 5u);
    EXPECT_EQ(data->GetCoins(), 300u);
    EXPECT_EQ(data->GetFollowTarget(), 77u);
    EXPECT_EQ(data->GetSurianWithAvatar(), 1u);
    EXPECT_EQ(data->GetAvatar().GetXP(), 150u);
    ASSERT_EQ(data->GetHeroes().size(), 1u);
    EXPECT_EQ(data->GetHero(2).GetNPCTag(), "HeroTag");
    EXPECT_EQ(data->GetInventory().GetBackpack().GetItem(0).GetCount(), 4);
    EXPECT_EQ(data->GetQuests().GetState(7), 1u);
    EXPECT_EQ(data->GetScriptData().GetVariable("Beta")->GetStringValue(), "text");
    EXPECT_EQ(data->GetTravelStones().GetStones().size(), 1u);
    EXPECT_EQ(data->GetRandom().GetRandom3(), 13);

    // The expected feed holds the flags, coins, party-follow value, avatar, a 16-bit hero count,
    // the heroes, inventory, quests and script data, in that order. CP, the follow target, the
    // travel stones and the generator words are saved but not fed.
    FmtBlobWriter feed;
    feed.U8('A').U32(300).U32(0).Bytes(RpgFeedOf(data->GetAvatar())).U16(1).Bytes(RpgFeedOf(data->GetHero(2)));
    feed.Bytes(RpgFeedOf(data->GetInventory())).Bytes(RpgFeedOf(data->GetQuests()));
    feed.Bytes(RpgFeedOf(data->GetScriptData()));
    EXPECT_EQ(RpgCrcOf(*data), TestReferenceCrc(feed.Data()));
    CBaseStringTextOutput dump;
    data->Dump(dump);
    // rfind with position 0 can match only at the start, so the result 0 means that the dump
    // begins with this text.
    EXPECT_EQ(dump.GetText().rfind("# CRPGData #\nCrc: " + std::to_string(TestReferenceCrc(feed.Data())) +
                                       "\nFlags: A\nCoins: 300\nPartyFollow: 0\n# CRPGAvatar #\n",
                                   0),
              0u);
    EXPECT_NE(dump.GetText().find("# \\CRPGAvatar #\nHeroes: 1\n# CRPGHero #\n"), std::string::npos);
    EXPECT_TRUE(dump.GetText().ends_with("# \\CRPGScriptData #\n# \\CRPGData #\n"));
}

TEST_F(RPGDataTest, OlderRecordsLoad) {
    struct Case {
        uint8_t version;
        uint8_t flags;
        uint32_t cp, followTarget, surian, partyFollow;
        uint16_t random3;
    };
    // Version 5 lacks only the last counter. Version 4 also lacks the follow target, and from 3
    // down flags and CP are missing and become 1 and 0. Version 1 has no generator words, so the
    // third one is 2000 instead of the 13 in the record.
    const Case cases[] = {
        {5, 'A', 5, 77, 0, 0, 13}, {4, 'A', 5, 0, 0, 0, 13}, {3, 1, 0, 0, 0, 9, 13},
        {2, 1, 0, 0, 0, 0, 13},    {1, 1, 0, 0, 0, 0, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.version));
        std::unique_ptr<CRPGData> data = RpgDataFrom(RpgDataRecord(c.version));
        EXPECT_EQ(data->GetFlags(), c.flags);
        EXPECT_EQ(data->GetCP(), c.cp);
        EXPECT_EQ(data->GetCoins(), 300u);
        EXPECT_EQ(data->GetFollowTarget(), c.followTarget);
        EXPECT_EQ(data->GetSurianWithAvatar(), c.surian);
        EXPECT_EQ(data->GetPartyFollow(), c.partyFollow);
        EXPECT_EQ(data->GetRandom().GetRandom3(), c.random3);
        EXPECT_EQ(data->GetHeroes().size(), 1u);
        // Saved in the current form: the party-follow value is gone from the record, not from the feed.
        const std::string saved = RpgSavedBytes(*data);
        // The first byte is the version: whatever was loaded is written as 6.
        EXPECT_EQ(saved[0], 6);
        EXPECT_EQ(RpgDataFrom(saved)->GetPartyFollow(), 0u);
        FmtBlobWriter head;
        head.U8(c.flags).U32(300).U32(c.partyFollow);
        // One byte of flags and two 32-bit numbers make the nine bytes. For version 3 they are 1,
        // 300 and 9.
        EXPECT_EQ(RpgFeedOf(*data).substr(0, 9), head.Data());
    }
}

TEST_F(RPGDataTest, SecondHeroOfAPositionIsDropped) {
    // The first hero, with companion 5, wins. The second must still be read to its end, or the
    // check for leftover bytes in RpgDataFrom would fail.
    std::unique_ptr<CRPGData> data = RpgDataFrom(RpgDataRecord(6, {RpgHeroRecord(2, 5), RpgHeroRecord(2, 6)}));
    ASSERT_EQ(data->GetHeroes().size(), 1u);
    EXPECT_EQ(data->GetHero(2).GetCompanion(), 5u);
}

// Unknown versions stop the load with their record's text instead of reading the rest out of step.
TEST_F(RPGDataTest, UnknownVersionsThrow) {
    std::string stones = RpgDataRecord(6);
    // Counts back from the end to the version byte of the travel stones: 6 bytes for three
    // generator words, then 1 version, 2 count, four texts of 4 length bytes plus 5, 5, 6 and 3
    // characters, and a 4-byte number. That is 48 bytes in all.
    const size_t at = stones.size() - 6 - (1 + 2 + 4 + 5 + 4 + 5 + 4 + 6 + 4 + 3 + 4);
    // Guards the offset: if the record's tail changes, the test stops here instead of altering
    // some other byte.
    ASSERT_EQ(stones[at], 2);
    stones[at] = 3;
    struct Case {
        std::string bytes;
        std::string message;
    };
    // The one-character strings use a length because a literal "\0" would give an empty string.
    // Version 7 is followed by zeros that must not matter, as the version is refused first.
    const Case cases[] = {
        {std::string(1, '\0'), "CRPGData::Load: wrong file version! (Version: 0)\n"},
        {std::string(1, '\7') + std::string(40, '\0'), "CRPGData::Load: wrong file version! (Version: 7)\n"},
        {stones, "CRPGTravelStoneList::Load: wrong file version! (Version: 3)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            CBaseMemoryStreamInput in(c.bytes.data(), uint32_t(c.bytes.size()), false);
            CRPGData data(in);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST_F(RPGDataTest, CountersAndTravelStones) {
    std::unique_ptr<CRPGData> data = RpgDataFrom(RpgDataRecord(6));
    // 300 - 297 leaves 3, and taking 5 from that stops at 0. Adding has no such limit: 0xFFFFFFF0
    // + 0x20 wraps round in 32 bits to 0x10.
    data->RemoveCoins(297);
    data->RemoveCoins(5);
    EXPECT_EQ(data->GetCoins(), 0u);
    data->AddCoins(0xFFFFFFF0u);
    data->AddCoins(0x20);
    EXPECT_EQ(data->GetCoins(), 0x10u);
    data->AddCP(3);
    EXPECT_EQ(data->GetCP(), 8u);

    data->AddTravelStone("A", "B", "tag", "header", 5);
    // The pair of maps is the key, and the first entry for "A" and "B" stays unchanged. The three
    // stones are the one from the record, A to B and A to C.
    data->AddTravelStone("A", "B", "other", "other", 6);
    data->AddTravelStone("A", "C", "tag", "header", 7);
    const auto& stones = data->GetTravelStones().GetStones();
    ASSERT_EQ(stones.size(), 3u);
    const CRPGTravelStoneList::SStone& ab = stones.at({"A", "B"});
    EXPECT_EQ(ab.UITag, "tag");
    EXPECT_EQ(ab.UITagHeader, "header");
    EXPECT_EQ(ab.ClaimStep, 5u);
}

TEST_F(RPGDataTest, EventsReachEveryListenerOfTheFanOut) {
    std::unique_ptr<CRPGData> data = RpgDataFrom(RpgDataRecord(6));
    std::vector<std::string> log;
    RpgRecordingListener first(log, "first"), second(log, "second"), third(log, "third");
    for (RpgRecordingListener* l : {&first, &second, &third}) {
        l->data = data.get();
        data->AddListener(l, "test");
    }
    // The first listener removes itself during the event, the second removes the third: the third, taken out
    // before its turn, does not get it (its owner may have deleted it).
    first.remove = &first;
    // The second event asks for the same removal again although the third listener is already out;
    // that must change nothing.
    second.remove = &third;
    data->SetPartyFollowMode(4);
    data->SetPartyFollowMode(5);
    EXPECT_EQ(log, (std::vector<std::string>{"first 11 4", "second 11 4", "second 11 5"}));
    EXPECT_EQ(data->GetPartyFollow(), 5u);

    log.clear();
    second.remove = nullptr;
    data->SetPartyFollow(0);  // a target was set by the record: cleared
    data->SetPartyFollow(7);
    // While a target is set, a call with another target clears it instead of switching to it: 7
    // raises "19 7", then 9 raises "20" and the target is 0.
    data->SetPartyFollow(9);
    EXPECT_EQ(data->GetFollowTarget(), 0u);
    data->SetDefensiveMode(5, 1);  // no hero at position 4: nothing set, the event still goes out
    data->SetOffensiveMode(3, 2);
    EXPECT_EQ(data->GetOffensiveMode(3), 2u);
    data->SetDefensiveMode(0, 6);
    // Takes a position, unlike the mode calls above, which take character numbers. Position 4 is
    // empty and raises no event; position 2 raises "8 2".
    data->RemoveHero(4);
    data->RemoveHero(2);
    // The spell goes to the first slot of the avatar's book, which the event names as container 3,
    // slot 0.
    EXPECT_EQ(data->AddAvatarSpell(40), 0);
    data->NotifyItemReceived(2, 0, 5, CResGenericItemID(22, 11, 33, 4));
    data->NotifyItemReceived(1, 40, 3, CResGenericItemID());
    EXPECT_EQ(log, (std::vector<std::string>{"second 20", "second 19 7", "second 20", "second 10 5",
                                             "second 10 3", "second 10 0", "second 8 2", "second 16 3 0",
                                             "second 9 2 0 5 22/11/33/4", "second 9 1 40 3 0/0/0/0"}));
    EXPECT_EQ(data->GetDefensiveMode(0), 6u);
    EXPECT_EQ(data->GetDefensiveMode(5), 0u);
    EXPECT_TRUE(data->GetHeroes().empty());
}

// Asking for the equipment of a hero kind whose hero is missing reports it, makes no hero and hands out an
// empty equipment that nothing saves, so a caller that goes on changes no one's.
TEST_F(RPGDataTest, EquipmentOfAMissingHeroIsNotMade) {
    std::unique_ptr<CRPGData> data = RpgDataFrom(RpgDataRecord(6, {}));
    CRPGEquipment& worn = data->GetAvatar().GetEquipment();
    // Puts an item into the avatar's equipment at the slot that is written below, so a write that
    // landed there would replace 300 and be seen.
    worn.SetItem(3, CResItemSlot(CResItemSlot::TYPE_MISC, 300, {}, 1));
    const std::string saved = RpgSavedBytes(*data);
    // 14 stands for the hero at position 2, which this record does not have.
    CRPGEquipment& equipment = data->GetCharEquipment(14);
    EXPECT_NE(&equipment, &worn);
    EXPECT_TRUE(equipment.GetSlots().empty());
    equipment.SetItem(3, CResItemSlot(CResItemSlot::TYPE_MISC, 301, {}, 1));
    equipment.SetItem(4, CResItemSlot(CResItemSlot::TYPE_MISC, 302, {}, 1));
    EXPECT_EQ(worn.GetItem(3).GetItem(), 300u);
    EXPECT_EQ(worn.GetSlots().size(), 1u);
    EXPECT_EQ(RpgSavedBytes(*data), saved);
    EXPECT_TRUE(data->GetHeroes().empty());
    EXPECT_EQ(Messages(), std::vector<std::string>{"CRPGData::GetHero: invalid hero position (Position: 2)"});
    EXPECT_TRUE(data->GetCharEquipment(16).GetSlots().empty());  // what the last caller put there is gone
    EXPECT_EQ(data->GetSpellList(4), &data->GetHero(0).GetSpellBook());  // reported, a stand-in
    EXPECT_TRUE(data->GetHeroes().empty());
    // An unknown number is handled differently by the two lookups: equipment 9 reports it and
    // returns the avatar's own, so writes would reach the avatar, while spell list 9 is null and
    // has to be checked by the caller.
    EXPECT_EQ(&data->GetCharEquipment(9), &data->GetAvatar().GetEquipment());
    EXPECT_EQ(Messages().back(), "CRPGData::GetCharEquipment: ");
    EXPECT_EQ(data->GetSpellList(9), nullptr);
    EXPECT_EQ(data->GetSpellList(19), &data->GetAvatar().GetSpellMemory());
}

TEST_F(RPGDataTest, GameWorldReadsCharactersThroughTheInterface) {
    // The hero at position 1 is character 2. Below, GetCharacterStats and GetSpellBook take the 2,
    // GetHeroSkills and SetHeroSpell the 1.
    std::unique_ptr<CRPGData> data = RpgDataFrom(RpgDataRecord(6, {RpgHeroRecord(1, 0)}));
    data->GetHero(1).GetSkills().AddSkill(1);
    data->GetHero(1).GetSpellBook().SetSlot(2, 55);
    data->GetHero(1).GetSpellMemory().SetSlot(0, 55);
    IGdRPGData& world = *data;
    SGdCharacterStats stats;
    EXPECT_FALSE(world.GetCharacterStats(3, stats));
    ASSERT_TRUE(world.GetCharacterStats(2, stats));
    EXPECT_EQ(stats.Level, 4);
    // The figure's own values 1, 2 and 3 plus the bonuses 1, 2 and 3 of skill 1, which also brings
    // ability 71.
    EXPECT_EQ(stats.ArmorBase, 1 + 1);
    EXPECT_EQ(stats.HealthBase, 2 + 2);
    EXPECT_EQ(stats.ManaBase, 3 + 3);
    EXPECT_EQ(stats.Abilities, std::vector<uint32_t>{71});
    // One attack is reported although the hero wears nothing.
    ASSERT_EQ(stats.Attacks.size(), 1u);
    EXPECT_EQ(world.GetSpellBook(uint8_t(2)), std::vector<uint32_t>{55});
    EXPECT_EQ(world.GetHeroSkills(1), std::vector<uint32_t>{1});
    EXPECT_EQ(world.GetHeroName(1), "Ada");
    EXPECT_EQ(world.GetHeroUnit(1), 9u);
    EXPECT_EQ(world.GetAvatarUnit(), 9u);
    EXPECT_TRUE(world.IsAvatarFemale());
    EXPECT_EQ(world.GetAvatarLevel(), 4);
    EXPECT_EQ(world.GetPlayerValue(), 'A');
    EXPECT_EQ(world.GetHeroPosition("HeroTag"), 1);
    EXPECT_EQ(world.HeroExists("Nobody"), 0u);

    // A recast step is kept only for a memorised spell. The hero has 55 in memory, so 1200 is
    // stored; 56 and the avatar's 55 are ignored without a message box.
    world.SetHeroSpell(1, 55, 1200);
    world.SetHeroSpell(1, 56, 1300);  // not memorised
    world.SetAvatarSpell(55, 99);     // the avatar has not memorised it
    EXPECT_EQ(data->GetHero(1).GetSpellMemory().GetReCastSteps(), (std::map<uint32_t, uint32_t>{{55, 1200}}));
    EXPECT_TRUE(data->GetAvatar().GetSpellMemory().GetStepsBySlot().empty());
    EXPECT_EQ(world.GetInventoryItem(2, 0).GetCount(), 4);
    // Removal by tag answers 1 when a hero was taken out and 0 when nobody has the tag any more.
    EXPECT_EQ(world.HeroRemove("HeroTag"), 1u);
    EXPECT_EQ(world.HeroRemove("HeroTag"), 0u);
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST(RPGDataReaderTest, InstalledReaderBuildsTheRecord) {
    RpgInstallServices();
    const std::string record = RpgDataRecord(6, {});
    CBaseMemoryStreamInput in(record.data(), uint32_t(record.size()), false);
    std::unique_ptr<IGdRPGData> data = IGdRPGDataReader::Get().CreateFromStream(in);
    ASSERT_NE(dynamic_cast<CRPGData*>(data.get()), nullptr);
    EXPECT_EQ(RpgSavedBytes(*data), record);
    // Takes the installed reader out again, after which Get throws instead of returning nothing.
    // Code that runs later in the same process has to install one before it uses Get.
    IGdRPGDataReader::Set(nullptr);
    EXPECT_THROW(IGdRPGDataReader::Get(), std::logic_error);
}

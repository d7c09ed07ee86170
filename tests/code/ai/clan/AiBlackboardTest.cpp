/*
 * Pins down how a clan AI's blackboard starts, answers queries and survives being saved and read,
 * without a running game world. A board is filled through its public members, turned into bytes, a
 * checksum and a dump text by the small helpers, and compared with a board rebuilt from those
 * bytes. Records of older versions are put together by hand, because Save writes version 5. The
 * helpers share no state, so each comparison rests on the two boards alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "AiBlackboard.h"
#include "AiRaceTables.h"
#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStreamTextOutput.h"

namespace {

// Builds the string from pointer and length, because the record contains zero bytes that would cut
// a C string short. The copy is made while the stream still owns its buffer.
std::string AiBlackboardSaved(const CAiBlackboard& board) {
    CBaseMemoryStreamOutput out;
    board.Save(out);
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// Supplies the same clan reference and race as the fixture, so that a board read back can be
// compared with it. The end check is an EXPECT, so a record read only in part marks the test
// failed but still returns the board.
CAiBlackboard AiBlackboardRead(const std::string& bytes, uint32_t race = 1) {
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), true);
    CAiBlackboard board(in, CGdEntityRef(11, 0, 1230), race);
    EXPECT_TRUE(in.IsEof()) << "record not read to its end";
    return board;
}

std::string AiBlackboardDumpText(const CAiBlackboard& board) {
    CBaseStringTextOutput text;
    board.Dump(text);
    return text.GetText();
}

uint32_t AiBlackboardCrc(const CAiBlackboard& board) {
    CBaseChecksum32 crc;
    board.Crc(crc);
    return crc.GetRegister();
}

// Uses exact numbers that the round trip and dump tests repeat, so a change here has to be made
// there too. PossibleUnits and Friends stay empty; the checksum test adds them itself.
CAiBlackboard MakeBlackboardRecordFixture() {
    CAiBlackboard board(CGdEntityRef(11, 0, 1230), 1);
    board.Starttime = 4000;
    board.TryToBuild = 3;
    board.AttackThere = {{10.5f, 20.25f}, {-3.0f, 7.0f}};
    board.SetFlag(0, 1);
    board.SetFlag(12, 1);
    board.AddGoodsUsedUnits({{1, 30}, {4, 5}});
    board.AddGoodsUsedBuilding({{5, 70}});
    board.ConstructionRecords = {{2, 9}};
    board.GoodsShortage[4] = {2, 3900};
    board.ResourceBuildings[77] = {{5, 6}, {300, 301, 302}};
    board.ResourceBuildings[78] = {};
    return board;
}

// Little-endian u32 words as a record's bytes.
struct AiBlackboardBytes {
    std::string Bytes;
    AiBlackboardBytes& U8(uint8_t value) {
        Bytes += char(value);
        return *this;
    }
    // Low byte first whatever the host's byte order: 4000 is 0x0FA0 and becomes a0 0f 00 00.
    AiBlackboardBytes& U32(uint32_t value) {
        for (int i = 0; i < 4; ++i) Bytes += char((value >> (8 * i)) & 0xff);
        return *this;
    }
};

}  // namespace

TEST(AiBlackboardTest, DefaultsPerRace) {
    const CAiBlackboard realm(CGdEntityRef(11, 0, 1), 1);
    EXPECT_EQ(realm.GetJunctions(),
              (CAiBlackboard::IntMap{
                  {0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}}));
    EXPECT_EQ(realm.GetRelativeNumberGroups(), (CAiBlackboard::IntMap{{1, 8}, {4, 10}, {5, 1}}));
    EXPECT_EQ(realm.GetRanksGood(), (CAiBlackboard::IntMap{{1, 4}, {2, 1}, {3, 5}}));
    for (uint32_t race : {5u, 6u}) {
        const CAiBlackboard board(CGdEntityRef(11, 0, 1), race);
        EXPECT_EQ(board.GetRelativeNumberGroups(), (CAiBlackboard::IntMap{{1, 8}, {4, 10}})) << race;
        EXPECT_EQ(board.GetRanksGood(), (CAiBlackboard::IntMap{{1, 4}, {2, 1}})) << race;
    }
    const std::pair<uint32_t, const char*> names[] = {
        {1, "Realm"},   {2, "Clan"},    {3, "Pact"}, {5, "Undead"}, {6, "Beast"},
        {8, "Zirazod"}, {9, "Demonic"}, {4, ""},     {7, ""},       {0, ""}};
    for (const auto& [race, name] : names) EXPECT_EQ(AiRaceName(race), name) << race;
}

TEST(AiBlackboardTest, FlagsGoodsAndShortages) {
    CAiBlackboard board(CGdEntityRef(11, 0, 1), 1);
    EXPECT_EQ(board.TestFlag(3), 1);
    EXPECT_EQ(board.GetJunctions().count(40), 0u);
    // The query itself inserts an unknown flag with value 0, so the count has to be taken before
    // it, and the dump lists flag 40 afterwards.
    EXPECT_EQ(board.TestFlag(40), 0);
    EXPECT_EQ(board.GetJunctions().count(40), 1u);
    EXPECT_NE(AiBlackboardDumpText(board).find("m_mJunctions: 40 Value: 0\n"), std::string::npos);

    board.AddGoodsUsedUnits({{1, 30}, {4, 5}});
    // A second call adds to the tally instead of replacing it: good 1 goes from 30 to 32 while
    // good 4 keeps its 5.
    board.AddGoodsUsedUnits({{1, 2}});
    board.AddGoodsUsedBuilding({{5, 7}});
    EXPECT_EQ(board.GetGoodsUsedUnits(), (CAiBlackboard::IntMap{{1, 32}, {4, 5}}));
    EXPECT_EQ(board.GetGoodsUsedBuilding(), (CAiBlackboard::IntMap{{5, 7}}));

    // A shortage holds a state and the step it was stamped. State 2 lasts 600 steps: stamped at
    // 1000, good 4 is still short at 1599 (result 0) and no longer at 1600 (result 1).
    const uint32_t s = 1000;
    board.GoodsShortage[1] = {1, 0};
    board.GoodsShortage[4] = {2, s};
    board.GoodsShortage[5] = {3, s};
    EXPECT_EQ(board.CheckGoodShortage(0, s), 1);         // never short
    EXPECT_EQ(board.CheckGoodShortage(1, s + 5000), 0);  // short without an end
    EXPECT_EQ(board.CheckGoodShortage(5, s), 1);         // any other state
    EXPECT_EQ(board.CheckGoodShortage(4, s + 599), 0);
    EXPECT_EQ(board.GoodsShortage.count(4), 1u);
    EXPECT_EQ(board.CheckGoodShortage(4, s + 600), 1);
    // The check that finds a shortage run out also erases it, so asking changes the board.
    EXPECT_EQ(board.GoodsShortage.count(4), 0u);
    // A shortage stamped after the step asked about has not run out.
    board.GoodsShortage[4] = {2, s};
    // The steps are unsigned: 999 - 1000 would wrap to a huge age and look expired.
    EXPECT_EQ(board.CheckGoodShortage(4, s - 1), 0);
}

TEST(AiBlackboardTest, ResourceAndDefenseBuildingsOfTheRace) {
    const CAiBlackboard board(CGdEntityRef(11, 0, 1), 1);
    for (uint16_t type : {AiRaceSilverBuildingType(1), AiRaceLenyaBuildingType(1), AiRaceStoneBuildingType(1),
                          AiRacePopulationBuildingType(1)})
        EXPECT_TRUE(board.IsResourceBuilding(type)) << type;
    EXPECT_FALSE(board.IsResourceBuilding(AiRaceMainBuildingType(1)));
    // The types that count are those of the board's own race, so race 2's silver building is
    // refused.
    EXPECT_FALSE(board.IsResourceBuilding(AiRaceSilverBuildingType(2)));
    EXPECT_TRUE(board.IsDefenseBuilding(AiRaceDefenseBuildingType(1)));
    EXPECT_FALSE(board.IsDefenseBuilding(AiRaceDefenseBuildingType(2)));
}

TEST(AiBlackboardTest, VersionFiveRoundTrips) {
    const CAiBlackboard board = MakeBlackboardRecordFixture();
    const std::string saved = AiBlackboardSaved(board);
    EXPECT_EQ(uint8_t(saved[0]), 5);
    const CAiBlackboard back = AiBlackboardRead(saved);
    EXPECT_EQ(AiBlackboardSaved(back), saved);
    EXPECT_EQ(AiBlackboardCrc(back), AiBlackboardCrc(board));
    EXPECT_EQ(AiBlackboardDumpText(back), AiBlackboardDumpText(board));
    // Equal bytes would not reveal a member that Save leaves out, and shortages are not in the
    // checksum, so these values are looked at directly.
    EXPECT_EQ(back.ResourceBuildings.at(77).Resources, (std::vector<uint32_t>{300, 301, 302}));
    EXPECT_EQ(back.GoodsShortage.at(4).Step, 3900u);
    // Short data fails with the stream's error.
    CBaseMemoryStreamInput shortIn(saved.data(), uint32_t(saved.size() - 1), true);
    EXPECT_ANY_THROW(CAiBlackboard(shortIn, CGdEntityRef(), 1));
}

TEST(AiBlackboardTest, OlderVersionsSkipTheirOwnSections) {
    // Common head: Starttime 4000, TryToBuild 3.
    const auto head = [](uint8_t version) { return AiBlackboardBytes().U8(version).U32(4000).U32(3); };
    const auto junctions = [](AiBlackboardBytes& b) { b.U32(1).U32(0).U32(1); };
    const auto goodsAndShortage = [](AiBlackboardBytes& b) {
        b.U32(1).U32(1).U32(30);           // used by units
        b.U32(1).U32(5).U32(70);           // used by buildings
        b.U32(1).U32(2).U32(9);            // construction records
        b.U32(1).U32(4).U32(2).U32(3900);  // shortage
    };
    const auto oldTail = [](AiBlackboardBytes& b) {
        // None of these nine words reaches a member checked below; the end check in
        // AiBlackboardRead shows that they were consumed.
        b.U32(11).U32(12).U32(13).U32(14).U32(2).U32(1).U32(2).U32(3).U32(4);
    };

    AiBlackboardBytes v4 = head(4);
    v4.U32(1).U32(0x41280000).U32(0x40e00000);  // (10.5, 7)
    junctions(v4);
    goodsAndShortage(v4);
    oldTail(v4);
    AiBlackboardBytes v3 = head(3);
    junctions(v3);
    goodsAndShortage(v3);
    oldTail(v3);
    AiBlackboardBytes v2 = head(2);
    junctions(v2);
    // Version 2 has one more section here. Passing over too few or too many of its six words would
    // shift the goods that follow.
    v2.U32(2).U32(1).U32(1).U32(2).U32(2).U32(0);
    goodsAndShortage(v2);
    oldTail(v2);

    for (const AiBlackboardBytes* record : {&v4, &v3, &v2}) {
        const CAiBlackboard board = AiBlackboardRead(record->Bytes);
        EXPECT_EQ(board.Starttime, 4000u);
        EXPECT_EQ(board.TryToBuild, 3);
        EXPECT_EQ(board.GetJunctions().at(0), 1);
        EXPECT_EQ(board.GetGoodsUsedUnits(), (CAiBlackboard::IntMap{{1, 30}}));
        EXPECT_EQ(board.GetGoodsUsedBuilding(), (CAiBlackboard::IntMap{{5, 70}}));
        EXPECT_EQ(board.ConstructionRecords, (CAiBlackboard::IntMap{{2, 9}}));
        EXPECT_EQ(board.GoodsShortage.at(4).Step, 3900u);
        EXPECT_TRUE(board.ResourceBuildings.empty());
    }
    EXPECT_EQ(AiBlackboardRead(v4.Bytes).AttackThere, (std::vector<std::pair<float, float>>{{10.5f, 7.0f}}));
    EXPECT_TRUE(AiBlackboardRead(v3.Bytes).AttackThere.empty());

    // Unknown versions keep the defaults; a repeated key keeps its first value.
    for (uint8_t version : {1, 6}) {
        const CAiBlackboard board = AiBlackboardRead(AiBlackboardBytes().U8(version).Bytes);
        EXPECT_EQ(board.Starttime, 0u);
        EXPECT_EQ(board.GetJunctions().at(3), 1);
    }
    AiBlackboardBytes repeated = head(3);
    // Two entries for key 3, first 0, then 7. The expected 0 also differs from the default 1, so
    // the default did not survive the read.
    repeated.U32(2).U32(3).U32(0).U32(3).U32(7);
    goodsAndShortage(repeated);
    oldTail(repeated);
    EXPECT_EQ(AiBlackboardRead(repeated.Bytes).GetJunctions().at(3), 0);
}

TEST(AiBlackboardTest, ResourceBuildingRecordOfAnotherVersionReadsNothing) {
    CAiBlackboard board(CGdEntityRef(11, 0, 1), 1);
    board.ResourceBuildings[77] = {{5}, {300}};
    std::string saved = AiBlackboardSaved(board);
    // The table is the record's tail: count, id, version byte, then the two lists.
    const size_t versionAt = saved.size() - (4 + 4 + 4 + 4) - 1;
    // Two counts and two single entries make 16 bytes after the version byte. The sum holds only
    // while each list has one entry.
    ASSERT_EQ(uint8_t(saved[versionAt]), 1);
    saved[versionAt] = 2;
    // With the lists cut off, the reader has to stop at the version byte; the key read before it
    // stays in the map with empty lists.
    saved.resize(versionAt + 1);
    const CAiBlackboard back = AiBlackboardRead(saved);
    ASSERT_EQ(back.ResourceBuildings.count(77), 1u);
    EXPECT_TRUE(back.ResourceBuildings.at(77).Resources.empty());
}

TEST(AiBlackboardTest, ChecksumAndDumpText) {
    CAiBlackboard board = MakeBlackboardRecordFixture();
    board.PossibleUnits[40] = {77, 12};
    board.Friends.insert(CGdEntityRef(10, 0, 2));
    const uint32_t crc = AiBlackboardCrc(board);
    // Saved-only members do not feed the checksum; possible units and friends do.
    CAiBlackboard changed = board;
    changed.ConstructionRecords[3] = 1;
    changed.GoodsShortage.clear();
    EXPECT_EQ(AiBlackboardCrc(changed), crc);
    changed.PossibleUnits[40].BuildingType = 13;
    EXPECT_NE(AiBlackboardCrc(changed), crc);
    changed = board;
    changed.Friends.insert(CGdEntityRef(11, 0, 3));
    EXPECT_NE(AiBlackboardCrc(changed), crc);

    const std::string text = AiBlackboardDumpText(board);
    const std::string expectedHead =
        "# CAiBlackboard #\nCrc: " + std::to_string(crc) +
        "\n# CAiBlackboard #\nStarttime: 4000\nTryToBuild: 3\n"
        "AttackThere x: 10.5 y: 20.25\nAttackThere x: -3 y: 7\nm_mJunctions: 0 Value: 1\n";
    // rfind with position 0 matches at the start only, which also fixes the order of the first
    // lines.
    EXPECT_EQ(text.rfind(expectedHead, 0), 0u) << text;
    for (const char* line :
         {"m_mRelativeNumberGroups: 5 Value: 1\n", "m_mRanksGood: 3 Value: 5\n",
          "m_mGoodsUsedUnits Good: 1 Amount: 30\n", "m_mGoodsUsedBuilding Good: 5 Amount: 70\n",
          "m_mPossibleUnits Good: 40 Entity: 77 Amount: 12\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_TRUE(text.ends_with("m_mMyFriends Id: 2 Category: 10\n")) << text;
}

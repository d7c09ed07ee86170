/*
 * Checks how quest states, drawn rewards and the random generator behind them are kept, stored and
 * checksummed. Setting a quest's first state draws its rewards and advances the generator; later
 * states keep them. The generator's words are therefore compared around each step, and they end
 * the version 2 record, while version 1 falls back to the fixed seed. Hand-written bytes pin both
 * layouts and the separate checksum feed.
 */
#include <gtest/gtest.h>

#include "BaseStreamTextOutput.h"
#include "RPGCharacterTestKit.h"
#include "RPGQuest.h"
#include "RPGRecordTestKit.h"

namespace {
class RPGQuestTest : public RPGCharacterDatabaseTest {};

// Packs the generator's three words just as the record stores them, so one string compare covers
// its whole state and also serves as the expected bytes.
std::string QuestGeneratorWords(const CGtRandom& random) {
    FmtBlobWriter w;
    w.U16(random.GetRandom1()).U16(random.GetRandom2()).U16(random.GetRandom3());
    return w.Data();
}
}  // namespace

TEST_F(RPGQuestTest, RewardsAreDrawnOnceWhenAQuestIsFirstSet) {
    CRPGQuest quests;
    EXPECT_EQ(quests.GetState(7), 0u);
    const std::string seeded = QuestGeneratorWords(quests.GetRandom());
    EXPECT_EQ(seeded, QuestGeneratorWords(CGtRandom(0xF0F0)));

    quests.SetState(7, 1, 1);
    EXPECT_EQ(quests.GetState(7), 1u);
    const std::vector<CResItemSlot> rewards = quests.GetRewardEquipment(7);
    ASSERT_EQ(rewards.size(), 2u);
    EXPECT_EQ(rewards[0], CResItemSlot(1, kRpgLoneSword, {}, 1));
    EXPECT_EQ(rewards[1], CResItemSlot(2, 0, CResGenericItemID(10, 20, 20, 12), 1));
    const std::string afterDraw = QuestGeneratorWords(quests.GetRandom());
    // Making the generic reward used up random numbers. This also gives the later check something
    // to prove, since an unmoved generator would look the same after a second draw.
    EXPECT_NE(afterDraw, seeded);
    EXPECT_EQ(quests.GetQuests().at(7).Objectives,
              (std::map<CResUnitID, CRPGQuest::SObjective>{{CResUnitID(30, 2), {3, 0}}, {CResUnitID(31, 1), {1, 0}}}));

    // A second state keeps the first draw and draws nothing.
    quests.SetState(7, 2, 1);
    EXPECT_EQ(quests.GetState(7), 2u);
    EXPECT_EQ(quests.GetRewardEquipment(7), rewards);
    EXPECT_EQ(QuestGeneratorWords(quests.GetRandom()), afterDraw);

    // A generic reward that cannot be made is left out.
    quests.SetState(8, 1, 1);
    EXPECT_TRUE(quests.GetRewardEquipment(8).empty());
    EXPECT_TRUE(boxes.Requests().empty());

    // Asking for the rewards of an unset quest returns an empty list and logs a message, whereas
    // GetState at the top returned 0 without one.
    EXPECT_TRUE(quests.GetRewardEquipment(9).empty());
    EXPECT_EQ(Messages(), std::vector<std::string>{"CRPGQuest::GetRewardEquipment: quest not found (ID: 9)"});
}

TEST_F(RPGQuestTest, RecordKeepsTheStatesLowByteAndOlderRecordsKeepTheSeed) {
    FmtBlobWriter body;
    body.U16(1).U32(7).U8(2).U16(1);
    body.U8(2).U32(0).U32(10).U32(20).U32(20).U16(12).U16(1);
    body.U16(1).U32(30).U32(2).U16(3).U16(1);
    // The length of 6 is needed because the words 5, 6 and 7 contain zero bytes, at which a plain
    // literal would end.
    const std::string version2 = std::string(1, '\2') + body.Data() + std::string("\x05\0\x06\0\x07\0", 6);
    CRPGQuest quests;
    EXPECT_EQ(RpgLoadBytes(quests, version2), 0u);
    EXPECT_EQ(RpgSavedBytes(quests), version2);
    EXPECT_EQ(QuestGeneratorWords(quests.GetRandom()), std::string("\x05\0\x06\0\x07\0", 6));

    CRPGQuest older;
    EXPECT_EQ(RpgLoadBytes(older, std::string(1, '\1') + body.Data()), 0u);
    EXPECT_EQ(older.GetQuests(), quests.GetQuests());
    EXPECT_EQ(QuestGeneratorWords(older.GetRandom()), QuestGeneratorWords(CGtRandom(0xF0F0)));

    // States above a byte are fed whole but stored as their low byte.
    older.GetQuests().at(7).State = 0x102;
    // 0x102 is stored as 2, the last of these eight bytes. The first is version 2, although the
    // data came from a version 1 record.
    EXPECT_EQ(RpgSavedBytes(older).substr(0, 8), std::string("\2\1\0\7\0\0\0\2", 8));
    FmtBlobWriter feed;
    // The feed has a 32-bit quest count and the whole state, but no counts for rewards and
    // objectives.
    feed.U32(1).U32(7).U32(0x102).U8(2).U32(0).U32(10).U32(20).U32(20).U16(12).U16(1);
    feed.U32(30).U32(2).U16(3).U16(1).Bytes(QuestGeneratorWords(CGtRandom(0xF0F0)));
    EXPECT_EQ(RpgCrcOf(older), RpgCrcOfBytes(feed.Data()));

    CBaseStringTextOutput dump, generator;
    older.Dump(dump);
    older.GetRandom().DebugDump(generator);
    EXPECT_EQ(dump.GetText(), "# CRPGQuest #\nCrc: " + std::to_string(RpgCrcOfBytes(feed.Data())) + "\n" +
                                  generator.GetText() + "# \\CRPGQuest #\n");
}

// An unknown version stops the load instead of leaving the player record out of step.
TEST_F(RPGQuestTest, UnknownVersionThrows) {
    for (uint8_t version : {0, 3}) {
        SCOPED_TRACE(int(version));
        CRPGQuest quests;
        try {
            // Eight zero bytes would be a valid rest of a version 2 record: a quest count of 0 and
            // three generator words. Only the version can make the load fail.
            RpgLoadBytes(quests, std::string(1, char(version)) + std::string(8, '\0'));
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "CRPGQuest::Load: wrong file version! (Version: " + std::to_string(version) + ")\n");
        }
    }
}

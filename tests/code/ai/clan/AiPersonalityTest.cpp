/*
 * Exercises an AI personality through its enemy list, its configuration parameters and its three
 * outward forms: saved bytes, checksum and text dump. The helpers reduce a whole personality to
 * one of those forms, so a test can compare complete objects with a single check. One fixture with
 * two enemies and two zones feeds both the record test and the checksum test. Parameters take
 * another path: they live in the shared data store under the personality's name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../AiStoreTestKit.h"
#include "AiPersonality.h"
#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStreamTextOutput.h"

namespace {

using AiPersonalityTest = AiStoreTest;

// The length is passed explicitly because the record holds zero bytes, which would end a plain C
// string early.
std::string AiPersonalitySaved(const CAiPersonality& personality, int mode) {
    CBaseMemoryStreamOutput out;
    personality.Save(out, mode);
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

CAiPersonality AiPersonalityRead(const std::string& bytes, int mode) {
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), true);
    return CAiPersonality(in, mode);
}

// Enemy 701 gets a value other than the 3 that AddEnemy assigns, and zone 900 is inserted before
// zone 800, so mixed-up values or a lost key order would show in the results.
CAiPersonality MakePersonalityRecordFixture() {
    CAiPersonality personality;
    personality.SetName("Orcs");
    personality.SetFactorUnitBuilding(0.75f);
    personality.AddEnemy(1, 4, 700);
    personality.AddEnemy(2, 0, 701);
    personality.Enemies()[1].Value = 2;
    personality.DefenseZones()[CGdEntityRef(22, 0, 900)] = {CGdEntityRef(12, 1, 40), CGdEntityRef(2, 7, 41)};
    personality.DefenseZones()[CGdEntityRef(22, 0, 800)] = {CGdEntityRef(), CGdEntityRef(2, 7, 42)};
    return personality;
}

std::string AiPersonalityDumpText(const CAiPersonality& personality) {
    CBaseStringTextOutput text;
    personality.Dump(text);
    return text.GetText();
}

uint32_t AiPersonalityCrc(const CAiPersonality& personality) {
    CBaseChecksum32 crc;
    personality.Crc(crc);
    return crc.GetRegister();
}

}  // namespace

TEST_F(AiPersonalityTest, EnemiesMatchOnCategoryAndIdOnly) {
    CAiPersonality personality;
    EXPECT_EQ(personality.AddEnemy(1, 4, 700), 1u);
    // Another sub-category is still the same enemy.
    EXPECT_EQ(personality.AddEnemy(1, 9, 700), 0u);
    // The same ID under another category counts as a new enemy.
    EXPECT_EQ(personality.AddEnemy(2, 4, 700), 1u);
    ASSERT_EQ(personality.Enemies().size(), 2u);
    // The refused second add left the stored sub-category at 4.
    EXPECT_EQ(personality.Enemies()[0].SubCategory, 4);
    EXPECT_EQ(personality.Enemies()[0].Value, 3);

    // Two records of one enemy (the chiefs append directly): removing takes the first only.
    personality.Enemies().push_back({1, 5, 700, 2});
    // The list is now (1,4,700), (2,4,700), (1,5,700). Sub-category 0 fits none of them, yet the
    // first goes and the other two keep their order.
    EXPECT_EQ(personality.RemoveEnemy(1, 0, 700), 1u);
    ASSERT_EQ(personality.Enemies().size(), 2u);
    EXPECT_EQ(personality.Enemies()[0].Category, 2);
    EXPECT_EQ(personality.Enemies()[1].SubCategory, 5);
    EXPECT_EQ(personality.Enemies()[1].Value, 2);
    EXPECT_EQ(personality.RemoveEnemy(3, 0, 700), 0u);

    personality.ClearEnemies();
    EXPECT_TRUE(personality.Enemies().empty());
}

TEST_F(AiPersonalityTest, ParametersTellNoConfigurationFromNoValue) {
    CAiPersonality personality;
    personality.SetName("Orcs");
    // -2 means that no configuration exists under this name; once one exists, a parameter missing
    // from it gives -1.
    EXPECT_EQ(personality.GetParameter(CAiDataStore::Level), -2);
    personality.SetParameter(CAiDataStore::Level, 10);
    EXPECT_EQ(personality.GetParameter(CAiDataStore::Level), 10);
    EXPECT_EQ(personality.GetParameter(CAiDataStore::AiType), -1);
    EXPECT_EQ(CAiDataStore::Instance().GetClanParameter("Orcs", CAiDataStore::Level), 10);
    // An unnamed personality reads the configuration of the empty name, which nobody wrote.
    EXPECT_EQ(CAiPersonality().GetParameter(CAiDataStore::Level), -2);
}

TEST_F(AiPersonalityTest, RecordRoundTripsInSaveGamesOnly) {
    const CAiPersonality personality = MakePersonalityRecordFixture();
    const std::string saved = AiPersonalitySaved(personality, 2);
    // version, name, factor, 2 enemies, 2 zones
    EXPECT_EQ(saved.size(), 1u + 4 + 4 + 4 + 4 + 2 * 16 + 4 + 2 * 36);
    // The size adds up to 125 bytes: 4 for the name's length and 4 for its letters, 16 per enemy
    // and 36 per zone.
    EXPECT_EQ(uint8_t(saved[0]), 1);
    const CAiPersonality back = AiPersonalityRead(saved, 2);
    EXPECT_EQ(AiPersonalitySaved(back, 2), saved);
    EXPECT_EQ(AiPersonalityCrc(back), AiPersonalityCrc(personality));
    EXPECT_EQ(AiPersonalityDumpText(back), AiPersonalityDumpText(personality));
    EXPECT_EQ(back.GetName(), "Orcs");
    EXPECT_EQ(back.DefenseZones().begin()->first.ID, 800u);

    EXPECT_TRUE(AiPersonalitySaved(personality, 1).empty());
    // A map reads nothing, even from a record.
    EXPECT_TRUE(AiPersonalityRead(saved, 1).GetName().empty());

    std::string other = saved;
    other[0] = 2;
    // An unknown version byte does not throw; it leaves an empty personality.
    const CAiPersonality unread = AiPersonalityRead(other, 2);
    EXPECT_TRUE(unread.GetName().empty());
    EXPECT_TRUE(unread.Enemies().empty());

    // Short data fails with the stream's error.
    EXPECT_ANY_THROW(AiPersonalityRead(saved.substr(0, saved.size() - 1), 2));
    std::string huge = saved;
    // The count starts at offset 13, after version (1), name (8) and factor (4). It becomes at
    // least 255, which needs 4080 bytes of enemies where only 108 bytes follow.
    huge[13] = char(0xff);  // enemy count
    EXPECT_ANY_THROW(AiPersonalityRead(huge, 2));
}

TEST_F(AiPersonalityTest, ChecksumAndDumpFollowEveryMember) {
    const CAiPersonality personality = MakePersonalityRecordFixture();
    const uint32_t crc = AiPersonalityCrc(personality);
    CAiPersonality changed = personality;
    changed.Enemies()[0].SubCategory = 5;
    EXPECT_NE(AiPersonalityCrc(changed), crc);
    // Starts again from the fixture, so each checksum difference comes from one change alone.
    changed = personality;
    // The first zone is 800, whose tower sub-category goes from 7 to 1.
    changed.DefenseZones().begin()->second.Tower.SubCategory = 1;
    EXPECT_NE(AiPersonalityCrc(changed), crc);
    changed = personality;
    changed.SetFactorUnitBuilding(0.5f);
    EXPECT_NE(AiPersonalityCrc(changed), crc);

    const std::string text = AiPersonalityDumpText(personality);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("# CAiPersonality #\nCrc: " + std::to_string(crc) + "\nName : Orcs\n", 0), 0u)
        << text;
    EXPECT_NE(text.find("Size Enemies: 2\n\t Enemy ID : 700\n\t Enemy Category : 1\n\t  Value: 3\n"),
              std::string::npos);
    EXPECT_NE(text.find("Size Defensezones: 2\n\t Zone ID: 800\n\t Zone Category: 22\n\t Zone Group ID: 0\n"),
              std::string::npos);
    EXPECT_TRUE(text.ends_with("\t Zone Tower Category: 2\n# \\CAiPersonality #\n")) << text;
}

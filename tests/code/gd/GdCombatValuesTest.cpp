/*
 * Checks the shared store of combat values: reading them from an XML file, keeping defaults when
 * the file is of no use, deriving ranges from owner flags, and feeding the checksum. The fixture
 * makes a temporary directory the home and writes the file there. A load marks the store as loaded
 * even when it fails, and later loads then do nothing, so a case must go through Reset or
 * ForgetLoaded before it can read another file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "FsFileSystem.h"
#include "GdCombatValues.h"
#include "OsPath.h"
#include "TestTempDir.h"

namespace {
class CombatValuesTest : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so the temporary home is already in force
    // when the file system is requested.
    CombatValuesTest() {
        CFsFileSystem::GetInstance();
        values.Reset();
    }
    ~CombatValuesTest() override { values.Reset(); }

    void WriteValues(const std::string& xml) {
        dir.WriteFile("base/data/AI/AiCombatValues.xml", xml);
        // A file may be written after a search for it has failed, as in the first case, so
        // remembered path look-ups have to be dropped.
        os::ForgetResolvedPaths();
    }
    // One element per key in order; `skip` leaves that key out, `last` is added to the last element.
    static std::string File(int elements, int skip = -1, const std::string& last = "") {
        // Element i carries key i, and the last element takes all keys that remain: with 5
        // elements the first four hold keys 0 to 3 and the fifth holds key 4 and everything after
        // it. Key k gets the value k + 100.5, which a float holds exactly, so the cases can
        // compare for equality.
        std::string xml = "<CombatValues>\n";
        for (int i = 0; i < elements; ++i) {
            xml += "  <Value";
            const bool isLast = i == elements - 1;
            for (int key = i; key < (isLast ? CGdCombatValues::kFloatCount : i + 1); ++key) {
                // The element is still written, only without its attribute, so the elements after
                // it keep their places.
                if (key == skip) continue;
                xml += std::string(" ") + CGdCombatValues::kFloatKeys[key] + "=\"" +
                       std::to_string(key + 100) + ".5\"";
            }
            if (isLast) xml += " " + last;
            xml += "/>\n";
        }
        return xml + "</CombatValues>\n";
    }

    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    CGdCombatValues& values = CGdCombatValues::Get();
};
}  // namespace

TEST_F(CombatValuesTest, WithoutTheFileTheDefaultsStayAndTheFileIsNotTriedAgain) {
    values.LoadCombatValues();
    EXPECT_TRUE(values.IsLoaded());
    CBaseStringTextOutput dump;
    values.DebugDump(dump);
    // Pins the defaults, the order of the keys and the number format. The loaded mark reads 1
    // although there was no file.
    EXPECT_EQ(dump.GetText(),
              "kGdCombatValueLoaded: 1\n"
              "kGdCombatValueStickinessTarget: 0.1\n"
              "kGdCombatValueBasepointDistancePlayer: 35\n"
              "kGdCombatValueBasepointDistanceCreep: 60\n"
              "kGdCombatValueMaxPathlengthPlayer: 35\n"
              "kGdCombatValueMaxPathlengthAi: 80\n"
              "kGdCombatValueMaxPathlengthCreep: 80\n"
              "kGdCombatValueMaxDistanceThirdPersonAvatar: 4\n"
              "kGdCombatValueHearrange: 5\n"
              "kGdCombatValueVisrangeUnit: 20\n"
              "kGdCombatValueVisrangeTower: 25\n"
              "kGdCombatValueVisrangeCatapult: 35\n"
              "kGdCombatValueRankFactorMelee: 0.25\n"
              "kGdCombatValueRankFactorRanged: 0.5\n"
              "kGdCombatValueRankFactorStaff: 1\n"
              "kGdCombatValueRankFactorPositiveSpell: 1\n"
              "kGdCombatValueRankFactorNegativeSpell: 0.25\n"
              "kGdCombatValueRankFactorAgainstBuildingNotCatapult: 0.5\n"
              "kGdCombatValueRankFactorCatapultAgainstUnit: 0.5\n"
              "kGdCombatValueAvatarThirdPerson: 0\n");

    // The file exists now, but the store already counts as loaded and the second load leaves 0.1
    // in place. Once ForgetLoaded clears that mark, the same call reads 100.5.
    WriteValues(File(18));
    values.LoadCombatValues();
    EXPECT_EQ(values.GetStickinessTarget(), 0.1f);
    values.ForgetLoaded();
    values.LoadCombatValues();
    EXPECT_EQ(values.GetStickinessTarget(), 100.5f);
}

TEST_F(CombatValuesTest, ReadsOneKeyPerElementInOrder) {
    // The mode must match to the letter: "sameasiso" gives 0, and so does a missing attribute. 0
    // is also the value of NoMoveIntoFight, so the mode alone does not tell these apart.
    const struct {
        const char* name;
        std::string xml;
        std::vector<float> expected;
        uint32_t avatar;
    } cases[] = {
        {"one element per key", File(18, -1, "AvatarThirdPerson=\"RestrictedWalkRadius\""), {}, 3},
        {"second element without its key", File(18, 1, "AvatarThirdPerson=\"SameAsIso\""), {}, 1},
        {"remaining keys on the last of five elements",
         File(5, -1, "AvatarThirdPerson=\"RestrictedAttackRadius\""),
         {},
         2},
        {"one element with every key", File(1, -1, "AvatarThirdPerson=\"NoMoveIntoFight\""), {}, 0},
        {"mode in another letter case", File(18, -1, "AvatarThirdPerson=\"sameasiso\""), {}, 0},
        {"mode missing", File(18), {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the loaded mark of the previous row would turn the load below into a no-op.
        values.Reset();
        WriteValues(c.xml);
        values.LoadCombatValues();
        EXPECT_TRUE(values.IsLoaded());
        for (int key = 0; key < CGdCombatValues::kFloatCount; ++key) {
            // A missing key reads as 0 rather than its default of 35, and the later keys do not
            // move up: key 2 still gets 102.5.
            const bool skipped = std::string(c.name) == "second element without its key" && key == 1;
            EXPECT_EQ(values.GetValue(key), skipped ? 0.0f : float(key + 100) + 0.5f) << key;
        }
        EXPECT_EQ(values.GetAvatarThirdPerson(), c.avatar);
    }
}

TEST_F(CombatValuesTest, ElementsLeftOutAndBrokenFiles) {
    // Elements without the attributes zero every value; a file that does not parse keeps the defaults.
    WriteValues("<CombatValues><A/><B Hearrange=\"\"/></CombatValues>");
    values.LoadCombatValues();
    for (int key = 0; key < CGdCombatValues::kFloatCount; ++key) EXPECT_EQ(values.GetValue(key), 0.0f) << key;

    values.Reset();
    // The document breaks off inside its element. The 3 is not taken over even though the
    // attribute itself is complete, and the store still counts as loaded.
    WriteValues("<CombatValues><A StickinessTarget=\"3\"");
    values.LoadCombatValues();
    EXPECT_TRUE(values.IsLoaded());
    EXPECT_EQ(values.GetStickinessTarget(), 0.1f);

    // None of these has an element below the root, so no value is touched. That differs from
    // elements lacking their attributes, which set values to 0.
    for (const char* empty : {"<CombatValues/>", "<!-- StickinessTarget=\"3\" -->", ""}) {
        SCOPED_TRACE(empty);
        values.Reset();
        WriteValues(empty);
        values.LoadCombatValues();
        EXPECT_TRUE(values.IsLoaded());
        EXPECT_EQ(values.GetStickinessTarget(), 0.1f);
        EXPECT_EQ(values.GetBasepointDistanceCreep(), 60.0f);
    }
}

TEST_F(CombatValuesTest, DerivedValuesFollowTheOwnerFlags) {
    using V = CGdCombatValues;
    // Sensing depends on the owner. Human figures and buildings without spells use the distance
    // passed in, 7 here, giving 49; computer-owned figures and spell buildings use their sight
    // range; an owner that is neither figure nor building gets 225 whatever is passed. The
    // catapult flag raises sight to 35, even over a spell building's 25. When both player flags
    // are set the human limits win, as the last row shows.
    const struct {
        uint32_t flags;
        float sight, basepoint, path, sensing;
    } cases[] = {
        {0, 20, 60 * 60, 80, 225},
        {V::OWNER_FIGURE | V::OWNER_HUMAN_PLAYER, 20, 35 * 35, 35, 7 * 7},
        {V::OWNER_FIGURE | V::OWNER_AI_PLAYER, 20, 60 * 60, 80, 20 * 20},
        {V::OWNER_FIGURE | V::OWNER_AI_PLAYER | V::OWNER_CATAPULT, 35, 60 * 60, 80, 35 * 35},
        {V::OWNER_BUILDING, 20, 60 * 60, 80, 7 * 7},
        {V::OWNER_BUILDING | V::OWNER_SPELL_BUILDING, 25, 60 * 60, 80, 25 * 25},
        {V::OWNER_BUILDING | V::OWNER_SPELL_BUILDING | V::OWNER_CATAPULT | V::OWNER_HUMAN_PLAYER, 35, 35 * 35,
         35, 35 * 35},
        {V::OWNER_HUMAN_PLAYER | V::OWNER_AI_PLAYER, 20, 35 * 35, 35, 225},
    };
    // Both path lengths default to 80, so picking the wrong one would go unnoticed without this
    // change.
    values.SetValue(4, 81.0f);  // MaxPathlengthAi apart from MaxPathlengthCreep
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(values.GetSightRange(c.flags), c.sight);
        EXPECT_EQ(values.GetBasepointDistanceSquared(c.flags), c.basepoint);
        // The table lists 80 for computer players, which becomes 81 here. An owner with both flags
        // counts as human and keeps 35.
        const bool ai = (c.flags & V::OWNER_AI_PLAYER) && !(c.flags & V::OWNER_HUMAN_PLAYER);
        EXPECT_EQ(values.GetMaxPathlength(c.flags), ai ? 81.0f : c.path);
        EXPECT_EQ(values.GetSensingDistanceSquared(c.flags, 7), c.sensing);
    }
}

TEST_F(CombatValuesTest, ChecksumFeedsLoadedFlagValuesAndMode) {
    WriteValues(File(18, -1, "AvatarThirdPerson=\"RestrictedAttackRadius\""));
    values.LoadCombatValues();
    // Rebuilds the expected bytes in the order they are fed: the loaded mark as 1, each float by
    // key, then the mode, 2 for RestrictedAttackRadius. A changed order or field width alters the
    // checksum.
    FmtBlobWriter expected;
    expected.I32(1);
    for (int key = 0; key < CGdCombatValues::kFloatCount; ++key) expected.F32(float(key + 100) + 0.5f);
    expected.U32(2);
    CBaseChecksum32 crc;
    values.Crc(crc);
    // The expected side runs over the whole buffer at once from a register of 0. A CRC does not
    // depend on how its input is split, so feeding the values one by one gives the same result.
    EXPECT_EQ(crc.GetRegister(),
              CBaseChecksum32::Update(0, expected.Data().data(), uint32_t(expected.Data().size())));
}

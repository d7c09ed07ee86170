/*
 * Checks how CVisParameterTables turns three XML files into lookups for team colours, job
 * cross-fades and worker tools, down to the answers for absent, malformed or out-of-range input. A
 * test writes a file below base/data of its own temporary folder, calls the matching Load method
 * and then queries the getters. The getters answer from what earlier loads left in the tables
 * object, so two of the tests load repeatedly to see what a later load replaces and what it leaves
 * alone. The job-name test needs no file, since it goes through static functions.
 */
#include <gtest/gtest.h>

#include "FsFileSystem.h"
#include "TestTempDir.h"
#include "VisParameterTables.h"

// The team-colour, cross-fade and worker-tool files, written as loose files of a temporary game folder.
namespace {

class VisParameterTablesTest : public ::testing::Test {
protected:
    // The destructor body runs before the members are destroyed, so the file system singleton goes
    // while the temporary folder and the scoped home still exist, and the next test starts without
    // it.
    ~VisParameterTablesTest() override {
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }
    void Write(const std::string& name, const std::string& text) { dir.WriteFile("base/data/" + name, text); }
    // A failed ASSERT_NE returns from this helper only: a null record is reported under its label,
    // the loop that would dereference it is skipped, and the calling test goes on.
    static void ExpectVector(const CMtlDiffuseSpecularMaskedColorRuntimeData* data, std::array<float, 4> vector,
                             std::array<float, 4> tint, const std::string& what) {
        ASSERT_NE(data, nullptr) << what;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(data->GetVector()[i], vector[i], 1e-6f) << what << " vector " << i;
            EXPECT_NEAR(data->GetTint()[i], tint[i], 1e-6f) << what << " tint " << i;
        }
    }

    // The home is built from this folder's path, so the folder has to be declared first; it is
    // then also destroyed after the home.
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    CVisParameterTables tables;
};

// The vector of a record whose colour did not parse. Its fourth number is the fill's own 0.3, not
// the emissive of the file.
const std::array<float, 4> kFill = {1.3f, 1.7f, 0.05f, 0.3f};
const std::array<float, 4> kDefaultTint = {1.0f, 0.0f, 1.0f, 1.0f};
// Tints follow the sign of the relation: zero gives kNeutral, below zero kHostile, above zero
// kFriendly. kObject belongs to the object data, which takes no relation.
const std::array<float, 4> kNeutral = {0.19f, 0.43f, 0.62f, 1.0f};
const std::array<float, 4> kHostile = {0.61f, 0.14f, 0.14f, 1.0f};
const std::array<float, 4> kFriendly = {0.19f, 0.52f, 0.19f, 1.0f};
const std::array<float, 4> kObject = {0.79f, 0.65f, 0.07f, 1.0f};

// Eight records are asked for but five colour elements follow, so the last one has to serve for
// the rest. The XML comment between the colours must not shift the numbering.
const char* kTeamColors =
    "<?xml version=\"1.0\" ?>\n"
    "<colors>\n"
    "  <playerColors num=\"8\" emissive=\"0.5\">\n"
    "    <color colorRTS=\"0xFF0000\" colorRPG=\"0x0000FF\"/>\n"
    "    <!-- between colours -->\n"
    "    <color colorRTS=\"0x00FF00\" colorRPG=\"red\"/>\n"
    "    <color colorRTS=\"0x102030\"/>\n"
    "    <color colorRTS=\"0x405060\" colorRPG=\"0x708090\"/>\n"
    "    <color colorRTS=\"0x80FF40\" colorRPG=\"0x112233\"/>\n"
    "  </playerColors>\n"
    "  <unknown/>\n"
    "  <digitColors>\n"
    "    <color type=\"0\" value=\"0x00FF00\"/>\n"
    "    <color type=\"1\"/>\n"
    "    <color type=\"3\" value=\"0xFF8000\"/>\n"
    "    <color type=\"9\" value=\"0x123456\"/>\n"
    "    <color value=\"0x654321\"/>\n"
    "  </digitColors>\n"
    "</colors>\n";

TEST_F(VisParameterTablesTest, TeamColorsFillRecordsAndRepeatTheLastElement) {
    Write("teamColors.xml", kTeamColors);
    tables.LoadTeamColors();
    ASSERT_EQ(tables.GetTeamColorCount(), 8);

    // Record 1: both colours given.
    EXPECT_EQ(tables.GetTeamColor(1, true), 0xFF0000u);
    EXPECT_EQ(tables.GetTeamColor(1, false), 0x0000FFu);
    // A colour byte becomes a fraction of 255 and the emissive takes the fourth place, so 0xFF0000
    // with 0.5 gives {1, 0, 0, 0.5}.
    const std::array<float, 4> red = {1.0f, 0.0f, 0.0f, 0.5f}, blue = {0.0f, 0.0f, 1.0f, 0.5f};
    ExpectVector(tables.GetTeamColorData(1, 0, true), red, kNeutral, "rts neutral");
    ExpectVector(tables.GetTeamColorData(1, -3, true), red, kHostile, "rts hostile");
    ExpectVector(tables.GetTeamColorData(1, 2, true), red, kFriendly, "rts friendly");
    // As a signed byte 255 is -1, hence the hostile tint.
    ExpectVector(tables.GetTeamColorData(1, 255, true), red, kHostile, "relation byte 255 is negative");
    ExpectVector(tables.GetTeamColorData(1, 0, false), blue, kNeutral, "rpg neutral");
    ExpectVector(tables.GetTeamColorData(1, -1, false), blue, kHostile, "rpg hostile");
    ExpectVector(tables.GetTeamColorData(1, 1, false), blue, kFriendly, "rpg friendly");
    ExpectVector(tables.GetTeamObjectColorData(1), red, kObject, "object");

    // Record 2: an unparsable RPG colour keeps the fill.
    EXPECT_EQ(tables.GetTeamColor(2, true), 0x00FF00u);
    // "red" is no number, so 0xFFFF00 stays, while the RTS colour of the same element is still
    // taken. The data below keeps the default tint too, although relation 0 would otherwise give
    // the neutral one.
    EXPECT_EQ(tables.GetTeamColor(2, false), 0xFFFF00u);
    ExpectVector(tables.GetTeamColorData(2, 0, false), kFill, kDefaultTint, "unparsed rpg");

    // Records 6 to 8 repeat the fifth element.
    for (int i = 5; i <= 8; ++i) {
        EXPECT_EQ(tables.GetTeamColor(i, true), 0x80FF40u) << i;
        EXPECT_EQ(tables.GetTeamColor(i, false), 0x112233u) << i;
    }
    // Record 0 is the fallback above the count (the index taken as a byte).
    EXPECT_EQ(tables.GetTeamColor(0, true), 0xFFFF00u);
    EXPECT_EQ(tables.GetTeamColor(200, true), 0xFFFF00u);
    // 257 is 0x101, whose low byte is 1, so this reads record 1 and not the fallback.
    EXPECT_EQ(tables.GetTeamColor(256 + 1, true), 0xFF0000u);
    // These compare pointers: an index above the count yields the very object of record 0, and the
    // differing relations make no difference there.
    EXPECT_EQ(tables.GetTeamColorData(200, 0, true), tables.GetTeamColorData(0, 1, true));
    EXPECT_EQ(tables.GetTeamColorData(9, -1, false), tables.GetTeamColorData(0, 1, false));
    ExpectVector(tables.GetTeamColorData(200, -1, true), kFill, kDefaultTint, "record 0");
    ExpectVector(tables.GetTeamObjectColorData(200), kFill, kObject, "record 0 object");

    // Digit colours: types inside the table only; a missing value is 0xFFFFFFFF.
    EXPECT_EQ(tables.GetDigitColor(0), 0x00FF00u);
    EXPECT_EQ(tables.GetDigitColor(1), 0xFFFFFFFFu);
    // No element names type 2. An untouched slot reads 0, unlike the slot of an element that lacks
    // its value.
    EXPECT_EQ(tables.GetDigitColor(2), 0u);
    EXPECT_EQ(tables.GetDigitColor(3), 0xFF8000u);
    EXPECT_EQ(tables.GetDigitColor(9), 0u);
}

TEST_F(VisParameterTablesTest, TeamColorsWithoutFileOrWithFaults) {
    // No file: no records, colour 0 and a fresh record's data, never null.
    tables.LoadTeamColors();
    EXPECT_EQ(tables.GetTeamColorCount(), 0);
    EXPECT_FALSE(tables.HasTeamColors());
    EXPECT_EQ(tables.GetTeamColor(3, true), 0u);
    // A fresh record differs from the fill of a loaded one: {1, 0, 1, 0.3} against {1.3, 1.7,
    // 0.05, 0.3}, and its object tint is the default one instead of kObject.
    const std::array<float, 4> fresh = {1.0f, 0.0f, 1.0f, 0.3f};
    ExpectVector(tables.GetTeamColorData(3, 0, true), fresh, kDefaultTint, "fresh rts");
    ExpectVector(tables.GetTeamColorData(0, -1, false), fresh, kDefaultTint, "fresh rpg");
    ExpectVector(tables.GetTeamObjectColorData(0), fresh, kDefaultTint, "fresh object");

    // A missing "num" counts 255; the emissive defaults to 0.
    Write("teamColors.xml", "<colors><playerColors><color colorRTS=\"0x0000FF\"/></playerColors></colors>");
    tables.LoadTeamColors();
    EXPECT_EQ(tables.GetTeamColorCount(), 255);
    EXPECT_EQ(tables.GetTeamColor(255, true), 0x0000FFu);
    ExpectVector(tables.GetTeamColorData(255, 0, true), {0, 0, 1, 0}, kNeutral, "emissive 0");

    // A second element replaces the records; an unreadable file afterwards keeps them.
    Write("teamColors.xml", kTeamColors);
    tables.LoadTeamColors();
    EXPECT_EQ(tables.GetTeamColorCount(), 8);
    // The elements are never closed, so the text does not parse; the count must stay 8 and not
    // become 3.
    Write("teamColors.xml", "<colors><playerColors num=\"3\">");
    tables.LoadTeamColors();
    EXPECT_EQ(tables.GetTeamColorCount(), 8);
    std::filesystem::remove(dir / "base/data/teamColors.xml");
    tables.LoadTeamColors();
    EXPECT_EQ(tables.GetTeamColor(1, true), 0xFF0000u);

    // Without any colour element every record keeps the fill.
    Write("teamColors.xml", "<colors><playerColors num=\"2\"><other/></playerColors></colors>");
    tables.LoadTeamColors();
    EXPECT_EQ(tables.GetTeamColorCount(), 2);
    EXPECT_EQ(tables.GetTeamColor(2, false), 0xFFFF00u);
}

TEST_F(VisParameterTablesTest, CrossFadeTableByJobNames) {
    // A name of 300 characters, to be dropped. Looked up like a short unknown name it would become
    // job 0 and add the pair 12->0.
    const std::string longName(300, 'k');
    Write("crossfadeDurationTable.xml",
          "<crossFadeTable>\n"
          "  <crossFade startJob=\"kVisJobWalk\" duration=\"0.2\">kVisJobRun kVisJobIdle</crossFade>\n"
          "  <!-- comment -->\n"
          "  <crossFade startJob=\"kVisJobWalk\" duration=\"0.9\">kVisJobRun</crossFade>\n"
          "  <crossFade startJob=\"kVisJobDie\" duration=\"1.5\">kVisJobHit kVisJobRod " + longName +
              "</crossFade>\n"
          "  <crossFade startJob=\"noSuchJob\">kVisJobRodNegative65Degree</crossFade>\n"
          "</crossFadeTable>\n");
    tables.LoadCrossFadeTable();
    struct Case {
        int start, end;
        float duration;
    };
    const Case cases[] = {
        {1, 2, 0.2f},   // the first duration of a pair stays
        {1, 0, 0.2f},
        {2, 1, 0.3f},   // not in the table
        {12, 11, 1.5f},
        {12, 27, 1.5f},
        {0, 30, 0.0f},  // unknown start job and no duration
    };
    // A pair missing from the table answers 0.3, whereas an element without a duration stores 0.0,
    // so the two cases can be told apart.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(tables.GetCrossFadeDuration(c.start, c.end), c.duration) << c.start << "->" << c.end;
    // The five pairs are 1->2, 1->0, 12->11, 12->27 and 0->30; the repeated 1->2 does not count
    // again.
    EXPECT_EQ(tables.GetCrossFadeTable().size(), 5u);  // the over-long name adds nothing

    // A missing file keeps the table.
    std::filesystem::remove(dir / "base/data/crossfadeDurationTable.xml");
    tables.LoadCrossFadeTable();
    EXPECT_EQ(tables.GetCrossFadeTable().size(), 5u);
}

TEST_F(VisParameterTablesTest, JobNamesCompareExactly) {
    const auto& names = CVisParameterTables::JobNames();
    // The round trip also shows that the names are unique, since a repeated name could give back
    // only one of its two indices.
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(CVisParameterTables::JobFromName(names[i]), int(i));
    EXPECT_EQ(CVisParameterTables::JobFromName("kVisJobRodNegative65Degree"), 30);
    EXPECT_EQ(CVisParameterTables::JobFromName("kNotInUseAnymore_2"), 9);
    // An empty name, a trailing blank, other letter case and a missing last letter all fall to 0,
    // which is also the index of the first name.
    for (const char* other : {"", "kVisJobWalk ", "kvisjobwalk", "kVisJobWal", "kVisJobUnknown"})
        EXPECT_EQ(CVisParameterTables::JobFromName(other), 0) << other;
}

TEST_F(VisParameterTablesTest, WorkerToolsByFractionAndEquipment) {
    Write("workerTools.xml",
          "<workerTools>\n"
          "  <fraction id=\"0\">\n"
          "    <equipment id=\"0\" fn=\"base/gfx/objects/axe.drs\"/>\n"
          "    <equipment id=\"3\" fn=\"base/gfx/objects/hammer.drs\"/>\n"
          "    <equipment id=\"4\" fn=\"outside.drs\"/>\n"
          "    <equipment fn=\"noid.drs\"/>\n"
          "  </fraction>\n"
          "  <fraction>\n"  // no id: the previous fraction's
          "    <equipment id=\"1\" fn=\"base/gfx/objects/pick.drs\"/>\n"
          "  </fraction>\n"
          "  <fraction id=\"9\"><equipment id=\"2\" fn=\"last.drs\"/></fraction>\n"
          "  <fraction id=\"10\"><equipment id=\"2\" fn=\"beyond.drs\"/></fraction>\n"
          "</workerTools>\n");
    tables.LoadWorkerTools();
    EXPECT_EQ(tables.GetWorkerToolName(0, 0), "base/gfx/objects/axe.drs");
    EXPECT_EQ(tables.GetWorkerToolName(0, 3), "base/gfx/objects/hammer.drs");
    // The pick comes from the fraction element without an id, which adds to fraction 0 and leaves
    // the axe and hammer in place.
    EXPECT_EQ(tables.GetWorkerToolName(0, 1), "base/gfx/objects/pick.drs");
    EXPECT_EQ(tables.GetWorkerToolName(0, 2), "");
    // Fraction 9 is still stored while 10 is dropped. Reading an unset slot or an index outside
    // the table gives an empty name.
    EXPECT_EQ(tables.GetWorkerToolName(9, 2), "last.drs");
    EXPECT_EQ(tables.GetWorkerToolName(1, 0), "");
    EXPECT_EQ(tables.GetWorkerToolName(10, 2), "");
    EXPECT_EQ(tables.GetWorkerToolName(-1, 0), "");
}

}  // namespace

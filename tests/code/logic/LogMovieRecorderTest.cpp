/*
 * Checks what a movie recorder writes when it is created and when it is created at all.
 * CLogTriggerBase gets the settings and a flag in its constructor and makes the recorder there,
 * which at once writes the file header with the start record. The expected bytes are put together
 * by hand, except for the team record: that comes from the team manager's own Save, so these tests
 * fix its place and length but not its content.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "BaseMemoryStream.h"
#include "FmtBlobWriter.h"
#include "GdPlayerServices.h"
#include "GdTestErrors.h"
#include "LogMovieRecorder.h"
#include "LogTestKit.h"
#include "LogTriggerBase.h"
#include "TestTempDir.h"

namespace {
// A step source that only exists to own a recorder.
class RecordingTrigger : public CLogTriggerBase {
public:
    // Passes both arguments on: the base class decides whether there will be a recorder.
    RecordingTrigger(const CLogMovieSettings* settings, uint32_t record) : CLogTriggerBase(settings, record) {}
    void SaveState(CBaseStreamOutput&) override {}
    void GetStep(SLogStepInfo& info) override { info = SLogStepInfo{}; }
    uint32_t GetCurrentStep() override { return 0; }
    void GetTiming(float& start, float& rate) override {
        start = 0.0f;
        rate = 10.0f;
    }
};

// RPG data whose record is three marker bytes.
class MarkerRPGData : public IGdRPGData {
public:
    // The marker makes it visible where the RPG data lands within a player's record.
    void Save(CBaseStreamOutput& out) const override { out << uint8_t('R') << uint8_t('P') << uint8_t('G'); }
    void Crc(CBaseStreamOutput&) const override {}
    void DebugDump(CBaseStreamTextOutput&) const override {}
    void AddListener(CRPGDataListener*, const char*) override {}
    void RemoveListener(CRPGDataListener*) override {}
    uint16_t GetAvatarLevel() const override { return 0; }
    uint8_t GetPlayerValue() const override { return 0; }
};

std::string TeamRecord(const CGdTeamManager& teams) {
    CBaseMemoryStreamOutput out;
    teams.Save(out);
    return LogBytesOf(out);
}
}  // namespace

TEST(LogMovieRecorder, HeaderOfASetupWithoutPlayers) {
    TestTempDir dir;
    CLogStartRecord setup;
    CLogMovieSettings settings;
    settings.FileName = (dir.Path() / "game.pmv").string();
    settings.Text = "hello";
    // Only the address is stored, so the setup is declared before the trigger and outlives it.
    settings.Setup = &setup;
    RecordingTrigger trigger(&settings, 1);
    ASSERT_NE(trigger.GetMovieRecorder(), nullptr);

    const std::string teams = TeamRecord(setup.Relations);
    // The length field counts the start record alone. Its fixed part is 2 + 5 * 1 + 4 = 11 bytes,
    // and the team record follows.
    const std::string expected = FmtBlobWriter()
                                     .Bytes("PMV").U32(200).U32(85918).Str("hello")
                                     .U32(uint32_t(teams.size() + 11))
                                     .U16(36345).U8(2).U8(0).U8(2).U8(1).U8(0).U32(100)
                                     .Bytes(teams)
                                     .Data();
    // The trigger is still alive here, so the header must reach the file during construction and
    // not only when the recorder is destroyed.
    EXPECT_EQ(LogReadBytes(settings.FileName), expected);
}

TEST(LogMovieRecorder, PlayersFollowTheTeamsWithoutACount) {
    CLogStartRecord setup;
    CLogStartRecordPlayer player;
    player.Name = "Ann";
    player.Value = 7;
    player.Bytes[0] = 1;
    player.Bytes[4] = 5;
    player.Text = "x";
    player.RPGData = std::make_shared<MarkerRPGData>();
    // Two equal players, both sharing one RPG data object, so the output must be the same record
    // twice with nothing in between.
    setup.Players = {player, player};
    CBaseMemoryStreamOutput out;
    setup.Save(out);
    const std::string one = FmtBlobWriter().Bytes("RPG").Str("Ann").U32(7).U8(1).U8(0).U8(0).U8(0).U8(5).Str("x").Data();
    // Skips the 11 fixed bytes and the team record. All that remains must be the players, so a
    // count before them or any bytes after them would fail.
    EXPECT_EQ(LogBytesOf(out).substr(11 + TeamRecord(setup.Relations).size()), one + one);

    // A player without RPG data can't be written; the save throws instead of leaving the marker
    // bytes out.
    setup.Players[1].RPGData.reset();
    CBaseMemoryStreamOutput refused;
    EXPECT_THROW(setup.Save(refused), std::invalid_argument);
}

TEST(LogMovieRecorder, RecorderOnlyWithSettingsAndFlag) {
    TestTempDir dir;
    CLogStartRecord setup;
    CLogMovieSettings settings;
    settings.FileName = (dir.Path() / "game.pmv").string();
    settings.Setup = &setup;
    // Each call lacks one of the two conditions. The check below shows that no file is created in
    // either case.
    EXPECT_EQ(RecordingTrigger(&settings, 0).GetMovieRecorder(), nullptr);
    EXPECT_EQ(RecordingTrigger(nullptr, 1).GetMovieRecorder(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(settings.FileName));
}

TEST(LogMovieRecorder, FileErrorEndsTheConstruction) {
    TestTempDir dir;
    CLogStartRecord setup;
    CLogMovieSettings settings;
    settings.FileName = (dir.Path() / "missing" / "game.pmv").string();
    settings.Setup = &setup;
    // The folder "missing" is never created, so the file can't be opened. The error has to leave
    // the trigger's constructor and name the path.
    EXPECT_EQ(ErrorOf([&] { RecordingTrigger trigger(&settings, 1); }),
              "CLogMovieRecorder::Constructor: Fileerror: (" + settings.FileName + ")");
}

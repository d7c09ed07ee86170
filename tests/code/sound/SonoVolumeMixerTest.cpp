/*
 * Checks the volume arithmetic without a sound root: fades stepped by the sound clock, gains from
 * master and group levels, four-character ids and the table read from XML. Fades take their time
 * from the global CSonoClock, so a helper sets its delta by hand before each step. The tests have
 * no fixture and put back the global state they touch themselves.
 */
#include <gtest/gtest.h>

#include "BaseSingleton.h"
#include "OsClock.h"
#include "SonoClock.h"
#include "SonoVolumeMixer.h"
#include "TestTempDir.h"

namespace {

// Sets the sound clock's delta to `ms`.
void SonoMixerTestDelta(uint32_t ms) {
    struct SClock : os::ClockSource {
        int64_t now = 1000;
        int64_t GetTicks() override { return now; }
        int64_t GetFrequency() override { return 1000; }
    } clock;
    os::SetClockSource(&clock);
    CSonoClock::Reset();
    CSonoClock::Tick();
    clock.now += ms;
    CSonoClock::Tick();
    os::SetClockSource(nullptr);
}

}  // namespace

// The three numbers of a case are current value, target and speed per second. 250 ms at speed 1
// moves by 0.25, so 0.9 would reach 1.15 and is held at 1.0, with the speed set to -1, which means
// idle. Equal values are left alone and even keep their speed of 2.
TEST(SonoVolumeMixerTest, FadeStepsBySpeedAndSnapsAtTheTarget) {
    struct Case {
        const char* name;
        CSonoFadeValue start;
        uint32_t deltaMs;
        float current, speed;
    } cases[] = {
        {"up a quarter", {0.0f, 1.0f, 1.0f}, 250, 0.25f, 1.0f},
        {"down a quarter", {1.0f, 0.0f, 1.0f}, 250, 0.75f, 1.0f},
        {"passing the target snaps and idles", {0.9f, 1.0f, 1.0f}, 250, 1.0f, -1.0f},
        {"idle does not move", {0.0f, 1.0f, -1.0f}, 250, 0.0f, -1.0f},
        {"equal values stay", {0.5f, 0.5f, 2.0f}, 250, 0.5f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SonoMixerTestDelta(c.deltaMs);
        CSonoFadeValue value = c.start;
        value.Step();
        EXPECT_FLOAT_EQ(value.GetCurrent(), c.current);
        EXPECT_EQ(value.GetSpeed(), c.speed);
    }
    CSonoClock::Reset();
}

TEST(SonoVolumeMixerTest, GainOfAMaskAndMuting) {
    CSonoVolumeMixer mixer;
    mixer.GetMaster().Set(0.5f);
    mixer.SetGroupLevel(kSonoGroupMusic, CSonoFadeValue(0.5f, 0.5f, -1.0f));
    EXPECT_FLOAT_EQ(mixer.GetGain(0), 0.5f);
    // Master times group: 0.5 · 0.5 = 0.25. An untouched group counts as 1, so the 2D effects get
    // the master's 0.5 alone.
    EXPECT_FLOAT_EQ(mixer.GetGain(1u << kSonoGroupMusic), 0.25f);
    EXPECT_FLOAT_EQ(mixer.GetGain(1u << kSonoGroupEffects2D), 0.5f);

    mixer.MuteAll(true);
    EXPECT_FLOAT_EQ(mixer.GetGain(0), 0.5f);  // an empty mask names no group to mute
    for (int group = 0; group < kSonoGroupCount; ++group)
        EXPECT_EQ(mixer.GetGain(1u << group), 0.0f) << group;
    mixer.MuteAll(false);
    mixer.MuteEffects(true);
    EXPECT_EQ(mixer.GetGroupVolume(kSonoGroupEffects2D), 0.0f);
    EXPECT_EQ(mixer.GetGroupVolume(kSonoGroupEffects3D), 0.0f);
    // Muting has not overwritten the level set above, and the group volume leaves out the master,
    // otherwise this would be 0.25.
    EXPECT_FLOAT_EQ(mixer.GetGroupVolume(kSonoGroupMusic), 0.5f);
    EXPECT_EQ(mixer.GetGroupVolume(kSonoGroupJingle), 1.0f);
}

// The first character goes into the top byte and short names are filled up with zeros. Longer
// names are cut, so "weap" and "weapons" share one id.
TEST(SonoVolumeMixerTest, VolumeIdsPackTheFirstFourCharacters) {
    struct Case {
        const char* name;
        uint32_t id;
    } cases[] = {
        {"weap", 0x77656170}, {"weapons", 0x77656170}, {"ab", 0x61620000}, {"", 0}, {"uiu", 0x75697500}};
    for (const Case& c : cases) EXPECT_EQ(SonoFourCC(c.name), c.id) << c.name;
}

TEST(SonoVolumeMixerTest, VolumeTableTakesTheFirstAttributeOfAnIdAndKeepsWhatWasRead) {
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    dir.WriteFile(
        "volumes.xml",
        "<Sound><Other weap=\"0.1\"/><Volumes weapon=\"0.5\" weapons=\"0.9\" atmo=\"0.25\" ab=\"2\"/>"
        "</Sound>");
    dir.WriteFile("damaged.xml", "<Sound><Volumes anim=\"0.3\"/><Broken fxfx=\"");
    CSonoVolumeMixer mixer;
    mixer.SetVolume(SonoFourCC("uiui"), 0.75f);
    mixer.LoadVolumeTable("volumes.xml", "Volumes");
    EXPECT_EQ(mixer.GetVolume(SonoFourCC("weap")), 0.5f);
    EXPECT_EQ(mixer.GetVolume(SonoFourCC("atmo")), 0.25f);
    EXPECT_EQ(mixer.GetVolume(0x61620000), 2.0f);
    EXPECT_EQ(mixer.GetVolume(SonoFourCC("anim")), 1.0f);  // absent
    // The entries are uiui, weap, atmo and ab. Asking for the absent "anim" gave 1.0 but added no
    // entry.
    EXPECT_EQ(mixer.GetVolumeTable().size(), 4u);

    // A damaged file and a missing one throw nothing and take nothing away.
    mixer.LoadVolumeTable("damaged.xml", "Volumes");
    mixer.LoadVolumeTable("missing.xml", "Volumes");
    EXPECT_EQ(mixer.GetVolume(SonoFourCC("uiui")), 0.75f);
    EXPECT_EQ(mixer.GetVolume(SonoFourCC("weap")), 0.5f);
    // The entry comes back by reference, so assigning to it changes what GetVolume returns.
    mixer.GetVolumeEntry(SonoFourCC("fxfx")) = 0.5f;
    EXPECT_EQ(mixer.GetVolume(SonoFourCC("fxfx")), 0.5f);
    CBaseSingleton::DestroyAll();
}

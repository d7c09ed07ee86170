/*
 * Checks the manager that plays short sounds and hands out a number for each: how the numbers
 * grow, how volume, priority and pan are filled in, and when a number stops reaching its channel.
 * A play multiplies the mixer's volume for the given four-character id by a scale, and the number
 * it returns is what Stop, SetVolume and GetChannel take later. The fixture has the files and the
 * root ready and has run the clock's first tick, so a test can play at once.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "SonoChannelEffect.h"
#include "SonoChannelPool.h"
#include "SonoSfxManager.h"
#include "SonoTestKit.h"
#include "SonoVolumeMixer.h"

namespace {

class SonoSfxManagerTest : public SonoKitTest {
protected:
    SonoSfxManagerTest() {
        WriteTone("mono.wav", 1);
        WriteTone("stereo.wav", 2);
        WriteTone("three.wav", 1);  // the cache answers a name with the kind it was first asked for
        MakeRoot();
        Frame(0);
    }
    CSonoSfxManager& Sfx() { return sound->GetSfxManager(); }
    // The recording backend's handle of the channel, to end its sound by hand.
    void EndSound(CSonoChannel* channel) {
        // The cast holds only for sample channels, so do not pass a stream channel here. The
        // manager notices the end in the next Frame.
        state->sampleStatus[static_cast<CSonoChannelSample*>(channel)->GetHandle()] = kAudStatusDone;
    }
};

}  // namespace

TEST_F(SonoSfxManagerTest, IdsGrowByOneAndAmbientByTwoAndAMissingFileMovesNothing) {
    // 0 stands for a sound that did not start, and the counter stays where it was.
    EXPECT_EQ(Sfx().Play2d(SonoFourCC("uiui"), "missing.wav", 1), 0);
    EXPECT_EQ(Sfx().Play3d(SonoFourCC("weap"), "missing.wav", 0, 0, 0, 80, 4, 1, 1, 1, kSonoPlayAlways), 0);
    EXPECT_EQ(Sfx().PlayAmbient(SonoFourCC("atmo"), "missing.wav", 1, 1), 0);
    EXPECT_EQ(Sfx().GetCounter(), 0);
    EXPECT_EQ(Sfx().Play2d(SonoFourCC("uiui"), "mono.wav", 1), 1);
    EXPECT_EQ(Sfx().Play3d(SonoFourCC("weap"), "three.wav", 1, 2, 3, 80, 4, 1, 1, 1, kSonoPlayAlways), 2);
    // The counter goes from 2 to 4: an ambient sound that starts takes two steps, one that already
    // plays takes one.
    EXPECT_EQ(Sfx().PlayAmbient(SonoFourCC("atmo"), "stereo.wav", 0, 1), 4);
    // The ambient sound already plays: a new number, nothing played, no entry.
    EXPECT_EQ(Sfx().PlayAmbient(SonoFourCC("atmo"), "stereo.wav", 0, 1), 5);
    EXPECT_EQ(Sfx().GetChannel(5), nullptr);
    // Only 1, 2 and 4 have entries; 3 was skipped and 5 stands for no sound.
    EXPECT_EQ(Sfx().GetIdCount(), 3u);
    for (int32_t id : {1, 2, 4}) EXPECT_NE(Sfx().GetChannel(id), nullptr) << id;
}

TEST_F(SonoSfxManagerTest, EachPlayFillsTheRequestAsItsKindWants) {
    sound->GetVolumeMixer().SetVolume(SonoFourCC("weap"), 0.5f);
    sound->GetVolumeMixer().SetVolume(SonoFourCC("atmo"), 0.8f);
    // The expected volume is the mixer's value times the scale: 0.5 * 1 = 0.5, then 0.5 * 0.5 =
    // 0.25, and 0.8 * 0.5 = 0.4 for the ambient sound. The priority depends on the kind of play,
    // 4, 3 or 2.
    struct Case {
        const char* what;
        int32_t id;
        float volume;
        int32_t priority;
    } cases[] = {
        {"2d", Sfx().Play2d(SonoFourCC("weap"), "mono.wav", 1), 0.5f, 4},
        {"3d", Sfx().Play3d(SonoFourCC("weap"), "three.wav", 1, 2, 3, 80, 4, 2, 0.5f, 1, kSonoPlayAlways), 0.25f,
         3},
        {"ambient", Sfx().PlayAmbient(SonoFourCC("atmo"), "stereo.wav", 0, 0.5f), 0.4f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSonoChannel* channel = Sfx().GetChannel(c.id);
        ASSERT_NE(channel, nullptr);
        EXPECT_FLOAT_EQ(channel->GetVolume(), c.volume);
        EXPECT_EQ(channel->GetPriority(), c.priority);
        EXPECT_EQ(channel->GetEffectState().GetFactor(), 1.0f);
    }
    // The log names a channel by its handle, so the expected calls are built with the handle of
    // the 3D sound.
    const std::string handle =
        std::to_string(static_cast<CSonoChannelSample*>(Sfx().GetChannel(cases[1].id))->GetHandle());
    Frame(40);
    const auto log = TakeCalls();
    for (const std::string& call : {"SetSample3DPosition " + handle + " 1 2 3",
                                    "SetSample3DDistances " + handle + " 80 4"})
        EXPECT_NE(std::find(log.begin(), log.end(), call), log.end()) << call;
    // SetVolume: the table's value of the given id x the scale.
    Sfx().SetVolume(cases[0].id, SonoFourCC("atmo"), 0.5f);
    // The sound was started under weap, but the id given to SetVolume decides: 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(Sfx().GetChannel(cases[0].id)->GetVolume(), 0.4f);
}

TEST_F(SonoSfxManagerTest, AMonoWaveAmbientGetsARandomPanAndOthersKeepTheMiddle) {
    std::srand(7);
    // Predicts the pan by drawing the same number under the same seed. A draw of 57 would give
    // 0.57, and the range is 0 to 0.99.
    const float expected = float(std::rand() % 100) * 0.01f;
    for (const char* file : {"mono.wav", "stereo.wav"}) {
        SCOPED_TRACE(file);
        // The prediction and the play before have used up numbers, so each play needs the seed set
        // again.
        std::srand(7);
        calls->clear();
        const int32_t id = Sfx().PlayAmbient(SonoFourCC("atmo"), file, 1, 1.0f);
        ASSERT_NE(Sfx().GetChannel(id), nullptr);
        const float pan = std::string(file) == "mono.wav" ? expected : 0.5f;
        const auto log = TakeCalls();
        const std::string sent = "SetSampleVolumePan " +
                                 std::to_string(static_cast<CSonoChannelSample*>(Sfx().GetChannel(id))->GetHandle());
        // Without this flag the test would pass when no pan was sent at all, because the loop
        // would compare nothing.
        bool found = false;
        for (const std::string& call : log)
            if (call.rfind(sent, 0) == 0) {
                found = true;
                // The pan is the last word of the logged call.
                EXPECT_FLOAT_EQ(std::stof(call.substr(call.rfind(' ') + 1)), pan) << call;
            }
        EXPECT_TRUE(found);
    }
}

TEST_F(SonoSfxManagerTest, StopFadesOrSilencesAndUpdateForgetsEndedSounds) {
    const int32_t faded = Sfx().Play2d(SonoFourCC("uiui"), "mono.wav", 0);
    const int32_t silenced = Sfx().Play2d(SonoFourCC("uiui"), "stereo.wav", 0);
    CSonoChannel* fadedChannel = Sfx().GetChannel(faded);
    CSonoChannel* silencedChannel = Sfx().GetChannel(silenced);
    Sfx().Stop(faded, 500);
    Sfx().Stop(silenced, 0);
    EXPECT_EQ(silencedChannel->GetEffectState().GetFactor(), 0.0f);
    // The first frame starts the fade, the 600 ms of the second pass its 500 ms. The faded sound
    // then gives up its channel, and its number is forgotten.
    Frame(40);
    Frame(600);
    EXPECT_FALSE(fadedChannel->IsPlaying());
    EXPECT_TRUE(silencedChannel->IsPlaying());  // silent, still holding its channel
    EXPECT_EQ(Sfx().GetChannel(faded), nullptr);
    EXPECT_EQ(Sfx().GetChannel(silenced), silencedChannel);
    // The silenced sound runs on until its sample ends; only then does the next frame drop its
    // entry.
    EndSound(silencedChannel);
    Frame(40);
    EXPECT_EQ(Sfx().GetIdCount(), 0u);
    Sfx().Stop(silenced, 0);  // unknown ids do nothing
    Sfx().SetVolume(silenced, 0, 1.0f);
}

TEST_F(SonoSfxManagerTest, AnIdAddressesOnlyTheSoundItStarted) {
    // The same file twice in a frame: the first stops (restart) and the second takes its channel.
    const int32_t first = Sfx().Play2d(SonoFourCC("uiui"), "mono.wav", 0);
    CSonoChannel* channel = Sfx().GetChannel(first);
    const int32_t second = Sfx().Play2d(SonoFourCC("uiui"), "mono.wav", 0);
    ASSERT_EQ(Sfx().GetChannel(second), channel);
    EXPECT_EQ(Sfx().GetChannel(first), nullptr);
    // Both sounds used the same channel. If the old number still led there, this would fade out
    // the second sound and the next line would turn it down.
    Sfx().Stop(first, 500);
    Sfx().SetVolume(first, 0, 0.1f);
    EXPECT_EQ(channel->GetEffectState().GetMode(), CSonoChannelEffectState::kModeConstant);
    EXPECT_EQ(channel->GetVolume(), 1.0f);
    // 640 ms in all, longer than the 500 ms fade, so a stop that had wrongly reached the channel
    // would have ended it by now.
    Frame(40);
    Frame(600);
    EXPECT_TRUE(channel->IsPlaying());
    EXPECT_EQ(Sfx().GetIdCount(), 1u);
}

TEST_F(SonoSfxManagerTest, WithoutOutputNothingPlaysButAmbientStillCounts) {
    // The old system is destroyed first. The assignment alone would build the new one while the
    // old one still exists.
    sound.reset();
    sound = std::make_unique<CSonoSoundSystem>(CSonoSettings(), CSonoMusicConfig(),
                                               std::make_unique<TestAudRecordingBackend>(calls, true, false));
    EXPECT_EQ(Sfx().Play2d(SonoFourCC("uiui"), "mono.wav", 1), 0);
    // With no output the ambient play still moves the counter by one, as it does for a sound
    // already playing, and makes no entry. Play2d answers 0 and leaves the counter alone.
    EXPECT_EQ(Sfx().PlayAmbient(SonoFourCC("atmo"), "mono.wav", 1, 1), 1);
    EXPECT_EQ(Sfx().GetIdCount(), 0u);
}

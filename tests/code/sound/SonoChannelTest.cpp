/*
 * Follows single channels from the start of a sound to its end: the values sent at play, the
 * effects that change the volume over time, and the ways a sound is refused or let go. A test
 * builds a root, plays a request and advances time with Frame, then compares the recorded backend
 * calls. The fake backend's state can be changed to make samples end or streams fail to open;
 * settings that shape the channels themselves have to be made before MakeRoot. With the default
 * root the 2D handles start at 1 and the 3D handles at 53.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "SonoChannel.h"
#include "SonoChannelEffect.h"
#include "SonoChannelPool.h"
#include "SonoListener.h"
#include "SonoTestKit.h"

namespace {

class SonoChannelTest : public SonoKitTest {
protected:
    SonoChannelTest() { toneSize = WriteTone("tone.wav"); }

    // A request of its own (mode 0: plays regardless of what else plays).
    CSonoSoundRequest& Request(ESonoChannelKind kind, const std::string& name = "tone.wav") {
        // Requests are kept for the whole test because channels are checked against them after
        // Play; the pointers also keep their addresses fixed as the vector grows.
        requests.push_back(std::make_unique<CSonoSoundRequest>(name, kind));
        requests.back()->SetMode(kSonoPlayAlways);
        return *requests.back();
    }
    CSonoChannelEffectState* Play(CSonoSoundRequest& request,
                                  const CSonoChannelEffect& effect = CSonoChannelEffectNone()) {
        return sound->Play(request, effect);
    }

    size_t toneSize = 0;
    std::vector<std::unique_ptr<CSonoSoundRequest>> requests;
};

}  // namespace

// A fade of some length leaves the factor alone until its first step, so the earlier 0.25 remains.
// A fade of 0 ms has nothing to step through and becomes a constant effect (mode 0) at its end
// value: 1 for a fade-in, 0 for a fade-out.
TEST_F(SonoChannelTest, EffectStateStartsEachKindOfEffect) {
    const CSonoChannelEffectNone constant(0.4f), noValue(-1.0f);
    const CSonoChannelEffectFadeIn fadeIn(1000), fadeInNow(0);
    const CSonoChannelEffectFadeOut fadeOut(1000), fadeOutNow(0);
    struct Case {
        const char* name;
        const CSonoChannelEffect* effect;
        int32_t mode;
        float factor;
    } cases[] = {
        {"constant", &constant, 0, 0.4f},
        {"constant without a value", &noValue, 0, 0.0f},
        {"fade-in keeps the factor until it steps", &fadeIn, 1, 0.25f},
        {"fade-out keeps the factor until it steps", &fadeOut, 2, 0.25f},
        {"fade-in of 0 ms", &fadeInNow, 0, 1.0f},
        {"fade-out of 0 ms", &fadeOutNow, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting an effect does not need a channel, so the state is tested alone.
        CSonoChannelEffectState effectState(nullptr);
        effectState.SetEffect(CSonoChannelEffectNone(0.25f));
        // Idle is set first so that kRunning below proves that SetEffect restarts the state; the
        // 0.25 likewise shows whether the factor was replaced.
        effectState.SetIdle();
        effectState.SetEffect(*c.effect);
        EXPECT_EQ(effectState.GetMode(), c.mode);
        EXPECT_EQ(effectState.GetFactor(), c.factor);
        EXPECT_EQ(effectState.GetStatus(), CSonoChannelEffectState::kRunning);
        EXPECT_EQ(effectState.GetStartTime(), 0u);
    }
}

TEST_F(SonoChannelTest, AFadeOutRecordsItsStartThenRampsAndStopsTheChannel) {
    MakeRoot();
    Frame(0);
    CSonoChannelEffectState* effect = Play(Request(kSonoChannel2d));
    ASSERT_NE(effect, nullptr);
    CSonoChannel* channel = effect->GetChannel();
    effect->SetEffect(CSonoChannelEffectFadeOut(2000));
    calls->clear();
    // The first update after SetEffect only records the start time. These 40 ms do not count
    // towards the fade, so the factor is still 1 and no volume is sent.
    Frame(40);
    EXPECT_EQ(effect->GetStartTime(), CSonoClock::GetTime());
    EXPECT_EQ(effect->GetFactor(), 1.0f);
    EXPECT_TRUE(TakeCalls().empty());
    // 500 of 2000 ms have passed, so the factor is 1 - 500/2000 = 0.75.
    Frame(500);
    EXPECT_EQ(effect->GetFactor(), 0.75f);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SetSampleVolumePan 1 0.75 0.5"});
    // At 2001 ms the fade is over. The channel is ended directly, without a last volume of 0 being
    // sent first, and it gives up its sample data.
    Frame(1501);
    EXPECT_EQ(effect->GetFactor(), 0.0f);
    EXPECT_EQ(effect->GetStatus(), CSonoChannelEffectState::kFadedOut);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"EndSample 1"});
    EXPECT_FALSE(channel->IsPlaying());
    EXPECT_EQ(channel->GetSampleData(), nullptr);
}

TEST_F(SonoChannelTest, AFadeInRampsUpAndGoesIdleAtItsEnd) {
    MakeRoot();
    Frame(0);
    CSonoChannelEffectState* effect = Play(Request(kSonoChannel2d), CSonoChannelEffectFadeIn(1000));
    ASSERT_NE(effect, nullptr);
    // Records the start, so the next 250 of 1000 ms give 0.25. The last frame goes to 1250 ms and
    // the factor stops at 1.
    Frame(10);
    Frame(250);
    EXPECT_EQ(effect->GetFactor(), 0.25f);
    Frame(1000);
    EXPECT_EQ(effect->GetFactor(), 1.0f);
    // Unlike a finished fade-out, which stops its channel, a finished fade-in turns idle and the
    // sound plays on.
    EXPECT_EQ(effect->GetStatus(), CSonoChannelEffectState::kIdle);
    EXPECT_TRUE(effect->GetChannel()->IsPlaying());
}

TEST_F(SonoChannelTest, AFadeOutOfNoTimeSilencesWithoutStoppingAndKeepsTheChannelBusy) {
    CSonoSettings settings;
    // Must be set before MakeRoot, which divides the channels. The five 2D channels take handles 1
    // to 5, so the single 3D channel has handle 6.
    state->mixerChannels = 10;  // 4 streams, 1 3D, 5 2D
    settings.channel3DWish = 1;
    MakeRoot(settings);
    Frame(0);
    CSonoChannelEffectState* effect = Play(Request(kSonoChannel3d));
    ASSERT_NE(effect, nullptr);
    // Zero length makes this a constant factor of 0 and not a fade, so kFadedOut is not reached
    // and nothing stops the sound.
    effect->SetEffect(CSonoChannelEffectFadeOut(0));
    calls->clear();
    Frame(40);
    Frame(40);
    EXPECT_EQ(effect->GetFactor(), 0.0f);
    EXPECT_TRUE(effect->GetChannel()->IsPlaying());
    EXPECT_EQ(sound->GetChannelPool()->FindFree(kSonoChannel3d), nullptr);
    // Two updates send distances and position twice, but the volume once, since it is still 0 at
    // the second.
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"SetSample3DDistances 6 5 0", "SetSample3DPosition 6 0 0 0",
                                        "SetSample3DVolume 6 0", "SetSample3DDistances 6 5 0",
                                        "SetSample3DPosition 6 0 0 0"}));
}

TEST_F(SonoChannelTest, VolumeIsSentOnceAfterPlayAndThenOnlyOnChange) {
    MakeRoot();
    CSonoSoundRequest& request = Request(kSonoChannel2d);
    request.SetGroups(1u << kSonoGroupEffects2D);
    request.SetPan(0.25f);
    CSonoChannelEffectState* effect = Play(request);
    ASSERT_NE(effect, nullptr);
    calls->clear();
    // Play has already sent the volume, so updates without a change send nothing.
    Frame(40);
    Frame(40);
    EXPECT_TRUE(TakeCalls().empty());
    effect->GetChannel()->SetVolume(0.5f);
    Frame(40);
    Frame(40);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SetSampleVolumePan 1 0.5 0.25"});
    // The group level multiplies the channel's own volume: 0.5 * 0.5 = 0.25. The update picks it
    // up without a call on the channel, and the pan is sent along unchanged.
    sound->GetVolumeMixer().SetGroupLevel(kSonoGroupEffects2D, CSonoFadeValue(0.5f, 0.5f, -1.0f));
    Frame(40);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SetSampleVolumePan 1 0.25 0.25"});
}

// The start call comes last in every row, after all values are in place. Rates are the file's
// 22050 times the factor: 0.5 gives 11025 and 1.3 gives 28665. The pan appears for 2D and streams
// but not for 3D, which gets distances and a position instead. A stream's volume goes to a sample
// handle of its own, 1001, while loop count and start use stream handle 1.
TEST_F(SonoChannelTest, PlayingSendsTheRequestsValuesByKind) {
    struct Case {
        const char* name;
        ESonoChannelKind kind;
        float volume, rate;
        std::vector<std::string> calls;
    } cases[] = {
        {"2D is not clamped",
         kSonoChannel2d,
         1.7f,
         0.5f,
         {"InitSample 1", "SetSampleImage 1 0", "SetSampleVolumePan 1 1.7 0.2", "SetSampleLoopCount 1 0",
          "SetSamplePlaybackRate 1 11025", "StartSample 1"}},
        {"3D is clamped to 1 and placed",
         kSonoChannel3d,
         1.7f,
         1.3f,
         {"SetSampleImage 53 0", "SetSample3DDistances 53 40 4", "SetSample3DPosition 53 1 2 3",
          "SetSample3DVolume 53 1", "SetSampleLoopCount 53 0", "SetSamplePlaybackRate 53 28665",
          "StartSample 53"}},
        {"3D below 0 is sent as 0",
         kSonoChannel3d,
         -0.5f,
         1.0f,
         {"SetSampleImage 53 0", "SetSample3DDistances 53 40 4", "SetSample3DPosition 53 1 2 3",
          "SetSample3DVolume 53 0", "SetSampleLoopCount 53 0", "SetSamplePlaybackRate 53 22050",
          "StartSample 53"}},
        // The rate is not used by streams.
        {"stream",
         kSonoChannelStream,
         0.8f,
         0.5f,
         {"OpenStream tone.wav", "SetSampleVolumePan 1001 0.8 0.2", "SetStreamLoopCount 1 0",
          "StartStream 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        requests.clear();
        // A new root per row puts the sound on the first channel of its kind again, which the
        // handles 1 and 53 in the table rely on.
        MakeRoot();
        CSonoSoundRequest& request = Request(c.kind);
        request.SetVolume(c.volume);
        request.SetRate(c.rate);
        request.SetPan(0.2f);
        request.SetPosition(1.0f, 2.0f, 3.0f);
        request.SetMaxDistance(40.0f);
        request.SetMinDistance(4.0f);
        request.SetLoops(0);
        calls->clear();
        ASSERT_NE(Play(request), nullptr);
        EXPECT_EQ(TakeCalls(), c.calls);
        EXPECT_EQ(requests.back()->GetSampleData()->GetUsers(), 2);  // the request's and the channel's
    }
}

// The float 1.3f lies slightly below 1.3, so the exact product with 22050 is about 28664.999 and
// plain truncation would give 28664. The expected 28665 treats the factor as the decimal that was
// written; 0.7 and 15435 are the same case. Converting a NaN or an out-of-range float to int is
// undefined in C++, so those inputs need limits before the conversion.
TEST_F(SonoChannelTest, ScaledRatesTruncateTheRateAsWritten) {
    struct Case {
        int fileRate;
        float factor;
        int rate;
    } cases[] = {{22050, 0.5f, 11025}, {22050, 1.3f, 28665}, {44100, 1.0f, 44100},
                 {22050, 0.7f, 15435}, {11025, 2.0f, 22050}, {22050, 0.0f, 0},
                 // Rates no file has: no rate at all, or the largest one, never an overflowing conversion.
                 {22050, -1.0f, 0}, {22050, std::nanf(""), 0}, {22050, 1e30f, INT_MAX},
                 {22050, std::numeric_limits<float>::infinity(), INT_MAX}};
    for (const Case& c : cases) EXPECT_EQ(SonoScaledRate(c.fileRate, c.factor), c.rate) << c.factor;
}

TEST_F(SonoChannelTest, AStreamIsRefusedWhenItsFileIsMissingOrCannotBeOpened) {
    MakeRoot();
    calls->clear();
    EXPECT_EQ(Play(Request(kSonoChannelStream, "missing.ogg")), nullptr);
    EXPECT_TRUE(TakeCalls().empty());  // the library is not asked

    // Now the file exists but opening fails. The library is asked once, and the channel must be
    // left without a handle or sample data.
    state->streamsOpen = false;
    EXPECT_EQ(Play(Request(kSonoChannelStream)), nullptr);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"OpenStream tone.wav"});
    const auto& streams = sound->GetChannelPool()->GetStreamChannels();
    EXPECT_FALSE(streams[0]->IsValid());
    EXPECT_EQ(streams[0]->GetSampleData(), nullptr);

    // The earlier failure must not leave the pool unable to play streams.
    state->streamsOpen = true;
    CSonoChannelEffectState* effect = Play(Request(kSonoChannelStream));
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->GetChannel()->IsPlaying());
}

TEST_F(SonoChannelTest, AnEndedSoundLetsItsSampleDataGoAtTheNextUpdate) {
    MakeRoot();
    CSonoSoundRequest& request = Request(kSonoChannel2d);
    CSonoChannel* channel = Play(request)->GetChannel();
    EXPECT_EQ(request.GetSampleData()->GetUsers(), 2);
    // Handle 1 is the first 2D channel, the one this sound plays on. The data is let go in the
    // update, so Frame is needed before the checks.
    state->sampleStatus[1] = kAudStatusDone;
    Frame(40);
    EXPECT_EQ(channel->GetSampleData(), nullptr);
    EXPECT_EQ(request.GetSampleData()->GetUsers(), 1);
    // A sound that runs out by itself does not touch its effect state, so the status alone cannot
    // tell whether a channel still plays.
    EXPECT_EQ(channel->GetEffectState().GetStatus(), CSonoChannelEffectState::kRunning);
}

TEST_F(SonoChannelTest, ChannelsWithoutAHandleRefuseEverything) {
    // Set before MakeRoot so that the channels find no sample handle when they are created. They
    // still exist in the pool, but must not send any call.
    state->samplesLeft = 0;
    MakeRoot();
    CSonoSoundRequest& flat = Request(kSonoChannel2d);
    CSonoSoundRequest& placed = Request(kSonoChannel3d);
    calls->clear();
    EXPECT_EQ(Play(flat), nullptr);
    EXPECT_EQ(Play(placed), nullptr);
    Frame(40);
    sound->GetChannelPool()->PauseAll();
    sound->GetChannelPool()->StopAll();
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(sound->GetChannelPool()->Get3dChannels()[0]->GetDebugText(), "<INVALID>\n");
}

TEST_F(SonoChannelTest, AnImageTheLibraryCannotDecodeIsRefused) {
    dir.WriteFile("noise.wav", "not a sound file at all");
    MakeRoot();
    CSonoSoundRequest& request = Request(kSonoChannel2d, "noise.wav");
    // The request counts as playable although its bytes are no sound; the refusal comes at Play,
    // when the library is given the image.
    EXPECT_TRUE(request.IsPlayable());
    EXPECT_EQ(Play(request), nullptr);
    // The one user left is the request, so the channel has released the data after the failure.
    EXPECT_EQ(request.GetSampleData()->GetUsers(), 1);
    EXPECT_EQ(sound->GetChannelPool()->Get2dChannels()[0]->GetSampleData(), nullptr);
}

TEST_F(SonoChannelTest, PauseAndResumeReachOnlyBoundChannels) {
    MakeRoot();
    Play(Request(kSonoChannel2d));
    Play(Request(kSonoChannel3d));
    Play(Request(kSonoChannelStream));
    calls->clear();
    sound->GetChannelPool()->PauseAll();
    sound->GetChannelPool()->ResumeAll();
    // Each bound channel appears once per pass and the idle ones not at all. Streams use one call
    // for both directions, with 1 to pause and 0 to resume.
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"PauseSample 1", "PauseSample 53", "PauseStream 1 1",
                                        "ResumeSample 1", "ResumeSample 53", "PauseStream 1 0"}));
}

TEST_F(SonoChannelTest, DebugTexts) {
    MakeRoot();
    CSonoChannelPool& pool = *sound->GetChannelPool();
    CMatMatrix43 listener;
    listener.t = CMatVector3(1.0f, 0.0f, 0.0f);
    sound->GetListener()->Set(listener);
    CSonoSoundRequest& placed = Request(kSonoChannel3d);
    // Seen from the listener at (1, 0, 0) the offset is (3, 4, 0), which gives the distance 5 in
    // the text.
    placed.SetPosition(4.0f, 4.0f, 0.0f);
    placed.SetVolume(0.5f);
    Play(placed);
    Play(Request(kSonoChannel2d));
    Play(Request(kSonoChannelStream));
    EXPECT_EQ(pool.Get2dChannels()[0]->GetDebugText(), "tone.wav\n");
    EXPECT_EQ(pool.Get2dChannels()[1]->GetDebugText(), "");
    EXPECT_EQ(pool.Get3dChannels()[0]->GetDebugText(), "tone.wav dist = 5 min = 0 max = 5 vol = 0.5\n");
    EXPECT_EQ(pool.Get3dChannels()[1]->GetDebugText(), "<empty>\n");
    EXPECT_EQ(pool.GetStreamChannels()[0]->GetDebugText(), "tone.wav\n");
    EXPECT_EQ(pool.GetStreamChannels()[1]->GetDebugText(), "<empty>\n");
    // A finished stream still holds its handle until it is stopped, so it reads as "<not playing>"
    // first and as "<empty>" only after Stop.
    state->streamStatus[1] = kAudStatusDone;
    EXPECT_EQ(pool.GetStreamChannels()[0]->GetDebugText(), "<not playing>\n");
    pool.GetStreamChannels()[0]->Stop();
    EXPECT_EQ(pool.GetStreamChannels()[0]->GetDebugText(), "<empty>\n");
    EXPECT_FALSE(pool.GetStreamChannels()[0]->IsValid());
}

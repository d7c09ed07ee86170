/*
 * Listens to what the sound system really mixes, using a loopback device that renders on request
 * instead of playing. Time and audio advance separately: Frame moves the clock and updates the
 * channels, and Render then produces the matching stretch of samples. Tests keep the two in step
 * and measure levels in the rendered blocks, relative to a level taken at full volume.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AudOpenAlBackend.h"
#include "SonoChannel.h"
#include "SonoChannelEffect.h"
#include "SonoTestKit.h"

namespace {

constexpr int kSonoLoopRate = 22050;

// A root over the loopback device: the frames the channels mix are rendered on request.
class SonoLoopbackTest : public SonoKitTest {
protected:
    void SetUp() override {
        auto backend = std::make_unique<CAudOpenAlBackend>(CAudOpenAlBackend::EOutput::kLoopback);
        // The raw pointer is taken before the backend moves into the sound system, which then owns
        // it; it is valid as long as `sound` lives.
        output = backend.get();
        sound = std::make_unique<CSonoSoundSystem>(CSonoSettings(), CSonoMusicConfig(), std::move(backend));
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // working device.
        ASSERT_TRUE(sound->IsRunning()) << "no ALC_SOFT_loopback";
    }

    std::vector<float> Render(int frames) {
        // Two floats per frame, left and right interleaved.
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_TRUE(output->RenderLoopback(out.data(), uint32_t(frames)));
        return out;
    }
    CAudOpenAlBackend* output = nullptr;
};

}  // namespace

TEST_F(SonoLoopbackTest, AFadeOutStepsTheLevelDownLinearly) {
    WriteTone("tone.wav", 1, kSonoLoopRate);
    CSonoSoundRequest* request = sound->GetRequest("tone.wav", kSonoChannel2d);
    request->SetLoops(0);
    Frame(0);
    CSonoChannelEffectState* effect = sound->Play(*request, CSonoChannelEffectNone());
    ASSERT_NE(effect, nullptr);
    // Lets the start of the sound pass before the reference level is measured.
    Render(kSonoLoopRate / 10);
    const double full = TestRms(Render(kSonoLoopRate / 20));
    // Guards the divisions by `full` below and rejects a silent device.
    ASSERT_GT(full, 0.1);
    effect->SetEffect(CSonoChannelEffectFadeOut(2000));
    Frame(50);  // the fade starts here
    // 50 ms frames, each rendered after the update that set its volume. The device glides to a new gain
    // over the first mix after the change, so a few frames settle first.
    std::vector<double> levels;
    // 41 frames of 50 ms reach 2050 ms, just past the fade's 2000 ms. Frame n plays at 1 -
    // 50n/2000, so frame 10 is expected at 0.75 and frame 30 at 0.25.
    for (int frame = 1; frame <= 41; ++frame) {
        Frame(50);
        // These 64 samples take in the glide to the new gain and are left out of the measurement;
        // the rest of the 50 ms follows.
        Render(64);
        levels.push_back(TestRms(Render(kSonoLoopRate / 20 - 64)) / full);
    }
    struct Case {
        int frame;
        double level;
    } cases[] = {{10, 0.75}, {20, 0.5}, {30, 0.25}};
    for (const Case& c : cases) EXPECT_NEAR(levels[size_t(c.frame - 1)], c.level, 0.05 * c.level) << c.frame;
    EXPECT_EQ(effect->GetStatus(), CSonoChannelEffectState::kFadedOut);
    EXPECT_FALSE(effect->GetChannel()->IsPlaying());
    EXPECT_LT(levels.back(), 1e-3);
}

TEST_F(SonoLoopbackTest, ALoopingOggStreamPlaysOnWithoutAGap) {
    const std::string ogg = TestEncodeSound(TestSineFrames(440, kSonoLoopRate, kSonoLoopRate, 0.5), 1,
                                            kSonoLoopRate, ETestEncoding::kOggVorbis);
    ASSERT_FALSE(ogg.empty());
    dir.WriteFile("music.ogg", ogg);
    CSonoSoundRequest* request = sound->GetRequest("music.ogg", kSonoChannelStream);
    request->SetLoops(0);
    Frame(0);
    CSonoChannelEffectState* effect = sound->Play(*request, CSonoChannelEffectNone());
    ASSERT_NE(effect, nullptr);
    // The cast is valid because the request was made for a stream channel.
    auto* channel = static_cast<CSonoChannelStream*>(effect->GetChannel());
    EXPECT_EQ(channel->GetLengthMs(), 1000);

    // 2.5 s in frames of 40 ms; the longest run of near-silent samples must stay below one stream buffer
    // (a quarter second).
    int longestQuiet = 0, quiet = 0;
    const int block = kSonoLoopRate / 25;
    // 62 frames of 40 ms cover 2480 ms, so the one-second file passes its loop point twice.
    for (int i = 0; i < 62; ++i) {
        Frame(40);
        const std::vector<float> out = Render(block);
        for (size_t frame = 0; frame < out.size(); frame += 2) {
            // Looks at the left channel only. The count carries over from block to block, so a gap
            // across a block boundary is measured in full.
            quiet = std::abs(out[frame]) < 1e-3f ? quiet + 1 : 0;
            longestQuiet = std::max(longestQuiet, quiet);
        }
    }
    EXPECT_TRUE(channel->IsPlaying());
    EXPECT_LT(longestQuiet, kSonoLoopRate / 4);
    // The tighter bound, about 3 ms, still leaves room for the short near-zero stretches where the
    // sine crosses zero.
    EXPECT_LT(longestQuiet, 64);
}


TEST_F(SonoLoopbackTest, HalfWayThroughACrossFadeBothMusicStreamsAreHeard) {
    for (const auto& [name, hz] : {std::pair<const char*, int>{"music/location.ogg", 440}, {"music/battle.ogg", 660}})
        dir.WriteFile(name, TestEncodeSound(TestSineFrames(hz, kSonoLoopRate, kSonoLoopRate, 0.5), 1, kSonoLoopRate,
                                            ETestEncoding::kOggVorbis));
    CSonoTrackList location("location"), battle("battle");
    location.AddTrack("music/location.ogg");
    battle.AddTrack("music/battle.ogg");
    const int block = kSonoLoopRate / 20;  // 50 ms
    auto run = [&](int ms) {
        std::vector<float> last;
        for (int t = 0; t < ms; t += 50) {
            Frame(50);
            last = Render(block);
        }
        // Only the last 50 ms are returned, so a measurement reflects the state at the end of the
        // run. Such a block holds about 22 periods of 440 Hz or 33 of 660 Hz.
        return last;
    };
    Frame(0);
    sound->GetMusicManager().PlayLocation(location);
    const std::vector<float> full = run(2500);
    const double fullLocation = TestToneLevel(full, 440, kSonoLoopRate);
    ASSERT_GT(fullLocation, 0.05);
    // Shows that the location tone barely registers at 660 Hz, so a level found there later comes
    // from the battle music.
    EXPECT_LT(TestToneLevel(full, 660, kSonoLoopRate), fullLocation * 0.05);
    sound->GetMusicManager().PlayBattle(battle);
    // After the starting frame 1000 ms remain, where both fades are expected half way. Both files
    // were made with the same amplitude, so the location's full level serves as the reference for
    // both.
    const std::vector<float> half = run(1050);  // the first frame starts both fades
    EXPECT_NEAR(TestToneLevel(half, 440, kSonoLoopRate) / fullLocation, 0.5, 0.15);
    EXPECT_NEAR(TestToneLevel(half, 660, kSonoLoopRate) / fullLocation, 0.5, 0.15);
}

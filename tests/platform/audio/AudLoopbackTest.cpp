/*
 * Plays generated tones through the OpenAL backend's loopback output and judges the rendered
 * floats: duration, level per side, frequency and status. Playback time moves only when a test
 * renders, so lengths can be counted in frames rather than timed. Samples play from images the
 * tests hold in memory, while streams and whole-file reads go through callbacks over a map of
 * named byte strings. The fixture starts the backend, installs the callbacks and opens a stereo
 * output before each test; afterwards it shuts the backend down and checks that no file was left
 * open.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

#include "AudOpenAlBackend.h"
#include "TestSoundFiles.h"

namespace {

constexpr int kLoopRate = 22050;
// 0.2 s of 440 Hz.
constexpr int kLoopToneFrames = 4410;

// File callbacks over named in-memory files.
std::map<std::string, std::string> g_LoopFiles;
// Handle to file bytes and read position. The pointer leads into g_LoopFiles, so an entry there
// must not be erased or replaced while a handle on it is open.
std::map<uint32_t, std::pair<const std::string*, uint32_t>> g_LoopOpen;
// Incremented before use, so the first handle is 1.
uint32_t g_LoopNextHandle = 0;

int LoopOpen(const char* name, uint32_t* handle) {
    const auto it = g_LoopFiles.find(name);
    if (it == g_LoopFiles.end()) return 0;
    g_LoopOpen[++g_LoopNextHandle] = {&it->second, 0};
    *handle = g_LoopNextHandle;
    return 1;
}
void LoopClose(uint32_t handle) {
    g_LoopOpen.erase(handle);
}
// Origin 0 counts from the start, 1 from the current position, anything else from the end. The sum
// is made in 64 bits and clamped to the file, so a seek past either end stops there; LoopRead
// relies on the position never exceeding the size.
uint32_t LoopSeek(uint32_t handle, int32_t offset, int origin) {
    auto& [bytes, position] = g_LoopOpen.at(handle);
    const int64_t base = origin == 0 ? 0 : origin == 1 ? position : int64_t(bytes->size());
    position = uint32_t(std::clamp<int64_t>(base + offset, 0, int64_t(bytes->size())));
    return position;
}
uint32_t LoopRead(uint32_t handle, void* buffer, uint32_t count) {
    auto& [bytes, position] = g_LoopOpen.at(handle);
    // A read at the end comes back short: at position 8800 of an 8864-byte file, a request for 100
    // bytes gets 64, and the next one gets 0.
    const uint32_t n = std::min<uint32_t>(count, uint32_t(bytes->size()) - position);
    std::memcpy(buffer, bytes->data() + position, n);
    position += n;
    return n;
}

struct SLoopLevels {
    double left = 0, right = 0;
};

class AudLoopbackTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(backend.Startup()) << "no ALC_SOFT_loopback";
        backend.SetFileCallbacks({LoopOpen, LoopClose, LoopSeek, LoopRead});
        ASSERT_TRUE(backend.OpenOutput(kLoopRate, 16, 2));
    }
    void TearDown() override {
        // Shutdown comes first, as it is the backend's last chance to close its files; only then
        // can the open handles be checked and the file bytes they point into be dropped.
        backend.Shutdown();
        EXPECT_TRUE(g_LoopOpen.empty());
        g_LoopFiles.clear();
    }

    std::vector<float> Render(int frames) {
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_TRUE(backend.RenderLoopback(out.data(), uint32_t(frames)));
        return out;
    }
    // A sample playing `image` (kept by the fixture) as a 2D sound at full volume.
    AudSample Play(const std::string& image, int loops, float pan = 0.5f) {
        // The copy outlives the caller's string, which may be local to a loop, and the backend is
        // given the copy's address.
        images.push_back(image);
        const AudSample sample = backend.AllocateSample();
        EXPECT_NE(sample, 0u);
        EXPECT_TRUE(backend.SetSampleImage(sample, images.back().data(), uint32_t(image.size()), false));
        backend.SetSampleLoopCount(sample, loops);
        backend.SetSampleVolumePan(sample, 1.0f, pan);
        backend.StartSample(sample);
        return sample;
    }
    // Frames rendered one at a time until the sample stops playing.
    int FramesUntilDone(AudSample sample, int limit) {
        int frames = 0;
        // One frame per turn makes the count exact to the frame. The limit ends the loop for a
        // sample that never stops; a paused one ends it at once.
        while (backend.GetSampleStatus(sample) == kAudStatusPlaying && frames < limit) {
            Render(1);
            ++frames;
        }
        return frames;
    }
    // Root mean square of each side of interleaved stereo. At least one frame must remain after
    // the skipped ones, since the sums are divided by the number of frames counted.
    static SLoopLevels Rms(const std::vector<float>& stereo, size_t skipFrames = 0) {
        SLoopLevels levels;
        size_t n = 0;
        for (size_t i = skipFrames * 2; i + 1 < stereo.size(); i += 2, ++n) {
            levels.left += stereo[i] * stereo[i];
            levels.right += stereo[i + 1] * stereo[i + 1];
        }
        levels.left = std::sqrt(levels.left / double(n));
        levels.right = std::sqrt(levels.right / double(n));
        return levels;
    }
    // Counts sign changes on the left side only, with zero taken as positive. A sine crosses twice
    // per period, so one second of 440 Hz gives about 880.
    static int ZeroCrossings(const std::vector<float>& stereo) {
        int crossings = 0;
        for (size_t i = 2; i < stereo.size(); i += 2) crossings += (stereo[i - 2] < 0) != (stereo[i] < 0);
        return crossings;
    }

    CAudOpenAlBackend backend{CAudOpenAlBackend::EOutput::kLoopback};
    std::vector<std::string> images;  // kept alive for the decoded buffers
    const std::string tone = TestWavImage(TestSineFrames(440, kLoopRate, kLoopToneFrames, 0.5), 1, kLoopRate);
};

}  // namespace

TEST_F(AudLoopbackTest, StatusAndLoopCountFollowThePlayedFrames) {
    const AudSample once = Play(tone, 1);
    EXPECT_EQ(backend.GetSampleStatus(once), kAudStatusPlaying);
    int32_t total = 0, current = 0;
    backend.GetSampleMsPosition(once, total, current);
    // 4410 frames at 22050 per second are 200 ms.
    EXPECT_EQ(total, 200);
    EXPECT_NEAR(FramesUntilDone(once, 3 * kLoopToneFrames), kLoopToneFrames, 1);
    EXPECT_NE(backend.GetSampleStatus(once), kAudStatusPlaying);

    const AudSample twice = Play(tone, 2);
    // Two passes: 2 * 200 * 22050 / 1000 = 8820 frames. The total stays the length of one pass.
    EXPECT_NEAR(FramesUntilDone(twice, 3 * kLoopToneFrames), 2 * total * kLoopRate / 1000, 1);

    // Paused is not playing; resuming goes on.
    const AudSample endless = Play(tone, 0);
    // A loop count of 0 repeats without end, so the sample still plays after three times its
    // length.
    Render(3 * kLoopToneFrames);
    EXPECT_EQ(backend.GetSampleStatus(endless), kAudStatusPlaying);
    backend.PauseSample(endless);
    EXPECT_EQ(backend.GetSampleStatus(endless), kAudStatusPaused);
    backend.ResumeSample(endless);
    EXPECT_EQ(backend.GetSampleStatus(endless), kAudStatusPlaying);
    backend.EndSample(endless);
    EXPECT_NE(backend.GetSampleStatus(endless), kAudStatusPlaying);
}

TEST_F(AudLoopbackTest, PanPutsAMonoSoundOnOneSide) {
    struct Case {
        float pan;
        bool leftLouder;
    } cases[] = {{0.0f, true}, {1.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        Render(1024);  // silence, so the previous source's fade-out does not spill over
        const AudSample sample = Play(tone, 0, c.pan);
        // The first 256 frames are left out, so the level is taken from the 1792 frames after the
        // onset.
        const SLoopLevels levels = Rms(Render(2048), 256);
        const double loud = c.leftLouder ? levels.left : levels.right;
        const double quiet = c.leftLouder ? levels.right : levels.left;
        EXPECT_GT(loud, 0.05);
        EXPECT_GE(loud, 4.0 * quiet);
        backend.EndSample(sample);
        backend.ReleaseSample(sample);
    }
}

TEST_F(AudLoopbackTest, ThreeDGainFollowsTheDistances) {
    // The listener at the origin looks along the engine's +z; sources straight ahead.
    backend.SetListenerPosition(0.0f, 0.0f, 0.0f);
    backend.SetListenerOrientation(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    // Same steps as Play, but with 3D volume, distances and position in place of the pan. The
    // sample is released before returning, so each measurement hears one source.
    auto measure = [&](float x, float z) {
        Render(1024);
        images.push_back(tone);
        const AudSample sample = backend.AllocateSample();
        backend.SetSampleImage(sample, images.back().data(), uint32_t(tone.size()), false);
        backend.SetSampleLoopCount(sample, 0);
        backend.SetSample3DVolume(sample, 1.0f);
        // The maximum distance comes first here, then the minimum; DistanceGain below takes them
        // the other way round.
        backend.SetSample3DDistances(sample, 100.0f, 10.0f);
        backend.SetSample3DPosition(sample, x, 0.0f, z);
        backend.StartSample(sample);
        const SLoopLevels levels = Rms(Render(2048), 256);
        backend.EndSample(sample);
        backend.ReleaseSample(sample);
        return levels;
    };
    auto ahead = [&](float distance) {
        const SLoopLevels levels = measure(0.0f, distance);
        // A source straight ahead must be equally loud on both sides. The 1e-6 leaves some
        // tolerance when the level is close to zero, as at distance 150.
        EXPECT_NEAR(levels.left, levels.right, 0.02 * levels.left + 1e-6);
        return levels.left + levels.right;
    };
    const double near = ahead(5.0f);
    EXPECT_GT(near, 0.1);
    // Within the minimum distance of 10 the gain is full; beyond it the gain is minimum over
    // distance, so 20 gives 10 / 20 = 0.5. Past the maximum of 100 nothing is heard.
    EXPECT_NEAR(ahead(20.0f) / near, 0.5, 0.025);
    EXPECT_LT(ahead(150.0f), 1e-4);
    // The engine is left-handed: +x is on the right of a listener looking along +z.
    const SLoopLevels right = measure(5.0f, 0.0f);
    EXPECT_GE(right.right, 4.0 * right.left);

    // The edges of the formula: a minimum of 0 gives full gain rather than 0 / 50, and a source
    // exactly at the maximum is already silent rather than at 10 / 100.
    EXPECT_EQ(CAudOpenAlBackend::DistanceGain(50.0f, 0.0f, 100.0f), 1.0f);
    EXPECT_EQ(CAudOpenAlBackend::DistanceGain(100.0f, 10.0f, 100.0f), 0.0f);
}

TEST_F(AudLoopbackTest, HalfThePlaybackRateHalvesTheFrequency) {
    const AudSample normal = Play(tone, 0);
    EXPECT_EQ(backend.GetSamplePlaybackRate(normal), kLoopRate);
    const int fileCrossings = ZeroCrossings(Render(kLoopRate));
    backend.EndSample(normal);
    const AudSample slow = Play(tone, 0);
    // Set after the start, so the change has to reach a sample that is already playing.
    backend.SetSamplePlaybackRate(slow, kLoopRate / 2);
    EXPECT_EQ(backend.GetSamplePlaybackRate(slow), kLoopRate / 2);
    // Dropped, so the end of the first sound and the change of rate stay out of the count.
    Render(1024);
    const int slowCrossings = ZeroCrossings(Render(kLoopRate));
    EXPECT_NEAR(double(slowCrossings) / fileCrossings, 0.5, 0.01);
}

TEST_F(AudLoopbackTest, OggAndMp3DecodeToTheLengthOfTheirWave) {
    const std::vector<int16_t> sine = TestSineFrames(440, kLoopRate, kLoopToneFrames, 0.5);
    struct Case {
        const char* name;
        ETestEncoding encoding;
        int type;
    } cases[] = {{"ogg", ETestEncoding::kOggVorbis, kAudFileOgg}, {"mp3", ETestEncoding::kMp3, kAudFileMp3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the MP3 case is passed over; Ogg is still checked.
        if (c.encoding == ETestEncoding::kMp3 && !TestMp3Supported()) {
            std::cout << "[ SKIPPED  ] MP3: this libsndfile has no MPEG support\n";
            continue;
        }
        const std::string image = TestEncodeSound(sine, 1, kLoopRate, c.encoding);
        ASSERT_FALSE(image.empty());
        EXPECT_EQ(backend.GetFileType(image.data(), uint32_t(image.size())), c.type);
        const AudSample sample = Play(image, 1);
        // The decoded sound must have the wave's 4410 frames, without any padding a codec adds.
        EXPECT_NEAR(FramesUntilDone(sample, 3 * kLoopToneFrames), kLoopToneFrames, 1);
        backend.ReleaseSample(sample);
    }
}

TEST_F(AudLoopbackTest, StreamsDecodeThroughTheFileCallbacksWhilePlaying) {
    g_LoopFiles["music.wav"] = tone;
    EXPECT_EQ(backend.OpenStream("missing.wav"), 0u);
    const AudStream stream = backend.OpenStream("music.wav");
    ASSERT_NE(stream, 0u);
    backend.SetStreamLoopCount(stream, 2);
    backend.StartStream(stream);
    int frames = 0;
    while (backend.GetStreamStatus(stream) == kAudStatusPlaying && frames < 10 * kLoopToneFrames) {
        Render(64);
        frames += 64;
        // Called after every 64 frames, about 3 ms of sound, so the stream is serviced while it
        // plays.
        backend.Update();
    }
    // Frames are counted in blocks of 64: the 8820 of two passes end within the 138th block, at
    // 8832. The tolerance is two blocks.
    EXPECT_NEAR(frames, 2 * kLoopToneFrames, 128);
    int32_t total = 0, current = 0;
    backend.GetStreamMsPosition(stream, total, current);
    EXPECT_EQ(total, 200);

    uint32_t size = 0;
    void* image = backend.ReadFile("music.wav", size);
    ASSERT_NE(image, nullptr);
    // 44 header bytes and 4410 frames of 2 bytes: 8864.
    EXPECT_EQ(size, tone.size());
    EXPECT_EQ(backend.GetFileSize("music.wav"), tone.size());
    backend.FreeFile(image);
    backend.CloseStream(stream);
}

TEST_F(AudLoopbackTest, AFileClaimingARateNoOutputPlaysIsRefused) {
    // 384000 is the highest rate accepted. At the last rate a quarter second would be some 285
    // million frames, although the file holds 64.
    struct Case {
        int rate;
        bool plays;
    } cases[] = {{384000, true}, {384001, false}, {1140872936, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // A stream would buffer a quarter second at the claimed rate.
        const std::string image = TestWavImage(TestSineFrames(440, kLoopRate, 64, 0.5), 1, c.rate);
        g_LoopFiles["claimed.wav"] = image;
        const AudSample sample = backend.AllocateSample();
        EXPECT_EQ(backend.SetSampleImage(sample, image.data(), uint32_t(image.size()), false), c.plays);
        backend.ReleaseSample(sample);
        const AudStream stream = backend.OpenStream("claimed.wav");
        EXPECT_EQ(stream != 0, c.plays);
        // Also reached with 0 after a refusal. An accepted stream must be closed before the next
        // case replaces the bytes under the same name.
        backend.CloseStream(stream);
    }
}

TEST_F(AudLoopbackTest, AStreamWhoseLengthCannotBeReadHasAPositionButNoLength) {
    std::string ogg =
        TestEncodeSound(TestSineFrames(440, kLoopRate, 2205, 0.5), 1, kLoopRate, ETestEncoding::kOggVorbis);
    ASSERT_FALSE(ogg.empty());
    // The last page's granule position no longer matches its checksum: the decoder reports the largest
    // frame count for the length it cannot read.
    ogg[ogg.rfind("OggS") + 7] ^= 0x12;
    // The changed byte is the second of the granule position, which follows the 4-byte page mark,
    // the version and the flags.
    g_LoopFiles["damaged.ogg"] = ogg;
    const AudStream stream = backend.OpenStream("damaged.ogg");
    ASSERT_NE(stream, 0u);
    backend.StartStream(stream);
    Render(1024);
    backend.Update();
    // Starting at -1 shows whether the call wrote both values.
    int32_t total = -1, current = -1;
    backend.GetStreamMsPosition(stream, total, current);
    // Either no length or the true one, 2205 / 22050 s = 100 ms, is accepted, but not a number
    // derived from the decoder's huge count.
    EXPECT_TRUE(total == 0 || total == 100) << total;
    EXPECT_GE(current, 0);
    backend.SetStreamMsPosition(stream, 50);
    backend.CloseStream(stream);
}

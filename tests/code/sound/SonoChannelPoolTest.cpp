/*
 * Checks how the channel pool divides the mixer's channels, picks one for a request, and stops or
 * reports what plays. The tests start sounds through the sound system and read the backend calls
 * recorded by the kit, so most of them clear the recorded calls just before the step they examine.
 * Handles are numbered from 1 through the 2D channels and go on into the 3D ones, which is how an
 * expected "EndSample 59" names a particular channel. The requests belong to the fixture and stay
 * alive while channels play them.
 */
#include <gtest/gtest.h>

#include "BaseStreamTextOutput.h"
#include "SonoChannelEffect.h"
#include "SonoChannelPool.h"
#include "SonoListener.h"
#include "SonoTestKit.h"

namespace {

class SonoChannelPoolTest : public SonoKitTest {
protected:
    SonoChannelPoolTest() { WriteTone("tone.wav"); }

    // A root whose pool has `count3d` 3D channels (and 60 - count3d 2D channels).
    CSonoChannelPool& MakePool(int count3d) {
        CSonoSettings settings;
        settings.channel3DWish = count3d;
        MakeRoot(settings);
        // The pool belongs to the root just built, so the reference must be fetched again after
        // the next MakePool.
        return *sound->GetChannelPool();
    }
    CSonoSoundRequest& PoolRequest(ESonoChannelKind kind, int32_t priority, float volume,
                                   ESonoPlayMode mode = kSonoPlayAlways,
                                   const std::string& name = "tone.wav") {
        // Held by pointer so that references returned earlier stay valid when the vector grows;
        // requests.clear() ends them.
        requests.push_back(std::make_unique<CSonoSoundRequest>(name, kind));
        CSonoSoundRequest& request = *requests.back();
        request.SetMode(mode);
        request.SetPriority(ESonoPriority(priority));
        request.SetVolume(volume);
        return request;
    }
    // Index of the 2D channel that plays the request; -1 when none takes it.
    int PlayOn2d(CSonoSoundRequest& request) {
        CSonoChannelEffectState* effect = sound->Play(request, CSonoChannelEffectNone());
        if (!effect) return -1;
        const auto& list = sound->GetChannelPool()->Get2dChannels();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].get() == effect->GetChannel()) return int(i);
        // Keeps a sound that started outside the 2D list apart from a refused one, so neither can
        // pass for the other in a comparison with -1.
        return -2;
    }

    std::vector<std::unique_ptr<CSonoSoundRequest>> requests;
};

}  // namespace

// Streams take 4 channels first and the wish is then capped so that 2D keeps at least half of the
// mixer. With 64 channels, a wish of 100 gives 28 3D channels and leaves 32 for 2D; with 16, a
// wish of 8 gives 4 and leaves 8. A wish of -1 yields the same as the cap, while 0 yields no 3D
// channels.
TEST_F(SonoChannelPoolTest, CountsFollowTheMixerChannelsAndTheWish) {
    struct Case {
        int32_t mixer, wish;
        int32_t streams, channels3d, channels2d;
    } cases[] = {
        {64, 8, 4, 8, 52}, {64, 100, 4, 28, 32}, {64, 0, 4, 0, 60}, {64, -1, 4, 28, 32}, {16, 8, 4, 4, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mixer << " " << c.wish);
        CSonoChannelCounts counts;
        counts.Compute(c.mixer, c.wish);
        EXPECT_EQ(counts.streams, c.streams);
        EXPECT_EQ(counts.channels3d, c.channels3d);
        EXPECT_EQ(counts.channels2d, c.channels2d);
    }
    // The default root gives the same split as the first row: 52, 8 and 4.
    MakeRoot();
    const CSonoChannelPool& pool = *sound->GetChannelPool();
    EXPECT_EQ(pool.Get2dChannels().size(), 52u);
    EXPECT_EQ(pool.Get3dChannels().size(), 8u);
    EXPECT_EQ(pool.GetStreamChannels().size(), 4u);
}

// Priority is looked at before volume. In the first row the request of priority 4 takes index 1,
// the first channel below it, although index 2 has a still lower priority and is quieter. In the
// second row all priorities are equal, so the volumes up to 0.6 compete (0.5, 0.3, 0.3) and the
// later 0.3 at index 3 loses its channel.
TEST_F(SonoChannelPoolTest, ABusyPoolGivesUpTheChannelOfTheLeastImportantSound) {
    struct SBusy {
        int32_t priority;
        float volume;
    };
    struct Case {
        const char* name;
        std::vector<SBusy> busy;
        SBusy request;
        int taken;
    } cases[] = {
        {"a higher priority takes the first of lower priority, even a louder one",
         {{4, 0.1f}, {3, 1.0f}, {2, 0.1f}},
         {4, 0.5f},
         1},
        {"equal priority takes the quietest not above its volume, the later one on ties",
         {{2, 1.0f}, {2, 0.5f}, {2, 0.3f}, {2, 0.3f}, {2, 0.9f}},
         {2, 0.6f},
         3},
        {"equal priority and every channel louder: none", {{2, 1.0f}, {2, 0.9f}}, {2, 0.5f}, -1},
        {"a lower priority never takes a channel", {{3, 0.1f}, {4, 0.1f}}, {2, 1.0f}, -1},
        {"equal volume counts as not louder", {{2, 0.5f}, {3, 0.1f}}, {2, 0.5f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        requests.clear();
        CSonoChannelPool& pool = MakePool(8);
        // The assertion pins sound i to channel i, which lets the row's `taken` be read as a
        // channel index. The filler that follows has volume 100, louder than any request in the
        // table, so it loses no contest at equal priority.
        for (size_t i = 0; i < c.busy.size(); ++i)
            ASSERT_EQ(PlayOn2d(PoolRequest(kSonoChannel2d, c.busy[i].priority, c.busy[i].volume)), int(i));
        // The rest of the list plays sounds no request here can take.
        while (pool.FindFree(kSonoChannel2d))
            PlayOn2d(PoolRequest(kSonoChannel2d, kSonoPriorityLowest, 100.0f));
        // Drops the calls made while filling the pool, so that the first recorded call below comes
        // from the request under test.
        calls->clear();
        EXPECT_EQ(PlayOn2d(PoolRequest(kSonoChannel2d, c.request.priority, c.request.volume)), c.taken);
        // The taken sound was stopped before the new one started on its channel.
        if (c.taken >= 0) {
            // Handles start at 1 while indexes start at 0: taking index 3 must begin with
            // "EndSample 4".
            EXPECT_EQ(TakeCalls().front(), "EndSample " + std::to_string(c.taken + 1));
        }
    }
}

TEST_F(SonoChannelPoolTest, RestartStopsTheFirstChannelPlayingTheFileAndOnceRefuses) {
    CSonoChannelPool& pool = MakePool(1);
    ASSERT_EQ(PlayOn2d(PoolRequest(kSonoChannel2d, 2, 1.0f)), 0);
    ASSERT_EQ(PlayOn2d(PoolRequest(kSonoChannel2d, 2, 1.0f)), 1);
    // Two channels play the file and the lower index is found; the request passed in is never
    // played itself.
    EXPECT_EQ(pool.FindPlaying(PoolRequest(kSonoChannel2d, 2, 1.0f)), pool.Get2dChannels()[0].get());
    // A 3D request looks among the 3D channels only.
    EXPECT_EQ(pool.FindPlaying(PoolRequest(kSonoChannel3d, 2, 1.0f)), nullptr);

    calls->clear();
    EXPECT_EQ(PlayOn2d(PoolRequest(kSonoChannel2d, 2, 1.0f, kSonoPlayOnce)), -1);
    EXPECT_TRUE(TakeCalls().empty());
    // Stopping channel 0 frees it, and the new sound then starts there. The copy on channel 1 must
    // go on undisturbed, hence the count of zero for "EndSample 2".
    EXPECT_EQ(PlayOn2d(PoolRequest(kSonoChannel2d, 2, 1.0f, kSonoPlayRestart)), 0);
    const std::vector<std::string> restart = TakeCalls();
    EXPECT_EQ(restart.front(), "EndSample 1");
    EXPECT_EQ(std::count(restart.begin(), restart.end(), "EndSample 2"), 0);
    EXPECT_TRUE(pool.Get2dChannels()[1]->IsPlaying());

    // Names compare exactly.
    WriteTone("Tone.wav");
    // Channels 0 and 1 still play "tone.wav", so the differently cased name is not refused as a
    // repeat and lands on index 2.
    EXPECT_EQ(PlayOn2d(PoolRequest(kSonoChannel2d, 2, 1.0f, kSonoPlayOnce, "Tone.wav")), 2);
}

TEST_F(SonoChannelPoolTest, AThreeDRequestPlaysOnAThreeDChannelAlsoWhenItsImageWasFirstLoadedFor2d) {
    CSonoChannelPool& pool = MakePool(2);
    CSonoSoundRequest& flat = PoolRequest(kSonoChannel2d, 2, 1.0f);
    CSonoSoundRequest& placed = PoolRequest(kSonoChannel3d, 2, 1.0f);
    // Both requests share one sample data object, so the channel kind has to come from the request
    // and not from the data.
    ASSERT_EQ(placed.GetSampleData(), flat.GetSampleData());
    CSonoChannelEffectState* effect = sound->Play(placed, CSonoChannelEffectNone());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetChannel(), pool.Get3dChannels()[0].get());
}

TEST_F(SonoChannelPoolTest, TheListenerHoldsWhileEveryThreeDChannelPlays) {
    CSonoChannelPool& pool = MakePool(2);
    CSonoListener& listener = *sound->GetListener();
    EXPECT_EQ(listener.GetTransform(), CMatMatrix43());
    CMatMatrix43 first;
    // The orientation call below carries the third row first and then the second: 0 -1 0, then 0 0
    // 1.
    first.SetRows(CMatVector3(1, 0, 0), CMatVector3(0, 0, 1), CMatVector3(0, -1, 0));
    first.t = CMatVector3(10, 20, 30);
    calls->clear();
    listener.Set(first);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SetListenerPosition 10 20 30",
                                                     "SetListenerOrientation 0 -1 0 0 0 1"}));

    sound->Play(PoolRequest(kSonoChannel3d, 2, 1.0f), CSonoChannelEffectNone());
    sound->Play(PoolRequest(kSonoChannel3d, 2, 1.0f), CSonoChannelEffectNone());
    ASSERT_EQ(pool.FindFree(kSonoChannel3d), nullptr);
    CMatMatrix43 second;
    second.t = CMatVector3(1, 2, 3);
    calls->clear();
    // With no free 3D channel the new transform is dropped entirely: nothing is sent and the
    // stored one stays `first`.
    listener.Set(second);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(listener.GetTransform(), first);

    // One finished sample is enough to free a channel, after which the same Set takes effect.
    state->sampleStatus[pool.Get3dChannels()[1]->GetHandle()] = kAudStatusDone;
    listener.Set(second);
    EXPECT_EQ(listener.GetTransform(), second);
    EXPECT_EQ(TakeCalls().front(), "SetListenerPosition 1 2 3");
}

TEST_F(SonoChannelPoolTest, StopAllEndAll3dAndReport) {
    CSonoChannelPool& pool = MakePool(2);
    sound->Play(PoolRequest(kSonoChannel2d, 2, 1.0f), CSonoChannelEffectNone());
    sound->Play(PoolRequest(kSonoChannel3d, 2, 1.0f), CSonoChannelEffectNone());
    sound->Play(PoolRequest(kSonoChannelStream, 2, 1.0f), CSonoChannelEffectNone());
    CBaseStringTextOutput counts, flat, placed, streams;
    // With 58 2D channels the 3D handles start at 59. Idle 2D channels add nothing to their text,
    // while idle 3D and stream channels each print a line.
    pool.Report(counts, flat, placed, streams);
    EXPECT_EQ(counts.GetText(),
              "Number Of 2d Channels: 58\nNumber Of 3d Channels: 2\nNumber Of Stream Channels: 4\n");
    EXPECT_EQ(flat.GetText(), "tone.wav\n");
    EXPECT_EQ(placed.GetText(), "tone.wav dist = 0 min = 0 max = 5 vol = 1\n<empty>\n");
    EXPECT_EQ(streams.GetText(), "tone.wav\n<empty>\n<empty>\n<empty>\n");

    calls->clear();
    pool.EndAll3d();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"EndSample 59"});  // only the bound one
    pool.StopAll();
    // Handle 59 is absent because EndAll3d has already ended it.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"EndSample 1", "CloseStream 1"}));
    EXPECT_EQ(pool.FindFree(kSonoChannelStream), pool.GetStreamChannels()[0].get());
}

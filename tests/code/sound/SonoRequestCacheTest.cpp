/*
 * Checks the cache that keeps sound requests by name: when an entry is reused, how long it lives,
 * what is dropped when the byte budget is reached and what the report prints. Asking for a request
 * raises its time to live, each full second of Frame time lowers it, and a new request that needs
 * room pushes others out first. The tests read the result mostly through the time to live, where
 * -1 means that there is no entry.
 */
#include <gtest/gtest.h>

#include "BaseStreamTextOutput.h"
#include "SonoChannelEffect.h"
#include "SonoRequestCache.h"
#include "SonoTestKit.h"

namespace {

class SonoRequestCacheTest : public SonoKitTest {
protected:
    CSonoRequestCache& Cache() { return sound->GetRequestCache(); }
    // Asks with the 2D kind, which finds 3D samples too. A stream has its own entry and must be
    // asked for with its own kind.
    int32_t Ttl(const std::string& name) { return Cache().GetTimeToLive(name, kSonoChannel2d); }
};

}  // namespace

TEST_F(SonoRequestCacheTest, TheSameNameAnswersTheSameRequestWithItsDefaultsBack) {
    MakeRoot();
    WriteTone("a.wav");
    CSonoSoundRequest* first = sound->GetRequest("a.wav", kSonoChannel2d);
    first->SetVolume(0.2f);
    first->SetPriority(kSonoPriorityLowest);
    first->SetLoops(0);
    // The request is shared between callers, so each answer resets it. Settings made by an earlier
    // caller are lost, and a caller has to set its values after every GetRequest.
    EXPECT_EQ(sound->GetRequest("a.wav", kSonoChannel2d), first);
    EXPECT_EQ(first->GetVolume(), 1.0f);
    EXPECT_EQ(first->GetPriority(), kSonoPriorityNormal);
    EXPECT_EQ(first->GetLoops(), 1);
    EXPECT_EQ(sound->GetRequest("a.wav", kSonoChannel3d), first);  // the kind is no part of a sample's key
    EXPECT_EQ(Cache().GetCount(), 1u);
}

TEST_F(SonoRequestCacheTest, TimeToLiveGrowsWithHitsToOneHundredAndCountsDownPerSecond) {
    MakeRoot();
    WriteTone("a.wav");
    // A new entry starts at 2 and a second request makes it 3; after 201 requests the value must
    // have stopped at 100.
    for (int i = 0; i < 201; ++i) sound->GetRequest("a.wav", kSonoChannel2d);
    EXPECT_EQ(Ttl("a.wav"), 100);
    Frame(0);  // the clock's first tick has no delta
    for (int second = 0; second < 100; ++second) {
        // Neither frame is a full second, so the cache has to carry the rest of 600 ms over to the
        // next frame.
        Frame(600);
        Frame(400);
    }
    EXPECT_EQ(Ttl("a.wav"), 0);
    // An entry at 0 is still there until the next second is full: 999 ms are not enough, one more
    // removes it.
    Frame(999);
    EXPECT_EQ(Ttl("a.wav"), 0);
    Frame(1);
    EXPECT_EQ(Ttl("a.wav"), -1);
}

TEST_F(SonoRequestCacheTest, EntriesAtZeroExpireInNameOrderOnePerSecond) {
    MakeRoot();
    // b is asked for before a, so the order of expiry below can only come from the names.
    sound->GetRequest("b.wav", kSonoChannel2d);
    sound->GetRequest("a.wav", kSonoChannel2d);
    sound->GetRequest("c.wav", kSonoChannel2d);
    // The second request lifts c to 3 while a and b stand at 2. Two seconds later they are at 1, 0
    // and 0.
    sound->GetRequest("c.wav", kSonoChannel2d);
    Frame(0);
    Frame(1000);
    Frame(1000);
    EXPECT_EQ(std::vector<int32_t>({Ttl("a.wav"), Ttl("b.wav"), Ttl("c.wav")}),
              std::vector<int32_t>({0, 0, 1}));
    // The walk ends at the first entry at 0, so the entries behind it are not counted down either.
    Frame(1000);
    EXPECT_EQ(std::vector<int32_t>({Ttl("a.wav"), Ttl("b.wav"), Ttl("c.wav")}),
              std::vector<int32_t>({-1, 0, 1}));
    // With a gone, b is the first entry at 0. It expires and again ends the walk before c is
    // counted down.
    Frame(1000);
    EXPECT_EQ(std::vector<int32_t>({Ttl("a.wav"), Ttl("b.wav"), Ttl("c.wav")}),
              std::vector<int32_t>({-1, -1, 1}));
}

TEST_F(SonoRequestCacheTest, TrimErasesTheShortestLivedLastInNameOrderAndAdmitsAnOversizedRequest) {
    const size_t size = WriteTone("a.wav");
    WriteTone("b.wav");
    WriteTone("c.wav");
    WriteTone("d.wav");
    WriteTone("big.wav", 1, 22050);
    CSonoSettings settings;
    // Room for two tones and ten bytes, so a third tone forces a trim.
    settings.requestBudget = uint32_t(2 * size + 10);
    MakeRoot(settings);
    sound->GetRequest("a.wav", kSonoChannel2d);
    sound->GetRequest("b.wav", kSonoChannel2d);
    sound->GetRequest("music.wav", kSonoChannelStream);  // a stream counts no bytes
    EXPECT_EQ(Cache().GetBytes(), 2 * size);
    // All at 2: the stream goes first (the last name), which frees nothing, then b.
    sound->GetRequest("c.wav", kSonoChannel2d);
    EXPECT_EQ(std::vector<int32_t>({Ttl("a.wav"), Ttl("b.wav"), Ttl("c.wav")}),
              std::vector<int32_t>({2, -1, 2}));
    EXPECT_EQ(Cache().GetTimeToLive("music.wav", kSonoChannelStream), -1);
    EXPECT_EQ(Cache().GetBytes(), 2 * size);
    // This second hit lifts c to 3. When d needs room, a is the shortest lived at 2 and has to go,
    // although c comes later by name.
    sound->GetRequest("c.wav", kSonoChannel2d);
    sound->GetRequest("d.wav", kSonoChannel2d);
    EXPECT_EQ(std::vector<int32_t>({Ttl("a.wav"), Ttl("c.wav"), Ttl("d.wav")}),
              std::vector<int32_t>({-1, 3, 2}));

    // Alone over the budget: every other entry goes, then it is admitted.
    CSonoSoundRequest* big = sound->GetRequest("big.wav", kSonoChannel2d);
    EXPECT_TRUE(big->IsPlayable());
    EXPECT_EQ(Ttl("big.wav"), 2);
    EXPECT_EQ(Cache().GetCount(), 1u);
    // The bytes in use exceed the budget while this entry stays, so the ratio passes 1.
    EXPECT_GT(Cache().GetFillRatio(), 1.0f);
    EXPECT_NE(sound->Play(*big, CSonoChannelEffectNone()), nullptr);
}

TEST_F(SonoRequestCacheTest, AMissingFileIsNotPlayable) {
    MakeRoot();
    CSonoSoundRequest* request = sound->GetRequest("missing.wav", kSonoChannel2d);
    EXPECT_FALSE(request->IsPlayable());
    EXPECT_EQ(sound->Play(*request, CSonoChannelEffectNone()), nullptr);
    // The failed read is remembered by the entry. A second request must not go to the file again,
    // hence one ReadFile in the log.
    sound->GetRequest("missing.wav", kSonoChannel2d);
    EXPECT_EQ(std::count(calls->begin(), calls->end(), "ReadFile missing.wav"), 1);
}

TEST_F(SonoRequestCacheTest, ASampleRequestAfterAStreamOfTheSameNamePlaysTheImage) {
    MakeRoot();
    WriteTone("theme.wav");
    CSonoSoundRequest* stream = sound->GetRequest("theme.wav", kSonoChannelStream);
    // If the stream's entry answered here, the request would have no image to play from.
    CSonoSoundRequest* sample = sound->GetRequest("theme.wav", kSonoChannel2d);
    EXPECT_NE(sample, stream);
    ASSERT_NE(sample->GetSampleData()->GetData(), nullptr);
    calls->clear();
    EXPECT_NE(sound->Play(*sample, CSonoChannelEffectNone()), nullptr);
    // The order matters as well as the calls: the image and all settings are in place before the
    // sample starts.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"InitSample 1", "SetSampleImage 1 0",
                                                     "SetSampleVolumePan 1 1 0.5", "SetSampleLoopCount 1 1",
                                                     "SetSamplePlaybackRate 1 22050", "StartSample 1"}));
}

TEST_F(SonoRequestCacheTest, Report) {
    const size_t size = WriteTone("a.wav");
    MakeRoot();
    // Without a single request there is nothing to divide by, so the report leaves out the
    // efficiency line.
    CBaseStringTextOutput empty;
    Cache().Report(empty);
    EXPECT_EQ(empty.GetText(),
              "\nSize: 0 / 2000000\nNumber of new created Samples: 0\nNumber of removed Samples: 0\n"
              "Number of not created Samples: 0\nNumber of Samples: 0\n" +
                  std::string(68, '_') + "\n");

    // Six requests follow. Four create an entry (a, m, x, and a again after the Clear) and two
    // find one, which gives 2 / 6 = 33.3333%. The Clear removes three entries but does not reset
    // the counters.
    sound->GetRequest("a.wav", kSonoChannel2d);
    sound->GetRequest("a.wav", kSonoChannel2d)->SetPriority(kSonoPriorityHigh);
    sound->GetRequest("m.ogg", kSonoChannelStream);
    sound->GetRequest("x.wav", kSonoChannel2d);
    Cache().Clear();
    sound->GetRequest("a.wav", kSonoChannel2d);
    sound->GetRequest("a.wav", kSonoChannel2d)->SetPriority(kSonoPriorityLowest);
    CBaseStringTextOutput report;
    Cache().Report(report);
    EXPECT_EQ(report.GetText(), "\nSize: " + std::to_string(size) +
                                    " / 2000000\n"
                                    "Number of new created Samples: 4\n"
                                    "Number of removed Samples: 3\n"
                                    "Number of not created Samples: 2\n"
                                    "Number of Samples: 1\n"
                                    "Efficiency: 33.3333%\n" +
                                    std::string(68, '_') + "\n0003 -- a.wav (Lowest)\n");

    Cache().Clear();
    sound->GetRequest("b.wav", kSonoChannel2d);
    CBaseStringTextOutput half;
    sound->GetRequest("b.wav", kSonoChannel2d);
    // A cache of its own starts its counters at zero: one entry created and one found make 50%.
    // The file does not exist, so the small budget of 100 plays no part.
    CSonoRequestCache fresh(100);
    fresh.Get("b.wav", kSonoChannel2d);
    fresh.Get("b.wav", kSonoChannel2d);
    fresh.Report(half);
    EXPECT_NE(half.GetText().find("\nEfficiency: 50%\n"), std::string::npos);
    EXPECT_NE(half.GetText().find("\n0003 -- b.wav (Normal)\n"), std::string::npos);
}

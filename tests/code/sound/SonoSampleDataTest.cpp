/*
 * Checks the manager that shares one file image among its users, and the sound requests that hold
 * such an image. Acquire adds a user to the entry of a name or creates it, Release takes one away,
 * and the last release frees the image. Streams have entries of their own without an image. The
 * manager is a single shared instance, so the fixture lends it a recording backend for the length
 * of a test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "BaseStreamTextOutput.h"
#include "SonoFileCallbacks.h"
#include "SonoSampleData.h"
#include "SonoSoundRequest.h"
#include "SonoTestKit.h"

namespace {

// The manager reads through a recording library with the file system's callbacks, without a root.
class SonoSampleDataTest : public SonoKitTest {
protected:
    SonoSampleDataTest() {
        // The library needs the callbacks to open files, so they are set before the manager gets
        // the backend.
        backend.SetFileCallbacks({SonoFileOpen, SonoFileClose, SonoFileSeek, SonoFileRead});
        manager.SetBackend(&backend);
    }
    // The manager outlives the fixture. Without this it would be left with a pointer to a backend
    // that is destroyed right afterwards.
    ~SonoSampleDataTest() override { manager.DetachBackend(&backend); }

    int Reads(const std::string& name) const {
        // Compares whole log lines, so reads of other files are not counted.
        return int(std::count(calls->begin(), calls->end(), "ReadFile " + name));
    }

    TestAudRecordingBackend backend{calls};
    CSonoSampleDataManager& manager = CSonoSampleDataManager::GetInstance();
};

}  // namespace

TEST_F(SonoSampleDataTest, UsersShareOneImageAndTheLastReleaseFreesIt) {
    const size_t size = WriteTone("tone.wav");
    CSonoSampleData* first = manager.Acquire("tone.wav", kSonoChannel2d);
    CSonoSampleData* second = manager.Acquire("tone.wav", kSonoChannel3d);
    EXPECT_EQ(first, second);  // 2D and 3D share the image
    EXPECT_EQ(first->GetUsers(), 2);
    EXPECT_EQ(first->GetSize(), size);
    EXPECT_EQ(manager.GetTotalBytes(), size);
    EXPECT_EQ(Reads("tone.wav"), 1);

    // Release takes the pointer by reference and sets it to null, so the caller cannot go on using
    // it. The image stays, because second still counts as a user.
    manager.Release(first);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second->GetUsers(), 1);
    calls->clear();
    manager.Release(second);
    EXPECT_EQ(second, nullptr);
    // Only the last release reaches the library, and freeing the file is all it does there.
    EXPECT_EQ(*calls, std::vector<std::string>{"FreeFile"});
    EXPECT_EQ(manager.GetCount(), 0u);
    EXPECT_EQ(manager.GetTotalBytes(), 0u);

    CSonoSampleData* none = nullptr;
    manager.Release(none);  // nothing happens
    EXPECT_EQ(none, nullptr);

    // Two entries of one name, an image and a stream, each with a user. ReleaseAll must drop both
    // whatever their user counts.
    manager.Acquire("tone.wav", kSonoChannel2d);
    manager.Acquire("tone.wav", kSonoChannelStream);
    manager.ReleaseAll();
    EXPECT_EQ(manager.GetCount(), 0u);
    EXPECT_EQ(manager.GetTotalBytes(), 0u);
}

TEST_F(SonoSampleDataTest, AStreamHoldsNoImageAndASampleOfItsNameStillGetsOne) {
    const size_t size = WriteTone("music.wav");
    CSonoSampleData* stream = manager.Acquire("music.wav", kSonoChannelStream);
    EXPECT_EQ(stream->GetData(), nullptr);
    EXPECT_EQ(stream->GetSize(), 0u);
    // A stream entry only carries the name; the file has not been read.
    EXPECT_EQ(Reads("music.wav"), 0);

    CSonoSampleData* sample = manager.Acquire("music.wav", kSonoChannel2d);
    EXPECT_NE(sample, stream);
    ASSERT_NE(sample->GetData(), nullptr);
    EXPECT_EQ(sample->GetSize(), size);
    // The sample of the same name was added beside the stream entry and did not replace it.
    EXPECT_EQ(manager.Acquire("music.wav", kSonoChannelStream), stream);
}

TEST_F(SonoSampleDataTest, AMissingFileIsNotReadAgainWhileItHasUsers) {
    CSonoSoundRequest first("missing.wav", kSonoChannel2d);
    // The first request is still alive, so its entry exists and the second one joins it, although
    // there is no data behind it.
    CSonoSoundRequest second("missing.wav", kSonoChannel3d);
    EXPECT_EQ(first.GetSampleData(), second.GetSampleData());
    EXPECT_EQ(first.GetSampleData()->GetData(), nullptr);
    EXPECT_FALSE(first.IsPlayable());
    EXPECT_EQ(Reads("missing.wav"), 1);
    // A stream counts as playable even when its file is missing, because nothing is read at this
    // point.
    EXPECT_TRUE(CSonoSoundRequest("missing.ogg", kSonoChannelStream).IsPlayable());
}

TEST_F(SonoSampleDataTest, FileKinds) {
    const std::vector<int16_t> mono = TestSineFrames(440, 22050, 2205, 0.5);
    const std::vector<int16_t> stereo = TestSineFrames(440, 22050, 2205, 0.5, 2);
    // A stereo wave and a mono Ogg file are neither MP3 nor mono wave, while a compressed mono
    // wave still counts as one. The text file shows that the name and the leading RIFF are not
    // enough.
    struct Case {
        const char* name;
        std::string image;
        bool mp3, monoWav;
    } cases[] = {
        {"mono.wav", TestWavImage(mono, 1, 22050), false, true},
        {"adpcm.wav", TestWavImage(mono, 1, 22050, 2), false, true},
        {"stereo.wav", TestWavImage(stereo, 2, 22050), false, false},
        {"mono.ogg", TestEncodeSound(mono, 1, 22050, ETestEncoding::kOggVorbis), false, false},
        {"mono.mp3", TestMp3Supported() ? TestEncodeSound(mono, 1, 22050, ETestEncoding::kMp3) : "", true,
         false},
        {"text.wav", "RIFF but not a wave", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty image marks the one case that the installed library may be unable to encode. It
        // is passed over, so the test still runs the rest.
        if (c.image.empty()) {
            std::cout << "[ SKIPPED  ] MP3: this libsndfile has no MPEG support\n";
            continue;
        }
        dir.WriteFile(c.name, c.image);
        CSonoSoundRequest request(c.name, kSonoChannel2d);
        EXPECT_EQ(request.GetSampleData()->IsMp3(), c.mp3);
        EXPECT_EQ(request.GetSampleData()->IsMonoWav(), c.monoWav);
    }
}

TEST_F(SonoSampleDataTest, ReportListsTheEntriesByKind) {
    const size_t size = WriteTone("a.wav");
    // Four requests make three entries, since a.wav is used twice. The report prints the users in
    // front of each name.
    CSonoSoundRequest a("a.wav", kSonoChannel2d);
    CSonoSoundRequest again("a.wav", kSonoChannel2d);
    CSonoSoundRequest c("c.wav", kSonoChannel3d);
    CSonoSoundRequest music("m.ogg", kSonoChannelStream);
    CBaseStringTextOutput report, sizes;
    manager.Report(report);
    manager.ReportSize(sizes);
    EXPECT_EQ(report.GetText(),
              "Number of Sample Datas: 3\n"
              "Number of Sample Data Users: 4\n\n\n\n" +
                  std::string(69, '_') +
                  "\n"
                  "2d Samples...(2)\n"
                  "    2 - a.wav\n"
                  "3d Samples...(1)\n"
                  "    1 - c.wav\n"
                  "Streams...(1)\n"
                  "    1 - m.ogg\n");
    // Only a.wav adds bytes: c.wav was not written and m.ogg is a stream.
    EXPECT_EQ(sizes.GetText(), "SampleDataSize: " + std::to_string(size) + "\n");
}

TEST_F(SonoSampleDataTest, ARequestStartsAndResetsToItsDefaults) {
    CSonoSoundRequest request("r.wav", kSonoChannel3d);
    // Used before the changes and again after Reset, so both are held to the same values.
    auto expectDefaults = [&] {
        EXPECT_EQ(request.GetMode(), kSonoPlayRestart);
        EXPECT_EQ(request.GetPosition()[0], 0.0f);
        EXPECT_EQ(request.GetPosition()[2], 0.0f);
        EXPECT_EQ(request.GetMaxDistance(), 5.0f);
        EXPECT_EQ(request.GetMinDistance(), 0.0f);
        EXPECT_EQ(request.GetVolume(), 1.0f);
        EXPECT_EQ(request.GetPan(), 0.5f);
        EXPECT_EQ(request.GetRate(), 1.0f);
        EXPECT_EQ(request.GetPriority(), kSonoPriorityNormal);
        EXPECT_EQ(request.GetGroups(), 0u);
        EXPECT_EQ(request.GetLoops(), 1);
    };
    expectDefaults();
    // Each value set here differs from its default, so that one forgotten by Reset makes a check
    // fail.
    request.SetMode(kSonoPlayOnce);
    request.SetPosition(1.0f, 2.0f, 3.0f);
    request.SetMaxDistance(50.0f);
    request.SetMinDistance(5.0f);
    request.SetVolume(0.3f);
    request.SetPan(0.0f);
    request.SetRate(2.0f);
    request.SetPriority(kSonoPriorityLowest);
    request.SetGroups(6);
    request.SetLoops(0);
    CSonoSampleData* data = request.GetSampleData();
    request.Reset();
    expectDefaults();
    // Reset restores the settings only. The request must keep its sample data, or it could not be
    // played again.
    EXPECT_EQ(request.GetSampleData(), data);
}

/*
 * Tests the file functions that the audio backend calls to open, seek, read and close files, first
 * directly and then through a real OpenAL backend with a sound stored in a pak. The number of open
 * files is the check for leaks: it must return to zero once the handles are closed or the backend
 * shuts down.
 */
#include <gtest/gtest.h>

#include "AudOpenAlBackend.h"
#include "BaseSingleton.h"
#include "FmtPakFile.h"
#include "FsPakFiles.h"
#include "SonoFileCallbacks.h"
#include "TestSoundFiles.h"
#include "TestTempDir.h"

namespace {

class SonoFileCallbacksTest : public testing::Test {
protected:
    // Runs before the members are destroyed, so the singletons go while the temporary directory
    // still exists, and an opened pak does not carry over into the next test.
    ~SonoFileCallbacksTest() override { CBaseSingleton::DestroyAll(); }

    TestTempDir dir;
    // Declared after `dir` because it is initialised from its path.
    TestScopedHome home{dir.Path()};
};

}  // namespace

TEST_F(SonoFileCallbacksTest, FailuresComeBackAsResultsNotExceptions) {
    dir.WriteFile("ten.bin", "0123456789");
    uint32_t handle = 77;
    EXPECT_EQ(SonoFileOpen("missing.wav", &handle), 0);
    // A failed open leaves the caller's handle untouched.
    EXPECT_EQ(handle, 77u);
    ASSERT_EQ(SonoFileOpen("ten.bin", &handle), 1);
    EXPECT_EQ(SonoOpenFileCount(), 1u);

    char buffer[16] = {};
    // The last argument chooses the origin: 0 the start, 1 the current position, 2 the end. In ten
    // bytes that gives 4, then 4 + 2 = 6, then 10 - 3 = 7.
    EXPECT_EQ(SonoFileSeek(handle, 4, 0), 4u);
    EXPECT_EQ(SonoFileSeek(handle, 2, 1), 6u);
    EXPECT_EQ(SonoFileSeek(handle, -3, 2), 7u);
    EXPECT_EQ(SonoFileRead(handle, buffer, 16), 3u);  // past the end: what was there
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(SonoFileRead(handle, buffer, 4), 0u);
    EXPECT_EQ(SonoFileRead(handle + 1000, buffer, 4), 0u);
    SonoFileClose(handle);
    EXPECT_EQ(SonoOpenFileCount(), 0u);
}

TEST_F(SonoFileCallbacksTest, AFileOnlyInAPakDecodes) {
    const std::string tone = TestWavImage(TestSineFrames(440, 22050, 2205, 0.5), 1, 22050);
    dir.WriteFile("sound.pak", FmtPakWriter().AddFile("sfx\\tone.wav", tone).Build());
    CFsPakFiles::GetInstance().OpenPakFile("sound.pak");

    CAudOpenAlBackend backend(CAudOpenAlBackend::EOutput::kLoopback);
    ASSERT_TRUE(backend.Startup());
    // Needed before ReadFile, since the sound exists only inside the pak.
    backend.SetFileCallbacks({SonoFileOpen, SonoFileClose, SonoFileSeek, SonoFileRead});
    ASSERT_TRUE(backend.OpenOutput(22050, 16, 2));
    uint32_t size = 0;
    void* image = backend.ReadFile("sfx/tone.wav", size);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(backend.GetFileType(image, size), kAudFileWavPcm);
    const AudSample sample = backend.AllocateSample();
    EXPECT_TRUE(backend.SetSampleImage(sample, image, size, false));
    int32_t total = 0, current = 0;
    backend.GetSampleMsPosition(sample, total, current);
    // 2205 frames at 22050 Hz last 100 ms.
    EXPECT_EQ(total, 100);

    const AudStream stream = backend.OpenStream("sfx/tone.wav");
    EXPECT_NE(stream, 0u);
    // Only the stream holds a file open; ReadFile has closed its own. Shutdown must then close the
    // stream's.
    EXPECT_EQ(SonoOpenFileCount(), 1u);
    backend.FreeFile(image);
    backend.Shutdown();
    EXPECT_EQ(SonoOpenFileCount(), 0u);
}

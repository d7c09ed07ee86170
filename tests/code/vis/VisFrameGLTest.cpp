#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BaseTimer.h"
#include "DspGLTestKit.h"
#include "DspTestDoubles.h"
#include "FsFileSystem.h"
#include "GdWorld.h"
#include "TestDdsFile.h"
#include "TestImageFile.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"
#include "VisFreeCameraController.h"
#include "VisMainTestKit.h"
#include "VisTestClock.h"

// The whole frame of the root on the GL device: an empty editor map seen by the iso camera.
namespace {

class VisFrameGLTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(glView.Open(kSize, kSize)); }
    void TearDown() override {
        root.reset();
        logic.reset();
        glView.Close();
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }
    static void Write(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Layer textures of one green colour and a transition texture that weighs every layer.
    void WriteTerrainTextures() {
        TestImage image;
        image.width = image.height = 8;
        for (int i = 0; i < 64; ++i) image.rgba.insert(image.rgba.end(), {60, 140, 50, 255});
        for (std::uint32_t j = 0; j < 32; ++j)
            Write("base/gfx/terrain/layer" + std::to_string(j) + ".tga", TestWriteTga(image, true));
        TestDdsDescription d;
        d.width = d.height = 4;
        d.format = TestDds::A8R8G8B8();
        Write("base/gfx/terrain/smooth_transition.dds",
                      TestWriteDds(d, std::string(TestDdsLevelSize(d.format, 4, 4), '\xff')));
    }
    static constexpr std::uint32_t kSize = 256;

    CTestLog log;
    TestMessageBoxRecorder boxes;
    VisWorldGuard guard;
    CVisTestClock clock;
    VisTestTrigger trigger;
    CTestGLView glView;
    std::unique_ptr<VisTestLogType> logic;
    std::unique_ptr<CVisMain> root;
};

float Brightness(std::uint32_t pixel) {
    const std::array<float, 4> c = DspTestUnpackColor(pixel);
    return c[0] + c[1] + c[2];
}

TEST_F(VisFrameGLTest, AnEmptyMapShowsTheTerrainBelowTheHorizonAndTheSkyAbove) {
    WriteTerrainTextures();
    logic = std::make_unique<VisTestLogType>(&trigger, true);
    CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
    for (std::uint32_t j = 0; j < 32; ++j) world.SetTerrainTexture(j, {"layer" + std::to_string(j), j});
    root = std::make_unique<CVisMain>(logic.get(), nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(boxes.Requests().empty());
    glView.view->End();
    // Above the map's south edge, looking over it and slightly down: ground below the horizon, sky above.
    CVisFreeCameraController camera(glView.view, "Free", {179.2f, 12.0f, 20.0f});
    camera.SetAngles(-0.2f, 3.1415927f, 0.0f);
    CVisTime::GetInstance()->SetTime(0.5f);
    for (int frame = 0; frame < 3; ++frame) {
        camera.Update();
        root->PrepareFrame(camera);
        root->Render(camera, 1);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<std::uint32_t> pixels = glView.ReadPixels();
    std::uint32_t terrainBelow = 0, skyAbove = 0;
    for (std::uint32_t y = 0; y < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const std::array<float, 4> c = DspTestUnpackColor(pixels[y * kSize + x]);
            if (y >= kSize * 3 / 4 && c[0] + c[1] + c[2] > 0.02f) ++terrainBelow;
            // The sky dome's colour: bluish daylight.
            if (y < kSize / 4 && c[0] + c[1] + c[2] > 0.5f && c[2] >= c[0]) ++skyAbove;
        }
    EXPECT_GT(terrainBelow, 0u);
    EXPECT_GT(skyAbove, kSize * kSize / 4 * 9 / 10);
    EXPECT_EQ(root->GetFullUploadCountdown(), 0);
}

}  // namespace

/*
 * Drives the impostor capture from a path and a size to the finished picture files, checking both
 * what it asks of its services and what it leaves on disk. The fixture supplies those services as
 * lambdas: the render one logs the request, paints a picture and saves it under the requested
 * name, from where the capture loads it again. The global occlusion switch is shared state: it
 * must be off while passes render and on again when Run returns. The display has to exist before
 * the texture service is fetched, and is destroyed after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "BaseRandom.h"
#include "DspFormats.h"
#include "DspGLTestKit.h"
#include "EdImpostorCapture.h"
#include "EdImpostorPixels.h"
#include "TestTempDir.h"
#include "TrnDisplay.h"

// The whole capture on the texture service of a real device, with a renderer that paints a known picture per
// pass kind instead of the world: a lit square in the middle of a black background.
namespace {

// Render draws its square at the fixed pixels 16 to 47, which is the middle only of a 64 pixel
// picture.
constexpr std::uint32_t kSize = 64;

struct SHeader {
    std::uint32_t width = 0, height = 0, bits = 0;
    bool exists = false;
};

// Width, height and bits per pixel from a Targa header.
SHeader ReadTgaHeader(const std::filesystem::path& file) {
    SHeader h;
    std::ifstream in(file, std::ios::binary);
    unsigned char header[18] = {};
    // A missing file and one shorter than the 18 byte header both come back with exists false and
    // zero sizes, so tests can use this to check that a file was not written.
    if (!in.read(reinterpret_cast<char*>(header), 18)) return h;
    h.exists = true;
    // Sizes are stored low byte first: 0x2C, 0x01 gives 44 + 256 = 300. The buffer is unsigned
    // because a plain char of 0x80 or more could turn negative and spoil the sum.
    h.width = header[12] | (header[13] << 8);
    h.height = header[14] | (header[15] << 8);
    h.bits = header[16];
    return h;
}

class EdImpostorCaptureGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DspTestCreateGlDisplay(0));
        textures = DspGetTextures();
        ASSERT_NE(textures, nullptr);
        // Points the system's temporary folder into the test's own one. The folder must exist
        // before a capture runs, since std::filesystem::temp_directory_path fails on a path that
        // is no directory.
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        std::filesystem::create_directories(dir / "tmp");
        std::filesystem::create_directories(dir / "addon1/gfx/common");
    }
    void TearDown() override {
        DestroyDisplay();
        unsetenv("TMPDIR");
    }

    // Paints the pass the request asks for: colour (0x20) a grey-blue square, lighting (0x40) the square lit by
    // max(0, d·(0, 0, −1)), depth (0x80) a ramp of red bytes 100 … 131 over the square; 255 outside.
    void Render(const CVisMain::SScreenshotRequest& request) {
        renders.push_back(request);
        // One render with occlusion on turns this false for the rest of the test. With no renders
        // it stays true, so it means something only next to a check of the render count.
        occlusionOffDuringRender = occlusionOffDuringRender && CTrnDisplay::IsGlobalOcclusionOff();
        const std::int32_t handle = textures->CreatePixelBuffer(request.width, request.height, DSP_FMT_A8R8G8B8);
        auto* p = static_cast<std::uint8_t*>(textures->LockPixelBuffer(handle, DSP_LOCK_WRITE));
        // A light along (0, 0, −1) gives 1 and paints the same bytes as the colour pass; the first
        // table direction (0, −1, 0) gives 0 and a black square.
        const float lit = std::max(0.0f, -request.light[2]);
        for (std::uint32_t y = 0; y < request.height; ++y)
            for (std::uint32_t x = 0; x < request.width; ++x) {
                std::uint8_t* px = p + (y * request.width + x) * 4;
                const bool inside = x >= 16 && x < 48 && y >= 16 && y < 48;
                std::uint8_t b = 0, g = 0, r = 0;
                // Depth is tested first because it alone paints outside the square: 255 there
                // marks background, where the other passes leave black.
                if (request.options & 0x80) {
                    b = g = r = inside ? std::uint8_t(100 + (x - 16)) : 255;
                } else if (inside && (request.options & 0x20)) {
                    b = 200, g = 100, r = 50;
                } else if (inside && (request.options & 0x40)) {
                    b = std::uint8_t(200 * lit), g = std::uint8_t(100 * lit), r = std::uint8_t(50 * lit);
                }
                px[0] = b, px[1] = g, px[2] = r, px[3] = 255;
            }
        textures->UnlockPixelBuffer(handle);
        // The file is the only way the picture reaches the capture; a renderer that skips this
        // step makes the next load fail.
        textures->SavePixelBufferToFile(handle, request.fileName, DSP_IFF_TGA);
        textures->ReleasePixelBuffer(handle);
    }

    CEdImpostorCapture MakeCapture() {
        CEdImpostorCapture::SServices services;
        services.textures = textures;
        // The lambdas hold the fixture's this pointer, so a capture made here must not outlive the
        // test.
        services.render = [this](const CVisMain::SScreenshotRequest& r) { Render(r); };
        services.updateTerrainLighting = [this] {
            terrainUpdates.push_back(CTrnDisplay::IsGlobalOcclusionOff());
        };
        services.applyEnvironment = [this] { ++environments; };
        return CEdImpostorCapture(std::move(services));
    }

    TestTempDir dir;
    CDspBaseTextures* textures = nullptr;
    std::vector<CVisMain::SScreenshotRequest> renders;
    std::vector<bool> terrainUpdates;
    int environments = 0;
    bool occlusionOffDuringRender = true;
};

// 44 passes are one for colour, 42 for the light directions and one for depth, in that order:
// index 0, indexes 1 to 42 and index 43.
TEST_F(EdImpostorCaptureGLTest, WritesBothTexturesFromFortyFourPasses) {
    const std::string base = (dir / "addon1/gfx/common/acc").string();
    CVisMain::SScreenshotRequest common;
    common.displayOptions.features = 0xFF;
    MakeCapture().Run(kSize, kSize, base + "_sh4.tga", common, CMatMatrix33());

    ASSERT_EQ(renders.size(), 44u);
    EXPECT_TRUE(occlusionOffDuringRender);
    EXPECT_FALSE(CTrnDisplay::IsGlobalOcclusionOff());
    // The terrain lighting is updated twice, first with occlusion already off for the passes and
    // then after it is back on.
    EXPECT_EQ(terrainUpdates, (std::vector<bool>{true, false}));
    EXPECT_EQ(environments, 1);
    // The request: Targa, options with shadows and quality on and fog off, distance 3000, flags per pass.
    for (const auto& r : renders) {
        EXPECT_EQ(r.fileFormat, unsigned(DSP_IFF_TGA));
        // From 0xFF the bits 0x72 are cleared and 0x200 is added: 0x8D + 0x200 = 0x28D.
        EXPECT_EQ(r.displayOptions.features, 0x28Du);
        EXPECT_EQ(r.filterDistance, 3000.0f);
        EXPECT_EQ(r.options & 0x1F, 0x0Fu);
    }
    EXPECT_EQ(renders[0].fileName, base + "_color_depth.tga");
    EXPECT_EQ(renders[0].options, 0x2Fu);
    EXPECT_FLOAT_EQ(renders[0].light[0], 0.57735f);
    EXPECT_EQ(renders[0].light[3], 0.0f);
    EXPECT_EQ(renders[0].light[6], 1.0f);
    EXPECT_EQ(renders[1].options, 0x4Fu);
    EXPECT_EQ(renders[1].light[1], -1.0f);  // the first table direction, identity camera
    EXPECT_EQ(renders[1].light[3], 1.0f);
    EXPECT_EQ(renders[1].light[9], 0.0f);
    EXPECT_EQ(renders[43].options, 0x8Fu);
    // The depth pass reuses the file of the first lighting pass, so that picture must have been
    // read before it is overwritten.
    EXPECT_EQ(renders[43].fileName, renders[1].fileName);
    EXPECT_NE(renders[1].fileName.find(".tga"), std::string::npos);

    for (const char* suffix : {"_color_depth.tga", "_sh4.tga"}) {
        const SHeader h = ReadTgaHeader(base + suffix);
        EXPECT_TRUE(h.exists) << suffix;
        EXPECT_EQ(h.width, kSize);
        EXPECT_EQ(h.height, kSize);
        EXPECT_EQ(h.bits, 32u);
    }

    // Read back through the decoder: the depth ramp stretched to 0 … 254 in alpha, border and far background 255,
    // background next to the square filled with the square's colour.
    const std::int32_t colour = textures->LoadPixelBuffer(base + "_color_depth.tga");
    ASSERT_GE(colour, 0);
    const auto* c = static_cast<const std::uint8_t*>(textures->LockPixelBuffer(colour, DSP_LOCK_READ));
    ASSERT_NE(c, nullptr);
    auto at = [c](std::uint32_t x, std::uint32_t y) { return c + (y * kSize + x) * 4; };
    // The ramp runs from 100 at x = 16 to 131 at x = 47, so its ends land on 0 and 254; 255 stays
    // reserved for background.
    EXPECT_EQ(at(16, 20)[3], 0);
    EXPECT_EQ(at(47, 20)[3], 254);
    EXPECT_EQ(at(16, 20)[0], 200);
    // Pixel 10 is 6 away from the square and gets filled, while (2, 2) is 14 away and does not, so
    // the fill radius for 64 must lie between 6 and 13.
    EXPECT_EQ(at(10, 20)[3], 255);
    EXPECT_EQ(at(10, 20)[0], 200);
    EXPECT_EQ(at(10, 20)[2], 50);
    EXPECT_EQ(at(2, 2)[0], 0);  // nothing drawn within its window
    for (std::uint32_t i = 0; i < kSize; ++i) {
        EXPECT_EQ(at(i, 0)[3], 255);
        EXPECT_EQ(at(0, i)[3], 255);
        EXPECT_EQ(at(i, kSize - 1)[3], 255);
        EXPECT_EQ(at(kSize - 1, i)[3], 255);
    }
    textures->UnlockPixelBuffer(colour);
    textures->ReleasePixelBuffer(colour);
}

// Even without a pass to render, the occlusion switch, both terrain updates and the environment
// call run as in a full capture.
TEST_F(EdImpostorCaptureGLTest, EmptyPathRendersNothingButCleansUp) {
    MakeCapture().Run(kSize, kSize, "", CVisMain::SScreenshotRequest(), CMatMatrix33());
    EXPECT_TRUE(renders.empty());
    EXPECT_EQ(terrainUpdates, (std::vector<bool>{true, false}));
    EXPECT_EQ(environments, 1);
    EXPECT_FALSE(CTrnDisplay::IsGlobalOcclusionOff());
    EXPECT_TRUE(std::filesystem::is_empty(dir / "addon1/gfx/common"));
}

TEST_F(EdImpostorCaptureGLTest, AMissingPictureEndsThePassesAndKeepsWhatWasWritten) {
    // A renderer that writes only the colour pass: the first lighting picture cannot be loaded.
    const std::string base = (dir / "addon1/gfx/common/half").string();
    CEdImpostorCapture::SServices services;
    services.textures = textures;
    int count = 0;
    services.render = [&](const CVisMain::SScreenshotRequest& r) {
        // The second call returns without writing a file, so loading fails and Run stops at a
        // count of 2. The colour picture survives because its pass is rendered straight to its
        // final name.
        if (count++ == 0) Render(r);
    };
    services.updateTerrainLighting = [this] { terrainUpdates.push_back(CTrnDisplay::IsGlobalOcclusionOff()); };
    CEdImpostorCapture(std::move(services)).Run(kSize, kSize, base, CVisMain::SScreenshotRequest(), CMatMatrix33());
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(ReadTgaHeader(base + "_color_depth.tga").exists);
    EXPECT_FALSE(ReadTgaHeader(base + "_sh4.tga").exists);
    EXPECT_EQ(terrainUpdates, (std::vector<bool>{true, false}));
    EXPECT_FALSE(CTrnDisplay::IsGlobalOcclusionOff());
}

TEST_F(EdImpostorCaptureGLTest, LightDirectionsFollowTheCameraRotation) {
    CMatMatrix33 turn;
    turn.SetRotation(1, 1.5707964f);
    MakeCapture().Run(kSize, kSize, (dir / "addon1/gfx/common/turn").string(), CVisMain::SScreenshotRequest(), turn);
    ASSERT_EQ(renders.size(), 44u);
    // Index 0 is the colour pass, hence the offset of one. Each table direction is expected as the
    // sum of the matrix rows weighted by its x, y and z.
    for (std::size_t i = 0; i < 42; ++i) {
        const CMatVector3 e = EdImpostor::Directions()[i];
        const CMatVector3 expect = turn.GetRow(0) * e.x + turn.GetRow(1) * e.y + turn.GetRow(2) * e.z;
        EXPECT_NEAR(renders[1 + i].light[0], expect.x, 1e-5f) << i;
        EXPECT_NEAR(renders[1 + i].light[2], expect.z, 1e-5f) << i;
    }
}

}  // namespace

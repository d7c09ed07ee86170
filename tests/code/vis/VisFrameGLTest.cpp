#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "BaseTimer.h"
#include "DrwAtmosphere.h"
#include "DrwMeshNode.h"
#include "DrwSkyRadianceTable.h"
#include "DspGLTestKit.h"
#include "DspTestBoxMesh.h"
#include "DspTestDoubles.h"
#include "FmtDdsFile.h"
#include "FmtImageFile.h"
#include "FsFileSystem.h"
#include "GdEntityArea.h"
#include "GdEntityZone.h"
#include "GdWorld.h"
#include "GeoAABox.h"
#include "IDrwScene.h"
#include "SceDAQ.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"
#include "VisFreeCameraController.h"
#include "VisIsoCameraController.h"
#include "VisMainTestKit.h"
#include "VisTestClock.h"

// The whole frame of the root on the GL device: an empty editor map seen by the iso camera.
namespace {

class VisFrameGLTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(glView.Open(kSize, kSize)); }
    void TearDown() override {
        camera.reset();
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
    // Layer textures of one green colour and, beside them as in a data root, a transition texture that weighs
    // the first layer of each triple alone.
    void WriteTerrainTextures() {
        FmtImage image;
        image.width = image.height = 8;
        for (int i = 0; i < 64; ++i) image.rgba.insert(image.rgba.end(), {kGround[0], kGround[1], kGround[2], 255});
        for (std::uint32_t j = 0; j < 32; ++j)
            Write("base/gfx/terrain/layer" + std::to_string(j) + ".tga", FmtWriteTga(image, true));
        FmtDdsDescription d;
        d.width = d.height = 4;
        d.format = FmtDds::A8R8G8B8();
        std::string red;
        for (int i = 0; i < 16; ++i) red += std::string("\x00\x00\xff\xff", 4);  // B, G, R, A
        Write("base/gfx/terrain/smooth_transition.dds", FmtWriteDds(d, red));
    }
    // The empty map's root, drawn for three frames at noon by a camera above the south edge looking over the map
    // and slightly down: ground below the horizon, sky above.
    std::vector<std::uint32_t> DrawEmptyMap(float yaw = 3.1415927f, const std::function<void()>& place = {}) {
        return DrawMap(
            256, 256,
            [&] {
                const CMatVector3 eye(179.2f, 12.0f, 20.0f);
                auto freeCamera = std::make_unique<CVisFreeCameraController>(glView.view, "Free", eye);
                freeCamera->SetAngles(-0.2f, yaw, 0.0f);
                return freeCamera;
            },
            place);
    }
    // A map of the size, drawn at the day time (a fraction of the day) by the camera the function makes once
    // the root exists. `place` adds entities to the new root's world before the first frame.
    std::vector<std::uint32_t> DrawMap(
        std::uint32_t width, std::uint32_t height,
        const std::function<std::unique_ptr<CVisLookAtCameraController>()>& makeCamera,
        const std::function<void()>& place = {}, float dayTime = 0.5f) {
        WriteTerrainTextures();
        logic = std::make_unique<VisTestLogType>(&trigger, true, width, height);
        CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
        for (std::uint32_t j = 0; j < 32; ++j) world.SetTerrainTexture(j, {"layer" + std::to_string(j), j});
        root = std::make_unique<CVisMain>(logic.get(), nullptr, nullptr, nullptr, nullptr);
        if (place) place();
        EXPECT_TRUE(boxes.Requests().empty());
        glView.view->End();
        camera = makeCamera();
        CVisTime::GetInstance()->SetTime(dayTime);
        for (int frame = 0; frame < 3; ++frame) {
            camera->Update();
            root->PrepareFrame(*camera);
            root->Render(*camera, 1);
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return glView.ReadPixels();
    }
    static constexpr std::uint8_t kGround[3] = {60, 140, 50};
    static constexpr std::uint32_t kSize = 256;

    CTestLog log;
    TestMessageBoxRecorder boxes;
    VisWorldGuard guard;
    CVisTestClock clock;
    VisTestTrigger trigger;
    CTestGLView glView;
    std::unique_ptr<VisTestLogType> logic;
    std::unique_ptr<CVisMain> root;
    std::unique_ptr<CVisLookAtCameraController> camera;
};

constexpr std::uint32_t kShadowMaps = 0x04;

TEST_F(VisFrameGLTest, AnEmptyMapShowsTheTerrainBelowTheHorizonAndTheSkyAbove) {
    const std::vector<std::uint32_t> pixels = DrawEmptyMap();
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

// The fog cube's faces, the luminance copy and a settled sky's tables are kept while what they read is the
// same. Along a camera path (still, turning in place, moving, the sun moved, still again) every frame's picture
// is the same byte for byte as with everything drawn and a sky table begun in every frame. The path starts
// without automatic exposure, whose adaptation changes the sky's brightness in every frame, and ends with it,
// which measures every third frame.
TEST_F(VisFrameGLTest, KeptFacesAndLuminanceGiveTheSamePicturesAsRedrawing) {
    constexpr std::uint32_t kAutoExposure = 0x80;
    constexpr int kFrames = 36, kExposureFrom = 24;
    WriteTerrainTextures();
    struct SRun {
        std::vector<std::vector<std::uint32_t>> pictures;
        std::uint32_t fogFaces = 0, copies = 0, skyTablesKept = 0;
    };
    auto exposure = [](bool on) {
        CDspDisplayParameters parameters = DspGetDisplay()->GetDisplayParameters();
        parameters.features = on ? parameters.features | kAutoExposure : parameters.features & ~kAutoExposure;
        DspGetDisplay()->ValidateDisplayParameters(parameters);
        ASSERT_EQ(DspGetDisplay()->GetDisplayParameters().features & kAutoExposure, on ? kAutoExposure : 0u);
    };
    auto run = [&](bool reuse, std::uint64_t tickStep, int frames) {
        SRun out;
        camera.reset();
        root.reset();
        logic.reset();
        logic = std::make_unique<VisTestLogType>(&trigger, true, 256, 256);
        CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
        for (std::uint32_t j = 0; j < 32; ++j) world.SetTerrainTexture(j, {"layer" + std::to_string(j), j});
        root = std::make_unique<CVisMain>(logic.get(), nullptr, nullptr, nullptr, nullptr);
        glView.view->End();
        root->SetPassReuse(reuse);
        // Ticks that do not depend on the machine: the same tables in both runs.
        root->GetAtmosphere()->GetSkyTable().SetTickSource(
            [tickStep, now = std::uint64_t(0)]() mutable { return now += tickStep; });
        root->SetPassTrace([&out](const std::string& step) {
            out.fogFaces += step == "fog environment face";
            out.copies += step == "luminance copy";
        });
        auto freeCamera = std::make_unique<CVisFreeCameraController>(glView.view, "Free", CMatVector3(120, 12, 40));
        CVisFreeCameraController& path = *freeCamera;
        camera = std::move(freeCamera);
        CVisTime::GetInstance()->SetTime(0.5f);
        exposure(false);
        for (int frame = 0; frame < frames; ++frame) {
            if (frame == 18) CVisTime::GetInstance()->SetTime(0.35f);
            if (frame == kExposureFrom) exposure(true);
            const float turn = 0.05f * float(std::clamp(frame - 6, 0, 6));
            path.SetAngles(-0.2f, 3.0f + turn, 0.0f);
            const float move = 2.0f * float(std::clamp(frame - 12, 0, 6));
            path.SetPosition(CMatVector3(120.0f + move, 12.0f, 40.0f));
            // A frame that resets the atmosphere begins three tables (the slot comes round again) and leaves one
            // running, which the next frame finishes without beginning another.
            const CDrwSkyRadianceTable& table = root->GetAtmosphere()->GetSkyTable();
            const bool mayBegin = root->GetFullUploadCountdown() != 1 && !table.IsRunning();
            const std::uint32_t slot = table.GetSlot();
            camera->Update();
            root->PrepareFrame(*camera);
            root->Render(*camera, 1);
            out.pictures.push_back(glView.ReadPixels());
            out.skyTablesKept += mayBegin && table.GetSlot() == slot;
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        root->SetPassTrace({});
        return out;
    };
    // The whole sky table in every frame's step.
    const SRun kept = run(true, 0, kFrames);
    const SRun drawn = run(false, 0, kFrames);
    ASSERT_EQ(kept.pictures.size(), drawn.pictures.size());
    for (std::size_t frame = 0; frame < kept.pictures.size(); ++frame)
        EXPECT_TRUE(kept.pictures[frame] == drawn.pictures[frame]) << "frame " << frame;
    EXPECT_EQ(drawn.fogFaces, 6u * kFrames);
    // Redrawing begins a sky table in every frame; keeping begins none while the sky stays settled.
    EXPECT_EQ(drawn.skyTablesKept, 0u);
    EXPECT_GE(kept.skyTablesKept, 12u);
    // Kept at least once the sky has settled while still and while turning, before and after the sun's move.
    EXPECT_LE(kept.fogFaces, 6u * (kFrames - 10));
    EXPECT_EQ(drawn.copies, std::uint32_t(kFrames - kExposureFrom));
    EXPECT_LE(kept.copies, drawn.copies / 3 + 1);

    // A table over about four frames, up to the sun's move. Redrawing then shows a blend of two equal tables by
    // a progress below 1, whose rounding may move a channel by one level; keeping shows the newest table whole.
    // (After a change the two differ by more: a settled sky begins the new table at once, redrawing when the
    // running one ends.)
    constexpr int kStillFrames = 18;
    const SRun keptSlow = run(true, 70000, kStillFrames);
    const SRun drawnSlow = run(false, 70000, kStillFrames);
    int largest = 0;
    for (int frame = 0; frame < kStillFrames; ++frame)
        for (std::size_t i = 0; i < keptSlow.pictures[frame].size(); ++i)
            for (int shift = 0; shift < 32; shift += 8) {
                const int a = int(keptSlow.pictures[frame][i] >> shift & 0xFF);
                const int b = int(drawnSlow.pictures[frame][i] >> shift & 0xFF);
                largest = std::max(largest, std::abs(a - b));
            }
    EXPECT_LE(largest, 1);
    EXPECT_EQ(drawnSlow.skyTablesKept, 0u);
    EXPECT_GT(keptSlow.skyTablesKept, 0u);
}

// Maps larger than 256 cells draw whole: the editor's iso camera aimed at the middle, where four of the
// terrain's 128-cell roots meet, sees ground in every quarter of its view.
class VisFrameLargeMapGLTest : public VisFrameGLTest,
                               public ::testing::WithParamInterface<std::pair<std::uint32_t, std::uint32_t>> {};

TEST_P(VisFrameLargeMapGLTest, TheIsoCameraOverTheMiddleSeesGroundInEveryQuarter) {
    const auto [width, height] = GetParam();
    const CMatVector3 middle(width * CGdWorld::kCellSize * 0.5f, 0.0f, height * CGdWorld::kCellSize * 0.5f);
    const std::vector<std::uint32_t> pixels = DrawMap(width, height, [&] {
        auto iso = std::make_unique<CVisIsoCameraController>(glView.view, "Iso", middle);
        // The start is only the eye: the target stays at the map's corner until set.
        iso->SetTarget(middle);
        CBaseTimer& timer = CBaseTimer::GetInstance();
        timer.SetFixedDelta(0.04f);
        for (int i = 0; i < 100; ++i) {
            timer.Update();
            iso->Update();
        }
        timer.ClearFixedDelta();
        return iso;
    });
    std::uint32_t ground[2][2] = {};
    for (std::uint32_t y = 0; y < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const std::array<float, 4> c = DspTestUnpackColor(pixels[y * kSize + x]);
            if (c[1] > c[0] && c[1] > c[2]) ++ground[y * 2 / kSize][x * 2 / kSize];
        }
    for (const auto& row : ground)
        for (std::uint32_t count : row) EXPECT_GT(count, kSize * kSize / 4 * 3 / 4);  // the far edge is fogged
}

INSTANTIATE_TEST_SUITE_P(Sizes, VisFrameLargeMapGLTest,
                         ::testing::Values(std::pair{512u, 512u}, std::pair{1024u, 512u}));

// The flat ground near the camera (the lowest quarter of the view, too near for fog) shows the layer colour under
// the atmosphere's sun and ambient light, every pixel alike, and the fog farther off has no streaks, whether the
// display draws shadow maps or not.
class VisFrameLitGroundGLTest : public VisFrameGLTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(VisFrameLitGroundGLTest, NearGroundIsTheLitLayerColour) {
    CDspBaseMainDX9* display = CDspBaseMainDX9::GetInstance();
    CDspDisplayParameters parameters = display->GetDisplayParameters();
    parameters.features = (parameters.features & ~kShadowMaps) | GetParam();
    display->ValidateDisplayParameters(parameters);
    ASSERT_EQ(display->GetDisplayParameters().features & kShadowMaps, GetParam());

    const std::vector<std::uint32_t> pixels = DrawEmptyMap();
    const CDrwAtmosphere* atmosphere = root->GetAtmosphere();
    ASSERT_NE(atmosphere, nullptr);
    const CMatVector3 L = atmosphere->GetLightDirection();
    const CMatVector3 S = atmosphere->GetDirectLightColour();
    const CMatVector3 A = atmosphere->GetAmbientLight();
    ASSERT_GT(L.y, 0.5f);
    const bool linear = display->GetColorSpace() == 2050;
    const float* s = &S.x;
    const float* a = &A.x;
    std::array<float, 3> expected{};
    for (int c = 0; c < 3; ++c) {
        const float sun = linear ? s[c] : std::sqrt(s[c]);
        const float ambient = linear ? a[c] : std::sqrt(a[c]);
        expected[c] = TestSrgbEncode(TestSrgbDecode(kGround[c] / 255.0f) * (ambient + sun * L.y));
    }
    std::uint32_t off = 0;
    std::array<float, 4> first{};
    for (std::uint32_t y = kSize * 3 / 4; y < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const std::array<float, 4> p = DspTestUnpackColor(pixels[y * kSize + x]);
            bool near = true;
            for (int c = 0; c < 3; ++c) near = near && std::abs(p[c] - expected[c]) <= 6.0f / 255.0f;
            if (!near && off++ == 0) first = p;
        }
    // Farther off the fog tints the ground smoothly: neighbouring rows differ only a little.
    float step = 0.0f;
    for (std::uint32_t y = kSize / 2; y + 1 < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const std::array<float, 4> p = DspTestUnpackColor(pixels[y * kSize + x]);
            const std::array<float, 4> q = DspTestUnpackColor(pixels[(y + 1) * kSize + x]);
            for (int c = 0; c < 3; ++c) step = std::max(step, std::abs(p[c] - q[c]));
        }
    EXPECT_LE(step, 3.0f / 255.0f);
    EXPECT_EQ(off, 0u) << "first off pixel " << first[0] * 255 << " " << first[1] * 255 << " " << first[2] * 255
                       << ", expected " << expected[0] * 255 << " " << expected[1] * 255 << " " << expected[2] * 255;
}

INSTANTIATE_TEST_SUITE_P(ShadowMaps, VisFrameLitGroundGLTest, ::testing::Values(0u, kShadowMaps));

// The editor's zone wires have no normals to light: a white rectangle and sphere and their red pick balls in
// front of the camera show their own colours on the green ground.
TEST_F(VisFrameGLTest, ZoneWiresAndTheirPickBallsShowTheirOwnColours) {
    const std::vector<std::uint32_t> pixels = DrawEmptyMap(3.1415927f, [] {
        CreateScriptZone(CMatVector3(182.0f, 0.0f, 42.0f), CGeoAABox(0, 0, 0, 10, 2, 8));
        CreateNoBuildArea(CMatVector3(174.0f, 0.0f, 36.0f), 4.0f);
    });
    std::uint32_t white = 0, red = 0;
    for (std::uint32_t y = kSize / 2; y < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const std::array<float, 4> p = DspTestUnpackColor(pixels[y * kSize + x]);
            white += std::min({p[0], p[1], p[2]}) >= 0.85f ? 1 : 0;
            red += p[0] - std::max(p[1], p[2]) >= 0.2f ? 1 : 0;
        }
    // About 160 wire and 17 ball pixels; none while the wires were lit.
    EXPECT_GE(white, 80u);
    EXPECT_GE(red, 8u);
}

// A shot of 2 × 2 tiles is the view's picture at eight times the size: each 8 × 8 block of the file averages to
// the view's pixel, so the tiles are neither swapped nor upside down. The view looks along the map's south edge
// so that its left and right halves differ.
TEST_F(VisFrameGLTest, ATiledShotIsTheViewsPictureAtAHigherResolution) {
    const std::vector<std::uint32_t> pixels = DrawEmptyMap(3.1415927f - 1.2f);
    TestTempDir dir;
    const std::string path = (dir / "shot.png").string();
    root->TakeScreenshotNamed(*camera, path, 2048, 2048);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    FmtImage shot;
    ASSERT_TRUE(FmtReadPng(dir.ReadFile("shot.png"), shot));
    ASSERT_EQ(shot.width, 2048u);
    ASSERT_EQ(shot.height, 2048u);
    std::uint32_t close = 0, leftTerrain = 0, rightTerrain = 0;
    for (std::uint32_t y = 0; y < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x) {
            float mean[3] = {0.0f, 0.0f, 0.0f};
            for (std::uint32_t j = 0; j < 8; ++j)
                for (std::uint32_t i = 0; i < 8; ++i)
                    for (int c = 0; c < 3; ++c)
                        mean[c] += shot.rgba[((y * 8 + j) * 2048 + x * 8 + i) * 4 + c] / (255.0f * 64.0f);
            const std::array<float, 4> p = DspTestUnpackColor(pixels[y * kSize + x]);
            bool near = true;
            for (int c = 0; c < 3; ++c) near = near && std::abs(mean[c] - p[c]) <= 12.0f / 255.0f;
            close += near ? 1 : 0;
            const bool terrain = p[1] > p[2] && p[1] > p[0];
            if (terrain) ++(x < kSize / 2 ? leftTerrain : rightTerrain);
        }
    EXPECT_GE(close, kSize * kSize * 95 / 100);
    EXPECT_NE(leftTerrain, rightTerrain);
}

// A depth shot of the same view without the sky: the empty top is 255; the ground runs from the nearest byte 0
// at the bottom row towards 254 at the horizon, growing row by row upwards.
TEST_F(VisFrameGLTest, ADepthShotHoldsTheEyeDistanceOfEachPixel) {
    DrawEmptyMap();
    TestTempDir dir;
    CVisMain::SScreenshotRequest request;
    request.camera = camera.get();
    request.fileName = (dir / "depth.tga").string();
    request.width = request.height = kSize;
    request.fileFormat = 2;
    request.options = CVisMain::SHOT_DEPTH | CVisMain::SHOT_PASS_SWITCHES;
    request.passSwitches[2] &= ~0x07u;  // sky, clouds and sky dome
    root->TakeScreenshot(request);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    FmtImage shot;
    ASSERT_TRUE(FmtReadTga(dir.ReadFile("depth.tga"), shot));
    ASSERT_EQ(shot.width, kSize);
    auto at = [&](std::uint32_t x, std::uint32_t y) { return shot.rgba[(y * kSize + x) * 4]; };
    std::uint8_t least = 255, most = 0;
    for (std::uint32_t x = 0; x < kSize; ++x) {
        EXPECT_EQ(at(x, 0), 255) << x;
        EXPECT_EQ(at(x, 0), shot.rgba[x * 4 + 1]);
        for (std::uint32_t y = kSize - 1; y > 0 && at(x, y - 1) != 255; --y) EXPECT_GE(at(x, y - 1), at(x, y));
        for (std::uint32_t y = 0; y < kSize; ++y)
            if (at(x, y) != 255) least = std::min(least, at(x, y)), most = std::max(most, at(x, y));
    }
    EXPECT_EQ(least, 0);
    EXPECT_EQ(most, 254);
    EXPECT_EQ(at(kSize / 2, kSize - 1), 0);
}

// A box on flat ground casts its shadow from its foot away from the morning sun. Each receiver pixel is
// darkened exactly when the ray from its point towards the sun meets the box; pixels within a shadow-map
// texel or two of the shadow's edge are not judged. The camera looks over the ground at a slant, so the
// shadow map's projection is the warped one. The receiver is the terrain or a plate of the standard material
// (with object shadows on), each with the one-tap and the irregular filter. With the display's shadow switch
// off (the editor's Disable Shadow) nothing is darkened.
struct SVisShadowCase {
    bool plate;
    std::int32_t filter;
    bool shadows = true;
};

class VisFrameShadowGLTest : public VisFrameGLTest, public ::testing::WithParamInterface<SVisShadowCase> {};

TEST_P(VisFrameShadowGLTest, ABoxCastsItsShadowFromItsFootAwayFromTheSun) {
    const SVisShadowCase c = GetParam();
    constexpr std::uint32_t kObjectShadows = 0x08;
    std::unique_ptr<CDspStdTexture> white = TestTexelTexture({1, 1, 1, 1});
    std::unique_ptr<CDspMaterial> material = TestStdMaterial(white.get());
    ASSERT_NE(material, nullptr);
    // The plate's top is the receiver's height; the box stands on it.
    const float top = c.plate ? 0.05f : 0.0f;
    const CMatVector3 centre(128.0f, top + 3.0f, 128.0f), half(2.0f, 3.0f, 2.0f);
    const CGeoAABox box(centre - half, centre + half);
    const CGeoAABox plateBox(centre.x - 12.0f, 0.0f, centre.z - 12.0f, centre.x + 12.0f, top,
                             centre.z + 12.0f);
    CDspStdMesh boxMesh(24, 36, 0), plateMesh(24, 36, 0);
    ASSERT_NO_FATAL_FAILURE(TestFillFaces(boxMesh, TestBoxFaces(centre, half)));
    ASSERT_NO_FATAL_FAILURE(
        TestFillFaces(plateMesh, TestBoxFaces(plateBox.GetCenter(), (plateBox.max - plateBox.min) * 0.5f)));
    boxMesh.SetBox(box);
    plateMesh.SetBox(plateBox);
    const std::vector<std::uint32_t> pixels = DrawMap(
        256, 256,
        [&] {
            auto freeCamera = std::make_unique<CVisFreeCameraController>(
                glView.view, "Free", CMatVector3(centre.x, 0.0f, centre.z));
            freeCamera->SetAngles(-0.45f, 2.5f, 0.0f);
            return freeCamera;
        },
        [&] {
            CDspDisplayParameters parameters = DspGetDisplay()->GetDisplayParameters();
            parameters.shadowMapQuality = c.filter;
            if (c.plate) parameters.features |= kObjectShadows;
            if (!c.shadows) parameters.features &= ~kShadowMaps;
            DspGetDisplay()->ValidateDisplayParameters(parameters);
            // The scene deletes its root nodes.
            IDrwScene* scene = root->GetScene();
            auto* caster = new CDrwMeshNode(&boxMesh, nullptr, material.get(), scene);
            caster->UpdateVolumes();
            scene->GetDAQ().AddElement(caster, 0, box);
            if (c.plate) {
                auto* plate = new CDrwMeshNode(&plateMesh, nullptr, material.get(), scene);
                plate->SetFlags(plate->GetFlags() | CDrwNode::FlagReceiveShadow);
                plate->UpdateVolumes();
                scene->GetDAQ().AddElement(plate, 0, plateBox);
            }
        },
        0.35f);
    ASSERT_EQ(DspGetDisplay()->GetDisplayParameters().shadowMapQuality, c.filter);
    const CDrwAtmosphere* atmosphere = root->GetAtmosphere();
    ASSERT_NE(atmosphere, nullptr);
    const CMatVector3 L = atmosphere->GetLightDirection();

    const CDspCamera& view = glView.view->GetCamera();
    const CMatMatrix43& eye = view.GetCameraMatrix();
    const CMatMatrix44& p = view.GetProjectionMatrix();
    // Where the ray enters the box (slab test), when it does.
    auto hits = [&](const CMatVector3& from, const CMatVector3& direction, float& t) {
        float enter = 0.0f, leave = 1.0e30f;
        for (int axis = 0; axis < 3; ++axis) {
            const float o = (&from.x)[axis], d = (&direction.x)[axis];
            const float lo = (&box.min.x)[axis], hi = (&box.max.x)[axis];
            if (std::fabs(d) < 1.0e-9f) {
                if (o < lo || o > hi) return false;
                continue;
            }
            const float a = (lo - o) / d, b = (hi - o) / d;
            enter = std::max(enter, std::min(a, b));
            leave = std::min(leave, std::max(a, b));
        }
        t = enter;
        return enter <= leave;
    };
    auto shadowed = [&](const CMatVector3& q) {
        float t = 0.0f;
        return hits(q, L, t);
    };
    // The green channel of every judged pixel, by whether its point lies in the box's shadow.
    std::vector<float> green[2];
    std::vector<std::uint32_t> judged[2];
    for (std::uint32_t y = 0; y < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const float sx = 2.0f * (x + 0.5f) / kSize - 1.0f, sy = 1.0f - 2.0f * (y + 0.5f) / kSize;
            const CMatVector3 direction = eye.GetRow(0) * ((sx - p.m[2][0]) / p.m[0][0]) +
                                          eye.GetRow(1) * ((sy - p.m[2][1]) / p.m[1][1]) + eye.GetRow(2);
            if (direction.y >= 0.0f) continue;
            const float distance = (top - eye.t.y) / direction.y;
            float t = 0.0f;
            if (hits(eye.t, direction, t) && t < distance) continue;
            const CMatVector3 q = eye.t + direction * distance;
            const bool onPlate = q.x > plateBox.min.x + 0.5f && q.x < plateBox.max.x - 0.5f &&
                                 q.z > plateBox.min.z + 0.5f && q.z < plateBox.max.z - 0.5f;
            if (distance > 60.0f || (c.plate && !onPlate)) continue;
            const bool inside = shadowed(q);
            bool edge = false;
            for (const CMatVector3& d : {CMatVector3(0.3f, 0, 0), CMatVector3(-0.3f, 0, 0),
                                         CMatVector3(0, 0, 0.3f), CMatVector3(0, 0, -0.3f)})
                edge = edge || shadowed(q + d) != inside;
            if (edge) continue;
            green[inside].push_back(DspTestUnpackColor(pixels[y * kSize + x])[1]);
            judged[inside].push_back(y * kSize + x);
        }
    ASSERT_GT(green[true].size(), 300u);
    ASSERT_GT(green[false].size(), 3000u);
    auto mean = [](const std::vector<float>& v) {
        return std::accumulate(v.begin(), v.end(), 0.0f) / v.size();
    };
    const float lit = mean(green[false]), shaded = mean(green[true]);
    if (!c.shadows) {
        EXPECT_LT(std::abs(lit - shaded), 0.01f);
    } else {
        EXPECT_GT(lit - shaded, 0.1f)
            << "no shadow where the box's shadow lies; sun " << L.x << " " << L.y << " " << L.z;
        // Each pixel on its side of the middle: at most 1 % astray on either side.
        for (bool inside : {false, true}) {
            std::uint32_t astray = 0, first = 0;
            for (std::size_t i = 0; i < green[inside].size(); ++i)
                if ((green[inside][i] < (lit + shaded) / 2) != inside && astray++ == 0)
                    first = judged[inside][i];
            EXPECT_LE(astray, green[inside].size() / 100)
                << (inside ? "lit in the shadow" : "dark outside the shadow") << ", first at "
                << first % kSize << " " << first / kSize;
        }
    }
    // The boxes go with the root, before their meshes and material.
    camera.reset();
    root.reset();
}

INSTANTIATE_TEST_SUITE_P(ReceiversAndFilters, VisFrameShadowGLTest,
                         ::testing::Values(SVisShadowCase{false, 0}, SVisShadowCase{false, 1},
                                           SVisShadowCase{true, 0}, SVisShadowCase{true, 1},
                                           SVisShadowCase{false, 0, false}));

}  // namespace

/*
 * Checks the scene targets against a recording display, so textures, views, camera matrices and
 * device calls can be inspected without drawing. The tests cover which targets a configuration
 * creates and who owns them, the cameras set for cube faces, reflection and depth, and the
 * luminance measure. For the measure, pixels are written straight into the read-back copy and the
 * result is compared with the same formula in double precision. The display has to outlive the
 * targets, so it is always constructed before them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DrwSceneConfig.h"
#include "DrwSceneTargets.h"
#include "DspBaseTexturesDX9.h"
#include "DspShaderTestKit.h"
#include "DspTexture.h"
#include "DspView.h"
#include "DspViewDX9.h"
#include "MatMatrix43.h"
#include "MatMatrix44.h"

namespace {

// Looks along +z from the eye, unrotated.
CMatMatrix43 LookAlongZ(const CMatVector3& eye) {
    CMatMatrix43 camera;
    camera.t = eye;
    return camera;
}

class DrwSceneTest : public testing::Test {
protected:
    // A fixture member is destroyed after the test body has ended, so the targets local to a test
    // release their textures while the display still exists.
    CTestRecordingDisplay display{0x300, 0x300};
};

}  // namespace

// Walks through textures, sampler states, views, exchange of the depth target and the luminance
// copies on one set of targets.
TEST_F(DrwSceneTest, TargetsWithEveryMap) {
    CDrwSceneConfig config = CDrwSceneConfig::ForVisualisation();
    config.cubeSize = 16;
    config.reflectionSize = 32;
    config.luminanceSourceSize = 32;
    config.readbackSize = 8;
    CDrwSceneTargets t(config);
    CDspBaseTexturesDX9& textures = *CDspBaseTexturesDX9::GetInstance();

    struct SExpected {
        const char* name;
        CDspTexture* texture;
        std::uint32_t kind, size, format;
        bool mipMaps;
    };
    ASSERT_NE(t.GetEnvironmentCube(), nullptr);
    ASSERT_NE(t.GetFogEnvironmentCube(), nullptr);
    EXPECT_NE(t.GetFogEnvironmentCube(), t.GetEnvironmentCube());
    const SExpected expected[] = {
        {"environment", t.GetEnvironmentCube(), DSP_TEXKIND_CUBE, 16, 1, true},
        {"fog environment", t.GetFogEnvironmentCube(), DSP_TEXKIND_CUBE, 16, 1, true},
        {"reflection", t.GetReflectionMap(), DSP_TEXKIND_2D, 32, 1, true},
        {"luminance", t.GetLuminanceSource(), DSP_TEXKIND_2D, 32, 1, true},
        {"read-back target", t.GetReadbackTarget(), DSP_TEXKIND_2D, 8, 1, false},
        {"read-back copy", t.GetReadbackCopy(), DSP_TEXKIND_PIXELBUFFER, 8, 1, false},
    };
    for (const SExpected& e : expected) {
        ASSERT_NE(e.texture, nullptr) << e.name;
        const SDspTextureEntry* entry = textures.GetEntry(e.texture->GetHandle());
        ASSERT_NE(entry, nullptr) << e.name;
        if (e.kind != DSP_TEXKIND_PIXELBUFFER) {
            EXPECT_EQ(entry->kind, e.kind) << e.name;
        }
        EXPECT_EQ(entry->info.width, e.size) << e.name;
        EXPECT_EQ(entry->info.format, e.format) << e.name;
        // Flag 0x40 marks a texture with mip maps. The two read-back textures hold a single level.
        EXPECT_EQ((e.texture->GetFlags() & 0x40u) != 0, e.mipMaps) << e.name;
    }
    // Own sampler states: linear everywhere; the reflection without mip filter and mirrored; the luminance
    // source mirrored with projected coordinates.
    const SDspTextureEntry& env = *textures.GetEntry(t.GetEnvironmentCube()->GetHandle());
    EXPECT_TRUE(env.useOwnSamplerStates);
    EXPECT_EQ(env.samplerStates.minFilter, 0x603u);
    const SDspTextureEntry& reflection = *textures.GetEntry(t.GetReflectionMap()->GetHandle());
    EXPECT_TRUE(reflection.useOwnSamplerStates);
    EXPECT_EQ(reflection.samplerStates.magFilter, 0x603u);
    // The map has mip levels, as checked above, but its own sampler state does not filter between
    // them.
    EXPECT_EQ(reflection.samplerStates.mipFilter, 0x601u);
    EXPECT_EQ(reflection.samplerStates.addressU, 0x504u);
    const SDspTextureEntry& luminance = *textures.GetEntry(t.GetLuminanceSource()->GetHandle());
    EXPECT_EQ(luminance.samplerStates.addressV, 0x504u);
    EXPECT_EQ(luminance.samplerStates.projected, 1u);
    EXPECT_FALSE(textures.GetEntry(t.GetReadbackTarget()->GetHandle())->useOwnSamplerStates);

    // The depth map: R32F at the back buffer's size (the display grants shadows at pixel shader 3.0).
    ASSERT_NE(t.GetDepthMap(), nullptr);
    EXPECT_TRUE(t.OwnsDepthMap());
    const SDspTextureInfo& depth = textures.GetEntry(t.GetDepthMap()->GetHandle())->info;
    EXPECT_EQ(depth.width, 640u);
    EXPECT_EQ(depth.height, 480u);
    EXPECT_EQ(depth.format, 29u);

    // Views named and bound to their faces.
    for (std::uint32_t face = 0; face < 6; ++face) {
        // The cast is needed to reach GetName() on the views that the targets hand out.
        auto* envView = static_cast<CDspViewDX9*>(t.GetEnvironmentView(face));
        auto* fogView = static_cast<CDspViewDX9*>(t.GetFogEnvironmentView(face));
        ASSERT_NE(envView, nullptr);
        ASSERT_NE(fogView, nullptr);
        EXPECT_EQ(envView->GetName(), "Envmap " + std::to_string(face));
        EXPECT_EQ(fogView->GetName(), "FogEnvmap " + std::to_string(face));
        // The width follows cubeSize, which shows that the view is bound to the cube and not to
        // the back buffer.
        EXPECT_EQ(envView->GetTargetWidth(), 16u);
    }
    EXPECT_EQ(static_cast<CDspViewDX9*>(t.GetReflectionView())->GetName(), "Reflectionmap");
    EXPECT_EQ(t.GetReflectionView()->GetTargetWidth(), 32u);
    EXPECT_EQ(static_cast<CDspViewDX9*>(t.GetDepthView())->GetName(), "Depthmap");
    EXPECT_EQ(t.GetDepthView()->GetTargetWidth(), 640u);

    // Another depth target: the owned map goes, the view follows, the new one stays the caller's.
    const std::int32_t before = textures.GetCount();
    auto replacement = std::make_unique<CDspRendertargetTexture>(100, 50, 29u);
    t.SetDepthTarget(replacement.get());
    EXPECT_EQ(textures.GetCount(), before);  // one made, one deleted
    EXPECT_EQ(t.GetDepthMap(), replacement.get());
    EXPECT_FALSE(t.OwnsDepthMap());
    // The view has been bound again to the new texture; keeping the old binding would leave it on
    // a deleted one.
    EXPECT_EQ(t.GetDepthView()->GetTargetWidth(), 100u);

    // The copies: a filtered stretch into the read-back target, then its read-back into system memory.
    display.Device().ClearCalls();
    t.DownsampleLuminance();
    t.ReadLuminance();
    EXPECT_EQ(display.Device().CallsStartingWith("StretchRect").size(), 1u);
    EXPECT_EQ(display.Device().CallsStartingWith("GetRenderTargetData").size(), 1u);
    // The replacement is declared after the targets and is therefore destroyed first. Detaching it
    // here keeps the targets from holding a pointer to a deleted texture.
    t.SetDepthTarget(nullptr);
}

// Uses no fixture because it needs a display with lower shader versions. The views exist even
// where their textures do not, so callers can set cameras without checking the configuration.
TEST(DrwSceneTargets, WithoutEnvironmentMapsOrShadowsOnlyTheViewsExist) {
    CTestRecordingDisplay display(0x104, 0x104);  // below pixel shader 2.0: no shadow feature
    CDrwSceneConfig config = CDrwSceneConfig::ForVisualisation();
    config.envMaps = false;
    CDrwSceneTargets t(config);
    EXPECT_EQ(t.GetEnvironmentCube(), nullptr);
    EXPECT_EQ(t.GetFogEnvironmentCube(), nullptr);
    EXPECT_EQ(t.GetReflectionMap(), nullptr);
    EXPECT_EQ(t.GetLuminanceSource(), nullptr);
    EXPECT_EQ(t.GetDepthMap(), nullptr);
    EXPECT_EQ(t.GetReadbackCopy(), nullptr);
    EXPECT_TRUE(t.GetPixels().empty());
    EXPECT_NE(t.GetEnvironmentView(5), nullptr);
    EXPECT_NE(t.GetReflectionView(), nullptr);
    EXPECT_NE(t.GetDepthView(), nullptr);
    // Without the textures both copy steps have nothing to do and must not fail; the measure is
    // then 0.
    t.DownsampleLuminance();
    t.ReadLuminance();
    EXPECT_EQ(t.MeasureLuminance(), 0.0f);

    // Environment maps without the fog cube: the fog slot shows the environment cube.
    config.envMaps = true;
    config.fogEnvMaps = false;
    CDrwSceneTargets withEnv(config);
    EXPECT_NE(withEnv.GetEnvironmentCube(), nullptr);
    // Both getters return the same texture, so the cube must be released only once.
    EXPECT_EQ(withEnv.GetFogEnvironmentCube(), withEnv.GetEnvironmentCube());
}

// Projects one point per face through the view-projection matrix, which checks look, up and right
// at the same time.
TEST_F(DrwSceneTest, CubeFaceCamerasLookAlongTheFaceAxes) {
    CDrwSceneTargets t(CDrwSceneConfig::ForVisualisation());
    CMatMatrix43 camera;
    camera.SetRows({0, 0, 1}, {0, 1, 0}, {-1, 0, 0});  // the camera's own turn does not matter
    camera.t = {100, 20, 300};
    t.SetCubeFaceCameras(camera);
    struct SFace {
        CMatVector3 look, up, right;
    };
    const SFace faces[6] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                            {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}}, {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
                            {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},  {{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}}};
    for (std::uint32_t f = 0; f < 6; ++f) {
        // 5 along the look axis, 1 up, 2 right: screen (0.4, 0.2), depth 1 − 0.1/5.
        const CMatVector3 p = camera.t + faces[f].look * 5.0f + faces[f].up * 1.0f + faces[f].right * 2.0f;
        for (CDspView* view : {t.GetEnvironmentView(f), t.GetFogEnvironmentView(f)}) {
            // The camera matrix keeps facing +z on each of the six faces, so the turn to the face
            // has to come in through the view-projection matrix.
            EXPECT_EQ(view->GetCamera().GetCameraMatrix().GetRow(2), CMatVector3(0, 0, 1)) << f;
            const CMatVector4 c = view->GetCamera().GetViewProjectionMatrix().Transform({p.x, p.y, p.z, 1.0f});
            // w is the distance along the look axis. Dividing 2 and 1 by 5 gives 0.4 and 0.2
            // directly, as in a square view of 90 degrees.
            EXPECT_NEAR(c.w, 5.0f, 1e-4f) << f;
            EXPECT_NEAR(c.x / c.w, 0.4f, 1e-5f) << f;
            EXPECT_NEAR(c.y / c.w, 0.2f, 1e-5f) << f;
            EXPECT_NEAR(c.z / c.w, 0.98f, 1e-5f) << f;
        }
    }
}

// Checks the mirrored camera with its clip plane and enlarged field of view, and then the linear
// depth written for shadows.
TEST_F(DrwSceneTest, ReflectionAndDepthCameras) {
    CDrwSceneTargets t(CDrwSceneConfig::ForVisualisation());
    CMatMatrix43 camera;
    camera.SetRows({1, 0, 0}, {0, 0.8f, 0.6f}, {0, -0.6f, 0.8f});  // looking down and ahead
    camera.t = {3, 15, 4};
    const CMatMatrix44 projection = DspPerspectiveProjection(1.5f, 2.0f, 640, 480);

    // The plane y = 10 mirrors the eye at 15 to 5 and clips 0.3 above the plane.
    t.SetReflectionCamera({0, 1, 0, -10}, camera, projection);
    CDspView& reflection = *t.GetReflectionView();
    const CMatMatrix43& mirrored = reflection.GetCamera().GetCameraMatrix();
    EXPECT_NEAR(mirrored.t.x, 3.0f, 1e-5f);
    EXPECT_NEAR(mirrored.t.y, 5.0f, 1e-5f);
    EXPECT_NEAR(mirrored.t.z, 4.0f, 1e-5f);
    EXPECT_NEAR(mirrored.GetRow(2).y, 0.6f, 1e-6f);  // now looking up
    EXPECT_TRUE(reflection.IsClipPlaneEnabled());
    // The w of the plane gains 0.3, from -10 to -9.7, so the clip plane is zero at y = 9.7.
    EXPECT_EQ(reflection.GetClipPlane(), CMatVector4(0, 1, 0, -9.7f));
    const CMatMatrix44 p = reflection.GetCamera().GetProjectionMatrix();
    // A factor of 0.875 on both scales widens the view beyond the screen's. The y scale is also
    // negated, which turns the picture over, while GetReflectionScaleY() reports it as positive.
    EXPECT_FLOAT_EQ(p.m[0][0], 1.5f * 0.875f);
    EXPECT_FLOAT_EQ(p.m[1][1], -2.0f * 0.875f);
    EXPECT_EQ(p.GetColumn(2), projection.GetColumn(2));
    EXPECT_EQ(p.GetColumn(3), projection.GetColumn(3));
    EXPECT_FLOAT_EQ(t.GetReflectionScaleX(), 1.5f * 0.875f);
    EXPECT_FLOAT_EQ(t.GetReflectionScaleY(), 2.0f * 0.875f);
    // A tilted plane through the origin mirrors a point on its normal to the other side.
    t.SetReflectionCamera({2, 0, 0, -4}, LookAlongZ({5, 1, 1}), projection);  // x = 2
    // The normal has length 2, so the distance must be divided by it: (2 · 5 - 4) / 2 = 3, and 5 -
    // 2 · 3 = -1.
    EXPECT_NEAR(reflection.GetCamera().GetCameraMatrix().t.x, -1.0f, 1e-5f);
    // The 0.3 is added to w as given, -4 to -3.7, without scaling by the length of the normal.
    EXPECT_EQ(reflection.GetClipPlane(), CMatVector4(2, 0, 0, -3.7f));
    // A plane of zeros switches clipping off.
    reflection.SetClipPlane(CMatVector4());
    EXPECT_FALSE(reflection.IsClipPlaneEnabled());

    // Linear depth over 50..650: the depth row gives (325 − 50) / 600 at 325 along the forward axis.
    const float scale = 1.0f / 600.0f, offset = -50.0f * scale;
    t.SetDepthCamera(camera, 1.2f, -1.0f, scale, offset);
    CDspView& depthView = *t.GetDepthView();
    CDspShadowMapData& data = depthView.GetShadowMapData();
    // The 40 to the side must not change the depth, which depends on the forward distance alone.
    const CMatVector3 point = camera.t + camera.GetRow(2) * 325.0f + camera.GetRow(0) * 40.0f;
    const CMatVector4& row = data.rows[2];
    EXPECT_NEAR(row.x * point.x + row.y * point.y + row.z * point.z + row.w, 275.0f / 600.0f, 1e-5f);
    // This row gives 1 for any point, so a division by it leaves the linear depth as it is.
    EXPECT_EQ(data.rows[3], CMatVector4(0, 0, 0, 1));
    EXPECT_EQ(data.rows[0], CMatVector4());
    EXPECT_EQ(data.rows[1], CMatVector4());
    EXPECT_EQ(data.bias, CMatVector4());
    EXPECT_FLOAT_EQ(data.values[0], scale);
    EXPECT_FLOAT_EQ(data.values[1], offset);
    EXPECT_EQ(depthView.GetCamera().GetCameraMatrix(), camera);
    const CMatMatrix44 dp = depthView.GetCamera().GetProjectionMatrix();
    EXPECT_FLOAT_EQ(dp.m[0][0], 1.2f);
    // The negative y scale passed to SetDepthCamera asks for a derived one: 1.2 · 640 / 480 = 1.6.
    EXPECT_FLOAT_EQ(dp.m[1][1], 1.2f * 640.0f / 480.0f);  // derived from x and the aspect
    EXPECT_FLOAT_EQ(dp.m[3][2], -0.1f);
}

// Fills the read-back copy with known pixels and compares the measure with a reference. The
// failing lock comes last, because it relies on pixels kept from an earlier success.
TEST_F(DrwSceneTest, LuminanceMeasure) {
    CDrwSceneConfig config = CDrwSceneConfig::ForVisualisation();
    config.readbackSize = 8;
    CDrwSceneTargets t(config);
    const std::uint32_t n = 8;
    // Clears the copy and then sets the listed pixels. An index counts along the rows, so 26 is
    // row 3, column 2. Rows are addressed through the pitch, which may be larger than n · 4 bytes.
    auto fill = [&](const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pixels) {
        SDspTextureLock lock;
        ASSERT_TRUE(t.GetReadbackCopy()->Lock(lock, DSP_LOCK_DEFAULT));
        for (std::uint32_t y = 0; y < n; ++y)
            std::memset(static_cast<std::uint8_t*>(lock.bits) + y * lock.pitch, 0, n * 4);
        for (const auto& [index, value] : pixels)
            std::memcpy(static_cast<std::uint8_t*>(lock.bits) + (index / n) * lock.pitch + (index % n) * 4, &value, 4);
        t.GetReadbackCopy()->Unlock();
    };
    // The measure computed in double precision from the formula.
    const double lo = std::exp2(-0.005), hi = std::exp2(-8.0);
    auto expect = [&](const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pixels) {
        double s = 0.0, w = 0.0;
        for (const auto& [index, value] : pixels) {
            const double r = ((value >> 16) & 0xFF) / 255.0, g = ((value >> 8) & 0xFF) / 255.0, b = (value & 0xFF) / 255.0;
            // Black pixels enter neither sum. They do not dilute the measure, and a wholly black
            // picture leaves w at 0.
            if (r + g + b == 0.0) continue;
            // The channels are squared before weighting, and the weights add up to 1. White
            // therefore reaches 2^-8 exactly and contributes 8.
            s -= std::log2(lo + (0.3 * r * r + 0.5 * g * g + 0.2 * b * b) * (hi - lo));
            // The weight depends on the column only: 0.125 at either edge and 0.875 in the two
            // middle columns. A row adds up to 4, which is n / 2, so white gives 8 · 64 / 32 = 16
            // before the factor ln 2. The sum s itself is not weighted.
            w += 1.0 - 2.0 * std::fabs(((index % n) + 0.5) / n - 0.5);
        }
        // With no lit pixel the result is 0 instead of a division by zero.
        return w > 0.0 ? std::log(2.0) * s / w : 0.0;
    };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> white, black;
    for (std::uint32_t i = 0; i < n * n; ++i) {
        white.push_back({i, 0xFFFFFFFFu});
        black.push_back({i, 0xFF000000u});  // alpha does not count
    }
    struct SCase {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pixels;
        double expected;
    };
    // An expected value of -1 stands for one computed by expect(). The edge case puts one pixel in
    // the first column and one in the last, where the weight is smallest.
    const SCase cases[] = {
        {"black", black, 0.0},
        {"white: 8 N / (N / 2) · ln 2", white, 16.0 * std::log(2.0)},
        {"one grey pixel", {{3 * n + 2, 0x00808080u}}, -1.0},
        {"two colours at the edges", {{0, 0x00FF0000u}, {n * n - 1, 0x000040FFu}}, -1.0},
    };
    for (const SCase& c : cases) {
        fill(c.pixels);
        const double expected = c.expected >= 0.0 ? c.expected : expect(c.pixels);
        // The tolerance is relative above 1 and absolute below, because the measure works in
        // single precision.
        EXPECT_NEAR(t.MeasureLuminance(), expected, 1e-3 * std::max(1.0, expected)) << c.name;
    }
    EXPECT_NEAR(16.0 * std::log(2.0), 11.09, 0.01);

    // A lock that fails (another texture holds the one lock) measures 0 and keeps the last pixels.
    fill(white);
    EXPECT_GT(t.MeasureLuminance(), 11.0f);
    // The copy now differs from the pixels kept by the last measure, so the two can be told apart
    // after the failed lock.
    fill(black);
    CDspStdTexture holder(4, 4, 1);
    SDspTextureLock other;
    ASSERT_TRUE(holder.Lock(other, DSP_LOCK_DEFAULT));
    EXPECT_EQ(t.MeasureLuminance(), 0.0f);
    // Still white: the failed measure did not touch the pixels from the last successful one.
    EXPECT_EQ(t.GetPixels()[0], 0xFFFFFFFFu);
    holder.Unlock();
}

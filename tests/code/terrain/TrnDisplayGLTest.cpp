#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "DrwLightSource.h"
#include "DspGLTestKit.h"
#include "IDrwScene.h"
#include "TrnData.h"
#include "TrnDisplay.h"
#include "TrnTestWorld.h"

namespace {

constexpr std::uint32_t kSize = 256;

// The light map drawn on the GL device: a flat 256 × 256 map, one point light.
class TrnDisplayGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DspTestCreateGlDisplay(0));
        world = std::make_unique<TrnTestWorld>(kSize, kSize);
        data = std::make_unique<CTrnData>(&world->heights, world->Grid());
        display = std::make_unique<CTrnDisplay>(nullptr, data.get());
        display->SetMapSize(float(kSize), float(kSize));
    }
    void TearDown() override {
        display.reset();
        data.reset();
        world.reset();
        DestroyDisplay();
    }
    void SetFogOfWarFeature(bool on) {
        CDspBaseMainDX9* main = CDspBaseMainDX9::GetInstance();
        CDspDisplayParameters parameters = main->GetDisplayParameters();
        parameters.features = on ? parameters.features | 16u : parameters.features & ~16u;
        main->ValidateDisplayParameters(parameters);
        ASSERT_EQ((main->GetDisplayParameters().features & 16u) != 0, on);
    }
    std::array<float, 4> LightMapTexel(std::uint32_t x, std::uint32_t z) {
        return DspTestReadTargetTexel(display->GetLightMap()->GetHandle(), x, z);
    }

    std::unique_ptr<TrnTestWorld> world;
    std::unique_ptr<CTrnData> data;
    std::unique_ptr<CTrnDisplay> display;
};

}  // namespace

TEST_F(TrnDisplayGLTest, SplatPeakMatchesTheFormulaAndAlphaStaysOneWithoutFogOfWar) {
    ASSERT_NO_FATAL_FAILURE(SetFogOfWarFeature(false));
    CDrwPlainScene scene;
    CDrwLightSourcePoint::SParameters p;
    p.radius = 64.0f;
    p.intensity = 2.0f;
    p.color[0] = 0.9f;
    p.color[1] = 0.5f;
    p.color[2] = 0.2f;
    p.position[0] = 128.5f;
    p.position[1] = 32.0f;
    p.position[2] = 128.5f;
    CDrwLightSourcePoint light(p, &scene);
    display->UpdateLightMap(CGeoAABox(0, 0, 0, 256, 1, 256), scene, nullptr);
    ASSERT_EQ(display->GetSplatCount(), 1u);

    CTrnDisplay::SLightSplat s;
    ASSERT_TRUE(CTrnDisplay::ComputeSplat(light.GetBox().GetCenter(), 0.0f, p.radius, p.color, p.intensity,
                                          light.GetParameter(), scene.GetAtmosphereSettings(), true, s));
    const std::array<float, 4> peak = LightMapTexel(128, 128);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(peak[c], s.color[c] * 254.0f / 255.0f, 2.5f / 255.0f) << c;
    EXPECT_EQ(peak[3], 1.0f);
    const std::array<float, 4> outside = LightMapTexel(10, 240);
    EXPECT_EQ(outside[0], 0.0f);
    EXPECT_EQ(outside[3], 1.0f);
}

TEST_F(TrnDisplayGLTest, FogOfWarAlphaBlendsPreviousAndCurrentVisibility) {
    ASSERT_NO_FATAL_FAILURE(SetFogOfWarFeature(true));
    // Current visibility 200 (luminance), previous 100 (alpha); a quarter of the way to the current one.
    SDspTextureLock lock;
    ASSERT_TRUE(display->GetFogOfWarTexture()->Lock(lock));
    for (std::uint32_t z = 0; z < kSize; ++z) {
        auto* row = static_cast<std::uint8_t*>(lock.bits) + std::size_t(z) * lock.pitch;
        for (std::uint32_t x = 0; x < kSize; ++x) {
            row[2 * x] = x < 128 ? 200 : 0;
            row[2 * x + 1] = x < 128 ? 100 : 0;
        }
    }
    display->GetFogOfWarTexture()->Unlock();
    display->SetFogOfWarFraction(0.25f);
    CDrwPlainScene scene;
    display->UpdateLightMap(CGeoAABox(0, 0, 0, 256, 1, 256), scene, nullptr);

    // 0.4 · v + 4 · 0.15 · v inside the lit half, v = 0.75 · 100 + 0.25 · 200.
    EXPECT_NEAR(LightMapTexel(40, 100)[3], 125.0f / 255.0f, 2.5f / 255.0f);
    EXPECT_NEAR(LightMapTexel(200, 100)[3], 0.0f, 1.0f / 255.0f);
    // At the edge only the samples reaching into the lit half count.
    const float edge = LightMapTexel(128, 100)[3];
    EXPECT_GT(edge, 0.1f / 255.0f);
    EXPECT_LT(edge, 125.0f / 255.0f);
    EXPECT_EQ(LightMapTexel(40, 100)[0], 0.0f);
}

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DrwRenderContext.h"
#include "DrwScene.h"
#include "DrwSceneTargets.h"
#include "DspBaseMain.h"
#include "DspRenderState.h"
#include "DspShaderTestKit.h"
#include "DspTexture.h"
#include "DspView.h"
#include "MtlWater.h"
#include "MtlWaterParameters.h"
#include "TestWaterParametersFile.h"

// The water material over the recording device: its pass layout, preset values, ripple map, and what each
// water pass writes where.
namespace {

class CFixture {
public:
    CFixture(std::uint16_t vertexVersion = 0x200, std::uint16_t pixelVersion = 0x200)
        : display(vertexVersion, pixelVersion) {
        view = display.display->CreateView("Test", -1, 0);
        EXPECT_NE(view, nullptr);
        context.sceneTargets = targets.get();
    }
    ~CFixture() {
        targets.reset();
        if (view) view->Release();
    }
    CDspRenderState& State() { return display.State(); }
    void ClearFlags() {
        display.ClearChangeFlags();
    }
    // Sets the granted features and the water quality directly (the device would clamp the quality).
    void SetDisplay(std::uint32_t features, std::int32_t waterQuality) {
        auto& p = const_cast<CDspDisplayParameters&>(display.display->GetDisplayParameters());
        p.features = features;
        p.waterQuality = waterQuality;
    }
    const float* VertexRegister(int r) { return State().vertexConstants[r]; }
    const float* PixelRegister(int r) { return State().pixelConstants[r]; }

    CTestRecordingDisplay display;
    CDspView* view = nullptr;
    std::unique_ptr<CDrwSceneTargets> targets = std::make_unique<CDrwSceneTargets>(CDrwSceneConfig{});
    CDrwRenderContext context;
};

void ExpectRegister(const float* actual, std::array<float, 4> expected, const std::string& what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " [" << i << "]";
}

// Writes the presets file into the working folder (the fixture's temporary home).
void WritePresets(const std::vector<TestWaterGroup>& groups) {
    const std::filesystem::path path =
        std::filesystem::current_path() / "base" / "data" / "waterParameters.xml";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << TestWriteWaterParameters(groups);
    CMtlWaterParameters& presets = CMtlWaterParameters::GetInstance();
    presets.ResetToDefaults();
    presets.Load("base/data/waterParameters.xml");
}

}  // namespace

TEST(MtlWaterTest, NewMaterialDrawsDefaultWaterInTwoPasses) {
    CFixture f;
    CMtlWater water;
    EXPECT_EQ(water.GetMaterialType(), 0x7774);
    EXPECT_EQ(water.strings, std::vector<std::string>(3));
    EXPECT_EQ(water.passCount, 2u);
    EXPECT_EQ(water.renderKeys[0], 0x1000u);
    EXPECT_EQ(water.renderKeys[1], 0x1100u);
    const CMtlWaterParameters& presets = CMtlWaterParameters::GetInstance();
    const auto optics = CMtlWaterParameters::ComputeOptics(presets.GetColorParameters("default"));
    EXPECT_EQ(water.optics.halfExtinction[0], optics.halfExtinction[0]);
    EXPECT_EQ(water.optics.albedoRoot[2], optics.albedoRoot[2]);
    const auto waves = CMtlWaterParameters::ComputeWaveConstants(presets.GetWaveParameters("default"));
    EXPECT_EQ(water.waveConstants.waveVector[3][2], waves.waveVector[3][2]);
    EXPECT_EQ(water.waveConstants.rippleAmplitude[1], 0.4f);
    CDspMaterialDescription d;
    d.name = "untouched";
    water.Describe(d);
    EXPECT_EQ(d.name, "untouched");

    f.SetDisplay(0, 0);
    for (std::uint32_t pass = 0; pass < 2; ++pass)
        EXPECT_EQ(water.RenderColor(*f.view, f.context, nullptr, pass), 0x6800013u) << pass;
    // Without scene targets nothing is drawn.
    CDrwRenderContext bare;
    EXPECT_EQ(water.RenderColor(*f.view, bare, nullptr, 0), 0u);
}

TEST(MtlWaterTest, SurfaceModesSetThePassLayout) {
    {
        CFixture f;
        CMtlWater water;
        water.SetSurfaceMode(3);
        EXPECT_EQ(water.passCount, 1u);
        EXPECT_EQ(water.renderKeys[0], 0x400u);
        // Lava has no passes yet.
        EXPECT_EQ(water.RenderColor(*f.view, f.context, nullptr, 0), 0u);
        water.SetSurfaceMode(1);
        EXPECT_EQ(water.passCount, 2u);
        EXPECT_EQ(water.renderKeys[0], 0x1000u);
        EXPECT_EQ(water.renderKeys[1], 0x1100u);
        for (const std::int32_t mode : {0, 5, -1}) {
            water.SetSurfaceMode(mode);
            EXPECT_EQ(water.passCount, 2u) << mode;
            for (std::uint32_t pass = 0; pass < 2; ++pass)
                EXPECT_EQ(water.RenderColor(*f.view, f.context, nullptr, pass), 0u) << mode << " " << pass;
        }
        for (const std::int32_t mode : {2, 4}) {
            water.SetSurfaceMode(mode);
            EXPECT_EQ(water.RenderColor(*f.view, f.context, nullptr, 1), 0x6800013u) << mode;
        }
    }
    {
        CFixture f(0x101, 0x104);
        CMtlWater water;
        water.SetSurfaceMode(3);
        EXPECT_EQ(water.passCount, 2u);
        EXPECT_EQ(water.renderKeys[0], 0x500u);
        EXPECT_EQ(water.renderKeys[1], 0x1100u);
    }
}

TEST(MtlWaterTest, LavaTextureFollowsItsPresetName) {
    CFixture f;
    WritePresets(
        {{"LavaParameters",
          {{"glow", {{"diffuseTexture", "gfx/lava.dds"}}},
           {"ember", {{"diffuseTexture", "gfx/lava.dds"}, {"hotRadiance", "3"}}},
           {"dark", {{"diffuseTexture", ""}}}},
          ""},
         {"ColorParameters", {{"murky", {{"tintColor", "0.5, 0.5, 0.5"}, {"bReflection", "0"}}}}, ""}});
    CMtlWater water;
    EXPECT_EQ(water.lavaTexture, nullptr);
    water.strings[2] = "glow";
    water.OnWaterParametersChanged();
    ASSERT_NE(water.lavaTexture, nullptr);
    const CDspStdTexture* loaded = water.lavaTexture.get();
    water.strings[2] = "ember";
    water.OnWaterParametersChanged();
    EXPECT_EQ(water.lavaTexture.get(), loaded) << "same file: kept";
    EXPECT_EQ(water.lava.hotRadiance, 3.0f);
    water.strings[2] = "dark";
    water.OnWaterParametersChanged();
    EXPECT_EQ(water.lavaTexture, nullptr);

    // The editor's reload reaches every material.
    water.strings[0] = "murky";
    CMtlWaterParameters::GetInstance().NotifyListeners();
    EXPECT_FALSE(water.optics.reflection);
}

TEST(MtlWaterTest, RippleMapHoldsTheGradientOfTwentyRipples) {
    std::vector<std::uint8_t> texels(256 * 512);
    MtlFillRippleMap(texels.data(), 512);
    const auto [low, high] = std::minmax_element(texels.begin(), texels.end());
    EXPECT_GE(*low, 109);
    EXPECT_LE(*high, 146);

    // An independent evaluation in double precision at texels off the diagonal: the low byte is the u
    // gradient of column j, the high byte the v gradient of row i.
    const double sources[20][3] = {
        {5.22, -0.54, 41},  {-2.26, 5.33, 43}, {-4.33, 6.13, 47},  {2.54, -1.26, 51}, {-7.57, 6.82, 53},
        {-6.63, 7.11, 57},  {5.99, -4.08, 59}, {-3.76, -2.79, 61}, {-2.72, -5.7, 62}, {2.43, 9.56, 63},
        {6.47, 2.56, 66},   {9.51, -0.74, 69}, {9.5, -0.78, 70},   {-6.96, 3.49, 71}, {-6.98, 3.48, 72},
        {-7.63, -6.14, 75}, {4.85, 9.33, 79},  {-3.24, 8.95, 81},  {0.18, 7.51, 87},  {1.47, -4.01, 89}};
    const double twoPi = 6.283185307179586;
    for (const auto& [i, j] : {std::pair{3, 200}, {200, 3}, {17, 91}, {128, 64}, {255, 0}}) {
        const double u = (j + 0.5) * twoPi / 256, v = (i + 0.5) * twoPi / 256;
        double gx = 0, gy = 0;
        for (const auto& s : sources) {
            const double a = u - twoPi * s[0], b = v - twoPi * s[1];
            const double r = std::sin(a) * std::sin(a) + std::sin(b) * std::sin(b);
            const double g =
                2 * std::exp(-3 * r) * (std::cos(s[2] * r) * (1 - 3 * r) - s[2] * r * std::sin(s[2] * r));
            gx += g * std::sin(a) * std::cos(a);
            gy += g * std::sin(b) * std::cos(b);
        }
        const std::uint8_t* texel = &texels[std::size_t(i) * 512 + 2 * std::size_t(j)];
        EXPECT_NEAR(texel[0], std::floor(gx / 300 * 127.5 + 128), 1.0) << i << " " << j;
        EXPECT_NEAR(texel[1], std::floor(gy / 300 * 127.5 + 128), 1.0) << i << " " << j;
    }

    // The handler's map holds the same bytes, after construction and again after a device reset.
    CFixture f;
    for (int round = 0; round < 2; ++round) {
        CMtlWaterHandler& handler = CMtlWaterHandler::GetInstance();
        if (round == 1) handler.OnDeviceRestored();
        CDspDynamicTexture* map = CMtlWaterHandler::GetRippleMap();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->GetInfo().width, 256u);
        SDspTextureLock lock;
        ASSERT_TRUE(map->Lock(lock, DSP_LOCK_READ));
        bool same = true;
        for (std::uint32_t row = 0; row < 256 && same; ++row)
            same = std::memcmp(static_cast<std::uint8_t*>(lock.bits) + row * lock.pitch, &texels[row * 512],
                               512) == 0;
        map->Unlock();
        EXPECT_TRUE(same) << round;
    }
}

TEST(MtlWaterTest, ConstantsLandInTheRegistersOfEachMap) {
    CFixture f;
    CMtlWater water;
    CMatMatrix44 projection;
    projection.m[0][0] = 2.0f;
    projection.m[1][1] = 4.0f;
    f.view->SetMatrices(CMatMatrix43(), projection);
    const float light[4][3] = {
        {0.0f, 0.6f, 0.8f}, {0.25f, 1.0f, 4.0f}, {0.81f, 0.36f, 0.09f}, {0.01f, 0.04f, 0.16f}};
    std::copy(&light[0][0], &light[0][0] + 12, &f.context.objectBlock[0][0]);
    const float extinction[4] = {0.5f, 0.25f, 0.125f, 0.0f}, coefficients[4] = {1.0f, 2.0f, 3.0f, 0.0f};
    std::copy(extinction, extinction + 4, f.context.lightingVectors[0]);
    std::copy(coefficients, coefficients + 4, f.context.lightingVectors[1]);
    const float* h = water.optics.halfExtinction;
    const float k = 1.442695f;

    // Plain path, pass 1: light and ambient pairs, haze only with both fog features.
    f.SetDisplay(3, 0);
    ASSERT_EQ(water.RenderColor(*f.view, f.context, nullptr, 1), 0x6800013u);
    ExpectRegister(f.VertexRegister(12), {0.0f, 0.6f, 0.8f, 0.0f}, "light direction");
    ExpectRegister(f.VertexRegister(13), {0.5f, 1.0f, 2.0f, 0.0f}, "root of the light colour");
    ExpectRegister(f.VertexRegister(10), {0.5f, 0.4f, 0.35f, 0.0f}, "ambient sum");
    ExpectRegister(f.VertexRegister(11), {0.4f, 0.2f, -0.05f, 0.0f}, "ambient difference");
    ExpectRegister(f.VertexRegister(24), {0.5f * 1.6f * k, 0.25f * 1.6f * k, 0.125f * 1.6f * k, 0.0f},
                   "haze");
    ExpectRegister(f.VertexRegister(25), {1.0f, 2.0f, 3.0f, 0.0f}, "haze coefficients");
    ExpectRegister(f.VertexRegister(26), {h[0] * k, h[1] * k, h[2] * k, 0.0f}, "extinction");
    for (const std::uint32_t features : {0u, 1u, 2u}) {
        f.SetDisplay(features, 0);
        water.RenderColor(*f.view, f.context, nullptr, 1);
        ExpectRegister(f.VertexRegister(24), {0, 0, 0, 0}, "no haze, features " + std::to_string(features));
        ExpectRegister(f.VertexRegister(25), {0, 0, 0, 0}, "no haze, features " + std::to_string(features));
    }

    // Bump path, pass 1: screen scale, reflection flag by quality, camera axes, textures by stage.
    const CDspStdTexture lightMap(4u, 4u, 1u);
    const float scale[4] = {0.25f, 0.5f, 0.0f, 0.0f}, offset[4] = {0.125f, 0.25f, 0.0f, 0.0f};
    f.targets->SetTerrainLightMap(&lightMap, scale, offset);
    for (const std::int32_t quality : {2, 1}) {
        f.SetDisplay(3, quality);
        ASSERT_EQ(water.RenderColor(*f.view, f.context, nullptr, 1), 0x6800013u);
        ExpectRegister(f.VertexRegister(30), {0.25f, 0.125f, 0.0f, 0.0f}, "screen");
        ExpectRegister(f.VertexRegister(27), {0.25f, 0.5f, 0.0f, 0.0f}, "light-map scale");
        ExpectRegister(f.VertexRegister(28), {0.125f, 0.25f, 0.0f, 0.0f}, "light-map offset");
        ExpectRegister(f.VertexRegister(31), {0.5f * 1.6f * k, 0.25f * 1.6f * k, 0.125f * 1.6f * k, 0.0f},
                       "haze");
        ExpectRegister(f.PixelRegister(7), {h[0] * k, h[1] * k, h[2] * k, quality == 2 ? 1.0f : 0.0f},
                       "extinction and reflection at quality " + std::to_string(quality));
        ExpectRegister(f.PixelRegister(5), {0.125f, 0.0f, 0.0f, 0.0f}, "camera right");
        ExpectRegister(f.PixelRegister(6), {0.0f, 0.0625f, 0.0f, 0.0f}, "camera up");
        ExpectRegister(f.PixelRegister(3), {0.5f * 11.3f, 11.3f, 2.0f * 11.3f, 0.0f}, "highlight");
        ExpectRegister(f.PixelRegister(4), {-0.8f, 0.8f, -0.8f, 0.8f}, "ripple mix");
        const CDspRenderState& rs = f.State();
        EXPECT_EQ(rs.samplers[1].texture, CMtlWaterHandler::GetRippleMap()->GetHandle());
        EXPECT_EQ(rs.samplers[3].texture, lightMap.GetHandle());
        EXPECT_EQ(rs.samplers[2].texture, -1) << "no reflection map without environment maps";
    }
    // Bump path, pass 0: the ripple map moves to stage 0.
    ASSERT_EQ(water.RenderColor(*f.view, f.context, nullptr, 0), 0x6800013u);
    EXPECT_EQ(f.State().samplers[0].texture, CMtlWaterHandler::GetRippleMap()->GetHandle());
    ExpectRegister(f.PixelRegister(3), {h[0] * k, h[1] * k, h[2] * k, 0.0f}, "bump extinction");
    f.targets->SetTerrainLightMap(nullptr, scale, offset);
}

TEST(MtlWaterTest, BlendStatesPerPassAndQuality) {
    CFixture f;
    CMtlWater water;
    struct Case {
        std::int32_t quality;
        std::uint32_t pass, source, destination;
        bool depthWrite;
    };
    const Case cases[] = {
        {0, 0, DSP_BLEND_DESTCOLOR, DSP_BLEND_ZERO, true},
        {2, 0, DSP_BLEND_DESTCOLOR, DSP_BLEND_ZERO, true},
        {0, 1, DSP_BLEND_ONE, DSP_BLEND_ONE, true},
        {1, 1, DSP_BLEND_ONE, DSP_BLEND_ONE, false},
        {2, 1, DSP_BLEND_ONE, DSP_BLEND_ONE, false},
        {0, 2, DSP_BLEND_INVDESTCOLOR, DSP_BLEND_ONE, true},
        {2, 2, DSP_BLEND_INVDESTCOLOR, DSP_BLEND_ONE, true},
    };
    for (const Case& c : cases) {
        const std::string what = "quality " + std::to_string(c.quality) + " pass " + std::to_string(c.pass);
        CDspRenderState& rs = f.State();
        rs.SetAlphaTest(DSP_CMP_GREATEREQUAL, 0.5f);
        rs.SetColorSpace(0x802);
        rs.SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_SRCALPHA, DSP_BLEND_SRCALPHA);
        f.SetDisplay(0, c.quality);
        ASSERT_EQ(water.RenderColor(*f.view, f.context, nullptr, c.pass), 0x6800013u) << what;
        EXPECT_EQ(rs.blendOp, DSP_BLENDOP_ADD) << what;
        EXPECT_FALSE(rs.separateAlphaBlend) << what;
        EXPECT_EQ(rs.srcBlend, c.source) << what;
        EXPECT_EQ(rs.destBlend, c.destination) << what;
        EXPECT_EQ(rs.depthFunc, DSP_CMP_LESSEQUAL) << what;
        EXPECT_EQ(rs.depthWrite, c.depthWrite) << what;
        EXPECT_EQ(rs.alphaFunc, DSP_CMP_OFF) << what;
        EXPECT_EQ(rs.alphaRef, 0.0f) << what;
        EXPECT_EQ(rs.colorSpace, 0x801u) << what;
    }
    // Pass 2 draws one flat colour; quality 3 draws nothing and touches nothing.
    EXPECT_TRUE(f.display.IsCurrentPixelShader(CMtlWaterHandler::GetInstance().psSingle));
    f.SetDisplay(0, 3);
    f.ClearFlags();
    for (std::uint32_t pass = 0; pass < 3; ++pass)
        EXPECT_EQ(water.RenderColor(*f.view, f.context, nullptr, pass), 0u);
    const CDspRenderState& rs = f.State();
    EXPECT_FALSE(rs.blendChanged || rs.testChanged || rs.rasterChanged);
    EXPECT_EQ(rs.changedSamplers, 0u);
    EXPECT_EQ(rs.vertexDirtyEnd, 0u);
    EXPECT_EQ(rs.pixelDirtyEnd, 0u);
}

/*
 * Drives the water and lava material against a recording display and compares the registers,
 * samplers, blend and depth states left behind with values worked out by hand. A test builds a
 * fixture, which owns the display, a view and the scene targets, puts features, quality or presets
 * in place, calls RenderColor for a pass and then reads the recorded state. That state is live and
 * the next draw overwrites it, so checks have to follow the draw they belong to. The preset table,
 * the water handler and the timer are process-wide singletons, so what one test does to them can
 * be seen by the next. The lava tests build on the water fixture with a fully filled lava preset
 * and input numbers chosen to make misplaced values show up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BaseTimer.h"
#include "DrwRenderContext.h"
#include "DrwScene.h"
#include "DrwSceneTargets.h"
#include "DspBaseMain.h"
#include "DspRenderState.h"
#include "DspShaderTestKit.h"
#include "DspTexture.h"
#include "DspView.h"
#include "FmtDdsFile.h"
#include "MtlLava.h"
#include "MtlWater.h"
#include "MtlWaterParameters.h"
#include "TestTempDir.h"
#include "TestWaterParametersFile.h"

// The water material over the recording device: its pass layout, preset values, ripple map, and what each
// water pass writes where.
namespace {

// Member order matters: display is declared first, so it exists before the view and the targets
// are created and is destroyed after them. The context only borrows the targets through a plain
// pointer, so it must not be used for drawing once they are gone.
class CWaterFixture {
public:
    CWaterFixture(std::uint16_t vertexVersion = 0x200, std::uint16_t pixelVersion = 0x200)
        : display(vertexVersion, pixelVersion) {
        view = display.display->CreateView("Test", -1, 0);
        EXPECT_NE(view, nullptr);
        context.sceneTargets = targets.get();
    }
    // Runs before any member is destroyed, so the targets and the view are let go while the
    // display is still alive. The null check covers a failed CreateView, since EXPECT_NE in the
    // constructor reports the failure and carries on.
    ~CWaterFixture() {
        targets.reset();
        if (view) view->Release();
    }
    CDspRenderState& State() { return display.State(); }
    void ClearFlags() {
        display.ClearChangeFlags();
    }
    // Sets the granted features and the water quality directly (the device would clamp the quality).
    void SetDisplay(std::uint32_t features, std::int32_t waterQuality) {
        // Writes into the display's own parameter block, so the next RenderColor sees the new
        // values without a device reset. Both fields are replaced together; a test that wants to
        // change only one has to pass the other again.
        auto& p = const_cast<CDspDisplayParameters&>(display.display->GetDisplayParameters());
        p.features = features;
        p.waterQuality = waterQuality;
    }
    // Returns a pointer into the recorded constants, not a copy: the four floats change with the
    // next draw that writes register r.
    const float* VertexRegister(int r) { return State().vertexConstants[r]; }
    const float* PixelRegister(int r) { return State().pixelConstants[r]; }

    CTestRecordingDisplay display;
    CDspView* view = nullptr;
    std::unique_ptr<CDrwSceneTargets> targets = std::make_unique<CDrwSceneTargets>(CDrwSceneConfig{});
    CDrwRenderContext context;
};

// The tolerance is absolute, which suits the values of about 0 to 23 checked here; the lava tests
// reach tens of thousands and use ExpectClose instead.
void ExpectWaterRegister(const float* actual, std::array<float, 4> expected, const std::string& what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " [" << i << "]";
}

// Writes the presets file into the working folder (the fixture's temporary home).
void WritePresets(const std::vector<TestWaterGroup>& groups) {
    const std::filesystem::path path =
        std::filesystem::current_path() / "base" / "data" / "waterParameters.xml";
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Load opens the same file.
    std::ofstream(path, std::ios::binary) << TestWriteWaterParameters(groups);
    CMtlWaterParameters& presets = CMtlWaterParameters::GetInstance();
    // The preset table is a singleton, so it is reset before loading; otherwise presets from an
    // earlier call could mix with the new ones.
    presets.ResetToDefaults();
    presets.Load("base/data/waterParameters.xml");
}

}  // namespace

TEST(MtlWaterTest, NewMaterialDrawsDefaultWaterInTwoPasses) {
    CWaterFixture f;
    CMtlWater water;
    EXPECT_EQ(water.GetMaterialType(), 0x7774);
    EXPECT_EQ(water.strings, std::vector<std::string>(3));
    EXPECT_EQ(water.passCount, 2u);
    EXPECT_EQ(water.renderKeys[0], 0x1000u);
    EXPECT_EQ(water.renderKeys[1], 0x1100u);
    const CMtlWaterParameters& presets = CMtlWaterParameters::GetInstance();
    // The expected optics come from the same static function the presets offer, so this proves
    // that a new material picks the "default" preset, not that the formula is right. The wave
    // constants below are handled alike, apart from the literal 0.4 ripple amplitude.
    const auto optics = CMtlWaterParameters::ComputeOptics(presets.GetColorParameters("default"));
    EXPECT_EQ(water.optics.halfExtinction[0], optics.halfExtinction[0]);
    EXPECT_EQ(water.optics.albedoRoot[2], optics.albedoRoot[2]);
    const auto waves = CMtlWaterParameters::ComputeWaveConstants(presets.GetWaveParameters("default"));
    EXPECT_EQ(water.waveConstants.waveVector[3][2], waves.waveVector[3][2]);
    EXPECT_EQ(water.waveConstants.rippleAmplitude[1], 0.4f);
    // A sentinel name shows that Describe leaves the name it is given alone rather than clearing
    // it.
    CDspMaterialDescription d;
    d.name = "untouched";
    water.Describe(d);
    EXPECT_EQ(d.name, "untouched");

    // No features and quality 0 select the plain path. RenderColor returns 0x6800013 for a pass
    // that was drawn and 0 for one that was not, and the other tests rely on that distinction.
    f.SetDisplay(0, 0);
    for (std::uint32_t pass = 0; pass < 2; ++pass)
        EXPECT_EQ(water.RenderColor(*f.view, f.context, nullptr, pass), 0x6800013u) << pass;
    // Without scene targets nothing is drawn.
    CDrwRenderContext bare;
    EXPECT_EQ(water.RenderColor(*f.view, bare, nullptr, 0), 0u);
}

TEST(MtlWaterTest, SurfaceModesSetThePassLayout) {
    {
        // Each block has its own fixture, so the 2.0 display is gone before the display with lower
        // shader versions is created.
        CWaterFixture f;
        CMtlWater water;
        water.SetSurfaceMode(3);
        EXPECT_EQ(water.passCount, 1u);
        EXPECT_EQ(water.renderKeys[0], 0x400u);
        EXPECT_EQ(water.RenderColor(*f.view, f.context, nullptr, 0), 0x6800013u);
        // Going from mode 3 back to 1 checks that the pass count and both keys are rewritten, not
        // left over from the one-pass layout.
        water.SetSurfaceMode(1);
        EXPECT_EQ(water.passCount, 2u);
        EXPECT_EQ(water.renderKeys[0], 0x1000u);
        EXPECT_EQ(water.renderKeys[1], 0x1100u);
        // These modes keep a pass count of 2 although nothing is drawn, so passCount alone does
        // not tell whether the material is visible; only the return value of RenderColor does.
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
        // Below shader version 2.0 mode 3 needs two passes. The first key becomes 0x500 instead of
        // 0x400, while the second is the same 0x1100 the water modes use.
        CWaterFixture f(0x101, 0x104);
        CMtlWater water;
        water.SetSurfaceMode(3);
        EXPECT_EQ(water.passCount, 2u);
        EXPECT_EQ(water.renderKeys[0], 0x500u);
        EXPECT_EQ(water.renderKeys[1], 0x1100u);
    }
}

TEST(MtlWaterTest, LavaTextureFollowsItsPresetName) {
    CWaterFixture f;
    TestTempDir dir;
    // The 64 payload bytes are 4 x 4 texels at 4 bytes each; another size or format needs a
    // matching string length.
    dir.WriteFile("lava.dds", FmtWriteDds({4, 4, 0, 0, false, FmtDds::A8R8G8B8()}, std::string(64, '\x7f')));
    const std::string lavaFile = (dir / "lava.dds").string();
    WritePresets(
        {{"LavaParameters",
          {{"glow", {{"diffuseTexture", lavaFile}}},
           {"ember", {{"diffuseTexture", lavaFile}, {"hotRadiance", "3"}}},
           {"dark", {{"diffuseTexture", ""}}}},
          ""},
         {"ColorParameters", {{"murky", {{"tintColor", "0.5, 0.5, 0.5"}, {"bReflection", "0"}}}}, ""}});
    CMtlWater water;
    EXPECT_EQ(water.lavaTexture, nullptr);
    // Entry 2 of strings names the lava preset and entry 0, used further down, the colour preset.
    // Assigning a name does nothing by itself: the material looks it up when
    // OnWaterParametersChanged runs.
    water.strings[2] = "glow";
    water.OnWaterParametersChanged();
    ASSERT_NE(water.lavaTexture, nullptr);
    // Kept only to compare identity. "ember" names the same file as "glow", so the same texture
    // object has to survive while the other values of the preset, such as hotRadiance 3, are taken
    // over.
    const CDspStdTexture* loaded = water.lavaTexture.get();
    DspTestExpectOwnSampling(loaded, CDspBaseTextures::kFilterLinear, CDspBaseTextures::kAddressWrap, "lava texture");
    DspTestExpectOwnSampling(CMtlWaterHandler::GetRippleMap(), CDspBaseTextures::kFilterLinear,
                             CDspBaseTextures::kAddressWrap, "ripple map");
    water.strings[2] = "ember";
    water.OnWaterParametersChanged();
    EXPECT_EQ(water.lavaTexture.get(), loaded) << "same file: kept";
    EXPECT_EQ(water.lava.hotRadiance, 3.0f);
    // An empty texture name in a preset that does exist must drop the texture already loaded, not
    // keep the previous one.
    water.strings[2] = "dark";
    water.OnWaterParametersChanged();
    EXPECT_EQ(water.lavaTexture, nullptr);

    // The editor's reload reaches every material.
    water.strings[0] = "murky";
    // Goes through the preset table rather than calling the material, so it passes only if the
    // material is registered as a listener. The "murky" preset sets bReflection to 0, which is
    // what turns the flag off.
    CMtlWaterParameters::GetInstance().NotifyListeners();
    EXPECT_FALSE(water.optics.reflection);
}

TEST(MtlWaterTest, RippleMapHoldsTheGradientOfTwentyRipples) {
    // 256 rows of 512 bytes: 256 texels a row with two bytes each. The second argument of
    // MtlFillRippleMap is the row pitch in bytes.
    std::vector<std::uint8_t> texels(256 * 512);
    MtlFillRippleMap(texels.data(), 512);
    const auto [low, high] = std::minmax_element(texels.begin(), texels.end());
    // The bytes stay in a narrow band around 128, the code for a zero gradient. With the scaling
    // used below, 109 stands for a gradient sum near (109 - 128) * 300 / 127.5, about -45.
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
    // The pairs are (row, column). Having both (3, 200) and (200, 3) exposes swapped axes, which a
    // texel on the diagonal might not.
    for (const auto& [i, j] : {std::pair{3, 200}, {200, 3}, {17, 91}, {128, 64}, {255, 0}}) {
        // Samples at the texel centre, with 256 texels spanning one full turn, so column 0 lies at
        // half a texel and not at 0.
        const double u = (j + 0.5) * twoPi / 256, v = (i + 0.5) * twoPi / 256;
        double gx = 0, gy = 0;
        for (const auto& s : sources) {
            const double a = u - twoPi * s[0], b = v - twoPi * s[1];
            const double r = std::sin(a) * std::sin(a) + std::sin(b) * std::sin(b);
            // Derivative by r of r * exp(-3r) * cos(w * r), with w = s[2]. The leading 2 belongs
            // to dr/da = 2 * sin(a) * cos(a), whose remaining factors are multiplied in on the
            // next two lines, once for each axis.
            const double g =
                2 * std::exp(-3 * r) * (std::cos(s[2] * r) * (1 - 3 * r) - s[2] * r * std::sin(s[2] * r));
            gx += g * std::sin(a) * std::cos(a);
            gy += g * std::sin(b) * std::cos(b);
        }
        const std::uint8_t* texel = &texels[std::size_t(i) * 512 + 2 * std::size_t(j)];
        // Maps a gradient of -300 to 300 onto a byte centred at 128: a sum of 30 gives 12.75 + 128
        // = 140.75, stored as 140. One step of slack is allowed because a small rounding
        // difference can tip the floor to the neighbouring byte.
        EXPECT_NEAR(texel[0], std::floor(gx / 300 * 127.5 + 128), 1.0) << i << " " << j;
        EXPECT_NEAR(texel[1], std::floor(gy / 300 * 127.5 + 128), 1.0) << i << " " << j;
    }

    // The handler's map holds the same bytes, after construction and again after a device reset.
    CWaterFixture f;
    // Round 0 checks the map as the handler made it; round 1 first calls OnDeviceRestored, after
    // which the map must hold the same bytes. The map is fetched anew each round, as the restore
    // may replace the object.
    for (int round = 0; round < 2; ++round) {
        CMtlWaterHandler& handler = CMtlWaterHandler::GetInstance();
        if (round == 1) handler.OnDeviceRestored();
        CDspDynamicTexture* map = CMtlWaterHandler::GetRippleMap();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->GetInfo().width, 256u);
        SDspTextureLock lock;
        ASSERT_TRUE(map->Lock(lock, DSP_LOCK_READ));
        bool same = true;
        // Compared row by row because the locked pitch may be larger than the 512 bytes of a row.
        // The result is kept in a flag so that Unlock runs before any failure is reported.
        for (std::uint32_t row = 0; row < 256 && same; ++row)
            same = std::memcmp(static_cast<std::uint8_t*>(lock.bits) + row * lock.pitch, &texels[row * 512],
                               512) == 0;
        map->Unlock();
        EXPECT_TRUE(same) << round;
    }
}

TEST(MtlWaterTest, ConstantsLandInTheRegistersOfEachMap) {
    CWaterFixture f;
    CMtlWater water;
    CMatMatrix44 projection;
    // Different scales for x and y make a swap visible. The screen register expects half their
    // reciprocals, 0.25 and 0.125, and the camera axes a quarter, 0.125 and 0.0625.
    projection.m[0][0] = 2.0f;
    projection.m[1][1] = 4.0f;
    f.view->SetMatrices(CMatMatrix43(), projection);
    // Rows are the light direction, the light colour and two ambient colours. The colours are
    // perfect squares, so their roots are round: 0.81 and 0.01 become 0.9 and 0.1, giving a half
    // sum of 0.5 and a half difference of 0.4 in the ambient registers.
    const float light[4][3] = {
        {0.0f, 0.6f, 0.8f}, {0.25f, 1.0f, 4.0f}, {0.81f, 0.36f, 0.09f}, {0.01f, 0.04f, 0.16f}};
    std::copy(&light[0][0], &light[0][0] + 12, &f.context.objectBlock[0][0]);
    const float extinction[4] = {0.5f, 0.25f, 0.125f, 0.0f}, coefficients[4] = {1.0f, 2.0f, 3.0f, 0.0f};
    std::copy(extinction, extinction + 4, f.context.lightingVectors[0]);
    std::copy(coefficients, coefficients + 4, f.context.lightingVectors[1]);
    const float* h = water.optics.halfExtinction;
    // This is log2(e). Multiplying an extinction by it lets a base-2 exponential give the natural
    // one: 2^(x * k) = e^x.
    const float k = 1.442695f;

    // Plain path, pass 1: light and ambient pairs, haze only with both fog features.
    f.SetDisplay(3, 0);
    ASSERT_EQ(water.RenderColor(*f.view, f.context, nullptr, 1), 0x6800013u);
    ExpectWaterRegister(f.VertexRegister(12), {0.0f, 0.6f, 0.8f, 0.0f}, "light direction");
    ExpectWaterRegister(f.VertexRegister(13), {0.5f, 1.0f, 2.0f, 0.0f}, "root of the light colour");
    ExpectWaterRegister(f.VertexRegister(10), {0.5f, 0.4f, 0.35f, 0.0f}, "ambient sum");
    ExpectWaterRegister(f.VertexRegister(11), {0.4f, 0.2f, -0.05f, 0.0f}, "ambient difference");
    ExpectWaterRegister(f.VertexRegister(24), {0.5f * 1.6f * k, 0.25f * 1.6f * k, 0.125f * 1.6f * k, 0.0f},
                        "haze");
    ExpectWaterRegister(f.VertexRegister(25), {1.0f, 2.0f, 3.0f, 0.0f}, "haze coefficients");
    ExpectWaterRegister(f.VertexRegister(26), {h[0] * k, h[1] * k, h[2] * k, 0.0f}, "extinction");
    // Bits 1 and 2 are both needed for haze. The draw above left non-zero haze in these registers,
    // so the zeros also prove that they are written again and not merely skipped.
    for (const std::uint32_t features : {0u, 1u, 2u}) {
        f.SetDisplay(features, 0);
        water.RenderColor(*f.view, f.context, nullptr, 1);
        ExpectWaterRegister(f.VertexRegister(24), {0, 0, 0, 0},
                            "no haze, features " + std::to_string(features));
        ExpectWaterRegister(f.VertexRegister(25), {0, 0, 0, 0},
                            "no haze, features " + std::to_string(features));
    }

    // Bump path, pass 1: screen scale, reflection flag by quality, camera axes, textures by stage.
    const CDspStdTexture lightMap(4u, 4u, 1u);
    const float scale[4] = {0.25f, 0.5f, 0.0f, 0.0f}, offset[4] = {0.125f, 0.25f, 0.0f, 0.0f};
    f.targets->SetTerrainLightMap(&lightMap, scale, offset);
    // The only difference expected between the two qualities is the fourth component of pixel
    // register 7, which is 1 at quality 2 and 0 at quality 1. Note that haze sits in vertex
    // register 31 on this path, not 24 as on the plain one.
    for (const std::int32_t quality : {2, 1}) {
        f.SetDisplay(3, quality);
        ASSERT_EQ(water.RenderColor(*f.view, f.context, nullptr, 1), 0x6800013u);
        ExpectWaterRegister(f.VertexRegister(30), {0.25f, 0.125f, 0.0f, 0.0f}, "screen");
        ExpectWaterRegister(f.VertexRegister(27), {0.25f, 0.5f, 0.0f, 0.0f}, "light-map scale");
        ExpectWaterRegister(f.VertexRegister(28), {0.125f, 0.25f, 0.0f, 0.0f}, "light-map offset");
        ExpectWaterRegister(f.VertexRegister(31),
                            {0.5f * 1.6f * k, 0.25f * 1.6f * k, 0.125f * 1.6f * k, 0.0f}, "haze");
        ExpectWaterRegister(f.PixelRegister(7), {h[0] * k, h[1] * k, h[2] * k, quality == 2 ? 1.0f : 0.0f},
                            "extinction and reflection at quality " + std::to_string(quality));
        ExpectWaterRegister(f.PixelRegister(5), {0.125f, 0.0f, 0.0f, 0.0f}, "camera right");
        ExpectWaterRegister(f.PixelRegister(6), {0.0f, 0.0625f, 0.0f, 0.0f}, "camera up");
        // The root of the light colour, (0.5, 1, 2), times 11.3.
        ExpectWaterRegister(f.PixelRegister(3), {0.5f * 11.3f, 11.3f, 2.0f * 11.3f, 0.0f}, "highlight");
        ExpectWaterRegister(f.PixelRegister(4), {-0.8f, 0.8f, -0.8f, 0.8f}, "ripple mix");
        const CDspRenderState& rs = f.State();
        EXPECT_EQ(rs.samplers[1].texture, CMtlWaterHandler::GetRippleMap()->GetHandle());
        EXPECT_EQ(rs.samplers[3].texture, lightMap.GetHandle());
        EXPECT_EQ(rs.samplers[2].texture, -1) << "no reflection map without environment maps";
    }
    // Bump path, pass 0: the ripple map moves to stage 0.
    ASSERT_EQ(water.RenderColor(*f.view, f.context, nullptr, 0), 0x6800013u);
    EXPECT_EQ(f.State().samplers[0].texture, CMtlWaterHandler::GetRippleMap()->GetHandle());
    ExpectWaterRegister(f.PixelRegister(3), {h[0] * k, h[1] * k, h[2] * k, 0.0f}, "bump extinction");
    // lightMap was declared after the fixture and is destroyed before it, so the targets must let
    // go of its address first.
    f.targets->SetTerrainLightMap(nullptr, scale, offset);
}

TEST(MtlWaterTest, BlendStatesPerPassAndQuality) {
    CWaterFixture f;
    CMtlWater water;
    struct Case {
        std::int32_t quality;
        std::uint32_t pass, source, destination;
        bool depthWrite;
    };
    // DESTCOLOR with ZERO multiplies the target by the output: 0.5 over 0.4 gives 0.2. ONE with
    // ONE adds. INVDESTCOLOR with ONE adds only into the headroom left: 0.5 over 0.4 gives 0.5 *
    // 0.6 + 0.4 = 0.7. Among these cases only pass 1 at qualities 1 and 2 leaves depth writing
    // off.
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
        // Seeds states that differ from the expected ones before each case, so a state the
        // material forgets to set fails instead of passing on a leftover from the case before.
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
    // Must come after the draws above, whose changes would otherwise still be flagged. A dirty end
    // of 0 means that no constant register was written.
    f.ClearFlags();
    for (std::uint32_t pass = 0; pass < 3; ++pass)
        EXPECT_EQ(water.RenderColor(*f.view, f.context, nullptr, pass), 0u);
    const CDspRenderState& rs = f.State();
    EXPECT_FALSE(rs.blendChanged || rs.testChanged || rs.rasterChanged);
    EXPECT_EQ(rs.changedSamplers, 0u);
    EXPECT_EQ(rs.vertexDirtyEnd, 0u);
    EXPECT_EQ(rs.pixelDirtyEnd, 0u);
}

// ---- lava ----

namespace {

// The display picks RGB colours only below pixel shader 2.0; the single pass's RGB branch is reached by setting
// the colour space directly.
struct SColorSpaceAccess : CDspBaseMain {
    // Naming the member through the derived struct satisfies the rule for protected access, while
    // the resulting pointer still has the base class type and so applies to any CDspBaseMain. No
    // SColorSpaceAccess object is ever created and nothing is cast.
    static void Set(CDspBaseMain& display, std::uint32_t space) { display.*(&SColorSpaceAccess::m_ColorSpace) = space; }
};

// Absolute 1e-5 up to magnitude 1 and relative above it: an expected 31000 may be off by 0.31,
// since a float cannot hold five decimals at that size.
void ExpectClose(const float* actual, std::array<float, 4> expected, const std::string& what) {
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f * std::max(1.0f, std::fabs(expected[i]))) << what << " [" << i << "]";
}

// A lava pool in mode 3 with a full preset, an intensity I = 2 · 3² = 18, light, haze, a light map and a shadow
// matrix; the timer has run.
class CLavaFixture : public CWaterFixture {
public:
    // Pixel versions from 2.0 up get vertex version 2.0 and lower ones get 1.1. That choice
    // decides whether mode 3 draws lava in one pass or two.
    explicit CLavaFixture(std::uint16_t pixelVersion)
        : CWaterFixture(pixelVersion >= 0x200 ? 0x200 : 0x101, pixelVersion) {
        water.SetSurfaceMode(3);
        water.gridScaleX = 1.4f;
        water.gridScaleZ = 1.5f;
        water.waterLevel = -2.0f;
        CMtlWaterParameters::SLavaParameters& l = water.lava;
        l.diffuseTexture = "gfx/lava.dds";
        Copy3(l.coldColor, 0.5f, 0.25f, 1.0f);
        Copy3(l.hotColor, 1.0f, 0.5f, 0.75f);
        l.coldRadiance = 2.0f;
        l.hotRadiance = 2000.0f;  // 36000 at I = 18: over the single pass's cap
        l.noiseSize = 4.0f;
        l.noiseSpeed = 0.5f;
        l.noiseTurbulence = 0.2f;
        l.noiseHardness = 3.0f;
        l.colorPerturb = 0.4f;
        l.temperaturePerturb = 0.6f;
        l.hdrExponent = 2.0f;
        water.lavaTexture = std::make_unique<CDspStdTexture>(4u, 4u, 1u);
        context.intensityScale = 2.0f;
        context.intensityBase = 3.0f;
        const float light[4][3] = {
            {0.0f, 0.6f, 0.8f}, {0.25f, 1.0f, 4.0f}, {0.81f, 0.36f, 0.09f}, {0.01f, 0.04f, 0.16f}};
        std::copy(&light[0][0], &light[0][0] + 12, &context.objectBlock[0][0]);
        const float extinction[4] = {0.5f, 0.25f, 0.125f, 0.0f}, coefficients[4] = {1.0f, 2.0f, 3.0f, 0.0f};
        std::copy(extinction, extinction + 4, context.lightingVectors[0]);
        std::copy(coefficients, coefficients + 4, context.lightingVectors[1]);
        // Values 1 to 16 make every element unique, so a transposed or shifted matrix cannot
        // match.
        for (int i = 0; i < 16; ++i) context.shadowMatrix[i] = static_cast<float>(i + 1);
        // The 7s and 9s are decoys: only the first two components of scale and offset may reach
        // the shader, packed as (0.25, 0.5, 0.125, 0.0625).
        const float scale[4] = {0.25f, 0.5f, 7.0f, 7.0f}, offset[4] = {0.125f, 0.0625f, 9.0f, 9.0f};
        targets->SetTerrainLightMap(&lightMap, scale, offset);
        SetDisplay(3, 0);
        CBaseTimer& timer = CBaseTimer::GetInstance();
        // The timer is shared by the whole process, so it is advanced only while it still reads 0.
        // With a time of 0 each scroll register would be 0 and a wrong factor or sign could not be
        // noticed. The tests compare against t, so the timer must not be updated between here and
        // the draws.
        if (timer.GetTotalTime() == 0.0f) {
            timer.SetFixedDelta(0.25f);
            timer.Update();
            timer.ClearFixedDelta();
        }
        t = timer.GetTotalTime();
    }
    // lightMap belongs to this class and is destroyed before the base destructor releases the
    // targets, so they are detached from it here.
    ~CLavaFixture() {
        const float none[4] = {};
        targets->SetTerrainLightMap(nullptr, none, none);
    }
    static void Copy3(float out[3], float a, float b, float c) {
        out[0] = a;
        out[1] = b;
        out[2] = c;
    }
    // The registers of the wave model that every lava vertex set fills.
    void ExpectWaveModel(int amplitudes, int grid, int time, int wave0, int slopeX, int slopeZ) {
        const CMtlWaterParameters::SWaveConstants& w = water.waveConstants;
        const float* a = w.waveAmplitude;
        // The time register carries the square of the summed amplitudes in its second component.
        const float sum = a[0] + a[1] + a[2] + a[3];
        ExpectClose(VertexRegister(amplitudes), {a[0], a[1], a[2], a[3]}, "amplitudes");
        ExpectClose(VertexRegister(grid), {1.4f, 1.5f, -2.0f, 0.0f}, "grid");
        ExpectClose(VertexRegister(time), {t, sum * sum, 0.0f, 0.0f}, "time");
        for (int i = 0; i < 4; ++i) {
            const float* v = w.waveVector[i];
            ExpectClose(VertexRegister(wave0 + i), {v[0], v[1], v[2], v[3]}, "wave " + std::to_string(i));
        }
        // A negative slopeX means the pass sends no slopes; the glow pass uses this, as it puts
        // other data into those registers.
        if (slopeX < 0) return;
        // Amplitude times the x or z part of the wave vector, negated: the factor that
        // differentiating amplitude * cos(phase) along that axis brings out.
        ExpectClose(VertexRegister(slopeX), {-a[0] * w.waveVector[0][0], -a[1] * w.waveVector[1][0],
                                             -a[2] * w.waveVector[2][0], -a[3] * w.waveVector[3][0]}, "slope x");
        ExpectClose(VertexRegister(slopeZ), {-a[0] * w.waveVector[0][2], -a[1] * w.waveVector[1][2],
                                             -a[2] * w.waveVector[2][2], -a[3] * w.waveVector[3][2]}, "slope z");
    }
    void ExpectTiling(int r) {
        // Compared by bit pattern, so even the neighbouring float fails; the usual tolerance would
        // let slightly different constants through.
        for (int i = 0; i < 2; ++i) EXPECT_EQ(std::bit_cast<std::uint32_t>(VertexRegister(r)[i]), 0x3E2AAAC1u) << i;
        EXPECT_EQ(VertexRegister(r)[2], 0.0f);
        EXPECT_EQ(VertexRegister(r)[3], 0.0f);
    }
    std::uint32_t Draw(std::uint32_t pass) { return water.RenderColor(*view, context, nullptr, pass); }

    const CDspStdTexture lightMap{4u, 4u, 1u};
    CMtlWater water;
    float t = 0.0f;
    // Noise scale s and s3 of noise size 4, the scroll v = t · speed.
    const float s = 0.25f * 0.015625f, s3 = 0.25f * 0.046875f;
    // The 0.5 repeats noiseSpeed from the constructor, just as the 0.25 in s and s3 is 1 /
    // noiseSize. A test that changes either field on the material cannot use these helpers for its
    // expectations.
    float V() const { return t * 0.5f; }
};

constexpr float kLog2E = 1.442695f;

}  // namespace

TEST(MtlWaterLavaTest, SinglePassWritesItsMapsAndStates) {
    CLavaFixture f(0x200);
    // A precondition for the numbers below: in linear space light and ambient are sent as stored,
    // while in RGB space they would be square-rooted.
    ASSERT_EQ(f.display.display->GetColorSpace(), std::uint32_t(DSP_COLORSPACE_LINEAR));
    CDspRenderState& rs = f.State();
    const float sentinel[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    // Fills pixel registers 0 and 1 with sevens so that the later check can tell untouched
    // registers from ones written with zeros.
    rs.SetPixelConstants(0, sentinel, 2);
    rs.SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_ONE, DSP_BLEND_ONE);
    rs.SetAlphaTest(DSP_CMP_GREATEREQUAL, 0.5f);
    rs.SetDepthTest(DSP_CMP_ALWAYS, false);
    rs.SetColorSpace(DSP_COLORSPACE_RGB);
    // One pass serves every pass index.
    for (const std::uint32_t pass : {1u, 0u}) ASSERT_EQ(f.Draw(pass), 0x6800013u) << pass;

    f.ExpectWaveModel(20, 14, 15, 16, 21, 22);
    for (int row = 0; row < 4; ++row) {
        const float b = 4.0f * static_cast<float>(row);
        ExpectClose(f.VertexRegister(10 + row), {b + 1, b + 2, b + 3, b + 4}, "shadow row " + std::to_string(row));
    }
    const float s = f.s, s3 = f.s3, v = f.V();
    // The two noise layers scroll in opposite directions at nearly equal rates: s3 is 3 * s, so
    // 0.3 * v * s3 is 0.9 * v * s against -v * s.
    ExpectClose(f.VertexRegister(28), {0.0f, 0.3f * v * s3, 0.0f, 0.0f}, "second scroll");
    ExpectClose(f.VertexRegister(27), {0.0f, -v * s, 0.0f, 0.0f}, "scroll");
    ExpectClose(f.VertexRegister(26), {s3, s3, s3, 0.0f}, "second noise scale");
    ExpectClose(f.VertexRegister(25), {s, s, s, 0.0f}, "noise scale");
    ExpectClose(f.VertexRegister(24), {0.25f, 0.5f, 0.125f, 0.0625f}, "light-map scale and offset");
    f.ExpectTiling(23);

    // Linear colours: light and ambient as stored; intensities 36 and 36000 capped at 31000.
    const float cold[3] = {0.25f * 36.0f, 0.0625f * 36.0f, 36.0f};
    ExpectClose(f.PixelRegister(2), {0.1f, 0.3f, 0.2f, 1.5f}, "perturbation");
    ExpectClose(f.PixelRegister(7), {0.0f, 0.6f, 0.8f, 0.0f}, "light direction");
    ExpectClose(f.PixelRegister(6), {0.25f, 1.0f, 4.0f, 0.0f}, "light colour");
    ExpectClose(f.PixelRegister(5), {0.81f, 0.36f, 0.09f, 0.0f}, "upper ambient");
    ExpectClose(f.PixelRegister(3), {cold[0], cold[1], cold[2], 0.0f}, "cold");
    // The cap applies to the intensity before the colour is multiplied in, so green is 0.25 *
    // 31000 = 7750 and not a capped 9000. Adding the cold colour back gives the hot one: 30991 + 9
    // = 31000 for red.
    ExpectClose(f.PixelRegister(4), {31000.0f - cold[0], 0.25f * 31000.0f - cold[1], 0.5625f * 31000.0f - cold[2], 0.0f},
                "hot minus cold");
    ExpectClose(f.PixelRegister(0), {7, 7, 7, 7}, "c0 untouched");
    ExpectClose(f.PixelRegister(1), {7, 7, 7, 7}, "c1 untouched");
    EXPECT_TRUE(CTestRecordingDisplay::IsCurrentPixelShader(CMtlWaterHandler::GetInstance().psLava));
    EXPECT_EQ(rs.samplers[2].texture, f.water.lavaTexture->GetHandle());
    EXPECT_EQ(rs.samplers[1].texture, f.lightMap.GetHandle());
    EXPECT_EQ(rs.samplers[0].texture, -1) << "no environment cube without environment maps";
    EXPECT_EQ(rs.samplers[3].texture, CMtlLavaHandler::GetNoiseTexture()->GetHandle());
    EXPECT_EQ(rs.blendOp, DSP_BLENDOP_OFF);
    EXPECT_EQ(rs.alphaFunc, DSP_CMP_OFF);
    EXPECT_EQ(rs.alphaRef, 0.0f);
    EXPECT_EQ(rs.depthFunc, DSP_CMP_LESSEQUAL);
    EXPECT_TRUE(rs.depthWrite);
    EXPECT_EQ(rs.colorSpace, std::uint32_t(DSP_COLORSPACE_LINEAR));

    // Haze: the extinction as the context has it (no factor 1.6), only with both fog features.
    struct Haze {
        std::uint32_t features;
        bool on;
    };
    // 7 shows that an extra feature bit does not disturb the test for both fog bits. The cases
    // with haze come first, so the later zeros have to overwrite real values.
    for (const Haze& h : {Haze{3, true}, Haze{7, true}, Haze{1, false}, Haze{2, false}, Haze{0, false}}) {
        const std::string what = "features " + std::to_string(h.features);
        f.SetDisplay(h.features, 0);
        ASSERT_EQ(f.Draw(0), 0x6800013u);
        const float k = h.on ? kLog2E : 0.0f, c = h.on ? 1.0f : 0.0f;
        ExpectClose(f.VertexRegister(29), {0.5f * k, 0.25f * k, 0.125f * k, 0.0f}, "haze extinction, " + what);
        ExpectClose(f.VertexRegister(30), {c, 2 * c, 3 * c, 0.0f}, "haze coefficients, " + what);
    }

    // RGB colours: light and ambient square-rooted; the glow colours stay.
    SColorSpaceAccess::Set(*f.display.display, DSP_COLORSPACE_RGB);
    ASSERT_EQ(f.Draw(0), 0x6800013u);
    ExpectClose(f.PixelRegister(6), {0.5f, 1.0f, 2.0f, 0.0f}, "light colour, RGB");
    ExpectClose(f.PixelRegister(5), {0.9f, 0.6f, 0.3f, 0.0f}, "upper ambient, RGB");
    ExpectClose(f.PixelRegister(3), {cold[0], cold[1], cold[2], 0.0f}, "cold, RGB");

    // No lava texture: its stage binds nothing. No scene targets: nothing is drawn.
    f.water.lavaTexture.reset();
    ASSERT_EQ(f.Draw(0), 0x6800013u);
    // The stage held the lava texture in the draws before, so -1 shows it is actively cleared; the
    // pass itself is still drawn.
    EXPECT_EQ(rs.samplers[2].texture, -1);
    CDrwRenderContext bare;
    EXPECT_EQ(f.water.RenderColor(*f.view, bare, nullptr, 0), 0u);
}

// Runs the same checks on both lower pixel versions. Registers are the same for the two, and only
// the texture stages differ, which is why Device lists stages and nothing else.
TEST(MtlWaterLavaTest, TwoPassDevicesDrawALitBaseAndAnAdditiveGlow) {
    // Stages of the 1.1 and 1.4 pixel variants.
    struct Device {
        std::uint16_t pixelVersion;
        int baseLava, baseCube, baseLightMap, glowLava, glowNoise, glowLightMap;
    };
    for (const Device& d : {Device{0x104, 1, 0, 2, 1, 0, 2}, Device{0x101, 0, 2, 1, 0, 1, 2}}) {
        SCOPED_TRACE(::testing::Message() << "pixel version " << std::hex << d.pixelVersion);
        CLavaFixture f(d.pixelVersion);
        ASSERT_EQ(f.water.passCount, 2u);
        CDspRenderState& rs = f.State();
        CMtlWaterHandler& h = CMtlWaterHandler::GetInstance();
        // Square roots without the cap: √(18 · 2) = 6 and √(18 · 2000).
        const float hot = std::sqrt(36000.0f);
        // The roots of the single pass's cold values: 9, 2.25 and 36 become 3, 1.5 and 6. Because
        // the colour was squared there, its root here is the plain colour times √36.
        const float cold[3] = {0.5f * 6.0f, 0.25f * 6.0f, 6.0f};
        const float hotMinusCold[3] = {hot - cold[0], 0.5f * hot - cold[1], 0.75f * hot - cold[2]};
        const float s = f.s, v = f.V();

        // Pass 0: opaque, lit by the square-rooted light; the colour space is left as it is.
        rs.SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_ONE, DSP_BLEND_ONE);
        rs.SetAlphaTest(DSP_CMP_GREATEREQUAL, 0.5f);
        rs.SetDepthTest(DSP_CMP_ALWAYS, false);
        // Seeded with the value expected afterwards: neither pass may change the colour space,
        // unlike the single pass, which sets it to linear.
        rs.SetColorSpace(DSP_COLORSPACE_LINEAR);
        ASSERT_EQ(f.Draw(0), 0x6800013u);
        f.ExpectWaveModel(16, 10, 11, 12, 17, 18);
        ExpectClose(f.VertexRegister(20), {0.25f, 0.5f, 0.125f, 0.0625f}, "light map");
        ExpectClose(f.VertexRegister(25), {0.0f, 0.6f, 0.8f, 0.0f}, "light direction");
        ExpectClose(f.VertexRegister(24), {0.5f, 1.0f, 2.0f, 0.0f}, "light colour");
        ExpectClose(f.VertexRegister(23), {0.9f, 0.6f, 0.3f, 0.0f}, "upper ambient");
        ExpectClose(f.VertexRegister(22), {1.0f, 2.0f, 3.0f, 0.0f}, "haze coefficients");
        ExpectClose(f.VertexRegister(21), {0.5f * kLog2E, 0.25f * kLog2E, 0.125f * kLog2E, 0.0f}, "haze");
        f.ExpectTiling(19);
        EXPECT_TRUE(CTestRecordingDisplay::IsCurrentPixelShader(h.psLavaDC));
        EXPECT_EQ(rs.samplers[d.baseLava].texture, f.water.lavaTexture->GetHandle());
        EXPECT_EQ(rs.samplers[d.baseLightMap].texture, f.lightMap.GetHandle());
        EXPECT_EQ(rs.samplers[d.baseCube].texture, -1);
        EXPECT_EQ(rs.blendOp, DSP_BLENDOP_OFF);
        EXPECT_EQ(rs.alphaFunc, DSP_CMP_OFF);
        EXPECT_EQ(rs.alphaRef, 0.0f);
        EXPECT_EQ(rs.depthFunc, DSP_CMP_LESSEQUAL);
        EXPECT_TRUE(rs.depthWrite);
        EXPECT_EQ(rs.colorSpace, std::uint32_t(DSP_COLORSPACE_LINEAR));

        // Pass 1: the glow added over the base, at a sixteenth, hardness over 32.
        ASSERT_EQ(f.Draw(1), 0x6800013u);
        // Has to follow the second draw directly. Registers 17 and 18 held the slopes in pass 0
        // and now hold the tiling and the light map, hence the -1 arguments.
        f.ExpectWaveModel(16, 10, 11, 12, -1, -1);
        ExpectClose(f.VertexRegister(20), {0.0f, -v * s, 0.0f, 0.0f}, "scroll");
        ExpectClose(f.VertexRegister(19), {s, s, s, 0.0f}, "noise scale");
        ExpectClose(f.VertexRegister(18), {0.25f, 0.5f, 0.125f, 0.0625f}, "light map");
        ExpectClose(f.VertexRegister(22), {1.0f, 2.0f, 3.0f, 0.0f}, "haze coefficients");
        ExpectClose(f.VertexRegister(21), {0.5f * kLog2E, 0.25f * kLog2E, 0.125f * kLog2E, 0.0f}, "haze");
        f.ExpectTiling(17);
        ExpectClose(f.PixelRegister(2),
                    {hotMinusCold[0] / 16, hotMinusCold[1] / 16, hotMinusCold[2] / 16, 0.0f}, "hot minus cold");
        ExpectClose(f.PixelRegister(1), {cold[0] / 16, cold[1] / 16, cold[2] / 16, 0.0f}, "cold");
        ExpectClose(f.PixelRegister(0), {0.1f, 0.3f, 0.2f, 3.0f / 32}, "perturbation");
        EXPECT_TRUE(CTestRecordingDisplay::IsCurrentPixelShader(h.psLavaNS));
        EXPECT_EQ(rs.samplers[d.glowLava].texture, f.water.lavaTexture->GetHandle());
        EXPECT_EQ(rs.samplers[d.glowLightMap].texture, f.lightMap.GetHandle());
        EXPECT_EQ(rs.samplers[d.glowNoise].texture, CMtlLavaHandler::GetNoiseTexture()->GetHandle());
        EXPECT_EQ(rs.blendOp, DSP_BLENDOP_ADD);
        EXPECT_EQ(rs.srcBlend, std::uint32_t(DSP_BLEND_ONE));
        EXPECT_EQ(rs.destBlend, std::uint32_t(DSP_BLEND_ONE));
        EXPECT_EQ(rs.alphaFunc, DSP_CMP_OFF);
        EXPECT_EQ(rs.depthFunc, DSP_CMP_LESSEQUAL);
        // The base pass already wrote the depth of the same surface, so the glow only needs to
        // test against it; LESSEQUAL lets the equal depth through.
        EXPECT_FALSE(rs.depthWrite);
        EXPECT_EQ(rs.colorSpace, std::uint32_t(DSP_COLORSPACE_LINEAR));

        // Any other pass index: nothing drawn, nothing touched.
        f.ClearFlags();
        // Unlike the one-pass device, where every index tried draws the lava, here the index
        // selects the pass and 2 selects none.
        EXPECT_EQ(f.Draw(2), 0u);
        EXPECT_FALSE(rs.blendChanged || rs.testChanged || rs.rasterChanged);
        EXPECT_EQ(rs.changedSamplers, 0u);
        EXPECT_EQ(rs.vertexDirtyEnd, 0u);
        EXPECT_EQ(rs.pixelDirtyEnd, 0u);
    }
}

// The "default" lava preset has noise size 0: its noise stands still instead of sending inf or NaN; a negative
// radiance gives no glow on the two-pass device rather than a NaN square root.
TEST(MtlWaterLavaTest, ZeroNoiseSizeSendsOnlyFiniteConstants) {
    for (const std::uint16_t pixelVersion : {std::uint16_t(0x200), std::uint16_t(0x104)}) {
        SCOPED_TRACE(::testing::Message() << "pixel version " << std::hex << pixelVersion);
        CLavaFixture f(pixelVersion);
        // Resets the full preset from the fixture to default values, including noise size 0, whose
        // plain reciprocal would be infinite; multiplied by a zero scroll it would even become
        // NaN.
        f.water.lava = {};
        f.water.lava.coldRadiance = -1.0f;
        for (std::uint32_t pass = 0; pass < f.water.passCount; ++pass) {
            ASSERT_EQ(f.Draw(pass), 0x6800013u) << pass;
            // Scans the whole range of 32 registers rather than just those the lava uses, so the
            // check does not depend on which layout the device picked.
            for (int r = 0; r < 32; ++r)
                for (int i = 0; i < 4; ++i) {
                    EXPECT_TRUE(std::isfinite(f.VertexRegister(r)[i])) << "pass " << pass << " c" << r;
                    EXPECT_TRUE(std::isfinite(f.PixelRegister(r)[i])) << "pass " << pass << " pixel c" << r;
                }
        }
        const int scale = pixelVersion >= 0x200 ? 25 : 19;  // (s, s, s, 0) of the last pass drawn
        ExpectClose(f.VertexRegister(scale), {0.0f, 0.0f, 0.0f, 0.0f}, "noise scale");
    }
}

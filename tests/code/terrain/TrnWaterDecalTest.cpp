#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BaseTimer.h"
#include "DrwRenderContext.h"
#include "DspBaseTexturesDX9.h"
#include "DspDisplayServices.h"
#include "DspShaderTestKit.h"
#include "DspTexture.h"
#include "DspView.h"
#include "FmtDdsFile.h"
#include "GeoHeightField.h"
#include "MtlWaterParameters.h"
#include "MtlWaterParametersProvider.h"
#include "TestDrwScene.h"
#include "TestWaterParametersFile.h"
#include "TrnDecalTestKit.h"
#include "TrnWaterDecalNode.h"
#include "TrnWaterDecalShaders.h"

// Water decals over the recording device: where they find their water, how they refresh, and what their passes
// write.
namespace {

// A water body of the scene: a draw node in the spatial tree that names its presets and level and takes a box
// or not; it counts how often it was asked.
class CTestWater : public CDrwNode, public CMtlWaterParametersProvider {
public:
    CTestWater(CTestDrwScene& scene, const CGeoAABox& box, const std::string& color, const std::string& wave,
               float level, bool accepting)
        : CDrwNode(&scene), accepts(accepting), m_Scene(scene) {
        m_ColorPreset = color;
        m_WavePreset = wave;
        m_WaterLevel = level;
        m_Active = 1;
        scene.tree.AddElement(this, 0, box);
    }
    ~CTestWater() override { m_Scene.tree.DeleteElement(this, 0); }
    bool AcceptsBox(const CGeoAABox&) const override {
        ++asked;
        return accepts;
    }
    bool accepts;
    mutable int asked = 0;

private:
    CTestDrwScene& m_Scene;
};

// The default water of a scene (the ocean's role): no draw node.
class CTestDefaultWater : public CMtlWaterParametersProvider {
public:
    CTestDefaultWater(const std::string& color, const std::string& wave, float level, bool accepting)
        : accepts(accepting) {
        m_ColorPreset = color;
        m_WavePreset = wave;
        m_WaterLevel = level;
    }
    bool AcceptsBox(const CGeoAABox&) const override {
        ++asked;
        return accepts;
    }
    bool accepts;
    mutable int asked = 0;
};

// Writes the presets file into the working folder (the display's temporary home) and loads it.
void WritePresets(const std::string& calmWave0) {
    const std::filesystem::path path = std::filesystem::current_path() / "base" / "data" / "waterParameters.xml";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << TestWriteWaterParameters(
        {{"ColorParameters", {{"Lagoon", {{"tintColor", "0.1, 0.2, 0.3"}}}}, ""},
         {"WaveParameters",
          {{"Calm", {{"wave0", calmWave0}, {"wave1", "0.25, 4, 90, 1"}}}, {"Swell", {{"wave0", "2, 20, 45, 3"}}}},
          ""}});
    CMtlWaterParameters& presets = CMtlWaterParameters::GetInstance();
    presets.ResetToDefaults();
    presets.Load("base/data/waterParameters.xml");
}

// A 64 × 64 field with cells 2 wide (x) and 1 deep (z), its height 0.5 per column.
class TrnWaterDecalTest : public ::testing::Test {
protected:
    TrnWaterDecalTest() : field(64, 64) {
        field.SetSize(128.0f, 64.0f);
        for (std::uint32_t j = 0; j < 64; ++j)
            for (std::uint32_t i = 0; i < 64; ++i) field.SetSample(i, j, 0.5f * float(i));
        field.UpdateLevels();
        WritePresets("0.5, 10, 0, 1");
        const FmtDdsDescription d{2, 2, 2, 0, false, FmtDds::A8R8G8B8()};
        std::ofstream(std::filesystem::current_path() / "ripple.dds", std::ios::binary)
            << FmtWriteDds(d, std::string(FmtDdsLevelSize(d.format, 2, 2, 2), '\x7f'));
    }
    std::unique_ptr<CTrnWaterDecalNode> Decal(float x, float z, float size = 4.0f) {
        auto node = std::make_unique<CTrnWaterDecalNode>(&field, "ripple.dds", size, &scene, nullptr);
        MoveTo(*node, x, z);
        return node;
    }
    static void MoveTo(CTrnWaterDecalNode& node, float x, float z) {
        CMatMatrix43 at;
        at.t = {x, 0.0f, z};
        node.SetTransform(at);
    }
    void NextFrame() { display.display->EndFrame(); }

    CTestRecordingDisplay display{0x200, 0x200};
    CTestDrwScene scene;
    CGeoHeightField field;
};

}  // namespace

TEST_F(TrnWaterDecalTest, TheWaterUnderTheDecalSetsStepPresetsAndLevel) {
    const CGeoAABox lagoon(30.0f, 0.0f, 10.0f, 50.0f, 5.0f, 30.0f);
    const struct {
        const char* what;
        bool localAccepts;
        bool withDefault;
        bool defaultAccepts;
        std::int32_t step;
        const char* color;
        const char* wave;
        float level;
    } cases[] = {
        {"local water takes it", true, true, true, 1, "Lagoon", "Calm", 3.0f},
        {"local water refuses, the default takes it", false, true, true, 4, "", "Swell", 5.0f},
        {"neither takes it: dry land", false, true, false, 1, "", "", 10.25f},
        {"no water at all: dry land", false, false, false, 1, "", "", 10.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTestWater water(scene, lagoon, "Lagoon", "Calm", 3.0f, c.localAccepts);
        CTestDefaultWater ocean("", "Swell", 5.0f, c.defaultAccepts);
        scene.SetWaterParametersProvider(c.withDefault ? &ocean : nullptr);
        auto decal = Decal(40.0f, 20.0f);
        const CTrnWaterDecalMaterial& m = decal->GetMaterial();

        EXPECT_EQ(decal->GetGridStep(), c.step);
        EXPECT_EQ(m.GetColorPresetName(), c.color);
        EXPECT_EQ(m.GetWavePresetName(), c.wave);
        EXPECT_FLOAT_EQ(m.waterLevel, c.level);
        EXPECT_FLOAT_EQ(m.cellSize[0], 2.0f * float(c.step));
        EXPECT_FLOAT_EQ(m.cellSize[1], 1.0f * float(c.step));
        // The presets read are the ones named; dry land has no waves.
        const CMtlWaterParameters& presets = CMtlWaterParameters::GetInstance();
        const float amplitude = *c.wave ? presets.GetWaveParameters(c.wave).wave[0].amplitude : 0.0f;
        EXPECT_FLOAT_EQ(m.waveParameters.waveAmplitude[0], amplitude);
        EXPECT_FLOAT_EQ(m.colorParameters.tintColor[2], *c.color ? 0.3f : 0.0f);
        // The draw volume: a thin slab at the water level around the decal.
        const CGeoAABox& box = decal->GetVolumes().GetBBox(CDrwVolumes::Draw);
        EXPECT_FLOAT_EQ(box.min.y, c.level - 0.1f);
        EXPECT_FLOAT_EQ(box.max.y, c.level + 0.1f);
        EXPECT_FLOAT_EQ(0.5f * (box.min.x + box.max.x), 40.0f);
        EXPECT_FLOAT_EQ(0.5f * (box.min.z + box.max.z), 20.0f);
        scene.SetWaterParametersProvider(nullptr);
    }
}

// The lookup runs again one frame after creation and whenever the decal moves to other cells; moving onto water
// only the default takes changes the step to 4 (cells four times as large) at once and refreshes once more on the
// next frame.
TEST_F(TrnWaterDecalTest, RefreshesAfterCreationOnMovesAndOnAStepChange) {
    CTestWater water(scene, CGeoAABox(30.0f, 0.0f, 10.0f, 50.0f, 5.0f, 30.0f), "Lagoon", "Calm", 3.0f, true);
    CTestDefaultWater ocean("", "Swell", 5.0f, true);
    scene.SetWaterParametersProvider(&ocean);
    auto decal = Decal(40.0f, 20.0f);
    const int afterCreation = water.asked;
    EXPECT_GE(afterCreation, 1);
    EXPECT_TRUE(decal->GetFlags() & CTrnDecalDynamicBase::kRefreshPending);

    decal->UpdateVolumes();  // same frame, not moved: nothing
    EXPECT_EQ(water.asked, afterCreation);
    NextFrame();
    decal->UpdateVolumes();  // the refresh due one frame after creation
    EXPECT_EQ(water.asked, afterCreation + 1);
    EXPECT_FALSE(decal->GetFlags() & CTrnDecalDynamicBase::kRefreshPending);
    NextFrame();
    decal->UpdateVolumes();
    EXPECT_EQ(water.asked, afterCreation + 1);
    ASSERT_EQ(decal->GetGridStep(), 1);
    const auto cell = decal->GetMaterial().cellSize;

    // Off the lagoon onto the open sea.
    const int oceanAsked = ocean.asked;
    MoveTo(*decal, 80.0f, 50.0f);
    EXPECT_EQ(decal->GetGridStep(), 4);
    EXPECT_FLOAT_EQ(decal->GetMaterial().cellSize[0], 4.0f * cell[0]);
    EXPECT_FLOAT_EQ(decal->GetMaterial().cellSize[1], 4.0f * cell[1]);
    EXPECT_FLOAT_EQ(decal->GetMaterial().waterLevel, 5.0f);
    // The step change ran the whole lookup once more with the coarser cells at once, and does so again on the
    // next frame's update, not later.
    EXPECT_EQ(ocean.asked, oceanAsked + 2);
    EXPECT_TRUE(decal->GetFlags() & CTrnDecalDynamicBase::kRefreshPending);
    decal->UpdateVolumes();
    EXPECT_EQ(ocean.asked, oceanAsked + 2);
    NextFrame();
    decal->UpdateVolumes();
    EXPECT_EQ(ocean.asked, oceanAsked + 3);
    EXPECT_FALSE(decal->GetFlags() & CTrnDecalDynamicBase::kRefreshPending);
    NextFrame();
    decal->UpdateVolumes();
    EXPECT_EQ(ocean.asked, oceanAsked + 3);
    // The origin is in steps of 4 cells now.
    EXPECT_FLOAT_EQ(decal->GetMaterial().gridOrigin[0], float(decal->GetOriginX()));
    EXPECT_EQ(decal->GetOriginX(), int(std::floor((80.0f - 2.0f) / (2.0f * 4.0f))));

    // Back onto the lagoon: step 1 again.
    MoveTo(*decal, 40.0f, 20.0f);
    EXPECT_EQ(decal->GetGridStep(), 1);
    EXPECT_FLOAT_EQ(decal->GetMaterial().cellSize[0], cell[0]);
    EXPECT_EQ(decal->GetMaterial().GetWavePresetName(), "Calm");
    scene.SetWaterParametersProvider(nullptr);
}

TEST_F(TrnWaterDecalTest, APresetChangeReachesEveryDecalNamingIt) {
    CTestWater water(scene, CGeoAABox(0.0f, 0.0f, 0.0f, 60.0f, 5.0f, 60.0f), "Lagoon", "Calm", 3.0f, true);
    auto a = Decal(20.0f, 20.0f);
    auto b = Decal(40.0f, 30.0f);
    auto dry = Decal(100.0f, 50.0f);
    EXPECT_FLOAT_EQ(a->GetMaterial().waveParameters.waveAmplitude[0], 0.5f);

    WritePresets("1.5, 10, 0, 1");
    CMtlWaterParameters& presets = CMtlWaterParameters::GetInstance();
    presets.NotifyListeners();
    const auto expected = CMtlWaterParameters::ComputeWaveConstants(presets.GetWaveParameters("Calm"));
    for (const CTrnWaterDecalNode* decal : {a.get(), b.get()}) {
        EXPECT_FLOAT_EQ(decal->GetMaterial().waveParameters.waveAmplitude[0], 1.5f);
        EXPECT_FLOAT_EQ(decal->GetMaterial().waveParameters.waveVector[0][2], expected.waveVector[0][2]);
    }
    // The dry decal names no preset and stays flat, not taking the "default" waves.
    EXPECT_EQ(dry->GetMaterial().GetWavePresetName(), "");
    EXPECT_FLOAT_EQ(dry->GetMaterial().waveParameters.waveAmplitude[1], 0.0f);

    // Each decal listens for its whole life.
    const std::size_t listeners = presets.GetListenerCount();
    dry.reset();
    EXPECT_EQ(presets.GetListenerCount(), listeners - 1);

    // A decal that leaves the water for dry land stops riding its waves.
    MoveTo(*a, 100.0f, 50.0f);
    EXPECT_EQ(a->GetMaterial().GetWavePresetName(), "");
    EXPECT_FLOAT_EQ(a->GetMaterial().waterLevel, 25.25f);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(a->GetMaterial().waveParameters.waveAmplitude[i], 0.0f) << i;
}

TEST_F(TrnWaterDecalTest, TextureStatesTimeAddressAndCopies) {
    auto decal = Decal(40.0f, 20.0f);
    CTrnWaterDecalMaterial& m = decal->GetMaterial();
    ASSERT_TRUE(m.OwnsTexture());
    const SDspTextureEntry* entry = CDspBaseTexturesDX9::GetInstance()->GetEntry(m.GetTexture()->GetHandle());
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->useOwnSamplerStates);
    EXPECT_EQ(entry->samplerStates.minFilter, 0x603u);
    EXPECT_EQ(entry->samplerStates.magFilter, 0x603u);
    EXPECT_EQ(entry->samplerStates.addressU, 0x503u);
    EXPECT_EQ(entry->samplerStates.addressV, 0x503u);
    EXPECT_EQ(entry->samplerStates.addressW, 0x501u);
    EXPECT_FLOAT_EQ(entry->samplerStates.borderColor[0], 0.5f);
    EXPECT_FLOAT_EQ(entry->samplerStates.borderColor[3], 0.0f);
    EXPECT_EQ(m.GetMaterialType(), 0x7764);
    EXPECT_EQ(m.renderKeys[0], 5120u);
    EXPECT_TRUE(decal->GetFlipV());
    EXPECT_EQ(decal->GetPassMask() & 0x1004Au, 0u);

    const struct {
        const char* choice;
        std::uint32_t address;
    } addresses[] = {{"repeat", 0x501}, {"clamp", 0x502}, {"clamp to transparency", 0x503}};
    for (const auto& a : addresses) {
        std::uint32_t address = 0;
        ASSERT_TRUE(CTrnWaterDecalMaterial::TimeAddressFromChoice(a.choice, address)) << a.choice;
        m.SetTimeAddress(address);
        EXPECT_EQ(entry->samplerStates.addressW, a.address) << a.choice;
        EXPECT_EQ(entry->samplerStates.addressU, 0x503u) << a.choice;
    }
    std::uint32_t untouched = 7;
    EXPECT_FALSE(CTrnWaterDecalMaterial::TimeAddressFromChoice("mirror", untouched));
    EXPECT_EQ(untouched, 7u);

    const struct {
        const char* choice;
        std::uint32_t flags;
    } modes[] = {{"none", 0}, {"cast", 0x2}, {"receive", 0x10000}, {"cast + receive", 0x10002}};
    for (const auto& s : modes) {
        CTrnWaterDecalNode::EShadowMode mode{};
        ASSERT_TRUE(CTrnWaterDecalNode::ShadowModeFromChoice(s.choice, mode)) << s.choice;
        decal->SetShadowMode(mode);
        EXPECT_EQ(decal->GetPassMask() & 0x10002u, s.flags) << s.choice;
        EXPECT_EQ(decal->GetPassMask() & ~0x1004Au, 0xFFFFFFFFu & ~0x1004Au) << s.choice;  // other bits kept
    }
    CTrnWaterDecalNode::EShadowMode mode = CTrnWaterDecalNode::ShadowCast;
    EXPECT_FALSE(CTrnWaterDecalNode::ShadowModeFromChoice("cast+receive", mode));
    EXPECT_EQ(mode, CTrnWaterDecalNode::ShadowCast);

    // A copy for another scene shares the texture and the settings; it names presets only after its own lookup.
    CTestWater water(scene, CGeoAABox(30.0f, 0.0f, 10.0f, 50.0f, 5.0f, 30.0f), "Lagoon", "Calm", 3.0f, true);
    MoveTo(*decal, 44.0f, 20.0f);
    ASSERT_EQ(m.GetWavePresetName(), "Calm");
    m.SetColor(0.5f, 0.25f, 1.0f);
    m.SetAlpha(0.5f);
    m.SetTime(0.75f);
    CTrnWaterDecalMaterial copy(m);
    EXPECT_EQ(copy.GetTexture(), m.GetTexture());
    EXPECT_FALSE(copy.OwnsTexture());
    EXPECT_EQ(copy.GetWavePresetName(), "");
    EXPECT_EQ(copy.colorRGB, m.colorRGB);
    EXPECT_FLOAT_EQ(copy.alpha, 0.5f);
    EXPECT_FLOAT_EQ(copy.time, 0.75f);
    EXPECT_FLOAT_EQ(copy.waterLevel, 3.0f);
    EXPECT_FLOAT_EQ(copy.waveParameters.waveAmplitude[0], 0.5f);
    CTestDrwScene other;
    CTrnWaterDecalNode clone(*decal, &other);
    EXPECT_TRUE(clone.GetFlipV());
    EXPECT_EQ(clone.GetMaterial().GetTexture(), m.GetTexture());
    EXPECT_FLOAT_EQ(clone.GetMaterial().waterLevel, 11.25f);  // dry land under (44, 20) in a scene without water
}

// The main pass: nothing without light, else the wave and grid constants at the registers of the variant chosen
// with up to eight point lights, the colour as the colour space wants it, and the blend by pixel-shader level.
TEST_F(TrnWaterDecalTest, MainPassWritesWaveConstantsAndStates) {
    CTestWater water(scene, CGeoAABox(30.0f, 0.0f, 10.0f, 50.0f, 5.0f, 30.0f), "Lagoon", "Calm", 3.0f, true);
    auto decal = Decal(40.0f, 20.0f);
    CTrnWaterDecalMaterial& m = decal->GetMaterial();
    m.SetColor(0.5f, 0.25f, 1.0f);
    m.SetAlpha(0.8f);
    m.SetTime(0.375f);
    CBaseTimer& timer = CBaseTimer::GetInstance();
    timer.SetFixedDelta(0.2f);
    timer.Update();
    timer.Update();
    ASSERT_GT(timer.GetTotalTime(), 0.0f);
    CDspView* view = display.display->CreateView("Test", -1, 0);
    ASSERT_NE(view, nullptr);

    CDrwRenderContext context;
    context.colorFactor[1] = 0.5f;
    for (float intensity : {0.0f, -1.0f}) {
        context.opacity = intensity;
        EXPECT_EQ(m.RenderColor(*view, context, nullptr, 0), 0u);
        EXPECT_EQ(m.RenderShadowmap(*view, context, nullptr), 0u);
    }
    EXPECT_FALSE(CTrnWaterDecalMaterialHandler::HasInstance());

    context.opacity = 0.5f;
    context.pointLightCount = 3;
    ASSERT_EQ(m.RenderColor(*view, context, nullptr, 0), 0x6000013u);
    CTrnWaterDecalMaterialHandler& h = CTrnWaterDecalMaterialHandler::GetInstance();
    EXPECT_EQ(h.vsTDW.GetCurrentMask(), 0x1Eu);  // directional light and four point-light slots for three
    EXPECT_TRUE(CTestRecordingDisplay::IsCurrentPixelShader(h.psTDW));
    const CDspRenderState& rs = display.State();
    auto vc = [&](const char* name) { return rs.vertexConstants[DspTestRegister(h.vsTDW, name)]; };
    auto expect4 = [](const float* actual, std::array<float, 4> expected, const char* what) {
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " " << i;
    };
    const auto& w = m.waveParameters;
    const float* a = w.waveAmplitude;
    const float sum = a[0] + a[1] + a[2] + a[3];
    ASSERT_NE(sum, 0.0f);
    expect4(vc("CellSize"), {2.0f, 1.0f, 0.0f, 0.0f}, "cell size");
    expect4(vc("GridOrigin"), {float(decal->GetOriginX()), float(decal->GetOriginZ()), 0.0f, 0.0f}, "origin");
    expect4(vc("URow"), m.uRow, "u row");
    expect4(vc("VRow"), m.vRow, "v row");
    expect4(vc("Time"), {timer.GetTotalTime(), sum * sum, 0.375f, 3.0f}, "time");
    for (int i = 0; i < 4; ++i) {
        const std::string name = "Wave" + std::to_string(i);
        expect4(vc(name.c_str()), {w.waveVector[i][0], w.waveVector[i][1], w.waveVector[i][2], w.waveVector[i][3]},
                name.c_str());
    }
    expect4(vc("Amplitudes"), {a[0], a[1], a[2], a[3]}, "amplitudes");
    expect4(vc("SlopeX"), {-a[0] * w.waveVector[0][0], -a[1] * w.waveVector[1][0], -a[2] * w.waveVector[2][0],
                           -a[3] * w.waveVector[3][0]}, "slope x");
    expect4(vc("SlopeZ"), {-a[0] * w.waveVector[0][2], -a[1] * w.waveVector[1][2], -a[2] * w.waveVector[2][2],
                           -a[3] * w.waveVector[3][2]}, "slope z");
    // Linear colour space at level 2: the colour squared, times the fog scale; alpha times the intensity.
    ASSERT_EQ(display.display->GetColorSpace(), 2050u);
    expect4(rs.pixelConstants[DspTestRegister(h.psTDW, "Color")], {0.25f, 0.0625f * 0.5f, 1.0f, 0.4f}, "colour");
    ExpectDecalOverlayStates(rs, true);
    EXPECT_EQ(rs.samplers[DspTestRegister(h.psTDW, "Volume")].texture, m.GetTexture()->GetHandle());

    // Shadows received by the shadow technique of the display; an unknown technique draws nothing.
    auto shadowMap = std::make_unique<CDspStdTexture>(4u, 4u, DSP_FMT_A8R8G8B8);
    context.shadowTexture = shadowMap.get();
    const struct {
        std::uint32_t features;
        std::int32_t quality;
        const CDspGeneratedShader* shader;
    } techniques[] = {{12, 0, &h.psShadowmap1x1},
                      {12, 1, &h.psShadowmapIrregular},
                      {12, 2, &h.psShadowmapIrregular},
                      {4, 0, &h.psTDW},
                      {12, 3, nullptr}};
    for (const auto& t : techniques) {
        SCOPED_TRACE(::testing::Message() << t.features << " " << t.quality);
        display.GrantShadows(t.features, t.quality);
        const std::uint32_t drawn = m.RenderColor(*view, context, nullptr, 0);
        EXPECT_EQ(drawn, t.shader ? 0x6000013u : 0u);
        if (!t.shader) continue;
        EXPECT_TRUE(CTestRecordingDisplay::IsCurrentPixelShader(*t.shader));
        if (t.shader != &h.psTDW) {
            EXPECT_EQ(rs.samplers[DspTestRegister(*t.shader, "ShadowMap")].texture, shadowMap->GetHandle());
        }
    }

    // The shadow-map pass: the waved grid as depth, no blending, depth written.
    ASSERT_EQ(m.RenderShadowmap(*view, context, nullptr), 0x6000013u);
    EXPECT_EQ(rs.blendOp, DSP_BLENDOP_OFF);
    EXPECT_EQ(rs.alphaFunc, DSP_CMP_OFF);
    EXPECT_EQ(rs.colorSpace, 2049u);
    EXPECT_TRUE(rs.depthWrite);
    expect4(rs.vertexConstants[DspTestRegister(h.vsTDWRtsm, "Time")], {timer.GetTotalTime(), sum * sum, 0.375f, 3.0f},
            "shadow time");
    view->Release();
    timer.ClearFixedDelta();
}

// Below pixel shader 2.0 the decal blends by its alpha, in the RGB colour space its colour is not squared.
TEST(TrnWaterDecalLevel1Test, BlendsByAlphaWithTheColourAsItIs) {
    CTestRecordingDisplay display(0x101, 0x104);
    CGeoHeightField field(64, 64);
    CTrnWaterDecalNode decal(&field, "missing.dds", 4.0f, nullptr, nullptr);
    CTrnWaterDecalMaterial& m = decal.GetMaterial();
    m.SetColor(0.5f, 0.5f, 0.5f);
    CDspView* view = display.display->CreateView("Test", -1, 0);
    ASSERT_NE(view, nullptr);
    CDrwRenderContext context;
    ASSERT_EQ(m.RenderColor(*view, context, nullptr, 0), 0x6000013u);
    const CDspRenderState& rs = display.State();
    ExpectDecalOverlayStates(rs, false);
    ASSERT_EQ(display.display->GetColorSpace(), 2049u);
    const CTrnWaterDecalMaterialHandler& h = CTrnWaterDecalMaterialHandler::GetInstance();
    EXPECT_FLOAT_EQ(rs.pixelConstants[DspTestRegister(h.psTDW, "Color")][0], 0.5f);
    // A decal without a scene lies on dry land with the field's cells.
    EXPECT_FLOAT_EQ(m.waterLevel, 0.25f);
    EXPECT_FLOAT_EQ(m.cellSize[0], 1.0f);
    view->Release();
}

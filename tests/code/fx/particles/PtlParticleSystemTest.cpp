/*
 * Tests the shared base of the particle systems through an emitter, since the set-up and the pixel
 * sets are the same for each kind. SetUp runs SetupRender and then searches the 16 pixel sets for
 * the one that is current, so a test can name the shader it expects. The pixel sets are static and
 * shared, and their shaders live as long as some system does, which is why creation and
 * destruction order matters here. Playback curves and the trail buffer are checked directly,
 * without a display.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <string>

#include "DrwRenderContext.h"
#include "DrwSceneConfig.h"
#include "DrwSceneTargets.h"
#include "DspRenderState.h"
#include "DspShaderTestKit.h"
#include "DspTexture.h"
#include "DspView.h"
#include "PtlEmitter.h"
#include "PtlParticleSystem.h"

// What the particle kinds share, on the recording device: the playback curves, the blending and pixel set of
// each blend kind, the fog constants, the trail buffer and the release of the pixel sets.
namespace {

class PtlParticleSystemTest : public ::testing::Test {
protected:
    // The pixel version is a parameter so that a derived fixture can run on a display whose colour
    // space is not linear.
    explicit PtlParticleSystemTest(std::uint16_t pixelVersion = 0x200) : display(0x200, pixelVersion) {
        view = display.display->CreateView("Particles", -1, 0);
    }
    ~PtlParticleSystemTest() override {
        // Destroyed before the view it was set up with; member destruction would come too late.
        emitter.reset();
        if (view) view->Release();
    }
    // Made on first use, so a test that never asks for the emitter has no live system from the
    // fixture.
    CPtlEmitter& Emitter() {
        if (!emitter) emitter = std::make_unique<CPtlEmitter>("", nullptr);
        return *emitter;
    }
    // The set-up of blend kind `kind` with `texture`; → the index of the pixel set that is current.
    std::int32_t SetUp(std::int32_t kind, const CDspTexture* texture) {
        // The last argument false leaves the choice between plain and soft sets to the display's
        // switch.
        Emitter().SetupRender(kind, 0.0f, texture, *view, context, false);
        for (std::uint32_t i = 0; i < 16; ++i)
            if (CTestRecordingDisplay::IsCurrentPixelShader(*CPtlParticleSystem::GetPixelSet(i)))
                return static_cast<std::int32_t>(i);
        // No set is current. PtlSetName turns this into "none", because a negative index cast to
        // unsigned would lie far outside the table.
        return -1;
    }
    void SetSoftParticles(bool on) {
        // A changed copy of the current parameters is handed back, so everything except the switch
        // keeps its value.
        CDspDisplayParameters p = display.display->GetDisplayParameters();
        p.softParticles = on;
        display.display->ValidateDisplayParameters(p);
    }

    CTestRecordingDisplay display;
    CDspView* view = nullptr;
    CDrwRenderContext context;
    std::unique_ptr<CPtlEmitter> emitter;
};

class PtlParticleSystemRgbTest : public PtlParticleSystemTest {
protected:
    PtlParticleSystemRgbTest() : PtlParticleSystemTest(0x104) {}
};

std::string PtlSetName(std::int32_t index) {
    return index < 0 ? "none" : PtlParticleShaderClasses::PixelClassName(static_cast<std::uint32_t>(index));
}

}  // namespace

TEST(PtlPlaybackTest, CurvesTurnTimeIntoACyclePosition) {
    const struct {
        std::int32_t mode;
        // Mode 0 keeps the fraction, so 2.25 gives 0.25, and a negative time keeps its sign. Mode
        // 1 runs backwards, 1 − 0.25 = 0.75. Mode 2 gives 0.5 at both 0.5 and 1.5, on the way up
        // and on the way back. Mode 12 passes the value through unchanged.
        float x, expected;
    } cases[] = {
        {0, 2.25f, 0.25f},  {1, 2.25f, 0.75f}, {2, 1.5f, 0.5f},        {2, 0.5f, 0.5f},   {6, 2.0f, 0.0f},
        {6, 1.0f, 0.0302f}, {7, 1.9999f, 1.0f},   {7, 0.0f, 0.032258064f}, {12, 7.5f, 7.5f},  {0, -0.25f, -0.25f},
        {3, 0.5f, 1.0f},    {4, 0.5f, 1.0f},   {5, 0.25f, 0.5625f},     {8, 1.0f, 6.0f / 91.0f},
        {9, 0.0f, 1.0f / 13.0f},
        // The fade curves wrap at 2 like the others: FadeOut ends its rise just below.
        {7, 2.0f, 0.032258064f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CPtlParticleSystem::EvaluatePlayback(c.mode, c.x), c.expected, 1e-4f) << c.mode << " at " << c.x;
}

TEST_F(PtlParticleSystemTest, BlendKindsChooseTheirBlendingAndPixelSet) {
    // The texture format takes part in the choice: with the same blend kind, the colour format
    // selects the set whose name ends in C and the alpha-only format the one without it.
    CDspStdTexture colour(1, 1, DSP_FMT_A8R8G8B8);
    CDspStdTexture alpha(1, 1, DSP_FMT_A8);
    CDspRenderState& rs = display.State();
    const struct {
        std::int32_t kind;
        const CDspTexture* texture;
        std::uint32_t op, destination;
        const char* set;
    } cases[] = {
        {1, &colour, DSP_BLENDOP_ADD, DSP_BLEND_ONE, "CShdPS_PAC"},
        {2, &colour, DSP_BLENDOP_ADD, DSP_BLEND_INVSRCCOLOR, "CShdPS_PAC"},
        {3, &colour, DSP_BLENDOP_REVSUBTRACT, DSP_BLEND_ONE, "CShdPS_PAC"},
        {7, &colour, DSP_BLENDOP_MAX, DSP_BLEND_ONE, "CShdPS_PAC"},
        {4, &colour, DSP_BLENDOP_ADD, DSP_BLEND_INVSRCCOLOR, "CShdPS_PPC"},
        {5, &colour, DSP_BLENDOP_ADD, DSP_BLEND_INVSRCALPHA, "CShdPS_PBC"},
        {5, &alpha, DSP_BLENDOP_ADD, DSP_BLEND_INVSRCALPHA, "CShdPS_PB"},
        {6, &alpha, DSP_BLENDOP_MIN, DSP_BLEND_ONE, "CShdPS_PM"},
        {1, &alpha, DSP_BLENDOP_ADD, DSP_BLEND_ONE, "CShdPS_PA"},
        // Kind 0 has no family of its own: the A sets, blending off.
        {0, &alpha, DSP_BLENDOP_OFF, DSP_BLEND_ZERO, "CShdPS_PA"},
        // Kinds past the table (tracks, files) draw as "add".
        {9, &colour, DSP_BLENDOP_ADD, DSP_BLEND_ONE, "CShdPS_PAC"},
        {-3, &colour, DSP_BLENDOP_ADD, DSP_BLEND_ONE, "CShdPS_PAC"},
    };
    for (const auto& c : cases) {
        // The same render state serves all cases in turn, so each set-up has to overwrite what the
        // one before it left behind.
        EXPECT_EQ(PtlSetName(SetUp(c.kind, c.texture)), c.set) << "kind " << c.kind;
        EXPECT_EQ(rs.blendOp, c.op) << "kind " << c.kind;
        EXPECT_EQ(rs.destBlend, c.destination) << "kind " << c.kind;
    }
    // The switch is off until someone sets it; the display keeps it when granting parameters.
    EXPECT_FALSE(CDspDisplayParameters{}.softParticles);
    EXPECT_FALSE(display.display->GetDisplayParameters().softParticles);
    SetSoftParticles(true);
    EXPECT_EQ(PtlSetName(SetUp(5, &alpha)), "CShdPS_PB_S");
    EXPECT_EQ(PtlSetName(SetUp(5, &colour)), "CShdPS_PBC_S");
    // Called directly because SetUp passes false as the last argument. With true, set 5 must be
    // current even though the soft switch is still on.
    Emitter().SetupRender(5, 0.0f, &colour, *view, context, true);
    EXPECT_TRUE(CTestRecordingDisplay::IsCurrentPixelShader(*CPtlParticleSystem::GetPixelSet(5)));
}

TEST_F(PtlParticleSystemTest, SoftSetsReadTheScenesDepthMap) {
    CDrwSceneConfig config;
    config.depthMap = true;
    CDrwSceneTargets targets(config);
    ASSERT_NE(targets.GetDepthMap(), nullptr);
    // The context keeps only the address, so the targets must stay alive until the last set-up of
    // this test.
    context.sceneTargets = &targets;
    CDspStdTexture texture(1, 1, DSP_FMT_A8R8G8B8);
    CDspRenderState& rs = display.State();
    SetSoftParticles(true);
    SetUp(1, &texture);
    // With the switch on, kind 1 and a colour texture end at set 12. The fog tests use set 4 with
    // the switch off.
    const CDspGeneratedShader& set = *CPtlParticleSystem::GetPixelSet(12);
    EXPECT_EQ(DspTestStageTexture(rs, set, "Depth"), targets.GetDepthMap()->GetHandle());
    EXPECT_EQ(DspTestStageTexture(rs, set, "Texture"), texture.GetHandle());
    EXPECT_EQ(DspTestRegister(set, "Depth"), 1);
    // Without the switch nothing is bound to the depth stage.
    SetSoftParticles(false);
    // Clears the stage by hand. The depth texture from the soft set-up would otherwise still be
    // there and the check could not tell whether it was bound again.
    rs.SetTexture(1, -1);
    SetUp(1, &texture);
    EXPECT_EQ(rs.samplers[1].texture, -1);
}

// Under sRGB writes the fog colour arrives encoded, (1 − s)^0.5454 · c^0.4545, and the alpha value as its root.
TEST_F(PtlParticleSystemTest, FogTermsAreEncodedUnderLinearColour) {
    ASSERT_EQ(display.display->GetColorSpace(), static_cast<std::uint32_t>(DSP_COLORSPACE_LINEAR));
    const float fog[4] = {0.25f, 0.5f, 0.0f, 0.0f};
    // The context stores the fog colour as the bit patterns of floats. An ordinary conversion
    // would turn 0.25 into 0.
    for (int i = 0; i < 4; ++i) context.inScattering[i] = std::bit_cast<std::uint32_t>(fog[i]);
    context.colorFactor[0] = 0.5f;
    context.colorFactor[1] = 0.75f;
    context.colorFactor[2] = 1.0f;
    context.secondFactor = 0.25f;
    CDspStdTexture texture(1, 1, DSP_FMT_A8R8G8B8);
    SetUp(0, &texture);
    // Blend kind 0 uses the same set as "add", which for a colour texture is number 4.
    const CDspGeneratedShader& set = *CPtlParticleSystem::GetPixelSet(4);
    const float* offset = DspTestPixelConstant(display.State(), set, "Offset");
    // With a colour factor of 0.5 and fog of 0.25 this is about 0.6852 × 0.5326 = 0.365.
    EXPECT_NEAR(offset[0], std::pow(0.5f, 0.5454f) * std::pow(0.25f, 0.4545f), 1e-5f);
    EXPECT_NEAR(offset[1], std::pow(0.25f, 0.5454f) * std::pow(0.5f, 0.4545f), 1e-5f);
    // Both terms vanish here: the factor is 1 and the fog is 0.
    EXPECT_NEAR(offset[2], 0.0f, 1e-6f);
    // Blending off at opacity 1 scales the colour by the alpha value's root.
    const float* scale = DspTestPixelConstant(display.State(), set, "Scale");
    // The root of 0.25 is 0.5, so the scales are 0.25 and 0.375.
    EXPECT_NEAR(scale[0], 0.5f * 0.5f, 1e-6f);
    EXPECT_NEAR(scale[1], 0.75f * 0.5f, 1e-6f);
}

TEST_F(PtlParticleSystemRgbTest, FogTermsStayPlainWithoutLinearColour) {
    const float fog[4] = {0.25f, 0.5f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i) context.inScattering[i] = std::bit_cast<std::uint32_t>(fog[i]);
    context.colorFactor[0] = 0.5f;
    context.secondFactor = 0.25f;
    CDspStdTexture texture(1, 1, DSP_FMT_A8R8G8B8);
    SetUp(0, &texture);
    const CDspGeneratedShader& set = *CPtlParticleSystem::GetPixelSet(4);
    EXPECT_EQ(DspTestRegister(set, "Offset"), 1);
    const float* offset = DspTestPixelConstant(display.State(), set, "Offset");
    // Without encoding the fog colour arrives as it was set, and the scale uses the alpha value
    // itself: 0.5 × 0.25 = 0.125.
    EXPECT_FLOAT_EQ(offset[0], 0.25f);
    EXPECT_FLOAT_EQ(offset[1], 0.5f);
    EXPECT_FLOAT_EQ(DspTestPixelConstant(display.State(), set, "Scale")[0], 0.5f * 0.25f);
}

TEST_F(PtlParticleSystemTest, TheLastSystemReleasesThePixelShaders) {
    CDspStdTexture texture(1, 1, DSP_FMT_A8R8G8B8);
    // A second live system beside the fixture's, which SetUp creates on the next line.
    auto second = std::make_unique<CPtlEmitter>("", nullptr);
    SetUp(1, &texture);
    const CDspGeneratedShader& set = *CPtlParticleSystem::GetPixelSet(4);
    // A slot with a handle of zero or more holds a created shader; one such slot is enough.
    const auto created = [&set] {
        for (const SDspShaderSlot& slot : set.GetSlots())
            if (slot.handle >= 0) return true;
        return false;
    };
    EXPECT_TRUE(created());
    second.reset();
    EXPECT_TRUE(created());
    emitter.reset();
    // The set object is static and can still be read after the last system has gone. Just its
    // shader handles are given up.
    EXPECT_EQ(CPtlParticleSystem::GetLiveCount(), 0u);
    EXPECT_FALSE(created());
}

TEST(PtlTrailTest, SamplesAreTakenAtFixedSteps) {
    const CMatMatrix33 identity;
    const CMatVector3 first(1.0f, 2.0f, 3.0f), second(4.0f, 5.0f, 6.0f);
    float positions[48 * 4];

    // A fresh trail sampled late is stale: all 48 samples take the position.
    CPtlTrail fresh(48, 0.001f);
    fresh.AddSample(first, identity, 10.0f);
    EXPECT_EQ(fresh.GetHead(), 0u);
    EXPECT_FLOAT_EQ(fresh.GetLastTime(), 10.0f);
    fresh.GetPositions(positions, 48);
    for (int i = 0; i < 48; ++i) EXPECT_EQ(positions[4 * i + 1], 2.0f) << i;

    // Spacing 0.25 from 1.0: t = 1.6 writes three samples, t = 1.0 exactly one, earlier none.
    const struct {
        float t;
        std::uint32_t head;
        float lastTime;
    } steps[] = {{1.6f, 3, 1.75f}, {1.0f, 1, 1.25f}, {0.9f, 0, 1.0f}};
    for (const auto& step : steps) {
        // The tiny spacing makes the first sample stale, which fills the buffer with the first
        // position and starts the clock at exactly 1.0. The real spacing is set afterwards.
        CPtlTrail trail(48, 0.0001f);
        trail.AddSample(first, identity, 1.0f);
        trail.SetSpacing(0.25f);
        EXPECT_FLOAT_EQ(trail.GetSpan(), 12.0f);
        trail.AddSample(second, identity, step.t);
        EXPECT_EQ(trail.GetHead(), step.head) << step.t;
        EXPECT_FLOAT_EQ(trail.GetLastTime(), step.lastTime) << step.t;
        // Newest first: the new samples, then the old one.
        EXPECT_EQ(trail.GetPositions(positions, step.head + 1), 47u) << step.t;
        // One sample more than was written is read, so the last one must be the old position with
        // x = 1.
        for (std::uint32_t i = 0; i <= step.head; ++i)
            EXPECT_EQ(positions[4 * i], i < step.head ? 4.0f : 1.0f) << step.t << " sample " << i;
    }

    CPtlTrail floor(48, 0.0f);
    // A spacing of zero would never move the time forward, so it is raised to the minimum.
    floor.SetSpacing(0.0f);
    EXPECT_FLOAT_EQ(floor.GetSpacing(), CPtlTrail::kMinSpacing);
}

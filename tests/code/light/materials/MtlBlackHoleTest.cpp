/*
 * Tests the black-hole material on a recording display, from the bytes of a material record to the
 * state left by its main pass. Records are built in memory, written out and read back through the
 * general material factory, so the type registration done by the fixture has to come first. The
 * pass tests scramble the state, call RenderColor and look up constants and stages by parameter
 * name through the shader variant that the call selected. Time comes from the process-wide timer,
 * which the fixture moves on once and the tests then read. The remaining tests cover zero or
 * negative opacity and noise sizes that cannot be divided by.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseTimer.h"
#include "DrwRenderContext.h"
#include "DspBaseMain.h"
#include "DspBaseTexturesDX9.h"
#include "DspMaterial.h"
#include "DspRenderState.h"
#include "DspShaderManager.h"
#include "DspShaderTestKit.h"
#include "DspTexture.h"
#include "DspView.h"
#include "FmtDdsFile.h"
#include "FmtMaterialRecord.h"
#include "MtlBlackHole.h"
#include "MtlFrame.h"
#include "MtlLava.h"
#include "MtlLava.h"
#include "TestTempDir.h"

// The black hole over the recording device: reading, the description, and the constants, stages and states of
// its main pass on both device classes.
namespace {

// Bundles a display of chosen shader versions, a view on it and a timer that has moved past zero.
// The lookup helpers go through the shader's current variant, so call them after RenderColor and
// expect a different register once another variant is selected.
class CBlackHoleFixture {
public:
    explicit CBlackHoleFixture(std::uint16_t vertexVersion = 0x200, std::uint16_t pixelVersion = 0x200)
        : display(vertexVersion, pixelVersion) {
        // CreateFromStream can build a black hole from a record only once the kinds are
        // registered.
        MtlRegisterMaterialKinds();
        view = display.display->CreateView("Test", -1, 0);
        // A constructor cannot use the ASSERT macros, since they return from the function, so a
        // missing view is only recorded here and the destructor checks for null.
        EXPECT_NE(view, nullptr);
        // One update with a fixed step of 0.25 gives the noise offsets a time above zero to scale
        // with. The fixed step is then cleared so that it doesn't stay on the shared timer.
        CBaseTimer::GetInstance().SetFixedDelta(0.25f);
        CBaseTimer::GetInstance().Update();
        CBaseTimer::GetInstance().ClearFixedDelta();
    }
    ~CBlackHoleFixture() {
        if (view) view->Release();
    }
    CDspRenderState& State() { return display.State(); }
    // The register of a named parameter of the shader's current map (−1 where the variant lacks it).
    static std::int32_t Register(const CDspGeneratedShader& s, const char* name) { return DspTestRegister(s, name); }
    const float* Vertex(const CDspGeneratedShader& s, const char* name) {
        return DspTestVertexConstant(State(), s, name);
    }
    const float* Pixel(const CDspGeneratedShader& s, const char* name) {
        return DspTestPixelConstant(State(), s, name);
    }
    std::int32_t Stage(const CDspGeneratedShader& s, const char* name) {
        return DspTestStageTexture(State(), s, name);
    }
    // States a pass must overwrite (or, below pixel shader 2.0, leave alone).
    void Scramble() {
        CDspRenderState& rs = State();
        // Each value here differs from what the 2.0 pass is expected to set, such as blending off
        // against ADD or depth writes off against on. A state the pass forgets therefore cannot
        // match by luck.
        rs.SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ONE, DSP_BLEND_ZERO);
        rs.SetBlendColor(0.1f, 0.2f, 0.3f, 0.4f);
        rs.SetAlphaTest(DSP_CMP_GREATEREQUAL, 0.5f);
        rs.SetColorSpace(DSP_COLORSPACE_RGB);
        rs.SetCullMode(DSP_CULL_NONE);
        rs.SetDepthTest(DSP_CMP_ALWAYS, false);
    }
    // Camera axes: right (0, 0, 1), up (0, 1, 0), forward (−1, 0, 0).
    void SetCamera() {
        CMatMatrix43 camera;
        // The three axes point along different coordinates, so a pass that mixes up the rows puts
        // its value in the wrong component and fails.
        camera.SetRows({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f});
        view->SetMatrices(camera, CMatMatrix44());
    }

    CTestRecordingDisplay display;
    CDspView* view = nullptr;
};

void ExpectBlackHoleRegister(const float* actual, std::array<float, 4> expected, const std::string& what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " [" << i << "]";
}

// Takes the record by value because it stamps the type code on its own copy. That code is also
// what makes the downcast at the end valid.
std::unique_ptr<CMtlBlackHole> ReadBlackHole(FmtMaterialRecord record) {
    record.typeCode = CMtlBlackHole::kType;
    const std::string bytes = FmtWriteMaterialRecord(record);
    CBaseMemoryStreamInput in(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
    std::unique_ptr<CDspMaterial> m = CDspMaterial::CreateFromStream(in);
    EXPECT_NE(m, nullptr);
    // The reader must consume the whole record, even when it rejects the parameter version and
    // keeps the defaults; otherwise whatever follows in a stream would be read from the wrong
    // place.
    EXPECT_EQ(in.Tell(), bytes.size());
    return std::unique_ptr<CMtlBlackHole>(static_cast<CMtlBlackHole*>(m.release()));
}

// A 4 × 4 cube map file in the folder; → its path for a record's texture entry.
std::string CubeFile(TestTempDir& dir, const std::string& name) {
    // Six faces of 4 × 4 texels at 4 bytes each: 6 × 64 = 384 bytes.
    dir.WriteFile(name, FmtWriteDds({4, 4, 0, 0, true, FmtDds::A8R8G8B8()}, std::string(6 * 64, '\x7f')));
    return (dir / name).string();
}

// Lists the members in the order of the record's floats, so one array comparison checks that each
// position landed in the right member.
std::array<float, 5> Numbers(const CMtlBlackHole& m) {
    return {m.noiseSize, m.noiseSpeed, m.noiseTurbulence, m.noiseHardness, m.warpMass};
}

constexpr std::array<float, 5> kDefaults = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace

TEST(MtlBlackHoleTest, RecordsReadOnlyParameterVersion1AndByPosition) {
    CBlackHoleFixture f;
    TestTempDir dir;
    const std::string cube = CubeFile(dir, "swirl.dds");
    struct Case {
        const char* what;
        std::uint32_t version;
        std::int32_t parameterVersion;
        std::vector<float> floats;
        std::array<float, 5> numbers;
        bool environment;
    };
    // Only parameter version 1 is read. A short list fills the members from the front and leaves
    // the rest at their defaults: {2, 0.5} gives {2, 0.5, 0, 0, 0}. In the rejected cases the
    // environment stays null too, although the record names a valid file.
    const Case cases[] = {
        // Ids are not compared, and entries past the fifth are ignored.
        {"version 1", 5, 1, {2.0f, 0.5f, 0.6f, 0.8f, 3.2f, 99.0f}, {2.0f, 0.5f, 0.6f, 0.8f, 3.2f}, true},
        {"short list", 4, 1, {2.0f, 0.5f}, {2.0f, 0.5f, 0.0f, 0.0f, 0.0f}, true},
        {"no floats", 5, 1, {}, kDefaults, true},
        {"parameter version 2", 5, 2, {2.0f, 0.5f, 0.6f, 0.8f, 3.2f}, kDefaults, false},
        {"parameter version 0", 5, 0, {2.0f, 0.5f, 0.6f, 0.8f, 3.2f}, kDefaults, false},
        {"record without parameter version", 3, -1, {2.0f, 0.5f, 0.6f, 0.8f, 3.2f}, kDefaults, false},
    };
    for (const Case& c : cases) {
        FmtMaterialRecord record;
        record.version = c.version;
        record.subKind = c.parameterVersion;
        // The unrelated entry comes first to show that textures are found by tag, whereas the
        // floats below carry a meaningless tag and are taken by position.
        record.textures = {{DspTag("spcl"), "elsewhere", 0}, {DspTag("dffs"), cube, 0}};
        for (const float v : c.floats) record.floats.push_back({DspTag("zzzz"), v});
        const auto m = ReadBlackHole(record);
        EXPECT_EQ(Numbers(*m), c.numbers) << c.what;
        for (const std::uint32_t key : m->renderKeys) EXPECT_EQ(key, 0x1400u) << c.what;
        EXPECT_EQ(m->passCount, 1u) << c.what;
        EXPECT_EQ(m->GetMaterialType(), 0x6268) << c.what;
        ASSERT_EQ(m->innerEnvironment != nullptr, c.environment) << c.what;
        if (!m->innerEnvironment) continue;
        // Read as sRGB, with its own linear filtering and mirror addressing.
        EXPECT_EQ(m->innerEnvironment->GetFlags(), 512u) << c.what;
        // GetEntry is asked about this handle next, so a texture that failed to load has to stop
        // the test here.
        ASSERT_GE(m->innerEnvironment->GetHandle(), 0) << c.what;
        const SDspTextureEntry* entry = CDspBaseTexturesDX9::GetInstance()->GetEntry(m->innerEnvironment->GetHandle());
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->useOwnSamplerStates) << c.what;
        EXPECT_EQ(entry->info.kind, static_cast<std::uint32_t>(DSP_TEXKIND_CUBE)) << c.what;
        for (const std::uint32_t address :
             {entry->samplerStates.addressU, entry->samplerStates.addressV, entry->samplerStates.addressW})
            EXPECT_EQ(address, 0x504u) << c.what;
        EXPECT_EQ(entry->samplerStates.minFilter, 0x603u) << c.what;
        EXPECT_EQ(entry->samplerStates.magFilter, 0x603u) << c.what;
    }

    // Version 1 without a 'dffs' entry: no environment.
    FmtMaterialRecord bare;
    bare.subKind = 1;
    EXPECT_EQ(ReadBlackHole(bare)->innerEnvironment, nullptr);
    // A freshly constructed material has the same values as a rejected record, so rejecting one
    // leaves the object as its constructor made it.
    CMtlBlackHole plain;
    EXPECT_EQ(Numbers(plain), kDefaults);
    EXPECT_EQ(plain.renderKeys[0], 0x1400u);
    EXPECT_EQ(plain.renderKeys[3], 0x1400u);
    EXPECT_EQ(plain.innerEnvironment, nullptr);
}

TEST(MtlBlackHoleTest, Description) {
    MtlRegisterMaterialKinds();
    CDspMaterialDescription d;
    ASSERT_TRUE(DescribeMaterialType(d, 0x6268));
    EXPECT_EQ(d.name, "Black Hole");
    EXPECT_EQ(d.option, 1u);
    EXPECT_EQ(d.vertexFormat, 0x20008801u);
    ASSERT_EQ(d.textures.size(), 1u);
    EXPECT_EQ(d.textures[0].name, "Inner environment");
    EXPECT_EQ(d.textures[0].tag, DspTag("dffs"));
    EXPECT_TRUE(d.colors.empty());
    const char* const names[] = {"Noise size", "Noise speed", "Noise turbulence", "Noise hardness", "Warp mass"};
    ASSERT_EQ(d.floats.size(), 5u);
    // The floats have no tags, in keeping with being read by position. The default given here is
    // the description's own: it is 0 for the noise size too, while a constructed material holds 1.
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(d.floats[i].name, names[i]);
        EXPECT_EQ(d.floats[i].tag, 0u);
        EXPECT_EQ(d.floats[i].minimum, 0.0f);
        EXPECT_EQ(d.floats[i].maximum, 0.0f);
        EXPECT_EQ(d.floats[i].defaultValue, 0.0f);
    }
    EXPECT_TRUE(d.flags.empty()) << "no alpha-test flag";
    EXPECT_FALSE(d.closingFlag);
}

// Draws three times on one display: a full material, the same one under glow, and a bare material
// with skinning. State from one draw is still there for the next, which the later checks rely on.
TEST(MtlBlackHoleTest, MainPassFromPixelShader2) {
    CBlackHoleFixture f;
    f.SetCamera();
    TestTempDir dir;
    FmtMaterialRecord record;
    record.subKind = 1;
    record.textures = {{DspTag("dffs"), CubeFile(dir, "swirl.dds"), 0}};
    for (const float v : {2.0f, 0.5f, 0.6f, 0.8f, 3.2f}) record.floats.push_back({0, v});
    const auto m = ReadBlackHole(record);
    ASSERT_GE(m->innerEnvironment->GetHandle(), 0);

    CDrwRenderContext context;
    context.opacity = 0.5f;
    const float factor[4] = {0.5f, 0.25f, 1.0f, 0.75f};
    std::copy(factor, factor + 4, context.colorFactor);
    context.secondFactor = 3.0f;  // not part of this kind's colour scale
    const float offset[4] = {0.125f, 0.0625f, 0.25f, 0.5f};
    // inScattering stores raw 32-bit words, so the float's bits are copied unchanged. A plain
    // assignment would convert 0.125 to the integer 0.
    for (int i = 0; i < 4; ++i) context.inScattering[i] = std::bit_cast<std::uint32_t>(offset[i]);
    const float t = CBaseTimer::GetInstance().GetTotalTime();
    ASSERT_GT(t, 0.0f);

    f.Scramble();
    ASSERT_EQ(m->RenderColor(*f.view, context, nullptr, 0), 0x6E028813u);
    CMtlBlackHoleHandler& h = CMtlBlackHoleHandler::GetInstance();
    EXPECT_EQ(h.GetName(), "MtlBlackHole");
    EXPECT_TRUE(f.display.IsCurrentPixelShader(h.ps));
    // The base scale is 1 / (64 × size), which for size 2 is 1/128, and the second lookup is three
    // times as fine.
    const float fs = 1.0f / 128.0f, g = 3.0f / 128.0f;
    ExpectBlackHoleRegister(f.Vertex(h.vs, "NoiseScale1"), {fs, fs, fs, 0.0f}, "noise scale 1");
    // Offset 1 is −scale × time × speed along y. At a time of 0.25 and speed 0.5 that is
    // −0.125/128, about −0.00098.
    ExpectBlackHoleRegister(f.Vertex(h.vs, "NoiseOffset1"), {0.0f, -fs * t * 0.5f, 0.0f, 0.0f},
                            "noise offset 1");
    ExpectBlackHoleRegister(f.Vertex(h.vs, "NoiseScale2"), {g, g, g, 0.0f}, "noise scale 2");
    // The second pattern drifts the opposite way at 0.3 of its own scale, so the two layers slide
    // past each other.
    ExpectBlackHoleRegister(f.Vertex(h.vs, "NoiseOffset2"), {0.0f, 0.3f * g * t * 0.5f, 0.0f, 0.0f},
                            "noise offset 2");
    ExpectBlackHoleRegister(f.Vertex(h.vs, "ViewAxis"), {-1.0f, 0.0f, 0.0f, 0.0f}, "forward axis");
    // Turbulence 0.6 and hardness 0.8 arrive halved as 0.3 in x and 0.4 in w.
    ExpectBlackHoleRegister(f.Pixel(h.ps, "NoiseParameters"), {0.3f, 0.0f, 0.0f, 0.4f},
                            "turbulence and hardness halved");
    // A warp mass of 3.2 / 16 gives 0.2, carried along the camera's right axis, which is z here.
    ExpectBlackHoleRegister(f.Pixel(h.ps, "RightWarp"), {0.0f, 0.0f, 0.2f, 0.0f}, "right × warp / 16");
    ExpectBlackHoleRegister(f.Pixel(h.ps, "UpWarp"), {0.0f, 0.2f, 0.0f, 0.0f}, "up × warp / 16");
    // If secondFactor were multiplied in, red would come out as 0.5 × 3 = 1.5.
    ExpectBlackHoleRegister(f.Pixel(h.ps, "ColorScale"), {0.5f, 0.25f, 1.0f, 0.75f},
                            "colour factor without its scale");
    ExpectBlackHoleRegister(f.Pixel(h.ps, "ColorOffset"), {0.125f, 0.0625f, 0.25f, 0.5f}, "colour offset");
    ExpectBlackHoleRegister(f.Pixel(h.ps, "Opacity"), {0.0f, 0.0f, 0.0f, 0.5f}, "opacity vector");
    EXPECT_EQ(f.Stage(h.ps, "SkyCube"), m->innerEnvironment->GetHandle());
    // Without this check, a noise texture that failed to load would have handle −1 and would match
    // an empty stage in the next comparison.
    ASSERT_GE(CMtlLavaHandler::GetNoiseTexture()->GetHandle(), 0);
    EXPECT_EQ(f.Stage(h.ps, "Volume"), CMtlLavaHandler::GetNoiseTexture()->GetHandle()) << "the lava's noise";

    // At half opacity the vortex is still blended by its own alpha and writes depth.
    const CDspRenderState& rs = f.State();
    EXPECT_EQ(rs.blendOp, DSP_BLENDOP_ADD);
    EXPECT_EQ(rs.srcBlend, DSP_BLEND_BLENDFACTOR);
    EXPECT_EQ(rs.destBlend, DSP_BLEND_INVSRCALPHA);
    EXPECT_FALSE(rs.separateAlphaBlend);
    // All four components must be 1 although the opacity is 0.5: opacity reaches the shader
    // through its own constant and does not scale the blend factor.
    EXPECT_EQ((std::array<float, 4>{rs.blendColor[0], rs.blendColor[1], rs.blendColor[2], rs.blendColor[3]}),
              (std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(rs.depthFunc, DSP_CMP_LESSEQUAL);
    EXPECT_TRUE(rs.depthWrite);
    EXPECT_EQ(rs.alphaFunc, DSP_CMP_OFF);
    EXPECT_EQ(rs.alphaRef, 0.0f);
    EXPECT_EQ(rs.cullMode, DSP_CULL_CCW);
    EXPECT_EQ(rs.colorSpace, static_cast<std::uint32_t>(DSP_COLORSPACE_LINEAR));

    // The view's alpha-reference override dims the blend factor.
    f.view->SetGlow(true, {});
    ASSERT_EQ(m->RenderColor(*f.view, context, nullptr, 0), 0x6E028813u);
    ExpectBlackHoleRegister(rs.blendColor, {4.0f / 7.0f, 4.0f / 7.0f, 4.0f / 7.0f, 0.25f},
                            "override blend factor");
    f.view->SetGlow(false, {});

    // A material without an environment leaves the cube stage empty; a skinned draw takes the skinned variant.
    CMtlBlackHole bare;
    context.skinned = 1;
    // Skinning adds the bits of 12 to the returned value, so 0x6E028813 becomes 0x6E02881F.
    ASSERT_EQ(bare.RenderColor(*f.view, context, nullptr, 0), 0x6E028813u | 12u);
    EXPECT_EQ(h.vs.GetCurrentMask(), 1u);
    EXPECT_GE(f.Register(h.vs, "Bones"), 0);
    // The earlier draws bound a cube on this stage, so −1 shows that the pass clears what is left
    // over and doesn't merely skip binding.
    EXPECT_EQ(f.Stage(h.ps, "SkyCube"), -1);
    EXPECT_EQ(h.vs.GetLightsWritten(), 0u);
    // Bones is the one register block this shader reports; the light registers and counts stay at
    // 0 because no lighting is written.
    EXPECT_EQ(h.vs.GetSkinningRegister(), f.Register(h.vs, "Bones"));
    EXPECT_EQ(h.vs.GetAmbientRegister(), 0);
    EXPECT_EQ(h.vs.GetDirectionalLightRegister(), 0);
    EXPECT_EQ(h.vs.GetPointLightRegister(), 0);
    EXPECT_EQ(h.vs.GetPointLightCount(), 0);
    // Speed 0 and warp 0: the noise stands still and the environment is not warped.
    ExpectBlackHoleRegister(f.Vertex(h.vs, "NoiseOffset1"), {0.0f, 0.0f, 0.0f, 0.0f}, "still noise");
    ExpectBlackHoleRegister(f.Vertex(h.vs, "NoiseOffset2"), {0.0f, 0.0f, 0.0f, 0.0f}, "still noise");
    ExpectBlackHoleRegister(f.Pixel(h.ps, "RightWarp"), {0.0f, 0.0f, 0.0f, 0.0f}, "no warp");
    ExpectBlackHoleRegister(f.Pixel(h.ps, "UpWarp"), {0.0f, 0.0f, 0.0f, 0.0f}, "no warp");
}

// The level 1 programs have one noise lookup and no warp, and they blend by source alpha. The
// material still gets a turbulence and a warp mass, to show that these have no effect here.
TEST(MtlBlackHoleTest, MainPassBelowPixelShader2) {
    for (const std::uint16_t pixelVersion : {std::uint16_t{0x101}, std::uint16_t{0x104}}) {
        // The high byte is the major and the low byte the minor version, so 0x104 prints as 1.4.
        const std::string what = "pixel shader " + std::to_string(pixelVersion >> 8) + "." +
                                 std::to_string(pixelVersion & 0xFF);
        CBlackHoleFixture f(0x101, pixelVersion);
        f.SetCamera();
        CMtlBlackHole m;
        m.noiseSize = 0.5f;
        m.noiseSpeed = 2.0f;
        m.noiseTurbulence = 0.6f;
        m.noiseHardness = 0.8f;
        m.warpMass = 3.2f;
        CDrwRenderContext context;
        context.opacity = 0.25f;
        const float t = CBaseTimer::GetInstance().GetTotalTime();

        f.Scramble();
        ASSERT_EQ(m.RenderColor(*f.view, context, nullptr, 0), 0x6E028813u) << what;
        CMtlBlackHoleHandler& h = CMtlBlackHoleHandler::GetInstance();
        EXPECT_TRUE(f.display.IsCurrentPixelShader(h.ps)) << what;
        // Size 0.5 gives 1 / (64 × 0.5) = 1/32.
        const float fs = 1.0f / 32.0f;
        ExpectBlackHoleRegister(f.Vertex(h.vs, "NoiseScale1"), {fs, fs, fs, 0.0f}, what + " noise scale 1");
        ExpectBlackHoleRegister(f.Vertex(h.vs, "NoiseOffset1"), {0.0f, -fs * t * 2.0f, 0.0f, 0.0f},
                                what + " noise offset 1");
        ExpectBlackHoleRegister(f.Vertex(h.vs, "ViewAxis"), {-1.0f, 0.0f, 0.0f, 0.0f}, what + " view axis");
        EXPECT_EQ(f.Register(h.vs, "NoiseScale2"), -1) << what << ": one noise lookup";
        // Hardness is divided by 8 here instead of 2, so 0.8 becomes 0.1, and the turbulence slot
        // stays 0 despite the 0.6 set above.
        ExpectBlackHoleRegister(f.Pixel(h.ps, "NoiseParameters"), {0.0f, 0.0f, 0.0f, 0.1f},
                                what + " hardness / 8");
        EXPECT_EQ(f.Register(h.ps, "RightWarp"), -1) << what << ": no warp";
        ExpectBlackHoleRegister(f.Pixel(h.ps, "ColorScale"), {1.0f, 1.0f, 1.0f, 1.0f},
                                what + " colour scale");
        ExpectBlackHoleRegister(f.Pixel(h.ps, "Opacity"), {0.0f, 0.0f, 0.0f, 0.25f},
                                what + " opacity vector");
        EXPECT_EQ(f.Stage(h.ps, "SkyCube"), -1) << what;
        EXPECT_EQ(f.Stage(h.ps, "Volume"), CMtlLavaHandler::GetNoiseTexture()->GetHandle()) << what;

        const CDspRenderState& rs = f.State();
        EXPECT_EQ(rs.blendOp, DSP_BLENDOP_ADD) << what;
        EXPECT_EQ(rs.srcBlend, DSP_BLEND_SRCALPHA) << what;
        EXPECT_EQ(rs.destBlend, DSP_BLEND_INVSRCALPHA) << what;
        EXPECT_EQ(rs.depthFunc, DSP_CMP_LESSEQUAL) << what;
        EXPECT_TRUE(rs.depthWrite) << what;
        EXPECT_EQ(rs.alphaFunc, DSP_CMP_OFF) << what;
        EXPECT_EQ(rs.alphaRef, 0.0f) << what;
        EXPECT_EQ(rs.cullMode, DSP_CULL_CCW) << what;
        // Blend factor and sRGB writes are left as they were, override or not.
        f.view->SetGlow(true, {});
        ASSERT_EQ(m.RenderColor(*f.view, context, nullptr, 0), 0x6E028813u) << what;
        // These are the values from Scramble. They have to survive both draws, and rs is a
        // reference to the live state, so it shows the second draw as well.
        ExpectBlackHoleRegister(rs.blendColor, {0.1f, 0.2f, 0.3f, 0.4f}, what + " blend factor untouched");
        EXPECT_EQ(rs.colorSpace, static_cast<std::uint32_t>(DSP_COLORSPACE_RGB)) << what;
        f.view->SetGlow(false, {});
    }
}

TEST(MtlBlackHoleTest, NothingIsDrawnOrChangedAtOpacityZeroOrBelow) {
    CBlackHoleFixture f;
    CMtlBlackHole m;
    CDrwRenderContext context;
    for (const float o : {0.0f, -0.5f}) {
        context.opacity = o;
        // Clearing the flags for each opacity means that a change seen below can only come from
        // this call. The pass must return 0 before touching anything, and a dirty end of 0 means
        // that no constant was written.
        f.display.ClearChangeFlags();
        EXPECT_EQ(m.RenderColor(*f.view, context, nullptr, 0), 0u) << o;
        const CDspRenderState& rs = f.State();
        EXPECT_FALSE(rs.blendChanged || rs.testChanged || rs.rasterChanged) << o;
        EXPECT_EQ(rs.changedSamplers, 0u) << o;
        EXPECT_EQ(rs.vertexDirtyEnd, 0u) << o;
        EXPECT_EQ(rs.pixelDirtyEnd, 0u) << o;
    }
}

TEST(MtlBlackHoleTest, ANoiseSizeOfZeroGivesFiniteConstants) {
    CBlackHoleFixture f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 1e-45f is so small that 1 / (64 × size) would overflow to infinity, and NaN would spread
    // through every product. Both have to end up at scale 0, just like the two zeros.
    for (const float size : {0.0f, -0.0f, 1e-45f, nan}) {
        FmtMaterialRecord record;
        record.subKind = 1;
        // Speed is 1 so that the offsets really multiply the scale by the time; with speed 0 an
        // unusable scale might be harder to spot.
        record.floats = {{0, size}, {0, 1.0f}, {0, 0.5f}, {0, 0.5f}, {0, 1.0f}};
        const auto m = ReadBlackHole(record);
        CDrwRenderContext context;
        ASSERT_EQ(m->RenderColor(*f.view, context, nullptr, 0), 0x6E028813u) << size;
        CMtlBlackHoleHandler& h = CMtlBlackHoleHandler::GetInstance();
        // The noise stands still.
        const float fs = 0.0f;
        ExpectBlackHoleRegister(f.Vertex(h.vs, "NoiseScale1"), {fs, fs, fs, 0.0f},
                                "noise scale 1 of size " + std::to_string(size));
        ExpectBlackHoleRegister(f.Vertex(h.vs, "NoiseScale2"), {3 * fs, 3 * fs, 3 * fs, 0.0f},
                                "noise scale 2");
        for (const char* name : {"NoiseOffset1", "NoiseOffset2"})
            for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(f.Vertex(h.vs, name)[i])) << name << " " << size;
    }
    // Ordinary sizes follow 1 / (64 × size) and keep their sign, so −4 gives −1/256. Powers of two
    // are exact in floating point, which allows EXPECT_EQ.
    EXPECT_EQ(MtlNoiseScale(2.0f), 1.0f / 128.0f);
    EXPECT_EQ(MtlNoiseScale(-4.0f), -1.0f / 256.0f);
}

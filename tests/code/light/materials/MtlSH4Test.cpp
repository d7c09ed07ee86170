/*
 * Checks what an SH4 material writes into the render state, without looking at a pixel. The
 * fixture owns a display for a chosen pair of shader versions, a view, scene targets and a render
 * context. A test makes a material from two file names or from a record sent through a stream,
 * sets up view and context, calls RenderColor and then looks up registers and stages by name
 * through the shaders of the handler singleton. The render state is shared by successive draws, so
 * results are read before the next draw, after the state was scrambled or its change flags
 * cleared.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "DrwRenderContext.h"
#include "DrwScene.h"
#include "DrwSceneTargets.h"
#include "DspBaseMain.h"
#include "DspBaseTexturesDX9.h"
#include "DspMaterial.h"
#include "DspRenderState.h"
#include "DspShaderTestKit.h"
#include "DspTexture.h"
#include "DspView.h"
#include "FmtDdsFile.h"
#include "FmtMaterialRecord.h"
#include "MtlFrame.h"
#include "MtlSH4.h"
#include "TestTempDir.h"

// The SH4 material over the recording device: both ways of making it, the description, and the constants,
// stages and states of its main pass on every pixel-shader class.
namespace {

// Members are destroyed in reverse order, so `display`, declared first, outlives the others. A
// material declared after the fixture in a test is destroyed before it. `context` borrows
// `targets` and must not be used once they are reset.
class CSH4Fixture {
public:
    explicit CSH4Fixture(std::uint16_t vertexVersion = 0x200, std::uint16_t pixelVersion = 0x200)
        : display(vertexVersion, pixelVersion) {
        // The kinds are registered before a test reads a record, which is turned into a material
        // by its type code.
        MtlRegisterMaterialKinds();
        view = display.display->CreateView("Test", -1, 0);
        EXPECT_NE(view, nullptr);
        CDrwSceneConfig config;
        config.envMaps = true;
        // The pass binds the fog environment cube as its "SkyCube" stage, so the targets have to
        // be made with it.
        config.fogEnvMaps = true;
        config.cubeSize = 4;
        targets = std::make_unique<CDrwSceneTargets>(config);
        context.sceneTargets = targets.get();
    }
    ~CSH4Fixture() {
        // The targets go while the view and the display still exist. The null check below matters
        // because EXPECT_NE in the constructor reports a failed CreateView but does not stop the
        // test.
        targets.reset();
        if (view) view->Release();
    }
    CDspRenderState& State() { return display.State(); }
    const float* Vertex(const CDspGeneratedShader& s, const char* name) {
        return DspTestVertexConstant(State(), s, name);
    }
    const float* Pixel(const CDspGeneratedShader& s, const char* name) {
        return DspTestPixelConstant(State(), s, name);
    }
    std::int32_t Stage(const CDspGeneratedShader& s, const char* name) {
        return DspTestStageTexture(State(), s, name);
    }
    // States the pass must overwrite.
    void Scramble() {
        // Each value differs from what the main pass is expected to set, so a state the pass
        // forgets shows up as the leftover from here.
        CDspRenderState& rs = State();
        rs.SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_ONE, DSP_BLEND_ONE);
        rs.SetAlphaTest(DSP_CMP_GREATEREQUAL, 0.5f);
        rs.SetColorSpace(DSP_COLORSPACE_RGB);
        rs.SetCullMode(DSP_CULL_NONE);
        rs.SetDepthTest(DSP_CMP_ALWAYS, false);
    }

    CTestRecordingDisplay display;
    CDspView* view = nullptr;
    std::unique_ptr<CDrwSceneTargets> targets;
    CDrwRenderContext context;
};

// The message names the component that differs. A NaN fails as well, since no comparison with NaN
// holds; the test with zero directions relies on that.
void ExpectSH4Register(const float* actual, std::array<float, 4> expected, const std::string& what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6f) << what << " [" << i << "]";
}

// A 4 × 4 image in the folder; → its path.
std::string ImageFile(TestTempDir& dir, const std::string& name) {
    // 16 texels of 4 bytes make the 64 bytes of the string.
    dir.WriteFile(name, FmtWriteDds({4, 4, 0, 0, false, FmtDds::A8R8G8B8()}, std::string(64, '\x7f')));
    return (dir / name).string();
}

// Writes the record to bytes and reads it back as a material. `record` is a copy, so setting the
// type code leaves the caller's alone. The cast has no run-time check and relies on kType making
// CreateFromStream return a CMtlSH4. Tell() shows that reading consumed the record to its last
// byte.
std::unique_ptr<CMtlSH4> ReadSH4(FmtMaterialRecord record) {
    record.typeCode = CMtlSH4::kType;
    const std::string bytes = FmtWriteMaterialRecord(record);
    CBaseMemoryStreamInput in(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
    std::unique_ptr<CDspMaterial> m = CDspMaterial::CreateFromStream(in);
    EXPECT_NE(m, nullptr);
    EXPECT_EQ(in.Tell(), bytes.size());
    return std::unique_ptr<CMtlSH4>(static_cast<CMtlSH4*>(m.release()));
}

// Load flags, detail bias and the clamped, linearly filtered sampling of a map.
void ExpectMap(const CDspStdTexture* texture, std::uint32_t flags, float bias, const std::string& what) {
    // A failed ASSERT leaves this helper, not the calling test, which goes on with its next check.
    ASSERT_NE(texture, nullptr) << what;
    EXPECT_EQ(texture->GetFlags(), flags) << what;
    ASSERT_GE(texture->GetHandle(), 0) << what;
    const SDspTextureEntry* entry = CDspBaseTexturesDX9::GetInstance()->GetEntry(texture->GetHandle());
    ASSERT_NE(entry, nullptr) << what;
    EXPECT_EQ(entry->requestedBias, bias) << what;
    DspTestExpectOwnSampling(texture, CDspBaseTextures::kFilterLinear, CDspBaseTextures::kAddressClamp, what);
}

// What both ways of making the material must agree on. `alphaTexture` is the same pointer as the
// colour map, which also holds for the record without maps, where both are null.
void ExpectCommon(const CMtlSH4& m, const std::string& what) {
    for (const std::uint32_t key : m.renderKeys) EXPECT_EQ(key, 0x800u) << what;
    EXPECT_EQ(m.GetMaterialType(), 0x7334) << what;
    EXPECT_EQ(m.alphaTexture, m.colorMap) << what;
    EXPECT_EQ(std::vector<float>(m.colorWeights, m.colorWeights + 4), std::vector<float>(4, 1.0f)) << what;
}

}  // namespace

TEST(MtlSH4Test, MadeFromTwoFileNamesOrARecord) {
    CSH4Fixture f;
    TestTempDir dir;
    const std::string colour = ImageFile(dir, "ridge_color_depth.dds");
    const std::string parameters = ImageFile(dir, "ridge_sh4.dds");

    CMtlSH4 named(colour, parameters);
    ExpectCommon(named, "by name");
    ExpectMap(named.colorMap, 512, 0.0f, "named colour map");
    ExpectMap(named.parameterMap, 0, 0.0f, "named parameter map");

    // Other files, so that the record's detail bias is not the shared texture's.
    const std::string recordColour = ImageFile(dir, "record_color.dds");
    const std::string recordParameters = ImageFile(dir, "record_sh4.dds");
    struct Case {
        const char* what;
        bool colour, parameters;
    };
    // A map missing from the record must leave its pointer null without disturbing the other one.
    for (const Case& c : {Case{"both", true, true}, Case{"no 'cst1'", true, false}, Case{"no maps", false, false}}) {
        FmtMaterialRecord record;
        // Values other than the default 1, so that a reader taking them over would be noticed in
        // `color` or `colorWeights`.
        record.colors = {{0, 0.5f, 0.5f, 0.5f}};
        record.floats = {{0, 3.0f}};
        using std::bit_cast;
        // The parameter entry goes in before the colour entry, so the maps have to be found by
        // tag: going by position would swap them and their load flags, 0 and 512. The third field
        // carries the detail bias as the bits of a float.
        if (c.parameters) record.textures.push_back({DspTag("cst1"), recordParameters, bit_cast<std::uint32_t>(-1.0f)});
        if (c.colour) record.textures.push_back({DspTag("dffs"), recordColour, bit_cast<std::uint32_t>(-2.0f)});
        const auto m = ReadSH4(record);
        ExpectCommon(*m, c.what);
        // No colour or float of the record reaches the material.
        EXPECT_EQ(std::vector<float>(m->color, m->color + 4), std::vector<float>(4, 1.0f)) << c.what;
        ASSERT_EQ(m->colorMap != nullptr, c.colour) << c.what;
        ASSERT_EQ(m->parameterMap != nullptr, c.parameters) << c.what;
        if (c.colour) ExpectMap(m->colorMap, 512, -2.0f, std::string(c.what) + " colour map");
        if (c.parameters) ExpectMap(m->parameterMap, 0, -1.0f, std::string(c.what) + " parameter map");
    }
}

TEST(MtlSH4Test, Description) {
    // The description needs the registered kinds but no display, so there is no fixture here.
    MtlRegisterMaterialKinds();
    CDspMaterialDescription d;
    ASSERT_TRUE(DescribeMaterialType(d, 0x7334));
    EXPECT_EQ(d.name, "SH4");
    EXPECT_EQ(d.option, 0u);
    EXPECT_EQ(d.vertexFormat, 0x20008002u);
    // The sizes are asserted, not just expected, because the lines after them index the lists.
    ASSERT_EQ(d.textures.size(), 2u);
    EXPECT_EQ(d.textures[0].name, "color map [M]");
    EXPECT_EQ(d.textures[0].tag, DspTag("dffs"));
    EXPECT_EQ(d.textures[1].name, "parameter map");
    EXPECT_EQ(d.textures[1].tag, DspTag("cst1"));
    ASSERT_EQ(d.flags.size(), 1u);
    EXPECT_EQ(d.flags[0].name, "Enable Alpha Test");
    EXPECT_EQ(d.flags[0].mask, 1u);
    EXPECT_TRUE(d.colors.empty());
    EXPECT_TRUE(d.floats.empty());
}

// Draws the same setup with pixel shaders 1.1, 1.4 and 2.0 and expects the same constants, stages
// and states. What differs is "Glow0", which has a register in the 2.0 shader alone.
TEST(MtlSH4Test, MainPassOnEveryPixelShaderClass) {
    constexpr float k = 0.4886025f;
    for (const std::uint16_t pixelVersion : {std::uint16_t{0x101}, std::uint16_t{0x104}, std::uint16_t{0x200}}) {
        // The high byte is the major and the low byte the minor version: 0x104 gives "1.4".
        const std::string what = "pixel shader " + std::to_string(pixelVersion >> 8) + "." +
                                 std::to_string(pixelVersion & 0xFF);
        // Pixel shaders below 2.0 are paired with vertex shader 1.1.
        CSH4Fixture f(pixelVersion < 0x200 ? 0x101 : 0x200, pixelVersion);
        TestTempDir dir;
        CMtlSH4 m(ImageFile(dir, "a_color_depth.dds"), ImageFile(dir, "a_sh4.dds"));
        // The owner's scale and offset of the quantised positions.
        const float colour[4] = {2.0f, 4.0f, 8.0f, 1.0f};
        // The scale reaches the shader divided by 32767, the largest 16-bit value: with scale 2 a
        // stored x of 32767 becomes 2 before the offset 0.5 is added.
        std::copy(colour, colour + 4, m.color);
        const float offset[4] = {0.5f, -1.0f, 2.0f, 0.0f};
        // `reserved` takes integers, so the offsets go in as bit patterns; a plain conversion
        // would turn 0.5 into 0.
        for (int i = 0; i < 4; ++i) m.reserved[i] = std::bit_cast<std::uint32_t>(offset[i]);
        const float weights[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        std::copy(weights, weights + 4, m.colorWeights);
        // The atmosphere colours stay out of the positions.
        const float first[4] = {0.1f, 0.2f, 0.3f, 0.0f}, second[4] = {0.4f, 0.5f, 0.6f, 0.0f};
        // Called after `color` and `reserved` are filled, so that writing to either of them would
        // break the scale or offset check below.
        m.SetColors(first, second);

        // Scaled by 2: x → −z, y → (0.6, 0.8, 0), z → (0.8, −0.6, 0).
        CMatMatrix43 world;
        // The factor 2 has to vanish from the responses. The light (0.6, 0.8, 0) dotted with the
        // three rows gives (0, 2, 0), and up (0, 1, 0) gives (0, 1.6, −1.2); brought to length 1
        // these are (0, 1, 0) and (0, 0.8, −0.6).
        world.SetRows({0.0f, 0.0f, -2.0f}, {1.2f, 1.6f, 0.0f}, {1.6f, -1.2f, 0.0f});
        f.view->SetWorldMatrix(world);
        CDrwRenderContext& context = f.context;
        const float rows[3][3] = {{0.6f, 0.8f, 0.0f}, {0.25f, 0.5f, 1.0f}, {0.125f, 0.0625f, 0.5f}};
        // Nine consecutive floats fill the first three rows of the block: light direction, light
        // colour, ambient colour.
        std::copy(&rows[0][0], &rows[0][0] + 9, &context.objectBlock[0][0]);
        // Half opacity must not turn blending on; the states checked below are those of an opaque
        // draw.
        context.opacity = 0.5f;

        f.Scramble();
        ASSERT_EQ(m.RenderColor(*f.view, context, nullptr, 0), 0x66028013u) << what;
        CMtlSH4Handler& h = CMtlSH4Handler::GetInstance();
        EXPECT_EQ(h.GetName(), "MtlSH4");
        EXPECT_TRUE(f.display.IsCurrentPixelShader(h.ps)) << what;
        EXPECT_EQ(h.vs.GetCurrentMask(), 0u) << what << ": no skinning or lights";
        ExpectSH4Register(f.Vertex(h.vs, "PositionScale"), {2.0f / 32767, 4.0f / 32767, 8.0f / 32767, 1.0f},
                          what);
        ExpectSH4Register(f.Vertex(h.vs, "PositionOffset"), {0.5f, -1.0f, 2.0f, 0.0f}, what);
        ExpectSH4Register(f.Pixel(h.ps, "LightColor"), {0.25f, 0.5f, 1.0f, 0.0f}, what + " light colour");
        // The light (0.6, 0.8, 0) lies along the object's y axis; world up is (0, 0.8, −0.6) in the object.
        ExpectSH4Register(f.Pixel(h.ps, "SunResponse"), {0.0f, k, 0.0f, 0.2880948f}, what + " sun response");
        ExpectSH4Register(f.Pixel(h.ps, "Ambient"), {0.125f, 0.0625f, 0.5f, 0.0f}, what + " ambient");
        ExpectSH4Register(f.Pixel(h.ps, "SkyResponse"), {0.0f, 0.8f * k, -0.6f * k, 0.5641906f},
                          what + " sky");
        ExpectSH4Register(f.Pixel(h.ps, "ColorWeights"), {0.25f, 0.5f, 0.75f, 1.0f}, what + " weights");
        EXPECT_EQ(f.Stage(h.ps, "ColorMap"), m.colorMap->GetHandle()) << what;
        EXPECT_EQ(f.Stage(h.ps, "ParameterMap"), m.parameterMap->GetHandle()) << what;
        ASSERT_NE(f.targets->GetFogEnvironmentCube(), nullptr);
        EXPECT_EQ(f.Stage(h.ps, "SkyCube"), f.targets->GetFogEnvironmentCube()->GetHandle()) << what;
        EXPECT_EQ(DspTestRegister(h.ps, "Glow0") >= 0, pixelVersion == 0x200) << what;

        // Opaque at any opacity above 0; the override keeps the reference at 0.
        for (const bool glow : {false, true}) {
            f.view->SetGlow(glow, {});
            // Scrambled again in both rounds, so that the states come from this draw and not from
            // the one before.
            f.Scramble();
            ASSERT_EQ(m.RenderColor(*f.view, context, nullptr, 0), 0x66028013u) << what;
            const CDspRenderState& rs = f.State();
            EXPECT_EQ(rs.blendOp, DSP_BLENDOP_OFF) << what;
            EXPECT_EQ(rs.alphaFunc, DSP_CMP_GREATER) << what << " glow " << glow;
            EXPECT_EQ(rs.alphaRef, 0.0f) << what << " glow " << glow;
            EXPECT_EQ(rs.cullMode, DSP_CULL_CCW) << what;
            EXPECT_EQ(rs.depthFunc, DSP_CMP_LESSEQUAL) << what;
            EXPECT_TRUE(rs.depthWrite) << what;
            EXPECT_EQ(rs.colorSpace, static_cast<std::uint32_t>(DSP_COLORSPACE_LINEAR)) << what;
        }
        f.view->SetGlow(false, {});
    }
}

TEST(MtlSH4Test, NothingIsDrawnOrChangedAtOpacityZeroOrWithoutSceneTargets) {
    CSH4Fixture f;
    // The test writes no files of these names; the material is made all the same and can be asked
    // to render.
    CMtlSH4 m("none_color_depth", "none_sh4");
    struct Case {
        float opacity;
        bool targets;
    };
    // The first two cases fail on opacity and the third on the targets, so each condition is shown
    // to stop the pass by itself. The negative opacity rules out a plain comparison with 0.
    for (const Case& c : {Case{0.0f, true}, Case{-0.5f, true}, Case{1.0f, false}}) {
        CDrwRenderContext context;
        context.opacity = c.opacity;
        context.sceneTargets = c.targets ? f.targets.get() : nullptr;
        // Setting up the display and earlier rounds may leave change marks, so they are cleared
        // right before the call.
        f.display.ClearChangeFlags();
        EXPECT_EQ(m.RenderColor(*f.view, context, nullptr, 0), 0u) << c.opacity << " " << c.targets;
        const CDspRenderState& rs = f.State();
        EXPECT_FALSE(rs.blendChanged || rs.testChanged || rs.rasterChanged) << c.opacity;
        EXPECT_EQ(rs.changedSamplers, 0u) << c.opacity;
        EXPECT_EQ(rs.vertexDirtyEnd, 0u) << c.opacity;
        EXPECT_EQ(rs.pixelDirtyEnd, 0u) << c.opacity;
    }
}

TEST(MtlSH4Test, AZeroLightOrUpDirectionGivesFiniteResponses) {
    CSH4Fixture f;
    FmtMaterialRecord bare;
    const auto m = ReadSH4(bare);
    // No light direction, and a world that flattens y: both directions have length 0.
    CMatMatrix43 world;
    // World up dotted with the rows picks out their y components, which are all 0 here.
    world.SetRows({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    f.view->SetWorldMatrix(world);
    ASSERT_EQ(m->RenderColor(*f.view, f.context, nullptr, 0), 0x66028013u);
    CMtlSH4Handler& h = CMtlSH4Handler::GetInstance();
    // Dividing by a length of 0 would give NaN. Instead xyz must be 0, and the constant term in w
    // stays as it is for a proper direction.
    ExpectSH4Register(f.Pixel(h.ps, "SunResponse"), {0.0f, 0.0f, 0.0f, 0.2880948f}, "sun");
    ExpectSH4Register(f.Pixel(h.ps, "SkyResponse"), {0.0f, 0.0f, 0.0f, 0.5641906f}, "sky");
    // A record without maps draws with empty colour and parameter stages.
    EXPECT_EQ(f.Stage(h.ps, "ColorMap"), -1);
    EXPECT_EQ(f.Stage(h.ps, "ParameterMap"), -1);
    // With `color` left at 1 the scale is the bare 1/32767, and the untouched `reserved` stands
    // for offset 0.
    ExpectSH4Register(f.Vertex(h.vs, "PositionScale"), {1.0f / 32767, 1.0f / 32767, 1.0f / 32767, 1.0f},
                      "scale");
    ExpectSH4Register(f.Vertex(h.vs, "PositionOffset"), {0.0f, 0.0f, 0.0f, 0.0f}, "offset");
}

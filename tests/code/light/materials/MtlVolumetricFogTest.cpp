/*
 * Checks what a volumetric-fog material takes from a record and what its passes write into the
 * render state, without looking at a pixel. The fixture fixes the inputs of the main pass: a depth
 * camera, the display option that enables the fog and a timer that has moved on. RenderColor then
 * goes one of three ways: the main pass, the flat fallback at pass kind 8, or nothing if option,
 * pixel shader, opacity or scene targets rule it out. A test therefore sets these first, then
 * scrambles the state or clears its change marks, draws, and reads the result.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseTimer.h"
#include "DrwRenderContext.h"
#include "DrwScene.h"
#include "DrwSceneTargets.h"
#include "DspBaseMain.h"
#include "DspBaseTexturesDX9.h"
#include "DspMaterial.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspShaderTestKit.h"
#include "DspStdMaterials.h"
#include "DspTexture.h"
#include "DspView.h"
#include "FmtDdsFile.h"
#include "FmtMaterialRecord.h"
#include "MtlFrame.h"
#include "MtlVolumetricFog.h"
#include "TestTempDir.h"

// The volumetric fog over the recording device: reading, the description, the display option, and the
// constants, stages and states of its main, depth and fallback passes.
namespace {

// `display` is declared first and so destroyed last, after the view and targets made on it.
// `context` borrows `targets`; a test may set that pointer to null to see the pass refuse.
class CVolumetricFogFixture {
public:
    explicit CVolumetricFogFixture(std::uint16_t pixelVersion = 0x200, bool fogOption = true)
        : display(0x200, pixelVersion) {
        MtlRegisterMaterialKinds();
        view = display.display->CreateView("Test", -1, 0);
        EXPECT_NE(view, nullptr);
        CDrwSceneConfig config;
        config.depthMap = true;
        targets = std::make_unique<CDrwSceneTargets>(config);
        context.sceneTargets = targets.get();
        CMatMatrix43 camera;
        camera.t = CMatVector3(0.0f, 0.0f, 2.0f);
        // With the camera at z = 2, scale 0.25 and offset 0.125, a point at z = 6 has the linear
        // depth (6 − 2) · 0.25 + 0.125 = 1.125. MainPass expects these numbers folded into one
        // plane.
        targets->SetDepthCamera(camera, 1.0f, -1.0f, 0.25f, 0.125f);
        SetFogOption(fogOption);
        // One update with a fixed step moves the total time above 0; at time 0 the scroll
        // constants would be 0 whatever the speed. The fixed step is cleared again because the
        // timer is a singleton that outlives the fixture.
        CBaseTimer::GetInstance().SetFixedDelta(0.25f);
        CBaseTimer::GetInstance().Update();
        CBaseTimer::GetInstance().ClearFixedDelta();
    }
    ~CVolumetricFogFixture() {
        // The targets are released while the view and the display still exist.
        targets.reset();
        if (view) view->Release();
    }
    // Changes a copy of the current parameters and hands it back to the display. The whole
    // `secondOptions` word is replaced, so other options held in it would be lost. It can be
    // called again later to switch the fog during a test.
    void SetFogOption(bool on) {
        CDspDisplayParameters p = display.display->GetDisplayParameters();
        p.secondOptions = on ? CDspDisplayParameters::kVolumetricFogOn : 0;
        display.display->ValidateDisplayParameters(p);
    }
    CDspRenderState& State() { return display.State(); }
    // `offset` counts registers from the start of the constant, which lets a test read the four
    // rows of "Screen" as 0 to 3.
    const float* Vertex(const CDspGeneratedShader& s, const char* name, int offset = 0) {
        return State().vertexConstants[DspTestPlaced(s, name) + offset];
    }
    const float* Pixel(const CDspGeneratedShader& s, const char* name) {
        return DspTestPixelConstant(State(), s, name);
    }
    std::int32_t Stage(const CDspGeneratedShader& s, const char* name) {
        return DspTestStageTexture(State(), s, name);
    }
    void Scramble() {
        // Each value is one the main pass must replace, among them the blend colour, which serves
        // as its source factor.
        CDspRenderState& rs = State();
        rs.SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ONE, DSP_BLEND_ZERO);
        rs.SetBlendColor(0.1f, 0.2f, 0.3f, 0.4f);
        rs.SetAlphaTest(DSP_CMP_GREATEREQUAL, 0.5f);
        rs.SetColorSpace(DSP_COLORSPACE_LINEAR);
        rs.SetCullMode(DSP_CULL_NONE);
        rs.SetDepthTest(DSP_CMP_ALWAYS, true);
    }
    // Whether the last call changed nothing of the render state.
    bool Untouched() {
        // Covers the time since the last ClearChangeFlags, so that call belongs right before the
        // draw under test.
        const CDspRenderState& rs = State();
        return !(rs.blendChanged || rs.testChanged || rs.rasterChanged) && rs.changedSamplers == 0 &&
               rs.vertexDirtyEnd == 0 && rs.pixelDirtyEnd == 0;
    }

    CTestRecordingDisplay display;
    CDspView* view = nullptr;
    std::unique_ptr<CDrwSceneTargets> targets;
    CDrwRenderContext context;
};

void ExpectVolumetricFogRegister(const float* actual, std::array<float, 4> expected,
                                 const std::string& what) {
    // A NaN fails here too, as it is near no number.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " [" << i << "]";
}

// Sends the record through its byte form, as loading does. The parameter is a copy, so the
// caller's type code stays as it was. The cast relies on kType choosing the class, and the
// position check shows that no byte of the record was left unread.
std::unique_ptr<CMtlVolumetricFog> ReadVolumetricFog(FmtMaterialRecord record) {
    record.typeCode = CMtlVolumetricFog::kType;
    const std::string bytes = FmtWriteMaterialRecord(record);
    CBaseMemoryStreamInput in(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
    std::unique_ptr<CDspMaterial> m = CDspMaterial::CreateFromStream(in);
    EXPECT_NE(m, nullptr);
    EXPECT_EQ(in.Tell(), bytes.size());
    return std::unique_ptr<CMtlVolumetricFog>(static_cast<CMtlVolumetricFog*>(m.release()));
}

// 64 equal bytes are the 16 texels of a 4 × 4 image at 4 bytes each.
std::string DensityFile(TestTempDir& dir) {
    dir.WriteFile("density.dds", FmtWriteDds({4, 4, 0, 0, false, FmtDds::A8R8G8B8()}, std::string(64, '\x7f')));
    return (dir / "density.dds").string();
}

// The values a record can set, followed by the first scroll speed, which a record must leave
// alone.
std::array<float, 6> Values(const CMtlVolumetricFog& m) {
    return {m.fogColor[0], m.fogColor[1], m.fogColor[2], m.extinction, m.densityMapInfluence, m.scrollSpeed[0]};
}

}  // namespace

TEST(MtlVolumetricFogTest, RecordsTakeTheFirstColourAndFloatsByPosition) {
    CVolumetricFogFixture f;
    TestTempDir dir;
    const std::string density = DensityFile(dir);
    struct Case {
        const char* what;
        std::vector<FmtMaterialRecord::Color> colors;
        std::vector<float> floats;
        std::array<float, 6> values;
    };
    // The first float is the extinction and the second the influence of the density map; a missing
    // one keeps its default, 1 and 0. In "full" the third float, 7, must not turn up as the scroll
    // speed, which stays 0.1.
    const Case cases[] = {
        // Ids are not compared; later entries are ignored.
        {"full", {{DspTag("zzzz"), 0.2f, 0.4f, 0.6f}, {0, 9, 9, 9}}, {2.5f, 0.3f, 7.0f}, {0.2f, 0.4f, 0.6f, 2.5f, 0.3f, 0.1f}},
        {"one float", {{0, 0.2f, 0.4f, 0.6f}}, {2.5f}, {0.2f, 0.4f, 0.6f, 2.5f, 0.0f, 0.1f}},
        {"no colour", {}, {2.5f, 0.3f}, {1.0f, 1.0f, 1.0f, 2.5f, 0.3f, 0.1f}},
        {"empty lists", {}, {}, {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.1f}},
    };
    for (const Case& c : cases) {
        FmtMaterialRecord record;
        // The 'dffs' entry comes second, so the density map has to be found by its tag: taking the
        // first entry would load "elsewhere".
        record.textures = {{DspTag("spcl"), "elsewhere", 0}, {DspTag("dffs"), density, 0}};
        record.colors = c.colors;
        for (const float v : c.floats) record.floats.push_back({DspTag("zzzz"), v});
        const auto m = ReadVolumetricFog(record);
        // Compared exactly: the numbers are passed on as floats without arithmetic, so no rounding
        // can creep in.
        EXPECT_EQ(Values(*m), c.values) << c.what;
        for (const std::uint32_t key : m->renderKeys) EXPECT_EQ(key, 0x1500u) << c.what;
        EXPECT_EQ(m->GetMaterialType(), 0xFF00) << c.what;
        ASSERT_NE(m->densityMap, nullptr) << c.what;
        EXPECT_EQ(m->densityMap->GetFlags(), 512u) << c.what;
        const SDspTextureEntry* entry = CDspBaseTexturesDX9::GetInstance()->GetEntry(m->densityMap->GetHandle());
        ASSERT_NE(entry, nullptr) << c.what;
        EXPECT_TRUE(entry->useOwnSamplerStates) << c.what;
        EXPECT_EQ(entry->samplerStates.addressU, 0x501u) << c.what;
        EXPECT_EQ(entry->samplerStates.addressV, 0x501u) << c.what;
        EXPECT_EQ(entry->samplerStates.minFilter, 0x603u) << c.what;
    }

    // Without a 'dffs' entry there is no density map; the default construction has the same values.
    FmtMaterialRecord bare;
    // A record with empty lists goes through the reader, while `plain` below never does; both must
    // end with the same values.
    const auto m = ReadVolumetricFog(bare);
    EXPECT_EQ(m->densityMap, nullptr);
    CMtlVolumetricFog plain;
    EXPECT_EQ(Values(plain), Values(*m));
    // Both materials own a fallback from the start. Its opaque red is a starting value: drawing
    // the fallback replaces it with the fog colour and a computed opacity.
    for (const CMtlVolumetricFog* fog : {&plain, m.get()}) {
        EXPECT_EQ(fog->scrollSpeed[1], 0.1f);
        EXPECT_EQ(fog->scrollSpeed[2], 0.1f);
        EXPECT_EQ(fog->renderKeys[3], 0x1500u);
        ASSERT_NE(fog->fallback, nullptr);
        const CDspMonoColorMaterial& fallback = *fog->fallback;
        EXPECT_EQ((std::array<float, 4>{fallback.monoColor[0], fallback.monoColor[1], fallback.monoColor[2],
                                        fallback.monoColor[3]}),
                  (std::array<float, 4>{1.0f, 0.0f, 0.0f, 1.0f}));
        EXPECT_EQ(fallback.blendMode, 779u);
        EXPECT_EQ(fallback.depthTestOff, 0u);
        for (const std::uint32_t key : fallback.renderKeys) EXPECT_EQ(key, 0x1400u);
    }
}

TEST(MtlVolumetricFogTest, Description) {
    MtlRegisterMaterialKinds();
    CDspMaterialDescription d;
    ASSERT_TRUE(DescribeMaterialType(d, 0xFF00));
    EXPECT_EQ(d.name, "VolumetricFog");
    EXPECT_EQ(d.option, 1u);
    EXPECT_EQ(d.vertexFormat, 0x00020801u);
    ASSERT_EQ(d.textures.size(), 1u);
    EXPECT_EQ(d.textures[0].name, "Density Map");
    EXPECT_EQ(d.textures[0].tag, DspTag("dffs"));
    const char* const names[] = {"Extinction Coefficient", "Density Map Influence", "Density Map Scroll Speed"};
    ASSERT_EQ(d.floats.size(), 3u);
    // The three floats and the colour have tag 0, so an entry is known by its place in the list,
    // which is also how the reader takes them.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(d.floats[i].name, names[i]);
        EXPECT_EQ(d.floats[i].tag, 0u);
        EXPECT_EQ(d.floats[i].minimum, 0.0f);
        EXPECT_EQ(d.floats[i].maximum, 0.0f);
        EXPECT_EQ(d.floats[i].defaultValue, 0.0f);
    }
    ASSERT_EQ(d.colors.size(), 1u);
    EXPECT_EQ(d.colors[0].name, "Fog Color");
    EXPECT_EQ(d.colors[0].tag, 0u);
    EXPECT_TRUE(d.flags.empty());
}

TEST(MtlVolumetricFogTest, TheOptionIsOffAtConstructionAndKeptByTheDevice) {
    // Built with the option off, so that the switch to on is seen within one display.
    CVolumetricFogFixture f(0x200, false);
    EXPECT_EQ(CDspDisplayParameters{}.secondOptions, 0u);
    EXPECT_EQ(f.display.display->GetDisplayParameters().secondOptions, 0u);
    EXPECT_FALSE(CMtlVolumetricFog::IsEnabled());
    // The option must survive ValidateDisplayParameters: it is read back from the display as 4,
    // and IsEnabled follows it at once.
    f.SetFogOption(true);
    EXPECT_EQ(f.display.display->GetDisplayParameters().secondOptions, 4u);
    EXPECT_TRUE(CMtlVolumetricFog::IsEnabled());
}

// Follows one record through the main pass to its constants, stages and states, then repeats the
// draw with the glow override and once more without a density map.
TEST(MtlVolumetricFogTest, MainPass) {
    CVolumetricFogFixture f;
    TestTempDir dir;
    FmtMaterialRecord record;
    record.textures = {{DspTag("dffs"), DensityFile(dir), 0}};
    record.colors = {{0, 0.2f, 0.4f, 0.6f}};
    record.floats = {{0, 2.0f}, {0, 0.5f}};
    const auto m = ReadVolumetricFog(record);
    ASSERT_GE(m->densityMap->GetHandle(), 0);
    f.context.opacity = 0.5f;
    // Read from the timer, not assumed to be 0.25, because fixtures of earlier tests have moved
    // the same timer on.
    const float t = CBaseTimer::GetInstance().GetTotalTime();
    ASSERT_GT(t, 0.0f);

    f.Scramble();
    // RenderColor answers 0 when it draws nothing. The number expected here is the one Description
    // expects as the vertex format.
    ASSERT_EQ(m->RenderColor(*f.view, f.context, nullptr, 0), 0x20801u);
    CMtlVolumetricFogHandler& h = CMtlVolumetricFogHandler::GetInstance();
    EXPECT_EQ(h.GetName(), "MtlFog");
    EXPECT_TRUE(f.display.IsCurrentPixelShader(h.ps));
    // Depth camera at z = 2 looking along +z, scale 0.25, offset 0.125.
    ExpectVolumetricFogRegister(f.Vertex(h.vs, "DepthPlane"), {0.0f, 0.0f, 0.25f, -0.5f + 0.125f},
                                "depth plane");
    const CDspViewport& viewport = f.view->GetViewport();
    ASSERT_GT(viewport.width, 0u);
    // The rows turn clip space into texture coordinates of the depth map: u = 0.5x + (0.5 + 0.5 /
    // width)w, and v likewise with y turned over. At x = −1, w = 1 this gives u = 0.5 / width, the
    // centre of the first texel; without the half texel the lookups would fall on texel edges.
    ExpectVolumetricFogRegister(f.Vertex(h.vs, "Screen", 0), {0.5f, 0.0f, 0.0f, 0.0f}, "screen row 0");
    ExpectVolumetricFogRegister(f.Vertex(h.vs, "Screen", 1), {0.0f, -0.5f, 0.0f, 0.0f}, "screen row 1");
    ExpectVolumetricFogRegister(f.Vertex(h.vs, "Screen", 2), {0.0f, 0.0f, 0.0f, 0.0f}, "screen row 2");
    ExpectVolumetricFogRegister(f.Vertex(h.vs, "Screen", 3),
                                {0.5f + 0.5f / static_cast<float>(viewport.width),
                                 0.5f + 0.5f / static_cast<float>(viewport.height), 0.0f, 1.0f},
                                "screen row 3");
    ExpectVolumetricFogRegister(f.Pixel(h.ps, "Scroll"), {0.1f * t, 0.1f * t, 0.1f * t, 0.7f}, "scroll");
    // The fourth component is extinction / depth scale × opacity = 2 / 0.25 · 0.5 = 4. Dividing by
    // the scale takes the thickness, a difference of scaled depths, back to world units.
    ExpectVolumetricFogRegister(f.Pixel(h.ps, "Fog"), {0.2f, 0.4f, 0.6f, 2.0f / 0.25f * 0.5f}, "fog");
    ASSERT_NE(f.targets->GetDepthMap(), nullptr);
    EXPECT_EQ(f.Stage(h.ps, "DepthMap"), f.targets->GetDepthMap()->GetHandle());
    EXPECT_EQ(f.Stage(h.ps, "DensityMap"), m->densityMap->GetHandle());

    // A reference to the live state: after the next RenderColor it shows that draw's values, which
    // the override check below uses.
    const CDspRenderState& rs = f.State();
    EXPECT_EQ(rs.blendOp, DSP_BLENDOP_ADD);
    // With a factor of 1 this is premultiplied blending: the source is added as it is and the
    // frame is weakened by the source alpha.
    EXPECT_EQ(rs.srcBlend, DSP_BLEND_BLENDFACTOR);
    EXPECT_EQ(rs.destBlend, DSP_BLEND_INVSRCALPHA);
    // Without a separate alpha blend the alpha channel uses the same factors, so the alpha of the
    // blend colour scales the written alpha and leaves the colours as they are.
    EXPECT_FALSE(rs.separateAlphaBlend);
    ExpectVolumetricFogRegister(rs.blendColor, {1.0f, 1.0f, 1.0f, 1.0f}, "blend factor");
    EXPECT_EQ(rs.alphaFunc, DSP_CMP_OFF);
    EXPECT_EQ(rs.depthFunc, DSP_CMP_LESSEQUAL);
    EXPECT_FALSE(rs.depthWrite);
    EXPECT_EQ(rs.cullMode, DSP_CULL_CCW);
    EXPECT_EQ(rs.colorSpace, static_cast<std::uint32_t>(DSP_COLORSPACE_RGB));

    // The view's alpha-reference override sets the blend factor's alpha.
    f.view->SetGlow(true, {});
    ASSERT_EQ(m->RenderColor(*f.view, f.context, nullptr, 0), 0x20801u);
    const float override = DspGlowOffsetOr(*f.view, -1.0f);
    // An override of exactly 1 would look like the ordinary blend factor, and the next check would
    // prove nothing.
    ASSERT_NE(override, 1.0f);
    ExpectVolumetricFogRegister(rs.blendColor, {1.0f, 1.0f, 1.0f, override}, "override blend factor");
    f.view->SetGlow(false, {});

    // No density map: its stage is left empty and the pass still draws.
    CMtlVolumetricFog bare;
    ASSERT_EQ(bare.RenderColor(*f.view, f.context, nullptr, 0), 0x20801u);
    // −1 also shows that the texture of the draws before is no longer bound.
    EXPECT_EQ(f.Stage(h.ps, "DensityMap"), -1);
    ExpectVolumetricFogRegister(f.Pixel(h.ps, "Fog"), {1.0f, 1.0f, 1.0f, 1.0f / 0.25f * 0.5f}, "default fog");
}

// Runs through the conditions that stop the fog and asks the material's other passes about the
// same situation, since they do not share all of these conditions.
TEST(MtlVolumetricFogTest, NothingIsDrawnWithoutTheOptionPixelShader2OrOpacity) {
    struct Case {
        const char* what;
        std::uint16_t pixelVersion;
        bool option;
        float opacity;
        bool depthPass;  // whether the depth pass draws
    };
    // Missing option or shader support also stops the depth pass, but opacity does not: at 0 and
    // below the depth pass still draws.
    const Case cases[] = {
        {"option off", 0x200, false, 1.0f, false},
        {"pixel shader 1.4", 0x104, true, 1.0f, false},
        {"pixel shader 1.1", 0x101, true, 1.0f, false},
        {"opacity 0", 0x200, true, 0.0f, true},
        {"opacity below 0", 0x200, true, -0.5f, true},
    };
    for (const Case& c : cases) {
        CVolumetricFogFixture f(c.pixelVersion, c.option);
        CMtlVolumetricFog m;
        f.context.opacity = c.opacity;
        // Pass kind 8 leads RenderColor to the fallback, and the conditions must stop it there as
        // well as in the main pass. The view stays at kind 8 for the calls after this loop.
        for (const std::uint32_t kind : {1u, 8u}) {
            f.view->SetPassKind(kind);
            f.display.ClearChangeFlags();
            EXPECT_EQ(m.RenderColor(*f.view, f.context, nullptr, 0), 0u) << c.what << " pass kind " << kind;
            EXPECT_TRUE(f.Untouched()) << c.what << " pass kind " << kind;
        }
        f.display.ClearChangeFlags();
        // Called directly, the fallback looks at opacity alone: it draws with the option off and
        // on pixel shaders 1.1 and 1.4. RenderColor is what holds it back in those cases.
        EXPECT_EQ(m.RenderFallback(*f.view, f.context, nullptr, 0) != 0, c.opacity > 0.0f) << c.what;
        // The fallback may just have drawn, so its marks are cleared before the state is checked
        // for changes.
        f.display.ClearChangeFlags();
        // The fog casts no shadow in any of the cases, including the two where the depth pass
        // draws.
        EXPECT_EQ(m.RenderShadowmap(*f.view, f.context, nullptr), 0u) << c.what;
        EXPECT_TRUE(f.Untouched()) << c.what;
        EXPECT_EQ(m.RenderDepth(*f.view, f.context, nullptr) != 0, c.depthPass) << c.what;
        // The flat-shade and normals passes stay the base's.
        f.context.opacity = 1.0f;
        // Opacity was raised to 1 just before, so these two passes are seen to draw whatever the
        // option and the pixel shader are.
        EXPECT_NE(m.RenderFlatshade(*f.view, f.context, nullptr), 0u) << c.what;
        EXPECT_NE(m.RenderNormals(*f.view, f.context, nullptr), 0u) << c.what;
    }
}

TEST(MtlVolumetricFogTest, TheDepthPassDrawsTheBackFaces) {
    CVolumetricFogFixture f;
    CMtlVolumetricFog m;
    m.alphaReference = 0.25f;
    f.Scramble();
    CMtlVolumetricFog reference;  // the base's pass with the same fields gives the same key
    // The qualified name calls the base's version directly, past the override that is being
    // tested.
    const std::uint32_t key = reference.CDspMaterial::RenderDepth(*f.view, f.context, nullptr);
    ASSERT_NE(key, 0u);
    // Reset between the two draws, so that the cull mode found afterwards was set by the second
    // one.
    f.State().SetCullMode(DSP_CULL_NONE);
    EXPECT_EQ(m.RenderDepth(*f.view, f.context, nullptr), key);
    // The main pass culls CCW and the depth pass the opposite winding, so the depth written is
    // that of the far side of the volume.
    EXPECT_EQ(f.State().cullMode, DSP_CULL_CW);
}

TEST(MtlVolumetricFogTest, TheWaterReflectionDrawsTheFallbackFlat) {
    CVolumetricFogFixture f;
    CMtlVolumetricFog m;
    m.fogColor[0] = 0.2f;
    m.fogColor[1] = 0.4f;
    m.fogColor[2] = 0.6f;
    m.extinction = 0.8f;
    // The four components of 0.5 give the length √(4 · 0.25) = 1, which keeps that factor out of
    // the expected number.
    m.color[0] = m.color[1] = m.color[2] = 0.5f;
    m.color[3] = 0.5f;  // |C| = 1
    f.context.opacity = 0.5f;
    // Kind 8 is the water reflection, where RenderColor draws the fallback in place of the main
    // pass.
    f.view->SetPassKind(8);
    f.Scramble();
    const std::uint32_t key = m.RenderColor(*f.view, f.context, nullptr, 0);
    EXPECT_NE(key, 0u);
    const CDspMonoColorMaterial& fallback = *m.fallback;
    // A closed form instead of a thickness per pixel: 1 − exp(−1.5 · opacity 0.5 · length 1 ·
    // extinction 0.8) = 1 − exp(−0.6) ≈ 0.451. It replaces the alpha of the fallback's initial
    // red.
    const float opacity = 1.0f - std::exp(-1.5f * 0.5f * 1.0f * 0.8f);
    ExpectVolumetricFogRegister(fallback.monoColor, {0.2f, 0.4f, 0.6f, opacity}, "fallback colour");
    EXPECT_FALSE(f.display.IsCurrentPixelShader(CMtlVolumetricFogHandler::GetInstance().ps));
    // The fallback colour is not premultiplied, so its alpha is applied by the source factor here,
    // unlike in the main pass.
    EXPECT_EQ(f.State().srcBlend, DSP_BLEND_SRCALPHA);
    EXPECT_EQ(f.State().destBlend, DSP_BLEND_INVSRCALPHA);
    // Called directly it answers the same.
    EXPECT_EQ(m.RenderFallback(*f.view, f.context, nullptr, 0), key);
}

TEST(MtlVolumetricFogTest, ZeroDivisorsGiveFiniteConstantsAndNoTargetsDrawNothing) {
    CVolumetricFogFixture f;
    CMtlVolumetricFog m;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CMatMatrix43 camera;
    // Extinction divided by a scale of 0 would be infinite, and by NaN it would be NaN. In both
    // cases the pass still draws, with 0 as the fourth fog component.
    for (const float scale : {0.0f, nan}) {
        f.targets->SetDepthCamera(camera, 1.0f, -1.0f, scale, 0.0f);
        ASSERT_EQ(m.RenderColor(*f.view, f.context, nullptr, 0), 0x20801u) << scale;
        CMtlVolumetricFogHandler& h = CMtlVolumetricFogHandler::GetInstance();
        ExpectVolumetricFogRegister(f.Pixel(h.ps, "Fog"), {1.0f, 1.0f, 1.0f, 0.0f},
                                    "no measurable thickness");
    }
    // An infinite extinction times a colour length of 0 is NaN in floating point. The fallback
    // must come out with opacity 0, and the exact comparison below would fail on a NaN.
    m.extinction = std::numeric_limits<float>::infinity();
    m.color[0] = m.color[1] = m.color[2] = m.color[3] = 0.0f;
    f.view->SetPassKind(8);
    m.RenderColor(*f.view, f.context, nullptr, 0);
    EXPECT_EQ(m.fallback->monoColor[3], 0.0f) << "0 × inf";
    // Back to the ordinary pass, so that the last check is about the main pass without targets and
    // not about the fallback.
    f.view->SetPassKind(1);

    // Without scene targets there is no depth map or depth camera to measure against, so the call
    // has to return before it touches any state.
    f.context.sceneTargets = nullptr;
    f.display.ClearChangeFlags();
    EXPECT_EQ(m.RenderColor(*f.view, f.context, nullptr, 0), 0u);
    EXPECT_TRUE(f.Untouched());
}

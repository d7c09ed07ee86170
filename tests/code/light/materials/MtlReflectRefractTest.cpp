/*
 * Runs the reflect-refract material on a display that records state instead of drawing, then reads
 * back what a pass wrote. The tests that read a material write a record to bytes and build it
 * through the general material factory; the others set its fields directly. RenderColor then
 * writes constants, texture stages and render states, which are looked up by parameter name
 * through the shaders of the shared handler. Those lookups come after the pass, because the pass
 * chooses the shaders and fills the registers. Separate tests check the type description, the
 * Fresnel constants and the register layout without rendering.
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
#include "MtlReflectRefract.h"
#include "TestTempDir.h"

// The reflect-refract material over the recording device: reading, the description, the Fresnel constants and
// the constants, stages and states of its main pass.
namespace {

// Owns the recording display, a view on it, the scene targets and the render context handed to
// each pass. A test changes the context or display first, calls RenderColor, then reads the
// results through the helpers below.
class CReflectRefractFixture {
public:
    // Both shader versions carry the major number in the high byte and the minor in the low byte,
    // so 0x200 is 2.0 and 0x101 is 1.1.
    explicit CReflectRefractFixture(std::uint16_t vertexVersion = 0x200, std::uint16_t pixelVersion = 0x200)
        : display(vertexVersion, pixelVersion) {
        MtlRegisterMaterialKinds();
        view = display.display->CreateView("Test", -1, 0);
        // A constructor cannot use the ASSERT macros, since they return from the function, so a
        // missing view is only recorded as a failure here.
        EXPECT_NE(view, nullptr);
        // Camera axes: right (0, 0, 1), up (0, 1, 0), forward (−1, 0, 0).
        CMatMatrix43 camera;
        // Each row lies on a different world axis, so a mix-up of axes shows in the constants:
        // right fills z, up fills y, and forward would give a negative x.
        camera.SetRows({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f});
        view->SetMatrices(camera, CMatMatrix44());
        context.sceneTargets = targets.get();
    }
    // The scene targets are released before the view. The display goes last, because it is the
    // first member declared and members are destroyed in reverse order.
    ~CReflectRefractFixture() {
        targets.reset();
        if (view) view->Release();
    }
    CDspRenderState& State() { return display.State(); }
    // Finds the register through the shader's own parameter name, so the tests do not depend on
    // register numbers that differ between variants.
    const float* Vertex(const CDspGeneratedShader& s, const char* name) {
        return DspTestVertexConstant(State(), s, name);
    }
    const float* Pixel(const CDspGeneratedShader& s, const char* name) {
        return DspTestPixelConstant(State(), s, name);
    }
    // Gives the handle of the texture bound to the named stage; the tests expect -1 where the pass
    // binds nothing.
    std::int32_t Stage(const CDspGeneratedShader& s, const char* name) {
        return DspTestStageTexture(State(), s, name);
    }
    // States a pass must overwrite.
    void Scramble() {
        // Alpha test, colour space, culling and depth get values that differ from what the main
        // pass test expects, so a state the pass forgets to set shows up. Blending is off here,
        // which only the blended cases can tell apart from a pass that leaves it alone.
        CDspRenderState& rs = State();
        rs.SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ONE, DSP_BLEND_ZERO);
        rs.SetBlendColor(0.1f, 0.2f, 0.3f, 0.4f);
        rs.SetAlphaTest(DSP_CMP_GREATEREQUAL, 0.5f);
        rs.SetColorSpace(DSP_COLORSPACE_RGB);
        rs.SetCullMode(DSP_CULL_NONE);
        rs.SetDepthTest(DSP_CMP_ALWAYS, false);
    }

    // Declared first so that it exists before the scene targets, which are created by their member
    // initialiser, and outlives them.
    CTestRecordingDisplay display;
    CDspView* view = nullptr;
    std::unique_ptr<CDrwSceneTargets> targets = std::make_unique<CDrwSceneTargets>(
        CDrwSceneConfig{{}, {}, true, false, false, 16, 16, 16, 4});
    CDrwRenderContext context;
};

// Compares one four-component register. The pointer must lead to four floats, and the tolerance of
// 1e-4 allows for expected values rounded to four decimals.
void ExpectReflectRefractRegister(const float* actual, std::array<float, 4> expected,
                                  const std::string& what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4f) << what << " [" << i << "]";
}

// Takes the record by value because it overwrites the type code; that code is also what justifies
// the downcast at the end. The position check proves the reader consumed the whole record, neither
// stopping early nor running past it. Callers build the fixture first, which registers the
// material kinds.
std::unique_ptr<CMtlReflectRefract> ReadReflectRefract(FmtMaterialRecord record) {
    record.typeCode = CMtlReflectRefract::kType;
    const std::string bytes = FmtWriteMaterialRecord(record);
    CBaseMemoryStreamInput in(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
    std::unique_ptr<CDspMaterial> m = CDspMaterial::CreateFromStream(in);
    EXPECT_NE(m, nullptr);
    EXPECT_EQ(in.Tell(), bytes.size());
    return std::unique_ptr<CMtlReflectRefract>(static_cast<CMtlReflectRefract*>(m.release()));
}

// Writes a real 4 × 4 texture file: 16 texels of 4 bytes make the 64 bytes of data. Returns the
// full path, which goes into the record as the texture name.
std::string MapFile(TestTempDir& dir, const std::string& name) {
    dir.WriteFile(name, FmtWriteDds({4, 4, 0, 0, false, FmtDds::A8R8G8B8()}, std::string(64, '\x7f')));
    return (dir / name).string();
}

}  // namespace

// Covers how the number of floats in a record changes their meaning, and which texture tags fill
// which map.
TEST(MtlReflectRefractTest, RecordsGiveMapsAndParametersByPosition) {
    CReflectRefractFixture f;
    TestTempDir dir;
    const std::string tint = MapFile(dir, "tint.dds"), decal = MapFile(dir, "decal.dds");
    struct Case {
        const char* what;
        std::vector<float> floats;
        float refraction, reflectivity;
        bool tint, decal;
    };
    // One float a sets both parameters to a − 1, so 1.33 gives 0.33 twice. With two, refraction is
    // a − 1 and reflectivity is b / 3, so 1.5 and 0.9 give 0.5 and 0.3.
    const Case cases[] = {
        {"one float", {1.33f}, 0.33f, 0.33f, true, true},
        {"b of 0 counts as 1", {1.0f, 0.0f}, 0.0f, 1.0f / 3.0f, true, false},
        {"two floats, more ignored", {1.5f, 0.9f, 7.0f}, 0.5f, 0.3f, false, true},
        // No float to read from: the defaults stay.
        {"no floats", {}, 0.0f, 0.0f, false, false},
    };
    for (const Case& c : cases) {
        FmtMaterialRecord record;
        if (c.tint) record.textures.push_back({DspTag("cst1"), tint, 0});
        if (c.decal) record.textures.push_back({DspTag("cst2"), decal, 0});
        // A texture under a tag this material does not use must fill neither map; in the case
        // without floats it is the only texture in the record.
        record.textures.push_back({DspTag("dffs"), "elsewhere", 0});
        // All floats share one meaningless tag, so only their position can tell them apart.
        for (const float v : c.floats) record.floats.push_back({DspTag("zzzz"), v});
        const auto m = ReadReflectRefract(record);
        EXPECT_NEAR(m->refractionStrength, c.refraction, 1e-6f) << c.what;
        EXPECT_NEAR(m->reflectivity, c.reflectivity, 1e-6f) << c.what;
        for (const std::uint32_t key : m->renderKeys) EXPECT_EQ(key, 0x1800u) << c.what;
        EXPECT_EQ(m->GetMaterialType(), 0x7272) << c.what;
        ASSERT_EQ(m->tintBlurMap != nullptr, c.tint) << c.what;
        ASSERT_EQ(m->decalMap != nullptr, c.decal) << c.what;
        for (const CDspStdTexture* t : {m->tintBlurMap, m->decalMap}) {
            if (!t) continue;
            EXPECT_EQ(t->GetFlags(), 512u) << c.what;
            const SDspTextureEntry* entry = CDspBaseTexturesDX9::GetInstance()->GetEntry(t->GetHandle());
            ASSERT_NE(entry, nullptr) << c.what;
            EXPECT_TRUE(entry->useOwnSamplerStates) << c.what;
            EXPECT_EQ(entry->samplerStates.minFilter, 0x603u) << c.what;
            EXPECT_EQ(entry->samplerStates.addressU, 0x501u) << c.what;
            EXPECT_EQ(entry->samplerStates.addressV, 0x501u) << c.what;
        }
    }
    // A material built without a record has the same render keys and no maps.
    CMtlReflectRefract plain;
    EXPECT_EQ(plain.renderKeys[0], 0x1800u);
    EXPECT_EQ(plain.renderKeys[3], 0x1800u);
    EXPECT_EQ(plain.tintBlurMap, nullptr);
    EXPECT_EQ(plain.decalMap, nullptr);
}

TEST(MtlReflectRefractTest, Description) {
    // No fixture is built in this test, so the kinds are registered directly.
    MtlRegisterMaterialKinds();
    CDspMaterialDescription d;
    ASSERT_TRUE(DescribeMaterialType(d, 0x7272));
    EXPECT_EQ(d.name, "Reflect-Refract");
    EXPECT_EQ(d.option, 0u);
    EXPECT_EQ(d.vertexFormat, 0x08024001u);
    ASSERT_EQ(d.textures.size(), 2u);
    EXPECT_EQ(d.textures[0].name, "Tint/Blur Map");
    EXPECT_EQ(d.textures[0].tag, DspTag("cst1"));
    EXPECT_EQ(d.textures[1].name, "Decal Map");
    EXPECT_EQ(d.textures[1].tag, DspTag("cst2"));
    const char* const names[] = {"Index of Refraction", "Reflectivity"};
    ASSERT_EQ(d.floats.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(d.floats[i].name, names[i]);
        // Both tags are 0, in keeping with records whose floats are read by position.
        EXPECT_EQ(d.floats[i].tag, 0u);
        EXPECT_EQ(d.floats[i].minimum, 2.0f);
        EXPECT_EQ(d.floats[i].maximum, 1.0f);
        EXPECT_EQ(d.floats[i].defaultValue, 0.0f);
    }
    EXPECT_TRUE(d.colors.empty());
    EXPECT_TRUE(d.flags.empty());
    EXPECT_TRUE(d.closingFlag);
    EXPECT_FALSE(d.vertexDataFlag);
}

// The finite row for r = 1/3 fits k1 = r / (r + 0.02) × 5 / (r + 5) and k2 = r / (r + 0.02) × r /
// (r + 5): 0.9434 × 0.9375 = 0.8844 and 0.9434 × 0.0625 = 0.0590. At 1e30 the square of r exceeds
// the float range, so k2 must reach 1 without passing through infinity over infinity.
TEST(MtlReflectRefractTest, FresnelConstantsStayFinite) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float r, k1, k2;
    };
    // r + 0.02 and r + 5 reach 0 at −0.02 and −5: negative (and NaN) reflectivity reflects nothing.
    const Case cases[] = {{1.0f / 3.0f, 0.8844f, 0.0590f}, {0.0f, 0.0f, 0.0f},  {-0.02f, 0.0f, 0.0f},
                          {-5.0f, 0.0f, 0.0f},             {nan, 0.0f, 0.0f},   {inf, 0.0f, 1.0f},
                          {1e30f, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        // No case expects -1, so an output the function leaves unwritten fails the comparison.
        float k1 = -1.0f, k2 = -1.0f;
        MtlReflectRefractFresnel(c.r, k1, k2);
        EXPECT_NEAR(k1, c.k1, 1e-4f) << c.r;
        EXPECT_NEAR(k2, c.k2, 1e-4f) << c.r;
    }
}

TEST(MtlReflectRefractTest, MainPassFromPixelShader2) {
    CReflectRefractFixture f;
    TestTempDir dir;
    FmtMaterialRecord record;
    record.textures = {{DspTag("cst1"), MapFile(dir, "tint.dds"), 0}};
    // Gives a refraction strength of 1.5 − 1 = 0.5 and, as a second float of 0 counts as 1, a
    // reflectivity of 1/3.
    record.floats = {{0, 1.5f}, {0, 0.0f}};
    const auto m = ReadReflectRefract(record);
    ASSERT_GE(m->tintBlurMap->GetHandle(), 0);

    CDrwRenderContext& context = f.context;
    const float factor[4] = {0.5f, 0.25f, 1.0f, 0.75f};
    std::copy(factor, factor + 4, context.colorFactor);
    // Multiplies all four colour factors, alpha included: 0.5, 0.25, 1 and 0.75 become the 1, 0.5,
    // 2 and 1.5 expected in ColorScale.
    context.secondFactor = 2.0f;
    const float offset[4] = {0.125f, 0.0625f, 0.25f, 0.5f};
    // The context keeps these floats as raw bits in integers. A plain conversion would truncate
    // 0.125 to 0.
    for (int i = 0; i < 4; ++i) context.inScattering[i] = std::bit_cast<std::uint32_t>(offset[i]);
    ASSERT_NE(f.targets->GetLuminanceSource(), nullptr);

    struct Case {
        float opacity;
        bool blended, depthWrite;
    };
    // Opacity below 1 turns blending on, while depth writing depends on a lower threshold: 0.3
    // does not write depth, 0.5 already does.
    for (const Case& c : {Case{0.3f, true, false}, Case{0.5f, true, true}, Case{1.0f, false, true}}) {
        const std::string what = "opacity " + std::to_string(c.opacity);
        context.opacity = c.opacity;
        // Repeated every round, since otherwise the states left by the previous opacity could
        // satisfy the checks.
        f.Scramble();
        ASSERT_EQ(m->RenderColor(*f.view, context, nullptr, 0), 0x6E024813u) << what;
        CMtlReflectRefractHandler& h = CMtlReflectRefractHandler::GetInstance();
        EXPECT_EQ(h.GetName(), "MtlReflectRefract");
        EXPECT_TRUE(f.display.IsCurrentPixelShader(h.ps)) << what;
        ExpectReflectRefractRegister(f.Vertex(h.vs, "RefractionAxisX"), {0.0f, 0.0f, 0.5f, 0.0f},
                                     what + " right × 0.5");
        ExpectReflectRefractRegister(f.Vertex(h.vs, "RefractionAxisY"), {0.0f, 0.5f, 0.0f, 0.0f},
                                     what + " up × 0.5");
        ExpectReflectRefractRegister(f.Vertex(h.vs, "Fresnel"), {0.8844f, 0.0590f, 0.0f, 0.0f},
                                     what + " Fresnel of 1/3");
        ExpectReflectRefractRegister(f.Pixel(h.ps, "ColorScale"), {1.0f, 0.5f, 2.0f, 1.5f},
                                     what + " colour factor × scale");
        ExpectReflectRefractRegister(f.Pixel(h.ps, "ColorOffset"), {0.125f, 0.0625f, 0.25f, 0.5f},
                                     what + " colour offset");
        EXPECT_EQ(f.Stage(h.ps, "TintBlur"), m->tintBlurMap->GetHandle()) << what;
        // The record names only the tint map, so the decal stage must be empty.
        EXPECT_EQ(f.Stage(h.ps, "Decal"), -1) << what << ": no decal map";
        EXPECT_EQ(f.Stage(h.ps, "Refraction"), f.targets->GetLuminanceSource()->GetHandle()) << what;

        const CDspRenderState& rs = f.State();
        // The opacity reaches the blend unit as a constant factor, not through the pixel's alpha:
        // at 0.3 the frame gets 0.3 × material + 0.7 × what was there.
        if (c.blended) {
            EXPECT_EQ(rs.blendOp, DSP_BLENDOP_ADD) << what;
            EXPECT_EQ(rs.srcBlend, DSP_BLEND_BLENDFACTOR) << what;
            EXPECT_EQ(rs.destBlend, DSP_BLEND_INVBLENDFACTOR) << what;
            ExpectReflectRefractRegister(rs.blendColor, {c.opacity, c.opacity, c.opacity, c.opacity},
                                         what + " blend factor");
        } else {
            EXPECT_EQ(rs.blendOp, DSP_BLENDOP_OFF) << what;
        }
        EXPECT_FALSE(rs.separateAlphaBlend) << what;
        EXPECT_EQ(rs.depthFunc, DSP_CMP_LESSEQUAL) << what;
        EXPECT_EQ(rs.depthWrite, c.depthWrite) << what;
        EXPECT_EQ(rs.alphaFunc, DSP_CMP_OFF) << what;
        EXPECT_EQ(rs.alphaRef, 0.0f) << what;
        EXPECT_EQ(rs.cullMode, DSP_CULL_CCW) << what;
        EXPECT_EQ(rs.colorSpace, static_cast<std::uint32_t>(DSP_COLORSPACE_LINEAR)) << what;
    }

    // Without scene targets the refraction stage stays empty; lights and skinning pick the lit variants, whose
    // own registers never overlap the material's.
    context.sceneTargets = nullptr;
    context.skinned = 1;
    CMtlReflectRefract bare;
    // Opacity is still 1 from the last round, so the pass does draw. Skinning adds 12 to the
    // returned value.
    ASSERT_EQ(bare.RenderColor(*f.view, context, nullptr, 0), 0x6E024813u | 12u);
    CMtlReflectRefractHandler& h = CMtlReflectRefractHandler::GetInstance();
    EXPECT_EQ(f.Stage(h.ps, "Refraction"), -1);
    EXPECT_EQ(f.Stage(h.ps, "TintBlur"), -1);
    // A material without a record has reflectivity 0, which makes both Fresnel constants 0.
    ExpectReflectRefractRegister(f.Vertex(h.vs, "Fresnel"), {0.0f, 0.0f, 0.0f, 0.0f}, "no reflection");
    // The register used for uploading bones must be the one where the chosen variant declares
    // them.
    EXPECT_EQ(h.vs.GetSkinningRegister(), DspTestRegister(h.vs, "Bones"));
}

// Marks every register a parameter occupies, for each vertex shader variant in turn, and fails
// when two parameters claim the same one. A new parameter needs its entry in the size table here
// as well.
TEST(MtlReflectRefractTest, VertexRegistersNeverOverlap) {
    const SDspShaderClass& c = MtlReflectRefractShaderClasses::VS_ReflectRefract();
    ASSERT_EQ(c.variants.size(), 20u);
    ASSERT_EQ(c.parameters.size(), 11u);
    for (const SDspShaderVariant& v : c.variants) {
        const std::string what = "key " + std::to_string(v.key) + " version " + std::to_string(v.version);
        // Eleven entries hold the first register of each parameter. The twelfth is a count that
        // sets the length of entry 0 at two registers each, so a count of 3 would take six.
        ASSERT_EQ(v.map.size(), 12u) << what;
        std::vector<int> owner(256, -1);
        // Two registers for the lights, the directional light and the ambient terms; three a bone for 25 bones.
        const int sizes[11] = {2 * v.map[11], 75, 1, 1, 1, 1, 1, 1, 1, 2, 2};
        for (int e = 0; e < 11; ++e) {
            // A negative entry means this variant does not have the parameter.
            if (v.map[e] < 0) continue;
            for (int r = v.map[e]; r < v.map[e] + sizes[e]; ++r) {
                // The limit is 256 registers from version 2.0 and 96 below. Being an ASSERT, it
                // also stops the test before the owner table is indexed past its end.
                ASSERT_LT(r, v.version >= 0x200 ? 256 : 96) << what << " entry " << e;
                EXPECT_EQ(owner[r], -1) << what << ": register " << r << " of entries " << owner[r] << " and " << e;
                owner[r] = e;
            }
        }
        // The material's own three inputs exist in every variant; shadow rows only from 2.0.
        for (const int e : {6, 7, 8}) EXPECT_GE(v.map[e], 0) << what;
        EXPECT_EQ(v.map[4] >= 0, v.version >= 0x200) << what;
    }
}

TEST(MtlReflectRefractTest, ShadowReceivingTakesTheSingleTapSet) {
    struct Case {
        std::uint32_t features;
        std::int32_t quality;
        bool shadowTexture;
        int expected;  // 0 main, 1 one tap, -1 no pixel set
    };
    // The one-tap set needs feature bits 4 and 8 together and a shadow texture; with either bit or
    // the texture missing, the main set is used. Qualities 0 to 2 share the one-tap set, and
    // quality 3 has no pixel set at all.
    const Case cases[] = {{12, 0, true, 1}, {12, 1, true, 1}, {12, 2, true, 1}, {12, 3, true, -1},
                          {4, 0, true, 0},  {8, 2, true, 0},  {12, 2, false, 0}};
    for (const Case& c : cases) {
        CReflectRefractFixture f;
        f.display.GrantShadows(c.features, c.quality);
        CMtlReflectRefract m;
        m.refractionStrength = 0.25f;
        CDrwRenderContext& context = f.context;
        context.opacity = 0.75f;
        // Numbers the matrix 1 to 16 so that each element is recognisable: row 2 must arrive as 9,
        // 10, 11, 12, and a transposed matrix would fail.
        for (int i = 0; i < 16; ++i) context.shadowMatrix[i] = static_cast<float>(i + 1);
        auto shadowTexture = std::make_unique<CDspStdTexture>(4u, 4u, DSP_FMT_A8R8G8B8);
        if (c.shadowTexture) context.shadowTexture = shadowTexture.get();
        // Resets the change records after the setup, so the dirty ranges checked below come from
        // this pass alone.
        f.display.ClearChangeFlags();
        const std::string what = std::to_string(c.features) + "/" + std::to_string(c.quality) +
                                 (c.shadowTexture ? "" : " without shadow map");
        // The returned value is the same even in the case that ends up with no pixel set.
        EXPECT_EQ(m.RenderColor(*f.view, context, nullptr, 0), 0x6E024813u) << what;
        CMtlReflectRefractHandler& h = CMtlReflectRefractHandler::GetInstance();
        const CDspRenderState& rs = f.State();
        EXPECT_EQ(f.display.IsCurrentPixelShader(h.ps), c.expected == 0) << what;
        EXPECT_EQ(f.display.IsCurrentPixelShader(h.psShadowmap1x1), c.expected == 1) << what;
        // The vertex constants and render states are written in every case.
        ExpectReflectRefractRegister(f.Vertex(h.vs, "RefractionAxisX"), {0.0f, 0.0f, 0.25f, 0.0f}, what);
        EXPECT_EQ(rs.blendOp, DSP_BLENDOP_ADD) << what;
        EXPECT_TRUE(rs.depthWrite) << what;
        // With no pixel set, neither pixel constants nor samplers may be touched, and there is
        // nothing further to read back.
        if (c.expected < 0) {
            EXPECT_EQ(rs.pixelDirtyEnd, 0u) << what;
            EXPECT_EQ(rs.changedSamplers, 0u) << what;
            continue;
        }
        if (c.expected == 1) {
            for (int row = 0; row < 4; ++row) {
                const std::string name = "ShadowRow" + std::to_string(row);
                const float b = static_cast<float>(4 * row);
                ExpectReflectRefractRegister(f.Vertex(h.vs, name.c_str()), {b + 1, b + 2, b + 3, b + 4},
                                             what + " " + name);
            }
            EXPECT_EQ(f.Stage(h.psShadowmap1x1, "ShadowMap"), shadowTexture->GetHandle()) << what;
            EXPECT_EQ(f.Stage(h.psShadowmap1x1, "Refraction"), f.targets->GetLuminanceSource()->GetHandle()) << what;
        }
        // The two pixel shader sets are different types, so one branch is cast to the common base
        // to give the conditional a single type. The context's colour factors are left at their
        // defaults, which give a scale of 1.
        ExpectReflectRefractRegister(
            f.Pixel(*(c.expected == 1 ? static_cast<CDspGeneratedShader*>(&h.psShadowmap1x1) : &h.ps),
                    "ColorScale"),
            {1.0f, 1.0f, 1.0f, 1.0f}, what + " colour scale");
    }
}

// Runs the pass on pixel shader 1.1 and 1.4 with vertex shader 1.1. Refraction, Fresnel and the
// scene texture must work as on 2.0, while the shadow registers do not exist.
TEST(MtlReflectRefractTest, MainPassBelowPixelShader2) {
    for (const std::uint16_t pixelVersion : {std::uint16_t{0x101}, std::uint16_t{0x104}}) {
        const std::string what = "pixel shader " + std::to_string(pixelVersion >> 8) + "." +
                                 std::to_string(pixelVersion & 0xFF);
        CReflectRefractFixture f(0x101, pixelVersion);
        f.display.GrantShadows(12, 0);  // the display never grants these here; the pass must still not shadow
        CMtlReflectRefract m;
        m.refractionStrength = 0.5f;
        m.reflectivity = 1.0f / 3.0f;
        f.context.opacity = 1.0f;
        ASSERT_EQ(m.RenderColor(*f.view, f.context, nullptr, 0), 0x6E024813u) << what;
        CMtlReflectRefractHandler& h = CMtlReflectRefractHandler::GetInstance();
        EXPECT_TRUE(f.display.IsCurrentPixelShader(h.ps)) << what;
        ExpectReflectRefractRegister(f.Vertex(h.vs, "RefractionAxisY"), {0.0f, 0.5f, 0.0f, 0.0f}, what);
        ExpectReflectRefractRegister(f.Vertex(h.vs, "Fresnel"), {0.8844f, 0.0590f, 0.0f, 0.0f}, what);
        EXPECT_EQ(DspTestRegister(h.vs, "ShadowRow0"), -1) << what;
        EXPECT_EQ(DspTestRegister(h.ps, "AlphaA"), -1) << what;
        // This parameter exists in the 1.4 variant but not in the 1.1 one.
        EXPECT_EQ(DspTestRegister(h.ps, "Double") >= 0, pixelVersion == 0x104) << what;
        EXPECT_EQ(f.Stage(h.ps, "Refraction"), f.targets->GetLuminanceSource()->GetHandle()) << what;
        ExpectReflectRefractRegister(f.Pixel(h.ps, "ColorScale"), {1.0f, 1.0f, 1.0f, 1.0f}, what);
        EXPECT_EQ(f.State().blendOp, DSP_BLENDOP_OFF) << what;
    }
}

TEST(MtlReflectRefractTest, NothingIsDrawnOrChangedAtOpacityZeroOrBelow) {
    CReflectRefractFixture f;
    CMtlReflectRefract m;
    // NaN fails every ordered comparison, so a test for opacity at or below 0 would let it
    // through; the pass must reject it as well.
    for (const float o : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN()}) {
        f.context.opacity = o;
        f.display.ClearChangeFlags();
        // A result of 0 reports that nothing was drawn, and the checks below prove the pass left
        // before writing any state, sampler or constant.
        EXPECT_EQ(m.RenderColor(*f.view, f.context, nullptr, 0), 0u) << o;
        const CDspRenderState& rs = f.State();
        EXPECT_FALSE(rs.blendChanged || rs.testChanged || rs.rasterChanged) << o;
        EXPECT_EQ(rs.changedSamplers, 0u) << o;
        EXPECT_EQ(rs.vertexDirtyEnd, 0u) << o;
        EXPECT_EQ(rs.pixelDirtyEnd, 0u) << o;
    }
}

// Follows the critical reflectivities from the record to the shader register, where the earlier
// Fresnel test calls the function directly.
TEST(MtlReflectRefractTest, RecordReflectivityNearAZeroDivisorGivesFiniteConstants) {
    CReflectRefractFixture f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // a − 1 = −0.02, b / 3 = −0.02 and −5, and a NaN: each would divide by 0 or send NaN.
    const std::vector<std::vector<float>> lists = {{0.98f}, {1.0f, -0.06f}, {1.0f, -15.0f}, {1.0f, nan}};
    for (const std::vector<float>& list : lists) {
        FmtMaterialRecord record;
        for (const float v : list) record.floats.push_back({0, v});
        const auto m = ReadReflectRefract(record);
        f.context.opacity = 1.0f;
        ASSERT_EQ(m->RenderColor(*f.view, f.context, nullptr, 0), 0x6E024813u);
        const float* fresnel = f.Vertex(CMtlReflectRefractHandler::GetInstance().vs, "Fresnel");
        // Checks only for finite values, since a reflectivity computed from the record may land
        // slightly beside the exact zero of the divisor.
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(fresnel[i])) << list.back() << " [" << i << "]";
    }
}

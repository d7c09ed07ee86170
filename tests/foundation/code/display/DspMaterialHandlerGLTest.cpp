/*
 * Renders quads through the real material handlers and shaders, reads one pixel back and compares
 * it with the same formula computed on the CPU. Most tests follow one path: build a material, fill
 * a CDrwRenderContext with light and fog values, clear, call Render on a quad, then check Pixel.
 * The fixture owns the view and the texel textures, and materials only point at them. One further
 * test compiles all the shader variants without materials, and a derived fixture repeats the basic
 * lighting with the device limited to level 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "BaseMemoryStream.h"
#include "DrwRenderContext.h"
#include "DspBaseMainDX9.h"
#include "DspBaseTexturesDX9.h"
#include "DspDevice.h"
#include "DspFontMaterialHandler.h"
#include "DspFormats.h"
#include "DspGLTestKit.h"
#include "DspGeneratedShader.h"
#include "DspMaterial.h"
#include "DspMaterialHandlerKit.h"
#include "DspMesh.h"
#include "DspMonoColorMaterialHandler.h"
#include "DspPassShaderClasses.h"
#include "DspRenderState.h"
#include "DspSingleColorMaterialHandler.h"
#include "DspStdMaterialHandler.h"
#include "DspStdMaterials.h"
#include "DspTexture.h"
#include "DspTexturedMaterialHandler.h"
#include "DspVertexColorMaterialHandler.h"
#include "DspView.h"
#include "FmtMaterialRecord.h"
#include "MatMatrix43.h"

// The handlers' shader classes on Mesa: every variant compiles and links with a partner of the other stage, and
// the programs draw a quad over a 1-texel texture into a 4 × 4 target as the formulas computed here say (±2/255).
namespace {

// Ties a shader class table to a printable name and its stage. The table is held by reference, so
// it must outlive the entry; the vertex flag decides which wrapper and which partner shader the
// compile test uses.
struct SNamedClass {
    const char* name;
    const SDspShaderClass& table;
    bool vertex;
};

// Written out by hand, so a new shader class is tested only once it is added here, with the stage
// flag set to match and the totals in EveryVariantCompilesAndLinks raised.
std::vector<SNamedClass> AllClasses() {
    namespace c = DspStdShaderClasses;
    namespace p = DspPassShaderClasses;
    namespace t = DspTexturedShaderClasses;
    return {
        {"CShdVS_SM", c::VS_SM(), true},
        {"CShdPS_SM", c::PS_SM(), false},
        {"CShdPS_SM_Shadowmap1x1", c::PS_SM_Shadowmap1x1(), false},
        {"CShdPS_SM_ShadowmapIrregular", c::PS_SM_ShadowmapIrregular(), false},
        {"CShdPS_SM_Cobweb", c::PS_SM_Cobweb(), false},
        {"CShdPS_SM_Shadowmap1x1_Cobweb", c::PS_SM_Shadowmap1x1_Cobweb(), false},
        {"CShdPS_SM_ShadowmapIrregular_Cobweb", c::PS_SM_ShadowmapIrregular_Cobweb(), false},
        {"CShdPS_SC", c::PS_SC(), false},
        {"CShdPS_SC_Shadowmap1x1", c::PS_SC_Shadowmap1x1(), false},
        {"CShdPS_SC_Shadowmap2x2", c::PS_SC_Shadowmap2x2(), false},
        {"CShdPS_SC_ShadowmapIrregular", c::PS_SC_ShadowmapIrregular(), false},
        {"CShdVS_SC", c::VS_SC(), true},
        {"CShdVS_MonoColor", c::VS_MonoColor(), true},
        {"CShdPS_MonoColor", c::PS_MonoColor(), false},
        {"CShdVS_VertexColor", c::VS_VertexColor(), true},
        {"CShdPS_VertexColor", c::PS_VertexColor(), false},
        {"CShdPS_Font", c::PS_Font(), false},
        {"CShdVS_Font", c::VS_Font(), true},
        {"CShdPS_DebugStandard", p::PS_DebugStandard(), false},
        {"CShdPS_DebugUV", p::PS_DebugUV(), false},
        {"CShdVS_DebugStandard", p::VS_DebugStandard(), true},
        {"CShdVS_DebugUV", p::VS_DebugUV(), true},
        {"CShdVS_DebugNormals", p::VS_DebugNormals(), true},
        {"CShdVS_DebugPixelNormals", p::VS_DebugPixelNormals(), true},
        {"CShdVS_DebugBoneIndices", p::VS_DebugBoneIndices(), true},
        {"CShdVS_DebugBoneWeights", p::VS_DebugBoneWeights(), true},
        {"CShdPS_StdRenderToShadowmap", p::PS_StdRenderToShadowmap(), false},
        {"CShdPS_StdRenderToShadowmap_Mask", p::PS_StdRenderToShadowmap_Mask(), false},
        {"CShdVS_StdRenderToShadowmap", p::VS_StdRenderToShadowmap(), true},
        {"CShdVS_StdRenderToShadowmap_Mask", p::VS_StdRenderToShadowmap_Mask(), true},
        {"CShdPS_Avatar_Shade", p::PS_Avatar_Shade(), false},
        {"CShdVS_Avatar_Shade", p::VS_Avatar_Shade(), true},
        {"CShdPS_Flatshade", p::PS_Flatshade(), false},
        {"CShdPS_Flatshade_Mask", p::PS_Flatshade_Mask(), false},
        {"CShdVS_Flatshade", p::VS_Flatshade(), true},
        {"CShdPS_Textured", t::PS_Textured(), false},
        {"CShdPS_Textured_Premultiplied", t::PS_Textured_Premultiplied(), false},
        {"CShdPS_Textured_PremultipliedPreFog", t::PS_Textured_PremultipliedPreFog(), false},
        {"CShdPS_Textured_PremultipliedPostAlpha", t::PS_Textured_PremultipliedPostAlpha(), false},
        {"CShdPS_Textured_InvPremultiplied", t::PS_Textured_InvPremultiplied(), false},
        {"CShdPS_Textured_ShowAlpha", t::PS_Textured_ShowAlpha(), false},
        {"CShdPS_Textured_ShowBlue", t::PS_Textured_ShowBlue(), false},
        {"CShdPS_Textured_InterpolateBlueAlpha", t::PS_Textured_InterpolateBlueAlpha(), false},
        {"CShdPS_Textured_Plain", t::PS_Textured_Plain(), false},
        {"CShdPS_Textured_Sky", t::PS_Textured_Sky(), false},
        {"CShdPS_Textured_Stars", t::PS_Textured_Stars(), false},
        {"CShdPS_Textured_WarpGradient", t::PS_Textured_WarpGradient(), false},
        {"CShdPS_Textured_Warp", t::PS_Textured_Warp(), false},
        {"CShdPS_Textured_AccuBlur", t::PS_Textured_AccuBlur(), false},
        {"CShdPS_Textured_AccuBlurPM", t::PS_Textured_AccuBlurPM(), false},
        {"CShdPS_Textured_AccuBlurReturn", t::PS_Textured_AccuBlurReturn(), false},
        {"CShdVS_Textured", t::VS_Textured(), true},
        {"CShdVS_Textured_NoVertexColor", t::VS_Textured_NoVertexColor(), true},
        {"CShdVS_Textured_Sky", t::VS_Textured_Sky(), true},
        {"CShdVS_Textured_Stars", t::VS_Textured_Stars(), true},
        {"CShdVS_Textured_AccuBlur", t::VS_Textured_AccuBlur(), true},
    };
}


using Color = std::array<float, 4>;

float SrgbEncode(float c) { return TestSrgbEncode(c); }

// Goes through the stored record form instead of a constructor, so the flags and the blend mode
// reach the material in the way they do on loading. Callers cast the result with static_cast to
// the class whose kType they passed; nothing checks that the two match.
std::unique_ptr<CDspMaterial> ReadMaterial(std::uint16_t type, std::uint32_t flags, std::uint32_t blendMode) {
    FmtMaterialRecord record;
    record.typeCode = type;
    record.flags = flags;
    record.integers = {blendMode};
    const std::string bytes = FmtWriteMaterialRecord(record);
    CBaseMemoryStreamInput in(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
    return CDspMaterial::CreateFromStream(in);
}

// Opens a fresh 4 × 4 view for each test and holds the textures that the materials point to.
// VersionLimit is virtual and is read in SetUp, not in a constructor, so a derived fixture can
// change the device level before the device is opened.
class DspMaterialHandlerGLTest : public ::testing::Test {
protected:
    // 0: the device's own versions (2.0, linear colour space); 0x104 for level 1.
    virtual std::uint32_t VersionLimit() const { return 0; }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(gl.Open(4, 4, VersionLimit()));
        display = gl.display;
        view = gl.view;
        // A limited device works in RGB space and an unlimited one in linear space. The expected
        // values depend on this, since SrgbEncode is applied only in tests that run in linear
        // space.
        ASSERT_EQ(display->GetColorSpace(), VersionLimit() ? DSP_COLORSPACE_RGB : DSP_COLORSPACE_LINEAR);
    }
    void TearDown() override {
        // The textures live on the device, so they have to go before Close takes the display down.
        texel.reset();
        extra.clear();
        gl.Close();
    }

    // Ends the view and begins it again for another pass kind (it clears only once in its life).
    void SwitchPass(std::uint32_t kind) {
        view->End();
        ASSERT_TRUE(view->Begin(kind));
    }
    void Clear(float depth = 1.0f) { gl.Clear(gpu::kClearTarget | gpu::kClearZBuffer, depth); }
    // A 1 × 1 texture holding one A8R8G8B8 value.
    CDspTexture* Texel(const Color& c) {
        texel = MakeTexel(c);
        return texel.get();
    }
    // Another texel texture, kept to the end of the test.
    CDspTexture* ExtraTexel(const Color& c) {
        extra.push_back(MakeTexel(c));
        return extra.back().get();
    }
    static std::unique_ptr<CDspStdTexture> MakeTexel(const Color& c) { return TestTexelTexture(c); }
    // The texel as the program sees it: bytes over 255.
    static Color Quantised(const Color& c) {
        Color q;
        for (int i = 0; i < 4; ++i) q[i] = std::floor(std::clamp(c[i], 0.0f, 1.0f) * 255.0f) / 255.0f;
        return q;
    }
    // A quad over the whole target at depth z with one normal and uv (0.5, 0.5).
    std::unique_ptr<CDspStdMesh> Quad(float z, const float normal[3] = nullptr) {
        auto mesh = std::make_unique<CDspStdMesh>(4, 6, 0);
        void* data = nullptr;
        EXPECT_TRUE(mesh->LockVertices(data));
        float* v = static_cast<float*>(data);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int i = 0; i < 4; ++i) {
            float* vertex = v + i * 8;
            vertex[0] = corners[i][0];
            vertex[1] = corners[i][1];
            vertex[2] = z;
            for (int k = 0; k < 3; ++k) vertex[3 + k] = normal ? normal[k] : (k == 1 ? 1.0f : 0.0f);
            vertex[6] = vertex[7] = 0.5f;
        }
        mesh->UnlockVertices();
        std::uint16_t* indices = nullptr;
        EXPECT_TRUE(mesh->LockIndices(indices));
        const std::uint16_t order[6] = {0, 2, 1, 0, 3, 2};
        std::copy(order, order + 6, indices);
        mesh->UnlockIndices();
        return mesh;
    }
    // The pixel at (1, 1) as r, g, b, a.
    Color Pixel() { return gl.Pixel(1, 1); }
    // The expected value is clamped because the target holds only 0 to 1, so a formula may run
    // past 1 and still match. Passing 3 components leaves alpha out of the comparison.
    static void ExpectNear(const Color& actual, const Color& expected, int components, const std::string& what) {
        for (int i = 0; i < components; ++i)
            EXPECT_NEAR(actual[i], std::clamp(expected[i], 0.0f, 1.0f), 2.0f / 255.0f) << what << " component " << i;
    }

    CTestGLView gl;
    CDspBaseMainDX9* display = nullptr;
    std::unique_ptr<CDspStdTexture> texel;
    std::vector<std::unique_ptr<CDspStdTexture>> extra;
    CDspView* view = nullptr;
};

}  // namespace

TEST_F(DspMaterialHandlerGLTest, TexturedFamilyMatchesItsFormulas) {
    const Color t0 = {0.8f, 0.4f, 0.2f, 0.6f};
    CDspTexture* texture = Texel(t0);
    const Color t = Quantised(t0);
    const Color v = {0.5f, 1.0f, 0.75f, 0.9f};  // material colour and alpha, without vertex colour
    const Color c = {1.0f, 0.5f, 0.8f, 1.0f};   // colour factor
    const float in[3] = {0.1f, 0.2f, 0.05f};     // in-scattering
    // Linear output of a texture not read as sRGB converts the offset colour.
    Color e{};
    // Where the colour factor is 1 the offset vanishes, so red gets none. Green gets 0.2^0.4545 ×
    // 0.5^0.5454, about 0.33, and in mode 0 ends at 0.4 × 1.0 × 0.5 + 0.33 = 0.53.
    for (int i = 0; i < 3; ++i) e[i] = std::pow(in[i], 0.4545f) * std::pow(1.0f - c[i], 0.5454f);
    const float u = 0.3f;
    auto mul = [](const Color& a, const Color& b) { return Color{a[0] * b[0], a[1] * b[1], a[2] * b[2], a[3] * b[3]}; };
    auto add = [](const Color& a, const Color& b) { return Color{a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]}; };
    auto scale = [](const Color& a, float s) { return Color{a[0] * s, a[1] * s, a[2] * s, a[3] * s}; };
    const Color tv = mul(t, v);
    struct Case {
        std::uint32_t displayMode;
        Color expected;
    };
    const Color r1 = add(mul(tv, c), e);
    // Only the colour is multiplied by the alpha, here 0.6 × 0.9 = 0.54; the alpha itself stays as
    // it was.
    Color pre = tv;
    for (int i = 0; i < 3; ++i) pre[i] *= tv[3];
    // Fades towards white as alpha falls: the finished colour, offset included, is scaled by 0.54
    // and 0.46 is added. Alpha takes the same path, 0.54 × 0.54 + 0.46 = 0.75.
    const Color inv = add(scale(add(mul(tv, c), e), tv[3]), Color{1 - tv[3], 1 - tv[3], 1 - tv[3], 1 - tv[3]});
    // Blends from the blue channel to the alpha channel of the texel: 0.3 × 0.6 + 0.7 × 0.2 =
    // 0.32. Modes 3 and 4 are the two ends of this blend, and mode 6 shows the texel untouched by
    // colour, factor or offset.
    const float mix = u * t[3] + (1 - u) * t[2];
    const Case cases[] = {
        {0, r1},
        {1, add(mul(pre, c), e)},  // with blend mode 770 the pre-fog class
        {2, inv},
        {3, add(mul(scale(v, t[2]), c), e)},
        {4, add(mul(scale(v, t[3]), c), e)},
        {5, add(mul(scale(v, mix), c), e)},
        {6, t},
    };
    for (const Case& k : cases) {
        auto base = ReadMaterial(CDspTexturedMaterial::kType, 0, 770);
        auto& material = static_cast<CDspTexturedMaterial&>(*base);
        material.texture = texture;
        material.displayMode = k.displayMode;
        material.interpolation = u;
        material.tint[0] = v[0], material.tint[1] = v[1], material.tint[2] = v[2];
        material.alpha = v[3];
        CDrwRenderContext context;
        std::copy(c.begin(), c.end(), context.colorFactor);
        // The context stores the in-scattering as raw 32-bit words, so the float's bits are
        // copied; a plain assignment would convert 0.1 to the integer 0.
        for (int i = 0; i < 3; ++i) context.inScattering[i] = std::bit_cast<std::uint32_t>(in[i]);
        const auto quad = Quad(0.5f);
        Clear();
        ASSERT_TRUE(quad->Render(*view, context, material, nullptr, 0));
        ExpectNear(Pixel(), k.expected, 4, "display mode " + std::to_string(k.displayMode));
    }
}

TEST_F(DspMaterialHandlerGLTest, StandardLightsTheTexelWithTheHemisphere) {
    const Color t0 = {0.8f, 0.4f, 0.2f, 1.0f};
    auto base = ReadMaterial(CDspStdMaterial::kType, 0, 0);
    auto& material = static_cast<CDspStdMaterial&>(*base);
    material.texture = Texel(t0);
    // The texel belongs to the fixture's unique_ptr, so the material must not free it.
    material.borrowed = true;
    const Color t = Quantised(t0);
    CDrwRenderContext context;
    // Hemisphere colours A (up) and B (down); the normal points up, so h(N) = A.
    context.objectBlock[2][0] = 0.5f, context.objectBlock[2][1] = 0.25f, context.objectBlock[2][2] = 1.0f;
    context.colorFactor[1] = 0.5f;
    context.inScattering[2] = std::bit_cast<std::uint32_t>(0.1f);
    const auto quad = Quad(0.5f);
    Clear();
    ASSERT_TRUE(quad->Render(*view, context, material, nullptr, 0));
    // The factor halves only green and the in-scattering adds only to blue, so each channel checks
    // a different term. The sums 0.4, 0.05 and 0.3 are linear and are encoded last; encoding
    // before the addition would give another blue.
    const Color expected = {SrgbEncode(t[0] * 0.5f), SrgbEncode(t[1] * 0.25f * 0.5f), SrgbEncode(t[2] * 1.0f + 0.1f),
                            t[3]};
    ExpectNear(Pixel(), expected, 4, "standard");
}

TEST_F(DspMaterialHandlerGLTest, StandardPointLightAttenuation) {
    // A light straight in front of the quad's centre: every corner sees it at the same distance and angle, so the
    // lighting is the same over the quad.
    const Color t0 = {1.0f, 1.0f, 1.0f, 1.0f};
    auto base = ReadMaterial(CDspStdMaterial::kType, 0, 0);
    auto& material = static_cast<CDspStdMaterial&>(*base);
    material.texture = Texel(t0);
    material.borrowed = true;
    CDrwRenderContext context;
    CDrwRenderContext::SPointLightParameters light;
    light.color[0] = 1.0f, light.color[1] = 0.5f, light.color[2] = 0.25f;
    light.radius = 10.0f;
    light.position[2] = 1.5f;  // 1 in front of the quad at z 0.5
    // No hemisphere colour is set, so the point light is the only term in the expected value.
    context.AddPointLight(light, 1.0f);
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    const auto quad = Quad(0.5f, normal);
    Clear();
    ASSERT_TRUE(quad->Render(*view, context, material, nullptr, 0));
    // A corner is 1 away in x, y and z, so the squared distance is 3 and x = 3 / 10² = 0.03. The
    // falloff is 0.97 / 1.93 = 0.503. The normal points along z, so the cosine is 1 / √3, which
    // brings the light to 0.29.
    const float d2 = 2.0f + 1.0f, x = d2 / 100.0f;
    const float a = std::max(0.0f, 1.0f - x) / (1.0f + 31.0f * x);
    const float lambda = a / std::sqrt(d2);
    Color expected{};
    // The light colour is turned linear with a plain power of 2.2, while the result is written
    // with the sRGB curve, so the two do not cancel exactly.
    for (int i = 0; i < 3; ++i) expected[i] = SrgbEncode(lambda * std::pow(light.color[i], 2.2f));
    expected[3] = 1.0f;
    ExpectNear(Pixel(), expected, 4, "point light");
}

TEST_F(DspMaterialHandlerGLTest, MonoColorOutputsItsColour) {
    const float rgb[3] = {0.25f, 0.5f, 0.75f};
    CDspMonoColorMaterial material(rgb, 0u);
    CDrwRenderContext context;
    const auto quad = Quad(0.5f);
    Clear();
    ASSERT_TRUE(quad->Render(*view, context, material, nullptr, 0));
    // The colour comes back as given, without lighting or sRGB encoding, although the display is
    // in linear space.
    ExpectNear(Pixel(), {0.25f, 0.5f, 0.75f, 1.0f}, 4, "mono colour");
}

TEST_F(DspMaterialHandlerGLTest, FlatshadeDrawsOnlyBehindAndWritesNoDepth) {
    const float rgb[3] = {0.0f, 1.0f, 0.0f};
    CDspMonoColorMaterial probe(rgb, 0u);
    auto base = ReadMaterial(CDspVertexColorMaterial::kType, 0, 0);
    CDspMaterialDynamicData data;
    // The flat colour comes from the dynamic data passed to Render, not from the material.
    data.color[0] = 1.0f, data.color[1] = 0.0f, data.color[2] = 0.5f, data.color[3] = 1.0f;
    CDrwRenderContext context;
    // Existing depth 0.3: the quad at 0.5 lies behind it and shows; the one at 0.2 is in front and does not.
    const auto behind = Quad(0.5f), front = Quad(0.2f), middle = Quad(0.4f);
    SwitchPass(32);
    Clear(0.3f);
    ASSERT_TRUE(behind->Render(*view, context, *base, &data, 0));
    ExpectNear(Pixel(), {1.0f, 0.0f, 0.5f, 0.0f}, 3, "behind");
    // No depth was written: a colour quad at 0.4 still fails against 0.3.
    SwitchPass(1);
    ASSERT_TRUE(middle->Render(*view, context, probe, nullptr, 0));
    ExpectNear(Pixel(), {1.0f, 0.0f, 0.5f, 0.0f}, 3, "depth kept");
    // Control: the same quad draws over depth 1.
    Clear(1.0f);
    ASSERT_TRUE(middle->Render(*view, context, probe, nullptr, 0));
    ExpectNear(Pixel(), {0.0f, 1.0f, 0.0f, 1.0f}, 3, "control");
    SwitchPass(32);
    Clear(0.3f);
    // Black is the cleared target, which shows that the flat quad drew nothing. The return value
    // is left out of the check, since the pixel is what counts.
    front->Render(*view, context, *base, &data, 0);
    ExpectNear(Pixel(), {0.0f, 0.0f, 0.0f, 0.0f}, 3, "in front");
}

TEST_F(DspMaterialHandlerGLTest, NormalsPassShowsTheViewSpaceNormalForAMovedCamera) {
    // Camera at (0, 0, −0.5) turned 90° about z: view translation (0, 0, 0.5), and the normal turns with it.
    SwitchPass(96);
    CMatMatrix43 camera;
    camera.m[0][0] = 0.0f, camera.m[0][1] = 1.0f;
    camera.m[1][0] = -1.0f, camera.m[1][1] = 0.0f;
    camera.t = {0.0f, 0.0f, -0.5f};
    // A copy of the camera is changed, so it has to be set again, and the matrices updated, before
    // the draw can use the new position.
    CDspCamera cam = view->GetCamera();
    cam.SetCameraMatrix(camera);
    view->SetCamera(cam);
    view->UpdateMatrices();
    const float normal[3] = {0.6f, 0.0f, -0.8f};
    const CMatMatrix43 w = view->GetCamera().GetWorldViewMatrix();
    float n[3];
    // Only the rotation rows are applied, because a direction does not move with the camera. The
    // turn takes (0.6, 0, −0.8) to (0, −0.6, −0.8), and 0.5n + 0.5 brings that into the range of a
    // colour, (0.5, 0.2, 0.1).
    for (int k = 0; k < 3; ++k) n[k] = normal[0] * w.m[0][k] + normal[1] * w.m[1][k] + normal[2] * w.m[2][k];
    auto base = ReadMaterial(CDspVertexColorMaterial::kType, 0, 0);
    CDrwRenderContext context;
    const auto quad = Quad(0.0f, normal);
    Clear();
    ASSERT_TRUE(quad->Render(*view, context, *base, nullptr, 0));
    ExpectNear(Pixel(), {0.5f * n[0] + 0.5f, 0.5f * n[1] + 0.5f, 0.5f * n[2] + 0.5f, 1.0f}, 3, "normal");
}

TEST_F(DspMaterialHandlerGLTest, SingleColourAndCobwebAtLevelTwo) {
    CDrwRenderContext context;
    context.objectBlock[2][0] = 1.0f, context.objectBlock[2][1] = 0.5f, context.objectBlock[2][2] = 0.25f;
    context.inScattering[0] = std::bit_cast<std::uint32_t>(0.05f);
    const auto quad = Quad(0.5f);
    // Without specular: (D² · h(N) + T²) × O + S, written as sRGB.
    const float rgb[3] = {0.5f, 1.0f, 0.75f};
    CDspSingleColorMaterial single(rgb, 0u);
    std::fill(single.specular, single.specular + 3, 0.0f);
    // Blue gets an extra 0.5² = 0.25, so the third colour is checked as well as the diffuse one.
    single.third[2] = 0.5f;
    Clear();
    ASSERT_TRUE(quad->Render(*view, context, single, nullptr, 0));
    Color expected{};
    const float a[3] = {1.0f, 0.5f, 0.25f};
    for (int i = 0; i < 3; ++i) {
        // The colours are taken from the material and not from the rgb array, so the formula holds
        // whatever else the constructor sets.
        const float d = single.diffuse[i], t = single.third[i];
        expected[i] = SrgbEncode(d * d * a[i] + t * t + (i == 0 ? 0.05f : 0.0f));
    }
    ExpectNear(Pixel(), expected, 3, "single colour");

    // Cobweb: q = (texel.rgb × h(N), texel alpha) × O + S; rgb × q.a² over a cleared target.
    const Color t0 = {0.8f, 0.6f, 0.4f, 0.5f};
    // Flag 0x10000 is the only difference in the record from the standard material above, and it
    // selects the cobweb program.
    auto base = ReadMaterial(CDspStdMaterial::kType, 0x10000, 0);
    auto& cobweb = static_cast<CDspStdMaterial&>(*base);
    cobweb.texture = Texel(t0);
    cobweb.borrowed = true;
    const Color t = Quantised(t0);
    Clear();
    ASSERT_TRUE(quad->Render(*view, context, cobweb, nullptr, 0));
    // The in-scattering is added before the alpha factor, so it fades with the cobweb too. Red is
    // 0.8 × 1.0 + 0.05 = 0.85, times the squared alpha 0.498² = 0.248, which leaves 0.21 before
    // encoding.
    Color q = {t[0] * a[0] + 0.05f, t[1] * a[1], t[2] * a[2], t[3]};
    for (int i = 0; i < 3; ++i) expected[i] = SrgbEncode(q[i] * q[3] * q[3]);
    ExpectNear(Pixel(), expected, 3, "cobweb");
}

TEST_F(DspMaterialHandlerGLTest, ShadowClassesDarkenTheDirectionalLight) {
    for (const std::int32_t quality : {0, 2}) {
        CDspDisplayParameters p = display->GetDisplayParameters();
        p.features |= 12;
        p.shadowMapQuality = quality;
        display->ValidateDisplayParameters(p);
        // Validation may change what was asked for. Without both feature bits the draws below
        // would not test the shadow programs, so the test stops here.
        ASSERT_EQ(display->GetDisplayParameters().features & 12u, 12u);
        const Color t0 = {1.0f, 1.0f, 1.0f, 1.0f};
        auto base = ReadMaterial(CDspStdMaterial::kType, 0, 0);
        auto& material = static_cast<CDspStdMaterial&>(*base);
        material.texture = Texel(t0);
        material.borrowed = true;
        CDrwRenderContext context;
        context.objectBlock[0][1] = 1.0f;                                      // light from above
        context.objectBlock[1][0] = context.objectBlock[1][1] = context.objectBlock[1][2] = 0.5f;
        context.shadowTexture = ExtraTexel({0.6f, 0.0f, 0.0f, 1.0f});         // stored depth 0.6
        // Shadow coordinates (0.5, 0.5, z, 1) for every point.
        context.shadowMatrix[3] = context.shadowMatrix[7] = 0.5f;
        context.shadowMatrix[15] = 1.0f;
        const auto quad = Quad(0.5f);
        for (const float z : {0.5f, 0.7f}) {
            context.shadowMatrix[11] = z;
            Clear();
            ASSERT_TRUE(quad->Render(*view, context, material, nullptr, 0));
            // The stored depth is 0.6: a point at 0.5 lies before it and gets the full light of
            // 0.5, since normal and light direction are both up, while one at 0.7 lies behind it
            // and gets none.
            const float lit = z >= 0.6f ? 0.0f : 0.5f;
            ExpectNear(Pixel(), {SrgbEncode(lit), SrgbEncode(lit), SrgbEncode(lit), 1.0f}, 3,
                       "quality " + std::to_string(quality) + " z " + std::to_string(z));
        }
    }
}

TEST_F(DspMaterialHandlerGLTest, DebugModesShowTheirChannels) {
    struct Case {
        std::uint32_t mode;
        Color expected;
    };
    // Texture coordinates (0.5, 0.5); the normal (0, 1, 0); the plain colour (0, 1, 0.5).
    const Case cases[] = {{1, {0.5f, 0.0f, 0.5f, 1.0f}}, {2, {0.5f, 1.0f, 0.5f, 1.0f}}, {6, {0.0f, 1.0f, 0.5f, 0.0f}}};
    const auto quad = Quad(0.5f);
    for (const Case& c : cases) {
        CDspDebugMaterial material;
        material.displayMode = c.mode;
        CDrwRenderContext context;
        Clear();
        ASSERT_TRUE(quad->Render(*view, context, material, nullptr, 0));
        ExpectNear(Pixel(), c.expected, 3, "debug mode " + std::to_string(c.mode));
    }
}

TEST_F(DspMaterialHandlerGLTest, ShadowmapPassWritesDepthPlusBias) {
    SwitchPass(2);
    CDspShadowMapData& data = view->GetShadowMapData();
    data.rows[2] = CMatVector4(0.0f, 0.0f, 1.0f, 0.0f);  // depth = world z
    data.bias = CMatVector4(0.125f, 0.0f, 0.0f, 0.0f);
    auto base = ReadMaterial(CDspVertexColorMaterial::kType, 0, 0);
    // Without an alpha texture there is nothing to mask, so the plain shadow map program is the
    // one under test.
    base->alphaTexture = nullptr;
    CDrwRenderContext context;
    const auto quad = Quad(0.5f);
    Clear();
    ASSERT_TRUE(quad->Render(*view, context, *base, nullptr, 0));
    // The third row picks z = 0.5 and the bias adds 0.125; the sum goes to all four channels.
    ExpectNear(Pixel(), {0.625f, 0.625f, 0.625f, 0.625f}, 4, "depth");
}

TEST_F(DspMaterialHandlerGLTest, TexturedPostAndSkyClasses) {
    const Color t0 = {0.6f, 0.4f, 0.2f, 0.8f};
    CDspTexture* texture = Texel(t0);
    const Color t = Quantised(t0);
    const Color m = {0.5f, 1.0f, 0.25f, 0.75f};
    const float m2[3] = {0.25f, 0.5f, 1.0f};
    display->SetAccumulationTarget(texture->GetHandle());
    display->GetAccumulationRegion()[2] = display->GetAccumulationRegion()[3] = 1.0f;
    Color sky{};
    for (int i = 0; i < 3; ++i) {
        // Texel colour and alpha are both squared before the two tints are applied and added. For
        // red that is 0.36 × 0.64 = 0.23, times 0.5 + 0.25, so 0.17 before encoding.
        const float s = t[i] * t[i] * t[3] * t[3];
        sky[i] = SrgbEncode(s * m[i] + s * m2[i]);
    }
    sky[3] = m[3];
    Color ret{};
    // Colour and alpha are doubled and capped at 1 separately, then multiplied. Alpha 0.8 caps at
    // 1, so the colour (0.6, 0.4, 0.2) becomes (1, 0.8, 0.4).
    for (int i = 0; i < 4; ++i) ret[i] = std::min(2.0f * t[i], 1.0f) * std::min(2.0f * t[3], 1.0f);
    struct Case {
        std::uint32_t mode;
        Color expected;
        int components;
    };
    // Modes 1024 and 1025 keep the texel's alpha and ignore the material's; 1025 also multiplies
    // the colour by it. In mode 10 a zero gradient is the middle byte, 128 / 255 = 0.501961.
    const Case cases[] = {
        {1024, {t[0] * m[0], t[1] * m[1], t[2] * m[2], t[3]}, 4},
        {1025, {t[0] * t[3] * m[0], t[1] * t[3] * m[1], t[2] * t[3] * m[2], t[3]}, 4},
        {1026, ret, 4},
        {10, {0.501961f, 0.501961f, 1.0f, 0.0f}, 4},  // a uniform target has no gradient
        {7, sky, 4},
    };
    // Zero offsets make all the blur samples fall on the same point, so the sum can be worked out
    // from a single texel.
    const float offsets[4][4] = {};
    CDspTexturedMaterialHandler::SetAccumulationOffsets(offsets);
    const auto quad = Quad(0.5f);
    for (const Case& c : cases) {
        auto base = ReadMaterial(CDspTexturedMaterial::kType, 0, 770);
        auto& material = static_cast<CDspTexturedMaterial&>(*base);
        material.texture = texture;
        material.skyTexture = texture;
        material.displayMode = c.mode;
        material.tint[0] = m[0], material.tint[1] = m[1], material.tint[2] = m[2];
        material.alpha = m[3];
        std::copy(m2, m2 + 3, material.secondTint);
        CDrwRenderContext context;
        Clear();
        ASSERT_TRUE(quad->Render(*view, context, material, nullptr, 0));
        ExpectNear(Pixel(), c.expected, c.components, "display mode " + std::to_string(c.mode));
    }
}

// Compiles each variant, pairs it with a fixed partner of the other stage and draws one point. The
// draw is needed because OpenGL links a vertex and a pixel shader as a pair, so an interface that
// does not match shows up only once both are in use.
TEST_F(DspMaterialHandlerGLTest, EveryVariantCompilesAndLinks) {
    gpu::IDspDevice& device = *display->GetDevice();
    SDspTestPartners partners;
    ASSERT_NO_FATAL_FAILURE(DspTestCreatePartners(device, partners));
    device.SetRenderTarget(0, CDspBaseTexturesDX9::GetInstance()->GetSurface(gl.target->GetHandle(), 0, 0));
    // Kept in a local so that whatever it holds lives until the last draw of the loop.
    const SDspTestPointStream point = DspTestBindPointStream(device);

    std::uint32_t variants = 0;
    for (const SNamedClass& named : AllClasses()) {
        const bool vertex = named.vertex;
        std::unique_ptr<CDspGeneratedShader> shader;
        if (vertex)
            shader = std::make_unique<CDspTableVertexShader>(named.table, 0);
        else
            shader = std::make_unique<CDspTablePixelShader>(named.table, 0);
        // The total runs on across classes while the index starts again at 0 for each. Both totals
        // below are fixed numbers, so adding a class or a variant means changing them on purpose.
        for (std::uint32_t i = 0; i < shader->GetVariantCount(); ++i, ++variants) {
            const std::string source = shader->GetVariantSource(i);
            if (vertex) {
                std::shared_ptr<gpu::IDspVertexShader> vs;
                ASSERT_EQ(device.CreateVertexShader(source, vs), gpu::kOk)
                    << named.name << " " << i << "\n" << device.GetLastShaderLog();
                device.SetVertexShader(vs);
                device.SetPixelShader(partners.ps);
            } else {
                std::shared_ptr<gpu::IDspPixelShader> ps;
                ASSERT_EQ(device.CreatePixelShader(source, ps), gpu::kOk)
                    << named.name << " " << i << "\n" << device.GetLastShaderLog();
                device.SetVertexShader(partners.vs);
                device.SetPixelShader(ps);
            }
            EXPECT_EQ(device.DrawPrimitive(gpu::PrimitiveType::PointList, 0, 1), gpu::kOk)
                << named.name << " " << i << "\n" << device.GetLastShaderLog();
        }
    }
    // 56 classes: 18 standard, 17 pass and 21 textured, with all their variants.
    EXPECT_EQ(AllClasses().size(), 56u);
    EXPECT_EQ(variants, 155u);
}

TEST_F(DspMaterialHandlerGLTest, FontLayersCoverTheBackground) {
    // Without vertex colours and weights: black glyph colours, mask (0, 0, 0) and alpha weight 1, so both layers
    // take the texel alpha and the output alpha is (1 − a)².
    const Color t0 = {0.2f, 0.4f, 0.6f, 0.6f};
    CDspFontMaterial material;
    material.fontTexture = Texel(t0);
    const float a = Quantised(t0)[3];
    CDrwRenderContext context;
    const auto quad = Quad(0.5f);
    Clear();
    ASSERT_TRUE(quad->Render(*view, context, material, nullptr, 0));
    // With alpha 0.6 each of the two layers lets 0.4 through, which leaves 0.4 × 0.4 = 0.16.
    ExpectNear(Pixel(), {0.0f, 0.0f, 0.0f, (1.0f - a) * (1.0f - a)}, 4, "font");
}

namespace {
// Changes only the version limit. The tests of the base fixture are not run again for it, because
// each TEST_F belongs to the fixture it names.
class DspMaterialHandlerLevelOneGLTest : public DspMaterialHandlerGLTest {
protected:
    std::uint32_t VersionLimit() const override { return 0x104; }
};
}  // namespace

TEST_F(DspMaterialHandlerLevelOneGLTest, LevelOneProgramsLightPerVertex) {
    // Level 1 takes square roots of the hemisphere colours and lights the single colour per vertex; the display
    // runs in RGB space, so nothing is encoded on write.
    CDrwRenderContext context;
    context.objectBlock[2][0] = 0.25f, context.objectBlock[2][1] = 0.64f, context.objectBlock[2][2] = 1.0f;
    context.inScattering[2] = std::bit_cast<std::uint32_t>(0.1f);
    // The square roots of 0.25, 0.64 and 1.0, chosen so that they come out even.
    const float a[3] = {0.5f, 0.8f, 1.0f};
    const auto quad = Quad(0.5f);
    const float rgb[3] = {1.0f, 0.5f, 0.25f};
    CDspSingleColorMaterial single(rgb, 0u);
    std::fill(single.specular, single.specular + 3, 0.0f);
    Clear();
    ASSERT_TRUE(quad->Render(*view, context, single, nullptr, 0));
    Color expected{};
    // Diffuse enters as it is here, while the level 2 formula squares it. All corners share one
    // normal, so lighting per vertex gives the same colour across the quad.
    for (int i = 0; i < 3; ++i) expected[i] = single.diffuse[i] * a[i] + (i == 2 ? 0.1f : 0.0f);
    ExpectNear(Pixel(), expected, 3, "single colour");

    // The standard level-1 program: texel × coordinate 1 × O + S, the texel alpha.
    const Color t0 = {0.8f, 0.4f, 0.2f, 0.6f};
    auto base = ReadMaterial(CDspStdMaterial::kType, 0, 0);
    auto& material = static_cast<CDspStdMaterial&>(*base);
    material.texture = Texel(t0);
    material.borrowed = true;
    const Color t = Quantised(t0);
    Clear();
    ASSERT_TRUE(quad->Render(*view, context, material, nullptr, 0));
    for (int i = 0; i < 3; ++i) expected[i] = t[i] * a[i] + (i == 2 ? 0.1f : 0.0f);
    expected[3] = t[3];
    ExpectNear(Pixel(), expected, 4, "standard");
}

/*
 * Drives the static and the dynamic decal material directly, without a scene node, over a display
 * that records shaders, constants, samplers and states. A draw is judged first by what RenderColor
 * returns, a vertex format or 0 for nothing drawn, and then by the recorded state. LitContext
 * supplies the light, fog and shadow values, and the registers to look at are found by constant
 * name in the handler's shaders. Pure functions such as the light conversion, the blend mode
 * normalisation and the shader choice are also tested on their own with tables.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DrwRenderContext.h"
#include "DspRenderState.h"
#include "DspShaderManager.h"
#include "DspShaderTestKit.h"
#include "DspTexture.h"
#include "DspView.h"
#include "GeoHeightField.h"
#include "TrnDecalDynamicMaterial.h"
#include "TrnDecalMaterial.h"
#include "TrnDecalShaders.h"
#include "TrnDecalTestKit.h"

// The decal materials over the recording device: which shader sets draw, the constants and states they get.
namespace {

// Holds the recording display and one view on it. The destructor body runs before the members are
// destroyed, so the view is released while its display still exists.
class CDecalMaterialFixture {
public:
    explicit CDecalMaterialFixture(std::uint16_t version = 0x200) : display(version, version) {
        view = display.display->CreateView("Test", -1, 0);
        // A constructor cannot use the ASSERT macros, so a failed view creation only records an
        // error here and the destructor has to cope with null.
        EXPECT_NE(view, nullptr);
    }
    ~CDecalMaterialFixture() {
        if (view) view->Release();
    }
    std::int32_t CurrentPixelShader() const { return CDspShaderManager::GetInstance()->GetCurrentPixelShader(); }

    CTestRecordingDisplay display;
    CDspView* view = nullptr;
};

// The values sit at different indices, so a constant copied from the wrong row or component shows
// up. Shadow matrix entries 0 and 15, for example, must arrive as the first value of ShadowRow0
// and the last value of ShadowRow3.
CDrwRenderContext LitContext() {
    CDrwRenderContext context;
    context.opacity = 0.75f;                 // light intensity
    context.objectBlock[0][1] = 1.0f;        // light direction
    context.objectBlock[1][0] = 0.25f;       // light colour
    context.objectBlock[2][2] = 0.5f;        // ambient
    context.colorFactor[1] = 0.5f;           // fog scale
    context.shadowMatrix[0] = 7.0f;
    context.shadowMatrix[15] = 9.0f;
    return context;
}

}  // namespace

TEST(TrnDecalMaterialTest, StaticDecalsDrawNothingForAnUnlitPassAndCastNoShadow) {
    CDecalMaterialFixture f;
    auto texture = std::make_unique<CDspStdTexture>(4u, 4u, DSP_FMT_A8R8G8B8);
    CTrnDecalMaterial m(nullptr, texture.get(), nullptr);
    EXPECT_EQ(m.GetMaterialType(), 0xFF01);
    EXPECT_EQ(m.renderKeys[0], 3072u);  // bucket 12 of the render queue
    CDrwRenderContext context = LitContext();
    EXPECT_EQ(m.RenderShadowmap(*f.view, context, nullptr), 0u);
    // Zero and negative intensity are both refused; the limit is "not above zero", not "equal to
    // zero".
    for (float intensity : {0.0f, -1.0f}) {
        context.opacity = intensity;
        EXPECT_EQ(m.RenderColor(*f.view, context, nullptr, 0), 0u) << intensity;
    }
    // The refused draws must return before they ask for the handler, so no shaders are created for
    // them. An instance left over from an earlier test would fail this check as well.
    EXPECT_FALSE(CTrnDecalMaterialHandler::HasInstance());
    context.opacity = 0.5f;
    EXPECT_EQ(m.RenderColor(*f.view, context, nullptr, 0), 0x2220000u);
    EXPECT_TRUE(CTrnDecalMaterialHandler::HasInstance());
}

TEST(TrnDecalMaterialTest, ShadowSettingsChooseTheStaticPixelShader) {
    // A shadow shader needs both the granted feature and a shadow map in the context; with either
    // one absent the plain set draws. With both present the technique decides: 0 takes one tap, 1
    // and 2 the irregular filter, and 3 has no shader.
    struct SCase {
        std::uint32_t features;
        std::int32_t technique;
        bool shadowMap;
        int expected;  // 0 plain, 1 one tap, 2 irregular, -1 nothing drawn
    };
    const SCase cases[] = {{0, 0, true, 0}, {4, 0, false, 0}, {4, 0, true, 1},
                           {4, 1, true, 2}, {4, 2, true, 2},  {4, 3, true, -1}};
    for (const SCase& c : cases) {
        // A new display for each case keeps granted shadows and the last bound shader from leaking
        // into the next one.
        CDecalMaterialFixture f;
        f.display.GrantShadows(c.features, c.technique);
        auto texture = std::make_unique<CDspStdTexture>(4u, 4u, DSP_FMT_A8R8G8B8);
        auto gloss = std::make_unique<CDspStdTexture>(4u, 4u, DSP_FMT_A8R8G8B8);
        auto shadow = std::make_unique<CDspStdTexture>(4u, 4u, DSP_FMT_A8R8G8B8);
        CTrnDecalMaterial m(nullptr, texture.get(), gloss.get());
        m.uRow = {0.25f, 0.0f, 0.0f, -2.0f};
        m.vRow = {0.0f, 0.0f, 0.5f, -1.0f};
        CDrwRenderContext context = LitContext();
        if (c.shadowMap) context.shadowTexture = shadow.get();
        const std::string what = std::to_string(c.features) + "/" + std::to_string(c.technique);
        CTrnDecalMaterialHandler& h = CTrnDecalMaterialHandler::GetInstance();
        if (c.expected < 0) {
            // No pixel shader of its own: nothing drawn rather than the last program bound.
            const std::int32_t before = f.CurrentPixelShader();
            EXPECT_EQ(m.RenderColor(*f.view, context, nullptr, 0), 0u) << what;
            EXPECT_EQ(f.CurrentPixelShader(), before) << what;
            continue;
        }
        ASSERT_EQ(m.RenderColor(*f.view, context, nullptr, 0), 0x2220000u) << what;
        // The order matches the numbers in SCase::expected. The loop therefore proves both that
        // the right set is bound and that the other two are not.
        const CDspGeneratedShader* shaders[3] = {&h.psTerrainDecal, &h.psShadowmap1x1, &h.psShadowmap12Irregular};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(f.display.IsCurrentPixelShader(*shaders[i]), i == c.expected) << what << " set " << i;
        const CDspGeneratedShader& ps = *shaders[c.expected];
        const CDspRenderState& rs = f.display.State();
        const CDspTableVertexShader& vs = h.vsTerrainDecal;
        EXPECT_FLOAT_EQ(rs.vertexConstants[DspTestRegister(vs, "URow")][3], -2.0f);
        EXPECT_FLOAT_EQ(rs.vertexConstants[DspTestRegister(vs, "VRow")][2], 0.5f);
        EXPECT_FLOAT_EQ(rs.vertexConstants[DspTestRegister(vs, "LightDirection")][3], 0.75f);
        EXPECT_EQ(rs.samplers[DspTestRegister(ps, "Decal")].texture, texture->GetHandle()) << what;
        EXPECT_EQ(rs.samplers[DspTestRegister(ps, "Gloss")].texture, gloss->GetHandle()) << what;
        // DspTestRegister answers -1 for a name the shader does not have, which would index before
        // the array. The shadow registers are therefore looked up only for the sets that sample a
        // shadow map.
        if (c.expected > 0) {
            EXPECT_FLOAT_EQ(rs.vertexConstants[DspTestRegister(vs, "ShadowRow0")][0], 7.0f) << what;
            EXPECT_FLOAT_EQ(rs.vertexConstants[DspTestRegister(vs, "ShadowRow3")][3], 9.0f) << what;
            EXPECT_EQ(rs.samplers[DspTestRegister(ps, "ShadowMap")].texture, shadow->GetHandle()) << what;
        }
        // Linear colour space on the recording display: light and ambient as they are.
        EXPECT_FLOAT_EQ(rs.pixelConstants[DspTestRegister(ps, "LightColor")][0], 0.25f);
        EXPECT_FLOAT_EQ(rs.pixelConstants[DspTestRegister(ps, "Ambient")][2], 0.5f);
        EXPECT_FLOAT_EQ(rs.pixelConstants[DspTestRegister(ps, "FogScale")][1], 0.5f);
        EXPECT_FLOAT_EQ(rs.pixelConstants[DspTestRegister(ps, "LightDirection")][3], 0.75f);
        // Premultiplied blending through the blend factor, alpha test above 4/255, depth test without writes.
        ExpectDecalOverlayStates(rs, true);
    }
}

// The recording display of a 1.x device works in RGB colour space: the light is rooted, then halved.
TEST(TrnDecalMaterialTest, OldDevicesHalveTheLightAndTakeNoGloss) {
    CDecalMaterialFixture f(0x104);
    auto texture = std::make_unique<CDspStdTexture>(4u, 4u, DSP_FMT_A8R8G8B8);
    auto gloss = std::make_unique<CDspStdTexture>(4u, 4u, DSP_FMT_A8R8G8B8);
    CTrnDecalMaterial m(nullptr, texture.get(), gloss.get());
    CDrwRenderContext context = LitContext();
    ASSERT_EQ(m.RenderColor(*f.view, context, nullptr, 0), 0x2220000u);
    const CTrnDecalMaterialHandler& h = CTrnDecalMaterialHandler::GetInstance();
    EXPECT_TRUE(f.display.IsCurrentPixelShader(h.psTerrainDecal));
    const CDspRenderState& rs = f.display.State();
    // The root of 0.25 is 0.5, and half of that is 0.25 again, equal to the input. The ambient
    // check below is the one that shows the conversion: blue has no light, so ambient 0.5 becomes
    // 0.7071 and then 0.3536.
    EXPECT_FLOAT_EQ(rs.pixelConstants[DspTestRegister(h.psTerrainDecal, "LightColor")][0], 0.25f);
    EXPECT_FLOAT_EQ(rs.pixelConstants[DspTestRegister(h.psTerrainDecal, "Ambient")][2], std::sqrt(0.5f) * 0.5f);
    // Register -1 means the shader has no such sampler, so the gloss texture given to the material
    // has nowhere to go.
    EXPECT_EQ(DspTestRegister(h.psTerrainDecal, "Gloss"), -1);
}

// In RGB space the light becomes its root, and the ambient becomes whatever is left up to the root
// of the sum. For light 0.25 and ambient 0.5 that gives 0.5 and 0.866 - 0.5 = 0.366. Rooting both
// separately would make lit ground too bright, because their sum would exceed the root of the sum.
TEST(TrnDecalMaterialTest, LightConversionByColorSpace) {
    const float color[3] = {0.25f, 0.0f, 1.0f}, ambient[3] = {0.5f, 0.25f, 0.0f};
    float c[4], a[4];
    CTrnDecalMaterial::ConvertLight(color, ambient, false, c, a);
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(a[0], std::sqrt(0.75f) - 0.5f);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(c[i] + a[i], std::sqrt(color[i] + ambient[i])) << i;
    CTrnDecalMaterial::ConvertLight(color, ambient, true, c, a);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(c[i], color[i]);
        EXPECT_FLOAT_EQ(a[i], ambient[i]);
    }
}

// Small mode numbers are moved up by 769, so 5 becomes 774. Two modes are then replaced and force
// texture display 1: 779 turns into 780 and 772 into 771, which is why 10 ends as 780 and 3 as
// 771. The other modes in the table keep their display.
TEST(TrnDecalDynamicMaterialTest, BlendModeNormalisation) {
    struct SCase {
        std::int32_t mode, display, mode2, display2;
    };
    const SCase cases[] = {{5, 0, 774, 0},     {1, 3, 770, 3},   {779, 0, 780, 1}, {10, 4, 780, 1},
                           {772, 2, 771, 1},   {3, 0, 771, 1},   {776, 2, 776, 2}, {780, 0, 780, 0},
                           {783, 4, 783, 4}};
    for (const SCase& c : cases) {
        std::int32_t mode = c.mode, display = c.display;
        CTrnDecalDynamicMaterial::Normalize(mode, display);
        EXPECT_EQ(mode, c.mode2) << c.mode;
        EXPECT_EQ(display, c.display2) << c.mode;
    }
}

// Only texture display 1 looks at the blend mode; displays 0, 2, 3 and 4 have one shader each over
// the whole range, and values outside 0 to 4 have none.
TEST(TrnDecalDynamicMaterialTest, PixelShaderByTextureDisplayAndBlendMode) {
    using M = CTrnDecalDynamicMaterial;
    // Texture display 1, modes 770 to 783.
    const M::EPixelShader premultiplied[14] = {M::TDDPPF, M::TDDPPF, M::None,   M::TDDPPF, M::TDDPPF,
                                               M::None,   M::TDDPPA, M::None,   M::None,   M::None,
                                               M::TDDP,   M::None,   M::TDDIP,  M::TDDPPF};
    for (std::int32_t mode = 770; mode <= 783; ++mode) {
        EXPECT_EQ(M::SelectPixelShader(0, mode), M::TDD) << mode;
        EXPECT_EQ(M::SelectPixelShader(1, mode), premultiplied[mode - 770]) << mode;
        EXPECT_EQ(M::SelectPixelShader(2, mode), M::TDDIP) << mode;
        EXPECT_EQ(M::SelectPixelShader(3, mode), M::TDDSB) << mode;
        EXPECT_EQ(M::SelectPixelShader(4, mode), M::TDDSA) << mode;
        EXPECT_EQ(M::SelectPixelShader(5, mode), M::None) << mode;
        EXPECT_EQ(M::SelectPixelShader(-1, mode), M::None) << mode;
    }

    // Without a pixel shader of its own the decal draws nothing instead of with the last program bound.
    CDecalMaterialFixture f;
    CGeoHeightField field(16, 16);
    // Modes 772 and 779 have no shader in the table either, but they are left out here because
    // normalisation turns them into 771 and 780, which do draw.
    for (std::int32_t mode : {775, 777, 778, 781}) {
        CTrnDecalDynamicMaterial m(&field, nullptr);
        m.blendMode = mode;
        m.textureDisplay = 1;
        const std::int32_t before = f.CurrentPixelShader();
        EXPECT_EQ(m.RenderColor(*f.view, LitContext(), nullptr, 0), 0u) << mode;
        EXPECT_EQ(f.CurrentPixelShader(), before) << mode;
    }
    CTrnDecalDynamicMaterial high(&field, nullptr);
    high.textureDisplay = 7;
    EXPECT_EQ(high.RenderColor(*f.view, LitContext(), nullptr, 0), 0u);
}

TEST(TrnDecalDynamicMaterialTest, EffectWritesAreNormalisedBeforeTheDraw) {
    CDecalMaterialFixture f;
    CGeoHeightField field(16, 16);
    // 16 samples over 32 by 16 units give cells 2 wide and 1 deep, the pair expected in CellSize
    // below.
    field.SetSize(32.0f, 16.0f);
    auto texture = std::make_unique<CDspStdTexture>(4u, 4u, DSP_FMT_A8R8G8B8);
    // The texture is lent, not handed over. It is declared before the material, so it is destroyed
    // after it.
    CTrnDecalDynamicMaterial m(&field, texture.get());
    EXPECT_EQ(m.GetMaterialType(), 0xFF03);
    EXPECT_EQ(m.renderKeys[0], 3328u);  // bucket 13
    EXPECT_EQ(m.blendMode, 780);
    EXPECT_EQ(m.textureDisplay, 1);
    EXPECT_FALSE(m.OwnsTexture());
    EXPECT_EQ(m.RenderShadowmap(*f.view, LitContext(), nullptr), 0u);

    // "blend" asked for with any texture display draws premultiplied.
    m.SetTextureDisplay(3.9f);
    m.SetBlendMode(10.7f);
    EXPECT_EQ(m.textureDisplay, 3);
    EXPECT_EQ(m.blendMode, 10);
    EXPECT_TRUE(m.changed);
    std::vector<float> heights(257);
    for (std::size_t k = 0; k < heights.size(); ++k) heights[k] = float(k) * 0.5f;
    // The material keeps only this pointer, so the vector has to live until the draw has copied
    // the values.
    m.heights = heights.data();
    m.gridOrigin = {10.0f, 7.0f, 0.0f, 0.0f};
    m.colorRGB = {0.5f, 0.25f, 1.0f};
    m.alpha = 0.5f;
    // Drawing is what normalises the stored values: mode 10 with display 3 becomes 780 with
    // display 1, and the changed flag is cleared.
    ASSERT_EQ(m.RenderColor(*f.view, LitContext(), nullptr, 0), 0x4000000u);
    EXPECT_EQ(m.blendMode, 780);
    EXPECT_EQ(m.textureDisplay, 1);
    EXPECT_FALSE(m.changed);
    const CTrnDecalDynamicMaterialHandler& h = CTrnDecalDynamicMaterialHandler::GetInstance();
    EXPECT_TRUE(f.display.IsCurrentPixelShader(h.psTDDP));

    const CDspRenderState& rs = f.display.State();
    const CDspTableVertexShader& vs = h.vsTerrainDecalDynamic;
    EXPECT_FLOAT_EQ(rs.vertexConstants[DspTestRegister(vs, "CellSize")][0], 2.0f);
    EXPECT_FLOAT_EQ(rs.vertexConstants[DspTestRegister(vs, "CellSize")][1], 1.0f);
    EXPECT_FLOAT_EQ(rs.vertexConstants[DspTestRegister(vs, "GridOrigin")][1], 7.0f);
    // 256 heights in 64 registers.
    const std::int32_t first = DspTestRegister(vs, "Heights");
    // Four heights share a register. Height 5 lies in register 1, component 1, with the value 2.5,
    // and height 255 fills the last component of register 63.
    for (int k : {0, 5, 127, 255}) EXPECT_FLOAT_EQ(rs.vertexConstants[first + k / 4][k % 4], heights[k]) << k;
    EXPECT_EQ(rs.samplers[DspTestRegister(h.psTDDP, "Texture")].texture, texture->GetHandle());
    EXPECT_FLOAT_EQ(rs.pixelConstants[DspTestRegister(h.psTDDP, "Color")][2], 1.0f);
    EXPECT_EQ(rs.depthFunc, DSP_CMP_LESSEQUAL);
    EXPECT_FALSE(rs.depthWrite);
    EXPECT_EQ(rs.alphaFunc, DSP_CMP_GREATEREQUAL);
    EXPECT_FLOAT_EQ(rs.alphaRef, 8.0f / 255.0f);
    EXPECT_EQ(rs.colorSpace, 2049u);
    // The blend mode set the blending: "blend" is premultiplied over the destination.
    EXPECT_EQ(rs.destBlend, DSP_BLEND_INVSRCALPHA);
}

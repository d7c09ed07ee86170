/*
 * Draws materials through the installed handler set on a recording display, then compares the
 * recorded render state with expected registers, samplers, shader handles and blend, depth and
 * alpha settings. A typical test builds a material, directly or by reading back a written record,
 * fills a CDrwRenderContext, calls Render or one of the pass functions, and reads the state
 * through a live reference. Draws in one test share that state, so later expectations can depend
 * on what earlier draws left. Handler singletons end with the fixture's display, so a reference to
 * one must not outlive the fixture it was fetched under.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "BaseMemoryStream.h"
#include "DrwRenderContext.h"
#include "DspDebugMaterialHandler.h"
#include "DspFlatshadeMaterialHandler.h"
#include "DspFontMaterialHandler.h"
#include "DspMaterialHandlerSet.h"
#include "DspMonoColorMaterialHandler.h"
#include "DspShaderManager.h"
#include "DspShaderTestKit.h"
#include "DspSingleColorMaterialHandler.h"
#include "DspStdMaterialHandler.h"
#include "DspStdMaterials.h"
#include "DspStdRenderNormalsMaterialHandler.h"
#include "DspStdRenderToShadowmapMaterialHandler.h"
#include "DspTexture.h"
#include "DspTexturedMaterialHandler.h"
#include "DspVertexColorMaterialHandler.h"
#include "DspView.h"
#include "FmtMaterialRecord.h"

// The material handlers over the recording device: which variants they activate, where their constants and
// textures land, and the render states they set.
namespace {

// A recording display with a back-buffer view and a fresh render state.
class CHandlerFixture {
public:
    // The two versions select the shader level the handlers work at: 0x200 is 2.0 for both stages,
    // while 0x101 with 0x104 is vertex 1.1 with pixel 1.4.
    CHandlerFixture(std::uint16_t vertexVersion, std::uint16_t pixelVersion)
        : display(vertexVersion, pixelVersion) {
        view = display.display->CreateView("Test", -1, 0);
        // An EXPECT, because gtest's ASSERT macros return from the function and cannot be used in
        // a constructor. A null view is therefore reported here and the test body still runs,
        // which is why the destructor tests the pointer.
        EXPECT_NE(view, nullptr);
    }
    // The body runs before the members are destroyed, so the view is released while the display
    // that created it still exists.
    ~CHandlerFixture() {
        if (view) view->Release();
    }
    CDspRenderState& State() { return display.State(); }
    // Clears the changed flags, so a later check sees only what the next draw changed.
    void ClearFlags() {
        display.ClearChangeFlags();
    }
    std::int32_t CurrentPixelShader() const { return CDspShaderManager::GetInstance()->GetCurrentPixelShader(); }
    // Slot 0 holds the device handle, negative as long as the shader has not been created. Testing
    // the sign first keeps an uncreated shader from matching when the manager's current handle is
    // negative too.
    bool IsCurrent(const CDspGeneratedShader& shader) const {
        return shader.GetSlots()[0].handle >= 0 && shader.GetSlots()[0].handle == CurrentPixelShader();
    }
    // Starts from the parameters in force, so that only the feature bits 4 and 8 and the quality
    // change. Validation may alter what it is given, so a caller should read the quality back
    // before relying on it.
    void GrantShadows(std::int32_t quality) {
        CDspDisplayParameters p = display.display->GetDisplayParameters();
        p.features |= 12;
        p.shadowMapQuality = quality;
        display.display->ValidateDisplayParameters(p);
    }

    CTestRecordingDisplay display;
    CDspView* view = nullptr;
};

// Takes the whole 256-register array by reference, so an array of another size does not compile.
// EXPECT_FLOAT_EQ allows a difference of 4 ULPs, which leaves room for rounding in squared or
// normalised values. A failure names both the value's role and the register.
void ExpectRegister(const float (&registers)[256][4], std::uint32_t r, float a, float b, float c, float d,
                    const char* what) {
    EXPECT_FLOAT_EQ(registers[r][0], a) << what << " c" << r;
    EXPECT_FLOAT_EQ(registers[r][1], b) << what << " c" << r;
    EXPECT_FLOAT_EQ(registers[r][2], c) << what << " c" << r;
    EXPECT_FLOAT_EQ(registers[r][3], d) << what << " c" << r;
}

// Round trip through the stream format: the record is serialised and the factory builds the
// concrete class from its type code, so the material starts in the state that loading gives it.
// The string is declared before the stream and so outlives it.
std::unique_ptr<CDspMaterial> TestReadMaterial(const FmtMaterialRecord& record) {
    const std::string bytes = FmtWriteMaterialRecord(record);
    CBaseMemoryStreamInput in(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
    return CDspMaterial::CreateFromStream(in);
}

// The downcast is valid because the type code written into the record is this class's own.
// unique_ptr has no static cast, so ownership is released and wrapped again; a null from the
// factory stays null, and the caller has to check for it.
std::unique_ptr<CDspStdMaterial> StdMaterial(std::uint32_t flags = 0) {
    FmtMaterialRecord record;
    record.typeCode = CDspStdMaterial::kType;
    record.flags = flags;
    auto material = TestReadMaterial(record);
    return std::unique_ptr<CDspStdMaterial>(static_cast<CDspStdMaterial*>(material.release()));
}

}  // namespace

TEST(DspMaterialHandlerTest, StandardOpacityChoosesBlendingAndDepthWrites) {
    CHandlerFixture f(0x200, 0x200);
    auto material = StdMaterial();
    ASSERT_NE(material, nullptr);
    struct Case {
        float opacity;
        std::uint32_t result, blendOp, src, dest;
        bool depthWrite;
    };
    // The rows at 0.4 and 0.6 differ in depth writes alone, so the switch lies somewhere between
    // them and its exact place is not pinned. The display is shared by the rows, so the last one
    // also shows that full opacity turns off the blending that the 0.6 row left on.
    const Case cases[] = {
        {0.0f, 0, 0, 0, 0, false},
        {-1.0f, 0, 0, 0, 0, false},
        {0.4f, 0x6E020813u, DSP_BLENDOP_ADD, DSP_BLEND_BLENDFACTOR, DSP_BLEND_INVBLENDFACTOR, false},
        {0.6f, 0x6E020813u, DSP_BLENDOP_ADD, DSP_BLEND_BLENDFACTOR, DSP_BLEND_INVBLENDFACTOR, true},
        {1.0f, 0x6E020813u, DSP_BLENDOP_OFF, DSP_BLEND_ZERO, DSP_BLEND_ONE, true},
    };
    for (const Case& c : cases) {
        CDrwRenderContext context;
        context.opacity = c.opacity;
        const std::uint32_t result = DspGetStdMaterialHandlers().Render(*f.view, *material, context, nullptr, 0);
        EXPECT_EQ(result, c.result) << c.opacity;
        // A result of 0 means the draw was skipped. The state then still holds whatever came
        // before, so there is nothing meaningful to compare.
        if (!c.result) continue;
        const CDspRenderState& rs = f.State();
        EXPECT_EQ(rs.blendOp, c.blendOp) << c.opacity;
        EXPECT_EQ(rs.srcBlend, c.src) << c.opacity;
        EXPECT_EQ(rs.destBlend, c.dest) << c.opacity;
        EXPECT_EQ(rs.depthWrite, c.depthWrite) << c.opacity;
        EXPECT_EQ(rs.depthFunc, DSP_CMP_LESSEQUAL);
        // At full opacity blending is off and the blend colour plays no part, so it is checked for
        // the translucent rows only.
        if (c.opacity < 1.0f) {
            EXPECT_FLOAT_EQ(rs.blendColor[3], c.opacity);
        }
        EXPECT_EQ(rs.colorSpace, DSP_COLORSPACE_LINEAR);
        EXPECT_EQ(rs.cullMode, DSP_CULL_CCW);
        EXPECT_TRUE(f.IsCurrent(CDspStdMaterialHandler::GetInstance().ps));
    }
}

TEST(DspMaterialHandlerTest, StandardWritesItsConstantsWhereTheMapsSay) {
    CHandlerFixture f(0x200, 0x200);
    auto material = StdMaterial(1);  // alpha test
    CDrwRenderContext context;
    context.colorFactor[0] = 0.5f;
    // Multiplies all of the colour factor. With red at 0.5 and the other components at their
    // default of 1, the product is 0.5 × 2 = 1 for red and 1 × 2 = 2 for the rest, which is what
    // pc2 is expected to hold.
    context.secondFactor = 2.0f;
    // The context keeps in-scattering as the bit pattern of a float inside an integer. Assigning
    // 0.25f directly would convert it to the integer 0 and lose the value.
    context.inScattering[1] = std::bit_cast<std::uint32_t>(0.25f);
    context.objectBlock[0][1] = 1.0f;  // directional light straight up
    context.objectBlock[1][0] = 0.75f;
    CDrwRenderContext::SPointLightParameters light;
    light.position[0] = 3.0f;
    // The radius reaches the shader as its inverse square in the fourth component: 1 / (2 × 2) =
    // 0.25, next to the position 3, 0, 0.
    light.radius = 2.0f;
    context.AddPointLight(light, 1.0f);
    f.ClearFlags();
    DspGetStdMaterialHandlers().Render(*f.view, *material, context, nullptr, 0);
    CDspStdMaterialHandler& h = CDspStdMaterialHandler::GetInstance();
    // Key 6 at 2.0: point light from vc14, ambient vc10, directional vc12.
    EXPECT_EQ(h.vs.GetCurrentMask(), 6u);
    // A reference to the live state, not a snapshot: the checks after the second and third draws
    // below read the new values through it.
    const CDspRenderState& rs = f.State();
    ExpectRegister(rs.vertexConstants, 14, 3.0f, 0.0f, 0.0f, 0.25f, "point light");
    ExpectRegister(rs.vertexConstants, 12, 0.0f, 1.0f, 0.0f, 0.0f, "directional");
    EXPECT_FLOAT_EQ(rs.vertexConstants[13][0], 0.75f);
    // O = colour factor × second factor into pc2, S into pc3 (2.0 map of CShdPS_SM).
    ExpectRegister(rs.pixelConstants, 2, 1.0f, 2.0f, 2.0f, 2.0f, "colour");
    ExpectRegister(rs.pixelConstants, 3, 0.0f, 0.25f, 0.0f, 0.0f, "in-scattering");
    // A material without a texture binds handle -1, so the expectation covers both outcomes of
    // loading.
    EXPECT_EQ(rs.samplers[0].texture, material->texture ? material->texture->GetHandle() : -1);
    EXPECT_EQ(rs.alphaFunc, DSP_CMP_GREATEREQUAL);
    EXPECT_FLOAT_EQ(rs.alphaRef, 0.5f);

    // The same draw again changes nothing: no group is flagged.
    f.ClearFlags();
    DspGetStdMaterialHandlers().Render(*f.view, *material, context, nullptr, 0);
    EXPECT_FALSE(rs.blendChanged);
    EXPECT_FALSE(rs.testChanged);
    EXPECT_EQ(rs.changedSamplers, 0u);

    // With glow the reference is half the glow offset.
    CDspGlowParameters glow;
    glow.offset = 0.5f;
    f.view->SetGlow(true, glow);
    DspGetStdMaterialHandlers().Render(*f.view, *material, context, nullptr, 0);
    EXPECT_FLOAT_EQ(rs.alphaRef, 0.25f);
}

// For the standard type, flag 0x10000 turns on cobweb. Opacity then travels by another route:
// instead of the blend colour, whose alpha is 0 here, it scales the fourth component of pc2, and
// the destination is weighted by the inverse source alpha. With opacity 0.5 the colour stays 1, 1,
// 1 and only the alpha drops to 0.5.
TEST(DspMaterialHandlerTest, StandardCobwebBlendsAndScalesAlphaByOpacity) {
    CHandlerFixture f(0x200, 0x200);
    auto material = StdMaterial(0x10000);
    ASSERT_EQ(material->cobweb, 1u);
    CDrwRenderContext context;
    context.opacity = 0.5f;
    EXPECT_EQ(DspGetStdMaterialHandlers().Render(*f.view, *material, context, nullptr, 0), 0x6E020813u);
    const CDspRenderState& rs = f.State();
    EXPECT_EQ(rs.blendOp, DSP_BLENDOP_ADD);
    EXPECT_EQ(rs.srcBlend, DSP_BLEND_BLENDFACTOR);
    EXPECT_EQ(rs.destBlend, DSP_BLEND_INVSRCALPHA);
    EXPECT_FLOAT_EQ(rs.blendColor[3], 0.0f);
    EXPECT_FALSE(rs.depthWrite);
    EXPECT_TRUE(f.IsCurrent(CDspStdMaterialHandler::GetInstance().psCobweb));
    ExpectRegister(rs.pixelConstants, 2, 1.0f, 1.0f, 1.0f, 0.5f, "cobweb colour");
}

TEST(DspMaterialHandlerTest, ShadowClassesFollowTheQuality) {
    struct Case {
        std::int32_t quality;
        bool irregular;
    };
    // Qualities 1 and 2 both select the irregular shaders; 0 and the negative value both fall back
    // to the 1x1 ones.
    const Case cases[] = {{0, false}, {1, true}, {2, true}, {-1, false}};
    for (const Case& c : cases) {
        // A new display for each quality also brings new handlers with no shaders created yet. The
        // check further down that the 2x2 shader has no handle depends on that, and so does
        // fetching the handler instances inside the loop.
        CHandlerFixture f(0x200, 0x200);
        f.GrantShadows(c.quality);
        // Validation could have changed the requested quality. Stopping here keeps a row from
        // silently testing a different quality than it names.
        ASSERT_EQ(f.display.display->GetDisplayParameters().shadowMapQuality, c.quality);
        auto material = StdMaterial();
        CDspRendertargetTexture shadow(4, 4, DSP_FMT_A8R8G8B8);
        CDrwRenderContext context;
        // Setting the shadow texture in the context is what moves the draw to a shadow class; the
        // material itself is the same plain one as in the opacity test.
        context.shadowTexture = &shadow;
        // Sixteen different values, so a transposed matrix or a row in the wrong register would
        // show. Elements 0 to 3 form row 0, which is why vc14 expects 1, 2, 3, 4 and vc15 starts
        // at 5.
        for (int i = 0; i < 16; ++i) context.shadowMatrix[i] = static_cast<float>(i + 1);
        DspGetStdMaterialHandlers().Render(*f.view, *material, context, nullptr, 0);
        CDspStdMaterialHandler& h = CDspStdMaterialHandler::GetInstance();
        EXPECT_TRUE(f.IsCurrent(c.irregular ? h.psShadowIrregular : h.psShadow1x1)) << c.quality;
        const CDspRenderState& rs = f.State();
        // Key 2 at 2.0: rows 0, 1, 2, 3 at vc14, vc15, vc16, vc17; the shadow map in s0, the texture in s1.
        ExpectRegister(rs.vertexConstants, 14, 1, 2, 3, 4, "row 0");
        ExpectRegister(rs.vertexConstants, 15, 5, 6, 7, 8, "row 1");
        ExpectRegister(rs.vertexConstants, 16, 9, 10, 11, 12, "row 2");
        ExpectRegister(rs.vertexConstants, 17, 13, 14, 15, 16, "row 3");
        EXPECT_EQ(rs.samplers[0].texture, shadow.GetHandle());

        auto single = std::make_unique<CDspSingleColorMaterial>(std::array<float, 3>{1, 1, 1}.data(), 0u);
        DspGetStdMaterialHandlers().Render(*f.view, *single, context, nullptr, 0);
        CDspSingleColorMaterialHandler& sc = CDspSingleColorMaterialHandler::GetInstance();
        EXPECT_TRUE(f.IsCurrent(c.irregular ? sc.psShadowIrregular : sc.psShadow1x1)) << c.quality;
        // Shaders get their handle on first activation, so a negative handle proves that no draw
        // in this round selected the 2x2 class.
        EXPECT_LT(sc.psShadow2x2.GetSlots()[0].handle, 0);
        EXPECT_EQ(rs.samplers[0].texture, shadow.GetHandle());
    }
}

// The blend factor is the product of context opacity and material alpha, 0.8 × 0.5 = 0.4. The
// colour constants do not include it: diffuse red is (0.8 × 1)² = 0.64 and green (0.8 × 0.5)² =
// 0.16, while specular gives (0.2 × 1)² = 0.04 and (0.2 × 0.5)² = 0.01.
TEST(DspMaterialHandlerTest, SingleColorBlendsWithOpacityTimesAlpha) {
    CHandlerFixture f(0x200, 0x200);
    const float rgb[3] = {1.0f, 0.5f, 0.0f};
    CDspSingleColorMaterial material(rgb, 0.5f, 0u);
    CDrwRenderContext context;
    context.opacity = 0.8f;
    EXPECT_EQ(DspGetStdMaterialHandlers().Render(*f.view, material, context, nullptr, 0), 0xE000813u);
    const CDspRenderState& rs = f.State();
    EXPECT_EQ(rs.srcBlend, DSP_BLEND_BLENDFACTOR);
    EXPECT_FLOAT_EQ(rs.blendColor[0], 0.4f);
    EXPECT_FALSE(rs.depthWrite);
    // Level 2 squares the colours: diffuse 0.8·rgb into pc4 and vc18 (key 2), specular 0.2·rgb into pc5.
    ExpectRegister(rs.pixelConstants, 4, 0.64f, 0.16f, 0.0f, 0.0f, "diffuse");
    ExpectRegister(rs.vertexConstants, 18, 0.64f, 0.16f, 0.0f, 0.0f, "diffuse");
    ExpectRegister(rs.pixelConstants, 5, 0.04f, 0.01f, 0.0f, 0.0f, "specular");
    EXPECT_EQ(rs.colorSpace, DSP_COLORSPACE_LINEAR);

    // With alpha 0 the product is 0 whatever the opacity, and the draw is skipped just as for a
    // standard material at opacity 0.
    material.alpha = 0.0f;
    EXPECT_EQ(DspGetStdMaterialHandlers().Render(*f.view, material, context, nullptr, 0), 0u);
    material.alpha = 1.0f;
    // Turning the depth test off leaves depth writes on for this material. The mono-colour handler
    // differs: its draw with flags 1, tested further down, ends with both off.
    material.depthTestOff = 1;
    context.opacity = 1.0f;
    DspGetStdMaterialHandlers().Render(*f.view, material, context, nullptr, 0);
    EXPECT_EQ(rs.blendOp, DSP_BLENDOP_OFF);
    EXPECT_EQ(rs.depthFunc, DSP_CMP_OFF);
    EXPECT_TRUE(rs.depthWrite);
}

TEST(DspMaterialHandlerTest, SingleColorAtLevelOneLimitsLightsAndLightsPerVertex) {
    CHandlerFixture f(0x101, 0x104);
    const float rgb[3] = {1.0f, 1.0f, 1.0f};
    CDspSingleColorMaterial material(rgb, 0u);
    CDrwRenderContext context;
    // Only the count is set; no light data is filled in, because the test looks at how many lights
    // the handler accepts. Three are requested and two survive at this level.
    context.pointLightCount = 3;
    context.colorFactor[2] = 0.5f;
    DspGetStdMaterialHandlers().Render(*f.view, material, context, nullptr, 0);
    CDspSingleColorMaterialHandler& h = CDspSingleColorMaterialHandler::GetInstance();
    // The key is built from bits: 2 is present in the lit keys of these tests, 4 and 8 stand for
    // the first and second point light, and 1 for skinning. Two lights give 2 + 4 + 8 = 14;
    // skinned with one light gives 1 + 2 + 4 = 7.
    EXPECT_EQ(h.vs.GetCurrentMask(), 14u);  // two lights
    const CDspRenderState& rs = f.State();
    // Key 14 at 1.1: diffuse vc20 unsquared, O vc18.
    ExpectRegister(rs.vertexConstants, 20, 0.8f, 0.8f, 0.8f, 0.0f, "diffuse");
    ExpectRegister(rs.vertexConstants, 18, 1.0f, 1.0f, 0.5f, 1.0f, "colour");
    EXPECT_TRUE(f.IsCurrent(h.ps));

    // Skinning lowers the limit from two lights to one, although the context still asks for three.
    context.skinned = 1;
    DspGetStdMaterialHandlers().Render(*f.view, material, context, nullptr, 0);
    EXPECT_EQ(h.vs.GetCurrentMask(), 7u);  // skinned, one light
    EXPECT_EQ(h.vs.GetLightsWritten(), 1u);
}

TEST(DspMaterialHandlerTest, MonoColorBlendModes) {
    CHandlerFixture f(0x200, 0x200);
    const float rgb[3] = {0.25f, 0.5f, 0.75f};
    struct Case {
        std::uint32_t mode;
        float opacity;
        std::uint32_t op, src, dest;
        bool write;
    };
    // Row order matters. Mode 769 sets no blending of its own, so the last row expects the
    // operation and factors left by the 0.3 row before it. Depth writes are set again on that
    // draw: the row before had them off and this one has them on.
    const Case cases[] = {
        {771, 1.0f, DSP_BLENDOP_ADD, DSP_BLEND_ONE, DSP_BLEND_ONE, true},
        {770, 1.0f, DSP_BLENDOP_OFF, DSP_BLEND_ZERO, DSP_BLEND_ZERO, true},
        {770, 0.3f, DSP_BLENDOP_ADD, DSP_BLEND_BLENDFACTOR, DSP_BLEND_INVBLENDFACTOR, false},
        {769, 1.0f, DSP_BLENDOP_ADD, DSP_BLEND_BLENDFACTOR, DSP_BLEND_INVBLENDFACTOR, true},  // left as it was
    };
    for (const Case& c : cases) {
        CDspMonoColorMaterial material(rgb, 0u);
        material.blendMode = c.mode;
        CDrwRenderContext context;
        context.opacity = c.opacity;
        EXPECT_EQ(DspGetStdMaterialHandlers().Render(*f.view, material, context, nullptr, 0), 0x6000013u);
        const CDspRenderState& rs = f.State();
        EXPECT_EQ(rs.blendOp, c.op) << c.mode << " " << c.opacity;
        EXPECT_EQ(rs.srcBlend, c.src) << c.mode;
        EXPECT_EQ(rs.destBlend, c.dest) << c.mode;
        EXPECT_EQ(rs.depthWrite, c.write) << c.mode;
        EXPECT_EQ(rs.colorSpace, DSP_COLORSPACE_RGB);
        // The material colour is written unchanged, without the 0.8 scale and squaring of the
        // single-colour handler. The fourth component stays 1 even in the 0.3 row, where the
        // opacity acts through blending instead.
        ExpectRegister(rs.vertexConstants, 10, 0.25f, 0.5f, 0.75f, 1.0f, "mono colour");
    }
    // Never the skinned variant.
    CDspMonoColorMaterial material(rgb, 1u);
    CDrwRenderContext skinned;
    // The context asks for skinning, yet the vertex key stays 0 and the draw uses the unskinned
    // shader.
    skinned.skinned = 1;
    DspGetStdMaterialHandlers().Render(*f.view, material, skinned, nullptr, 0);
    EXPECT_EQ(CDspMonoColorMaterialHandler::GetInstance().vs->GetCurrentMask(), 0u);
    EXPECT_EQ(f.State().depthFunc, DSP_CMP_OFF);
    EXPECT_FALSE(f.State().depthWrite);
}

TEST(DspMaterialHandlerTest, VertexColorTakesCullAndLastPixelFromTheMaterial) {
    CHandlerFixture f(0x200, 0x200);
    FmtMaterialRecord record;
    record.typeCode = CDspVertexColorMaterial::kType;
    auto base = TestReadMaterial(record);
    // The reference only gives typed access; base keeps ownership and must stay in scope for as
    // long as the material is used. The cast relies on the type code set in the record.
    auto& material = static_cast<CDspVertexColorMaterial&>(*base);
    material.cullCode = DSP_CULL_NONE;
    material.lastPixel = 1;
    // Mode 779 reaches the blend factors directly here, as source alpha and inverse source alpha.
    // A textured material would first rewrite 779 to 780.
    material.blendMode = 779;
    CDrwRenderContext context;
    EXPECT_EQ(DspGetStdMaterialHandlers().Render(*f.view, material, context, nullptr, 0), 0x6008013u);
    const CDspRenderState& rs = f.State();
    EXPECT_EQ(rs.cullMode, DSP_CULL_NONE);
    EXPECT_EQ(rs.lastPixel, 1u);
    EXPECT_EQ(rs.srcBlend, DSP_BLEND_SRCALPHA);
    EXPECT_EQ(rs.destBlend, DSP_BLEND_INVSRCALPHA);
    EXPECT_EQ(rs.colorSpace, DSP_COLORSPACE_RGB);
}

TEST(DspMaterialHandlerTest, FontViewportConstantAndBlending) {
    CHandlerFixture f(0x200, 0x200);
    // The viewport must be set before the draw, as its size goes into a vertex constant: -1/1024
    // and 1/768. Clip space is two units wide, so each value is half a pixel on its axis, to the
    // left in x and upwards in y.
    f.view->SetViewport(0, 0, 1024, 768);
    CDspFontMaterial material;
    CDspRendertargetTexture font(4, 4, DSP_FMT_A8R8G8B8);
    material.fontTexture = &font;
    CDrwRenderContext context;
    EXPECT_EQ(DspGetStdMaterialHandlers().Render(*f.view, material, context, nullptr, 0), 0x66078017u);
    const CDspRenderState& rs = f.State();
    ExpectRegister(rs.vertexConstants, 10, -1.0f / 1024.0f, 1.0f / 768.0f, 0.0f, 0.0f, "viewport");
    EXPECT_EQ(rs.samplers[0].texture, font.GetHandle());
    // The one font texture is bound to both samplers.
    EXPECT_EQ(rs.samplers[1].texture, font.GetHandle());
    EXPECT_EQ(rs.blendOp, DSP_BLENDOP_ADD);
    EXPECT_EQ(rs.srcBlend, DSP_BLEND_ONE);
    // The source is added at full strength and the background multiplied by the source alpha:
    // alpha 1 keeps the background whole and alpha 0 removes it. This is the reverse of ordinary
    // alpha blending.
    EXPECT_EQ(rs.destBlend, DSP_BLEND_SRCALPHA);
    EXPECT_EQ(rs.depthFunc, DSP_CMP_OFF);
}

TEST(DspMaterialHandlerTest, HandlersAreRegisteredAndDestroyedWithTheDisplay) {
    {
        // The inner scope ends the display before the final checks. The reference taken below is
        // dangling after that brace, so the checks outside use the static HasInstance instead.
        CHandlerFixture f(0x200, 0x200);
        CDspStdMaterialHandler& first = CDspStdMaterialHandler::GetInstance();
        EXPECT_EQ(first.GetName(), "Standard");
        EXPECT_GE(first.GetIndex(), 0);
        EXPECT_EQ(CDspSingleColorMaterialHandler::GetInstance().GetName(), "SingleColor");
        EXPECT_EQ(CDspMonoColorMaterialHandler::GetInstance().GetName(), "MonoColor");
        EXPECT_EQ(CDspVertexColorMaterialHandler::GetInstance().GetName(), "VertexColor");
        EXPECT_EQ(CDspFontMaterialHandler::GetInstance().GetName(), "Font");
    }
    EXPECT_FALSE(CDspStdMaterialHandler::HasInstance());
    EXPECT_FALSE(CDspFontMaterialHandler::HasInstance());
}

TEST(DspMaterialHandlerTest, TheNullObjectStaysForTestsThatInstallIt) {
    CHandlerFixture f(0x200, 0x200);
    auto material = StdMaterial();
    CDrwRenderContext context;
    EXPECT_NE(material->RenderColor(*f.view, context, nullptr, 0), 0u);
    // The installed set is a process-wide pointer, and material->RenderColor goes through it. The
    // null set answers 0, as a skipped draw does. The previous set must be put back, or the tests
    // that run after this one would draw nothing.
    IDspStdMaterialHandlers* previous = SetDspStdMaterialHandlers(&DspNullStdMaterialHandlers());
    EXPECT_EQ(material->RenderColor(*f.view, context, nullptr, 0), 0u);
    SetDspStdMaterialHandlers(previous);
    EXPECT_EQ(&DspGetStdMaterialHandlers(), &DspStdMaterialHandlerSet());
}

// Needs no display, since the context is plain data. Reset restores opacity and colour factor to 1
// and the light count to 0, but leaves the shadow matrix alone.
TEST(DspMaterialHandlerTest, RenderContextResetAndPointLights) {
    CDrwRenderContext context;
    context.opacity = 0.25f;
    context.colorFactor[0] = 0.0f;
    context.pointLightCount = 3;
    context.shadowMatrix[0] = 1.0f;
    context.Reset();
    EXPECT_FLOAT_EQ(context.opacity, 1.0f);
    EXPECT_FLOAT_EQ(context.colorFactor[0], 1.0f);
    EXPECT_EQ(context.pointLightCount, 0u);
    EXPECT_FLOAT_EQ(context.shadowMatrix[0], 1.0f);  // the receive flag stays

    CDrwRenderContext::SPointLightParameters light;
    light.color[0] = 0.5f;
    light.intensity = 2.0f;
    light.radius = 4.0f;
    light.position[2] = 7.0f;
    // Nine additions to a list that holds eight: the count stops at 8 and the extra light is
    // ignored without an error. All nine are identical, so entry 7 has the same content whichever
    // one was dropped.
    for (int i = 0; i < 9; ++i) context.AddPointLight(light, 3.0f);
    EXPECT_EQ(context.pointLightCount, 8u);
    const auto& v = context.pointLights[7].values;
    EXPECT_FLOAT_EQ(v[2], 7.0f);
    // Layout of one light: position in 0 to 2, inverse squared radius in 3, colour from 4, and the
    // second argument of AddPointLight in 7. Colour is raised to 2.2 and then multiplied by
    // intensity: 0.5 becomes about 0.218 × 2 = 0.435, and a component left at 1 becomes 2.
    EXPECT_FLOAT_EQ(v[3], 1.0f / 16.0f);
    EXPECT_NEAR(v[4], std::pow(0.5f, 2.2f) * 2.0f, 1e-6f);
    EXPECT_FLOAT_EQ(v[5], 2.0f);
    EXPECT_FLOAT_EQ(v[7], 3.0f);
}

TEST(DspMaterialHandlerTest, ShadowmapPassWritesTheSameRegistersWithAndWithoutMask) {
    CHandlerFixture f(0x200, 0x200);
    CDspShadowMapData data;
    // Row 2 supplies two registers. It is copied whole as the depth row, and its first three
    // components are normalised into the light direction: the length of 0, 3, 4 is 5, which gives
    // 0, 0.6, 0.8.
    data.rows[2] = CMatVector4(0.0f, 3.0f, 4.0f, 0.5f);
    // The 9 in the fourth component is there to be dropped: the bias register expects 0 in that
    // place, so a plain copy of the vector would fail.
    data.bias = CMatVector4(0.25f, 0.125f, 0.0f, 9.0f);
    CDspRendertargetTexture alpha(4, 4, DSP_FMT_A8R8G8B8);
    CDspStdRenderToShadowmapMaterialHandler& h = CDspStdRenderToShadowmapMaterialHandler::GetInstance();
    for (CDspTexture* texture : {static_cast<CDspTexture*>(nullptr), static_cast<CDspTexture*>(&alpha)}) {
        CDspRenderState& rs = f.State();
        // Wipes the registers so that the round with a mask cannot pass on values written by the
        // round without one.
        std::memset(rs.vertexConstants, 0, sizeof rs.vertexConstants);
        CDrwRenderContext context;
        EXPECT_EQ(DspGetPassMaterialHandlers().RenderToShadowmap(texture, data, context, 0.3f, 0), 0x6E020813u);
        ExpectRegister(rs.vertexConstants, 10, 0.0f, 3.0f, 4.0f, 0.5f, "depth row");
        ExpectRegister(rs.vertexConstants, 12, 0.0f, 0.6f, 0.8f, 0.0f, "light direction");
        ExpectRegister(rs.vertexConstants, 11, 0.25f, 0.125f, 0.0f, 0.0f, "bias");
        EXPECT_TRUE(f.IsCurrent(texture ? h.psMask : h.ps));
        EXPECT_EQ(rs.blendOp, DSP_BLENDOP_OFF);
        // The alpha test stays off even with a mask. The reference 0.3 goes to pc2 instead, where
        // the mask pixel shader can read it.
        EXPECT_EQ(rs.alphaFunc, DSP_CMP_OFF);
        EXPECT_EQ(rs.colorSpace, DSP_COLORSPACE_RGB);
        if (texture) {
            EXPECT_EQ(rs.samplers[0].texture, alpha.GetHandle());
            EXPECT_FLOAT_EQ(rs.pixelConstants[2][0], 0.3f);
        }
        // Skinned draws use the key-1 variants: bones from vc10, the three registers move to vc85 to vc87.
        context.skinned = 1;
        // The returned mask gains the bits 0x0C over the unskinned one, 0x1F against 0x13 in the
        // low byte. Only the depth row is checked at its new place.
        EXPECT_EQ(DspGetPassMaterialHandlers().RenderToShadowmap(texture, data, context, 0.3f, 0), 0x6E02081Fu);
        ExpectRegister(rs.vertexConstants, 85, 0.0f, 3.0f, 4.0f, 0.5f, "skinned depth row");
    }
}

TEST(DspMaterialHandlerTest, DisplaySlotBindsTheShadowmapPixelShaders) {
    CHandlerFixture f(0x200, 0x200);
    CDspStdRenderToShadowmapMaterialHandler& h = CDspStdRenderToShadowmapMaterialHandler::GetInstance();
    // The argument is a bare texture handle, not a texture object. The display passes it on to
    // sampler 0 unchanged, and a handle of -1 selects the shader without a mask.
    EXPECT_TRUE(f.display.display->SetShadowmapPixelShader(4, 0.75f));
    EXPECT_TRUE(f.IsCurrent(h.psMask));
    EXPECT_EQ(f.State().samplers[0].texture, 4);
    EXPECT_FLOAT_EQ(f.State().pixelConstants[2][0], 0.75f);
    EXPECT_TRUE(f.display.display->SetShadowmapPixelShader(-1, 0.0f));
    EXPECT_TRUE(f.IsCurrent(h.ps));
}

TEST(DspMaterialHandlerTest, FlatshadeDrawsBehindWithoutDepthWrites) {
    CHandlerFixture f(0x200, 0x200);
    CDspRendertargetTexture alpha(4, 4, DSP_FMT_A8R8G8B8);
    const float color[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    CDrwRenderContext context;
    CDspFlatshadeMaterialHandler& h = CDspFlatshadeMaterialHandler::GetInstance();
    for (CDspTexture* texture : {static_cast<CDspTexture*>(nullptr), static_cast<CDspTexture*>(&alpha)}) {
        EXPECT_EQ(DspGetPassMaterialHandlers().RenderFlatshade(texture, context, color, 0.2f), 0x6E020813u);
        const CDspRenderState& rs = f.State();
        // Passes where the stored depth is nearer than the surface, so the draw shows only behind
        // geometry that is already there. With writes off, that stored depth stays as it was for
        // later draws.
        EXPECT_EQ(rs.depthFunc, DSP_CMP_GREATER);
        EXPECT_FALSE(rs.depthWrite);
        // The alpha test depends on having a mask, but the reference is set in both rounds, so 0.2
        // is expected even while the test is off.
        EXPECT_EQ(rs.alphaFunc, texture ? DSP_CMP_GREATER : DSP_CMP_OFF);
        EXPECT_FLOAT_EQ(rs.alphaRef, 0.2f);
        EXPECT_EQ(rs.srcBlend, DSP_BLEND_BLENDFACTOR);
        EXPECT_EQ(rs.destBlend, DSP_BLEND_INVSRCALPHA);
        ExpectRegister(rs.vertexConstants, 10, 0.1f, 0.2f, 0.3f, 0.4f, "flat colour");
        EXPECT_TRUE(f.IsCurrent(texture ? h.psMask : h.ps));
    }
}

TEST(DspMaterialHandlerTest, NormalsPassWritesTheWorldViewAndTheMapping) {
    CHandlerFixture f(0x200, 0x200);
    CMatMatrix43 camera;
    camera.t = {1.0f, 2.0f, 3.0f};
    // Works on a copy of the view's camera and sets it back, so the settings other than the matrix
    // are kept. This has to happen before the draw, which takes the eye position from the view.
    CDspCamera cam = f.view->GetCamera();
    cam.SetCameraMatrix(camera);
    f.view->SetCamera(cam);
    const float color[4] = {1, 1, 1, 1};
    CDrwRenderContext context;
    EXPECT_EQ(DspGetPassMaterialHandlers().RenderNormals(*f.view, context, color), 0x6E020813u);
    const CDspRenderState& rs = f.State();
    // View translation −eye; the world-view registers from vc14 transposed, the mapping from vc10.
    ExpectRegister(rs.vertexConstants, 14, 1.0f, 0.0f, 0.0f, -1.0f, "world-view x");
    ExpectRegister(rs.vertexConstants, 16, 0.0f, 0.0f, 1.0f, -3.0f, "world-view z");
    // The offsets fit 0.5 × eye + 0.5: for x that is 0.5 × 1 + 0.5 = 1, for z 0.5 × 3 + 0.5 = 2.
    // Applied to a view-space x of X - 1, the row gives 0.5 × (X - 1) + 1 = 0.5 × X + 0.5, so the
    // eye position cancels out.
    ExpectRegister(rs.vertexConstants, 10, 0.5f, 0.0f, 0.0f, 1.0f, "mapping x");
    ExpectRegister(rs.vertexConstants, 12, 0.0f, 0.0f, 0.5f, 2.0f, "mapping z");
    ExpectRegister(rs.vertexConstants, 13, 0.0f, 0.0f, 0.0f, 1.0f, "mapping w");
    ExpectRegister(rs.vertexConstants, 17, 1.0f, 1.0f, 1.0f, 1.0f, "colour");
    EXPECT_TRUE(f.IsCurrent(CDspStdRenderNormalsMaterialHandler::GetInstance().ps));
}

TEST(DspMaterialHandlerTest, DebugModes) {
    CHandlerFixture f(0x200, 0x200);
    struct Case {
        std::uint32_t mode, pair, mask, fill;
    };
    // The display mode is not the index of the shader pair: mode 0 uses pair 2 and mode 3 uses
    // pair 0. Mode 17 stands for an unknown mode, which falls back to pair 0 with solid fill.
    // Because the state is shared, the row after mode 3 also proves that wireframe is switched off
    // again.
    const Case cases[] = {{0, 2, 0xE008813u, DSP_FILL_SOLID},     {1, 1, 0x66020013u, DSP_FILL_SOLID},
                          {2, 3, 0xE008813u, DSP_FILL_SOLID},     {3, 0, 0x6000013u, DSP_FILL_WIREFRAME},
                          {4, 4, 0x600001Bu, DSP_FILL_SOLID},     {5, 5, 0x6000017u, DSP_FILL_SOLID},
                          {17, 0, 0x6000013u, DSP_FILL_SOLID}};
    CDspDebugMaterialHandler& h = CDspDebugMaterialHandler::GetInstance();
    for (const Case& c : cases) {
        CDspDebugMaterial material;
        material.displayMode = c.mode;
        // The alpha test follows this material flag, which is on in the mode 1 row alone; the
        // other rows therefore expect it off.
        material.alphaTest = c.mode == 1;
        CDrwRenderContext context;
        context.skinned = 1;
        EXPECT_EQ(material.RenderColor(*f.view, context, nullptr, 0), c.mask) << c.mode;
        const CDspRenderState& rs = f.State();
        EXPECT_EQ(rs.fillMode, c.fill) << c.mode;
        EXPECT_EQ(h.vs[c.pair]->GetCurrentMask(), 0u) << c.mode;  // never skinned
        EXPECT_EQ(CDspShaderManager::GetInstance()->GetCurrentVertexShader(), h.vs[c.pair]->GetSlots()[0].handle);
        EXPECT_TRUE(f.IsCurrent(*h.ps[c.pair])) << c.mode;
        EXPECT_EQ(rs.alphaFunc, c.mode == 1 ? DSP_CMP_GREATER : DSP_CMP_OFF);
        EXPECT_EQ(rs.samplers[3].minFilter, DSP_TEXF_LINEAR);
        EXPECT_EQ(rs.colorSpace, DSP_COLORSPACE_RGB);
        if (c.mode == 3) {
            // The two values are -1/16384 and -1/4096. A negative bias moves the wireframe towards
            // the viewer, so its lines win the depth test against the surface they lie on.
            EXPECT_FLOAT_EQ(rs.depthBias, -0.00006103515625f);
            EXPECT_FLOAT_EQ(rs.slopeScaledDepthBias, -0.000244140625f);
            ExpectRegister(rs.vertexConstants, 10, 0.0f, 1.0f, 0.5f, 0.0f, "wire colour");
        }
    }
}

namespace {

// A textured material as a record holds it, with its blend mode in the first integer (vertex colour on).
std::unique_ptr<CDspTexturedMaterial> TexturedMaterial(std::uint32_t blendMode, std::uint32_t flags = 0) {
    FmtMaterialRecord record;
    record.typeCode = CDspTexturedMaterial::kType;
    // The same bit that means cobweb for a standard material turns on vertex colour here; record
    // flags are read according to the material type.
    record.flags = flags | 0x10000;
    record.integers = {blendMode};
    auto material = TestReadMaterial(record);
    return std::unique_ptr<CDspTexturedMaterial>(static_cast<CDspTexturedMaterial*>(material.release()));
}

}  // namespace

TEST(DspMaterialHandlerTest, TexturedPremultiplyChoicesFollowTheNormalisedBlendMode) {
    CHandlerFixture f(0x200, 0x200);
    CDspTexturedMaterialHandler& h = CDspTexturedMaterialHandler::GetInstance();
    CDrwRenderContext context;
    // "Blend" (779) becomes 780 with display mode 1 on the first draw.
    auto blend = TexturedMaterial(779);
    EXPECT_EQ(blend->RenderColor(*f.view, context, nullptr, 0), 0x66028013u);
    EXPECT_EQ(blend->blendMode, 780u);
    EXPECT_TRUE(f.IsCurrent(h.psPremultiplied));
    // 772 before normalisation has no premultiplied class; after it, 771 uses the pre-fog one.
    auto add = TexturedMaterial(772);
    // With normalisation off, the draw sees 772 exactly as written, so the display mode has to be
    // set by hand as well.
    add->normaliseOnFirstDraw = false;
    add->displayMode = 1;
    DspGetStdMaterialHandlers().Render(*f.view, *add, context, nullptr, 0);
    // A negative handle shows that this shader was not picked for 772. The check works only
    // because no earlier draw on this display used the class; the 779 draw above used
    // psPremultiplied.
    EXPECT_LT(h.psPremultipliedPreFog.GetSlots()[0].handle, 0);
    add->normaliseOnFirstDraw = true;
    add->RenderColor(*f.view, context, nullptr, 0);
    EXPECT_EQ(add->blendMode, 771u);
    EXPECT_TRUE(f.IsCurrent(h.psPremultipliedPreFog));

    struct Case {
        std::uint32_t blendMode;
        CDspTablePixelShader* shader;
    };
    const Case cases[] = {{770, &h.psPremultipliedPreFog}, {773, &h.psPremultipliedPreFog},
                          {774, &h.psPremultipliedPreFog}, {783, &h.psPremultipliedPreFog},
                          {776, &h.psPremultipliedPostAlpha}, {782, &h.psInvPremultiplied}};
    for (const Case& c : cases) {
        auto material = TexturedMaterial(c.blendMode);
        material->displayMode = 1;
        // Without this the first draw could rewrite the row's blend mode, and the handler would
        // see a different value from the one the row names.
        material->normaliseOnFirstDraw = false;
        DspGetStdMaterialHandlers().Render(*f.view, *material, context, nullptr, 0);
        EXPECT_TRUE(f.IsCurrent(*c.shader)) << c.blendMode;
    }
}

TEST(DspMaterialHandlerTest, TexturedDisplayModesPickTheirShaders) {
    CHandlerFixture f(0x200, 0x200);
    CDspTexturedMaterialHandler& h = CDspTexturedMaterialHandler::GetInstance();
    struct Case {
        std::uint32_t mode;
        const CDspGeneratedShader* pixel;
        const CDspGeneratedShader* vertex;
        std::uint32_t result;
    };
    // Result masks come in two forms: modes 7, 1024 and 1025 lack the 0x8000 bit that the others
    // have. Mode 8 has a vertex shader of its own and still keeps the bit. Mode 1 is covered by
    // the premultiply test above and mode 9 below the loop.
    const Case cases[] = {
        {0, &h.psTextured, &h.vsTextured, 0x66028013u},
        {2, &h.psInvPremultiplied, &h.vsTextured, 0x66028013u},
        {3, &h.psShowBlue, &h.vsTextured, 0x66028013u},
        {4, &h.psShowAlpha, &h.vsTextured, 0x66028013u},
        {5, &h.psInterpolateBlueAlpha, &h.vsTextured, 0x66028013u},
        {6, &h.psPlain, &h.vsTextured, 0x66028013u},
        {7, &h.psSky, &h.vsSky, 0x66020013u},
        {8, &h.psStars, &h.vsStars, 0x66028013u},
        {10, &h.psWarpGradient, &h.vsTextured, 0x66028013u},
        {11, &h.psWarp, &h.vsTextured, 0x66028013u},
        {1024, &h.psAccuBlur, &h.vsAccuBlur, 0x66020013u},
        {1025, &h.psAccuBlurPM, &h.vsAccuBlur, 0x66020013u},
        {1026, &h.psAccuBlurReturn, &h.vsTextured, 0x66028013u},
    };
    CDrwRenderContext context;
    for (const Case& c : cases) {
        auto material = TexturedMaterial(770);
        material->displayMode = c.mode;
        EXPECT_EQ(DspGetStdMaterialHandlers().Render(*f.view, *material, context, nullptr, 0), c.result) << c.mode;
        EXPECT_TRUE(f.IsCurrent(*c.pixel)) << c.mode;
        EXPECT_EQ(CDspShaderManager::GetInstance()->GetCurrentVertexShader(),
                  c.vertex->GetSlots()[0].handle)
            << c.mode;
        // Mode 7 always draws into linear colour space; the others without sRGB texture in RGB.
        EXPECT_EQ(f.State().colorSpace, c.mode == 7 ? DSP_COLORSPACE_LINEAR : DSP_COLORSPACE_RGB) << c.mode;
    }
    // Mode 9: the vertex shader is chosen, no pixel shader activated.
    const std::int32_t before = f.CurrentPixelShader();
    auto material = TexturedMaterial(770);
    material->displayMode = 9;
    DspGetStdMaterialHandlers().Render(*f.view, *material, context, nullptr, 0);
    EXPECT_EQ(f.CurrentPixelShader(), before);
}

TEST(DspMaterialHandlerTest, TexturedConstantsAndStates) {
    CHandlerFixture f(0x200, 0x200);
    // The expected in-scattering value below holds only for a display with linear output, so the
    // test stops here if that default changes.
    ASSERT_EQ(f.display.display->GetColorSpace(), DSP_COLORSPACE_LINEAR);
    CDrwRenderContext context;
    context.colorFactor[0] = 0.5f;
    context.inScattering[0] = std::bit_cast<std::uint32_t>(0.25f);
    context.secondFactor = 4.0f;
    auto material = TexturedMaterial(770, 1);  // alpha test: reference 0.5
    // Replaces the 0.5 that loading gave, so the check shows that the handler reads the material's
    // own field and not a fixed reference.
    material->alphaTestReference = 0.2f;
    material->useVertexColor = false;
    material->tint[1] = 0.5f;
    material->alpha = 0.75f;
    f.ClearFlags();
    DspGetStdMaterialHandlers().Render(*f.view, *material, context, nullptr, 0);
    const CDspRenderState& rs = f.State();
    // Linear output of a texture without sRGB: E^0.4545 × (1 − C)^0.5454, brightness √I scales C.
    EXPECT_NEAR(rs.pixelConstants[3][0], std::pow(0.25f, 0.4545f) * std::pow(0.5f, 0.5454f), 1e-5f);
    EXPECT_FLOAT_EQ(rs.pixelConstants[3][3], 0.0f);  // no glow
    EXPECT_FLOAT_EQ(rs.pixelConstants[2][0], 1.0f);
    EXPECT_FLOAT_EQ(rs.pixelConstants[2][1], 2.0f);
    // Without vertex colour the material colour and alpha are one vertex constant.
    ExpectRegister(rs.vertexConstants, 10, 1.0f, 0.5f, 1.0f, 0.75f, "material colour");
    EXPECT_EQ(rs.alphaFunc, DSP_CMP_GREATER);
    EXPECT_FLOAT_EQ(rs.alphaRef, 0.2f);
    EXPECT_EQ(rs.cullMode, DSP_CULL_CCW);
    EXPECT_TRUE(rs.depthWrite);

    // With glow the reference is scaled by the glow offset and E carries the glow in its alpha.
    CDspGlowParameters glow;
    glow.offset = 0.5f;
    f.view->SetGlow(true, glow);
    DspGetStdMaterialHandlers().Render(*f.view, *material, context, nullptr, 0);
    // Material reference times glow offset: 0.2 × 0.5 = 0.1.
    EXPECT_FLOAT_EQ(rs.alphaRef, 0.1f);
    EXPECT_NEAR(rs.pixelConstants[3][3], (0.25f * glow.w0 * glow.scale + 0.5f) * 0.729f, 1e-6f);

    // With vertex colour nothing goes to the vertex constants.
    material->useVertexColor = true;
    material->depthWriteOff = true;
    // The earlier draws wrote the material colour to vc10 and left a dirty range. Only after
    // clearing it does an end of 0 prove that this draw wrote no vertex constant.
    f.ClearFlags();
    DspGetStdMaterialHandlers().Render(*f.view, *material, context, nullptr, 0);
    EXPECT_EQ(rs.vertexDirtyEnd, 0u);
    EXPECT_FALSE(rs.depthWrite);
    material->depthTestOff = true;
    DspGetStdMaterialHandlers().Render(*f.view, *material, context, nullptr, 0);
    EXPECT_EQ(rs.depthFunc, DSP_CMP_OFF);
}

TEST(DspMaterialHandlerTest, TexturedSharedRecordsReachTheirRegisters) {
    CHandlerFixture f(0x200, 0x200);
    float gradient[17][4];
    // Each value encodes its position, row plus a quarter of the column, so a shifted or
    // transposed upload shows up. The 17 rows fill vc10 to vc26, and the star colour follows in
    // vc27.
    for (int i = 0; i < 17; ++i)
        for (int c = 0; c < 4; ++c) gradient[i][c] = static_cast<float>(i) + 0.25f * static_cast<float>(c);
    // A static setter: the gradient, like the accumulation offsets below, belongs to the handler
    // and is shared by its materials instead of being stored in each one.
    CDspTexturedMaterialHandler::SetSkyGradient(gradient);
    const float offsets[4][4] = {{-1, -1, 0, 0}, {1, -1, 0, 0}, {-1, 1, 0, 0}, {1, 1, 0, 0}};
    CDspTexturedMaterialHandler::SetAccumulationOffsets(offsets);
    CDrwRenderContext context;
    auto stars = TexturedMaterial(770);
    stars->displayMode = 8;
    DspGetStdMaterialHandlers().Render(*f.view, *stars, context, nullptr, 0);
    const CDspRenderState& rs = f.State();
    ExpectRegister(rs.vertexConstants, 10, 0.0f, 0.25f, 0.5f, 0.75f, "gradient 0");
    ExpectRegister(rs.vertexConstants, 26, 16.0f, 16.25f, 16.5f, 16.75f, "gradient 16");
    ExpectRegister(rs.vertexConstants, 27, 1.0f, 1.0f, 1.0f, 1.0f, "star colour");

    auto blur = TexturedMaterial(770);
    blur->displayMode = 1024;
    DspGetStdMaterialHandlers().Render(*f.view, *blur, context, nullptr, 0);
    // Offsets 0, 1, 2, 3 at vc11, vc12, vc13, vc14.
    ExpectRegister(rs.vertexConstants, 11, -1, -1, 0, 0, "offset 0");
    ExpectRegister(rs.vertexConstants, 14, 1, 1, 0, 0, "offset 3");

    f.display.display->SetAccumulationTarget(6);
    // Elements 2 and 3 of the region are its extent; they arrive in the first two components of
    // pc2, followed by 1 and 0. The target set just above is a bare handle that ends up in sampler
    // 1.
    f.display.display->GetAccumulationRegion()[2] = 0.5f;
    f.display.display->GetAccumulationRegion()[3] = 0.25f;
    auto warp = TexturedMaterial(770);
    warp->displayMode = 11;
    DspGetStdMaterialHandlers().Render(*f.view, *warp, context, nullptr, 0);
    EXPECT_EQ(rs.samplers[1].texture, 6);
    ExpectRegister(rs.pixelConstants, 2, 0.5f, 0.25f, 1.0f, 0.0f, "extent");
}

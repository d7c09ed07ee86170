/*
 * Loads and owns the two maps of a pre-lit image material and draws it in one opaque, alpha-tested
 * pass. RenderColor filters out invisible draws and hands the rest to the shared handler, which
 * turns the sun and up directions into object space and packs them as vectors that the pixel
 * program dots with the stored harmonic terms. The material also reuses fields of its base record
 * as the scale and offset that unpack quantised positions.
 */
#include "MtlSH4.h"

#include <bit>
#include <cmath>
#include <string>

#include "DrwRenderContext.h"
#include "DrwSceneTargets.h"
#include "DspBaseMain.h"
#include "DspBaseTextures.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspTexture.h"
#include "DspView.h"

namespace {

constexpr std::uint32_t kColorTag = DspTag("dffs");
constexpr std::uint32_t kParameterTag = DspTag("cst1");
constexpr std::uint32_t kColorLoadFlags = 512;  // read as sRGB
constexpr std::uint32_t kParameterLoadFlags = 0;

// Linear coefficient of the first spherical-harmonic band; the constant terms as the device programs take them.
constexpr float kLinearBand = 0.4886025f;
constexpr float kSunConstant = 0.2880948f;
constexpr float kSkyConstant = 0.5641906f;

// Like the frame's textures, but clamped: the images end at the impostor's edge.
CDspStdTexture* LoadClamped(const std::string& name, float bias, std::uint32_t loadFlags) {
    // The caller owns the result; the material's destructor deletes it.
    auto* texture = new CDspStdTexture(name, bias, loadFlags);
    texture->UseOwnSampling(CDspBaseTextures::kFilterLinear, CDspBaseTextures::kAddressClamp);
    return texture;
}

CDspStdTexture* LoadEntry(const CDspMaterial& material, std::uint32_t tag, std::uint32_t loadFlags) {
    std::string name;
    std::uint32_t value = 0;
    // An unlisted map stays null, which the destructor accepts.
    if (!material.FindTexture(tag, name, value)) return nullptr;
    // The record stores the detail bias as the bit pattern of a float, so it is reinterpreted and
    // not converted.
    return LoadClamped(name, std::bit_cast<float>(value), loadFlags);
}

// A zero (or non-finite) vector stays zero instead of turning into NaNs.
void NormalizedTimes(float out[4], float x, float y, float z, float k, float w) {
    // Squares that overflow make the length infinite, and a NaN input makes it NaN; both fail the
    // test and give a zero direction. w is written regardless, so the constant term still lights
    // the image. (0, 3, 4) has length 5 and becomes (0, 0.6k, 0.8k).
    const float length = std::sqrt(x * x + y * y + z * z);
    const float f = length > 0.0f && std::isfinite(length) ? k / length : 0.0f;
    out[0] = x * f;
    out[1] = y * f;
    out[2] = z * f;
    out[3] = w;
}

void Color3(float out[4], const float (&c)[3]) {
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
    out[3] = 0.0f;
}

}  // namespace

// ---- material ----

CMtlSH4::CMtlSH4(const std::string& colorMapName, const std::string& parameterMapName) : CDspMaterial(kRenderKey) {
    colorMap = LoadClamped(colorMapName, 0.0f, kColorLoadFlags);
    parameterMap = LoadClamped(parameterMapName, 0.0f, kParameterLoadFlags);
    // Only an alias of the colour map, not a second owner.
    alphaTexture = colorMap;
}

CMtlSH4::CMtlSH4(CBaseStreamInput& in) : CDspMaterial(in, kRenderKey) {
    colorMap = LoadEntry(*this, kColorTag, kColorLoadFlags);
    parameterMap = LoadEntry(*this, kParameterTag, kParameterLoadFlags);
    alphaTexture = colorMap;
}

CMtlSH4::~CMtlSH4() {
    // Cleared first, so that the base destructor, which runs afterwards, does not find a pointer
    // to the deleted colour map.
    alphaTexture = nullptr;
    delete colorMap;
    delete parameterMap;
}

void CMtlSH4::SetColors(const float first[4], const float second[4]) {
    for (int i = 0; i < 4; ++i) {
        m_Colors[0][i] = first[i];
        m_Colors[1][i] = second[i];
    }
}

void CMtlSH4::GetPositionTransform(float scale[4], float offset[4]) const {
    // Raw positions are 16-bit integers, so a base colour x of 10 maps 32767 to 10 and −32767 to
    // −10 before the offset is added. w is not divided.
    for (int i = 0; i < 3; ++i) scale[i] = color[i] / 32767.0f;
    scale[3] = color[3];
    // The offset floats sit in integer fields of the base, bit for bit; a numeric conversion would
    // destroy them.
    for (int i = 0; i < 4; ++i) offset[i] = std::bit_cast<float>(reserved[i]);
}

std::uint32_t CMtlSH4::RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData*,
                                   std::uint32_t) {
    // Written as a negated comparison so that a NaN opacity is rejected as well.
    if (!(context.opacity > 0.0f) || !context.sceneTargets) return 0;
    return CMtlSH4Handler::GetInstance().Render(*this, view, context);
}

void CMtlSH4::DescribeKind(CDspMaterialDescription& d) {
    d.name = "SH4";
    d.vertexFormat = 0x20008002;
    d.AddTexture("color map [M]", kColorTag);
    d.AddTexture("parameter map", kParameterTag);
    d.AddAlphaTestFlag();
}

// ---- handler ----

CMtlSH4Handler::CMtlSH4Handler()
    : TDspMaterialHandlerSingleton("MtlSH4"),
      vs(MtlSH4ShaderClasses::VS_SH4(), 0),
      ps(MtlSH4ShaderClasses::PS_SH4(), 0) {}

CMtlSH4Handler::~CMtlSH4Handler() = default;

std::uint32_t CMtlSH4Handler::Render(const CMtlSH4& m, CDspView& view, const CDrwRenderContext& context) {
    using namespace MtlSH4Inputs;
    CDspRenderState* rs = DspGetRenderState();
    if (!rs || !context.sceneTargets) return 0;

    DspActivateWithoutFeatures(vs);
    float scale[4], offset[4];
    m.GetPositionTransform(scale, offset);
    DspWriteVertexEntry(vs, V_POSITION_SCALE, scale);
    DspWriteVertexEntry(vs, V_POSITION_OFFSET, offset);

    // Sun and up in object space: the world rows dotted with the world vectors.
    const CMatMatrix43& world = view.GetCamera().GetWorldMatrix();
    const CMatVector3 r[3] = {world.GetRow(0), world.GetRow(1), world.GetRow(2)};
    const float* L = context.objectBlock[0];
    float sun[4], sky[4], value[4];
    // Dotting the world rows with L applies the transposed matrix, which takes a world direction
    // back into object space. Normalising then removes the light vector's length and a uniform
    // scale of the object. The constant goes to w, where the program's dot product meets the
    // texel's constant term.
    NormalizedTimes(sun, r[0].x * L[0] + r[0].y * L[1] + r[0].z * L[2], r[1].x * L[0] + r[1].y * L[1] + r[1].z * L[2],
                    r[2].x * L[0] + r[2].y * L[1] + r[2].z * L[2], kLinearBand, kSunConstant);
    // World up is (0, 1, 0), so each dot product reduces to the row's y.
    NormalizedTimes(sky, r[0].y, r[1].y, r[2].y, kLinearBand, kSkyConstant);

    ps.Activate();
    // One scratch vector serves both colours, so each has to be written to the shader before the
    // next Color3 call overwrites it.
    Color3(value, context.objectBlock[1]);
    DspWritePixelEntry(ps, P_LIGHT_COLOR, value);
    DspWritePixelEntry(ps, P_SUN_RESPONSE, sun);
    Color3(value, context.objectBlock[2]);
    DspWritePixelEntry(ps, P_AMBIENT, value);
    DspWritePixelEntry(ps, P_SKY_RESPONSE, sky);
    DspWritePixelEntry(ps, P_COLOR_WEIGHTS, m.colorWeights);
    DspBindTextureEntry(ps, P_COLOR_MAP, m.colorMap);
    DspBindTextureEntry(ps, P_PARAMETER_MAP, m.parameterMap);
    DspBindTextureEntry(ps, P_FOG_CUBE, context.sceneTargets->GetFogEnvironmentCube());

    // With blending off, the alpha test alone cuts out the shape: pixels whose output alpha is not
    // above 0 are dropped and leave no depth either.
    rs->SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ZERO, DSP_BLEND_ONE);
    rs->SetAlphaTest(DSP_CMP_GREATER, 0.0f);
    rs->SetCullMode(DSP_CULL_CCW);
    rs->SetDepthTest(DSP_CMP_LESSEQUAL, true);
    rs->SetColorSpace(DSP_COLORSPACE_LINEAR);
    return CMtlSH4::kFormat;
}

/*
 * Links material handlers to their generated shaders. Values and textures go out by map entry:
 * MapEntry turns the entry into a register or sampler slot of the shader's current variant, and
 * the render state receives the write. The rest composes GLSL: shared vertex or pixel text goes in
 * front of a class body, and the joined source is stored for the life of the process because
 * shader classes keep only a pointer to it. A variant has to be current before values are written,
 * since the map in force decides where they land.
 */
#include "DspMaterialHandlerKit.h"

#include <bit>
#include <deque>

#include "DrwRenderContext.h"
#include "DspBaseMain.h"
#include "DspGeneratedShader.h"
#include "DspRenderState.h"
#include "DspTexture.h"
#include "DspView.h"

namespace {

// The result is −1 for no map, an entry past its end, or a parameter the variant leaves out, so
// callers need a single sign test. An entry of −1 wraps to 0xFFFFFFFF here and fails the size
// test.
std::int32_t MapEntry(const CDspGeneratedShader& shader, std::uint32_t entry) {
    const std::vector<std::int32_t>* map = shader.GetCurrentMap();
    if (!map || entry >= map->size()) return -1;
    return (*map)[entry];
}

}  // namespace

std::uint32_t DspHandlerShaderLevel() {
    const CDspBaseMain* display = DspGetDisplay();
    // Only the low word holds the version: 0xFFFF0300 masks to 0x300 and gives level 2, while
    // 0xFFFF0104 masks to 0x104 and gives level 1.
    return display && (display->GetPixelShaderVersion32() & 0xFFFF) >= 0x200 ? 2u : 1u;
}

void DspWriteVertexEntry(const CDspGeneratedShader& shader, std::uint32_t entry, const float value[4],
                         std::uint32_t count) {
    CDspRenderState* rs = DspGetRenderState();
    const std::int32_t r = MapEntry(shader, entry);
    // Only the first register is looked up; `count` registers are written from there, so `value`
    // must hold 4 × count floats.
    if (rs && r >= 0) rs->SetVertexConstants(static_cast<std::uint32_t>(r), value, count);
}

void DspWritePixelEntry(const CDspGeneratedShader& shader, std::uint32_t entry, const float value[4]) {
    CDspRenderState* rs = DspGetRenderState();
    const std::int32_t r = MapEntry(shader, entry);
    if (rs && r >= 0) rs->SetPixelConstants(static_cast<std::uint32_t>(r), value, 1);
}

void DspBindHandleEntry(const CDspGeneratedShader& shader, std::uint32_t entry, std::int32_t handle) {
    CDspRenderState* rs = DspGetRenderState();
    const std::int32_t slot = MapEntry(shader, entry);
    // The two −1 values differ: a slot of −1 skips the call, while a handle of −1 is still passed
    // on so that the slot ends up without a texture.
    if (rs && slot >= 0) rs->SetTexture(static_cast<std::uint32_t>(slot), handle);
}

void DspBindTextureEntry(const CDspGeneratedShader& shader, std::uint32_t entry, const CDspTexture* texture) {
    DspBindHandleEntry(shader, entry, texture ? texture->GetHandle() : -1);
}

bool DspShadowsOn(const CDrwRenderContext& context) {
    const CDspBaseMain* display = DspGetDisplay();
    // Both bits must be set: features of 8 alone leave 8 after the mask, which is not 12, so
    // shadows stay off.
    return display && (display->GetDisplayParameters().features & 12u) == 12u && context.shadowTexture != nullptr;
}

std::int32_t DspShadowMapQuality() {
    const CDspBaseMain* display = DspGetDisplay();
    return display ? display->GetDisplayParameters().shadowMapQuality : 0;
}

float DspGlowOffsetOr(const CDspView& view, float otherwise) {
    return view.IsGlowEnabled() ? view.GetGlowParameters().offset : otherwise;
}

void DspContextColor(const CDrwRenderContext& context, float out[4]) {
    for (int c = 0; c < 4; ++c) out[c] = context.colorFactor[c] * context.secondFactor;
}

void DspContextInScattering(const CDrwRenderContext& context, float out[4]) {
    // The context holds these floats as raw bit patterns, so 0x3F800000 must become 1.0; a numeric
    // conversion would give about 1.07e9.
    for (int c = 0; c < 4; ++c) out[c] = std::bit_cast<float>(context.inScattering[c]);
}

const std::string& DspVertexShaderCommon() {
    // The text uses vc, LEVEL, NPOINT and the R_ names undeclared, so they must precede it in the
    // final source. A body calls StdTransform before PointAttenuation or ShadowCoordinates,
    // because both read the gQ it sets. Each bone takes three rows: stored byte 5 arrives as
    // 5/255, is rounded back to 5 and selects row R_Bones + 15. Normals use w = 0 to drop the
    // translation. Attenuation at x = 0.5 is 0.25 on level 1 and 0.5 / 16.5, about 0.03, on level
    // 2.
    static const std::string text = R"(
in vec4 iPosition0;
in vec4 iNormal0;
in vec4 iTexCoord0;
in vec4 iTexCoord1;
in vec4 iColor0;
in vec4 iColor1;
in vec4 iBlendWeight0;
in vec4 iBlendIndices0;
out vec4 vT0;
out vec4 vT1;
out vec4 vT2;
out vec4 vT3;
out vec4 vT4;
out vec4 vT5;
out vec4 vT6;
out vec4 vT7;
out vec4 vD0;
out vec4 vD1;

void InitOutputs() {
    vT0 = vec4(0.0); vT1 = vec4(0.0); vT2 = vec4(0.0); vT3 = vec4(0.0);
    vT4 = vec4(0.0); vT5 = vec4(0.0); vT6 = vec4(0.0); vT7 = vec4(0.0);
    vD0 = vec4(0.0); vD1 = vec4(0.0);
}

vec3 SafeNormalize(vec3 v) { float l = dot(v, v); return l > 0.0 ? v * inversesqrt(l) : v; }
vec3 Rows3(int r, vec4 p) { return vec3(dot(vc[r], p), dot(vc[r + 1], p), dot(vc[r + 2], p)); }

// World position Q (w kept) and world normal N of the vertex; the clip position from the view-projection rows.
vec4 gQ;
vec3 gN;
void StdTransform() {
    vec4 p = iPosition0;
    vec3 n = iNormal0.xyz;
#ifdef SKINNED
    // Indices arrive as a colour: byte k of the stored value is component k after the swizzle.
    ivec4 j = ivec4(iBlendIndices0.zyxw * 255.0 + 0.5) * 3 + R_Bones;
    vec3 sp = vec3(0.0);
    vec3 sn = vec3(0.0);
    for (int k = 0; k < 4; ++k) {
        sp += iBlendWeight0[k] * Rows3(j[k], p);
        sn += iBlendWeight0[k] * Rows3(j[k], vec4(n, 0.0));
    }
    p = vec4(sp, p.w);
    n = sn;
#endif
    gQ = vec4(Rows3(0, p), p.w);
    vec3 wn = Rows3(0, vec4(n, 0.0));
#ifdef SKINNED
    gN = dot(wn, wn) > 0.0 ? normalize(wn) : wn;
#else
    gN = wn * vc[8].x;
#endif
    gl_Position = vec4(dot(vc[3], gQ), dot(vc[4], gQ), dot(vc[5], gQ), dot(vc[6], gQ));
}

#ifdef R_Ambient
vec3 Hemisphere(float y) { return vc[R_Ambient].rgb + y * vc[R_Ambient + 1].rgb; }
#endif
#ifdef R_Directional
vec3 DirectionalDirection() { return vc[R_Directional].xyz; }
vec3 DirectionalTerm(vec3 n) { return max(0.0, dot(n, vc[R_Directional].xyz)) * vc[R_Directional + 1].rgb; }
#endif
#if defined(R_PointLights) && NPOINT > 0
// Attenuation of point light j at Q and the unit direction towards it.
float PointAttenuation(int j, out vec3 dir) {
    vec4 light = vc[R_PointLights + 2 * j];
    vec3 d = light.xyz - gQ.xyz;
    float x = dot(d, d) * light.w;
#if LEVEL == 1
    float a = max(0.0, 1.0 - x);
    a *= a;
#else
    float a = max(0.0, 1.0 - x) / (1.0 + 31.0 * x);
#endif
    float len = length(d);
    dir = len > 0.0 ? d / len : vec3(0.0);
    return a;
}
vec3 PointColor(int j) { return vc[R_PointLights + 2 * j + 1].rgb; }
#endif
#ifdef R_ShadowRow0
// The four shadow-matrix rows applied to Q.
vec4 ShadowCoordinates() {
    return vec4(dot(vc[R_ShadowRow0], gQ), dot(vc[R_ShadowRow1], gQ), dot(vc[R_ShadowRow2], gQ),
                dot(vc[R_ShadowRow3], gQ));
}
#endif
)";
    return text;
}

namespace {
// Where a shadow-map receiver reads the map: its shadow coordinates' (x, y) / w. Points beyond the warped
// projection's pole (w 0 or below) lie outside the map and read its lit border instead of a division by zero.
constexpr const char* kDspShadowMapPoint =
    "vec2 ShadowMapPoint(vec4 t) { return t.xy / max(t.w, 1.0e-6); }\n";
}  // namespace

const std::string& DspPixelShaderCommon() {
    // Tex compares stage numbers because GLSL cannot pick a sampler through an ordinary variable;
    // any stage other than 0 to 2 reads s3. GlowAlpha returns `a` unchanged unless both glow
    // registers are defined.
    static const std::string text = R"(
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
uniform sampler2D s3;
in vec4 vT0;
in vec4 vT1;
in vec4 vT2;
in vec4 vT3;
in vec4 vT4;
in vec4 vT5;
in vec4 vT6;
in vec4 vT7;
in vec4 vD0;
in vec4 vD1;

vec4 Tex(int stage, vec2 uv) {
    if (stage == 0) return texture(s0, uv);
    if (stage == 1) return texture(s1, uv);
    if (stage == 2) return texture(s2, uv);
    return texture(s3, uv);
}

vec3 SafeNormalize(vec3 v) { float l = dot(v, v); return l > 0.0 ? v * inversesqrt(l) : v; }

float GlowAlpha(vec3 rgb, float a) {
#if defined(R_Glow0) && defined(R_Glow1)
    return dot(vec4(rgb, 1.0), pc[R_Glow0] * a + pc[R_Glow1]);
#else
    return a;
#endif
}
)" + std::string(kDspShadowMapPoint);
    return text;
}

// This prologue declares the same inputs, samplers and Tex as DspPixelShaderCommon, so one source
// can hold only one of the two; DspPixelClass already prepends the other.
std::string DspStagePixelPrologue(int stageCount) {
    std::string text = "\nin vec4 vT0;\nin vec4 vT1;\nin vec4 vT2;\nin vec4 vT3;\nin vec4 vT4;\nin vec4 vT5;\n"
                       "in vec4 vT6;\nin vec4 vT7;\nin vec4 vD0;\nin vec4 vD1;\n";
    for (int k = 0; k < stageCount; ++k) {
        const std::string n = std::to_string(k);
        // The preprocessor settles each stage's kind per variant. With R_SkyCube at 2, only stage
        // 2 defines CUBE2, so s2 becomes a samplerCube while the other stages keep their own kind.
        text += "#ifdef R_SkyCube\n#if R_SkyCube == " + n + "\n#define CUBE" + n + "\n#endif\n#endif\n";
        text += "#ifdef R_Volume\n#if R_Volume == " + n + "\n#define VOLUME" + n + "\n#endif\n#endif\n";
        text += "#if defined(CUBE" + n + ")\nuniform samplerCube s" + n + ";\n#elif defined(VOLUME" + n +
                ")\nuniform sampler3D s" + n + ";\n#else\nuniform sampler2D s" + n + ";\n#endif\n";
    }
    text += "vec4 Tex(int stage, vec2 uv) {\n";
    for (int k = 0; k < stageCount; ++k) {
        const std::string n = std::to_string(k);
        // Cube and volume stages are left out of Tex because their samplers do not accept a vec2
        // coordinate; asking Tex for such a stage falls through to zero.
        text += "#if !defined(CUBE" + n + ") && !defined(VOLUME" + n + ")\n    if (stage == " + n +
                ") return texture(s" + n + ", uv);\n#endif\n";
    }
    text += "    return vec4(0.0);\n}\n";
    text += kDspShadowMapPoint;
    // Sky and Volume keep just the return line of their own stage, so a placed R_SkyCube or
    // R_Volume must lie below stageCount or the function is left without a return.
    text += "#ifdef R_SkyCube\nvec4 Sky(vec3 direction) {\n";
    for (int k = 0; k < stageCount; ++k) {
        const std::string n = std::to_string(k);
        text += "#ifdef CUBE" + n + "\n    return texture(s" + n + ", direction);\n#endif\n";
    }
    text += "}\n#endif\n#ifdef R_Volume\nvec4 Volume(vec3 uvw) {\n";
    for (int k = 0; k < stageCount; ++k) {
        const std::string n = std::to_string(k);
        text += "#ifdef VOLUME" + n + "\n    return texture(s" + n + ", uvw);\n#endif\n";
    }
    return text + "}\n#endif\n";
}

const char* DspKeepShaderSource(std::string source) {
    // A deque leaves its elements in place on push_back, so earlier pointers stay valid; a growing
    // vector would move the strings and break those to short ones. Nothing is removed, so compose
    // a source once per class and not per draw.
    static std::deque<std::string> sources;
    sources.push_back(std::move(source));
    return sources.back().c_str();
}

void DspActivateWithoutFeatures(CDspGeneratedVertexShader& shader) {
    // One default-built context serves every call, and key 0 asks for no features.
    static const CDrwRenderContext plain;
    shader.Activate(plain, 0);
}

SDspShaderClass DspVertexClass(const std::string& body, std::vector<std::string> parameters,
                               std::vector<SDspShaderVariant> variants, std::int32_t skinningEntry) {
    SDspShaderClass c;
    // The common text must come first, since the body calls its functions and GLSL needs them
    // declared before use.
    c.source = DspKeepShaderSource(DspVertexShaderCommon() + body);
    c.parameters = std::move(parameters);
    c.variants = std::move(variants);
    c.skinningEntry = skinningEntry;
    return c;
}

SDspShaderClass DspPixelClass(const std::string& body, std::vector<std::string> parameters,
                              std::vector<SDspShaderVariant> variants) {
    // The skinning entry keeps its default here, as bones concern only the vertex stage.
    SDspShaderClass c;
    c.source = DspKeepShaderSource(DspPixelShaderCommon() + body);
    c.parameters = std::move(parameters);
    c.variants = std::move(variants);
    return c;
}

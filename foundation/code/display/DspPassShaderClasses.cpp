/*
 * Describes the shaders of the debug, shadow map, avatar and flat shade passes as data: a body,
 * the names of its parameters and, per variant, a register map in the order of those names. The R_
 * names in a body stand for the registers of the listed parameters. The macro near the end turns
 * each description into an accessor that builds its object on the first call.
 */
#include "DspPassShaderClasses.h"

#include "DspMaterialHandlerKit.h"

namespace {

using DspShaderMap::_;

// Pixel versions 1.1, 1.4 and 2.0 without a map, or with the same map in each.
std::vector<SDspShaderVariant> PixelVersions(std::vector<std::int32_t> map = {}) {
    return {{0, 0x101, map}, {0, 0x104, map}, {0, 0x200, map}};
}

// Plain and skinned vertex variants at 1.1 and 2.0; `perVariant` maps after the skinning register.
std::vector<SDspShaderVariant> DebugVertexVariants(bool colour) {
    // Pass true when the body reads vc[R_Color]. Plain variants have no register for Bones (_) and
    // put Color at 10; skinned ones start Bones at 10 and move Color to 85.
    if (colour) return {{0, 0x101, {_, 10, 0}}, {0, 0x200, {_, 10, 0}}, {1, 0x101, {10, 85, 0}}, {1, 0x200, {10, 85, 0}}};
    return {{0, 0x101, {_, 0}}, {0, 0x200, {_, 0}}, {1, 0x101, {10, 0}}, {1, 0x200, {10, 0}}};
}

SDspShaderClass PassPixel(const char* body, std::vector<std::string> parameters,
                          std::vector<SDspShaderVariant> variants) {
    return DspPixelClass(body, std::move(parameters), std::move(variants));
}

// Every vertex class of the passes has its bone matrices in map entry 0.
SDspShaderClass PassVertex(const std::string& body, std::vector<std::string> parameters,
                           std::vector<SDspShaderVariant> variants) {
    // "Bones" must therefore stay the first name in the parameter list of a vertex class.
    return DspVertexClass(body, std::move(parameters), std::move(variants), 0);
}

const char* const kPixelDiffuse = R"(
vec4 PixelMain() { return vD0; }
)";

// Shows u as red and v as blue: (0.25, 0.75) gives (0.25, 0, 0.75).
const char* const kPixelUV = R"(
vec4 PixelMain() { return vec4(vT0.x, 0.0, vT0.y, 1.0); }
)";

const char* const kVertexDebugStandard = R"(
void VertexMain() {
    InitOutputs();
    StdTransform();
    vD0 = vc[R_Color];
}
)";

const char* const kVertexDebugUV = R"(
void VertexMain() {
    InitOutputs();
    StdTransform();
    vD0 = vc[R_Color];
    vT0 = vec4(iTexCoord0.xy, 0.0, 0.0);
}
)";

// The colour comes from the vertex stream, not from a register, so its class lists only Bones.
const char* const kVertexDebugNormals = R"(
void VertexMain() {
    InitOutputs();
    StdTransform();
    vD0 = iColor0;
}
)";

const char* const kVertexDebugPixelNormals = R"(
void VertexMain() {
    InitOutputs();
    StdTransform();
    vD0 = vec4((gN + 1.0) * 0.5, 1.0);
    vT0 = vec4(iTexCoord0.xy, 0.0, 0.0);
}
)";

// The swizzle puts the third index in red and the first in blue; the factor brings a component of
// 25/255 to 1.0.
const char* const kVertexDebugBoneIndices = R"(
void VertexMain() {
    InitOutputs();
    StdTransform();
    vD0 = iBlendIndices0.zyxw * 10.2;
    vT0 = vec4(iTexCoord0.xy, 0.0, 0.0);
}
)";

const char* const kVertexDebugBoneWeights = R"(
void VertexMain() {
    InitOutputs();
    StdTransform();
    vD0 = iBlendWeight0;
    vT0 = vec4(iTexCoord0.xy, 0.0, 0.0);
}
)";

// Light-space depth plus a slope-dependent bias in the third texture coordinate; MASK passes (u, v) on.
const char* const kVertexShadowmap = R"(
void VertexMain() {
    InitOutputs();
    StdTransform();
    float c = dot(gN, vc[R_LightDirection].xyz);
    vec4 b = vc[R_Bias];
    float bias = b.x + b.y * sqrt(max(0.0, 1.0 - c * c)) / (abs(c) + 0.0625);
    float depth = dot(vec4(gQ.xyz, 1.0), vc[R_DepthRow]);
#ifdef MASK
    vT0 = vec4(iTexCoord0.xy, depth + bias, 1.0);
#else
    vT0 = vec4(0.0, 0.0, depth + bias, 1.0);
#endif
}
)";

// The alpha test is compiled in only when the class lists AlphaTexture, and it needs the MASK
// vertex body for its texture coordinates; alpha equal to the reference is kept. vT0.z already
// includes the bias: b.x alone where the normal is parallel to the light, b.x + 16 * b.y where it
// is perpendicular (1 / 0.0625 = 16).
const char* const kPixelShadowmap = R"(
vec4 PixelMain() {
#ifdef R_AlphaTexture
    if (Tex(R_AlphaTexture, vT0.xy).a - pc[R_AlphaRef].x < 0.0) discard;
#endif
    return vec4(vT0.z);
}
)";

// The view-space normal through the world-view registers, mapped to a colour by the four mapping registers.
const char* const kVertexAvatarShade = R"(
void VertexMain() {
    InitOutputs();
    StdTransform();
    vec4 n = vec4(SafeNormalize(iNormal0.xyz), 1.0);
    vec4 q = vec4(dot(vc[R_WorldView], n), dot(vc[R_WorldView + 1], n), dot(vc[R_WorldView + 2], n), 1.0);
    vT0 = vec4(dot(vc[R_NormalMap], q), dot(vc[R_NormalMap + 1], q), dot(vc[R_NormalMap + 2], q),
               dot(vc[R_NormalMap + 3], q));
    vD0 = vc[R_Color];
}
)";

const char* const kPixelTexCoord = R"(
vec4 PixelMain() { return vT0; }
)";

const char* const kVertexFlatshade = R"(
void VertexMain() {
    InitOutputs();
    StdTransform();
    vD0 = vc[R_Color];
    vT0 = vec4(iTexCoord0.xy, 0.0, 0.0);
}
)";

// Colour is multiplied by the texture's alpha, which is also the output alpha: (1, 0.5, 0) at
// alpha 0.5 gives (0.5, 0.25, 0, 0.5).
const char* const kPixelFlatshadeMask = R"(
vec4 PixelMain() {
    vec4 t = Tex(R_AlphaTexture, vT0.xy);
    return vec4(vD0.rgb * t.a, t.a);
}
)";

}  // namespace

namespace DspPassShaderClasses {
// Variadic because the commas inside the braced lists split the description into several macro
// arguments; __VA_ARGS__ joins them again.
#define DSP_CLASS(name, ...)                             \
    const SDspShaderClass& name() {                      \
        static const SDspShaderClass c = __VA_ARGS__;    \
        return c;                                        \
    }

// Parameters wider than one register need room in the maps. In VS_Avatar_Shade the plain variant
// has NormalMap at 10 to 13, WorldView at 14 to 16 and Color at 17; the skinned one shifts them
// all by 75, to 85, 89 and 92.
DSP_CLASS(PS_DebugStandard, PassPixel(kPixelDiffuse, {}, PixelVersions()))
DSP_CLASS(PS_DebugUV, PassPixel(kPixelUV, {}, PixelVersions()))
DSP_CLASS(VS_DebugStandard, PassVertex(kVertexDebugStandard, {"Bones", "Color"}, DebugVertexVariants(true)))
DSP_CLASS(VS_DebugUV, PassVertex(kVertexDebugUV, {"Bones", "Color"}, DebugVertexVariants(true)))
DSP_CLASS(VS_DebugNormals, PassVertex(kVertexDebugNormals, {"Bones"}, DebugVertexVariants(false)))
DSP_CLASS(VS_DebugPixelNormals, PassVertex(kVertexDebugPixelNormals, {"Bones"}, DebugVertexVariants(false)))
DSP_CLASS(VS_DebugBoneIndices, PassVertex(kVertexDebugBoneIndices, {"Bones"}, DebugVertexVariants(false)))
DSP_CLASS(VS_DebugBoneWeights, PassVertex(kVertexDebugBoneWeights, {"Bones"}, DebugVertexVariants(false)))
DSP_CLASS(PS_StdRenderToShadowmap, PassPixel(kPixelShadowmap, {}, {{0, 0x200, {}}}))
DSP_CLASS(PS_StdRenderToShadowmap_Mask,
          PassPixel(kPixelShadowmap, {"AlphaRef", "AlphaTexture"}, {{0, 0x200, {2, 0}}}))
DSP_CLASS(VS_StdRenderToShadowmap,
          PassVertex(kVertexShadowmap, {"Bones", "Bias", "LightDirection", "DepthRow"},
                     {{0, 0x200, {_, 11, 12, 10, 0}}, {1, 0x200, {10, 86, 87, 85, 0}}}))
DSP_CLASS(VS_StdRenderToShadowmap_Mask,
          PassVertex(std::string("#define MASK\n") + kVertexShadowmap,
                     {"Bones", "Bias", "LightDirection", "DepthRow"},
                     {{0, 0x200, {_, 11, 12, 10, 0}}, {1, 0x200, {10, 86, 87, 85, 0}}}))
DSP_CLASS(PS_Avatar_Shade, PassPixel(kPixelTexCoord, {}, {{0, 0x200, {}}}))
DSP_CLASS(VS_Avatar_Shade, PassVertex(kVertexAvatarShade, {"Bones", "NormalMap", "WorldView", "Color"},
                                      {{0, 0x200, {_, 10, 14, 17, 0}}, {1, 0x200, {10, 85, 89, 92, 0}}}))
DSP_CLASS(PS_Flatshade, PassPixel(kPixelDiffuse, {}, PixelVersions()))
DSP_CLASS(PS_Flatshade_Mask, PassPixel(kPixelFlatshadeMask, {"AlphaTexture"}, PixelVersions({0})))
DSP_CLASS(VS_Flatshade, PassVertex(kVertexFlatshade, {"Bones", "Color"}, DebugVertexVariants(true)))

#undef DSP_CLASS
}  // namespace DspPassShaderClasses

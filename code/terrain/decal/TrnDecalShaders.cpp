/*
 * Holds the GLSL of the terrain decals and describes it as shader classes: a source, the parameter
 * names it reads and, for each variant, a map from those names to registers. Static decals are lit
 * from a light map, two blended shadow textures and, in two of the classes, a shadow map; dynamic
 * ones draw a scaled and offset texture over heights read from constants. Each accessor builds its
 * class once, on the first call, and the two handlers construct their shader sets from these
 * classes. Names and maps are matched by position alone, so both must change together with the R_
 * names in the GLSL.
 */
#include "TrnDecalShaders.h"

#include <string>
#include <vector>

#include "DspMaterialHandlerKit.h"
#include "TrnShaderClasses.h"

namespace {

// Static decal vertex: column and row (short2), the normal's x and z (texture set 0), the height (scalar set 4).
const char* const kVertexStatic = R"(
in vec4 iTexCoord4;

void VertexMain() {
    InitOutputs();
    vec2 cell = iPosition0.xy;
    vec4 Q = vec4(cell.x * vc[R_GridScale].x + vc[R_GridOffset].x, iTexCoord4.x,
                  cell.y * vc[R_GridScale].y + vc[R_GridOffset].y, 1.0);
    gl_Position = vec4(dot(vc[3], Q), dot(vc[4], Q), dot(vc[5], Q), dot(vc[6], Q));
    vec2 nxz = iTexCoord0.xy;
    vec3 n = vec3(nxz.x, sqrt(max(1.0 - dot(nxz, nxz), 0.0)), nxz.y);
    vD0 = vec4(n * 0.5 + 0.5, 1.0);
    vT0 = vec4(dot(Q, vc[R_URow]), dot(Q, vc[R_VRow]), 0.0, 1.0);
    vT1 = vec4(cell * vc[R_LightMapScale].xy + vc[R_LightMapOffset].xy, 0.0, 1.0);
    vT2 = vec4(dot(Q, vc[R_PreviousColumn0]), dot(Q, vc[R_PreviousColumn1]), 0.0, 1.0);
    vT3 = vec4(dot(Q, vc[R_CurrentColumn0]), dot(Q, vc[R_CurrentColumn1]), 0.0, 1.0);
#if LEVEL == 2
#ifdef R_ShadowRow0
    vT4 = vec4(dot(Q, vc[R_ShadowRow0]), dot(Q, vc[R_ShadowRow1]), dot(Q, vc[R_ShadowRow2]), dot(Q, vc[R_ShadowRow3]));
#endif
    vT5 = vec4(SafeNormalize(vc[7].xyz - Q.xyz) + vc[R_LightDirection].xyz, 0.0);
#endif
}
)";

// SHADOW 0 none, 1 one shadow-map tap, 2 the mean of the first eight irregular taps around the projected
// point vT4.xy / vT4.w. The map holds the casters' depth as the depth row gives it, undivided: so is the
// compared z.
const char* const kShadowMapFactor = R"(
float ShadowMapFactor() {
#if SHADOW == 1
    vec2 p = ShadowMapPoint(vT4);
    return vT4.z < Tex(R_ShadowMap, p).r ? 1.0 : 0.0;
#elif SHADOW == 2
    vec2 p = ShadowMapPoint(vT4);
    float lit = 0.0;
    for (int i = 0; i < 8; ++i) lit += vT4.z < Tex(R_ShadowMap, p + kOffsets[i]).r ? 1.0 : 0.0;
    return lit / 8.0;
#else
    return 1.0;
#endif
}
)";

// The terrain shadow s runs from the previous texture's alpha to the current one's blue: 0.2 and
// 0.8 at blend 0.5 give 0.5. It scales only the direct light, not the ambient or light map terms.
// LEVEL 2 multiplies its colour by the squared decal alpha, so alpha 0.5 leaves a quarter of the
// colour, and the blend must not apply source alpha again. The other branch leaves the decal alpha
// out of the colour and relies on source alpha blending.
const char* const kPixelStatic = R"(
vec4 PixelMain() {
    vec4 D = Tex(R_Decal, vT0.xy);
    vec4 T = Tex(R_LightMap, vT1.xy);
    float previous = Tex(R_ShadowPrevious, vT2.xy).a;
    float s = previous + Sat(pc[R_ShadowBlend].w) * (Tex(R_ShadowCurrent, vT3.xy).b - previous);
    s *= ShadowMapFactor();
    vec3 N = SafeNormalize(2.0 * vD0.rgb - 1.0);
    vec4 L = pc[R_LightDirection];
    vec3 C = pc[R_LightColor].rgb;
    vec3 A = pc[R_Ambient].rgb;
#if LEVEL == 2
    vec4 G = Tex(R_Gloss, vT0.xy);
    vec3 H = SafeNormalize(vT5.xyz);
    vec3 l = s * C;
    vec3 specular = l * pow(Sat(dot(N, H)), 16.0);
    vec3 a = G.a * A;
    vec4 T2 = T * T;
    vec3 diffuseLight = l * Sat(dot(N, L.xyz)) + a + 9.0 * T2.rgb;
    vec3 specularLight = 8.5 * specular + a + 9.0 * T2.rgb;
    vec3 color = D.rgb * diffuseLight + G.rgb * specularLight;
    float alpha = D.a * L.w;
    color = color * pc[R_FogScale].rgb + pc[R_FogOffset].rgb;
    color *= T2.a * alpha * alpha;
    return vec4(color, alpha);
#else
    vec3 color = Sat(dot(N, L.xyz)) * s * C + A + T.rgb;
    color = 2.0 * D.rgb * color;
    color = Sat(color * pc[R_FogScale].rgb + pc[R_FogOffset].rgb) * T.a;
    return vec4(color, D.a * L.w);
#endif
}
)";

// Dynamic decal vertex: column, row, height register and component of one of the 256 heights.
const char* const kVertexDynamic = R"(
void VertexMain() {
    InitOutputs();
    vec4 v = iPosition0;
    float h = vc[R_Heights + int(v.z + 0.5)][int(v.w + 0.5)];
    vec4 cell = vc[R_CellSize];
    vec4 origin = vc[R_GridOrigin];
    vec4 Q = vec4((v.x + origin.x) * cell.x, h, (v.y + origin.y) * cell.y, 1.0);
    gl_Position = vec4(dot(vc[3], Q), dot(vc[4], Q), dot(vc[5], Q), dot(vc[6], Q));
    vT0 = vec4(dot(Q, vc[R_URow]), dot(Q, vc[R_VRow]), 0.0, 1.0);
}
)";

// MODE selects what the texture sample t, the colour c and the scale P and offset Q make.
const char* const kPixelDynamic = R"(
vec4 PixelMain() {
    vec4 t = Tex(R_Texture, vT0.xy);
    vec4 c = pc[R_Color];
    vec4 P = pc[R_Scale];
    vec4 Q = pc[R_Offset];
#if MODE == 0
    return t * c * P + Q;
#elif MODE == 1
    vec4 r = t * c * P + Q;
    return vec4(r.rgb * r.a, r.a);
#elif MODE == 2
    vec4 r = t * c;
    r.rgb *= r.a;
    return r * P + Q;
#elif MODE == 3
    vec4 r = t * c;
    return (r * P + Q) * r.a;
#elif MODE == 4
    vec4 r = t * c;
    return (r * P + Q) * r.a + (1.0 - r.a);
#elif MODE == 5
    return (t.a * c) * P + Q;
#else
    return (t.b * c) * P + Q;
#endif
}
)";

// The order is the contract with both maps below: entry i of a map places name i, and one more
// entry follows the 15 names. A name inserted here needs an entry at the same position in each
// map.
const std::vector<std::string> kStaticVertexNames = {
    "LightDirection",  "GridScale",      "GridOffset",     "LightMapScale", "LightMapOffset",
    "PreviousColumn0", "PreviousColumn1", "CurrentColumn0", "CurrentColumn1", "URow",
    "VRow",            "ShadowRow0",     "ShadowRow1",     "ShadowRow2",    "ShadowRow3"};
// Registers 0-8 hold the shared transform rows and the eye; the last entry is the light count.
const std::vector<std::int32_t> kStaticVertexMap1 = {-1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, -1, -1, -1, -1, 0};
// LightDirection takes register 10 here, so GridScale to VRow each sit one register higher than in
// the first map, and the shadow rows follow in 21 to 24.
const std::vector<std::int32_t> kStaticVertexMap2 = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 0};

// Six constants, then the textures, whose numbers start again at 0 because samplers are counted
// apart from constants. ShadowMap must stay last, since StaticPixel drops it by position.
const std::vector<std::string> kStaticPixelNames = {"LightDirection", "FogScale",   "FogOffset",      "ShadowBlend",
                                                    "LightColor",     "Ambient",    "Decal",          "LightMap",
                                                    "ShadowPrevious", "ShadowCurrent", "Gloss",       "ShadowMap"};
// Gloss has no sampler here, as only the LEVEL 2 branch reads it.
const std::vector<std::int32_t> kStaticPixelMap1 = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, -1};
const std::vector<std::int32_t> kStaticPixelMap2 = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4};
// The only pixel map with a twelfth entry: ShadowMap on sampler 5.
const std::vector<std::int32_t> kStaticShadowMap = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5};

// Heights maps to the first register of a range, 14 to 77, so no other parameter may be placed
// there. A vertex with z 2 and w 3 reads component 3 of register 16.
const std::vector<std::string> kDynamicVertexNames = {"CellSize", "GridOrigin", "URow", "VRow", "Heights"};
// Heights take the 64 registers from 14 on.
const std::vector<std::int32_t> kDynamicVertexMap = {10, 11, 12, 13, 14, 0};
const std::vector<std::string> kDynamicPixelNames = {"Color", "Scale", "Offset", "Texture"};
const std::vector<std::int32_t> kDynamicPixelMap = {0, 1, 2, 0};

// Builds one static pixel class; `shadow` becomes the SHADOW value that selects the body of
// ShadowMapFactor().
SDspShaderClass StaticPixel(int shadow, std::vector<SDspShaderVariant> variants) {
    SDspShaderClass c;
    // SHADOW must be defined ahead of the code that tests it, and ShadowMapFactor() must precede
    // PixelMain(), which calls it, as GLSL needs a function declared before use.
    c.source = DspKeepShaderSource("#define SHADOW " + std::to_string(shadow) + "\n" +
                                   TrnShaderClasses::PixelShaderCommon() + kShadowMapFactor + kPixelStatic);
    c.parameters = kStaticPixelNames;
    // Without a shadow map its name goes too, leaving 11 names for the 11 entries of the two plain
    // maps.
    if (shadow == 0) c.parameters.pop_back();
    c.variants = std::move(variants);
    return c;
}

// The modes differ in source only and share names and registers. A mode outside 0 to 5 compiles as
// the last branch, the one that reads the texture's blue.
SDspShaderClass DynamicPixel(int mode) {
    SDspShaderClass c;
    c.source = DspKeepShaderSource("#define MODE " + std::to_string(mode) + "\n" + DspPixelShaderCommon() + kPixelDynamic);
    c.parameters = kDynamicPixelNames;
    c.variants = {{0, 0x101, kDynamicPixelMap}};
    return c;
}

}  // namespace

namespace TrnDecalShaderClasses {

// The class is copied from the tables above when first asked for, so the first call must come
// after this file's globals are initialised, not from another file's static initialiser.
const SDspShaderClass& VS_TerrainDecal() {
    static const SDspShaderClass c =
        DspVertexClass(kVertexStatic, kStaticVertexNames, {{0, 0x101, kStaticVertexMap1}, {0, 0x200, kStaticVertexMap2}}, -1);
    return c;
}
const SDspShaderClass& PS_TerrainDecal() {
    static const SDspShaderClass c =
        StaticPixel(0, {{0, 0x101, kStaticPixelMap1}, {0, 0x104, kStaticPixelMap1}, {0, 0x200, kStaticPixelMap2}});
    return c;
}
// Only a 0x200 variant, as the test reads vT4, which the static vertex shader computes only at
// LEVEL 2.
const SDspShaderClass& PS_TerrainDecal_Shadowmap_1x1() {
    static const SDspShaderClass c = StaticPixel(1, {{0, 0x200, kStaticShadowMap}});
    return c;
}
const SDspShaderClass& PS_TerrainDecal_Shadowmap_12irregular() {
    static const SDspShaderClass c = StaticPixel(2, {{0, 0x200, kStaticShadowMap}});
    return c;
}
const SDspShaderClass& VS_TerrainDecalDynamic() {
    static const SDspShaderClass c =
        DspVertexClass(kVertexDynamic, kDynamicVertexNames, {{0, 0x101, kDynamicVertexMap}, {0, 0x200, kDynamicVertexMap}}, -1);
    return c;
}
// Each expansion has its own static, so each mode keeps a separate class.
#define TRN_DECAL_PIXEL(name, mode)                           \
    const SDspShaderClass& name() {                           \
        static const SDspShaderClass c = DynamicPixel(mode); \
        return c;                                             \
    }
// The numbers must match the MODE branches in kPixelDynamic. With texture times colour at 0.5 in
// every channel, scale 1 and offset 0, mode 0 returns colour 0.5 and alpha 0.5; modes 1 and 2
// return 0.25 and 0.5, differing in whether scale and offset come before or after the alpha
// product; mode 3 returns 0.25 in both, and mode 4 adds the remaining 0.5 for 0.75. Modes 5 and 6
// tint the texture's alpha or blue alone.
TRN_DECAL_PIXEL(PS_TDD, 0)
TRN_DECAL_PIXEL(PS_TDDP, 1)
TRN_DECAL_PIXEL(PS_TDDPPF, 2)
TRN_DECAL_PIXEL(PS_TDDPPA, 3)
TRN_DECAL_PIXEL(PS_TDDIP, 4)
TRN_DECAL_PIXEL(PS_TDDSA, 5)
TRN_DECAL_PIXEL(PS_TDDSB, 6)
#undef TRN_DECAL_PIXEL

const char* ShadowMapFactorGlsl() { return kShadowMapFactor; }

}  // namespace TrnDecalShaderClasses

// Only the success of the lookup counts; the description and map it fills in are dropped.
bool TrnDecalHasVariant(const CDspGeneratedShader& shader, std::uint32_t key) {
    SDspShaderVariantDesc desc;
    const std::vector<std::int32_t>* map = nullptr;
    return shader.GetBestVariant(key, desc, map);
}

// A handler created again reuses the same class descriptions, since each accessor returns its one
// static object.
CTrnDecalMaterialHandler::CTrnDecalMaterialHandler()
    : TDspMaterialHandlerSingleton("TrnDecal"),
      vsTerrainDecal(TrnDecalShaderClasses::VS_TerrainDecal(), 0),
      psTerrainDecal(TrnDecalShaderClasses::PS_TerrainDecal(), 0),
      psShadowmap1x1(TrnDecalShaderClasses::PS_TerrainDecal_Shadowmap_1x1(), 0),
      psShadowmap12Irregular(TrnDecalShaderClasses::PS_TerrainDecal_Shadowmap_12irregular(), 0) {}

CTrnDecalMaterialHandler::~CTrnDecalMaterialHandler() = default;

CTrnDecalDynamicMaterialHandler::CTrnDecalDynamicMaterialHandler()
    : TDspMaterialHandlerSingleton("TrnDecalDynamic"),
      vsTerrainDecalDynamic(TrnDecalShaderClasses::VS_TerrainDecalDynamic(), 0),
      psTDD(TrnDecalShaderClasses::PS_TDD(), 0),
      psTDDP(TrnDecalShaderClasses::PS_TDDP(), 0),
      psTDDPPF(TrnDecalShaderClasses::PS_TDDPPF(), 0),
      psTDDPPA(TrnDecalShaderClasses::PS_TDDPPA(), 0),
      psTDDIP(TrnDecalShaderClasses::PS_TDDIP(), 0),
      psTDDSA(TrnDecalShaderClasses::PS_TDDSA(), 0),
      psTDDSB(TrnDecalShaderClasses::PS_TDDSB(), 0) {}

CTrnDecalDynamicMaterialHandler::~CTrnDecalDynamicMaterialHandler() = default;

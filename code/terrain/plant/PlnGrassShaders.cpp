/*
 * Holds the grass shaders as source text with register maps and builds from them the shader
 * classes that the grass material handler wraps. The vertex source turns each vertex into a corner
 * of a camera-facing blade, sways the upper edge and passes on coordinates for light and shadow
 * lookups; the pixel source cuts out the blade shape and lights it. One source serves several
 * variants: a map decides where each parameter lives, and the SHADOW define picks the shadow test.
 * Each accessor builds its class on the first call, and the handler's constructor calls them all.
 */
#include "PlnGrassShaders.h"

#include "DspMaterialHandlerKit.h"
#include "TrnShaderClasses.h"

namespace {

// Corner k in blend-weight red (the third byte), the size byte in green, the random byte in blue.
const char* const kVertexGrass = R"(
const float kTwoPi = 6.2831855;
const float kPi = 3.14159265;

void VertexMain() {
    InitOutputs();
    vec4 b = iBlendWeight0;
    float k = floor(b.r * 255.0 + 0.5);
    float h = 2.0 * b.g;
    float q = b.b;
    vec4 wind = vc[R_Wind];
    float phi = q * wind.x;
    phi -= kTwoPi * floor((phi + kPi) / kTwoPi);
    bool upper = k < 1.5;
    vec3 foot = iPosition0.xyz;
    if (upper) foot += vec3(wind.y * sin(phi), 0.0, wind.y * cos(phi));
    vec3 world = Rows3(0, vec4(foot, 1.0));
    float ox = (k < 0.5 || k > 2.5) ? -0.5 : 0.5;
    float oy = upper ? 1.0 : 0.0;
    vec4 size = vc[R_BladeSize];
    vec3 corner = world + ox * size.x * vc[R_CameraRight].xyz + oy * size.y * h * vc[R_CameraUp].xyz;
    vec4 Q = vec4(corner, 1.0);
    gQ = Q;
    gl_Position = vec4(dot(vc[3], Q), dot(vc[4], Q), dot(vc[5], Q), dot(vc[6], Q));

    vT0 = vec4(iNormal0.xy / 32767.0, 0.0, 0.0);
    vT1 = vec4(dot(Q, vc[R_PreviousColumn0]), dot(Q, vc[R_PreviousColumn1]), 0.0, 0.0);
    vT2 = vec4(dot(Q, vc[R_CurrentColumn0]), dot(Q, vc[R_CurrentColumn1]), 0.0, 0.0);
    vT3 = vec4(corner.xz * vc[R_NormalMapMapping].xy + vc[R_NormalMapMapping].zw, 0.0, 0.0);
    vT4 = vec4(corner.xz * vc[R_LightMapMapping].xy + vc[R_LightMapMapping].zw, 0.0, 0.0);
#ifdef R_ShadowRow0
    vT5 = vec4(dot(Q, vc[R_ShadowRow0]), dot(Q, vc[R_ShadowRow1]), dot(Q, vc[R_ShadowRow2]), dot(Q, vc[R_ShadowRow3]));
#endif

    vec3 toEye = vc[7].xyz - corner;
    vec4 fade = vc[R_Fade];
    float alpha = clamp(length(toEye) * fade.x + fade.y, 0.0, 1.0);
    vec3 v = SafeNormalize(toEye) + vec3(fade.z * sin(2.0 * phi));
    vec3 n = SafeNormalize(vec3(v.x, v.y * 0.3, v.z));
    float l = 0.7 - 0.3 * dot(n, vc[R_LightDirection].xyz);
    vT6 = vec4(vc[R_LightColor].rgb * l * l, 0.0);
    vD0 = iColor0;
    vD1 = vec4(iColor1.rgb, alpha);
}
)";

// SHADOW 0 none, 1 one tap, 2 the mean of the twelve irregular taps (kOffsets of the pixel prologue) around
// the projected point t.xy / t.w. The map holds the casters' depth as the depth row gives it, undivided: so
// is t.z.
const char* const kPixelGrass = R"(
float LitFactor(vec4 t) {
#if SHADOW == 1
    return t.z >= Tex(R_ShadowMap, ShadowMapPoint(t)).r ? 0.0 : 1.0;
#elif SHADOW == 2
    vec2 c = ShadowMapPoint(t);
    float lit = 0.0;
    for (int i = 0; i < 12; ++i) lit += t.z >= Tex(R_ShadowMap, c + kOffsets[i]).r ? 0.0 : 1.0;
    return lit / 12.0;
#else
    return 1.0;
#endif
}

vec4 PixelMain() {
    vec4 tex = Tex(R_Blade, vT0.xy);
    if (vD1.a * tex.a < 0.5) discard;
    float s = pc[R_ShadowBlend].x;
    float sun = mix(Tex(R_SunShadow, vT1.xy).a, Tex(R_SunShadow, vT2.xy).b, s);
    vec4 N = Tex(R_NormalMap, vT3.xy);
    float f = sun * Sat(dot(2.0 * N.rgb - 1.0, pc[R_SunDirection].xyz)) * LitFactor(vT5);
    vec4 lm = Tex(R_LightMap, vT4.xy);
    vec3 base = pc[R_Ambient].rgb * N.a + 9.0 * lm.rgb * lm.rgb;
    vec3 ground = vD0.rgb * (base + pc[R_SunColor].rgb * f);
    vec3 blade = vD1.rgb * (base + vT6.rgb * f);
    vec3 rgb = tex.rgb * mix(blade, ground, vD0.a) * lm.a * lm.a;
    return vec4(rgb, dot(vec4(rgb, 1.0), pc[R_AlphaK0] + pc[R_AlphaK1]));
}
)";

// A name is tied to its register only by position: entry i here goes with entry i of both maps
// below, so an insertion or swap must be made in all three. Wind is entry 3, which puts it in
// register 12 with the shadow map and 19 with the plain one.
const std::vector<std::string> kVertexNames = {
    "LightColor",     "LightDirection",  "BladeSize",      "Wind",           "Fade",
    "CameraRight",    "CameraUp",        "PreviousColumn0", "PreviousColumn1", "CurrentColumn0",
    "CurrentColumn1", "NormalMapMapping", "LightMapMapping", "ShadowRow0",     "ShadowRow1",
    "ShadowRow2",     "ShadowRow3"};
// Registers 0-8 hold the shared transform rows, the eye and the normal scale; the last entry is the light count.
const std::vector<std::int32_t> kVertexShadowMap = {9,  10, 11, 12, 13, 14, 15, 16, 17,
                                                    18, 19, 20, 21, 22, 23, 24, 25, 0};
// The -1 entries leave the four shadow rows without a register, to go with the #ifdef R_ShadowRow0
// around vT5 in the source. The rest run downwards from 22 to 10, so no parameter has the same
// register in both maps.
const std::vector<std::int32_t> kVertexPlainMap = {22, 21, 20, 19, 18, 17, 16, 15, 14,
                                                   13, 12, 11, 10, -1, -1, -1, -1, 0};

const std::vector<std::string> kPixelNames = {"SunColor", "SunDirection", "Ambient",   "ShadowBlend", "AlphaK0",
                                              "AlphaK1",  "Blade",        "SunShadow", "LightMap",    "NormalMap",
                                              "ShadowMap"};
// The first six entries number constants and the last five number samplers, so 0 to 4 can occur
// twice without a clash.
const std::vector<std::int32_t> kPixelShadowMap = {0, 1, 2, 3, 4, 5, 0, 1, 2, 4, 3};
// Fits SHADOW 0 only, where LitFactor returns 1.0 without touching R_ShadowMap. The normal map
// stays at sampler 4, so the other bindings match the shadow variants.
const std::vector<std::int32_t> kPixelPlainMap = {0, 1, 2, 3, 4, 5, 0, 1, 2, 4, -1};

// In the source, k 0 and 1 are the upper left and right corners, 2 and 3 the lower right and left.
// Only the upper ones get the wind offset, which keeps the foot planted. The phase is wrapped to
// between -pi and pi before its sine is taken: 7.0 gives floor(10.14 / 6.28) = 1 and becomes
// 0.717. A size byte of 255 doubles the blade height; 128 roughly keeps it.
SDspShaderClass GrassVertex(const std::vector<std::int32_t>& map) {
    return DspVertexClass(kVertexGrass, kVertexNames, {{0, 0x101, map}, {0, 0x200, map}}, -1);
}

SDspShaderClass GrassPixel(int shadow, const std::vector<std::int32_t>& map) {
    SDspShaderClass c;
    // The define must precede kPixelGrass, whose #if lines read it, and so must the common
    // prologue, which supplies kOffsets.
    c.source = DspKeepShaderSource("#define SHADOW " + std::to_string(shadow) + "\n" +
                                   TrnShaderClasses::PixelShaderCommon() + kPixelGrass);
    c.parameters = kPixelNames;
    c.variants = {{0, 0x101, map}, {0, 0x104, map}, {0, 0x200, map}};
    return c;
}

}  // namespace

namespace PlnGrassShaderClasses {

// The static is built from the name and map vectors above, so the first call has to come after
// this file's static initialisation.
const SDspShaderClass& VS_Grass() {
    static const SDspShaderClass c = GrassVertex(kVertexShadowMap);
    return c;
}
const SDspShaderClass& VS_GrassNoShadow() {
    static const SDspShaderClass c = GrassVertex(kVertexPlainMap);
    return c;
}
const SDspShaderClass& PS_Grass() {
    static const SDspShaderClass c = GrassPixel(1, kPixelShadowMap);
    return c;
}
const SDspShaderClass& PS_GrassNoShadow() {
    static const SDspShaderClass c = GrassPixel(0, kPixelPlainMap);
    return c;
}
// Shares the register map of the one-tap class, so both take the same bindings. The result moves
// in steps of a twelfth: 9 lit taps of 12 give 0.75.
const SDspShaderClass& PS_GrassHiShadow() {
    static const SDspShaderClass c = GrassPixel(2, kPixelShadowMap);
    return c;
}

}  // namespace PlnGrassShaderClasses

// The 0 given to each shader is the key its class variants are listed under. The high-quality
// pixel shader has no vertex shader of its own: it needs the projected point in vT5, which vsGrass
// writes.
CPlnGrassMaterialHandler::CPlnGrassMaterialHandler()
    : TDspMaterialHandlerSingleton("DrwGrass"),
      vsGrass(PlnGrassShaderClasses::VS_Grass(), 0),
      psGrass(PlnGrassShaderClasses::PS_Grass(), 0),
      vsGrassNoShadow(PlnGrassShaderClasses::VS_GrassNoShadow(), 0),
      psGrassNoShadow(PlnGrassShaderClasses::PS_GrassNoShadow(), 0),
      psGrassHiShadow(PlnGrassShaderClasses::PS_GrassHiShadow(), 0) {}

CPlnGrassMaterialHandler::~CPlnGrassMaterialHandler() = default;

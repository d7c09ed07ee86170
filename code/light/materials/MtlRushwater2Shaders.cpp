/*
 * Holds the GLSL text of four vertex and two pixel water programs and the tables that tie their
 * constant and texture names to registers. RushVertex joins the shared wave text, the surface
 * model and one body, so the bodies rely on globals that RushSurface fills. The name lists do
 * double duty: they assign registers and, through the R_ symbols tested in the surface text,
 * decide which helper functions a program contains. The MUL and ADD programs form pairs whose
 * Fresnel, foam and transmittance weights have to agree.
 */
#include <string>

#include "DspMaterialHandlerKit.h"
#include "MtlRushwater2.h"
#include "MtlWaterGlsl.h"

// GLSL of the rushing water 2. Every vertex program displaces the mesh by the water's wave model and carries the
// per-vertex water depth (the PSize input). Bump paths: vT0 the wave normal as (x, z, y) with −d', vT1 the view
// direction, vT2 the ripple coordinates, vT3 the reflection coordinates, vT4 the two rushwater coordinate sets,
// vD0/vD1 the lit colour and haze transmittance (ADD) with 1 − colour blue and 1 − colour alpha in their alpha.
// The simple paths feed the water's MUL and ADD pixel programs.

namespace {

// Helpers sit in conditional blocks because a program can only mention constants that its name
// list declares. HazeExtinction must therefore come with HazeCoefficients, LightColor,
// LightDirection and Ambient, and Ripple0Cross with the other ripple vectors and UVScroll. The
// height offset is h² − Time.y, whose slope is 2h·h′; that is why the normal is bent by k = 2h and
// has to change along with the displacement. Negative depth is clamped to 0, which gives a
// transmittance of 1; depth 2 with extinction 0.5 gives 2^−1 = 0.5.
const char* const kSurface = R"(
in vec4 iPSize0;

// The displaced world point (w 1), the wave sum h, the wave-bent world normal, the depth d' below the surface and
// the view direction (camera to point).
vec4 gP;
float gH;
vec3 gWaveNormal;
float gDepth;
vec3 gV;

void RushSurface() {
    StdTransform();
    vec4 C, D;
    WaveTerms(vec4(gQ.xyz, vc[R_Time].x), C, D);
    gH = dot(vc[R_Amplitudes], C);
    // A crest reaches the rest height.
    float e = gH * gH - vc[R_Time].y;
    gP = vec4(gQ.x, gQ.y + e, gQ.z, 1.0);
    // 16-bit normals.
    vec3 n = gN * (1.0 / 32767.0);
    float k = 2.0 * gH;
    gWaveNormal = SafeNormalize(vec3(n.x + k * dot(vc[R_SlopeX], D), n.y, n.z + k * dot(vc[R_SlopeZ], D)));
    gDepth = e + iPSize0.x;
    gl_Position = vec4(dot(vc[3], gP), dot(vc[4], gP), dot(vc[5], gP), dot(vc[6], gP));
    gV = SafeNormalize(gP.xyz - vc[7].xyz);
}

#ifdef R_Extinction
vec3 Transmittance() { return exp2(-max(gDepth, 0.0) * vc[R_Extinction].rgb); }
#endif

#ifdef R_HazeExtinction
vec3 HazeTransmittance() {
    float d = length(gP.xyz - vc[7].xyz);
    vec4 c = vc[R_HazeCoefficients];
    return exp2(-max(c.x + d * (c.y + d * c.z), 0.0) * vc[R_HazeExtinction].rgb);
}
vec3 LitColour(vec3 n) {
    return vc[R_LightColor].rgb * max(dot(n, vc[R_LightDirection].xyz), 0.0) + vc[R_Ambient].rgb;
}
#endif

#ifdef R_Ripple0Cross
void BumpOutputs() {
    vT0 = vec4(gWaveNormal.x, gWaveNormal.z, gWaveNormal.y, -gDepth);
    vT1 = vec4(gV, 0.0);
    vec4 P4 = vec4(gP.xyz, vc[R_Time].x);
    vT2 = vec4(dot(P4, vc[R_Ripple0Cross]), dot(P4, vc[R_Ripple0Along]), dot(P4, vc[R_Ripple1Cross]),
               dot(P4, vc[R_Ripple1Along]));
    vec2 uv = iTexCoord0.xy * (1.0 / 32767.0);
    vec4 scroll = vc[R_UVScroll];
    vT4 = vec4(uv + scroll.xy, uv + scroll.zw);
    vD0 = vec4(0.0, 0.0, 0.0, 1.0 - iColor0.b);
    vD1 = vec4(0.0, 0.0, 0.0, 1.0 - iColor0.a);
}
#endif
)";

// RushSurface has to run before BumpOutputs, which reads the gP, gWaveNormal, gDepth and gV it
// leaves behind.
const char* const kVertexRushMul = R"(
void VertexMain() {
    InitOutputs();
    RushSurface();
    BumpOutputs();
}
)";

// BumpOutputs writes vD0 and vD1 whole, with black rgb, so the colours are set after it and only
// through .rgb; otherwise the foam amounts in the alphas would be lost. vT3 keeps w undivided for
// the pixel program's division: the screen centre, clip x = 0, becomes 0.5·w and then 0.5.
const char* const kVertexRushAdd = R"(
void VertexMain() {
    InitOutputs();
    RushSurface();
    BumpOutputs();
    vD0.rgb = LitColour(gWaveNormal) * vc[R_AlbedoRoot].rgb;
    vD1.rgb = HazeTransmittance();
    vec4 clip = gl_Position;
    vT3 = vec4(clip.x * vc[R_Screen].x + clip.w * 0.5, clip.y * vc[R_Screen].y + clip.w * 0.5, clip.z, clip.w);
}
)";

// Fresnel gets −gV because gV runs from the camera to the point. The rgb carries what the water
// lets through, the alpha what it mirrors.
const char* const kVertexSimpleMul = R"(
void VertexMain() {
    InitOutputs();
    RushSurface();
    vD0 = vec4(Transmittance(), Fresnel(-gV, gWaveNormal));
}
)";

// The water's own colour is weighted by (1 − T)·(1 − F) and the background's share is T·(1 − F);
// vT3 carries the complement of the latter. With T = 0.5 and F = 0.2 the body gets 0.4, the
// background 0.4, and vT3 is 0.6. The max before pow keeps its base from going negative, where
// GLSL leaves the result undefined.
const char* const kVertexSimpleAdd = R"(
void VertexMain() {
    InitOutputs();
    RushSurface();
    vec3 n = gWaveNormal;
    float F = Fresnel(-gV, n);
    vec3 T = Transmittance();
    vec3 R = reflect(gV, n);
    vT0 = vec4(R, 0.0);
    vT1 = vec4(gV, 0.0);
    vD0 = vec4((1.0 - T) * (1.0 - F) * vc[R_AlbedoRoot].rgb * LitColour(n), F);
    // Exponent 128 like the water's vertex highlight.
    float rl = max(0.0, dot(R, vc[R_LightDirection].xyz));
    vT4 = vec4(F * 11.3 * vc[R_LightColor].rgb * pow(rl, 128.0), 0.0);
    vT2 = vec4(HazeTransmittance(), 1.0);
    vT3 = vec4(1.0 - T * (1.0 - F), 1.0);
}
)";

// Foam amounts: W the two rushwater samples, m0 from the vertex colour's blue, m1 from its alpha.
const char* const kPixelFoam = R"(
vec4 gW;
float gM0;
float gM1;
void Foam() {
    gW = Tex(R_RushwaterMap, vT4.xy) + Tex(R_RushwaterMap, vT4.zw);
    float f = gW.a * 0.5 + 1.0;
    gM0 = clamp(f - 2.0 * vD0.a, 0.0, 1.0);
    gM1 = clamp(f - 2.0 * vD1.a, 0.0, 1.0);
}
)";

// Ripples and Foam go first, as the formula uses the gT, gF and foam amounts they leave behind.
// Both amounts follow clamp(W.a / 2 − 1 + 2·v), v being the vertex blue or alpha: W.a = 1 and v =
// 0.5 give 0.5. Mirror and foam together cover k: F = 0.2 and m0 = 0.5 give 1 − 0.8·0.5 = 0.6, so
// at m1 = 1 the result is 0.4·T. The alpha weights sum to 1, which makes alpha a weighted mean of
// the colour.
const char* const kPixelRushMul = R"(
vec4 PixelMain() {
    Ripples(pc[R_RippleMix], pc[R_Extinction].rgb);
    Foam();
    float k = 1.0 - (1.0 - gF) * (1.0 - gM0);
    vec3 c = gT * (1.0 - gM1 * k);
    return vec4(c, dot(c, vec3(0.375, 0.375, 0.25)));
}
)";

// The planar reflection is looked up at the projected point, shifted by the ripple normal's tilt
// from straight up along the camera axes, and replaces the cube by its alpha times
// extinctionReflection.w. Here k is (1 − F)·(1 − m0), the complement of the k in the MUL program;
// at m1 = 1 that program outputs T·k, so the fog is weighted by 1 − T·k. Changing one formula
// means changing the other. The final factor m1 makes the added light vanish where the foam term
// from the vertex alpha is 0.
const char* const kPixelRushAdd = R"(
vec4 PixelMain() {
    vec4 extinctionReflection = pc[R_ExtinctionReflection];
    Ripples(pc[R_RippleMix], extinctionReflection.rgb);
    Foam();
    vec3 L = pc[R_LightDirection].xyz;
    vec3 tilt = gN - vec3(0.0, 1.0, 0.0);
    vec2 offset = vec2(dot(tilt, pc[R_CameraRight].xyz), dot(tilt, pc[R_CameraUp].xyz));
    vec4 Q = Tex(R_Reflection, vT3.xy / vT3.w + offset);
    vec3 R = reflect(gV, gN);
    vec3 E = Cube(R_Cube, R).rgb + pow(clamp(dot(R, L), 0.0, 1.0), 256.0) * pc[R_Highlight].rgb;
    vec3 M = mix(E, Q.rgb, Q.a * extinctionReflection.w);
    vec3 G = mix(vD0.rgb * (1.0 - gT), M, gF);
    vec3 foam = gW.rgb * 0.5 * (pc[R_LightColor].rgb * clamp(dot(gN, L), 0.0, 1.0) + pc[R_Ambient].rgb);
    G = mix(G, foam, gM0);
    float k = (1.0 - gF) * (1.0 - gM0);
    vec3 haze = vD1.rgb;
    vec3 c = (G * haze + Cube(R_FogCube, gV).rgb * (1.0 - haze) * (1.0 - gT * k)) * gM1;
    return vec4(c, dot(c * c, (pc[R_AlphaA] + pc[R_AlphaB]).rgb));
}
)";

// A vertex class of the surface model and `body`, its constants from vc10 on; `v11` adds a 1.1 variant.
SDspShaderClass RushVertex(const char* body, std::vector<std::string> names, bool v11) {
    // Registers follow list order: the 13 names of the rush MUL class occupy vc10 (Amplitudes) to
    // vc22 (SlopeZ). Inserting a name shifts those behind it. The surface text itself reads vc3 to
    // vc7 below that range, for the clip rows and the eye.
    std::vector<std::int32_t> map;
    for (std::size_t i = 0; i < names.size(); ++i) map.push_back(10 + static_cast<std::int32_t>(i));
    map.push_back(0);  // no point lights
    std::vector<SDspShaderVariant> variants;
    if (v11) variants.push_back({0, 0x101, map});
    variants.push_back({0, 0x200, map});
    // The wave text comes first because RushSurface calls WaveTerms, and the body last because it
    // calls the surface functions; GLSL needs a declaration before its use.
    return DspVertexClass(std::string(MtlWaveTermsGlsl()) + kSurface + body, std::move(names), std::move(variants),
                          -1);
}

}  // namespace

namespace MtlRushwater2ShaderClasses {

// Without haze names the lighting and haze helpers drop out of this program, and its body does not
// call them.
const SDspShaderClass& VS_RushWater2_MUL() {
    static const SDspShaderClass c =
        RushVertex(kVertexRushMul,
                   {"Amplitudes", "UVScroll", "Time", "Wave0", "Wave1", "Wave2", "Wave3", "Ripple0Cross",
                    "Ripple0Along", "Ripple1Cross", "Ripple1Along", "SlopeX", "SlopeZ"},
                   false);
    return c;
}

// Has both the ripple and the haze names, so BumpOutputs, LitColour and HazeTransmittance are all
// present for the body.
const SDspShaderClass& VS_RushWater2_ADD() {
    static const SDspShaderClass c =
        RushVertex(kVertexRushAdd,
                   {"Amplitudes",     "AlbedoRoot",       "UVScroll",       "Time",         "Ambient",
                    "LightDirection", "LightColor",       "Wave0",          "Wave1",        "Wave2",
                    "Wave3",          "Ripple0Cross",     "Ripple0Along",   "Ripple1Cross", "Ripple1Along",
                    "Screen",         "HazeCoefficients", "HazeExtinction", "SlopeX",       "SlopeZ"},
                   false);
    return c;
}

// Extinction is listed for Transmittance; with no ripple names, BumpOutputs is left out.
const SDspShaderClass& VS_RushWater2_Simple_MUL() {
    static const SDspShaderClass c = RushVertex(
        kVertexSimpleMul,
        {"Amplitudes", "Extinction", "Time", "Wave0", "Wave1", "Wave2", "Wave3", "SlopeX", "SlopeZ"}, true);
    return c;
}

// LightDirection and LightColor serve both LitColour and the highlight in the body, so they are
// needed twice over.
const SDspShaderClass& VS_RushWater2_Simple_ADD() {
    static const SDspShaderClass c = RushVertex(
        kVertexSimpleAdd,
        {"Amplitudes", "AlbedoRoot", "Extinction", "Time", "Ambient", "Wave0", "Wave1", "Wave2", "Wave3",
         "LightDirection", "LightColor", "HazeCoefficients", "HazeExtinction", "SlopeX", "SlopeZ"},
        true);
    return c;
}

// The map pairs up with the names by position: Extinction is c2, RippleMix c3, RippleMap stage 0
// and RushwaterMap stage 1. Constants and texture stages are numbered separately.
const SDspShaderClass& PS_RushWater2_MUL() {
    static const SDspShaderClass c = MtlWaterPixelClass(
        "", 2, std::string(MtlRipplesGlsl()) + kPixelFoam + kPixelRushMul,
        {"Extinction", "RippleMix", "RippleMap", "RushwaterMap"}, {{0, 0x200, {2, 3, 0, 1}}});
    return c;
}

// Eight constants take c2 to c9 and AlphaA and AlphaB take c0 and c1; then the numbering restarts
// for the five textures, from Cube on stage 0 to RushwaterMap on stage 4. Names and map entries
// have to be reordered together.
const SDspShaderClass& PS_RushWater2_ADD() {
    // c0 and c1 are the view's alpha-combination constants.
    static const SDspShaderClass c =
        MtlWaterPixelClass("01", 5, std::string(MtlRipplesGlsl()) + kPixelFoam + kPixelRushAdd,
                           {"ExtinctionReflection", "CameraUp", "CameraRight", "RippleMix", "LightDirection",
                            "Highlight", "LightColor", "Ambient", "AlphaA", "AlphaB", "Cube", "FogCube",
                            "Reflection", "RippleMap", "RushwaterMap"},
                           {{0, 0x200, {2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 0, 1, 2, 3, 4}}});
    return c;
}

}  // namespace MtlRushwater2ShaderClasses

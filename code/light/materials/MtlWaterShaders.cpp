/*
 * Builds the shader classes of the water and lava surfaces by joining GLSL text: the wave
 * polynomials, the wave model, then the body of one pass. Each class is a static made on the first
 * call of its function and pairs parameter names with register numbers by position. The GLSL
 * addresses a register as R_ plus its name, and #ifdef blocks drop helpers whose names are absent,
 * so a name list also decides what is compiled. The MUL and ADD programs of a pair split one
 * formula between them, so transmittance and Fresnel have to stay the same in both.
 */
#include <string>

#include "DspMaterialHandlerKit.h"
#include "MtlWater.h"
#include "MtlWaterGlsl.h"

// GLSL of the water families. Every vertex program displaces the grid by the same wave model (WaterSurface);
// the MUL programs darken the frame by T·(1 − F), the ADD programs add scattered light, reflections and the
// highlight, SINGLE draws the displaced surface in one colour. Outputs: vD0 (T, F) or (scattered, F), vT0 the
// reflected direction or the unbumped normal with d', vT1 the view direction, vT2 haze or ripple coordinates.

namespace {

using DspShaderMap::_;

// C follows sin(π · phi) closely and D is its derivative. At phi = 0.5, x is 0, so C = 1 and D =
// 0; at phi = 0, u is 0.25 and C = 1 − 1.215 + 0.215 = 0. At phi = 1.5, fract(0.75) passes the
// step, s is −1 and C = −1. As the surface height uses the squared sum, a single wave still
// repeats at every whole phi, that is once per wavelength.
const char* const kWaveTerms = R"(
// Every other half period flips both polynomials (a period of 2 in phi).
void WaveTerms(vec4 P4, out vec4 C, out vec4 D) {
    vec4 phi = vec4(dot(P4, vc[R_Wave0]), dot(P4, vc[R_Wave1]), dot(P4, vc[R_Wave2]), dot(P4, vc[R_Wave3]));
    vec4 x = fract(phi) - 0.5;
    vec4 u = x * x;
    vec4 s = 1.0 - 2.0 * step(0.5, fract(phi * 0.5));
    C = s * (1.0 - 4.86 * u + 3.44 * u * u);
    D = s * (-9.72 * x + 13.76 * x * u);
}

float Fresnel(vec3 toCamera, vec3 n) {
    float a = 1.0 - dot(toCamera, n);
    return 0.95 * a * a * a * a + 0.05;
}
)";

// WaterSurface fills the globals that the transmittance, haze and ripple helpers read, so a body
// calls it before them. iTexCoord6.y weights the waves; iTexCoord6.x is a depth relative to the
// water level, negative under water: −2 with e = −0.2 gives d' = −1.8. A positive d' counts as 0
// and lets all light through. The #ifdef tests R_SlopeX alone but the block reads both slopes, so
// a class names both or neither. vc[3] to vc[6] are the rows of the clip transform, vc[7] the
// camera position.
const char* const kWaveModel = R"(
in vec4 iTexCoord6;

// The displaced point P' (w 1), the wave sum h, the unnormalised normal and the depth d' behind the surface.
vec4 gP;
float gH;
vec3 gNormal;
float gDepth;

void WaterSurface() {
    vec4 grid = vc[R_Grid];
    vec3 P = vec3(iPosition0.x * grid.x, grid.z, iPosition0.y * grid.y);
    vec4 C, D;
    WaveTerms(vec4(P, vc[R_Time].x), C, D);
    gH = dot(vc[R_Amplitudes], C);
    float w = iTexCoord6.y;
    // h²·w − S² never rises above the water level.
    float e = gH * gH * w - vc[R_Time].y;
    gP = vec4(P.x, grid.z + e, P.z, 1.0);
#ifdef R_SlopeX
    float k = 2.0 * gH * w;
    gNormal = vec3(k * dot(vc[R_SlopeX], D), 1.0, k * dot(vc[R_SlopeZ], D));
#else
    gNormal = vec3(0.0, 1.0, 0.0);
#endif
    gDepth = iTexCoord6.x - e;
    gl_Position = vec4(dot(vc[3], gP), dot(vc[4], gP), dot(vc[5], gP), dot(vc[6], gP));
}

#ifdef R_Extinction
vec3 Transmittance() { return exp2(min(gDepth, 0.0) * vc[R_Extinction].rgb); }
#endif

#ifdef R_Light
vec3 LitColour() {
    return vc[R_Light + 1].rgb * max(0.0, vc[R_Light].y) + vc[R_Ambient].rgb + vc[R_Ambient + 1].rgb;
}
#endif

#ifdef R_HazeExtinction
vec3 HazeTransmittance() {
    float q = length(vc[7].xyz - gP.xyz);
    vec4 K = vc[R_HazeCoefficients];
    float f = max(0.0, K.x + q * (K.y + q * K.z));
    return exp2(-f * vc[R_HazeExtinction].rgb);
}
#endif

#ifdef R_Ripple0Cross
vec4 RippleCoordinates() {
    vec4 P4 = vec4(gP.xyz, vc[R_Time].x);
    return vec4(dot(P4, vc[R_Ripple0Cross]), dot(P4, vc[R_Ripple0Along]), dot(P4, vc[R_Ripple1Cross]),
                dot(P4, vc[R_Ripple1Along]));
}
// The unbumped normal (x, z, y) and d' for the pixel program, the view direction from the camera and the ripple
// coordinates.
void BumpOutputs() {
    float il = inversesqrt(dot(gNormal, gNormal));
    vT0 = vec4(gNormal.x * il, gNormal.z * il, il, gDepth);
    vT1 = vec4(normalize(gP.xyz - vc[7].xyz), 0.0);
    vT2 = RippleCoordinates();
}
#endif
)";

// T and F travel apart and are only multiplied in the pixel program. Fresnel is 0.05 when looking
// along the normal and reaches 1 at a grazing angle.
const char* const kVertexMul = R"(
void VertexMain() {
    InitOutputs();
    WaterSurface();
    vec3 n = normalize(gNormal);
    vec3 V = normalize(vc[7].xyz - gP.xyz);
    vD0 = vec4(Transmittance(), Fresnel(V, n));
}
)";

const char* const kVertexAdd = R"(
void VertexMain() {
    InitOutputs();
    WaterSurface();
    vec3 n = normalize(gNormal);
    vec3 V = normalize(vc[7].xyz - gP.xyz);
    float F = Fresnel(V, n);
    vec3 T = Transmittance();
    vec3 R = reflect(-V, n);
    vT0 = vec4(R, 0.0);
    vT1 = vec4(-V, 0.0);
    vD0 = vec4((1.0 - T) * (1.0 - F) * vc[R_AlbedoRoot].rgb * LitColour(), F);
    // Exponent 128, not 256: the vertex lighting instruction this highlight was tuned with caps it there (the
    // bump ADD pixel program keeps 256).
    float rl = max(0.0, dot(R, vc[R_Light].xyz));
    vT4 = vec4(F * 11.3 * vc[R_Light + 1].rgb * pow(rl, 128.0), 0.0);
    vT2 = vec4(HazeTransmittance(), 1.0);
    vT3 = vec4(1.0 - T * (1.0 - F), 1.0);
}
)";

// Only the position matters here; with no slopes named, the normal stays straight up and goes
// unused.
const char* const kVertexSingle = R"(
void VertexMain() {
    InitOutputs();
    WaterSurface();
}
)";

// Fresnel and transmittance are left to the pixel program, because Fresnel depends on the normal
// after the ripples have bent it.
const char* const kVertexBumpMul = R"(
void VertexMain() {
    InitOutputs();
    WaterSurface();
    BumpOutputs();
}
)";

// Unlike in the plain ADD program, vD0 lacks the factors (1 − T) and (1 − F), which the pixel
// program applies itself. vT3 goes out undivided with clip w beside it: dividing per vertex would
// distort the reflection across a triangle. The 0.5 · w turns into the 0.5 offset of the texture
// coordinate once divided.
const char* const kVertexBumpAdd = R"(
void VertexMain() {
    InitOutputs();
    WaterSurface();
    BumpOutputs();
    vD0 = vec4(LitColour() * vc[R_AlbedoRoot].rgb, 1.0);
    vD1 = vec4(HazeTransmittance(), 1.0);
    vec4 clip = gl_Position;
    vT3 = vec4(clip.x * vc[R_Screen].x + clip.w * 0.5, clip.y * vc[R_Screen].y + clip.w * 0.5, clip.z, clip.w);
    vT4 = vec4(iPosition0.x * vc[R_LightMapScale].x + vc[R_LightMapOffset].x,
               iPosition0.y * vc[R_LightMapScale].y + vc[R_LightMapOffset].y, 0.0, 0.0);
}
)";

// T = 0.8 and F = 0.05 give a factor of 0.76 for the frame. The alpha weights add up to 1, so a
// grey factor passes into alpha unchanged.
const char* const kPixelMul = R"(
vec4 PixelMain() {
    vec3 c = vD0.rgb * (1.0 - vD0.a);
    return vec4(c, dot(c, vec3(0.375, 0.375, 0.25)));
}
)";

// Haze dims the reflection, highlight and scattered light, and the cube colour along the view
// direction fills in what it takes. Alpha is computed only where both alpha registers are defined;
// the other variants write 1.
const char* const kPixelAdd = R"(
vec4 PixelMain() {
    vec3 reflected = Cube(R_CubeReflected, vT0.xyz).rgb;
    vec3 behind = Cube(R_CubeView, vT1.xyz).rgb;
    float F = vD0.a;
    vec3 haze = vT2.rgb;
    vec3 c = (reflected * F + vT4.rgb + vD0.rgb) * haze + behind * (1.0 - haze) * vT3.rgb;
#if defined(R_AlphaA) && defined(R_AlphaB)
    return vec4(c, dot(vec4(c, 1.0), pc[R_AlphaA] + pc[R_AlphaB]));
#else
    return vec4(c, 1.0);
#endif
}
)";

// With the blend of pass 2, an alpha of 0 leaves the frame's alpha as it is.
const char* const kPixelSingle = R"(
vec4 PixelMain() { return vec4(0.71, 0.0, 0.0, 0.0); }
)";

// The bumped normal, the view direction, Fresnel and transmittance of both bump programs.
const char* const kPixelRipples = R"(
vec3 gN;
vec3 gV;
float gF;
vec3 gT;
void Ripples(vec4 rippleMix, vec3 extinction) {
    vec4 a1 = Tex(R_RippleMap, vT2.xy);
    vec4 a2 = Tex(R_RippleMap, vT2.zw);
    float bx = rippleMix.x + rippleMix.y * a1.a + rippleMix.w * a2.a;
    float bz = rippleMix.z + rippleMix.y * a1.r + rippleMix.w * a2.r;
    gN = normalize(vec3(vT0.x + bx, vT0.z, vT0.y + bz));
    gV = normalize(vT1.xyz);
    float s = clamp(1.0 + dot(gV, gN), 0.0, 1.0);
    gF = clamp(0.95 * s * s + 0.05, 0.0, 1.0);
    gT = exp2(min(vT0.w, 0.0) * extinction);
}
)";

// Ripples comes first because it fills gT and gF. It takes the x tilt from the map's alpha and the
// z tilt from its red, and its Fresnel uses the square of 1 − cos where the vertex programs use
// the fourth power.
const char* const kPixelBumpMul = R"(
vec4 PixelMain() {
    Ripples(pc[R_RippleMix], pc[R_Extinction].rgb);
    vec3 c = gT * (1.0 - gF);
    return vec4(c, dot(c, vec3(0.375, 0.375, 0.25)));
}
)";

// For a flat normal tilt is zero and the reflection map is read at the pixel's own screen
// position; a bent one shifts the look-up by an amount that does not depend on distance, as w
// cancels out. E, the cube plus highlight, shows as far as the map's alpha or the switch falls
// short of 1. G is vD0 · (1 − T) · (1 − F) + M · F, the same sum as in the plain ADD program. The
// light map's alpha finally dims everything, haze included.
const char* const kPixelBumpAdd = R"(
vec4 PixelMain() {
    vec4 extinctionReflection = pc[R_ExtinctionReflection];
    Ripples(pc[R_RippleMix], extinctionReflection.rgb);
    vec3 tilt = gN - vec3(0.0, 1.0, 0.0);
    vec2 offset = vec2(dot(tilt, pc[R_CameraRight].xyz), dot(tilt, pc[R_CameraUp].xyz));
    vec4 Q = Tex(R_Reflection, (vT3.xy + offset * vT3.w) / vT3.w);
    vec3 R = reflect(gV, gN);
    float h = clamp(dot(R, pc[R_LightDirection].xyz), 0.0, 1.0);
    vec3 E = Cube(R_Cube, R).rgb + pow(h, 256.0) * pc[R_Highlight].rgb;
    vec3 M = mix(E, Q.rgb, min(Q.a, extinctionReflection.w));
    vec3 G = mix(vD0.rgb * (1.0 - gT), M, gF);
    vec3 haze = vD1.rgb;
    vec3 c = (G * haze + Cube(R_Cube, gV).rgb * (1.0 - haze) * (1.0 - gT * (1.0 - gF))) * Tex(R_LightMap, vT4.xy).a;
    return vec4(c, dot(vec4(c * c, 1.0), pc[R_AlphaA] + pc[R_AlphaB]));
}
)";

// names[i] belongs to register map[i], so the two lists are edited together; the 0 goes behind all
// named registers. v11 adds a 0x101 variant with the same source and registers, which the ripple
// programs do without.
SDspShaderClass WaterVertex(const char* body, std::vector<std::string> names, std::vector<std::int32_t> map,
                            bool v11) {
    map.push_back(0);  // no point lights
    std::vector<SDspShaderVariant> variants;
    if (v11) variants.push_back({0, 0x101, map});
    variants.push_back({0, 0x200, map});
    return DspVertexClass(std::string(kWaveTerms) + kWaveModel + body, std::move(names), std::move(variants), -1);
}

// The stage count is fixed at 4. Each digit in cubeStages has to be a stage that the variants'
// maps give to a cube parameter: Cube() returns zero for a stage declared as 2D, and Tex() does so
// for a cube stage.
SDspShaderClass WaterPixel(const std::string& cubeStages, const std::string& body,
                           std::vector<std::string> names, std::vector<SDspShaderVariant> variants) {
    return MtlWaterPixelClass(cubeStages, 4, body, std::move(names), std::move(variants));
}

// The three pixel versions without a map.
std::vector<SDspShaderVariant> Plain() {
    // Empty maps go with the empty name lists of the MUL and SINGLE pixel classes, whose bodies
    // read neither constants nor textures.
    return {{0, 0x101, {}}, {0, 0x104, {}}, {0, 0x200, {}}};
}


// ---- lava ----
// The lava programs move the surface by the same waves. Stage kinds follow each variant's map: the environment
// cube is R_SkyCube (Sky), the lava handler's noise volume R_Volume (Volume).

// The grid point before the waves move it: the two-pass glow scrolls its noise through the resting surface.
const char* const kLavaCommon = R"(
vec2 DiffuseCoordinates() { return iPosition0.xy * vc[R_Tiling].xy; }
vec2 LightMapCoordinates() { return iPosition0.xy * vc[R_LightMap].xy + vc[R_LightMap].zw; }
vec3 RestingPoint() { return vec3(iPosition0.x * vc[R_Grid].x, vc[R_Grid].z, iPosition0.y * vc[R_Grid].y); }
)";

// vT0 diffuse, vT1 normal, vT2 camera to point, vT3/vT4 the two noise coordinates, vT5 light map, vT6 shadow
// map (not read), vD0 haze transmittance.
const char* const kVertexWaterLava = R"(
void VertexMain() {
    InitOutputs();
    WaterSurface();
    vT0 = vec4(DiffuseCoordinates(), 0.0, 0.0);
    vT1 = vec4(gNormal, 0.0);
    vT2 = vec4(gP.xyz - vc[7].xyz, 0.0);
    vT3 = vec4(gP.xyz * vc[R_NoiseScale1].xyz + vc[R_NoiseScroll1].xyz, 1.0);
    vT4 = vec4(gP.xyz * vc[R_NoiseScale2].xyz + vc[R_NoiseScroll2].xyz, 1.0);
    vT5 = vec4(LightMapCoordinates(), 0.0, 0.0);
    vT6 = vec4(dot(vc[R_ShadowRow0], gP), dot(vc[R_ShadowRow1], gP), dot(vc[R_ShadowRow2], gP),
               dot(vc[R_ShadowRow3], gP));
    vD0 = vec4(HazeTransmittance(), 1.0);
}
)";

// vT0 diffuse, vT1 light map, vT2 camera to point, vD0 lit colour (from the square-rooted light), vD1 haze.
const char* const kVertexWaterLavaDC = R"(
void VertexMain() {
    InitOutputs();
    WaterSurface();
    vT0 = vec4(DiffuseCoordinates(), 0.0, 0.0);
    vT1 = vec4(LightMapCoordinates(), 0.0, 0.0);
    vT2 = vec4(gP.xyz - vc[7].xyz, 0.0);
    vec3 n = normalize(gNormal);
    vD0 = vec4(vc[R_LightColour].rgb * max(0.0, dot(n, vc[R_LightDirection].xyz)) + vc[R_UpperAmbient].rgb, 1.0);
    vD1 = vec4(HazeTransmittance(), 1.0);
}
)";

// vT0 diffuse, vT1 light map, vT2 noise coordinates of the resting point, vD1 haze.
const char* const kVertexWaterLavaNS = R"(
void VertexMain() {
    InitOutputs();
    WaterSurface();
    vT0 = vec4(DiffuseCoordinates(), 0.0, 0.0);
    vT1 = vec4(LightMapCoordinates(), 0.0, 0.0);
    vT2 = vec4(RestingPoint() * vc[R_NoiseScale1].xyz + vc[R_NoiseScroll1].xyz, 1.0);
    vD1 = vec4(HazeTransmittance(), 1.0);
}
)";

// Perturbation = (turbulence, temperature perturbation, colour perturbation, hardness), each halved. The noise
// bends its own look-up, then the texture twice: the molten mask m (the texture's alpha) decides where it glows.
const char* const kPixelWaterLava = R"(
vec4 PixelMain() {
    vec4 P = pc[R_Perturbation];
    vec4 N1 = Volume(vT4.xyz);
    vec4 N2 = Volume(P.x * N1.xyz + vT3.xyz);
    vec3 a = 2.0 * N2.rga - 1.0;
    vec4 D = Tex(R_LavaTexture, vT0.xy + a.xy * P.y);
    float m = clamp(2.0 * D.a - 1.0, 0.0, 1.0);
    vec3 b = a * m * m;
    float k = clamp(P.w * b.z + 0.5, 0.0, 1.0);
    float tau = clamp(b.z, 0.0, 1.0);
    vec3 D2 = Tex(R_LavaTexture, vT0.xy + b.xy * P.z).rgb;
    vec3 glow = (pc[R_Cold].rgb + pc[R_HotMinusCold].rgb * tau) * m * m * k;
    vec3 lit = pc[R_LightColour].rgb * clamp(dot(normalize(vT1.xyz), pc[R_LightDirection].xyz), 0.0, 1.0) +
               pc[R_UpperAmbient].rgb;
    vec3 E = Sky(vT2.xyz).rgb;
    vec3 c = mix(E * E, D2 * lit + glow, vD0.rgb) * Tex(R_LightMap, vT5.xy).a;
    return vec4(c, dot(vec4(c, 1.0), pc[R_AlphaA] + pc[R_AlphaB]));
}
)";

// vD1 is the haze transmittance: 1 shows the lava alone, 0 the sky cube alone. The cube colour is
// used as read, whereas the single-pass lava program squares it first.
const char* const kPixelWaterLavaDC = R"(
vec4 PixelMain() {
    vec3 lava = Tex(R_LavaTexture, vT0.xy).rgb * vD0.rgb;
    return vec4(mix(Sky(vT2.xyz).rgb, lava, vD1.rgb) * Tex(R_LightMap, vT1.xy).a, 1.0);
}
)";

// Added to the frame: alpha 0 leaves the frame's alpha alone.
const char* const kPixelWaterLavaNS = R"(
vec4 PixelMain() {
    float m = clamp(2.0 * Tex(R_LavaTexture, vT0.xy).a - 1.0, 0.0, 1.0);
    float r = (2.0 * Volume(vT2.xyz).a - 1.0) * m;
    float k = clamp(r * pc[R_Perturbation].w + 0.5, 0.0, 1.0);
    float tau = clamp(r, 0.0, 1.0);
    vec3 glow = (pc[R_Cold].rgb + pc[R_HotMinusCold].rgb * tau) * m * k;
    return vec4(glow * vD1.rgb * Tex(R_LightMap, vT1.xy).a, 0.0);
}
)";

// Puts the lava helpers between the wave model and the body. They stand outside any #ifdef, so
// each class built here names Tiling, LightMap and Grid even when its body does not call all three
// helpers.
SDspShaderClass WaterLavaVertex(const char* body, std::vector<std::string> names,
                                std::vector<std::int32_t> map, std::uint16_t version) {
    map.push_back(0);  // no point lights
    return DspVertexClass(std::string(kWaveTerms) + kWaveModel + kLavaCommon + body, std::move(names),
                          {{0, version, std::move(map)}}, -1);
}

// Uses the stage prologue of the handler kit instead of MtlWaterPixelPrologue, because here a
// stage can hold the cube in one variant and a flat texture in another, which a single cubeStages
// string could not express.
SDspShaderClass WaterLavaPixel(const char* body, std::vector<std::string> names,
                               std::vector<SDspShaderVariant> variants) {
    SDspShaderClass c;
    c.source = DspKeepShaderSource(DspStagePixelPrologue(4) + body);
    c.parameters = std::move(names);
    c.variants = std::move(variants);
    return c;
}

}  // namespace

namespace MtlWaterShaderClasses {

// The wave model reads vc[3] to vc[7] directly, so the named registers start above them, at 10.
// Pairing goes by position: Extinction is the third name and takes the third number, 19.
const SDspShaderClass& VS_Water_MUL() {
    static const SDspShaderClass c = WaterVertex(
        kVertexMul,
        {"Amplitudes", "Grid", "Extinction", "Time", "Wave3", "Wave2", "Wave1", "Wave0", "SlopeZ", "SlopeX"},
        {16, 10, 19, 11, 15, 14, 13, 12, 18, 17}, true);
    return c;
}

// Light and Ambient need two registers each, 12 to 13 and 10 to 11. That moves the wave registers
// up by four against VS_Water_MUL, Grid for instance from 10 to 14.
const SDspShaderClass& VS_Water_ADD() {
    static const SDspShaderClass c =
        WaterVertex(kVertexAdd,
                    {"Amplitudes", "Grid", "AlbedoRoot", "Extinction", "Time", "Wave3", "Wave2", "Wave1",
                     "Wave0", "HazeCoefficients", "HazeExtinction", "SlopeZ", "SlopeX", "Light", "Ambient"},
                    {20, 14, 23, 26, 15, 19, 18, 17, 16, 25, 24, 22, 21, 12, 10}, true);
    return c;
}

const SDspShaderClass& PS_Water_MUL() {
    static const SDspShaderClass c = WaterPixel("", kPixelMul, {}, Plain());
    return c;
}

// The string "01" marks stages 0 and 1 as cubes, which is where each variant maps CubeReflected
// and CubeView. Only the 0x200 variant gives AlphaB and AlphaA registers, 1 and 0.
const SDspShaderClass& PS_Water_ADD() {
    static const SDspShaderClass c =
        WaterPixel("01", kPixelAdd, {"AlphaB", "AlphaA", "CubeReflected", "CubeView"},
                   {{0, 0x101, {_, _, 0, 1}}, {0, 0x104, {_, _, 0, 1}}, {0, 0x200, {1, 0, 0, 1}}});
    return c;
}

// Without Extinction, Light and haze among the names, those helpers are compiled out; the ripple
// names bring in BumpOutputs. The pixel class takes the extinction instead.
const SDspShaderClass& VS_Water_Bump_Reflection_MUL() {
    static const SDspShaderClass c =
        WaterVertex(kVertexBumpMul,
                    {"Amplitudes", "Grid", "Time", "Ripple1Along", "Ripple1Cross", "Ripple0Along",
                     "Ripple0Cross", "Wave3", "Wave2", "Wave1", "Wave0", "SlopeZ", "SlopeX"},
                    {16, 10, 11, 22, 21, 20, 19, 15, 14, 13, 12, 18, 17}, false);
    return c;
}

// Registers 10 to 22 are laid out as in VS_Water_ADD, with the ripple vectors, light map, albedo,
// screen and haze entries above them. Extinction is absent because transmittance is a per-pixel
// matter here.
const SDspShaderClass& VS_Water_Bump_Reflection_ADD() {
    static const SDspShaderClass c = WaterVertex(
        kVertexBumpAdd, {"Amplitudes",     "Grid",          "AlbedoRoot",     "Time",
                         "Ripple1Along",   "Ripple1Cross",  "Ripple0Along",   "Ripple0Cross",
                         "Screen",         "Wave3",         "Wave2",          "Wave1",
                         "Wave0",          "LightMapScale", "LightMapOffset", "HazeCoefficients",
                         "HazeExtinction", "SlopeZ",        "SlopeX",         "Light",
                         "Ambient"},
        {20, 14, 29, 15, 26, 25, 24, 23, 30, 19, 18, 17, 16, 27, 28, 32, 31, 22, 21, 12, 10}, false);
    return c;
}

// Extinction and RippleMix are constant registers 3 and 2, while the 0 of RippleMap is a texture
// stage.
const SDspShaderClass& PS_Water_Bump_Reflection_MUL() {
    static const SDspShaderClass c =
        WaterPixel("", std::string(kPixelRipples) + kPixelBumpMul, {"Extinction", "RippleMix", "RippleMap"},
                   {{0, 0x200, {3, 2, 0}}});
    return c;
}

// The first eight numbers are constant registers 0 to 7, the last four texture stages 0 to 3, so a
// number found in both groups is no clash. Cube has to stay in the stage given as "0".
const SDspShaderClass& PS_Water_Bump_Reflection_ADD() {
    static const SDspShaderClass c =
        WaterPixel("0", std::string(kPixelRipples) + kPixelBumpAdd,
                   {"ExtinctionReflection", "CameraUp", "CameraRight", "RippleMix", "AlphaB", "AlphaA",
                    "Highlight", "LightDirection", "Cube", "LightMap", "Reflection", "RippleMap"},
                   {{0, 0x200, {7, 6, 5, 4, 1, 0, 3, 2, 0, 3, 2, 1}}});
    return c;
}

// Leaving out the slopes selects the flat normal of the wave model. The displacement does not
// depend on them, so the surface moves just as in the other passes.
const SDspShaderClass& VS_Water_SINGLE() {
    static const SDspShaderClass c =
        WaterVertex(kVertexSingle, {"Amplitudes", "Grid", "Time", "Wave3", "Wave2", "Wave1", "Wave0"},
                    {16, 10, 11, 15, 14, 13, 12}, true);
    return c;
}

const SDspShaderClass& PS_Water_SINGLE() {
    static const SDspShaderClass c = WaterPixel("", kPixelSingle, {}, Plain());
    return c;
}

// Single-pass lava. The first eight numbers are constant registers; after them LavaTexture is
// stage 2, SkyCube 0, LightMap 1 and Volume 3.
const SDspShaderClass& PS_Water_Lava() {
    static const SDspShaderClass c =
        WaterLavaPixel(kPixelWaterLava,
                       {"Perturbation", "LightDirection", "LightColour", "AlphaB", "AlphaA", "HotMinusCold",
                        "Cold", "UpperAmbient", "LavaTexture", "SkyCube", "LightMap", "Volume"},
                       {{0, 0x200, {2, 7, 6, 1, 0, 4, 3, 5, 2, 0, 1, 3}}});
    return c;
}

// The four shadow rows take registers 10 to 13, so the wave registers start at 14 as in
// VS_Water_ADD. The rows are not listed in ascending order: ShadowRow2 comes first and takes 12,
// ShadowRow3 last and takes 13.
const SDspShaderClass& VS_Water_Lava() {
    static const SDspShaderClass c = WaterLavaVertex(
        kVertexWaterLava,
        {"Amplitudes",
         "Grid",
         "Time",
         "ShadowRow2",
         "ShadowRow1",
         "ShadowRow0",
         "ShadowRow3",
         "Wave3",
         "Wave2",
         "Wave1",
         "Wave0",
         "NoiseScroll2",
         "NoiseScroll1",
         "NoiseScale2",
         "NoiseScale1",
         "LightMap",
         "HazeCoefficients",
         "HazeExtinction",
         "SlopeZ",
         "SlopeX",
         "Tiling"},
        {20, 14, 15, 12, 11, 10, 13, 19, 18, 17, 16, 28, 27, 26, 25, 24, 30, 29, 22, 21, 23}, 0x200);
    return c;
}

// The stages change with the variant: SkyCube is stage 2 under 0x101 but stage 0 under 0x104.
// Textures therefore have to be bound through the map of the active variant, not by fixed numbers.
const SDspShaderClass& PS_Water_Lava_DC() {
    static const SDspShaderClass c = WaterLavaPixel(kPixelWaterLavaDC, {"LavaTexture", "SkyCube", "LightMap"},
                                                    {{0, 0x101, {0, 2, 1}}, {0, 0x104, {1, 0, 2}}});
    return c;
}

const SDspShaderClass& PS_Water_Lava_NS() {
    static const SDspShaderClass c = WaterLavaPixel(
        kPixelWaterLavaNS, {"HotMinusCold", "Cold", "Perturbation", "LavaTexture", "Volume", "LightMap"},
        {{0, 0x101, {2, 1, 0, 0, 1, 2}}, {0, 0x104, {2, 1, 0, 1, 0, 2}}});
    return c;
}

// Lighting is done per vertex with the displaced normal, which is why both slopes are named.
// Direction, colour and ambient are separate single registers here, not the register pairs of the
// water classes.
const SDspShaderClass& VS_Water_Lava_DC() {
    static const SDspShaderClass c = WaterLavaVertex(
        kVertexWaterLavaDC,
        {"Amplitudes", "Grid", "Time", "Wave3", "Wave2", "Wave1", "Wave0", "LightMap", "LightDirection",
         "LightColour", "HazeCoefficients", "HazeExtinction", "SlopeZ", "SlopeX", "Tiling", "UpperAmbient"},
        {16, 10, 11, 15, 14, 13, 12, 20, 25, 24, 22, 21, 18, 17, 19, 23}, 0x101);
    return c;
}

// Its body uses no normal, so the slopes are left out. The height is the same without them, and
// the glow lies on the surface drawn by the DC program as long as both receive the same wave
// constants.
const SDspShaderClass& VS_Water_Lava_NS() {
    static const SDspShaderClass c =
        WaterLavaVertex(kVertexWaterLavaNS,
                        {"Amplitudes", "Grid", "Time", "Wave3", "Wave2", "Wave1", "Wave0", "NoiseScroll1",
                         "NoiseScale1", "LightMap", "HazeCoefficients", "HazeExtinction", "Tiling"},
                        {16, 10, 11, 15, 14, 13, 12, 20, 19, 18, 22, 21, 17}, 0x101);
    return c;
}

}  // namespace MtlWaterShaderClasses

// Declares the inputs and one sampler per stage, then Tex and Cube, which find the sampler by
// comparing the stage number. For "01" and four stages, s0 and s1 are cubes and s2 and s3 flat;
// Cube answers for 0 and 1, Tex for 2 and 3. A stage of the wrong kind or out of range yields
// zero.
std::string MtlWaterPixelPrologue(const std::string& cubeStages, int stageCount) {
    std::string text =
        "\nin vec4 vT0;\nin vec4 vT1;\nin vec4 vT2;\nin vec4 vT3;\nin vec4 vT4;\nin vec4 vT5;\n"
        "in vec4 vT6;\nin vec4 vT7;\nin vec4 vD0;\nin vec4 vD1;\n";
    // A stage is looked up as one character, so this works for stages 0 to 9.
    const auto cube = [&](int k) { return cubeStages.find(static_cast<char>('0' + k)) != std::string::npos; };
    for (int k = 0; k < stageCount; ++k)
        text += std::string("uniform ") + (cube(k) ? "samplerCube" : "sampler2D") + " s" + std::to_string(k) + ";\n";
    text += "vec4 Tex(int stage, vec2 uv) {\n";
    for (int k = 0; k < stageCount; ++k)
        if (!cube(k)) {
            const std::string n = std::to_string(k);
            text += "    if (stage == " + n + ") return texture(s" + n + ", uv);\n";
        }
    text += "    return vec4(0.0);\n}\nvec4 Cube(int stage, vec3 d) {\n";
    for (int k = 0; k < stageCount; ++k)
        if (cube(k)) {
            const std::string n = std::to_string(k);
            text += "    if (stage == " + n + ") return texture(s" + n + ", d);\n";
        }
    text += "    return vec4(0.0);\n}\n";
    return text;
}

// The prologue goes in front because GLSL needs declarations before use; the body must not declare
// the inputs, samplers, Tex or Cube again.
SDspShaderClass MtlWaterPixelClass(const std::string& cubeStages, int stageCount, const std::string& body,
                                   std::vector<std::string> names, std::vector<SDspShaderVariant> variants) {
    SDspShaderClass c;
    c.source = DspKeepShaderSource(MtlWaterPixelPrologue(cubeStages, stageCount) + body);
    c.parameters = std::move(names);
    c.variants = std::move(variants);
    return c;
}

// A program that includes this text needs the vc array and R_Wave0 to R_Wave3 defined ahead of it.
const char* MtlWaveTermsGlsl() {
    return kWaveTerms;
}

// Needs Tex, R_RippleMap and the inputs vT0 to vT2 ahead of it, filled the way BumpOutputs does:
// the normal as (x, z, y) with d' in w, the direction from the camera, then two pairs of ripple
// coordinates.
const char* MtlRipplesGlsl() {
    return kPixelRipples;
}

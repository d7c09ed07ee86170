/*
 * Builds the GLSL and register tables of the terrain's shader classes. An accessor assembles its
 * class on the first call, from optional #define lines, a shared prelude and a program body, and
 * returns the same object from then on. Names and registers are paired by position, and the
 * programs use only the R_ names, so variants can place a parameter differently with the same
 * GLSL. Vertex and pixel programs meet in the sets vT0 to vT7 and in vD0, so both halves of a pass
 * must agree on them. The first calls belong after static initialisation, since many accessors
 * copy this file's name lists.
 */
#include "TrnShaderClasses.h"

#include "DspGeneratedShader.h"
#include "DspMaterialHandlerKit.h"

namespace {

// Stages 0 to 8: the near programs with a shadow map use all nine, with SkyCube on stage 8.
constexpr int kStageCount = 9;

std::string BuildPixelCommon() {
    // The sky cube and a volume texture (R_Volume, the water decals') may sit on any stage.
    std::string text = DspStagePixelPrologue(kStageCount);
    // A normal-map texel of 0.5 in each channel decodes to the zero vector; SafeNormalize returns
    // it unchanged, where a plain normalize would divide by zero.
    text += "vec3 SafeNormalize(vec3 v) { float l = dot(v, v); return l > 0.0 ? v * inversesqrt(l) : v; }\n"
            "float Sat(float x) { return clamp(x, 0.0, 1.0); }\n"
            "vec3 Sat(vec3 x) { return clamp(x, 0.0, 1.0); }\n"
            // The irregular shadow-map taps, in shadow-map texture units (SHADOW 2 programs read the first
            // kTaps of them).
            "#if defined(SHADOW) && SHADOW == 2\n"
            "const vec2 kOffsets[12] = vec2[12](\n"
            "    vec2(-3.75e-5, 7.875e-5), vec2(1.3275e-4, 4.8525e-4), vec2(5.13e-4, 2.0475e-4),\n"
            "    vec2(6.0825e-4, 3.1575e-4), vec2(-3.1875e-4, -6.8625e-4), vec2(-5.19e-4, -6.51e-4),\n"
            "    vec2(4.065e-4, 1.11825e-3), vec2(8.55e-4, -9.09e-4), vec2(-9.06e-4, -8.985e-4),\n"
            "    vec2(-1.39125e-3, -3e-6), vec2(-5.6475e-4, 1.28925e-3), vec2(5.7975e-4, -1.5315e-3));\n"
            "#endif\n";
    return text;
}

// ---- pixel programs ----

// W.r weighs layer a, W.b layer b, W.g layer c.
const char* const kPixelLayers = R"(
vec4 PixelMain() {
    vec4 W = Tex(R_Weight, vT3.xy);
    vec4 c = Tex(R_LayerA, vT0.xy) * W.r + Tex(R_LayerB, vT1.xy) * W.b + Tex(R_LayerC, vT2.xy) * W.g;
#ifdef FLAT
#if LEVEL == 2
    c.rgb = sqrt(c.rgb);
#endif
    return c;
#else
    return vec4(c.rgb, 1.0);
#endif
}
)";

// Color is a texture stage here. Alpha is forced to 1, so the texture's own alpha does not reach
// the target.
const char* const kPixelLOD = R"(
vec4 PixelMain() { return vec4(Tex(R_Color, vT0.xy).rgb, 1.0); }
)";

// The falloff times the splat colour, which arrives halved in set 2.
const char* const kPixelLightMap = R"(
vec4 PixelMain() { return vec4(2.0 * Tex(R_Falloff, vT0.xy).rgb * vT2.rgb, 1.0); }
)";

// Color is a pixel constant here, unlike the texture stage of the same name in kPixelLOD.
const char* const kPixelWire = R"(
vec4 PixelMain() { return pc[R_Color]; }
)";

// Shows the raw weights. Set 1 is where the near kVertexSP writes the transition coordinate.
const char* const kPixelShowTransition = R"(
vec4 PixelMain() { return Tex(R_Weight, vT1.xy); }
)";

// The pass multiplies twice onto the target, so its constants arrive halved. SCREEN: the 1.4 program screens the
// three light terms instead of adding them.
const char* const kPixelLight = R"(
vec4 PixelMain() {
    vec4 N = Tex(R_NormalMap, vT0.xy);
    vec4 lm = Tex(R_LightMap, vT1.xy);
    float s = pc[R_ShadowBlend].x;
    float h = (1.0 - s) * Tex(R_SunShadowPrevious, vT2.xy).a + s * Tex(R_SunShadowCurrent, vT3.xy).b;
    float d = Sat(dot(2.0 * N.rgb - 1.0, pc[R_SunDirection].xyz));
    vec3 l1 = d * h * pc[R_SunColor].rgb;
    vec3 ambient = pc[R_Ambient].rgb * N.a;
#ifdef SCREEN
    vec3 l2 = Sat(ambient * (1.0 - l1) + l1);
    vec3 l3 = Sat(lm.rgb * (1.0 - l2) + l2);
    return vec4(Sat(l3 * vD0.rgb) * lm.a, 1.0);
#else
    return vec4((l1 + ambient + lm.rgb) * vD0.rgb * lm.a, 1.0);
#endif
}
)";

const char* const kPixelFog = R"(
vec4 PixelMain() {
    vec4 lm = Tex(R_LightMap, vT1.xy);
    return vec4(Sky(vT0.xyz).rgb * vD0.rgb * lm.a, 1.0);
}
)";

// Near (layers through the transition texture) and far (FAR: the squared sector colour) shader-model-2
// terrain; SHADOW 1 takes one shadow-map tap at the projected point (x, y) / w, SHADOW 2 the mean of the
// fixed taps around it. The warped shadow projection has w below 1 near the camera, so every tap divides; the
// compared depth stays undivided, as the casters wrote it.
const char* const kPixelSP = R"(
#ifdef FAR
#define NORMAL_UV vT1.xy
#define LIGHTMAP_UV vT2.xy
#define PREVIOUS_UV vT3.xy
#define CURRENT_UV vT4.xy
#define EYE_DIR vT5.xyz
#define SHADOW_COORD vT6
#else
#define NORMAL_UV vT2.xy
#define LIGHTMAP_UV vT3.xy
#define PREVIOUS_UV vT4.xy
#define CURRENT_UV vT5.xy
#define EYE_DIR vT6.xyz
#define SHADOW_COORD vT7
#endif

#if SHADOW == 2
#ifdef FAR
const int kTaps = 12;
#else
const int kTaps = 10;
#endif
#endif

float LitFactor(vec4 t) {
#if SHADOW == 1
    return t.z >= Tex(R_ShadowMap, ShadowMapPoint(t)).r ? 0.0 : 1.0;
#elif SHADOW == 2
    vec2 c = ShadowMapPoint(t);
    float lit = 0.0;
    for (int i = 0; i < kTaps; ++i) lit += t.z >= Tex(R_ShadowMap, c + kOffsets[i]).r ? 0.0 : 1.0;
    return lit / float(kTaps);
#else
    return 1.0;
#endif
}

vec4 PixelMain() {
#ifdef FAR
    vec4 col = Tex(R_SectorColor, vT0.xy);
    col *= col;
    float specularWeight = col.a;
#else
    vec4 W = Tex(R_Transition, vT1.xy);
    vec4 col = Tex(R_LayerA, vT0.xy) * W.r + Tex(R_LayerB, vT0.xy) * W.b + Tex(R_LayerC, vT0.xy) * W.g;
    float specularWeight = col.a * col.a;
#endif
    vec4 N = Tex(R_NormalMap, NORMAL_UV);
    vec4 lm = Tex(R_LightMap, LIGHTMAP_UV);
    float s = pc[R_ShadowBlend].x;
    float h = (1.0 - s) * Tex(R_SunShadow, PREVIOUS_UV).a + s * Tex(R_SunShadow, CURRENT_UV).b;
    vec3 m = h * SafeNormalize(2.0 * N.rgb - 1.0);
    float d = Sat(dot(m, pc[R_SunDirection].xyz));
    float e = Sat(dot(m, pc[R_HalfVector].xyz));
    float g = LitFactor(SHADOW_COORD);
    vec3 highlight = g * pc[R_Specular].rgb * d * pow(e, 16.0) * specularWeight;
    vec3 L9 = 9.0 * lm.rgb * lm.rgb;
    vec3 lit = col.rgb * (pc[R_Ambient].rgb * N.a + L9 + g * pc[R_SunColor].rgb * d) + highlight;
    vec3 T = vD0.rgb;
    vec3 fogged = T * lit + (1.0 - T) * Sky(EYE_DIR).rgb;
    vec3 rgb = fogged * lm.a * lm.a;
    return vec4(rgb, dot(vec4(rgb, 1.0), pc[R_AlphaK0] + pc[R_AlphaK1]));
}
)";

// ---- vertex programs ----

// Near vertices: grid position (position 0) and (packed weight coordinate p, height) in set 0. Far vertices (FAR):
// grid position in set 0 and the height in set 4.
const char* const kVertexTerrain = R"(
in vec4 iTexCoord4;

vec2 gGrid;
vec4 gWorld;

void TerrainWorld() {
#ifdef R_CellOrigin
    vec2 cell = vc[R_CellOrigin].xy;
    vec2 origin = vc[R_CellOrigin].zw;
#elif defined(R_Cell)
    vec2 cell = vc[R_Cell].xy;
    vec2 origin = vc[R_Origin].xy;
#else
    vec2 cell = vec2(1.0);
    vec2 origin = vec2(0.0);
#endif
#ifdef FAR
    gGrid = iTexCoord0.xy;
    float y = iTexCoord4.x;
#else
    gGrid = iPosition0.xy;
    float y = iTexCoord0.y;
#endif
    gWorld = vec4(gGrid.x * cell.x + origin.x, y, gGrid.y * cell.y + origin.y, 1.0);
    gQ = gWorld;
}

vec4 Project(vec4 w) { return vec4(dot(vc[3], w), dot(vc[4], w), dot(vc[5], w), dot(vc[6], w)); }
vec4 Coordinate(vec2 uv) { return vec4(uv, 0.0, 0.0); }
vec4 Mapping(vec4 m) { return Coordinate(gGrid * m.xy + m.zw); }
vec4 ScaleOffset(vec4 scale, vec4 offset) { return Coordinate(gGrid * scale.xy + offset.xy); }
vec4 TransitionCoordinate() { float p = iTexCoord0.x; return vec4(fract(p), floor(p) * 0.333333, 0.0, 0.0); }
vec4 SunShadow(vec4 column0, vec4 column1) { return vec4(dot(gWorld, column0), dot(gWorld, column1), 0.0, 0.0); }

#ifdef R_Extinction
vec3 Transmittance() {
    float d = length(gWorld.xyz - vc[7].xyz);
    vec4 poly = vc[R_Polynomial];
    float f = max(poly.x + poly.y * d + poly.z * d * d, 0.0);
    return exp2(-f * vc[R_Extinction].rgb);
}
#endif
)";

// FLAT ignores height and camera: (x, z, 0, 1) goes out as the clip position, so Cell and Origin
// alone must map the grid into the viewport. The transition coordinate unpacks two numbers from
// one: p = 2.25 gives u = 0.25 and row 2, v = 0.667.
const char* const kVertexNearColor = R"(
void VertexMain() {
    InitOutputs();
    TerrainWorld();
#ifdef FLAT
    gl_Position = gWorld.xzyw * vec4(1.0, 1.0, 0.0, 1.0);
#else
    gl_Position = Project(gWorld);
#endif
    vT0 = ScaleOffset(vc[R_ScaleA], vc[R_OffsetA]);
    vT1 = ScaleOffset(vc[R_ScaleB], vc[R_OffsetB]);
    vT2 = ScaleOffset(vc[R_ScaleC], vc[R_OffsetC]);
    vT3 = TransitionCoordinate();
}
)";

const char* const kVertexLOD = R"(
void VertexMain() {
    InitOutputs();
    TerrainWorld();
    gl_Position = Project(gWorld);
    vT0 = ScaleOffset(vc[R_TextureScale], vc[R_TextureOffset]);
}
)";

// DepthRow makes the depth a linear function of the world position. With w at 1 a division by w
// changes nothing, which keeps the value comparable with the undivided t.z in LitFactor.
const char* const kVertexRtsm = R"(
void VertexMain() {
    InitOutputs();
    TerrainWorld();
    gl_Position = Project(gWorld);
    vT0 = vec4(0.0, 0.0, dot(gWorld, vc[R_DepthRow]), 1.0);
}
)";

// Each pair of columns gives u and v of a sun shadow texture as two dot products with the world
// position. Previous and current get sets of their own because kPixelLight blends the two lookups.
// The transmittance is computed per vertex and interpolated in vD0.
const char* const kVertexLight = R"(
void VertexMain() {
    InitOutputs();
    TerrainWorld();
    gl_Position = Project(gWorld);
    vT0 = ScaleOffset(vc[R_NormalMapScale], vc[R_NormalMapOffset]);
    vT1 = ScaleOffset(vc[R_LightMapScale], vc[R_LightMapOffset]);
    vT2 = SunShadow(vc[R_PreviousColumn0], vc[R_PreviousColumn1]);
    vT3 = SunShadow(vc[R_CurrentColumn0], vc[R_CurrentColumn1]);
    vD0 = vec4(Transmittance(), 1.0);
}
)";

// The vector from vc[7] is left unnormalised, since a cube lookup depends on direction only.
// Polynomial and Extinction must hold the same values as in the light pass, or the two fog weights
// no longer sum to 1.
const char* const kVertexFog = R"(
void VertexMain() {
    InitOutputs();
    TerrainWorld();
    gl_Position = Project(gWorld);
    vT0 = vec4(gWorld.xyz - vc[7].xyz, 0.0);
    vT1 = ScaleOffset(vc[R_LightMapScale], vc[R_LightMapOffset]);
    vD0 = vec4(1.0 - Transmittance(), 1.0);
}
)";

// Splats: position (x, z), the colour as a normal and a texture coordinate; the view-projection without its
// y column (the splats lie in the ground plane).
const char* const kVertexLightMap = R"(
void VertexMain() {
    InitOutputs();
    vec3 q = vec3(iPosition0.x * vc[R_Scale].x + vc[R_Offset].x, iPosition0.y * vc[R_Scale].y + vc[R_Offset].y, 1.0);
    gl_Position = vec4(dot(q, vc[3].xyw), dot(q, vc[4].xyw), dot(q, vc[5].xyw), dot(q, vc[6].xyw));
    vT2 = vec4(iNormal0.xyz * 0.5, 0.0);
    vT0 = iTexCoord0;
}
)";

// FAR: the sector colour takes set 0 and every later set moves down by one.
const char* const kVertexSP = R"(
void VertexMain() {
    InitOutputs();
    TerrainWorld();
    gl_Position = Project(gWorld);
    vec4 previous = SunShadow(vc[R_PreviousColumn0], vc[R_PreviousColumn1]);
    vec4 current = SunShadow(vc[R_CurrentColumn0], vc[R_CurrentColumn1]);
    vec4 eye = vec4(gWorld.xyz - vc[7].xyz, 0.0);
#ifdef FAR
    vT0 = Mapping(vc[R_SectorColorMapping]);
    vT1 = Mapping(vc[R_NormalMapMapping]);
    vT2 = Mapping(vc[R_LightMapMapping]);
    vT3 = previous;
    vT4 = current;
    vT5 = eye;
    vT6 = ShadowCoordinates();
#else
    vT0 = Mapping(vc[R_LayerTiling]);
    vT1 = TransitionCoordinate();
    vT2 = Mapping(vc[R_NormalMapMapping]);
    vT3 = Mapping(vc[R_LightMapMapping]);
    vT4 = previous;
    vT5 = current;
    vT6 = eye;
    vT7 = ShadowCoordinates();
#endif
    vD0 = vec4(Transmittance(), 1.0);
}
)";

// The defines must come first: the shared prelude already tests SHADOW, and the bodies test FLAT,
// SCREEN, FAR and SHADOW. Each map in variants lists one register per name, in the order of
// parameters.
SDspShaderClass Pixel(const std::string& defines, const char* body, std::vector<std::string> parameters,
                      std::vector<SDspShaderVariant> variants) {
    SDspShaderClass c;
    c.source = DspKeepShaderSource(defines + TrnShaderClasses::PixelShaderCommon() + body);
    c.parameters = std::move(parameters);
    c.variants = std::move(variants);
    return c;
}

// The defines come first because kVertexTerrain picks the vertex layout by FAR. Registers 3 to 6
// (projection rows) and 7 (the point distances are measured from) are fixed in the GLSL and so
// appear in no map.
SDspShaderClass Vertex(const std::string& defines, const char* body, std::vector<std::string> parameters,
                       std::vector<SDspShaderVariant> variants) {
    return DspVertexClass(defines + kVertexTerrain + body, std::move(parameters), std::move(variants), -1);
}

// The maps depend on this order: {3, 0, 1, 2} puts Weight on stage 3 and the layers on stages 0 to
// 2.
const std::vector<std::string> kLayerNames = {"Weight", "LayerA", "LayerB", "LayerC"};
// Every kPixelSP class starts with these eight names, and every one of its maps with their
// registers 7, 5, 4, 3, 2, 1, 0, 6: ShadowBlend is constant 7, Ambient constant 6. A change here
// has to be made in all of those maps.
const std::vector<std::string> kSPConstants = {"ShadowBlend", "HalfVector", "SunDirection", "Specular",
                                               "SunColor",    "AlphaK1",    "AlphaK0",      "Ambient"};

// Constants first, then textures. Constant registers and texture stages are numbered separately,
// so the same number may occur once in each part of a map.
std::vector<std::string> SPNames(std::vector<std::string> stages) {
    std::vector<std::string> names = kSPConstants;
    names.insert(names.end(), stages.begin(), stages.end());
    return names;
}

// After the eight constants, the stages follow kSPNShadowStages. ShadowMap takes stage 0 and every
// other texture sits one above its place in PS_TerrainSPN: Transition on 1 instead of 0, SkyCube
// on 8 instead of 7.
const std::vector<std::int32_t> kSPNShadowMap = {7, 5, 4, 3, 2, 1, 0, 6, 2, 3, 4, 7, 6, 0, 8, 1, 5};
// The same shift against PS_TerrainSPF: SectorColor on 1 instead of 0, SkyCube on 5 instead of 4.
const std::vector<std::int32_t> kSPFShadowMap = {7, 5, 4, 3, 2, 1, 0, 6, 1, 4, 3, 0, 5, 2};
const std::vector<std::string> kSPNShadowStages = {"LayerA",    "LayerB",  "LayerC",     "LightMap", "NormalMap",
                                                   "ShadowMap", "SkyCube", "Transition", "SunShadow"};
const std::vector<std::string> kSPFShadowStages = {"SectorColor", "LightMap", "NormalMap",
                                                   "ShadowMap",   "SkyCube",  "SunShadow"};

const std::vector<std::string> kNearNames = {"ScaleC",  "ScaleB",  "ScaleA", "OffsetC",
                                             "OffsetB", "OffsetA", "Cell",   "Origin"};
// Pairs with kNearNames: ScaleC is 14, ScaleA 12, OffsetC 17, Cell 10. Like the other vertex maps
// here, it has one entry more than the names given with it, a final 0.
const std::vector<std::int32_t> kNearMap = {14, 13, 12, 17, 16, 15, 10, 11, 0};
const std::vector<std::string> kLightNames = {
    "LightMapScale",   "NormalMapScale",  "LightMapOffset",  "NormalMapOffset", "CurrentColumn1", "CurrentColumn0",
    "PreviousColumn1", "PreviousColumn0", "Cell",            "Origin",          "Polynomial",     "Extinction"};
const std::vector<std::int32_t> kLightMap = {13, 12, 15, 14, 19, 18, 17, 16, 10, 11, 21, 20, 0};
const std::vector<std::string> kFogNames = {"LightMapScale", "LightMapOffset", "Cell",
                                            "Origin",        "Polynomial",     "Extinction"};
// Polynomial and Extinction are at 15 and 14 here but at 21 and 20 in kLightMap, so the two passes
// cannot share them by register number.
const std::vector<std::int32_t> kFogMap = {12, 13, 10, 11, 15, 14, 0};
const std::vector<std::string> kRtsmNames = {"Cell", "Origin", "DepthRow"};
// DepthRow takes 10 here, which puts Cell at 11 and Origin at 12; the other maps that have Cell
// keep it at 10.
const std::vector<std::int32_t> kRtsmMap = {11, 12, 10, 0};
// Common start of the near and far name lists. The order is not that of the registers: ShadowRow2,
// 1, 0, 3 map to 12, 11, 10, 13, so the four rows still lie in sequence. CellOrigin packs the cell
// size in xy and the origin in zw.
const std::vector<std::string> kSPVertexHead = {"CurrentColumn1", "CurrentColumn0", "PreviousColumn1",
                                                "PreviousColumn0", "CellOrigin",    "ShadowRow2",
                                                "ShadowRow1",     "ShadowRow0",     "ShadowRow3",
                                                "NormalMapMapping", "LightMapMapping"};

// Takes the first list by value, so kSPVertexHead itself stays unchanged.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

namespace TrnShaderClasses {

const std::string& PixelShaderCommon() {
    static const std::string text = BuildPixelCommon();
    return text;
}

// Stage and set numbers agree here, from layer A on 0 to the weights on 3. The other two maps of
// PS_TerrainFlat move the stages, but the sets stay as they are.
const SDspShaderClass& PS_Terrain() {
    static const SDspShaderClass c = Pixel("", kPixelLayers, kLayerNames, {{0, 0x101, {3, 0, 1, 2}}});
    return c;
}
// At LEVEL 2 the colour goes out as its square root, and the FAR branch of kPixelSP squares the
// sector colour it reads: 0.25 is written as 0.5 and squares back to 0.25. Alpha is written
// without the root, so squaring it there matches the near program's specular weight, col.a *
// col.a.
const SDspShaderClass& PS_TerrainFlat() {
    static const SDspShaderClass c = Pixel(
        "#define FLAT\n", kPixelLayers, kLayerNames,
        {{0, 0x101, {3, 0, 1, 2}}, {0, 0x104, {1, 0, 2, 3}}, {0, 0x200, {0, 1, 2, 3}}});
    return c;
}
const SDspShaderClass& PS_TerrainLOD() {
    static const SDspShaderClass c = Pixel("", kPixelLOD, {"Color"}, {{0, 0x101, {0}}});
    return c;
}
const SDspShaderClass& PS_TerrainLightMap() {
    static const SDspShaderClass c =
        Pixel("", kPixelLightMap, {"Falloff"}, {{0, 0x101, {0}}, {0, 0x104, {0}}, {0, 0x200, {0}}});
    return c;
}
// The colour is constant 0 in the first two variants but constant 2 in the 0x200 one, so one fixed
// register number does not serve all three.
const SDspShaderClass& PS_TerrainWire() {
    static const SDspShaderClass c =
        Pixel("", kPixelWire, {"Color"}, {{0, 0x101, {0}}, {0, 0x104, {0}}, {0, 0x200, {2}}});
    return c;
}
// With ShadowBlend at 0.25 the sun factor is three quarters of the previous texture's alpha plus a
// quarter of the current one's blue. It dims only the sun term; the ambient term is scaled by the
// normal map's alpha instead.
const SDspShaderClass& PS_TerrainLight() {
    static const SDspShaderClass c =
        Pixel("", kPixelLight,
              {"ShadowBlend", "Ambient", "SunDirection", "SunColor", "NormalMap", "LightMap", "SunShadowPrevious",
               "SunShadowCurrent"},
              {{0, 0x101, {3, 2, 1, 0, 0, 1, 2, 3}}, {0, 0x104, {3, 2, 1, 0, 0, 1, 2, 3}}});
    return c;
}
// Borrows names and maps from PS_TerrainLight, so the two cannot drift apart. Screening keeps
// bright sums below the limit: 0.5 and 0.5 give 0.75 instead of 1.0.
const SDspShaderClass& PS_TerrainLightScreen() {
    static const SDspShaderClass c = Pixel("#define SCREEN\n", kPixelLight, PS_TerrainLight().parameters,
                                           PS_TerrainLight().variants);
    return c;
}
// The names start with LightMap, so {1, 0} puts the cube on stage 0, read with the eye vector of
// set 0, and the light map on stage 1.
const SDspShaderClass& PS_TerrainFog() {
    static const SDspShaderClass c = Pixel("", kPixelFog, {"LightMap", "SkyCube"}, {{0, 0x101, {1, 0}}});
    return c;
}
const SDspShaderClass& PS_TerrainShowTransition() {
    static const SDspShaderClass c =
        Pixel("", kPixelShowTransition, {"Weight"}, {{0, 0x101, {1}}, {0, 0x104, {0}}, {0, 0x200, {0}}});
    return c;
}
// With SHADOW 0 LitFactor is 1. The light map is squared and multiplied by 9, so a stored 1/3
// counts as 1 and full white as 9. The output alpha is the final colour weighted by the xyz of
// AlphaK0 + AlphaK1, plus the w of that sum.
const SDspShaderClass& PS_TerrainSPN() {
    static const SDspShaderClass c =
        Pixel("#define SHADOW 0\n", kPixelSP,
              SPNames({"LayerA", "LayerB", "LayerC", "LightMap", "NormalMap", "SkyCube", "Transition", "SunShadow"}),
              {{0, 0x200, {7, 5, 4, 3, 2, 1, 0, 6, 1, 2, 3, 6, 5, 7, 0, 4}}});
    return c;
}
// One tap gives a hard edge: a depth equal to or above the stored one counts as fully shadowed.
// The result scales the sun and the highlight only, so ambient and light map still show in shadow.
const SDspShaderClass& PS_TerrainSPN_Shadowmap1x1() {
    static const SDspShaderClass c =
        Pixel("#define SHADOW 1\n", kPixelSP, SPNames(kSPNShadowStages), {{0, 0x200, kSPNShadowMap}});
    return c;
}
// The near build averages the first ten offsets, so seven lit taps give a factor of 0.7.
const SDspShaderClass& PS_TerrainSPN_ShadowmapIrregular() {
    static const SDspShaderClass c =
        Pixel("#define SHADOW 2\n", kPixelSP, SPNames(kSPNShadowStages), {{0, 0x200, kSPNShadowMap}});
    return c;
}
// Needs a vertex program that is also built with FAR: after the near kVertexSP it would read the
// normal map at the transition coordinate in set 1.
const SDspShaderClass& PS_TerrainSPF() {
    static const SDspShaderClass c =
        Pixel("#define FAR\n#define SHADOW 0\n", kPixelSP,
              SPNames({"SectorColor", "LightMap", "NormalMap", "SkyCube", "SunShadow"}),
              {{0, 0x200, {7, 5, 4, 3, 2, 1, 0, 6, 0, 3, 2, 4, 1}}});
    return c;
}
const SDspShaderClass& PS_TerrainSPF_Shadowmap1x1() {
    static const SDspShaderClass c =
        Pixel("#define FAR\n#define SHADOW 1\n", kPixelSP, SPNames(kSPFShadowStages), {{0, 0x200, kSPFShadowMap}});
    return c;
}
// The far build uses all twelve offsets, so each tap counts for 1/12.
const SDspShaderClass& PS_TerrainSPF_ShadowmapIrregular() {
    static const SDspShaderClass c =
        Pixel("#define FAR\n#define SHADOW 2\n", kPixelSP, SPNames(kSPFShadowStages), {{0, 0x200, kSPFShadowMap}});
    return c;
}

const SDspShaderClass& VS_Terrain() {
    static const SDspShaderClass c = Vertex("", kVertexNearColor, kNearNames, {{0, 0x101, kNearMap}});
    return c;
}
const SDspShaderClass& VS_TerrainFlat() {
    static const SDspShaderClass c =
        Vertex("#define FLAT\n", kVertexNearColor, kNearNames, {{0, 0x101, kNearMap}, {0, 0x200, kNearMap}});
    return c;
}
const SDspShaderClass& VS_TerrainLOD() {
    static const SDspShaderClass c = Vertex(
        "#define FAR\n", kVertexLOD, {"TextureScale", "TextureOffset", "Cell", "Origin"}, {{0, 0x101, {12, 13, 10, 11, 0}}});
    return c;
}
const SDspShaderClass& VS_TerrainRtsm() {
    static const SDspShaderClass c = Vertex("", kVertexRtsm, kRtsmNames, {{0, 0x101, kRtsmMap}, {0, 0x200, kRtsmMap}});
    return c;
}
// Differs from VS_TerrainRtsm only in the vertex layout; body and map are shared, so near and far
// casters get the same depth at the same world position.
const SDspShaderClass& VS_TerrainLODRtsm() {
    static const SDspShaderClass c =
        Vertex("#define FAR\n", kVertexRtsm, kRtsmNames, {{0, 0x101, kRtsmMap}, {0, 0x200, kRtsmMap}});
    return c;
}
const SDspShaderClass& VS_TerrainLight() {
    static const SDspShaderClass c = Vertex("", kVertexLight, kLightNames, {{0, 0x101, kLightMap}});
    return c;
}
const SDspShaderClass& VS_TerrainLightLOD() {
    static const SDspShaderClass c =
        Vertex("#define FAR\n", kVertexLight, kLightNames, {{0, 0x101, kLightMap}});
    return c;
}
const SDspShaderClass& VS_TerrainFog() {
    static const SDspShaderClass c = Vertex("", kVertexFog, kFogNames, {{0, 0x101, kFogMap}});
    return c;
}
const SDspShaderClass& VS_TerrainFogLOD() {
    static const SDspShaderClass c = Vertex("#define FAR\n", kVertexFog, kFogNames, {{0, 0x101, kFogMap}});
    return c;
}
// Vertex puts kVertexTerrain in front here too, though this main never calls TerrainWorld. As
// neither Cell nor Origin is declared, the prelude compiles with its unit cell and zero origin.
const SDspShaderClass& VS_TerrainLightMap() {
    static const SDspShaderClass c =
        Vertex("", kVertexLightMap, {"Scale", "Offset"}, {{0, 0x101, {10, 11, 0}}, {0, 0x200, {10, 11, 0}}});
    return c;
}
// Fits all three near kPixelSP classes: the shadow coordinates go out in set 7 in any case, and a
// pixel program with SHADOW 0 ignores them.
const SDspShaderClass& VS_TerrainSPN() {
    static const SDspShaderClass c =
        Vertex("", kVertexSP, Concat(kSPVertexHead, {"Polynomial", "Extinction", "LayerTiling"}),
               {{0, 0x200, {21, 20, 19, 18, 14, 12, 11, 10, 13, 16, 17, 23, 22, 15, 0}}});
    return c;
}
// SectorColorMapping takes register 15, which LayerTiling has in the near class; the other
// registers are the same in both. Its name stands before Polynomial, so the 15 moves to that place
// in the map as well.
const SDspShaderClass& VS_TerrainSPF() {
    static const SDspShaderClass c =
        Vertex("#define FAR\n", kVertexSP, Concat(kSPVertexHead, {"SectorColorMapping", "Polynomial", "Extinction"}),
                          {{0, 0x200, {21, 20, 19, 18, 14, 12, 11, 10, 13, 16, 17, 15, 23, 22, 0}}});
    return c;
}

}  // namespace TrnShaderClasses

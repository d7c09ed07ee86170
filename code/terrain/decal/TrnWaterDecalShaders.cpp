#include "TrnWaterDecalShaders.h"

#include <string>
#include <vector>

#include "DspMaterialHandlerKit.h"
#include "MtlWaterGlsl.h"
#include "TrnDecalShaders.h"
#include "TrnShaderClasses.h"

namespace {

using DspShaderMap::_;

// The grid point at the water level, displaced by the same wave model as the water surface under it (so the
// decal rides the waves it floats on): Q (w 1), its unnormalised normal, and the clip position.
// vc[R_Time] = (timer time, S², effect time, water level).
const char* const kWaterDecalPoint = R"(
vec3 gNormal;
vec4 WaterDecalPoint() {
    vec4 v = iPosition0;
    vec4 cell = vc[R_CellSize];
    vec4 origin = vc[R_GridOrigin];
    vec4 T = vc[R_Time];
    vec3 P = vec3((v.x + origin.x) * cell.x, T.w, (v.y + origin.y) * cell.y);
    vec4 C, D;
    WaveTerms(vec4(P, T.x), C, D);
    float d = dot(vc[R_Amplitudes], C);
    // d² − S² never rises above the water level.
    vec4 Q = vec4(P.x, T.w + d * d - T.y, P.z, 1.0);
    float k = 2.0 * d;
    gNormal = vec3(k * dot(vc[R_SlopeX], D), 1.0, k * dot(vc[R_SlopeZ], D));
    gl_Position = vec4(dot(vc[3], Q), dot(vc[4], Q), dot(vc[5], Q), dot(vc[6], Q));
    return Q;
}
vec4 WaterDecalTexCoord(vec4 Q, float w) { return vec4(dot(Q, vc[R_URow]), dot(Q, vc[R_VRow]), w, 1.0); }
)";

// vD0 the hemisphere and point lights, vT1 the directional term, vT2 its highlight (level 2), vT4 the shadow
// coordinates (level 2).
const char* const kVertexTDW = R"(
void VertexMain() {
    InitOutputs();
    vec4 Q = WaterDecalPoint();
    gQ = Q;
    vec3 N = normalize(gNormal);
    vec3 ambient = vec3(0.0);
#ifdef R_Ambient
    ambient = Hemisphere(N.y);
#endif
    vec3 points = vec3(0.0);
#if defined(R_PointLights) && NPOINT > 0
    for (int j = 0; j < NPOINT; ++j) {
        vec3 dir;
        float a = PointAttenuation(j, dir);
        points += a * max(dot(N, dir), 0.0) * PointColor(j);
    }
#endif
    vD0 = vec4(ambient + points, 1.0);
#ifdef R_Directional
    vT1 = vec4(DirectionalTerm(N), 1.0);
#if LEVEL == 2
    vec3 H = SafeNormalize(SafeNormalize(vc[7].xyz - Q.xyz) + DirectionalDirection());
    vT2 = vec4(pow(max(dot(N, H), 0.0), 16.0) * vc[R_Directional + 1].rgb, 1.0);
#endif
#endif
#ifdef R_ShadowRow0
    vT4 = ShadowCoordinates();
#endif
    vT0 = WaterDecalTexCoord(Q, vc[R_Time].z);
}
)";

// The masked shadow-map pixel program reads (u, v) and the biased light-space depth from vT0.
const char* const kVertexWaterRtsm = R"(
void VertexMain() {
    InitOutputs();
    vec4 Q = WaterDecalPoint();
    vec3 N = normalize(gNormal);
    float c = dot(N, vc[R_LightDirection].xyz);
    vec4 b = vc[R_Bias];
    float bias = b.x + b.y * sqrt(max(0.0, 1.0 - c * c)) / (abs(c) + 0.0625);
    vT0 = WaterDecalTexCoord(Q, 0.0);
    vT0.z = dot(Q, vc[R_DepthRow]) + bias;
}
)";

// t the volume texture at (u, v, time); c = (colour × fog scale, alpha × intensity).
const char* const kPixelTDW = R"(
vec4 PixelMain() {
    vec4 t = Volume(vT0.xyz);
    vec4 c = pc[R_Color];
    vec3 fog = pc[R_FogOffset].rgb;
#if LEVEL == 2
    vec3 light = vD0.rgb + vT1.rgb * ShadowMapFactor() + vT2.rgb;
    float alpha = t.a * c.a;
    vec3 colour = t.rgb * light * c.rgb + fog;
    return vec4(colour * alpha * alpha, alpha);
#else
    vec3 colour = t.rgb * (vD0.rgb + vT1.rgb);
    return vec4(colour * c.rgb + fog, t.a * c.a);
#endif
}
)";

const std::vector<std::string> kGridNames = {"CellSize", "GridOrigin", "URow",       "VRow",   "Time",  "Wave0",
                                             "Wave1",    "Wave2",      "Wave3",      "Amplitudes", "SlopeX", "SlopeZ"};
const std::vector<std::int32_t> kGridMap = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};

std::vector<std::string> Names(const std::vector<std::string>& tail) {
    std::vector<std::string> names = kGridNames;
    names.insert(names.end(), tail.begin(), tail.end());
    return names;
}
std::vector<std::int32_t> Map(const std::vector<std::int32_t>& tail) {
    std::vector<std::int32_t> map = kGridMap;
    map.insert(map.end(), tail.begin(), tail.end());
    return map;
}

std::string VertexBody(const char* body) {
    return std::string(MtlWaveTermsGlsl()) + kWaterDecalPoint + body;
}

// Two registers each for ambient and directional light, four shadow rows from 26, the point lights from 30, the
// bones of the skinned keys at 46; the last entry is the point-light count of the key.
SDspShaderClass VertexTDW() {
    std::vector<SDspShaderVariant> variants;
    const struct {
        std::uint32_t lights;
        std::int32_t count;
    } kLights[] = {{0, 0}, {0x4, 1}, {0xC, 2}, {0x1C, 4}, {0x3C, 8}};
    for (const auto& l : kLights)
        for (std::uint32_t skinned : {0u, 1u}) {
            const std::uint32_t key = 0x2u | skinned | l.lights;
            // The grid is never skinned; the skinned keys only name the bones the shared vertex part declares.
            const std::int32_t bones = skinned ? 46 : _;
            variants.push_back({key, 0x101, Map({22, 24, _, _, _, _, 30, bones, l.count})});
            variants.push_back({key, 0x200, Map({22, 24, 26, 27, 28, 29, 30, bones, l.count})});
        }
    SDspShaderClass c = DspVertexClass(VertexBody(kVertexTDW),
                                       Names({"Ambient", "Directional", "ShadowRow0", "ShadowRow1", "ShadowRow2",
                                              "ShadowRow3", "PointLights", "Bones"}),
                                       std::move(variants), -1);
    c.ambientEntry = 12;
    c.directionalEntry = 13;
    c.pointLightEntry = 18;
    return c;
}

// SHADOW 0 none, 1 and 2 as the static decals' shadow test; the volume texture on stage 0, the shadow map on 1.
SDspShaderClass PixelTDW(int shadow, std::vector<SDspShaderVariant> variants) {
    SDspShaderClass c;
    c.source = DspKeepShaderSource("#define SHADOW " + std::to_string(shadow) + "\n" +
                                   TrnShaderClasses::PixelShaderCommon() + TrnDecalShaderClasses::ShadowMapFactorGlsl() +
                                   kPixelTDW);
    c.parameters = {"Color", "FogOffset", "Volume", "ShadowMap"};
    if (shadow == 0) c.parameters.pop_back();
    c.variants = std::move(variants);
    return c;
}

}  // namespace

namespace TrnWaterDecalShaderClasses {

const SDspShaderClass& VS_TDW() {
    static const SDspShaderClass c = VertexTDW();
    return c;
}
const SDspShaderClass& VS_TDW_Rtsm() {
    static const SDspShaderClass c =
        DspVertexClass(VertexBody(kVertexWaterRtsm), Names({"DepthRow", "Bias", "LightDirection"}),
                       {{0, 0x200, Map({22, 23, 24, 0})}}, -1);
    return c;
}
const SDspShaderClass& PS_TDW() {
    static const SDspShaderClass c =
        PixelTDW(0, {{0, 0x101, {0, 1, 0}}, {0, 0x104, {0, 1, 0}}, {0, 0x200, {0, 1, 0}}});
    return c;
}
const SDspShaderClass& PS_TDW_Shadowmap1x1() {
    static const SDspShaderClass c = PixelTDW(1, {{0, 0x200, {0, 1, 0, 1}}});
    return c;
}
const SDspShaderClass& PS_TDW_ShadowmapIrregular() {
    static const SDspShaderClass c = PixelTDW(2, {{0, 0x200, {0, 1, 0, 1}}});
    return c;
}

}  // namespace TrnWaterDecalShaderClasses

CTrnWaterDecalMaterialHandler::CTrnWaterDecalMaterialHandler()
    : TDspMaterialHandlerSingleton("TrnDecalDynamicWater"),
      vsTDW(TrnWaterDecalShaderClasses::VS_TDW(), kVertexFeatures),
      vsTDWRtsm(TrnWaterDecalShaderClasses::VS_TDW_Rtsm(), 0),
      psTDW(TrnWaterDecalShaderClasses::PS_TDW(), 0),
      psShadowmap1x1(TrnWaterDecalShaderClasses::PS_TDW_Shadowmap1x1(), 0),
      psShadowmapIrregular(TrnWaterDecalShaderClasses::PS_TDW_ShadowmapIrregular(), 0) {}

CTrnWaterDecalMaterialHandler::~CTrnWaterDecalMaterialHandler() = default;

/*
 * Builds the shader sets of the diffuse-specular materials from one vertex and one pixel GLSL
 * body, specialised by defines and register maps. DsVertex and DsPixel pair a list of entry names
 * with register lists per shader version, and the R_ macros in the GLSL switch code by what a map
 * places. The accessors at the end create their sets on first call and return the same objects
 * afterwards. Vertex and pixel set must agree on the interpolators, so VS_DSAO belongs with pixel
 * kind 1.
 */
#include <string>

#include "DspMaterialHandlerKit.h"
#include "DspStdMaterialHandler.h"
#include "MtlDiffuseSpecular.h"

// GLSL of the diffuse-specular family. At level 2 the vertex program hands the lighting terms to the pixel
// program (vT1 normal, vT2 directional light, vT4 its half vector, vT5 point light, vT6 its half vector, vD0 and
// vD1 the diffuse and specular ambient, vT3 the shadow coordinates); at level 1 it lights per vertex (vT1 diffuse,
// vT2 halved specular light; the occlusion set keeps the ambient terms apart in vD0 and vD1).

namespace {

using DspShaderMap::_;

// Point lights share one half vector, built from directions weighted by attenuation: a light at
// 0.8 pulls it four times as hard as one at 0.2, whatever their colours. Without point lights
// light2 stays zero, which cancels that specular term. Level 2 passes the half vectors on
// unnormalised, since the pixel program normalises them after interpolation. The factor
// 3.05185e-05 is 1/32767 and scales packed integer normals to unit range.
const char* const kVertexDS = R"(
float Specular11(vec3 n, vec3 h) {
    float x = clamp(dot(n, h), 0.0, 1.0);
    x *= x; x *= x; x *= x; x *= x;
    return 2.91 * x;
}
void VertexMain() {
    InitOutputs();
    StdTransform();
    vec3 N = gN;
#if defined(PACKED_NORMALS) && !defined(SKINNED)
    N *= 3.05185e-05;
#endif
    vec3 P = gQ.xyz;
    vec3 E = SafeNormalize(vc[7].xyz - P);
    vec3 light1 = vec3(0.0);
    vec3 H1 = E;
#ifdef R_Directional
    light1 = DirectionalTerm(N);
    H1 = E + DirectionalDirection();
#endif
    vec3 R = 2.0 * dot(E, N) * N - E;
    vec3 dAmb = vec3(0.0);
    vec3 sAmb = vec3(0.0);
#ifdef R_Ambient
    dAmb = Hemisphere(N.y);
    sAmb = Hemisphere(clamp(3.0 * R.y, -1.0, 1.0));
#endif
#ifdef PACKED_NORMALS
#if LEVEL == 1
    dAmb *= iColor0.rgb;
    sAmb *= iColor0.rgb;
#else
    dAmb *= iColor0.rgb * iColor0.rgb;
    sAmb *= iColor0.rgb * iColor0.rgb;
#endif
#endif
    vec3 light2 = vec3(0.0);
    vec3 H2 = E;
#if NPOINT > 0
    vec3 sumL = vec3(0.0);
    for (int j = 0; j < NPOINT; ++j) {
        vec3 dir;
        float a = PointAttenuation(j, dir);
        vec3 Li = dir * a;
        light2 += max(dot(N, Li), 0.0) * PointColor(j);
        sumL += Li;
    }
    H2 = SafeNormalize(sumL) + E;
#endif
    vT0 = iTexCoord0;
#if LEVEL == 1
    float s1 = Specular11(N, SafeNormalize(H1));
    float s2 = Specular11(N, SafeNormalize(H2));
#ifdef AO
    vT1 = vec4(light1 + light2, 1.0);
    vT2 = vec4((light1 * s1 + light2 * s2) * 0.5, 1.0);
    vD0 = vec4(dAmb, 1.0);
    vD1 = vec4(sAmb * 0.5, 1.0);
#else
    vT1 = vec4(light1 + dAmb + light2, 1.0);
    vT2 = vec4((light1 * s1 + sAmb + light2 * s2) * 0.5, 1.0);
#endif
#else
    vT1 = vec4(N, 0.0);
    vT2 = vec4(light1, 1.0);
    vT4 = vec4(H1, 0.0);
    vT5 = vec4(light2, 1.0);
    vT6 = vec4(H2, 0.0);
    vD0 = vec4(dAmb, 1.0);
    vD1 = vec4(sAmb, 1.0);
#ifdef R_ShadowRow0
    vT3 = ShadowCoordinates();
#endif
#endif
}
)";

// The mask in S.a blends between the masked colour at 0 and the plain formula at 1, where t is 1
// and g is 0. With M = (1, 0, 1, 0.3) and S.a = 0.5, t is (1, 0.5, 1) and g is 0.15; level 2
// squares them to (1, 0.25, 1) and 0.0225. The shadow factor dims the directional light alone,
// diffuse and specular.
const char* const kPixelDS = R"(
float Specular20(vec3 n, vec3 h) {
    float x = clamp(dot(n, h), 0.0, 1.0);
    x *= x; x *= x; x *= x; x *= x;
    return 8.5 * x;
}
vec4 PixelMain() {
    vec4 D = Tex(R_Diffuse, vT0.xy);
    vec4 S = Tex(R_Specular, vT0.xy);
#if LEVEL == 1
    vec3 dl = vT1.rgb;
    vec3 sl = vT2.rgb;
#ifdef AO
    dl += S.a * vD0.rgb;
    sl += S.a * vD1.rgb;
#endif
#ifdef R_Double
    sl *= 2.0;
#endif
#else
    vec3 N = normalize(vT1.xyz);
    vec3 l1 = vT2.rgb * ShadowFactor();
    float s1 = Specular20(N, normalize(vT4.xyz));
    float s2 = Specular20(N, normalize(vT6.xyz));
    vec3 dA = vD0.rgb;
    vec3 sA = vD1.rgb;
#ifdef AO
    float o = S.a * S.a;
    dA *= o;
    sA *= o;
#endif
    vec3 dl = l1 + dA + vT5.rgb;
    vec3 sl = l1 * s1 + sA + vT5.rgb * s2;
#endif
#ifdef R_MaskedColor
    vec4 M = pc[R_MaskedColor];
    float m = S.a;
    float k = 1.0 - m;
    vec3 t = k * M.rgb + m;
    float g = k * M.a;
#if LEVEL == 2
    t *= t;
    g *= g;
#endif
    vec3 colour = D.rgb * t * (dl + g) + S.rgb * t * (sl + g);
#else
    vec3 colour = D.rgb * dl + S.rgb * sl;
#endif
    vec3 rgb = colour * pc[R_ColorScale].rgb + pc[R_ColorOffset].rgb;
#if LEVEL == 2
    return vec4(rgb, dot(vec4(rgb, 1.0), pc[R_AlphaA] * D.a + pc[R_AlphaB]));
#else
    return vec4(rgb, D.a);
#endif
}
)";

SDspShaderClass DsVertex(const char* defines) {
    SDspShaderClass c = DspVertexClass(std::string(defines) + kVertexDS,
                                       {"PointLights", "Bones", "ShadowRow2", "ShadowRow1", "ShadowRow0",
                                        "ShadowRow3", "Directional", "Ambient"},
                                       DspStdShaderClasses::VS_SM().variants, 1);
    // These indices count into the name list above, so reordering it means changing them too. The
    // variants are borrowed from VS_SM, whose register maps fix that order.
    c.ambientEntry = 7;
    c.directionalEntry = 6;
    c.pointLightEntry = 0;
    return c;
}

// kind 0 plain, 1 occlusion, 2 masked colour; shadow 0 none, 1 one tap, 2 four taps, 3 the irregular twelve.
SDspShaderClass DsPixel(int kind, int shadow) {
    static const int kSamples[4] = {0, 1, 4, 12};
    std::string defines = "#define SHADOW_SAMPLES " + std::to_string(kSamples[shadow]) + "\n";
    if (kind == 1) defines += "#define AO\n";
    std::vector<std::string> names{"AlphaA", "AlphaB", "ColorScale", "ColorOffset", "Diffuse", "Specular"};
    std::vector<SDspShaderVariant> variants;
    if (shadow == 0) {
        // The 1.4 variant is told apart by a marker entry that only its map places.
        if (kind == 2) names.push_back("MaskedColor");
        names.push_back("Double");
        const std::int32_t m = kind == 2 ? 4 : _;
        // Each list runs parallel to names: the position is the entry, the value its register, and
        // _ leaves it unplaced. Textures and constants are numbered separately, so Diffuse and
        // AlphaA can both be 0. The 1.x lists skip the alpha entries because level 1 returns D.a
        // directly.
        std::vector<std::int32_t> v11{_, _, 2, 3, 0, 1}, v14{_, _, 2, 3, 0, 1}, v20{0, 1, 2, 3, 0, 1};
        if (kind == 2) {
            v11.push_back(m);
            v14.push_back(m);
            v20.push_back(m);
        }
        v11.push_back(_);
        v14.push_back(5);
        v20.push_back(_);
        variants = {{0, 0x101, v11}, {0, 0x104, v14}, {0, 0x200, v20}};
    } else {
        // ShadowMap takes entry 6 here and pushes MaskedColor to 7, while the unshadowed set has
        // MaskedColor at 6. Code that writes the constant has to pick the index by set.
        names.push_back("ShadowMap");
        std::vector<std::int32_t> v20{0, 1, 2, 3, 0, 1, 2};
        if (kind == 2) {
            names.push_back("MaskedColor");
            v20.push_back(4);
        }
        variants = {{0, 0x200, v20}};
    }
    return DspPixelClass(defines + DspShadowFactorSource() + kPixelDS, std::move(names), std::move(variants));
}

}  // namespace

namespace MtlDiffuseSpecularShaderClasses {

const SDspShaderClass& VS_DS() {
    static const SDspShaderClass c = DsVertex("");
    return c;
}
const SDspShaderClass& VS_DSAO() {
    static const SDspShaderClass c = DsVertex("#define AO\n");
    return c;
}
const SDspShaderClass& VS_DSAOV() {
    // AO stays undefined: the vertex colour already scales the ambient terms here, so the outputs
    // keep the plain layout that pixel kind 0 reads.
    static const SDspShaderClass c = DsVertex("#define PACKED_NORMALS\n");
    return c;
}
const SDspShaderClass& PS(int kind, int shadow) {
    // The first call builds all twelve sets. An index out of range falls back to 0 on its own
    // axis, so PS(5, 2) gives the plain four-tap set.
    static const SDspShaderClass classes[3][4] = {
        {DsPixel(0, 0), DsPixel(0, 1), DsPixel(0, 2), DsPixel(0, 3)},
        {DsPixel(1, 0), DsPixel(1, 1), DsPixel(1, 2), DsPixel(1, 3)},
        {DsPixel(2, 0), DsPixel(2, 1), DsPixel(2, 2), DsPixel(2, 3)},
    };
    return classes[kind < 0 || kind > 2 ? 0 : kind][shadow < 0 || shadow > 3 ? 0 : shadow];
}

}  // namespace MtlDiffuseSpecularShaderClasses

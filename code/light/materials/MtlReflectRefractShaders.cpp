#include <algorithm>
#include <string>

#include "DspMaterialHandlerKit.h"
#include "DspStdMaterialHandler.h"
#include "MtlReflectRefract.h"

// GLSL of the reflect-refract material. Vertex outputs: vT0 the texture coordinate, vT7 the refraction coordinates
// (divided per pixel). At level 2 the lighting goes to the pixel program: vT1 normal, vT2 directional light with
// the Fresnel term in .a, vT4 its half vector, vT5 point light, vT6 its half vector, vD0 and vD1 the diffuse and
// specular ambient, vT3 the shadow coordinates. At level 1 the vertex lights: vT1 diffuse light, vT2 halved
// specular light with the Fresnel term in .a.

namespace {

using DspShaderMap::_;

const char* const kVertexReflectRefract = R"(
float Specular11(vec3 n, vec3 h) {
    float x = clamp(dot(n, h), 0.0, 1.0);
    x *= x; x *= x; x *= x; x *= x;
    return 2.91 * x;
}
void VertexMain() {
    InitOutputs();
    StdTransform();
    // 16-bit normals.
    vec3 N = gN * (1.0 / 32767.0);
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
    float f = 1.0 - max(dot(N, E), 0.0);
    float F = vc[R_Fresnel].x * f * f + vc[R_Fresnel].y;
    vec4 c = gl_Position;
    float ox = dot(N, vc[R_RefractionAxisX].xyz);
    float oy = dot(N, vc[R_RefractionAxisY].xyz);
    vT7 = vec4(0.5 * c.x + (0.5 + ox) * c.w, -0.5 * c.y + (0.5 + oy) * c.w, c.z, c.w);
    vT0 = iTexCoord0;
#if LEVEL == 1
    float s1 = Specular11(N, SafeNormalize(H1));
    float s2 = Specular11(N, SafeNormalize(H2));
    vT1 = vec4(light1 + dAmb + light2, 1.0);
    vT2 = vec4((light1 * s1 + sAmb + light2 * s2) * 0.5, F);
#else
    vT1 = vec4(N, 0.0);
    vT2 = vec4(light1, F);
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

const char* const kPixelReflectRefract = R"(
float Power(float x, float e) { return x > 0.0 ? exp2(e * log2(x)) : 0.0; }
vec4 PixelMain() {
    vec4 T = Tex(R_TintBlur, vT0.xy);
    vec4 K = Tex(R_Decal, vT0.xy);
    // w is 0 only off any visible point, but NaN coordinates fault llvmpipe's sampler.
    vec2 screen = vT7.w != 0.0 ? vT7.xy / vT7.w : vec2(0.0);
    vec3 B = Tex(R_Refraction, screen).rgb;
    float F = vT2.a;
#if LEVEL == 1
    vec3 mixed = F * vT2.rgb + (1.0 - F) * T.rgb * B;
#ifdef R_Double
    mixed *= 2.0;
#endif
    vec3 result = mix(mixed, K.rgb * vT1.rgb, K.a);
    return vec4(result * pc[R_ColorScale].rgb + pc[R_ColorOffset].rgb, 1.0);
#else
    vec3 N = SafeNormalize(vT1.xyz);
    float p = 511.0 * T.a * T.a + 1.0;
    float front = 256.0 / p;
    float back = 16.0 / p;
    float n = (front + 1.0) * 0.5;
    float c1 = dot(N, SafeNormalize(vT4.xyz));
    float c2 = dot(N, SafeNormalize(vT6.xyz));
    vec3 h1 = n * (Power(clamp(c1, 0.0, 1.0), front) + T.rgb * Power(clamp(-c1, 0.0, 1.0), back));
    vec3 h2 = n * (Power(clamp(c2, 0.0, 1.0), front) + T.rgb * Power(clamp(-c2, 0.0, 1.0), back));
    vec3 l1 = vT2.rgb * ShadowFactor();
    vec3 R = l1 * h1 + vD1.rgb + vT5.rgb * h2;
    B *= B;
    vec3 scene = T.rgb * B;
    vec3 mixed = scene + F * (R - scene);
    vec3 diffuse = l1 + vT5.rgb + vD0.rgb;
    vec3 result = mixed + K.a * (K.rgb * diffuse - mixed);
    vec3 rgb = result * pc[R_ColorScale].rgb + pc[R_ColorOffset].rgb;
    return vec4(rgb, dot(vec4(rgb, 1.0), pc[R_AlphaA] + pc[R_AlphaB]));
#endif
}
)";

// The lit variants of the standard set with the refraction axes and the Fresnel constants put after the highest
// register each variant uses.
SDspShaderClass MakeVertex() {
    SDspShaderClass c =
        DspVertexClass(kVertexReflectRefract,
                       {"PointLights", "Bones", "ShadowRow2", "ShadowRow1", "ShadowRow0", "ShadowRow3",
                        "RefractionAxisY", "RefractionAxisX", "Fresnel", "Directional", "Ambient"},
                       {}, 1);
    c.pointLightEntry = 0;
    c.directionalEntry = 9;
    c.ambientEntry = 10;
    for (const SDspShaderVariant& v : DspStdShaderClasses::VS_SM().variants) {
        const std::vector<std::int32_t>& m = v.map;
        std::int32_t top = std::max({m[1], m[2], m[3], m[4], m[5], m[6] + 1, m[7] + 1});
        if (m[0] >= 0) top = std::max(top, m[0] + 2 * m[8] - 1);
        c.variants.push_back(
            {v.key, v.version, {m[0], m[1], m[2], m[3], m[4], m[5], top + 1, top + 2, top + 3, m[6], m[7], m[8]}});
    }
    return c;
}

SDspShaderClass MakePixel(bool shadow) {
    std::vector<std::string> names{"AlphaA", "AlphaB", "ColorScale", "ColorOffset", "TintBlur", "Decal", "Refraction"};
    std::vector<SDspShaderVariant> variants;
    if (shadow) {
        names.push_back("ShadowMap");
        variants = {{0, 0x200, {0, 1, 2, 3, 0, 1, 2, 3}}};
    } else {
        // The 1.4 variant is told apart by a marker entry that only its map places.
        names.push_back("Double");
        variants = {{0, 0x101, {_, _, 0, 1, 0, 1, 2, _}},
                    {0, 0x104, {_, _, 0, 1, 0, 1, 2, 5}},
                    {0, 0x200, {0, 1, 2, 3, 0, 1, 2, _}}};
    }
    const std::string defines = shadow ? "#define SHADOW_SAMPLES 1\n" : "#define SHADOW_SAMPLES 0\n";
    return DspPixelClass(defines + DspShadowFactorSource() + kPixelReflectRefract, std::move(names),
                         std::move(variants));
}

}  // namespace

namespace MtlReflectRefractShaderClasses {

const SDspShaderClass& VS_ReflectRefract() {
    static const SDspShaderClass c = MakeVertex();
    return c;
}
const SDspShaderClass& PS_ReflectRefract() {
    static const SDspShaderClass c = MakePixel(false);
    return c;
}
const SDspShaderClass& PS_ReflectRefract_Shadowmap() {
    static const SDspShaderClass c = MakePixel(true);
    return c;
}

}  // namespace MtlReflectRefractShaderClasses

/*
 * Supplies the GLSL and register tables of a water surface drawn in a single program pair. The
 * vertex program passes on scrolled coordinates, the normal, the view vector and a projected
 * screen position. The pixel program bends the normal by two samples of a moving map, mixes a
 * refracted scene image with a reflected environment by a Fresnel term, and lays foam over the
 * result.
 */
#include "DspMaterialHandlerKit.h"
#include "MtlRushwater.h"
#include "MtlWaterGlsl.h"

// GLSL of the rushing water. Vertex outputs: vT0 the two scrolled coordinate sets, vT1 the world normal, vT2 the
// vector from the camera to the point, vT3 the clip position mapped to screen texture space, vD0 the vertex colour.

namespace {

// The clip position is mapped to texture space before the division by w, which is left to the
// pixel program so that interpolation stays correct. Clip y is negated: the top edge, y = w, ends
// at 0 and the bottom edge at 1.
const char* const kVertexRushwater = R"(
void VertexMain() {
    InitOutputs();
    StdTransform();
    vec4 scroll = vc[R_UVScroll];
    vT0 = vec4(iTexCoord0.xy + scroll.xy, iTexCoord0.xy + scroll.zw);
    // 16-bit normals.
    vT1 = vec4(gN * (1.0 / 32767.0), 0.0);
    vT2 = vec4(gQ.xyz - vc[7].xyz, 0.0);
    vec4 clip = gl_Position;
    vT3 = vec4(clip.x * 0.5 + clip.w * 0.5, -clip.y * 0.5 + clip.w * 0.5, clip.z, clip.w);
    vD0 = iColor0;
}
)";

// The sum of two samples less 1 centres the bump on 0. The Fresnel term is (1 − cos θ)⁴ · x + y.
// Foam grows as r falls while alpha fades: R.z = 1 with vertex blue 0.5 gives r = 0.5, so foam is
// thresholds.x − 1.5 and alpha 1.5 − thresholds.y, both clamped.
const char* const kPixelRushwater = R"(
vec3 SafeNormalize(vec3 v) { float l = dot(v, v); return l > 0.0 ? v * inversesqrt(l) : v; }

vec4 PixelMain() {
    vec4 R = Tex(R_RushMap, vT0.xy) + Tex(R_RushMap, vT0.zw);
    vec2 bump = R.xy - 1.0;
    vec3 N = SafeNormalize(bump.x * pc[R_BumpAxis1].xyz + bump.y * pc[R_BumpAxis2].xyz + vT1.xyz);
    vec3 E = SafeNormalize(vT2.xyz);
    vec3 Rf = E - 2.0 * dot(E, N) * N;
    float cosTheta = clamp(-dot(E, N), 0.0, 1.0);
    vec3 L = pc[R_LightDirection].xyz;
    vec3 C = pc[R_LightColor].rgb;
    vec3 specular = pow(clamp(dot(Rf, L), 0.0, 1.0), 256.0) * C;
    vec3 environment = 2.0 * Cube(R_EnvironmentCube, Rf).rgb + 11.3 * specular;
    // w is 0 only off any visible point, but NaN coordinates fault llvmpipe's sampler.
    vec2 screen = vT3.w != 0.0 ? vT3.xy / vT3.w : vec2(0.0);
    screen += vec2(dot(N, pc[R_RefractionAxis1].xyz), dot(N, pc[R_RefractionAxis2].xyz));
    vec3 refracted = pc[R_Tint].rgb * Tex(R_LuminanceSource, screen).rgb;
    float a = 1.0 - cosTheta;
    a *= a;
    float F = a * a * pc[R_Fresnel].x + pc[R_Fresnel].y;
    vec3 surface = mix(refracted, environment, F);
    vec3 water = (Tex(R_WaterMap, vT0.xy).rgb + Tex(R_WaterMap, vT0.zw).rgb) * 0.5;
    vec3 foam = water * (C * clamp(dot(N, L), 0.0, 1.0) + pc[R_Ambient].rgb);
    float r = R.z * 0.5 + vD0.b - 0.5;
    vec4 thresholds = pc[R_Thresholds];
    vec3 colour = mix(surface, foam, clamp(thresholds.x - 3.0 * r, 0.0, 1.0));
    return vec4(colour, clamp(3.0 * r - thresholds.y, 0.0, 1.0));
}
)";

}  // namespace

namespace MtlRushwaterShaderClasses {

// UVScroll is vc10; the closing 0 says that there are no point lights.
const SDspShaderClass& VS_Rushwater() {
    static const SDspShaderClass c =
        DspVertexClass(kVertexRushwater, {"UVScroll"}, {{0, 0x200, {10, 0}}}, -1);
    return c;
}

// Ambient to Fresnel run from c2 to c11. The textures do not follow list order: EnvironmentCube is
// on stage 0, RushMap on 1, WaterMap on 2 and LuminanceSource on 3.
const SDspShaderClass& PS_Rushwater() {
    // Constants from c2 on: c0 and c1 are the view's alpha-combination constants.
    static const SDspShaderClass c =
        MtlWaterPixelClass("0", 4, kPixelRushwater,
                           {"Ambient", "LightDirection", "LightColor", "RefractionAxis1", "RefractionAxis2",
                            "BumpAxis1", "BumpAxis2", "Thresholds", "Tint", "Fresnel", "RushMap", "WaterMap",
                            "EnvironmentCube", "LuminanceSource"},
                           {{0, 0x200, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 2, 0, 3}}});
    return c;
}

}  // namespace MtlRushwaterShaderClasses

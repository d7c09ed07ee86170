#include "DspMaterialHandlerKit.h"
#include "MtlBlackHole.h"

// GLSL of the black hole. Vertex outputs: vT0 the environment lookup direction (depth along the view axis
// squashed to a quarter), vT1 and vT2 the two noise coordinates (object space, so the pattern sticks to the
// mesh), vD0.a the vertex alpha. The cube stage is R_SkyCube (Sky), the noise volume R_Volume (Volume).

namespace {

using DspShaderMap::_;

const char* const kVertexBlackHole = R"(
void VertexMain() {
    InitOutputs();
    StdTransform();
    vec3 axis = vc[R_ViewAxis].xyz;
    vec3 V = gQ.xyz - vc[7].xyz;
    vec3 along = dot(V, axis) * axis;
    vT0 = vec4(V - along + 0.25 * along, 0.0);
    vec3 p = iPosition0.xyz;
    vT1 = vec4(p * vc[R_NoiseScale1].xyz + vc[R_NoiseOffset1].xyz, 1.0);
#ifdef R_NoiseScale2
    vT2 = vec4(p * vc[R_NoiseScale2].xyz + vc[R_NoiseOffset2].xyz, 1.0);
#endif
    vD0 = vec4(0.0, 0.0, 0.0, iColor0.a);
}
)";

// NoiseParameters = (turbulence / 2, 0, 0, hardness / 2) at level 2, (0, 0, 0, hardness / 8) below; Opacity.w
// the draw's opacity. Level 2 bends the second noise lookup by the first and warps the environment by it.
const char* const kPixelBlackHole = R"(
vec3 SafeNormalize(vec3 v) { float l = dot(v, v); return l > 0.0 ? v * inversesqrt(l) : v; }

vec4 PixelMain() {
    vec4 P = pc[R_NoiseParameters];
    float o = pc[R_Opacity].w;
    float va = vD0.a;
    vec3 scale = pc[R_ColorScale].rgb;
    vec3 offset = pc[R_ColorOffset].rgb;
#if LEVEL == 2
    vec4 Na = Volume(vT2.xyz);
    vec4 Nb = Volume(vT1.xyz + P.x * Na.rgb);
    vec3 w = (Nb.r - 0.5) * pc[R_RightWarp].xyz + (Nb.g - 0.5) * pc[R_UpWarp].xyz;
    vec3 E = Sky(SafeNormalize(vT0.xyz) + w).rgb;
    float a = clamp(((Nb.r + va - 1.0) * P.w + va) * o, 0.0, 1.0);
    return vec4((E * scale + offset) * (a * a), a);
#else
    float n = Volume(vT1.xyz).a;
    vec3 E = Sky(vT0.xyz).rgb;
    return vec4(E * scale + offset, clamp(((n + va - 1.0) * P.w + va * 0.25) * o, 0.0, 1.0));
#endif
}
)";

}  // namespace

namespace MtlBlackHoleShaderClasses {

const SDspShaderClass& VS_BH() {
    static const SDspShaderClass c = DspVertexClass(
        kVertexBlackHole, {"Bones", "NoiseOffset2", "NoiseScale2", "ViewAxis", "NoiseOffset1", "NoiseScale1"},
        {{0, 0x101, {_, _, _, 11, 12, 13, 0}},
         {0, 0x200, {_, 9, 10, 11, 12, 13, 0}},
         {1, 0x101, {14, _, _, 11, 12, 13, 0}},
         {1, 0x200, {14, 9, 10, 11, 12, 13, 0}}},
        MtlBlackHoleInputs::V_BONES);
    return c;
}

const SDspShaderClass& PS_BH() {
    // Constants from c2 on: c0 and c1 are the view's alpha-combination constants.
    static const SDspShaderClass c = [] {
        SDspShaderClass table;
        table.source = DspKeepShaderSource(DspStagePixelPrologue(2) + kPixelBlackHole);
        table.parameters = {"UpWarp",  "RightWarp",       "ColorOffset", "ColorScale",
                            "Opacity", "NoiseParameters", "SkyCube",     "Volume"};
        table.variants = {{0, 0x101, {_, _, 2, 3, 4, 5, 0, 1}},
                          {0, 0x104, {_, _, 2, 3, 4, 5, 0, 1}},
                          {0, 0x200, {2, 3, 4, 5, 6, 7, 0, 1}}};
        return table;
    }();
    return c;
}

}  // namespace MtlBlackHoleShaderClasses

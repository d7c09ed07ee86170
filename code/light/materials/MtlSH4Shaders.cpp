#include "DspMaterialHandlerKit.h"
#include "MtlSH4.h"

// GLSL of the SH4 material. Vertex outputs: vT0 the texture coordinate, again in vT1 (the parameter stage's own
// coordinate set in the 1.x programs; both vertex levels write it, as a device may pair them either way), vT2 the
// view direction (world position − eye), vD0 the vertex colour. Stages: colour map, parameter map, the fog
// environment cube (R_SkyCube).

namespace {

using DspShaderMap::_;

// Positions and coordinates arrive as raw 16-bit integers.
const char* const kVertexSH4 = R"(
void VertexMain() {
    InitOutputs();
    vec4 p = iPosition0 * vc[R_PositionScale] + vc[R_PositionOffset];
    gQ = vec4(Rows3(0, p), p.w);
    gl_Position = vec4(dot(vc[3], gQ), dot(vc[4], gQ), dot(vc[5], gQ), dot(vc[6], gQ));
    vT0 = vec4(iTexCoord0.xy / 32767.0, 0.0, 1.0);
    vT1 = vT0;
    vT2 = vec4(gQ.xyz - vc[7].xyz, 0.0);
    vD0 = iColor0;
}
)";

// The parameter texel holds the linear terms (x, y, z) and the constant term (a): eight times its range around
// 0 at level 2, twice at level 1. The cube holds square roots at level 2.
const char* const kPixelSH4 = R"(
vec4 PixelMain() {
    vec4 C = Tex(R_ColorMap, vT0.xy);
#if LEVEL == 2
    vec4 k = Tex(R_ParameterMap, vT0.xy) * 8.0 - 4.0;
#else
    vec4 k = Tex(R_ParameterMap, vT1.xy) * 2.0 - 1.0;
#endif
    float sun = clamp(dot(k, pc[R_SunResponse]), 0.0, 1.0);
    float sky = clamp(dot(k, pc[R_SkyResponse]), 0.0, 1.0);
    vec3 lit = C.rgb * (sky * pc[R_Ambient].rgb + sun * pc[R_LightColor].rgb);
    vec3 E = Sky(vT2.xyz).rgb;
    vec3 w = pc[R_ColorWeights].rgb;
#if LEVEL == 2
    E *= E;
    vec3 colour = E + w * (lit - E);
    float mask = clamp(16.0 * (vD0.a - C.a), 0.0, 1.0);
    return vec4(colour, dot(vec4(colour, 1.0), pc[R_Glow0] * mask + pc[R_Glow1]));
#else
    return vec4(mix(E, lit, w), vD0.a - C.a);
#endif
}
)";

}  // namespace

namespace MtlSH4ShaderClasses {

const SDspShaderClass& VS_SH4() {
    // The last map entry is the point-light count (none).
    static const SDspShaderClass c = DspVertexClass(kVertexSH4, {"PositionScale", "PositionOffset"},
                                                    {{0, 0x101, {9, 10, 0}}, {0, 0x200, {9, 10, 0}}}, -1);
    return c;
}

const SDspShaderClass& PS_SH4() {
    // Constants from c2 on: c0 and c1 are the view's alpha-combination constants.
    static const SDspShaderClass c = [] {
        SDspShaderClass table;
        table.source = DspKeepShaderSource(DspStagePixelPrologue(3) + kPixelSH4);
        table.parameters = {"LightColor", "SunResponse", "Ambient", "SkyResponse", "ColorWeights",
                            "ColorMap",   "ParameterMap", "SkyCube", "Glow1",       "Glow0"};
        table.variants = {{0, 0x101, {2, 3, 4, 5, 6, 0, 1, 2, _, _}},
                          {0, 0x104, {2, 3, 4, 5, 6, 0, 1, 2, _, _}},
                          {0, 0x200, {2, 3, 4, 5, 6, 0, 1, 2, 1, 0}}};
        return table;
    }();
    return c;
}

}  // namespace MtlSH4ShaderClasses

#include "DspMaterialHandlerKit.h"
#include "MtlVolumetricFog.h"

// GLSL of the volumetric fog. Vertex outputs (2.0): vT0 the screen position in x, y, w with the point's linear
// depth in z, vT1 the density map coordinates. The 1.1 variants only transform (and draw red on the pixel side):
// the main pass never runs below pixel shader 2.0.

namespace {

using DspShaderMap::_;

const char* const kVertexVolFog = R"(
void VertexMain() {
    InitOutputs();
    StdTransform();
#if LEVEL == 2
    vec4 screen = mat4(vc[R_Screen], vc[R_Screen + 1], vc[R_Screen + 2], vc[R_Screen + 3]) * gl_Position;
    vT0 = vec4(screen.xy, dot(vc[R_DepthPlane], vec4(gQ.xyz, 1.0)), screen.w);
    vT1 = vec4(iTexCoord0.xy, 0.0, 0.0);
#endif
}
)";

// Scroll = (t · speed, 0.7), Fog = (colour, extinction per linear-depth unit × opacity). The result is
// premultiplied: the blend adds it over what the thickness lets through.
const char* const kPixelVolFog = R"(
vec4 PixelMain() {
#if LEVEL == 2
    // w is 0 only off any visible point, but NaN coordinates fault llvmpipe's sampler.
    vec2 screen = vT0.w != 0.0 ? vT0.xy / vT0.w : vec2(0.0);
    float thickness = Tex(R_DepthMap, screen).r - vT0.z;
    vec4 scroll = pc[R_Scroll];
    float weight = Tex(R_DensityMap, vT1.xy + scroll.xy).r * scroll.w + 0.3;
    vec4 fog = pc[R_Fog];
    float opacity = clamp(1.0 - exp2(-weight * fog.w * thickness * 1.4427), 0.0, 1.0);
    return vec4(fog.rgb * opacity, opacity);
#else
    return vec4(1.0, 0.0, 0.0, 1.0);
#endif
}
)";

}  // namespace

namespace MtlVolumetricFogShaderClasses {

const SDspShaderClass& VS_VOLFOG() {
    static const SDspShaderClass c = DspVertexClass(kVertexVolFog, {"DepthPlane", "Screen"},
                                                    {{0, 0x101, {_, _, 0}}, {0, 0x200, {9, 10, 0}}}, -1);
    return c;
}

const SDspShaderClass& PS_VOLFOG() {
    // Constants from c2 on: c0 and c1 are the view's alpha-combination constants.
    static const SDspShaderClass c = [] {
        SDspShaderClass table;
        table.source = DspKeepShaderSource(DspStagePixelPrologue(2) + kPixelVolFog);
        table.parameters = {"Scroll", "Fog", "DepthMap", "DensityMap"};
        table.variants = {{0, 0x101, {_, _, _, _}}, {0, 0x104, {_, _, _, _}}, {0, 0x200, {2, 3, 0, 1}}};
        return table;
    }();
    return c;
}

}  // namespace MtlVolumetricFogShaderClasses

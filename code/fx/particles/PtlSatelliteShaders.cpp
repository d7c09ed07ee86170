#include <string>
#include <vector>

#include "DspMaterialHandlerKit.h"
#include "PtlSatellite.h"

// GLSL of the satellite programs. Per vertex, as for the emitter: direction A (position), the corner's colour
// bytes, texture position and offset (texture coordinates 0 and 1), and phase, spread and selector (tangent).

namespace {

using DspShaderMap::_;

const char* const kPtlSatelliteBody = R"(
in vec4 iTangent0;

// The sine after reducing the angle to [-pi, pi), where it is accurate also for large frequencies and times.
float OrbitSin(float a) {
    return sin(a - 6.28318531 * floor((a + 3.14159265) / 6.28318531));
}

void VertexMain() {
    InitOutputs();
    vec3 A = iPosition0.xyz;
    float ph = iTangent0.x;
    float se = iTangent0.z;
    vec4 c = iColor0;

    // Shape cell.
    int k = int(clamp(floor(3.0 * se), 0.0, 2.0));
    vec4 cell = vc[R_Cells + k];
    vec2 uv = iTexCoord0.xy * cell.zw + cell.xy;

    // Place between start and end: by the phase (the place on the path) with synchrony 1, by the selector
    // with 0.
    vec4 sz = vc[R_Size];
    float u = sz.w * ph + sz.z * se;
    vec4 w = vc[R_Weight];
    float m = w.x * (u * u) * (u * u) + (1.0 - w.x) * pow(abs(u), 0.125);
    float tp = w.y * m + (1.0 - w.y) * u;
    vec4 start = vc[R_StartColor];
    vec4 color = start + tp * (vc[R_EndColor] - start);
    float size = sz.x + tp * (sz.y - sz.x);
    vec4 cr = vc[R_ColorRandom];
    color.rgb *= (1.0 - cr.x * (1.0 - c.rgb)) * (1.0 - vc[R_RandomLuminance].x * (1.0 - c.r));

    // The path: one sine per axis, every amplitude following the y sine.
    float phi = fract(ph * cr.y + vc[R_Cycle].x);
    vec4 phase = vc[R_Oscillators];
    vec4 frequency = vc[R_Oscillators + 1];
    vec3 s = vec3(OrbitSin(frequency.x * (phi + phase.x)), OrbitSin(frequency.y * (phi + phase.y)),
                  OrbitSin(frequency.z * (phi + phase.z)));
    vec3 g = 1.0 + vc[R_SineSize].xyz * (s.y - 1.0) * 0.5;
    vec3 P = A * vc[R_Geometry].xyz + s * g * vc[R_Radius].xyz;

    // Along the trail. fract can round up to 1: the last step pairs samples 46 and 47, so such a particle sits
    // on sample 47 instead of reading past the block.
    int i = int(clamp(floor(47.0 * phi), 0.0, 46.0));
    float f = 47.0 * phi - float(i);
    P += vc[R_Trail + i].xyz + f * (vc[R_Trail + i + 1].xyz - vc[R_Trail + i].xyz);

    // Billboard in view space, turned by the sprite rotation.
    vec3 V = Rows3(R_WorldView, vec4(P, 1.0));
    vec2 o = iTexCoord1.xy;
    o = vec2(dot(vc[R_Rotation].xy, o), dot(vc[R_Rotation + 1].xy, o));
    vec4 rs = vc[R_RandomSize];
    float sizeFactor = rs.x * se + rs.y;
    V.xy += o * size * sizeFactor;
    gl_Position = mat4(vc[R_Projection], vc[R_Projection + 1], vc[R_Projection + 2], vc[R_Projection + 3]) *
                  vec4(V, 1.0);

#if LEVEL == 2
    vec4 soft = vc[R_Soft];
    vT0 = vec4(uv, V.z * soft.x + soft.y, sizeFactor != 0.0 ? soft.w / sizeFactor : 0.0);
    vT2 = mat4(vc[R_Screen], vc[R_Screen + 1], vc[R_Screen + 2], vc[R_Screen + 3]) * gl_Position;
#else
    vT0 = vec4(uv, 0.0, 0.0);
#endif
    vT1 = color;
    vD0 = color;
}
)";

// Registers from 10 on (the view keeps 0 to 9); the soft-particle terms and the screen mapping only at level 2.
// The trail block comes last, so the register after it is one nothing writes.
std::vector<SDspShaderVariant> PtlSatelliteVariants() {
    std::vector<SDspShaderVariant> variants;
    for (const std::uint16_t version : {std::uint16_t(0x101), std::uint16_t(0x200)}) {
        const bool level2 = version >= 0x200;
        std::vector<std::int32_t> map = {
            level2 ? 10 : _,  // soft-particle terms
            level2 ? 11 : _,  // screen mapping, four
            15,               // random size
            16,               // projection, four
            20,               // sprite rotation, two
            22,               // texture cells, three
            40,               // trail, 48
            25,               // cycle
            26,               // geometry
            27,               // start-end weight
            28,               // size and synchrony
            29,               // start colour
            30,               // sine size
            31,               // oscillator phases and frequencies, two
            33,               // random luminance
            34,               // colour randomness
            35,               // object to view, three
            38,               // end colour
            39,               // radius
            0,                // point lights
        };
        variants.push_back({0, version, std::move(map)});
    }
    return variants;
}

}  // namespace

namespace PtlSatelliteShaderClasses {

const SDspShaderClass& VS_Satellite() {
    static const SDspShaderClass c =
        DspVertexClass(kPtlSatelliteBody,
                       {"Soft", "Screen", "RandomSize", "Projection", "Rotation", "Cells", "Trail", "Cycle",
                        "Geometry", "Weight", "Size", "StartColor", "SineSize", "Oscillators", "RandomLuminance",
                        "ColorRandom", "WorldView", "EndColor", "Radius"},
                       PtlSatelliteVariants(), -1);
    return c;
}

}  // namespace PtlSatelliteShaderClasses

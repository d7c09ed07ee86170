#include <string>
#include <vector>

#include "DspMaterialHandlerKit.h"
#include "PtlEmitter.h"

// GLSL of the emitter programs. Per vertex: direction A (position), direction B (normal), the corner's colour
// bytes, texture position and offset (texture coordinates 0 and 1), and phase, spread and selector (tangent).
// Every particle's age, place, size and colour follow from these, the time and the per-draw constants.

namespace {

using DspShaderMap::_;

const char* const kPtlEmitterBody = R"(
in vec4 iTangent0;

void VertexMain() {
    InitOutputs();
    vec3 A = iPosition0.xyz;
    vec3 B = iNormal0.xyz;
    float ph = iTangent0.x;
    float sp = iTangent0.y;
    float se = iTangent0.z;
    vec4 c = iColor0;

    // Shape cell.
    int k = int(clamp(floor(3.0 * se), 0.0, 2.0));
    vec4 cell = vc[R_Cells + k];
    vec2 uv = iTexCoord0.xy * cell.zw + cell.xy;

    // Age and travel.
    vec4 phase = vc[R_PhaseRotation];
    vec4 cr = vc[R_ColorRandom];
    float a = fract(ph * phase.x + vc[R_Cycle].x);
    float tau = cr.z + a * cr.w;

    // Weighted age.
    vec4 w = vc[R_Weight];
    float a8 = a > 0.0 ? pow(a, 8.0) : 0.0;
    float a18 = a > 0.0 ? pow(a, 0.125) : 0.0;
    float tp = w.y * (w.x * a8 + (1.0 - w.x) * a18) + (1.0 - w.y) * a;

    // Place in the emitter's frame, then along the trail. The last step of the trail pairs samples 46 and 47,
    // so a travel of 1 sits on sample 47 instead of reading past the block.
    vec4 spread = vc[R_Spread];
    vec3 P = A * vc[R_Geometry].xyz + B * spread.xyz * tau * (1.0 - spread.w * se) +
             tau * (vc[R_ForceDirection].xyz + tau * vc[R_Gravity].xyz);
    int i = int(clamp(floor(47.0 * tau), 0.0, 46.0));
    float f = 47.0 * tau - float(i);
    P += vc[R_Trail + i].xyz + f * (vc[R_Trail + i + 1].xyz - vc[R_Trail + i].xyz);

    // Light at the particle's world position.
    gQ = vec4(Rows3(0, vec4(P, 1.0)), 1.0);
    vec3 light = vec3(1.0);
#ifdef R_Ambient
    light = Hemisphere(B.y);
#endif
#ifdef R_Directional
    light += max(0.0, 0.5 * dot(DirectionalDirection(), B) + 0.5) * vc[R_Directional + 1].rgb;
#endif
#if defined(R_PointLights) && NPOINT > 0
    for (int j = 0; j < NPOINT; ++j) {
        vec3 dir;
        float att = PointAttenuation(j, dir);
        light += att * max(0.0, 0.5 * dot(B, dir) + 0.5) * PointColor(j);
    }
#endif
    vec3 lit = 1.0 - phase.y * (1.0 - light);

    vec4 rad = vc[R_Radiance];
    float R = exp2(rad.x + tp * rad.y);
    vec4 base = vc[R_StartColor] + tp * vc[R_ColorChange];
    vec4 rs = vc[R_RandomSize];
    vec4 sz = vc[R_Size];
    vec3 r = 1.0 - c.rgb * cr.x;
    float g = 1.0 - c.r * cr.y;
#ifdef LEGACY
    float sizeFactor = rs.x * sp + rs.y;
    float s = (sz.x + tp * sz.y) * sizeFactor;
    vec4 color = clamp(vec4(base.rgb * r * g * R * lit, base.a), 0.0, 1.0);
    float softness = sizeFactor != 0.0 ? 1.0 / sizeFactor : 0.0;
#else
    float s = (sz.x + tp * sz.y) * (rs.x * se + rs.y);
    vec3 emissive = vc[R_StartEmissive].rgb + tp * vc[R_EmissiveChange].rgb;
    vec4 color = vec4(emissive * R + base.rgb * lit, base.a);
    color.rgb *= r * g;
    if (rad.z > 0.0)
        color.a *= (1.0 - exp2(-rad.z / max(s * s, 1e-20))) * min(16.0 * (1.0 - a), 1.0);
    float softness = s != 0.0 ? 1.0 / s : 0.0;
#endif

    // Billboard in view space.
    vec3 V = Rows3(R_WorldView, vec4(P, 1.0));
    vec2 o = iTexCoord1.xy;
#if LEVEL == 2
    float angle = phase.z * B.x + phase.w;
    angle = mod(angle + 3.14159265, 6.28318531) - 3.14159265;
    float cs = cos(angle);
    float sn = sin(angle);
    o = vec2(o.x * cs - o.y * sn, o.y * cs + o.x * sn);
#endif
    V.xy += o * s;
    gl_Position = mat4(vc[R_Projection], vc[R_Projection + 1], vc[R_Projection + 2], vc[R_Projection + 3]) *
                  vec4(V, 1.0);

#if LEVEL == 2
    vec4 soft = vc[R_Soft];
    vT0 = vec4(uv, V.z * soft.x + soft.y, soft.w * softness);
    vT2 = mat4(vc[R_Screen], vc[R_Screen + 1], vc[R_Screen + 2], vc[R_Screen + 3]) * gl_Position;
#else
    vT0 = vec4(uv, 0.0, 0.0);
#endif
    vT1 = color;
    vD0 = color;
}
)";

// Registers from 10 on (the view keeps 0 to 9). Ambient, directional and point lights only in variants that
// light; the soft-particle terms and the screen mapping only at level 2.
std::vector<SDspShaderVariant> PtlEmitterVariants(bool legacy) {
    std::vector<SDspShaderVariant> variants;
    for (const std::uint32_t key : {0u, 2u, 4u, 6u, 0xCu, 0xEu, 0x1Cu, 0x1Eu, 0x3Cu, 0x3Eu}) {
        for (const std::uint16_t version : {std::uint16_t(0x101), std::uint16_t(0x200)}) {
            const bool level2 = version >= 0x200;
            const std::int32_t lights = key >= 0x3C ? 8 : key >= 0x1C ? 4 : key >= 0xC ? 2 : key >= 4 ? 1 : 0;
            const std::int32_t count = level2 ? lights : std::min(lights, 2);
            const bool lit = (key & 2) != 0;
            // The trail block comes last, so the register after it is one nothing writes.
            std::vector<std::int32_t> map = {
                count > 0 ? 14 : _,  // point lights, two registers each
                lit ? 12 : _,        // directional light
                level2 ? 30 : _,     // soft-particle terms
                level2 ? 31 : _,     // screen mapping, four
                35,                  // random size
                36,                  // projection, four
                40,                  // texture cells, three
                60,                  // trail, 48
                43,                  // cycle
                44,                  // geometry
                45,                  // start-end weight
            };
            if (!legacy) map.push_back(46);  // start emissive
            // size, start colour, spread, radiance, phase and rotation, colour randomness, world-view (three)
            for (const std::int32_t r : {47, 48, 49, 50, 51, 52, 53}) map.push_back(r);
            map.push_back(56);  // gravity
            map.push_back(57);  // force direction
            if (!legacy) map.push_back(58);  // emissive change
            map.push_back(59);  // colour change
            map.push_back(lit ? 10 : _);  // ambient, two
            map.push_back(count);
            variants.push_back({key, version, std::move(map)});
        }
    }
    return variants;
}

SDspShaderClass PtlEmitterClass(bool legacy) {
    std::vector<std::string> names = {"PointLights", "Directional", "Soft", "Screen", "RandomSize", "Projection",
                                      "Cells", "Trail", "Cycle", "Geometry", "Weight"};
    if (!legacy) names.push_back("StartEmissive");
    for (const char* n : {"Size", "StartColor", "Spread", "Radiance", "PhaseRotation", "ColorRandom", "WorldView",
                          "Gravity", "ForceDirection"})
        names.push_back(n);
    if (!legacy) names.push_back("EmissiveChange");
    names.push_back("ColorChange");
    names.push_back("Ambient");
    SDspShaderClass c = DspVertexClass(std::string(legacy ? "#define LEGACY\n" : "") + kPtlEmitterBody,
                                       std::move(names), PtlEmitterVariants(legacy), -1);
    c.ambientEntry = legacy ? 21 : 23;
    c.directionalEntry = 1;
    c.pointLightEntry = 0;
    return c;
}

}  // namespace

namespace PtlEmitterShaderClasses {

const SDspShaderClass& VS_Emitter() {
    static const SDspShaderClass c = PtlEmitterClass(false);
    return c;
}

const SDspShaderClass& VS_Emitter_Legacy() {
    static const SDspShaderClass c = PtlEmitterClass(true);
    return c;
}

}  // namespace PtlEmitterShaderClasses

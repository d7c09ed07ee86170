/*
 * Builds the sixteen pixel shader classes of the particles from one GLSL body. The class index
 * carries the choices: the remainder by 4 is the family, the next bit a texture with colour, the
 * bit above it the soft fade. ChoosePixelSet composes its index the same way, so the two must
 * change together.
 */
#include <array>
#include <string>

#include "DspMaterialHandlerKit.h"
#include "PtlParticleSystem.h"

// GLSL of the particle pixel sets. Inputs from the particle vertex programs: vT0 = (texture position, particle
// depth in depth-map units, softness), vT1 (level 2) or vD0 (level 1) = particle colour and alpha, vT2 = the
// screen position for the projective depth read. Scale K and offset L are the fog terms of the set-up.

namespace {

using DspShaderMap::_;

// Family 0 multiplies by alpha before the fog terms, the others after them. Family 3 blends
// towards white, so its colour is 1 at zero alpha. Without PCOLOR only the texture's alpha counts
// and the colour is the particle's. The soft fade grows with the depth gap on either side: a gap
// of 0.2 at softness 2.5 halves the alpha.
const char* const kPtlPixelBody = R"(
vec4 PixelMain() {
    vec4 tex = Tex(R_Texture, vT0.xy);
#if LEVEL == 2
    vec4 v = vT1;
#else
    vec4 v = vD0;
#endif
    vec4 K = pc[R_Scale];
    vec4 L = pc[R_Offset];
    float soft = 1.0;
#ifdef R_Depth
    // w is 0 only off any visible point, but NaN coordinates fault llvmpipe's sampler.
    vec2 screen = vT2.w != 0.0 ? vT2.xy / vT2.w : vec2(0.0);
    soft = clamp(abs(Tex(R_Depth, screen).r - vT0.z) * vT0.w, 0.0, 1.0);
#endif
#if PCOLOR
    vec4 c = tex * v;
    c.a *= soft;
#if PFAMILY == 0
    return vec4(c.rgb * c.a, c.a) * K + L;
#else
    vec4 w = c * K + L;
#if PFAMILY == 1
    return vec4(w.rgb * w.a, w.a);
#elif PFAMILY == 2
    return c.a * w;
#else
    return vec4(1.0 - w.a * (1.0 - w.rgb), w.a);
#endif
#endif
#else
    float a = tex.a * v.a * soft;
#if PFAMILY == 0
    return vec4(v.rgb * a, a) * K + L;
#else
    vec4 w = vec4(v.rgb, a) * K + L;
#if PFAMILY == 1
    return vec4(w.rgb * w.a, w.a);
#elif PFAMILY == 2
    return a * w;
#else
    return a * w + (1.0 - a);
#endif
#endif
#endif
}
)";

constexpr const char* kPtlPixelNames[16] = {
    "CShdPS_PA",   "CShdPS_PB",   "CShdPS_PP",   "CShdPS_PM",   "CShdPS_PAC",   "CShdPS_PBC",
    "CShdPS_PPC",  "CShdPS_PMC",  "CShdPS_PA_S", "CShdPS_PB_S", "CShdPS_PP_S",  "CShdPS_PM_S",
    "CShdPS_PAC_S", "CShdPS_PBC_S", "CShdPS_PPC_S", "CShdPS_PMC_S",
};

SDspShaderClass PtlMakePixelClass(std::uint32_t index) {
    // Index 13 gives family 1, colour on (13 / 4 = 3, odd) and soft, which is CShdPS_PBC_S in the
    // name table.
    const std::uint32_t family = index % 4;
    const bool color = (index / 4) % 2 == 1;
    const bool soft = index >= 8;
    SDspShaderClass table;
    // The defines must precede the body, whose #if lines read them.
    table.source = DspKeepShaderSource(DspStagePixelPrologue(2) + "#define PFAMILY " + std::to_string(family) +
                                       "\n#define PCOLOR " + (color ? "1" : "0") + "\n" + kPtlPixelBody);
    if (soft) {
        // The order must match PtlPixelInputs::EPixel, and the variant rows have one column per
        // parameter: the 0x200 row maps Depth to 1, the other two leave it at the placeholder.
        table.parameters = {"Scale", "Offset", "Texture", "Depth"};
        table.variants = {{0, 0x101, {0, 1, 0, _}}, {0, 0x104, {0, 1, 0, _}}, {0, 0x200, {2, 3, 0, 1}}};
    } else {
        table.parameters = {"Scale", "Offset", "Texture"};
        table.variants = {{0, 0x101, {0, 1, 0}}, {0, 0x104, {0, 1, 0}}, {0, 0x200, {2, 3, 0}}};
    }
    return table;
}

}  // namespace

namespace PtlParticleShaderClasses {

const SDspShaderClass& PixelClass(std::uint32_t index) {
    // Built once, on the first call; the returned references stay valid until the program ends.
    static const std::array<SDspShaderClass, 16> classes = [] {
        std::array<SDspShaderClass, 16> list;
        for (std::uint32_t i = 0; i < 16; ++i) list[i] = PtlMakePixelClass(i);
        return list;
    }();
    return classes[index % 16];
}

const char* PixelClassName(std::uint32_t index) { return kPtlPixelNames[index % 16]; }

}  // namespace PtlParticleShaderClasses

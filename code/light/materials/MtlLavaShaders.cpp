#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DspMaterialHandlerKit.h"
#include "DspStdMaterialHandler.h"
#include "MtlDiffuseSpecular.h"
#include "MtlLava.h"

// GLSL of the lava and the noise volume's fill as a CPU function. The vertex programs are the diffuse-specular
// family's (its level-2 lighting terms for the single pass, its per-vertex lighting for the lit pass); the single
// pass adds the two noise coordinates in spare outputs: A in vT7, B in vT0.zw and vT1.w.

namespace {

// 0..255 shuffled by a fixed-seed linear congruential generator, twice over so lattice hashes need no wrap.
const std::array<std::uint8_t, 512>& Permutation() {
    static const std::array<std::uint8_t, 512> table = [] {
        std::array<std::uint8_t, 512> p{};
        for (std::uint32_t i = 0; i < 256; ++i) p[i] = static_cast<std::uint8_t>(i);
        std::uint32_t state = 0x6C617661u;
        for (std::uint32_t i = 255; i > 0; --i) {
            state = state * 1664525u + 1013904223u;
            std::swap(p[i], p[(state >> 8) % (i + 1)]);
        }
        std::copy(p.begin(), p.begin() + 256, p.begin() + 256);
        return p;
    }();
    return table;
}

// The lattice coordinate modulo 256, without converting a float too large for an integer.
std::uint32_t LatticeIndex(float cell) {
    float m = std::fmod(cell, 256.0f);
    if (m < 0.0f) m += 256.0f;
    return static_cast<std::uint32_t>(m) & 255u;
}

float Fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float Lerp(float t, float a, float b) {
    return a + t * (b - a);
}

// The dot product with one of the twelve cube-edge directions picked by the hash.
float Gradient(std::uint32_t hash, float x, float y, float z) {
    const std::uint32_t h = hash & 15u;
    const float u = h < 8 ? x : y;
    const float v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1u) ? -u : u) + ((h & 2u) ? -v : v);
}

// Offsets a, b, c, d of each channel (red, green, blue, alpha), in texel-count units.
constexpr float kOffsets[4][4][3] = {
    {{0.33f, 0.33f, 1.32f}, {0.66f, 0.33f, 1.32f}, {0.66f, 0.33f, 0.99f}, {0.33f, 0.33f, 0.99f}},
    {{1.32f, 0.66f, 1.65f}, {0.99f, 0.66f, 1.65f}, {1.32f, 0.66f, 1.32f}, {0.99f, 0.66f, 1.32f}},
    {{1.65f, 0.99f, 2.31f}, {1.32f, 0.99f, 2.31f}, {1.65f, 0.99f, 1.98f}, {1.32f, 0.99f, 1.98f}},
    {{-0.33f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.33f}, {-0.33f, 0.0f, -0.33f}},
};

const char kNoiseProgram[] = "tx_1_0 lava noise";

using DspShaderMap::_;

const char* const kVertexLava = R"(
#undef VertexMain
void VertexMain() {
    LitVertexMain();
    vec3 p = iPosition0.xyz;
    vT7 = vec4(p * vc[R_NoiseScaleA].xyz + vc[R_NoiseOffsetA].xyz, 1.0);
    vec3 b = p * vc[R_NoiseScaleB].xyz + vc[R_NoiseOffsetB].xyz;
    vT0.zw = b.xy;
    vT1.w = b.z;
}
)";

// The glow pass scrolls one noise lookup through the object's rest position.
const char* const kVertexLavaNS = R"(
void VertexMain() {
    InitOutputs();
    StdTransform();
    vT0 = iTexCoord0;
    vT1 = vec4(iPosition0.xyz * vc[R_NoiseScale].xyz + vc[R_NoiseOffset].xyz, 1.0);
}
)";

// Perturb = (warp, temperature perturb, colour perturb, hardness), each halved. The coarse noise warps the fine
// lookup; the diffuse alpha above 0.5 is the temperature T that lets the noise shift the final lookups and glow.
const char* const kPixelLava = R"(
float Specular20(vec3 n, vec3 h) {
    float x = clamp(dot(n, h), 0.0, 1.0);
    x *= x; x *= x; x *= x; x *= x;
    return 8.5 * x;
}
vec4 PixelMain() {
    vec4 P = pc[R_Perturb];
    vec3 noiseB = vec3(vT0.zw, vT1.w);
    vec4 G1 = Volume(noiseB);
    vec4 G2 = Volume(vT7.xyz + P.x * G1.rgb);
    vec3 s = 2.0 * G2.rga - 1.0;
    float T = clamp(2.0 * Tex(R_Diffuse, vT0.xy + s.xy * P.y).a - 1.0, 0.0, 1.0);
    vec3 w = s * T * T;
    vec2 uv2 = vT0.xy + w.xy * P.z;
    vec4 S = Tex(R_Specular, uv2);
    vec4 D = Tex(R_Diffuse, uv2);
    vec3 N = normalize(vT1.xyz);
    vec3 l1 = vT2.rgb * ShadowFactor();
    vec3 sl = l1 * Specular20(N, normalize(vT4.xyz)) + vD1.rgb + vT5.rgb * Specular20(N, normalize(vT6.xyz));
    vec3 dl = l1 + vD0.rgb + vT5.rgb;
    vec4 tint = pc[R_Tint];
    vec3 k = (1.0 - S.a) * tint.rgb + S.a;
    float e = (1.0 - S.a) * tint.a;
    vec3 colour = D.rgb * k * (dl + e) + S.rgb * k * (sl + e);
    float heat = clamp(0.5 + P.w * w.z, 0.0, 1.0);
    vec3 glow = pc[R_Cold].rgb + pc[R_HotMinusCold].rgb * clamp(w.z, 0.0, 1.0);
    colour += glow * T * T * heat;
    vec3 rgb = colour * pc[R_ColorScale].rgb + pc[R_ColorOffset].rgb;
    return vec4(rgb, dot(vec4(rgb, 1.0), pc[R_AlphaA] * clamp(2.0 * D.a, 0.0, 1.0) + pc[R_AlphaB]));
}
)";

// vT1 diffuse light, vT2 halved specular light from the family's per-vertex lighting.
const char* const kPixelLavaMC = R"(
vec4 PixelMain() {
    vec4 D = Tex(R_Diffuse, vT0.xy);
    vec4 S = Tex(R_Specular, vT0.xy);
    vec4 tint = pc[R_Tint];
    vec3 k = (1.0 - S.a) * tint.rgb + S.a;
    float e = (1.0 - S.a) * tint.a;
    vec3 colour = D.rgb * k * vT1.rgb + 2.0 * S.rgb * k * vT2.rgb + e * (S.rgb * k + D.rgb * k);
    return vec4(colour * pc[R_ColorScale].rgb + pc[R_ColorOffset].rgb, 2.0 * D.a);
}
)";

const char* const kPixelLavaNS = R"(
vec4 PixelMain() {
    vec4 D = Tex(R_Diffuse, vT0.xy);
    float T = clamp(2.0 * D.a - 1.0, 0.0, 1.0);
    float x = (2.0 * Volume(vT1.xyz).a - 1.0) * T;
    float heat = clamp(0.5 + x * pc[R_Perturb].w, 0.0, 1.0);
    vec3 glow = pc[R_Cold].rgb + pc[R_HotMinusCold].rgb * clamp(x, 0.0, 1.0);
    return vec4(glow * T * heat * pc[R_ColorScale].rgb, D.a);
}
)";

const std::vector<std::string> kPixelNames{"AlphaA", "AlphaB", "ColorScale", "ColorOffset", "Perturb", "Cold",
                                           "HotMinusCold", "Tint", "Diffuse", "Specular", "Volume", "ShadowMap"};

const std::uint32_t kLavaKeys[10] = {0x2, 0x3, 0x6, 0x7, 0xE, 0xF, 0x1E, 0x1F, 0x3E, 0x3F};

// The family's vertex class restricted to the lava's keys at one version; the vs_2_0 maps place the noise
// inputs above every register the family uses.
SDspShaderClass FamilyVertex(std::uint16_t version) {
    SDspShaderClass c = MtlDiffuseSpecularShaderClasses::VS_DS();
    std::vector<SDspShaderVariant> variants;
    for (const std::uint32_t key : kLavaKeys)
        for (const SDspShaderVariant& v : c.variants)
            if (v.key == key && v.version == version) variants.push_back(v);
    c.variants = std::move(variants);
    return c;
}

SDspShaderClass LavaVertex() {
    SDspShaderClass c = FamilyVertex(0x200);
    c.source = DspKeepShaderSource(std::string("#define VertexMain LitVertexMain\n") + c.source + kVertexLava);
    for (const char* name : {"NoiseScaleA", "NoiseScaleB", "NoiseOffsetA", "NoiseOffsetB"})
        c.parameters.push_back(name);
    for (SDspShaderVariant& v : c.variants)
        v.map.insert(v.map.end() - 1, {109, 110, 111, 112});
    return c;
}

// shadowSamples: −1 for a program without shadow receiving.
SDspShaderClass LavaPixel(int shadowSamples, const char* body, std::vector<SDspShaderVariant> variants) {
    std::string source = DspStagePixelPrologue(4);
    if (shadowSamples >= 0)
        source = "#define SHADOW_SAMPLES " + std::to_string(shadowSamples) + "\n" + source + DspShadowFactorSource();
    SDspShaderClass c;
    c.source = DspKeepShaderSource(source + body);
    c.parameters = kPixelNames;
    c.variants = std::move(variants);
    return c;
}

}  // namespace

float MtlLavaNoise(float x, float y, float z) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return 0.0f;
    const std::array<std::uint8_t, 512>& p = Permutation();
    const float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const std::uint32_t X = LatticeIndex(fx), Y = LatticeIndex(fy), Z = LatticeIndex(fz);
    x -= fx;
    y -= fy;
    z -= fz;
    const float u = Fade(x), v = Fade(y), w = Fade(z);
    const std::uint32_t A = p[X] + Y, AA = p[A] + Z, AB = p[A + 1] + Z;
    const std::uint32_t B = p[X + 1] + Y, BA = p[B] + Z, BB = p[B + 1] + Z;
    const float n =
        Lerp(w,
             Lerp(v, Lerp(u, Gradient(p[AA], x, y, z), Gradient(p[BA], x - 1, y, z)),
                  Lerp(u, Gradient(p[AB], x, y - 1, z), Gradient(p[BB], x - 1, y - 1, z))),
             Lerp(v, Lerp(u, Gradient(p[AA + 1], x, y, z - 1), Gradient(p[BA + 1], x - 1, y, z - 1)),
                  Lerp(u, Gradient(p[AB + 1], x, y - 1, z - 1), Gradient(p[BB + 1], x - 1, y - 1, z - 1))));
    return std::clamp(n, -1.0f, 1.0f);
}

void MtlLavaNoiseTexel(const gpu::TexelFillInput& in, const SDspTextureShaderConstants&, float rgba[4]) {
    const float r[3] = {1.0f / in.sizeU, 1.0f / in.sizeV, 1.0f / in.sizeW};
    const float q[3] = {0.33f * r[0] * in.u, 0.33f * r[1] * in.v, 0.33f * r[2] * in.w};
    for (int channel = 0; channel < 4; ++channel) {
        float sum = 0.0f;
        for (const auto& a : kOffsets[channel])
            sum += MtlLavaNoise(q[0] + r[0] * a[0], q[1] + r[1] * a[1], q[2] + r[2] * a[2]);
        rgba[channel] = 0.5f + 0.354f * sum;
    }
}

CShdTS_Noise::CShdTS_Noise() : CDspGeneratedTextureShader(1) {}

bool CShdTS_Noise::GetVariantDesc(std::uint32_t index, SDspShaderVariantDesc& out) const {
    if (index != 0) return false;
    out = {0, 0x100, static_cast<std::uint32_t>(std::strlen(kNoiseProgram)), kNoiseProgram};
    return true;
}

bool CShdTS_Noise::GetTextureShaderCode(std::uint32_t index, SDspTextureShaderCode& out) const {
    if (index != 0) return false;
    out.function = &MtlLavaNoiseTexel;
    out.constantRegisters.clear();
    return true;
}

namespace MtlLavaShaderClasses {

const SDspShaderClass& VS_Lava() {
    static const SDspShaderClass c = LavaVertex();
    return c;
}
// The family's vs_1_1 programs: four and eight point lights use the two-light one.
const SDspShaderClass& VS_Lava_MC() {
    static const SDspShaderClass c = FamilyVertex(0x101);
    return c;
}
const SDspShaderClass& VS_Lava_NS() {
    static const SDspShaderClass c = DspVertexClass(kVertexLavaNS, {"Bones", "NoiseScale", "NoiseOffset"},
                                                    {{0, 0x101, {_, 85, 86, 0}}, {1, 0x101, {10, 85, 86, 0}}}, 0);
    return c;
}
const SDspShaderClass& PS_Lava() {
    static const SDspShaderClass c =
        LavaPixel(0, kPixelLava,
                  {{0, 0x200, {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, _}}});
    return c;
}
// One tap: the sun's light counts when the point is nearer than the stored depth.
const SDspShaderClass& PS_Lava_Shadowmap() {
    static const SDspShaderClass c =
        LavaPixel(1, kPixelLava,
                  {{0, 0x200, {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3}}});
    return c;
}
const SDspShaderClass& PS_Lava_MC() {
    static const std::vector<std::int32_t> map{_, _, 0, 1, _, _, _, 2, 0, 1, _, _};
    static const SDspShaderClass c = LavaPixel(-1, kPixelLavaMC, {{0, 0x101, map}, {0, 0x104, map}});
    return c;
}
const SDspShaderClass& PS_Lava_NS() {
    static const std::vector<std::int32_t> map{_, _, 0, _, 3, 1, 2, _, 0, _, 1, _};
    static const SDspShaderClass c = LavaPixel(-1, kPixelLavaNS, {{0, 0x101, map}, {0, 0x104, map}});
    return c;
}

}  // namespace MtlLavaShaderClasses

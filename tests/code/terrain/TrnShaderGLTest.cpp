/*
 * Runs the terrain programs on an OpenGL device and compares a pixel of a 4 × 4 target with the
 * same arithmetic done on the CPU. DrawPixelClass feeds a pixel program through the probe vertex
 * program; vertex programs are paired with a small pixel program from ShowOutput that displays one
 * of their outputs. Each draw starts with Prepare, which has to come before textures are bound
 * because it unbinds them. The fixture holds the textures it makes until TearDown, and a derived
 * fixture caps the shader version to test which variants are chosen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DspBaseMainDX9.h"
#include "DspBaseTexturesDX9.h"
#include "DspDevice.h"
#include "DspFormats.h"
#include "DspGeneratedShader.h"
#include "DspGLTestKit.h"
#include "DspMaterialHandlerKit.h"
#include "DspTexture.h"
#include "DspView.h"
#include "GpuTestContext.h"
#include "TrnShaders.h"

// The terrain shader family on Mesa: every variant compiles and links, a shader-model-1.4 device picks the listed
// variants, and the programs compute what the formulas below compute on the CPU (±2/255). Pixel programs are fed
// by a probe vertex program that hands constant coordinate sets vT0..vT7 and colour vD0 from vc100..vc108, and
// read 1 × 1 textures; constants are written at the registers the variant's map names.
namespace {

using Color = std::array<float, 4>;

// The shader is built when make is called and not when the list is, so each test works on fresh
// objects and a class can be listed without creating it.
struct SNamedShader {
    const char* name;
    std::function<std::unique_ptr<CDspGeneratedShader>()> make;
    bool vertex;
};

template <typename T>
SNamedShader Named(const char* name, bool vertex) {
    // The object is held through its base class so that one list can carry vertex and pixel
    // programs. The vertex flag must be right, because a later test casts to the vertex class on
    // its word.
    return {name, [] { return std::unique_ptr<CDspGeneratedShader>(new T(0)); }, vertex};
}

std::vector<SNamedShader> AllClasses() {
// The table macros apply the given macro to each shader in their list, and the trailing comma in
// each expansion lets the lists join inside one initialiser. CShdPS_TerrainLight is added by hand
// between them.
#define KV2_PIXEL(Name) Named<CShdPS_##Name>("CShdPS_" #Name, false),
#define KV2_VERTEX(Name) Named<CShdVS_##Name>("CShdVS_" #Name, true),
    return {KV2_TERRAIN_TABLE_PIXEL_SHADERS(KV2_PIXEL) Named<CShdPS_TerrainLight>("CShdPS_TerrainLight", false),
            KV2_TERRAIN_VERTEX_SHADERS(KV2_VERTEX)};
#undef KV2_PIXEL
#undef KV2_VERTEX
}

// A colour as the bytes of a texel hold it.
Color Q(const Color& c) {
    Color q;
    // A texel holds bytes, so 0.5 is stored as 128 / 255, about 0.502. Rounding the expected side
    // in the same way keeps this from using up the small tolerance of the comparison.
    for (int i = 0; i < 4; ++i) q[i] = std::round(std::clamp(c[i], 0.0f, 1.0f) * 255.0f) / 255.0f;
    return q;
}

float Sat(float x) { return std::clamp(x, 0.0f, 1.0f); }

// Inputs of the shader-model-2 programs with every term non-zero.
struct SSpInputs {
    Color layerA = {0.6f, 0.4f, 0.3f, 0.9f}, layerB = {0.3f, 0.5f, 0.2f, 0.7f}, layerC = {0.2f, 0.3f, 0.6f, 0.8f};
    Color weight = {0.5f, 0.2f, 0.3f, 0.0f};
    Color sector = {0.7f, 0.6f, 0.5f, 0.9f};
    Color normal = {0.6f, 0.8f, 0.9f, 0.5f};
    Color lightMap = {0.1f, 0.15f, 0.2f, 0.8f};
    Color sunShadow = {0.0f, 0.0f, 0.9f, 0.6f};  // previous in alpha, current in blue
    Color sky = {0.3f, 0.5f, 0.9f, 1.0f};
    Color ambient = {0.2f, 0.2f, 0.3f, 0.0f}, sun = {0.5f, 0.4f, 0.3f, 0.0f}, specular = {0.6f, 0.5f, 0.4f, 0.0f};
    // Both vectors have length 1 (0.36 + 0.64), as the formula uses them without normalising.
    Color direction = {0.0f, 0.6f, 0.8f, 0.0f}, half = {0.0f, 0.6f, 0.8f, 0.0f};
    Color k0 = {0.1f, 0.2f, 0.3f, 0.05f}, k1 = {0.2f, 0.1f, 0.0f, 0.1f};
    float blend = 0.3f;
    Color transmittance = {0.7f, 0.6f, 0.5f, 1.0f};

    // g: the lit factor of the shadow variants.
    Color Expected(bool far, float g = 1.0f) const {
        // Only values that reach the program through textures are rounded to bytes. Constants
        // arrive as floats and are used as they are.
        const Color N = Q(normal), lm = Q(lightMap), sh = Q(sunShadow), sk = Q(sky);
        Color col{};
        if (far) {
            const Color s = Q(sector);
            // The far colour is squared before use, its alpha included: 0.6 becomes 0.36. This is
            // why the specular weight below takes the far alpha as it is but squares the near one.
            for (int i = 0; i < 4; ++i) col[i] = s[i] * s[i];
        } else {
            const Color a = Q(layerA), b = Q(layerB), c = Q(layerC), w = Q(weight);
            // Blue weights layer B and green layer C, which is not the order of the letters. The
            // weights 0.5, 0.2 and 0.3 all differ, so a swap would change the result.
            for (int i = 0; i < 4; ++i) col[i] = a[i] * w[0] + b[i] * w[2] + c[i] * w[1];
        }
        const float specularWeight = far ? col[3] : col[3] * col[3];
        // Moves from the previous shadow to the current one: with blend 0.3 this is about 0.7 ·
        // 0.6 + 0.3 · 0.9 = 0.69.
        const float h = (1.0f - blend) * sh[3] + blend * sh[2];
        float n[3], len = 0.0f;
        // Texels run from 0 to 1 and normals from -1 to 1, so 0.6, 0.8, 0.9 become about 0.2, 0.6,
        // 0.8. That vector has a length near 1.02, so it is divided by its length before the dot
        // products.
        for (int i = 0; i < 3; ++i) n[i] = 2.0f * N[i] - 1.0f, len += n[i] * n[i];
        len = std::sqrt(len);
        float d = 0.0f, e = 0.0f;
        // The shadow factor h scales both products before they are clamped, so it enters the
        // highlight twice: once through d and once through e to the 16th power.
        for (int i = 0; i < 3; ++i) d += h * n[i] / len * direction[i], e += h * n[i] / len * half[i];
        d = Sat(d), e = Sat(e);
        Color out{};
        for (int i = 0; i < 3; ++i) {
            // The factor g removes the sun and the highlight only. Ambient and light map stay, so
            // a point in shadow does not turn black.
            const float highlight = g * specular[i] * d * std::pow(e, 16.0f) * specularWeight;
            const float lit = col[i] * (ambient[i] * N[3] + 9.0f * lm[i] * lm[i] + g * sun[i] * d) + highlight;
            // A transmittance of 1 shows the lit terrain alone and 0 shows the sky alone,
            // separately for each colour component.
            const float fogged = transmittance[i] * lit + (1.0f - transmittance[i]) * sk[i];
            // The light map's alpha acts last and squared, so it darkens the fog as well, and an
            // alpha of 0 gives black.
            out[i] = fogged * lm[3] * lm[3];
        }
        // The alpha is computed from the finished colour, not from the layers. With the values
        // above the two constants add up to (0.3, 0.3, 0.3, 0.15), so a black pixel still has an
        // alpha of 0.15.
        out[3] = out[0] * (k0[0] + k1[0]) + out[1] * (k0[1] + k1[1]) + out[2] * (k0[2] + k1[2]) + k0[3] + k1[3];
        return out;
    }
};

class TrnShaderGLTest : public ::testing::Test {
protected:
    virtual std::uint32_t VersionLimit() const { return 0; }
    void SetUp() override {
        // The display has to exist before GetInstance, the target and the view are used. If its
        // creation fails, SetUp returns here with view still null, which TearDown allows for.
        ASSERT_NO_FATAL_FAILURE(DspTestCreateGlDisplay(VersionLimit()));
        display = CDspBaseMainDX9::GetInstance();
        target = std::make_unique<CDspRendertargetTexture>(4, 4, DSP_FMT_A8R8G8B8);
        view = display->CreateView("Probe", target->GetHandle(), 0);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->Begin(1));
    }
    // The view was created on the target's handle, so it is ended and released before the target
    // goes. The display is destroyed after both.
    void TearDown() override {
        if (view) {
            view->End();
            view->Release();
        }
        textures.clear();
        target.reset();
        DestroyDisplay();
    }

    gpu::IDspDevice& Device() { return *display->GetDevice(); }

    // Plain state: no depth, no culling, no blending, no sRGB write, the probe target.
    void Prepare() {
        // The tests set device states directly, so each draw begins from this known set; a state
        // left by an earlier draw could otherwise blend with, cull or reject the pixel being
        // measured.
        gpu::IDspDevice& device = Device();
        device.SetRenderTarget(0, CDspBaseTexturesDX9::GetInstance()->GetSurface(target->GetHandle(), 0, 0));
        device.SetRenderState(gpu::RenderState::ZEnable, 0);
        device.SetRenderState(gpu::RenderState::ZWriteEnable, 0);
        device.SetRenderState(gpu::RenderState::CullMode, static_cast<std::uint32_t>(gpu::Cull::None));
        device.SetRenderState(gpu::RenderState::AlphaBlendEnable, 0);
        device.SetRenderState(gpu::RenderState::AlphaTestEnable, 0);
        device.SetRenderState(gpu::RenderState::SrgbWriteEnable, 0);
        device.Clear({}, gpu::kClearTarget, 0, 1.0f, 0);
        // Unbinding the textures makes sure that a stage a test forgets to fill does not quietly
        // keep the texture of an earlier case.
        for (std::uint32_t s = 0; s < 16; ++s) device.SetTexture(s, nullptr);
    }

    // A single texel makes the sample independent of the coordinate. For a cube map the same texel
    // goes into all six faces, so the direction does not matter either.
    std::shared_ptr<gpu::IDspTexture> Texel(const Color& c, bool cube = false) {
        gpu::IDspDevice& device = Device();
        std::shared_ptr<gpu::IDspTexture> t;
        if (cube)
            device.CreateCubeTexture(1, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::Managed, t);
        else
            device.CreateTexture(1, 1, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::Managed, t);
        EXPECT_NE(t, nullptr);
        // The A8R8G8B8 format lies in memory as blue, green, red, alpha, hence the order 2, 1, 0,
        // 3. The rounding is the same as in Q, so expected values can be worked out from Q.
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(std::lround(Sat(c[2]) * 255.0f)),
                                       static_cast<std::uint8_t>(std::lround(Sat(c[1]) * 255.0f)),
                                       static_cast<std::uint8_t>(std::lround(Sat(c[0]) * 255.0f)),
                                       static_cast<std::uint8_t>(std::lround(Sat(c[3]) * 255.0f))};
        for (std::uint32_t face = 0; face < (cube ? 6u : 1u); ++face) {
            auto surface = cube ? t->GetCubeMapSurface(static_cast<gpu::CubeFace>(face), 0) : t->GetSurfaceLevel(0);
            gpu::LockedRect locked;
            EXPECT_EQ(surface->LockRect(locked, nullptr, 0), gpu::kOk);
            std::memcpy(locked.bits, bytes, 4);
            surface->UnlockRect();
        }
        textures.push_back(t);
        return t;
    }

    // The pixel at (1, 1).
    Color Pixel() { return DspTestReadTargetTexel(target->GetHandle(), 1, 1); }
    // The expected value is clamped first, because the target cannot hold more: 1.333 has to read
    // back as 1 and a negative value as 0. Passing 3 components leaves the alpha unchecked.
    static void ExpectNear(const Color& actual, const Color& expected, int components, const std::string& what) {
        for (int i = 0; i < components; ++i)
            EXPECT_NEAR(actual[i], Sat(expected[i]), 2.0f / 255.0f) << what << " component " << i;
    }

    // The map register of a named parameter of the variant.
    static std::int32_t Register(const CDspGeneratedShader& shader, std::uint32_t variant, const std::string& name) {
        // Parameter names and the register map share their index, so the position of a name is its
        // position in the map. The result is -1 when the variant has no map or the name is
        // unknown, and callers must check for that before converting it to an unsigned register.
        // For textures the number is the stage.
        const auto& names = shader.GetParameterNames();
        const auto* map = shader.GetVariantRegisterMap(variant);
        const auto it = std::find(names.begin(), names.end(), name);
        if (!map || it == names.end()) return -1;
        return (*map)[static_cast<std::size_t>(it - names.begin())];
    }

    struct SPixelInputs {
        std::map<std::string, Color> constants;                              // by parameter name
        std::map<std::string, std::shared_ptr<gpu::IDspTexture>> stages;     // by parameter name
        std::array<Color, 8> coordinates{};                                  // vT0..vT7
        Color color0 = {1.0f, 1.0f, 1.0f, 1.0f};                             // vD0
    };

    // The inputs of a shader-model-2 program (SPN, or SPF when `far`) for the values of `p`.
    SPixelInputs SpInputs(const SSpInputs& p, bool far) {
        SPixelInputs in;
        // The blend factor fills all four components, so the result does not depend on which of
        // them the program reads.
        in.constants = {{"ShadowBlend", {p.blend, p.blend, p.blend, p.blend}},
                        {"HalfVector", p.half},
                        {"SunDirection", p.direction},
                        {"Specular", p.specular},
                        {"SunColor", p.sun},
                        {"AlphaK1", p.k1},
                        {"AlphaK0", p.k0},
                        {"Ambient", p.ambient}};
        in.stages = {{"LightMap", Texel(p.lightMap)}, {"NormalMap", Texel(p.normal)}, {"SkyCube", Texel(p.sky, true)},
                     {"SunShadow", Texel(p.sunShadow)}};
        // Only names that the program has may be listed, since DrawPixelClass reports a failure
        // for a name without a register. The far program takes one sector colour where the near
        // one takes three layers and their weights.
        if (far) {
            in.stages["SectorColor"] = Texel(p.sector);
        } else {
            in.stages["LayerA"] = Texel(p.layerA);
            in.stages["LayerB"] = Texel(p.layerB);
            in.stages["LayerC"] = Texel(p.layerC);
            in.stages["Transition"] = Texel(p.weight);
        }
        // In real use the vertex program works out the transmittance and passes it on as vD0; here
        // the probe program supplies it.
        in.color0 = p.transmittance;
        return in;
    }

    // Draws the target full with variant `variant` of a pixel class and returns the pixel.
    Color DrawPixelClass(const CDspGeneratedShader& shader, std::uint32_t variant, const SPixelInputs& in) {
        // Compiles the variant, then binds it with its constants and textures by name, so a test
        // does not need to know the register numbers.
        gpu::IDspDevice& device = Device();
        Prepare();
        std::shared_ptr<gpu::IDspPixelShader> ps;
        EXPECT_EQ(device.CreatePixelShader(shader.GetVariantSource(variant), ps), gpu::kOk) << device.GetLastShaderLog();
        device.SetPixelShader(ps);
        device.SetVertexShader(ProbeVertexShader());
        for (const auto& [name, value] : in.constants) {
            // A missing name is reported and then skipped: cast to unsigned, -1 would become an
            // enormous register number.
            const std::int32_t r = Register(shader, variant, name);
            EXPECT_GE(r, 0) << name;
            if (r >= 0) device.SetPixelShaderConstantF(static_cast<std::uint32_t>(r), value.data(), 1);
        }
        for (const auto& [name, texture] : in.stages) {
            const std::int32_t s = Register(shader, variant, name);
            EXPECT_GE(s, 0) << name;
            if (s >= 0) device.SetTexture(static_cast<std::uint32_t>(s), texture);
        }
        // Rows 0 to 7 are the coordinate sets and row 8 is the colour, sent in one call to vc100
        // to vc108, where the probe program reads them. Every vertex gets the same values, so
        // interpolation cannot change them.
        float probe[9][4];
        for (int k = 0; k < 8; ++k) std::copy(in.coordinates[k].begin(), in.coordinates[k].end(), probe[k]);
        std::copy(in.color0.begin(), in.color0.end(), probe[8]);
        device.SetVertexShaderConstantF(100, &probe[0][0], 9);
        DrawQuad();
        return Pixel();
    }

    // Two triangles over the target: position (x, y) in clip space, then (p, height).
    void DrawQuad() {
        // The buffer is filled on the first call and then kept, with quadP and quadHeight written
        // into it. A test that wants other values must set them before its first draw; later
        // changes have no effect.
        gpu::IDspDevice& device = Device();
        if (!quad) {
            const std::int16_t corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
            device.CreateVertexBuffer(6 * 12, 0, gpu::Pool::Managed, quad);
            void* data = nullptr;
            quad->Lock(0, 0, &data, 0);
            auto* bytes = static_cast<std::uint8_t*>(data);
            for (int i = 0; i < 6; ++i) {
                // A vertex takes 12 bytes: two shorts for the position, then two floats. The
                // declaration below has to state the same offsets, 0 and 4.
                std::memcpy(bytes + i * 12, corners[i], 4);
                const float tail[2] = {quadP, quadHeight};
                std::memcpy(bytes + i * 12 + 4, tail, 8);
            }
            quad->Unlock();
            device.CreateVertexDeclaration({{0, 0, gpu::DeclType::Short2, 0, gpu::DeclUsage::Position, 0},
                                            {0, 4, gpu::DeclType::Float2, 0, gpu::DeclUsage::TexCoord, 0}},
                                           declaration);
        }
        device.SetVertexDeclaration(declaration);
        device.SetStreamSource(0, quad, 0, 12);
        EXPECT_EQ(device.DrawPrimitive(gpu::PrimitiveType::TriangleList, 0, 2), gpu::kOk) << device.GetLastShaderLog();
    }

    // Built on first use and then shared. The vertex position is taken directly as clip
    // coordinates, so the quad from -1 to 1 covers the target without any matrix.
    std::shared_ptr<gpu::IDspVertexShader> ProbeVertexShader() {
        if (!probeVs) {
            std::string body = "void VertexMain() {\n    InitOutputs();\n    gl_Position = vec4(iPosition0.xy, 0.5, 1.0);\n";
            for (int k = 0; k < 8; ++k) body += "    vT" + std::to_string(k) + " = vc[" + std::to_string(100 + k) + "];\n";
            body += "    vD0 = vc[108];\n}\n";
            EXPECT_EQ(Device().CreateVertexShader(DspGenerateShaderSource(true, {0, 0x200, 0, ""}, nullptr, {}) +
                                                      DspVertexShaderCommon() + body,
                                                  probeVs),
                      gpu::kOk)
                << Device().GetLastShaderLog();
        }
        return probeVs;
    }

    // A pixel program showing one vertex output (vD0 or a coordinate set).
    std::shared_ptr<gpu::IDspPixelShader> ShowOutput(const std::string& output) {
        // The output text is pasted into the shader source, so it can be any vec4 expression.
        // Callers use this to scale a value into the range the target can hold, or to set the
        // alpha to 1.
        std::shared_ptr<gpu::IDspPixelShader> ps;
        EXPECT_EQ(Device().CreatePixelShader(DspGenerateShaderSource(false, {0, 0x200, 0, ""}, nullptr, {}) +
                                                 DspPixelShaderCommon() + "vec4 PixelMain() { return " + output +
                                                 "; }\n",
                                             ps),
                  gpu::kOk)
            << Device().GetLastShaderLog();
        return ps;
    }

    CDspBaseMainDX9* display = nullptr;
    std::unique_ptr<CDspRendertargetTexture> target;
    CDspView* view = nullptr;
    std::vector<std::shared_ptr<gpu::IDspTexture>> textures;
    std::shared_ptr<gpu::IDspVertexBuffer> quad;
    std::shared_ptr<gpu::IDspVertexDeclaration> declaration;
    std::shared_ptr<gpu::IDspVertexShader> probeVs;
    float quadP = 0.0f, quadHeight = 0.0f;
};

}  // namespace

TEST_F(TrnShaderGLTest, EveryVariantCompilesAndLinks) {
    gpu::IDspDevice& device = Device();
    std::shared_ptr<gpu::IDspVertexShader> vsPartner;
    // Linking needs both stages, so every vertex variant is joined with one plain pixel program
    // and every pixel variant with this plain vertex program.
    ASSERT_EQ(device.CreateVertexShader(DspGenerateShaderSource(true, {0, 0x200, 0, ""}, nullptr, {}) +
                                            DspVertexShaderCommon() +
                                            "void VertexMain() { InitOutputs(); gl_Position = iPosition0; }\n",
                                        vsPartner),
              gpu::kOk)
        << device.GetLastShaderLog();
    // The sum reads every output a vertex program can have, so the linker has to match all of
    // them.
    const auto psPartner =
        ShowOutput("vT0 + vT1 + vT2 + vT3 + vT4 + vT5 + vT6 + vT7 + vD0 + vD1");
    Prepare();
    // Gives the device a vertex stream to draw from while the variants are linked.
    const SDspTestPointStream point = DspTestBindPointStream(device);

    std::uint32_t variants = 0;
    for (const SNamedShader& named : AllClasses()) {
        const auto shader = named.make();
        EXPECT_EQ(shader->GetFeatureFlags(), 0u) << named.name;
        for (std::uint32_t i = 0; i < shader->GetVariantCount(); ++i, ++variants) {
            SDspShaderVariantDesc desc;
            ASSERT_TRUE(shader->GetVariantDesc(i, desc));
            EXPECT_EQ(desc.key, 0u) << named.name;
            if (named.vertex) {
                // Constants stay clear of the view-projection and eye (vc3 to vc7) and of each other.
                const auto* map = shader->GetVariantRegisterMap(i);
                ASSERT_NE(map, nullptr) << named.name;
                // The map has one entry more than there are parameter names, and that last one is
                // left out here; the size check below holds the two lists to the same length.
                std::vector<std::int32_t> constants(map->begin(), map->end() - 1);
                for (const std::int32_t r : constants) EXPECT_TRUE(r < 3 || r > 7) << named.name << " register " << r;
                // Sorting puts equal registers side by side, which is what adjacent_find needs to
                // detect two parameters sharing one register.
                std::sort(constants.begin(), constants.end());
                EXPECT_EQ(std::adjacent_find(constants.begin(), constants.end()), constants.end()) << named.name;
                EXPECT_EQ(constants.size(), shader->GetParameterNames().size()) << named.name;
            }
            DspTestLinkVariant(device, shader->GetVariantSource(i), named.vertex, vsPartner, psPartner,
                               std::string(named.name) + " " + std::to_string(i));
        }
    }
    // These are 14 pixel and 12 vertex classes. A shader added to or removed from the tables
    // changes both totals, so they have to be updated with it.
    EXPECT_EQ(AllClasses().size(), 26u);
    EXPECT_EQ(variants, 39u);
}

TEST_F(TrnShaderGLTest, VertexClassesAnswerNoLightingRegisters) {
    for (const SNamedShader& named : AllClasses()) {
        if (!named.vertex) continue;
        auto shader = named.make();
        // The static_cast is valid only because the vertex flag was checked just above.
        auto& vs = static_cast<CDspGeneratedVertexShader&>(*shader);
        // The variant has to be active before the registers are asked for. The check on the
        // current map makes sure that the zeros below are not merely the answers of a program
        // without a variant.
        DspActivateWithoutFeatures(vs);
        ASSERT_NE(vs.GetCurrentMap(), nullptr) << named.name;
        EXPECT_EQ(vs.GetSkinningRegister(), 0) << named.name;
        EXPECT_EQ(vs.GetAmbientRegister(), 0) << named.name;
        EXPECT_EQ(vs.GetDirectionalLightRegister(), 0) << named.name;
        EXPECT_EQ(vs.GetPointLightRegister(), 0) << named.name;
        EXPECT_EQ(vs.GetPointLightCount(), 0) << named.name;
    }
}

TEST_F(TrnShaderGLTest, LayerWeightsPickTheirLayers) {
    const Color a = {0.8f, 0.2f, 0.1f, 0.6f}, b = {0.1f, 0.7f, 0.2f, 0.4f}, c = {0.2f, 0.3f, 0.9f, 0.2f};
    const Color qa = Q(a), qb = Q(b), qc = Q(c);
    struct Case {
        Color weight;
        Color expected;
    };
    // The weights add up to 1 and are rounded as a texel would be. Both the texture and the
    // expected mix use the rounded values.
    const Color mixW = Q({0.2f, 0.4f, 0.4f, 0.0f});
    Color mix{};
    for (int i = 0; i < 4; ++i) mix[i] = qa[i] * mixW[0] + qb[i] * mixW[2] + qc[i] * mixW[1];
    // Pure red must show layer A, pure green layer C and pure blue layer B. The last case checks
    // that all three are added in proportion.
    const Case cases[] = {{{1, 0, 0, 0}, qa}, {{0, 1, 0, 0}, qc}, {{0, 0, 1, 0}, qb}, {mixW, mix}};
    CShdPS_Terrain terrain;
    CShdPS_TerrainFlat flat;
    for (const Case& k : cases) {
        SPixelInputs in;
        in.stages = {{"Weight", Texel(k.weight)}, {"LayerA", Texel(a)}, {"LayerB", Texel(b)}, {"LayerC", Texel(c)}};
        const std::string what = "weight " + std::to_string(k.weight[0]) + " " + std::to_string(k.weight[1]) + " " +
                                 std::to_string(k.weight[2]);
        // CShdPS_Terrain writes an alpha of 1 whatever the layers hold, while the flat program
        // passes the mixed alpha on.
        Color opaque = k.expected;
        opaque[3] = 1.0f;
        ExpectNear(DrawPixelClass(terrain, 0, in), opaque, 4, "terrain " + what);
        ExpectNear(DrawPixelClass(flat, 0, in), k.expected, 4, "flat 1.1 " + what);
        ExpectNear(DrawPixelClass(flat, 1, in), k.expected, 4, "flat 1.4 " + what);
        Color root = k.expected;
        // The third variant of the flat program returns the square root of the colour, so 0.64
        // would come out as 0.8. Its alpha is not changed.
        for (int i = 0; i < 3; ++i) root[i] = std::sqrt(root[i]);
        ExpectNear(DrawPixelClass(flat, 2, in), root, 4, "flat 2.0 " + what);
    }
}


TEST_F(TrnShaderGLTest, ShaderModelTwoTerrainMatchesItsFormula) {
    CShdPS_TerrainSPN spn;
    CShdPS_TerrainSPF spf;
    struct Case {
        const char* what;
        float blend;
        float lightMapAlpha;
        Color transmittance;
    };
    // Each case after the first takes a term out: a blend of 0 or 1 leaves one shadow channel, a
    // transmittance of 1 removes the sky, and a light-map alpha of 0 blackens the colour.
    const Case cases[] = {
        {"all terms", 0.3f, 0.8f, {0.7f, 0.6f, 0.5f, 1.0f}},
        {"previous shadow only", 0.0f, 0.8f, {0.7f, 0.6f, 0.5f, 1.0f}},
        {"current shadow only", 1.0f, 0.8f, {0.7f, 0.6f, 0.5f, 1.0f}},
        {"no extinction, no sky", 0.3f, 0.8f, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"full fog of war", 0.3f, 0.0f, {0.7f, 0.6f, 0.5f, 1.0f}},
    };
    for (const Case& k : cases) {
        for (const bool far : {false, true}) {
            SSpInputs p;
            p.blend = k.blend;
            p.lightMap[3] = k.lightMapAlpha;
            p.transmittance = k.transmittance;
            const SPixelInputs in = SpInputs(p, far);
            const Color expected = p.Expected(far);
            // The near and far programs have different types, so one side is cast to the common
            // base for the conditional to compile.
            ExpectNear(DrawPixelClass(far ? static_cast<CDspGeneratedShader&>(spf) : spn, 0, in), expected, 4,
                       std::string(far ? "SPF " : "SPN ") + k.what);
            if (k.lightMapAlpha == 0.0f) {
                // Checks the formula itself: its colour has to be exactly zero here, so the
                // comparison above really tested for black. The alpha is not included, as it stays
                // at 0.05 + 0.1 = 0.15.
                for (int i = 0; i < 3; ++i) {
                    EXPECT_EQ(expected[i], 0.0f);
                }
            }
        }
    }
}

TEST_F(TrnShaderGLTest, ShadowVariantsRemoveSunAndSpecularBehindTheShadowMap) {
    // Shadow-map depth 0.6 everywhere; the shadow coordinate (0.5, 0.5, z, 1) lies in front of it or behind it.
    CShdPS_TerrainSPN_Shadowmap1x1 n1;
    CShdPS_TerrainSPN_ShadowmapIrregular ni;
    CShdPS_TerrainSPF_Shadowmap1x1 f1;
    CShdPS_TerrainSPF_ShadowmapIrregular fi;
    struct Case {
        const char* what;
        const CDspGeneratedShader& shader;
        bool far;
    };
    const Case cases[] = {{"SPN 1x1", n1, false}, {"SPN irregular", ni, false}, {"SPF 1x1", f1, true},
                          {"SPF irregular", fi, true}};
    for (const Case& k : cases) {
        // One depth on each side of the stored 0.6: 0.5 is lit and 0.7 is in shadow.
        for (const float z : {0.5f, 0.7f}) {
            SSpInputs p;
            SPixelInputs in = SpInputs(p, k.far);
            in.stages["ShadowMap"] = Texel({0.6f, 0.0f, 0.0f, 1.0f});
            // The shadow coordinate is the last set of each program. The far program has no
            // transition coordinate, so its sets end at vT6 and not vT7.
            in.coordinates[k.far ? 6 : 7] = {0.5f, 0.5f, z, 1.0f};
            // A depth equal to the stored one counts as shadowed. The stored value is rounded to a
            // byte before the comparison, as it is in the texture.
            const float g = z >= Q({0.6f, 0, 0, 0})[0] ? 0.0f : 1.0f;
            ExpectNear(DrawPixelClass(k.shader, 0, in), p.Expected(k.far, g), 4,
                       std::string(k.what) + " z " + std::to_string(z));
        }
    }
}

TEST_F(TrnShaderGLTest, LightPassAddsOrScreensItsTerms) {
    CShdPS_TerrainLight light;
    const Color normal = Q({0.6f, 0.8f, 0.9f, 0.5f}), sunShadow = Q({0.0f, 0.0f, 0.9f, 0.6f});
    const Color direction = {0.0f, 0.6f, 0.8f, 0.0f}, sun = {0.3f, 0.25f, 0.2f, 0.0f}, ambient = {0.2f, 0.15f, 0.1f, 0.0f};
    const Color color0 = {0.9f, 0.8f, 0.7f, 1.0f};
    const float s = 0.4f;
    // The light map's alpha scales the whole result, so the second round must give black in both
    // variants.
    for (const float lmAlpha : {0.8f, 0.0f}) {
        const Color lm = Q({0.3f, 0.2f, 0.1f, lmAlpha});
        SPixelInputs in;
        in.constants = {{"ShadowBlend", {s, s, s, s}}, {"Ambient", ambient}, {"SunDirection", direction}, {"SunColor", sun}};
        // The same texel serves as the previous and the current shadow, because the program reads
        // alpha from the one and blue from the other.
        in.stages = {{"NormalMap", Texel(normal)}, {"LightMap", Texel(lm)}, {"SunShadowPrevious", Texel(sunShadow)},
                     {"SunShadowCurrent", Texel(sunShadow)}};
        in.color0 = color0;
        float d = 0.0f;
        // Unlike the shader-model-2 programs, this pass does not normalise the decoded normal.
        for (int i = 0; i < 3; ++i) d += (2.0f * normal[i] - 1.0f) * direction[i];
        d = Sat(d);
        // With s = 0.4 this is about 0.6 · 0.6 + 0.4 · 0.9 = 0.72.
        const float h = (1.0f - s) * sunShadow[3] + s * sunShadow[2];
        Color added{}, screened{};
        for (int i = 0; i < 3; ++i) {
            const float l1 = d * h * sun[i];
            // The first variant simply adds sun, ambient and light map, so the sum can pass 1 and
            // is cut off only when compared.
            added[i] = (l1 + ambient[i] * normal[3] + lm[i]) * color0[i] * lm[3];
            // Screening adds a term only into the room the others leave: a · (1 - b) + b. Two
            // terms of 0.5 give 0.75 instead of 1, so bright places do not burn out. The light map
            // is screened on in the same way in the next step.
            const float l2 = Sat(ambient[i] * normal[3] * (1.0f - l1) + l1);
            const float l3 = Sat(lm[i] * (1.0f - l2) + l2);
            screened[i] = Sat(l3 * color0[i]) * lm[3];
        }
        const std::string what = " light-map alpha " + std::to_string(lmAlpha);
        // Only the three colour components are compared; this pass makes no promise about its
        // alpha here.
        ExpectNear(DrawPixelClass(light, 0, in), added, 3, "1.1" + what);
        ExpectNear(DrawPixelClass(light, 1, in), screened, 3, "1.4" + what);
    }
}

TEST_F(TrnShaderGLTest, SmallPassesShowTheirInputs) {
    const Color sky = Q({0.4f, 0.6f, 0.8f, 1.0f}), lm = Q({0.1f, 0.2f, 0.3f, 0.5f});
    const Color fog = {0.5f, 0.25f, 0.75f, 1.0f};
    {
        CShdPS_TerrainFog shader;
        SPixelInputs in;
        in.stages = {{"LightMap", Texel(lm)}, {"SkyCube", Texel(sky, true)}};
        // The direction for the cube map. Its faces all hold the same texel, so any direction
        // other than zero would do.
        in.coordinates[0] = {0.0f, 1.0f, 0.0f, 0.0f};
        in.color0 = fog;
        ExpectNear(DrawPixelClass(shader, 0, in),
                   {sky[0] * fog[0] * lm[3], sky[1] * fog[1] * lm[3], sky[2] * fog[2] * lm[3], 1.0f}, 4, "fog");
    }
    const Color falloff = Q({0.5f, 0.4f, 0.3f, 0.2f}), splat = {0.4f, 0.3f, 0.2f, 0.0f};
    CShdPS_TerrainLightMap lightMap;
    CShdPS_TerrainWire wire;
    CShdPS_TerrainShowTransition show;
    CShdPS_TerrainLOD lod;
    const Color transition = Q({0.1f, 0.5f, 0.9f, 0.3f});
    // The light-map, wire and transition programs have three variants each, and all of them must
    // give the same picture.
    for (std::uint32_t v = 0; v < 3; ++v) {
        SPixelInputs in;
        in.stages = {{"Falloff", Texel(falloff)}};
        in.coordinates[2] = splat;
        // The product is doubled, so a falloff and a splat below 1 can still reach full
        // brightness: 2 · 0.5 · 0.4 is about 0.4.
        ExpectNear(DrawPixelClass(lightMap, v, in),
                   {2 * falloff[0] * splat[0], 2 * falloff[1] * splat[1], 2 * falloff[2] * splat[2], 1.0f}, 4,
                   "light map " + std::to_string(v));
        SPixelInputs w;
        w.constants = {{"Color", {0.2f, 0.4f, 0.6f, 0.8f}}};
        ExpectNear(DrawPixelClass(wire, v, w), {0.2f, 0.4f, 0.6f, 0.8f}, 4, "wire " + std::to_string(v));
        SPixelInputs t;
        t.stages = {{"Weight", Texel(transition)}};
        ExpectNear(DrawPixelClass(show, v, t), transition, 4, "show transition " + std::to_string(v));
    }
    // The far colour program has to pass the texel's colour on and replace its alpha of 0.2 with
    // 1.
    SPixelInputs in;
    in.stages = {{"Color", Texel(falloff)}};
    ExpectNear(DrawPixelClass(lod, 0, in), {falloff[0], falloff[1], falloff[2], 1.0f}, 4, "far colour");
}

TEST_F(TrnShaderGLTest, VertexProgramsTransmitAndPlaceTheGrid) {
    // The quad's grid corners (±1, ±1) at height 2, p = 4.25; the view-projection puts world (x, z) on the target.
    quadP = 4.25f;
    quadHeight = 2.0f;
    // Each row is multiplied with the world position: x goes to the target's x, z to its y, the
    // depth is always 0.5 and w is 1. With a cell of 1 and an origin of 0, the grid corners land
    // on the target's corners.
    const float rows[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0.5f}, {0, 0, 0, 1}};
    const float eye[4] = {0.0f, 2.0f, 0.0f, 1.0f};
    // Only the constant term is set, so the fog amount is 1 at every distance and the whole quad
    // gets one colour. The dependence on distance is tested with the single point further down.
    const float poly[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    struct Case {
        const char* what;
        Color extinction;
    };
    const Case cases[] = {{"extinction 0", {0.0f, 0.0f, 0.0f, 0.0f}}, {"extinction", {1.0f, 0.5f, 0.25f, 0.0f}}};
    CShdVS_TerrainSPN spn;
    CShdVS_TerrainLight light;
    CShdVS_TerrainFog fog;
    const auto showColor = ShowOutput("vec4(vD0.rgb, 1.0)");
    for (const Case& k : cases) {
        Color t{};
        // With a fog amount of 1 this is 2 to the power of minus the extinction: 1 gives 0.5 and
        // 0.5 gives about 0.707. An extinction of 0 gives 1, which is clear air.
        for (int i = 0; i < 3; ++i) t[i] = std::exp2(-poly[0] * k.extinction[i]);
        t[3] = 1.0f;
        struct Vs {
            const CDspGeneratedShader& shader;
            // The fog program passes on 1 - t, the share of the sky to be added, where the other
            // two pass on t, the share of the terrain that remains.
            bool inverse;
        };
        for (const Vs& vs : {Vs{spn, false}, Vs{light, false}, Vs{fog, true}}) {
            gpu::IDspDevice& device = Device();
            Prepare();
            std::shared_ptr<gpu::IDspVertexShader> program;
            ASSERT_EQ(device.CreateVertexShader(vs.shader.GetVariantSource(0), program), gpu::kOk)
                << device.GetLastShaderLog();
            device.SetVertexShader(program);
            device.SetPixelShader(showColor);
            // The four rows of the view-projection go to vc3 to vc6 and the eye to vc7, the
            // registers that the programs' own constants have to avoid.
            device.SetVertexShaderConstantF(3, &rows[0][0], 4);
            device.SetVertexShaderConstantF(7, eye, 1);
            auto set = [&](const char* name, const float* value) {
                const std::int32_t r = Register(vs.shader, 0, name);
                // The assertion returns from the lambda only, so after a missing name the
                // remaining constants are still set and the test goes on.
                ASSERT_GE(r, 0) << name;
                device.SetVertexShaderConstantF(static_cast<std::uint32_t>(r), value, 1);
            };
            const float cellOrigin[4] = {1.0f, 1.0f, 0.0f, 0.0f}, one[4] = {1.0f, 1.0f, 0.0f, 0.0f},
                        zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            // Some programs pack cell size and origin into one constant, others take two. Both
            // ways describe the same grid here: a cell of 1 and an origin of 0.
            if (Register(vs.shader, 0, "CellOrigin") >= 0) {
                set("CellOrigin", cellOrigin);
            } else {
                set("Cell", one);
                set("Origin", zero);
            }
            set("Polynomial", poly);
            set("Extinction", k.extinction.data());
            DrawQuad();
            Color expected = t;
            if (vs.inverse)
                for (int i = 0; i < 3; ++i) expected[i] = 1.0f - t[i];
            ExpectNear(Pixel(), expected, 3, std::string(k.what) + " " + std::to_string(Register(vs.shader, 0, "Extinction")));
        }
    }
    // The transition-texture coordinate of p = 4.25: (0.25, 4 · 0.333333).
    CShdVS_Terrain near;
    gpu::IDspDevice& device = Device();
    Prepare();
    std::shared_ptr<gpu::IDspVertexShader> program;
    ASSERT_EQ(device.CreateVertexShader(near.GetVariantSource(0), program), gpu::kOk) << device.GetLastShaderLog();
    device.SetVertexShader(program);
    // The second coordinate is 4 · 0.333333, about 1.333, which the target would cut off at 1.
    // Halved, it is about 0.667 and can be read back.
    device.SetPixelShader(ShowOutput("vec4(vT3.x, vT3.y / 2.0, 0.0, 1.0)"));
    device.SetVertexShaderConstantF(3, &rows[0][0], 4);
    const float one[4] = {1.0f, 1.0f, 0.0f, 0.0f}, zero[4] = {};
    // The registers are cast without a check, so this relies on the program having both Cell and
    // Origin.
    device.SetVertexShaderConstantF(static_cast<std::uint32_t>(Register(near, 0, "Cell")), one, 1);
    device.SetVertexShaderConstantF(static_cast<std::uint32_t>(Register(near, 0, "Origin")), zero, 1);
    DrawQuad();
    ExpectNear(Pixel(), {0.25f, 4.0f * 0.333333f / 2.0f, 0.0f, 1.0f}, 3, "transition coordinate");
}

namespace {
class TrnShaderLevelOneGLTest : public TrnShaderGLTest {
protected:
    // SetUp asks for the limit after construction, so this override takes effect before the device
    // is created.
    std::uint32_t VersionLimit() const override { return 0x104; }
};
}  // namespace

TEST_F(TrnShaderLevelOneGLTest, PixelShader14DeviceTakesTheListedVariants) {
    // Variant index chosen per pixel class, −1 for none.
    const std::map<std::string, std::int32_t> expected = {
        {"CShdPS_Terrain", 0},
        {"CShdPS_TerrainFlat", 1},
        {"CShdPS_TerrainLOD", 0},
        {"CShdPS_TerrainLightMap", 1},
        {"CShdPS_TerrainWire", 1},
        {"CShdPS_TerrainLight", 1},
        {"CShdPS_TerrainFog", 0},
        {"CShdPS_TerrainShowTransition", 1},
        {"CShdPS_TerrainSPN", -1},
        {"CShdPS_TerrainSPN_Shadowmap1x1", -1},
        {"CShdPS_TerrainSPN_ShadowmapIrregular", -1},
        {"CShdPS_TerrainSPF", -1},
        {"CShdPS_TerrainSPF_Shadowmap1x1", -1},
        {"CShdPS_TerrainSPF_ShadowmapIrregular", -1},
    };
    // Makes sure the cap reached the device. On a higher version the table above would be wrong
    // for reasons that have nothing to do with the choice of variants.
    ASSERT_EQ(display->GetPixelShaderVersion32() & 0xFFFF, 0x104u);
    for (const SNamedShader& named : AllClasses()) {
        if (named.vertex) continue;
        const auto shader = named.make();
        SDspShaderVariantDesc desc;
        const std::vector<std::int32_t>* map = nullptr;
        std::uint32_t index = 0;
        const bool found = shader->GetBestVariant(0, desc, map, &index);
        // A pixel class missing from the table makes at() throw, so a new shader cannot slip
        // through without an entry.
        const std::int32_t want = expected.at(named.name);
        // A class with no variant for this device must say so. The index is compared only when a
        // variant was both expected and found, since it means nothing otherwise.
        EXPECT_EQ(found, want >= 0) << named.name;
        if (found && want >= 0) {
            EXPECT_EQ(index, static_cast<std::uint32_t>(want)) << named.name;
        }
    }
}

namespace {

// One vertex drawn as a point that covers the target, so every output reaches the pixel uninterpolated.
// Grid position (3, 5), p = 4.25, height 2; cell (0.1, 0.2) and origin (−0.3, −1) put it at world (0, 2, 0).
struct SVertexModel {
    // Holds the constants by name and repeats the vertex programs' arithmetic on them, so that
    // each expected output is computed from the same values that are sent to the device.
    std::map<std::string, Color> values;
    // World x is 3 · 0.1 - 0.3 = 0 and world z is 5 · 0.2 - 1 = 0; the height is passed through as
    // y.
    float gx = 3.0f, gz = 5.0f, p = 4.25f, y = 2.0f;
    Color eye = {-0.2f, 1.5f, -0.3f, 1.0f};
    Color world = {0.0f, 2.0f, 0.0f, 1.0f};

    // A name that was never filled in throws, so a misspelt parameter cannot pass as zero.
    const Color& V(const std::string& name) const { return values.at(name); }
    static float Dot(const Color& a, const Color& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }
    // Here scale and offset are two constants with x and y used in each. Mapping does the same sum
    // from one constant, with the scale in its first two components and the offset in the last
    // two.
    Color ScaleOffset(const std::string& scale, const std::string& offset) const {
        return {gx * V(scale)[0] + V(offset)[0], gz * V(scale)[1] + V(offset)[1], 0.0f, 0.0f};
    }
    Color Mapping(const std::string& m) const { return {gx * V(m)[0] + V(m)[2], gz * V(m)[1] + V(m)[3], 0.0f, 0.0f}; }
    Color SunShadow(const std::string& c0, const std::string& c1) const {
        return {Dot(world, V(c0)), Dot(world, V(c1)), 0.0f, 0.0f};
    }
    // The coordinate carries two numbers: the fraction is used directly and the whole part picks a
    // third of the texture. For 4.25 that is (0.25, 1.333332), whose second part reads back as 1
    // after clamping.
    Color Transition() const { return {p - std::floor(p), std::floor(p) * 0.333333f, 0.0f, 0.0f}; }
    Color EyeDirection() const { return {world[0] - eye[0], world[1] - eye[1], world[2] - eye[2], 0.0f}; }
    Color Transmittance(bool inverse) const {
        // The eye is (0.2, 0.5, 0.3) away, so d = √0.38, about 0.616. With the test's polynomial f
        // is 0.2 + 0.185 + 0.038 = 0.423, and an extinction of 1 gives t of about 0.746.
        const float dx = world[0] - eye[0], dy = world[1] - eye[1], dz = world[2] - eye[2];
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        const Color& poly = V("Polynomial");
        // The fog amount is kept from going below zero, since a negative one would give a
        // transmittance above 1 and brighten the terrain.
        const float f = std::max(poly[0] + poly[1] * d + poly[2] * d * d, 0.0f);
        Color t{};
        for (int i = 0; i < 3; ++i) {
            t[i] = std::exp2(-f * V("Extinction")[i]);
            if (inverse) t[i] = 1.0f - t[i];
        }
        t[3] = 1.0f;
        return t;
    }
};

}  // namespace

TEST_F(TrnShaderGLTest, EveryVertexMapEntryReachesItsOutput) {
    using Outputs = std::vector<std::pair<std::string, Color>>;
    // These values index the inputs array below, so its entries must stay in the same order.
    enum EInput { kNear, kFar, kSplat };
    // One vertex program, the vertex layout it reads, and a function that lists its outputs with
    // their expected values. Outputs not listed are not checked.
    struct Case {
        const char* name;
        std::unique_ptr<CDspGeneratedShader> shader;
        EInput input;
        std::function<Outputs(const SVertexModel&)> outputs;
    };
    const auto nearColour = [](const SVertexModel& m) {
        return Outputs{{"vT0", m.ScaleOffset("ScaleA", "OffsetA")},
                       {"vT1", m.ScaleOffset("ScaleB", "OffsetB")},
                       {"vT2", m.ScaleOffset("ScaleC", "OffsetC")},
                       {"vT3", m.Transition()}};
    };
    // The depth programs put the depth in the third component, taken from one row of the shadow
    // matrix, and leave the first two at 0.
    const auto rtsm = [](const SVertexModel& m) {
        return Outputs{{"vT0", {0.0f, 0.0f, SVertexModel::Dot(m.world, m.V("DepthRow")), 1.0f}}};
    };
    const auto light = [](const SVertexModel& m) {
        return Outputs{{"vT0", m.ScaleOffset("NormalMapScale", "NormalMapOffset")},
                       {"vT1", m.ScaleOffset("LightMapScale", "LightMapOffset")},
                       {"vT2", m.SunShadow("PreviousColumn0", "PreviousColumn1")},
                       {"vT3", m.SunShadow("CurrentColumn0", "CurrentColumn1")},
                       {"vD0", m.Transmittance(false)}};
    };
    const auto fog = [](const SVertexModel& m) {
        return Outputs{{"vT0", m.EyeDirection()},
                       {"vT1", m.ScaleOffset("LightMapScale", "LightMapOffset")},
                       {"vD0", m.Transmittance(true)}};
    };
    // Four dot products make up the full shadow coordinate. The near program sends it in vT7 and
    // the far one in vT6.
    const auto shadowRows = [](const SVertexModel& m) {
        return Color{SVertexModel::Dot(m.world, m.V("ShadowRow0")), SVertexModel::Dot(m.world, m.V("ShadowRow1")),
                     SVertexModel::Dot(m.world, m.V("ShadowRow2")), SVertexModel::Dot(m.world, m.V("ShadowRow3"))};
    };
    std::vector<Case> cases;
    cases.push_back({"Terrain", std::make_unique<CShdVS_Terrain>(), kNear, nearColour});
    cases.push_back({"TerrainFlat", std::make_unique<CShdVS_TerrainFlat>(), kNear, nearColour});
    cases.push_back({"TerrainLOD", std::make_unique<CShdVS_TerrainLOD>(), kFar, [](const SVertexModel& m) {
                         return Outputs{{"vT0", m.ScaleOffset("TextureScale", "TextureOffset")}};
                     }});
    cases.push_back({"TerrainRtsm", std::make_unique<CShdVS_TerrainRtsm>(), kNear, rtsm});
    cases.push_back({"TerrainLODRtsm", std::make_unique<CShdVS_TerrainLODRtsm>(), kFar, rtsm});
    cases.push_back({"TerrainLight", std::make_unique<CShdVS_TerrainLight>(), kNear, light});
    cases.push_back({"TerrainLightLOD", std::make_unique<CShdVS_TerrainLightLOD>(), kFar, light});
    cases.push_back({"TerrainFog", std::make_unique<CShdVS_TerrainFog>(), kNear, fog});
    cases.push_back({"TerrainFogLOD", std::make_unique<CShdVS_TerrainFogLOD>(), kFar, fog});
    cases.push_back({"TerrainLightMap", std::make_unique<CShdVS_TerrainLightMap>(), kSplat, [](const SVertexModel&) {
                         // Splat texture coordinate (0.25, 0.75), colour (0.8, 0.4, 0.6) halved.
                         return Outputs{{"vT0", {0.25f, 0.75f, 0.0f, 1.0f}}, {"vT2", {0.4f, 0.2f, 0.3f, 0.0f}}};
                     }});
    // The layer tiling, normal map and light map each come from a single packed constant here,
    // unlike the separate scales and offsets of the older near programs above.
    cases.push_back({"TerrainSPN", std::make_unique<CShdVS_TerrainSPN>(), kNear, [&](const SVertexModel& m) {
                         return Outputs{{"vT0", m.Mapping("LayerTiling")},
                                        {"vT1", m.Transition()},
                                        {"vT2", m.Mapping("NormalMapMapping")},
                                        {"vT3", m.Mapping("LightMapMapping")},
                                        {"vT4", m.SunShadow("PreviousColumn0", "PreviousColumn1")},
                                        {"vT5", m.SunShadow("CurrentColumn0", "CurrentColumn1")},
                                        {"vT6", m.EyeDirection()},
                                        {"vT7", shadowRows(m)},
                                        {"vD0", m.Transmittance(false)}};
                     }});
    cases.push_back({"TerrainSPF", std::make_unique<CShdVS_TerrainSPF>(), kFar, [&](const SVertexModel& m) {
                         return Outputs{{"vT0", m.Mapping("SectorColorMapping")},
                                        {"vT1", m.Mapping("NormalMapMapping")},
                                        {"vT2", m.Mapping("LightMapMapping")},
                                        {"vT3", m.SunShadow("PreviousColumn0", "PreviousColumn1")},
                                        {"vT4", m.SunShadow("CurrentColumn0", "CurrentColumn1")},
                                        {"vT5", m.EyeDirection()},
                                        {"vT6", shadowRows(m)},
                                        {"vD0", m.Transmittance(false)}};
                     }});

    gpu::IDspDevice& device = Device();
    // Vertices: near = short grid position, (p, height); far = (gx, gz) in set 0, height in set 4; splat = (x, z),
    // colour as normal, texture coordinate.
    struct SInputData {
        std::vector<gpu::VertexElement> elements;
        std::vector<float> floats;
        std::uint32_t stride;
    };
    std::int16_t grid[2] = {3, 5};
    // The two shorts are carried inside a float so that the vertex fits the list of floats. The
    // value is only copied as bytes and never used in arithmetic, which keeps the bits intact.
    float gridBits;
    std::memcpy(&gridBits, grid, 4);
    // Each stride has to equal four bytes times the number of floats listed, since that many bytes
    // are copied into the buffer: 3 floats for 12 and 7 for 28.
    const SInputData inputs[3] = {
        {{{0, 0, gpu::DeclType::Short2, 0, gpu::DeclUsage::Position, 0},
          {0, 4, gpu::DeclType::Float2, 0, gpu::DeclUsage::TexCoord, 0}},
         {gridBits, 4.25f, 2.0f},
         12},
        {{{0, 0, gpu::DeclType::Float2, 0, gpu::DeclUsage::TexCoord, 0},
          {0, 8, gpu::DeclType::Float1, 0, gpu::DeclUsage::TexCoord, 4}},
         {3.0f, 5.0f, 2.0f},
         12},
        {{{0, 0, gpu::DeclType::Float2, 0, gpu::DeclUsage::Position, 0},
          {0, 8, gpu::DeclType::Float3, 0, gpu::DeclUsage::Normal, 0},
          {0, 20, gpu::DeclType::Float2, 0, gpu::DeclUsage::TexCoord, 0}},
         {3.0f, 5.0f, 0.8f, 0.4f, 0.6f, 0.25f, 0.75f},
         28},
    };
    // The view-projection puts the point in the middle of the target whatever the world position.
    const float rows[4][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0.5f}, {0, 0, 0, 1}};

    for (Case& k : cases) {
        for (std::uint32_t variant = 0; variant < k.shader->GetVariantCount(); ++variant) {
            SVertexModel m;
            const auto& names = k.shader->GetParameterNames();
            for (std::size_t i = 0; i < names.size(); ++i) {
                const float f = static_cast<float>(i);
                // Each parameter gets values of its own: number 0 is (0.02, 0.03, 0.04, 0.05) and
                // number 2 is (0.04, 0.04, 0.06, 0.06). A constant that lands in the wrong
                // register then shifts an output by more than the tolerance, while most outputs
                // stay small enough for the target.
                m.values[names[i]] = {0.02f + 0.01f * f, 0.03f + 0.005f * f, 0.04f + 0.01f * f, 0.05f + 0.005f * f};
            }
            // These replace the numbered values, because the model's fixed world position holds
            // only for this cell and origin. CellOrigin packs the same four numbers, so both kinds
            // of program place the point alike.
            m.values["Cell"] = {0.1f, 0.2f, 0.0f, 0.0f};
            m.values["Origin"] = {-0.3f, -1.0f, 0.0f, 0.0f};
            m.values["CellOrigin"] = {0.1f, 0.2f, -0.3f, -1.0f};
            m.values["Polynomial"] = {0.2f, 0.3f, 0.1f, 0.0f};
            m.values["Extinction"] = {1.0f, 0.5f, 0.25f, 0.0f};
            // The splat maps to the same point: (3 · sx + ox, 5 · sy + oy, 1) through the rows above.
            std::shared_ptr<gpu::IDspVertexShader> vs;
            ASSERT_EQ(device.CreateVertexShader(k.shader->GetVariantSource(variant), vs), gpu::kOk)
                << k.name << "\n" << device.GetLastShaderLog();
            std::shared_ptr<gpu::IDspVertexDeclaration> decl;
            const SInputData& in = inputs[k.input];
            ASSERT_EQ(device.CreateVertexDeclaration(in.elements, decl), gpu::kOk);
            std::shared_ptr<gpu::IDspVertexBuffer> buffer;
            // The buffer holds just one vertex, so its size is the stride.
            device.CreateVertexBuffer(in.stride, 0, gpu::Pool::Managed, buffer);
            void* data = nullptr;
            buffer->Lock(0, 0, &data, 0);
            std::memcpy(data, in.floats.data(), in.stride);
            buffer->Unlock();
            // The target shows one output at a time, so the same point is drawn again for each of
            // them with a different pixel program.
            for (const auto& [output, expected] : k.outputs(m)) {
                Prepare();
                // Render states are 32-bit integers, so the size of 8 is passed as the bits of the
                // float.
                device.SetRenderState(gpu::RenderState::PointSize, std::bit_cast<std::uint32_t>(8.0f));
                device.SetVertexShader(vs);
                device.SetPixelShader(ShowOutput(output));
                device.SetVertexShaderConstantF(3, &rows[0][0], 4);
                device.SetVertexShaderConstantF(7, m.eye.data(), 1);
                for (const auto& [name, value] : m.values) {
                    const std::int32_t r = Register(*k.shader, variant, name);
                    // The model holds grid names that a given program may not have, such as Cell
                    // beside CellOrigin, so a missing register is skipped here and not reported.
                    if (r >= 0) device.SetVertexShaderConstantF(static_cast<std::uint32_t>(r), value.data(), 1);
                }
                device.SetVertexDeclaration(decl);
                device.SetStreamSource(0, buffer, 0, in.stride);
                ASSERT_EQ(device.DrawPrimitive(gpu::PrimitiveType::PointList, 0, 1), gpu::kOk);
                ExpectNear(Pixel(), expected, 4, std::string(k.name) + " " + std::to_string(variant) + " " + output);
            }
        }
    }
}

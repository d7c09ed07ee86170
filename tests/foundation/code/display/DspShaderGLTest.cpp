/*
 * Draws generated shaders and meshes on an OpenGL device, then judges the read-back pixels by
 * count, centroid and first colour. Each pixel test clears a 64 × 64 view, renders a mesh with a
 * CProbeMaterial and calls Read. The material asks the activated shaders for their register maps,
 * so a wrong variant choice or a wrong register define shows up as a wrong colour or position. The
 * last test leaves pixels aside: it creates each generated vertex variant and issues a draw with
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "DrwRenderContext.h"
#include "DspBaseMainDX9.h"
#include "DspBaseTexturesDX9.h"
#include "DspDevice.h"
#include "DspEglContext.h"
#include "DspFormats.h"
#include "DspGLTestKit.h"
#include "DspGeneratedShader.h"
#include "DspMaterial.h"
#include "DspMesh.h"
#include "DspRenderState.h"
#include "DspTestDoubles.h"
#include "DspTexture.h"
#include "DspVertices.h"
#include "DspView.h"
#include "MatMatrix43.h"

// Generated shaders, meshes and a minimal material drawing into a 64 × 64 texture through EGL.
namespace {

// World (c0–c2, transposed rows) and view-projection (c3–c6) of the view; an offset through the register map.
const char* const kVertexSource = R"(
in vec4 iPosition0;
in vec4 iColor0;
out vec4 vColor;
void VertexMain() {
    vec4 p = vec4(iPosition0.xyz, 1.0);
    vec4 w = vec4(dot(vc[0], p), dot(vc[1], p), dot(vc[2], p), 1.0);
#ifdef R_Offset
    w.xyz += vc[R_Offset].xyz;
#endif
    gl_Position = vec4(dot(vc[3], w), dot(vc[4], w), dot(vc[5], w), dot(vc[6], w));
    vColor = iColor0;
}
)";
// R_Color is defined when the class gives a "Color" parameter a register. Without it the same
// source passes the interpolated vertex colour through, which is how kColorPixel uses it.
const char* const kPixelSource = R"(
in vec4 vColor;
vec4 PixelMain() {
#ifdef R_Color
    return pc[R_Color];
#else
    return vColor;
#endif
}
)";

// The probe classes: the offset and the colour sit at different registers per version.
const SDspShaderClass kProbeVertex{kVertexSource, {"Offset"}, {{0, 0x101, {50, 0}}, {0, 0x200, {40, 0}}}};
const SDspShaderClass kProbePixel{kPixelSource, {"Color"}, {{0, 0x104, {5}}, {0, 0x200, {17}}}};
const SDspShaderClass kColorPixel{kPixelSource, {}, {{0, 0x200, {}}}};

// A class using every switch: skinning, directional light, point lights, the shadow-map output.
const char* const kLitSource = R"(
in vec4 iPosition0;
#ifdef SKINNED
in vec4 iBlendWeight0;
in vec4 iBlendIndices0;
#endif
out vec4 vColor;
void VertexMain() {
    vec4 p = vec4(iPosition0.xyz, 1.0);
#ifdef SKINNED
    int j = int(iBlendIndices0.x) * 3 + R_Skin;
    p.xyz = iBlendWeight0.x * vec3(dot(vc[j], p), dot(vc[j + 1], p), dot(vc[j + 2], p));
#endif
    vec3 light = vc[R_Ambient].xyz + vc[R_Ambient + 1].xyz;
#ifdef DIRLIGHT
    light += max(dot(vc[R_Directional].xyz, vec3(0.0, 1.0, 0.0)), 0.0) * vc[R_Directional + 1].xyz;
#endif
#if NPOINT > 0
    for (int k = 0; k < NPOINT; ++k) {
        vec3 d = vc[R_PointLights + 2 * k].xyz - p.xyz;
        light += max(1.0 - dot(d, d) * vc[R_PointLights + 2 * k].w, 0.0) * vc[R_PointLights + 2 * k + 1].xyz;
    }
#endif
    vColor = vec4(light, 1.0);
#ifdef SHADOWMAP
    vColor.a = dot(vc[R_Shadow], p);
#endif
#if LEVEL == 1
    vColor.rgb *= vColor.rgb;
#endif
    gl_Position = p;
}
)";

// Builds one variant per usable mask and shader version: 30 masks times 2 versions gives the 60
// that the variant test expects. Point lights start at c90 with two registers each, and the
// ambient and directional pairs follow directly behind the lights a variant holds.
SDspShaderClass LitClass() {
    SDspShaderClass c;
    c.source = kLitSource;
    c.parameters = {"Skin", "Ambient", "Directional", "PointLights", "Shadow"};
    c.skinningEntry = 0;
    c.ambientEntry = 1;
    c.directionalEntry = 2;
    c.pointLightEntry = 3;
    for (std::uint16_t version : {0x101, 0x200})
        for (std::uint32_t mask = 0; mask < 128; ++mask) {
            // A negative slot marks a feature combination that has no variant, such as the shadow
            // map without the directional light, or bit 8 without bit 4.
            if (CDspGeneratedVertexShader::GetVariantSlotTable()[mask] < 0) continue;
            // The light bits accumulate: 4 is one light, 4+8 two, 4+8+16 four and all of 60 eight.
            // The widest pattern has to be tested first, because mask 28 would also match the
            // two-light test.
            const std::int32_t lights =
                (mask & 60) == 60 ? 8 : (mask & 28) == 28 ? 4 : (mask & 12) == 12 ? 2 : (mask & 4) ? 1 : 0;
            // Version 1.1 keeps registers for at most two lights whatever the mask says, so mask
            // 60 yields 2 here and 8 at version 2.0.
            const std::int32_t held = version == 0x101 ? std::min(lights, 2) : lights;
            // Entries follow the order of c.parameters, with −1 for no register; the sixth has no
            // name and carries the number of lights held. Mask 31 at version 2.0 holds four
            // lights, giving skin 10, ambient 98, directional 100, lights 90, shadow −1 and count
            // 4.
            c.variants.push_back({mask, version,
                                  {(mask & 1) ? 10 : -1, 90 + 2 * held, (mask & 2) ? 92 + 2 * held : -1, 90,
                                   (mask & 64) ? 120 : -1, held}});
        }
    return c;
}

// Activates the probe classes, writes the colour and offset through their maps, sets the cull mode.
class CProbeMaterial : public CDspMaterial {
public:
    CDspTableVertexShader vertexShader{kProbeVertex, 0};
    CDspTablePixelShader pixelShader;
    std::uint32_t cull = DSP_CULL_NONE;
    // Handed back by RenderColor; a test can replace it before drawing.
    std::uint32_t mask = 0x1;
    float offset[4] = {0, 0, 0, 0};
    float colour[4] = {1, 1, 1, 1};

    explicit CProbeMaterial(const SDspShaderClass& pixel = kProbePixel) : pixelShader(pixel, 0) {}
    // Activation has to come first, because the maps read afterwards belong to the variant it
    // selects. The remaining state is fixed so that a pixel holds what the pixel shader returned.
    std::uint32_t RenderColor(CDspView&, const CDrwRenderContext& context, const CDspMaterialDynamicData*,
                              std::uint32_t) override {
        CDspRenderState& rs = *DspGetRenderState();
        vertexShader.Activate(context, 0);
        pixelShader.Activate();
        rs.SetVertexConstants(static_cast<std::uint32_t>(vertexShader.GetCurrentMap()->at(0)), offset, 1);
        if (pixelShader.GetCurrentMap())
            rs.SetPixelConstants(static_cast<std::uint32_t>(pixelShader.GetCurrentMap()->at(0)), colour, 1);
        rs.SetCullMode(cull);
        // Clear() resets colour but not depth, so with a depth test the result could depend on an
        // earlier draw.
        rs.SetDepthTest(DSP_CMP_OFF, false);
        // Source times one plus destination times zero leaves colour and alpha as the shader wrote
        // them, which the exact texel comparisons rely on.
        rs.SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ONE, DSP_BLEND_ZERO);
        rs.SetColorSpace(DSP_COLORSPACE_RGB);
        return mask;
    }
    std::uint16_t GetMaterialType() const override { return 0; }
};

// Summary of a read-back target. A texel of zero counts as background, so a test has to draw a
// colour with at least one non-zero channel.
struct SCoverage {
    std::uint32_t count = 0;
    double x = 0, y = 0;  // centroid of the covered pixel centres
    std::uint32_t first = 0;  // A8R8G8B8 of the first covered pixel
};

// display and view are borrowed from gl, so they may be used only between SetUp and TearDown.
class DspShaderGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure inside Open returns only from Open; the wrapper stops SetUp too, before
        // the pointers are copied.
        ASSERT_NO_FATAL_FAILURE(gl.Open(64, 64));
        display = gl.display;
        view = gl.view;
    }
    void TearDown() override { gl.Close(); }
    void Clear() { gl.Clear(gpu::kClearTarget); }
    // Scans rows from the top, so first is the leftmost covered texel of the topmost covered row.
    // The half added to each index moves the sums to pixel centres: columns 16 to 47 average to
    // exactly 32.
    SCoverage Read() {
        const std::vector<std::uint32_t> pixels = gl.ReadPixels();
        SCoverage c;
        for (std::uint32_t row = 0; row < 64; ++row)
            for (std::uint32_t column = 0; column < 64; ++column) {
                const std::uint32_t texel = pixels[row * 64 + column];
                if (texel == 0) continue;
                if (c.count == 0) c.first = texel;
                ++c.count;
                c.x += column + 0.5;
                c.y += row + 0.5;
            }
        // An empty target keeps the centroid at 0 and avoids a division by zero.
        if (c.count) {
            c.x /= c.count;
            c.y /= c.count;
        }
        return c;
    }
    // A quad x ∈ [-0.5, 0.5], y ∈ [-0.25, 0.75] (clip space), counter-clockwise in clip space unless flipped.
    std::unique_ptr<CDspStdMesh> Quad(bool flipped) {
        auto mesh = std::make_unique<CDspStdMesh>(4, 6, 0);
        void* data = nullptr;
        // EXPECT rather than ASSERT, since GoogleTest's fatal assertions need a function returning
        // void.
        EXPECT_TRUE(mesh->LockVertices(data));
        float* v = static_cast<float*>(data);
        const float corners[4][2] = {{-0.5f, -0.25f}, {0.5f, -0.25f}, {0.5f, 0.75f}, {-0.5f, 0.75f}};
        for (int i = 0; i < 4; ++i) {
            float* vertex = v + i * 8;  // xyz, normal, uv
            std::fill(vertex, vertex + 8, 0.0f);
            vertex[0] = corners[i][0];
            vertex[1] = corners[i][1];
            // Halfway through the 0 to 1 depth range, clear of both clip planes.
            vertex[2] = 0.5f;
        }
        mesh->UnlockVertices();
        std::uint16_t* indices = nullptr;
        EXPECT_TRUE(mesh->LockIndices(indices));
        // Swapping the last two corners of each triangle reverses its winding and leaves the
        // covered area alone, so only culling can tell the two quads apart.
        const std::uint16_t order[6] = {0, 1, 2, 0, 2, 3}, reversed[6] = {0, 2, 1, 0, 3, 2};
        std::copy(flipped ? reversed : order, (flipped ? reversed : order) + 6, indices);
        mesh->UnlockIndices();
        return mesh;
    }

    CTestGLView gl;
    CDspBaseMainDX9* display = nullptr;
    CDspView* view = nullptr;
    CDrwRenderContext context;
};

}  // namespace

// Proves that the defines in the source and the constants written through the map agree on the
// registers: if the shader read c50 while the map said c40, the quad wouldn't move.
TEST_F(DspShaderGLTest, QuadThroughAMeshAndTheRegisterProbe) {
    CProbeMaterial material;
    material.colour[0] = 0.25f;
    material.colour[1] = 0.5f;
    material.colour[2] = 1.0f;
    const auto quad = Quad(false);
    Clear();
    ASSERT_TRUE(quad->Render(*view, context, material, nullptr, 0));
    // The 2.0 variants: offset at c40, colour at pixel c17.
    EXPECT_EQ(material.vertexShader.GetCurrentMap()->at(0), 40);
    EXPECT_EQ(material.pixelShader.GetCurrentMap()->at(0), 17);
    SCoverage c = Read();
    // The quad is 1 unit wide and high in a clip space 2 units across, so it covers 32 of 64
    // pixels each way.
    EXPECT_EQ(c.count, 32u * 32u);
    EXPECT_DOUBLE_EQ(c.x, 32.0);
    // The top edge at y = 0.75 lies at row (1 − 0.75) · 32 = 8 and the bottom edge at row 40,
    // hence the centre at 24.
    EXPECT_DOUBLE_EQ(c.y, 24.0);
    // Scaled by 255 and rounded, 0.25 becomes 0x40 and 0.5 becomes 0x80; the alpha of 1 is the
    // material's default.
    EXPECT_EQ(c.first, 0xFF4080FFu);  // 0.25, 0.5, 1 from the pixel register

    // The vertex offset through the map moves the quad by a quarter of the target.
    material.offset[0] = 0.5f;
    // Clip-space y points up while rows count down, so −0.5 adds 16 rows and the centre goes from
    // 24 to 40. On x the quad now ends exactly at the right edge of the target, so no pixel is
    // lost from the count.
    material.offset[1] = -0.5f;
    // Without this the first quad would still be counted.
    Clear();
    ASSERT_TRUE(quad->Render(*view, context, material, nullptr, 0));
    c = Read();
    EXPECT_EQ(c.count, 32u * 32u);
    EXPECT_DOUBLE_EQ(c.x, 48.0);
    EXPECT_DOUBLE_EQ(c.y, 40.0);
}

// Both triangles of the quad share one winding, so culling is all or nothing and the count is
// either 1024 or 0.
TEST_F(DspShaderGLTest, CullModes) {
    struct Case {
        bool flipped;
        std::uint32_t cull;
        std::uint32_t count;
    };
    // Counter-clockwise in clip space (y up) stays counter-clockwise on the screen: the default cull removes it.
    const Case cases[] = {{false, DSP_CULL_NONE, 1024}, {false, DSP_CULL_CCW, 0}, {false, DSP_CULL_CW, 1024},
                          {true, DSP_CULL_NONE, 1024},  {true, DSP_CULL_CCW, 1024}, {true, DSP_CULL_CW, 0}};
    for (const Case& c : cases) {
        // A mesh per case: each one takes the buffer handles the previous one released.
        const auto quad = Quad(c.flipped);
        CProbeMaterial material;
        material.cull = c.cull;
        Clear();
        ASSERT_TRUE(quad->Render(*view, context, material, nullptr, 0));
        EXPECT_EQ(Read().count, c.count) << c.flipped << " " << c.cull;
    }
}

// A closed convex body has a front and a back layer at each covered pixel, so removing one winding
// must leave the silhouette unchanged. That's why the same count is expected with and without
// culling.
TEST_F(DspShaderGLTest, CubeCoversItsAnalyticSilhouette) {
    // Half size 0.25, turned 45° about y, pushed to depth 0.5: x ∈ ±0.25·√2, y ∈ ±0.25.
    auto cube = std::make_unique<CDspStdMesh>(8, 36, 0);
    void* data = nullptr;
    ASSERT_TRUE(cube->LockVertices(data));
    float* v = static_cast<float*>(data);
    for (int i = 0; i < 8; ++i) {
        float* vertex = v + i * 8;
        std::fill(vertex, vertex + 8, 0.0f);
        // Bits 0, 1 and 2 of the index choose the sign of x, y and z, so vertex 5 is (0.25, −0.25,
        // 0.25). The face list depends on this numbering.
        vertex[0] = (i & 1) ? 0.25f : -0.25f;
        vertex[1] = (i & 2) ? 0.25f : -0.25f;
        vertex[2] = (i & 4) ? 0.25f : -0.25f;
    }
    cube->UnlockVertices();
    std::uint16_t* indices = nullptr;
    ASSERT_TRUE(cube->LockIndices(indices));
    // Two triangles per face, in the order z−, z+, y−, y+, x−, x+.
    const std::uint16_t faces[36] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                     2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    std::copy(faces, faces + 36, indices);
    cube->UnlockIndices();
    // Sine and cosine of 45°. A corner reaches 2 · 0.25 · s = 0.3536 in x, which is 11.31 pixels
    // from the centre.
    const float s = std::sqrt(0.5f);
    CMatMatrix43 world;
    world.m[0][0] = s, world.m[0][2] = -s;
    world.m[2][0] = s, world.m[2][2] = s;
    // The turned cube spans ±0.3536 in z, so shifted by 0.5 it lies between 0.146 and 0.854 and
    // isn't clipped in depth.
    world.t = {0.0f, 0.0f, 0.5f};
    view->SetWorldMatrix(world);
    for (const std::uint32_t cull : {DSP_CULL_NONE, DSP_CULL_CCW}) {
        CProbeMaterial material;
        material.cull = cull;
        Clear();
        ASSERT_TRUE(cube->Render(*view, context, material, nullptr, 0));
        const SCoverage c = Read();
        // Columns whose centres lie in 32 ± 11.31: 21 … 42; rows 24 … 39.
        EXPECT_EQ(c.count, 22u * 16u) << cull;
        EXPECT_DOUBLE_EQ(c.x, 32.0);
        EXPECT_DOUBLE_EQ(c.y, 32.0);
    }
}

// Four different channel values make a swapped channel visible. All four corners share the colour,
// so interpolation can't change it.
TEST_F(DspShaderGLTest, VertexColoursKeepTheirByteOrder) {
    CProbeMaterial material(kColorPixel);
    material.mask = 0x8001;
    CDspStreamMesh<SDspVertex_XYZ_Diffuse_Tex1> strip;
    strip.SetPrimitiveKind(DSP_PRIM_TRIANGLESTRIP);
    // In this order the four corners form a strip whose two triangles cover the whole target.
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& p : corners) strip.Vertices().push_back({p[0], p[1], 0.5f, 0x80204060u, 0, 0, {0, 0}});
    Clear();
    ASSERT_TRUE(strip.Render(*view, context, material, nullptr, 0));
    const SCoverage c = Read();
    EXPECT_EQ(c.count, 64u * 64u);
    EXPECT_EQ(c.first, 0x80204060u);
}

// Takes each switch combination through creation and a one-point draw, and reports a failure with
// the variant's index and the device log.
TEST_F(DspShaderGLTest, EveryVariantCompilesAndLinks) {
    gpu::IDspDevice& device = *display->GetDevice();
    const SDspShaderClass lit = LitClass();
    CDspTableVertexShader shader(lit, 127);
    std::shared_ptr<gpu::IDspPixelShader> ps;
    // With an empty body and no map the generator supplies just the common defines, and the pixel
    // code is appended to them. It reads vColor, the one output the lit source declares.
    ASSERT_EQ(device.CreatePixelShader(DspGenerateShaderSource(false, {0, 0x200, 0, ""}, nullptr, {}) +
                                           "in vec4 vColor;\nvec4 PixelMain() { return vColor; }\n",
                                       ps),
              gpu::kOk)
        << device.GetLastShaderLog();
    device.SetRenderTarget(0, CDspBaseTexturesDX9::GetInstance()->GetSurface(gl.target->GetHandle(), 0, 0));
    const SDspTestPointStream point = DspTestBindPointStream(device);
    device.SetPixelShader(ps);
    ASSERT_EQ(shader.GetVariantCount(), 60u);
    for (std::uint32_t i = 0; i < shader.GetVariantCount(); ++i) {
        std::shared_ptr<gpu::IDspVertexShader> vs;
        ASSERT_EQ(device.CreateVertexShader(shader.GetVariantSource(i), vs), gpu::kOk)
            << i << "\n" << device.GetLastShaderLog();
        device.SetVertexShader(vs);
        // The draw is where this vertex shader meets the pixel shader, so a mismatch between the
        // two would surface here.
        EXPECT_EQ(device.DrawPrimitive(gpu::PrimitiveType::PointList, 0, 1), gpu::kOk) << i << device.GetLastShaderLog();
    }
    // Activation creates the chosen variant through the manager.
    CDrwRenderContext lights;
    lights.pointLightCount = 3;
    lights.skinned = 1;
    // Activate yields 12 for a skinned context and 0 for an unskinned one, as the tests in
    // DspShaderTest.cpp also expect.
    EXPECT_EQ(shader.Activate(lights, 8), 12u);
    // Three lights are served by the four-light variant, hence bits 28. The shader's flags allow
    // the shadow-map bit as well, yet it stays out for this context.
    EXPECT_EQ(shader.GetCurrentMask(), 1u + 2 + 28);
    EXPECT_GE(CDspShaderManager::GetInstance()->GetCurrentVertexShader(), 0);
}

/*
 * Compiles each vertex and pixel variant of the diffuse-specular family on a GL device, then
 * renders lit quads and compares the centre pixel with values worked out by hand. FamilyClasses
 * supplies the shader tables that the first test walks. The fixture opens a view and registers the
 * material kinds before each test, because Read builds its materials from record bytes through the
 * factory. The rendering tests fill a CDrwRenderContext, hang single-colour textures on the
 * material, clear, render and read the pixel back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "DrwRenderContext.h"
#include "DspGLTestKit.h"
#include "DspGeneratedShader.h"
#include "DspMaterial.h"
#include "DspMaterialHandlerKit.h"
#include "DspMesh.h"
#include "FmtMaterialRecord.h"
#include "MtlDiffuseSpecular.h"
#include "MtlFrame.h"
#include "MtlGLTestKit.h"

// The diffuse-specular programs on Mesa: every variant compiles and links, and a lit quad comes out as the
// lighting formula says.
namespace {

using Color = std::array<float, 4>;

struct SNamedClass {
    std::string name;
    // Held by reference and not copied, so the table must outlive each entry that names it.
    const SDspShaderClass& table;
    bool vertex;
};

std::vector<SNamedClass> FamilyClasses() {
    namespace s = MtlDiffuseSpecularShaderClasses;
    std::vector<SNamedClass> out{{"CShdVS_DS", s::VS_DS(), true},
                                 {"CShdVS_DSAO", s::VS_DSAO(), true},
                                 {"CShdVS_DSAOV", s::VS_DSAOV(), true}};
    // The order here is the first argument of PS and the order of the shadow suffixes is the
    // second, so k = 2, s = 1 is labelled CShdPS_DSMC_Shadowmap1x1. Reordering either list would
    // put wrong names on failures.
    const char* kinds[3] = {"DS", "DSAO", "DSMC"};
    const char* shadows[4] = {"", "_Shadowmap1x1", "_Shadowmap2x2", "_ShadowmapIrregular"};
    // The int s hides the namespace alias, yet s::PS still resolves, because lookup of a name
    // before :: ignores variables.
    for (int k = 0; k < 3; ++k)
        for (int s = 0; s < 4; ++s) out.push_back({std::string("CShdPS_") + kinds[k] + shadows[s], s::PS(k, s), false});
    return out;
}

class MtlDiffuseSpecularGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure inside Open returns only from Open. The wrapper makes SetUp stop too,
        // and gtest then skips the test body but still calls TearDown.
        ASSERT_NO_FATAL_FAILURE(gl.Open(64, 64, 0));
        MtlRegisterMaterialKinds();
    }
    void TearDown() override { gl.Close(); }

    // Serialises a record that holds T's type code and lets the factory rebuild it. The downcast
    // is valid because that code is what selects the class.
    template <typename T>
    std::unique_ptr<T> Read() {
        FmtMaterialRecord record;
        record.typeCode = T::kType;
        const std::string bytes = FmtWriteMaterialRecord(record);
        CBaseMemoryStreamInput in(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
        std::unique_ptr<CDspMaterial> m = CDspMaterial::CreateFromStream(in);
        EXPECT_NE(m, nullptr);
        return std::unique_ptr<T>(static_cast<T*>(m.release()));
    }
    // Alpha is not compared. The expected value is clamped because the target cannot hold more
    // than 1, and the tolerance is two steps of an 8-bit channel.
    static void ExpectNear(const Color& actual, const Color& expected, const std::string& what) {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(actual[i], std::clamp(expected[i], 0.0f, 1.0f), 2.0f / 255.0f) << what << " component " << i;
    }

    CTestGLView gl;
};

}  // namespace

TEST_F(MtlDiffuseSpecularGLTest, EveryVariantCompilesAndLinks) {
    gpu::IDspDevice& device = *gl.display->GetDevice();
    SDspTestPartners partners;
    ASSERT_NO_FATAL_FAILURE(DspTestCreatePartners(device, partners));
    device.SetRenderTarget(0, CDspBaseTexturesDX9::GetInstance()->GetSurface(gl.target->GetHandle(), 0, 0));
    const SDspTestPointStream point = DspTestBindPointStream(device);
    std::uint32_t variants = 0;
    for (const SNamedClass& named : FamilyClasses()) {
        std::unique_ptr<CDspGeneratedShader> shader;
        if (named.vertex)
            shader = std::make_unique<CDspTableVertexShader>(named.table, 63);
        else
            shader = std::make_unique<CDspTablePixelShader>(named.table, 0);
        for (std::uint32_t i = 0; i < shader->GetVariantCount(); ++i, ++variants) {
            const std::string source = shader->GetVariantSource(i);
            // The stage under test is paired with a partner for the other stage, so a failure
            // points at the named variant. A compile failure ends the test, since there would be
            // no shader to bind.
            if (named.vertex) {
                std::shared_ptr<gpu::IDspVertexShader> vs;
                ASSERT_EQ(device.CreateVertexShader(source, vs), gpu::kOk)
                    << named.name << " " << i << "\n" << device.GetLastShaderLog();
                device.SetVertexShader(vs);
                device.SetPixelShader(partners.ps);
            } else {
                std::shared_ptr<gpu::IDspPixelShader> ps;
                ASSERT_EQ(device.CreatePixelShader(source, ps), gpu::kOk)
                    << named.name << " " << i << "\n" << device.GetLastShaderLog();
                device.SetVertexShader(partners.vs);
                device.SetPixelShader(ps);
            }
            // Drawing one point makes the device use the pair as a program. The check is not
            // fatal, so the remaining variants still run.
            EXPECT_EQ(device.DrawPrimitive(gpu::PrimitiveType::PointList, 0, 1), gpu::kOk)
                << named.name << " " << i << "\n" << device.GetLastShaderLog();
        }
    }
    // Three vertex sets of 20, three main pixel sets of 3 and nine shadow sets of 1.
    EXPECT_EQ(variants, 3u * 20 + 3 * 3 + 9);
}

TEST_F(MtlDiffuseSpecularGLTest, DirectionalLightOnTheDiffuseMap) {
    const float normal[3] = {0.0f, 0.6f, 0.8f};
    const auto quad = MtlTestQuad(normal);
    CDrwRenderContext context;
    context.objectBlock[0][1] = 1.0f;  // light from above: N·L = 0.6
    // White light, so the lit value before the colour scale is N·L itself.
    context.objectBlock[1][0] = context.objectBlock[1][1] = context.objectBlock[1][2] = 1.0f;
    context.colorFactor[0] = 0.5f;  // colour scale (0.5, 1, 1)

    const auto plain = Read<CMtlDiffuseSpecular>();
    plain->diffuseMap = TestTexelTexture({1.0f, 1.0f, 1.0f, 1.0f}).release();
    // A black specular colour adds no highlight, which leaves the diffuse term alone in the pixel.
    plain->specularMap = TestTexelTexture({0.0f, 0.0f, 0.0f, 1.0f}).release();
    gl.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
    ASSERT_TRUE(quad->Render(*gl.view, context, *plain, nullptr, 0));
    // Red is 0.6 * 0.5 = 0.3, green and blue are 0.6 * 1. The sums are linear, so they are encoded
    // before the comparison.
    ExpectNear(gl.Pixel(32, 32), {TestSrgbEncode(0.3f), TestSrgbEncode(0.6f), TestSrgbEncode(0.6f), 1.0f}, "plain");

    // Masked colour with S.a = 0: tint (1, 0, 1), glow 0.3² added to the light.
    const auto masked = Read<CMtlDiffuseSpecularMaskedColor>();
    masked->diffuseMap = TestTexelTexture({1.0f, 1.0f, 1.0f, 1.0f}).release();
    masked->specularMap = TestTexelTexture({0.0f, 0.0f, 0.0f, 0.0f}).release();
    CMtlDiffuseSpecularMaskedColorRuntimeData data;
    // The context is shared with the draw above, so the red scale of 0.5 has to be undone.
    context.colorFactor[0] = 1.0f;
    gl.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
    ASSERT_TRUE(quad->Render(*gl.view, context, *masked, &data, 0));
    // Light plus glow is 0.6 + 0.09 = 0.69, and the tint then removes green entirely.
    ExpectNear(gl.Pixel(32, 32), {TestSrgbEncode(0.69f), 0.0f, TestSrgbEncode(0.69f), 1.0f}, "masked colour");
}

TEST_F(MtlDiffuseSpecularGLTest, ShadowSetsDarkenOnlyTheDirectionalLight) {
    const float up[3] = {0.0f, 1.0f, 0.0f};
    const auto quad = MtlTestQuad(up);
    // Quality 0 selects the one-tap set and quality 2 the irregular one.
    for (const std::int32_t quality : {0, 2}) {
        CDspDisplayParameters p = gl.display->GetDisplayParameters();
        p.features |= 12;
        p.shadowMapQuality = quality;
        gl.display->ValidateDisplayParameters(p);
        // Both feature bits must survive validation, or the draw falls back to the main set and no
        // shadow appears.
        ASSERT_EQ(gl.display->GetDisplayParameters().features & 12u, 12u);
        const auto material = Read<CMtlDiffuseSpecular>();
        material->diffuseMap = TestTexelTexture({1.0f, 1.0f, 1.0f, 1.0f}).release();
        material->specularMap = TestTexelTexture({0.0f, 0.0f, 0.0f, 1.0f}).release();
        // The context borrows this texture as a raw pointer, so it has to live until the last draw
        // of the iteration.
        const auto depth = TestTexelTexture({0.6f, 0.0f, 0.0f, 1.0f});  // stored depth 0.6
        CDrwRenderContext context;
        context.objectBlock[0][1] = 1.0f;
        context.objectBlock[1][0] = context.objectBlock[1][1] = context.objectBlock[1][2] = 0.5f;
        context.objectBlock[2][0] = 0.25f;  // ambient red stays lit in the shadow
        context.shadowTexture = depth.get();
        // Shadow coordinates (0.5, 0.5, z, 1) for every point.
        context.shadowMatrix[3] = context.shadowMatrix[7] = 0.5f;
        context.shadowMatrix[15] = 1.0f;
        for (const float z : {0.5f, 0.7f}) {
            context.shadowMatrix[11] = z;
            gl.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
            ASSERT_TRUE(quad->Render(*gl.view, context, *material, nullptr, 0));
            // At z = 0.5 the point lies in front of the stored 0.6 and red is 0.5 + 0.25 = 0.75.
            // At z = 0.7 the light is gone and only the ambient 0.25 is left.
            const float lit = z >= 0.6f ? 0.0f : 0.5f;
            ExpectNear(gl.Pixel(32, 32), {TestSrgbEncode(lit + 0.25f), TestSrgbEncode(lit), TestSrgbEncode(lit), 1.0f},
                       "quality " + std::to_string(quality) + " z " + std::to_string(z));
        }
    }
}

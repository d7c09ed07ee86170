#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "BaseMemoryStream.h"
#include "DrwMeshNode.h"
#include "DspGLTestKit.h"
#include "DspMesh.h"
#include "DspShadowMap.h"
#include "DspStdMaterials.h"
#include "IDrwScene.h"
#include "SceDAQ.h"
#include "ShadowTestCameras.h"
#include "TestMaterialRecord.h"

// The shadow map drawn on Mesa: a ground plane under a camera looking down, the light straight above.
namespace {

class CGroundScene : public IDrwScene {
public:
    CSceDAQ& GetDAQ() override { return tree; }
    const IDrwTerrain* GetTerrain() const override { return nullptr; }
    const SDrwLightingEnvironment* GetLightingEnvironment() const override { return &environment; }
    const IDrwAtmosphere* GetAtmosphere() const override { return nullptr; }
    SDrwAtmosphereSettings GetAtmosphereSettings() const override { return {}; }

    CSceDAQ tree{6, CGeoAABox(-2000, -100, -2000, 2000, 60000, 2000)};
    SDrwLightingEnvironment environment;
};

// Every texel of the map as a float.
std::vector<float> ReadMap(std::int32_t handle) {
    CDspBaseTexturesDX9& textures = *CDspBaseTexturesDX9::GetInstance();
    gpu::IDspDevice& device = textures.GetDevice();
    const std::shared_ptr<gpu::IDspSurface> surface = textures.GetSurface(handle, 0, 0);
    const gpu::SurfaceDesc desc = surface->GetDesc();
    std::shared_ptr<gpu::IDspSurface> copy;
    EXPECT_EQ(device.CreateOffscreenPlainSurface(desc.width, desc.height, gpu::Format::R32F, gpu::Pool::SystemMem, copy),
              gpu::kOk);
    EXPECT_EQ(device.GetRenderTargetData(surface, copy), gpu::kOk);
    gpu::LockedRect locked;
    copy->LockRect(locked, nullptr, gpu::kLockReadOnly);
    std::vector<float> out(std::size_t(desc.width) * desc.height);
    for (std::uint32_t y = 0; y < desc.height; ++y)
        std::memcpy(&out[std::size_t(y) * desc.width], static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch,
                    desc.width * 4);
    copy->UnlockRect();
    return out;
}

}  // namespace

TEST(DspShadowMapGL, GroundPlaneDepthsAndTheOuterRing) {
    ASSERT_NO_FATAL_FAILURE(DspTestCreateGlDisplay(0));
    {
        CGroundScene scene;
        CDspShadowMap map;
        ASSERT_NE(map.GetRenderTarget(), nullptr);

        TestMaterialRecord record;
        record.typeCode = CDspStdMaterial::kType;
        const std::string bytes = TestWriteMaterialRecord(record);
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        std::unique_ptr<CDspMaterial> material = CDspMaterial::CreateFromStream(in);
        ASSERT_NE(material, nullptr);
        std::unique_ptr<CDspStdTexture> white = TestTexelTexture({1, 1, 1, 1});
        static_cast<CDspStdMaterial&>(*material).texture = white.get();
        static_cast<CDspStdMaterial&>(*material).borrowed = true;
        // Ground quad at y = 0 over x, z −1500..1500, normal up; clockwise (front) seen from above.
        CDspStdMesh quad(4, 6, 0);
        void* data = nullptr;
        ASSERT_TRUE(quad.LockVertices(data));
        const float e = 1500.0f;
        const float vertices[4][8] = {{-e, 0, -e, 0, 1, 0, 0.5f, 0.5f}, {e, 0, -e, 0, 1, 0, 0.5f, 0.5f},
                                      {e, 0, e, 0, 1, 0, 0.5f, 0.5f}, {-e, 0, e, 0, 1, 0, 0.5f, 0.5f}};
        std::memcpy(data, vertices, sizeof(vertices));
        quad.UnlockVertices();
        std::uint16_t* indices = nullptr;
        ASSERT_TRUE(quad.LockIndices(indices));
        const std::uint16_t quadIndices[6] = {0, 2, 1, 0, 3, 2};
        std::copy(quadIndices, quadIndices + 6, indices);
        quad.UnlockIndices();
        CDrwMeshNode ground(&quad, nullptr, material.get(), &scene);
        scene.tree.AddElement(&ground, 0, CGeoAABox(-e, -1, -e, e, 1, e));

        CDspView* camera = CDspBaseMainDX9::GetInstance()->CreateView("Main", -1, 0);
        CMatMatrix43 cam;
        cam.SetRows({1, 0, 0}, {0, 0, 1}, {0, -1, 0});  // looking straight down
        cam.t = {0, 300, 0};
        camera->SetMatrices(cam, ShadowTestProjection(1, 400));
        map.UpdateProjection(*camera, {0, 1, 0}, 1, 400, -10);  // the ground lies inside the fit
        map.Render(scene);
        EXPECT_EQ(DspGetRenderState()->cullMode, uint32_t(DSP_CULL_CCW));
        EXPECT_GT(map.GetStatistics().sortItems, 0u);

        const CMatMatrix44& t = map.GetTextureMatrix();
        const float s = map.GetView()->GetShadowMapData().bias.x;
        const std::vector<float> texels = ReadMap(map.GetRenderTarget()->GetHandle());
        ASSERT_EQ(texels.size(), 1024u * 1024u);
        for (std::uint32_t i = 0; i < 1024; i += 31) {
            EXPECT_EQ(texels[i], 1.0f) << i;                       // row 0
            EXPECT_EQ(texels[1023u * 1024u + i], 1.0f) << i;       // row 1023
            EXPECT_EQ(texels[i * 1024u], 1.0f) << i;               // column 0
            EXPECT_EQ(texels[i * 1024u + 1023u], 1.0f) << i;       // column 1023
        }
        // The plane's normal is along the depth direction, so the bias is s; the depth row at y = 0 is its
        // x, z and constant terms.
        int checked = 0;
        for (std::uint32_t y = 16; y < 1008; y += 97) {
            for (std::uint32_t x = 16; x < 1008; x += 97) {
                // The world point of this texel on the plane: solve u/w, v/w for x and z with y = 0.
                const float tu = (float(x) + 0.5f) / 1024.0f, tv = (float(y) + 0.5f) / 1024.0f;
                const float a00 = t.m[0][0] - tu * t.m[3][0], a01 = t.m[0][2] - tu * t.m[3][2];
                const float b0 = tu * t.m[3][3] - t.m[0][3];
                const float a10 = t.m[1][0] - tv * t.m[3][0], a11 = t.m[1][2] - tv * t.m[3][2];
                const float b1 = tv * t.m[3][3] - t.m[1][3];
                const float det = a00 * a11 - a01 * a10;
                if (std::fabs(det) < 1e-12f) continue;
                const float px = (b0 * a11 - a01 * b1) / det, pz = (a00 * b1 - b0 * a10) / det;
                const float depth = t.m[2][0] * px + t.m[2][2] * pz + t.m[2][3];
                EXPECT_NEAR(texels[std::size_t(y) * 1024u + x], depth + s, 1e-5f) << x << " " << y;
                ++checked;
            }
        }
        EXPECT_GT(checked, 50);
        camera->Release();
    }
    DestroyDisplay();
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "DrwMeshNode.h"
#include "DspGLTestKit.h"
#include "DspMesh.h"
#include "DspShadowMap.h"
#include "DspTestBoxMesh.h"
#include "IDrwScene.h"
#include "SceDAQ.h"
#include "ShadowTestCameras.h"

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

constexpr float kBoxCentreY = 60.0f;
constexpr float kBoxHalf[3] = {100.0f, 40.0f, 80.0f};

// The world point on the plane y = height that the centre of texel (x, y) shows: solves u/w and v/w for x and z.
bool TexelOnPlane(const CMatMatrix44& t, std::uint32_t x, std::uint32_t y, float height, CMatVector3& out) {
    const float tu = (float(x) + 0.5f) / 1024.0f, tv = (float(y) + 0.5f) / 1024.0f;
    const float a00 = t.m[0][0] - tu * t.m[3][0], a01 = t.m[0][2] - tu * t.m[3][2];
    const float b0 = tu * (t.m[3][3] + t.m[3][1] * height) - t.m[0][3] - t.m[0][1] * height;
    const float a10 = t.m[1][0] - tv * t.m[3][0], a11 = t.m[1][2] - tv * t.m[3][2];
    const float b1 = tv * (t.m[3][3] + t.m[3][1] * height) - t.m[1][3] - t.m[1][1] * height;
    const float det = a00 * a11 - a01 * a10;
    if (std::fabs(det) < 1e-12f) return false;
    out = {(b0 * a11 - a01 * b1) / det, height, (a00 * b1 - b0 * a10) / det};
    return true;
}

}  // namespace

TEST(DspShadowMapGL, GroundAndBoxDepthsAndTheOuterRing) {
    ASSERT_NO_FATAL_FAILURE(DspTestCreateGlDisplay(0));
    {
        CGroundScene scene;
        CDspShadowMap map;
        ASSERT_NE(map.GetRenderTarget(), nullptr);

        std::unique_ptr<CDspStdTexture> white = TestTexelTexture({1, 1, 1, 1});
        std::unique_ptr<CDspMaterial> material = TestStdMaterial(white.get());
        ASSERT_NE(material, nullptr);
        // Ground quad at y = 0 over x, z −1500..1500, normal up, and a closed box over it; every face clockwise
        // (front) seen from outside.
        const float e = 1500.0f;
        CDspStdMesh quad(4, 6, 0);
        ASSERT_NO_FATAL_FAILURE(TestFillFaces(quad, {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, e, e}}));
        CDspStdMesh box(24, 36, 0);
        const CMatVector3 c(0, kBoxCentreY, 0), h(kBoxHalf[0], kBoxHalf[1], kBoxHalf[2]);
        ASSERT_NO_FATAL_FAILURE(TestFillFaces(box, TestBoxFaces(c, h)));
        CDrwMeshNode groundNode(&quad, nullptr, material.get(), &scene);
        scene.tree.AddElement(&groundNode, 0, CGeoAABox(-e, -1, -e, e, 1, e));
        CDrwMeshNode boxNode(&box, nullptr, material.get(), &scene);
        scene.tree.AddElement(&boxNode, 0, CGeoAABox(c - h, c + h));

        CDspView* camera = CDspBaseMainDX9::GetInstance()->CreateView("Main", -1, 0);
        CMatMatrix43 cam;
        cam.SetRows({1, 0, 0}, {0, 0, 1}, {0, -1, 0});  // looking straight down
        cam.t = {0, 300, 0};
        camera->SetMatrices(cam, ShadowTestProjection(1, 400));
        map.UpdateProjection(*camera, {0, 1, 0}, 1, 400, -10, 0);  // the ground lies inside the fit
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
        // Both the ground's and the box top's normals are along the depth direction, so the bias is s; a texel
        // shows the box top where the top covers it, else the ground (texels along the box's edges are skipped).
        int ground = 0, top = 0;
        const float topY = kBoxCentreY + kBoxHalf[1];
        for (std::uint32_t y = 16; y < 1008; y += 23) {
            for (std::uint32_t x = 16; x < 1008; x += 23) {
                CMatVector3 p;
                if (!TexelOnPlane(t, x, y, topY, p)) continue;
                const bool inside = std::fabs(p.x) < kBoxHalf[0] - 4 && std::fabs(p.z) < kBoxHalf[2] - 4;
                const bool outside = std::fabs(p.x) > kBoxHalf[0] + 4 || std::fabs(p.z) > kBoxHalf[2] + 4;
                if (!inside && !outside) continue;
                if (outside && !TexelOnPlane(t, x, y, 0.0f, p)) continue;
                const float depth = t.m[2][0] * p.x + t.m[2][1] * p.y + t.m[2][2] * p.z + t.m[2][3];
                EXPECT_NEAR(texels[std::size_t(y) * 1024u + x], depth + s, 1e-5f) << x << " " << y << " " << inside;
                ++(inside ? top : ground);
            }
        }
        EXPECT_GT(top, 20);
        EXPECT_GT(ground, 200);
        camera->Release();
    }
    DestroyDisplay();
}

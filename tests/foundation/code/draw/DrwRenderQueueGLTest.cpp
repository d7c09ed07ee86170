#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "BaseMemoryStream.h"
#include "DrwMeshNode.h"
#include "DrwRenderQueue.h"
#include "DrwResource.h"
#include "DspBaseMainDX9.h"
#include "DspBaseTexturesDX9.h"
#include "DspDevice.h"
#include "DspFormats.h"
#include "DspMesh.h"
#include "DspMeshFile.h"
#include "DspRenderState.h"
#include "DspStdMaterials.h"
#include "DspTexture.h"
#include "DspView.h"
#include "GpuTestContext.h"
#include "IDrwScene.h"
#include "SceDAQ.h"
#include "TestDrsFile.h"
#include "TestMaterialRecord.h"
#include "TestTempDir.h"

// Nodes drawn through the render queue with the standard handler on Mesa: a mesh node over the left half of
// an 8 × 8 texture view, a resource node over the right half.
namespace {

using Color = std::array<float, 4>;

float SrgbEncode(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// A plain scene lit by a white upper hemisphere.
class CLitScene : public IDrwScene {
public:
    CLitScene() {
        for (int i = 0; i < 3; ++i) environment.lightRecord[2][i] = 1.0f;
    }
    CSceDAQ& GetDAQ() override { return tree; }
    const IDrwTerrain* GetTerrain() const override { return nullptr; }
    const SDrwLightingEnvironment* GetLightingEnvironment() const override { return &environment; }
    const IDrwAtmosphere* GetAtmosphere() const override { return nullptr; }
    SDrwAtmosphereSettings GetAtmosphereSettings() const override { return {}; }

    CSceDAQ tree{6, CGeoAABox(-100, -100, -100, 1124, 60000, 1124)};
    SDrwLightingEnvironment environment;
};

// Quad x0..x1 × −1..1 at z 0.5, normal up, uv (0.5, 0.5): four vertices of eight floats.
std::vector<float> QuadVertices(float x0, float x1) {
    std::vector<float> v;
    const float corners[4][2] = {{x0, -1}, {x1, -1}, {x1, 1}, {x0, 1}};
    for (const auto& c : corners) v.insert(v.end(), {c[0], c[1], 0.5f, 0, 1, 0, 0.5f, 0.5f});
    return v;
}
const std::vector<uint16_t> kQuadIndices{0, 2, 1, 0, 3, 2};

class DrwRenderQueueGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(GpuTestContext().IsValid()) << GpuTestContext().GetError();
        ASSERT_TRUE(CreateDisplay(0, &GpuTestContext(), 0, 0));
        display = CDspBaseMainDX9::GetInstance();
        ASSERT_TRUE(display->CreateDevice(DSP_FMT_X8R8G8B8, 64, 48, false));
        bool reset = false;
        ASSERT_TRUE(display->GetValidDevice(reset));
        target = std::make_unique<CDspRendertargetTexture>(8, 8, DSP_FMT_A8R8G8B8);
        view = display->CreateView("Queue", target->GetHandle(), 0);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->Begin(1));
        view->ResetMatrices();
        view->UpdateMatrices();
        display->GetDevice()->SetRenderTarget(0,
                                              CDspBaseTexturesDX9::GetInstance()->GetSurface(target->GetHandle(), 0, 0));
        display->GetDevice()->Clear({}, gpu::kClearTarget | gpu::kClearZBuffer, 0, 1.0f, 0);
    }
    void TearDown() override {
        if (view) {
            view->End();
            view->Release();
        }
        texels.clear();
        target.reset();
        DestroyDisplay();
    }
    CDspTexture* Texel(const Color& c) {
        auto t = std::make_unique<CDspStdTexture>(1u, 1u, static_cast<std::uint32_t>(DSP_FMT_A8R8G8B8));
        SDspTextureLock lock;
        EXPECT_TRUE(t->Lock(lock, DSP_LOCK_DEFAULT));
        const std::uint32_t value = CDspRenderState::ToColor(c[0], c[1], c[2], c[3]);
        std::memcpy(lock.bits, &value, 4);
        t->Unlock();
        texels.push_back(std::move(t));
        return texels.back().get();
    }
    // The pixel (x, y) as r, g, b, a.
    Color Pixel(int x, int y) {
        gpu::IDspDevice& device = *display->GetDevice();
        std::shared_ptr<gpu::IDspSurface> copy;
        device.CreateOffscreenPlainSurface(8, 8, gpu::Format::A8R8G8B8, gpu::Pool::SystemMem, copy);
        EXPECT_EQ(device.GetRenderTargetData(CDspBaseTexturesDX9::GetInstance()->GetSurface(target->GetHandle(), 0, 0),
                                             copy),
                  gpu::kOk);
        gpu::LockedRect locked;
        copy->LockRect(locked, nullptr, gpu::kLockReadOnly);
        std::uint32_t value = 0;
        std::memcpy(&value, static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + 4 * x, 4);
        copy->UnlockRect();
        return {float((value >> 16) & 0xFF) / 255.0f, float((value >> 8) & 0xFF) / 255.0f, float(value & 0xFF) / 255.0f,
                float(value >> 24) / 255.0f};
    }
    static void ExpectNear(const Color& actual, const Color& expected, const std::string& what) {
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 2.0f / 255.0f) << what << " component " << i;
    }

    CDspBaseMainDX9* display = nullptr;
    std::unique_ptr<CDspRendertargetTexture> target;
    std::vector<std::unique_ptr<CDspStdTexture>> texels;
    CDspView* view = nullptr;
};

}  // namespace

TEST_F(DrwRenderQueueGLTest, MeshAndResourceNodesCoverTheirHalves) {
    CLitScene scene;
    TestMaterialRecord record;
    record.typeCode = CDspStdMaterial::kType;
    const std::string materialBytes = TestWriteMaterialRecord(record);

    // Left: a mesh node of a quad over x −1..0, red texel.
    CBaseMemoryStreamInput in(materialBytes.data(), uint32_t(materialBytes.size()), false);
    std::unique_ptr<CDspMaterial> leftMaterial = CDspMaterial::CreateFromStream(in);
    ASSERT_NE(leftMaterial, nullptr);
    static_cast<CDspStdMaterial&>(*leftMaterial).texture = Texel({1, 0, 0, 1});
    static_cast<CDspStdMaterial&>(*leftMaterial).borrowed = true;
    CDspStdMesh quad(4, 6, 0);
    void* data = nullptr;
    ASSERT_TRUE(quad.LockVertices(data));
    const std::vector<float> left = QuadVertices(-1, 0);
    std::memcpy(data, left.data(), left.size() * sizeof(float));
    quad.UnlockVertices();
    std::uint16_t* indices = nullptr;
    ASSERT_TRUE(quad.LockIndices(indices));
    std::copy(kQuadIndices.begin(), kQuadIndices.end(), indices);
    quad.UnlockIndices();
    CDrwMeshNode meshNode(&quad, nullptr, leftMaterial.get(), &scene);

    // Right: a resource node whose mesh file holds a quad over x 0..1 with the standard material, green texel.
    TestStaticMesh mesh;
    mesh.vertexCount = 4;
    mesh.indices = kQuadIndices;
    mesh.streams = {TestStaticMesh::Stream{0x20801, 32, QuadVertices(0, 1)}};
    mesh.box = {0, -1, 0.5f, 1, 1, 0.5f};
    TestMeshFile file;
    file.box = mesh.box;
    file.pairs = {{mesh, materialBytes}};
    TestTempDir dir;
    dir.WriteFile("right.drs", TestWriteCnkTree({{"CDspMeshFile", TestMeshFileBlob(file), 0, {}}}));
    const CDrwResource resource((dir / "right.drs").string(), 0);
    ASSERT_NE(resource.GetMeshFile(), nullptr);
    ASSERT_EQ(resource.GetMeshFile()->GetPairs().size(), 1u);
    auto& rightMaterial = static_cast<CDspStdMaterial&>(*resource.GetMeshFile()->GetPairs()[0].material);
    rightMaterial.texture = Texel({0, 1, 0, 1});
    rightMaterial.borrowed = true;
    CDrwMeshFileNode fileNode(resource, &scene);

    CDrwRenderQueue queue(view);
    queue.Begin(&scene, 1);
    for (CDrwNode* node : {static_cast<CDrwNode*>(&meshNode), static_cast<CDrwNode*>(&fileNode)}) {
        ASSERT_TRUE(node->UpdateFrame(*view));
        queue.AddEntry(*node);
    }
    queue.Sort(1000.0f);
    EXPECT_EQ(queue.GetStatistics().sortItems, 2u);
    queue.DrawAll();

    const float on = SrgbEncode(1.0f);
    for (int y : {1, 6}) {
        ExpectNear(Pixel(1, y), {on, 0, 0, 1}, "left, row " + std::to_string(y));
        ExpectNear(Pixel(6, y), {0, on, 0, 1}, "right, row " + std::to_string(y));
    }
}

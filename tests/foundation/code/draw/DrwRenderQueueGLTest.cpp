/*
 * Renders two quads that meet at x = 0 and reads pixels back to see that each shows its own texel
 * colour under the scene's white light. One quad is locked and filled in memory, the other goes
 * through a mesh file on disk, so both ways of supplying geometry end in the same queue. The
 * fixture owns the GL view and the textures; the materials only point at those textures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "BaseMemoryStream.h"
#include "DrwLitScene.h"
#include "DrwMeshNode.h"
#include "DrwRenderQueue.h"
#include "DrwResource.h"
#include "DspGLTestKit.h"
#include "DspMesh.h"
#include "DspMeshFile.h"
#include "DspStdMaterials.h"
#include "FmtDrsFile.h"
#include "FmtMaterialRecord.h"
#include "TestTempDir.h"

// Nodes drawn through the render queue with the standard handler on Mesa: a mesh node over the left half of
// an 8 × 8 texture view, a resource node over the right half.
namespace {

using Color = std::array<float, 4>;

// Quad x0..x1 × −1..1 at z 0.5, normal up, uv (0.5, 0.5): four vertices of eight floats.
std::vector<float> QuadVertices(float x0, float x1) {
    std::vector<float> v;
    const float corners[4][2] = {{x0, -1}, {x1, -1}, {x1, 1}, {x0, 1}};
    for (const auto& c : corners) v.insert(v.end(), {c[0], c[1], 0.5f, 0, 1, 0, 0.5f, 0.5f});
    return v;
}
// Both triangles share the diagonal 0–2 and run clockwise in x/y with y up; keep the two windings
// alike if the corner order changes.
const std::vector<uint16_t> kQuadIndices{0, 2, 1, 0, 3, 2};

class DrwRenderQueueGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(gl.Open(8, 8));
        view = gl.view;
        gl.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
    }
    void TearDown() override {
        // The test body's locals, materials included, are already destroyed here, so the textures
        // can go, and they go while the view is still open.
        texels.clear();
        gl.Close();
    }
    // The pointer stays valid as the vector grows, because only the owning unique_ptrs move.
    CDspTexture* Texel(const Color& c) {
        texels.push_back(TestTexelTexture(c));
        return texels.back().get();
    }
    static void ExpectNear(const Color& actual, const Color& expected, const std::string& what) {
        // Allows two steps of an 8-bit channel for rounding; alpha is not compared.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 2.0f / 255.0f) << what << " component " << i;
    }

    CTestGLView gl;
    CDspView* view = nullptr;
    std::vector<std::unique_ptr<CDspStdTexture>> texels;
};

}  // namespace

TEST_F(DrwRenderQueueGLTest, MeshAndResourceNodesCoverTheirHalves) {
    CLitScene scene;
    FmtMaterialRecord record;
    record.typeCode = CDspStdMaterial::kType;
    const std::string materialBytes = FmtWriteMaterialRecord(record);

    // Left: a mesh node of a quad over x −1..0, red texel.
    CBaseMemoryStreamInput in(materialBytes.data(), uint32_t(materialBytes.size()), false);
    std::unique_ptr<CDspMaterial> leftMaterial = CDspMaterial::CreateFromStream(in);
    ASSERT_NE(leftMaterial, nullptr);
    // The cast relies on the record's type code being kType. The texture remains owned by texels,
    // hence the borrowed mark.
    static_cast<CDspStdMaterial&>(*leftMaterial).texture = Texel({1, 0, 0, 1});
    static_cast<CDspStdMaterial&>(*leftMaterial).borrowed = true;
    CDspStdMesh quad(4, 6, 0);
    void* data = nullptr;
    ASSERT_TRUE(quad.LockVertices(data));
    const std::vector<float> left = QuadVertices(-1, 0);
    // Copies 4 × 8 floats, 128 bytes, so the mesh must be created with room for four vertices of
    // this layout.
    std::memcpy(data, left.data(), left.size() * sizeof(float));
    quad.UnlockVertices();
    std::uint16_t* indices = nullptr;
    ASSERT_TRUE(quad.LockIndices(indices));
    std::copy(kQuadIndices.begin(), kQuadIndices.end(), indices);
    quad.UnlockIndices();
    CDrwMeshNode meshNode(&quad, nullptr, leftMaterial.get(), &scene);

    // Right: a resource node whose mesh file holds a quad over x 0..1 with the standard material, green texel.
    FmtStaticMesh mesh;
    mesh.vertexCount = 4;
    mesh.indices = kQuadIndices;
    // The stride of 32 bytes is the eight floats of one QuadVertices vertex.
    mesh.streams = {FmtStaticMesh::Stream{0x20801, 32, {}, QuadVertices(0, 1)}};
    mesh.box = {0, -1, 0.5f, 1, 1, 0.5f};
    FmtMeshFile file;
    file.box = mesh.box;
    file.pairs = {{mesh, materialBytes}};
    TestTempDir dir;
    dir.WriteFile("right.drs", FmtWriteCnkTree({{"CDspMeshFile", FmtMeshFileBlob(file), 0, {}}}));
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
    // One item per node, as each brings a single mesh and material.
    EXPECT_EQ(queue.GetStatistics().sortItems, 2u);
    queue.DrawAll();

    const float on = TestSrgbEncode(1.0f);
    // Columns 1 and 6 have their centres at x = −0.625 and 0.625, well clear of the seam between
    // columns 3 and 4.
    for (int y : {1, 6}) {
        ExpectNear(gl.Pixel(1, y), {on, 0, 0, 1}, "left, row " + std::to_string(y));
        ExpectNear(gl.Pixel(6, y), {0, on, 0, 1}, "right, row " + std::to_string(y));
    }
}

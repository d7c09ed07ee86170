#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DrwAnimatedMeshFileNode.h"
#include "DrwLitScene.h"
#include "DrwRenderQueue.h"
#include "DrwResource.h"
#include "DspGLTestKit.h"
#include "DspMeshFile.h"
#include "DspStdMaterials.h"
#include "FmtMaterialRecord.h"
#include "SkSkeletonInstance.h"
#include "SkTestRigs.h"
#include "TestTempDir.h"

// A bar skinned on two joints, bent a quarter turn at its middle, drawn through the render queue with the
// standard handler's skinned variant on Mesa and picked through its processor-skinned picking mesh.
namespace {

// In clip space (the view's identity camera): x −1..1, y −1..−0.5 at z 0.5; the left half on joint 0, the
// right half on joint 1. The elbow joint sits at (0, −0.75).
struct Corner {
    float x, y;
};
const Corner kLeft[4] = {{-1, -1}, {0, -1}, {0, -0.5f}, {-1, -0.5f}};
const Corner kRight[4] = {{0, -1}, {1, -1}, {1, -0.5f}, {0, -0.5f}};

void AppendU32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
void AppendF32(std::string& out, float v) { out.append(reinterpret_cast<const char*>(&v), 4); }

// Stream 0: position, normal, uv. Stream 1: bone weights (weight 0 in the colour's red byte) and bone indices
// (index 0 in byte 0).
std::string BarStream(bool skin) {
    std::string out;
    for (int half = 0; half < 2; ++half)
        for (const Corner& c : half == 0 ? kLeft : kRight) {
            if (skin) {
                AppendU32(out, 0x00FF0000u);
                AppendU32(out, uint32_t(half));
                continue;
            }
            for (float f : {c.x, c.y, 0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f}) AppendF32(out, f);
        }
    return out;
}

std::string BarResource() {
    FmtMaterialRecord record;
    record.typeCode = CDspStdMaterial::kType;
    FmtStaticMesh mesh;
    mesh.vertexCount = 8;
    mesh.indices = {0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6};
    mesh.streams = {FmtStaticMesh::Stream{0x20801, 32, BarStream(false), {}},
                    FmtStaticMesh::Stream{0xC, 8, BarStream(true), {}}};
    mesh.box = {-1, -1, 0.5f, 1, 1, 0.5f};
    FmtMeshFile file;
    file.box = mesh.box;
    file.pairs = {{mesh, FmtWriteMaterialRecord(record)}};

    std::vector<FmtMeshVertex> picking;
    std::vector<uint16_t> pickIndices;
    std::vector<FmtSkinRecord> skin;
    for (int half = 0; half < 2; ++half) {
        for (const Corner& c : half == 0 ? kLeft : kRight) {
            picking.push_back({c.x, c.y, 0.5f, 0});
            skin.push_back({{1, 0, 0}, {uint32_t(half), 0, 0}});
        }
        const uint16_t q = uint16_t(4 * half);
        for (uint16_t i : {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}) pickIndices.push_back(uint16_t(q + i));
    }
    FmtSkeleton skeleton;
    skeleton.joints = {SkTestJoint(-1, 0, 0, 0, 0), SkTestJoint(0, 1, 0, -0.75f, 0)};
    skeleton.records = {{"root", 0, {}}, {"elbow", 1, {}}};
    return FmtWriteTaggedDrs({{"hsem", FmtMeshFileBlob(file)},
                              {"moeg", FmtGeoMeshBlob(pickIndices, picking)},
                              {"leks", FmtSkeletonBlob(skeleton)},
                              {"niks", FmtSkinInfoBlob(skin)},
                              {"nioj", FmtJointMapBlob({{0, 1}})}});
}

// The elbow turned a quarter about z: the right half stands up over x −0.25..0.25, y −0.75..0.25.
std::unique_ptr<CSkAnimation> BentPose() {
    const float h = std::sqrt(0.5f);
    FmtSka ska;
    ska.interpolation = 0;
    ska.tracks = {SkTestTrack("root", 0, 0, 1), SkTestTrack("root", 1, 1, 1), SkTestTrack("elbow", 0, 2, 1),
                  SkTestTrack("elbow", 1, 3, 1)};
    ska.times = {0, 0, 0, 0};
    ska.keys = {{{0, 0, 0, 0}, {}}, {{0, 0, 0, 1}, {}}, {{0, -0.75f, 0, 0}, {}}, {{0, 0, -h, h}, {}}};
    return SkTestAnimation(ska);
}

}  // namespace

TEST(DrwAnimatedMeshGLTest, BentBarDrawsItsSilhouetteAndIsPickedWhereItIsDrawn) {
    CTestGLView gl;
    ASSERT_NO_FATAL_FAILURE(gl.Open(8, 8));
    gl.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
    {
        CLitScene scene;
        TestTempDir dir;
        dir.WriteFile("bar.drs", BarResource());
        const CDrwResource resource((dir / "bar.drs").string(), 0);
        ASSERT_NE(resource.GetMeshFile(), nullptr);
        ASSERT_EQ(resource.GetMeshFile()->GetPairs().size(), 1u);
        std::unique_ptr<CDspStdTexture> white = TestTexelTexture({1, 1, 1, 1});
        auto& material = static_cast<CDspStdMaterial&>(*resource.GetMeshFile()->GetPairs()[0].material);
        material.texture = white.get();
        material.borrowed = true;

        const auto pose = BentPose();
        CSkAnimNode leaf;
        leaf.kind = CSkAnimNode::Sample;
        leaf.animationA = pose.get();
        CDrwAnimatedMeshFileNode node(resource, &scene);
        node.GetSkeletonInstance()->SetAnimationTree(&leaf);

        CDrwRenderQueue queue(gl.view);
        queue.Begin(&scene, 1);
        ASSERT_TRUE(node.UpdateFrame(*gl.view));
        queue.AddEntry(node);
        queue.Sort(1000.0f);
        queue.DrawAll();

        // Rows count from the top; a pixel is a quarter unit.
        auto lit = [&](int x, int y) { return gl.Pixel(x, y)[1] > 0.05f; };
        struct Probe {
            int x, y;
            bool lit;
        };
        const Probe probes[] = {{1, 7, true}, {2, 6, true}, {3, 6, true}, {3, 4, true}, {4, 3, true}, {4, 4, true},
                                {6, 7, false}, {6, 6, false}, {1, 4, false}, {6, 4, false}, {4, 1, false}};
        for (const Probe& p : probes) EXPECT_EQ(lit(p.x, p.y), p.lit) << p.x << "," << p.y;

        // Picked where drawn: the raised forearm, not the straight bar's right half.
        const CGeoRay up(CMatVector3(0.0f, -0.25f, -10.0f), CMatVector3(0, 0, 20));
        const CGeoRay straight(CMatVector3(0.75f, -0.75f, -10.0f), CMatVector3(0, 0, 20));
        EXPECT_TRUE(node.IntersectRay(up, 1.0f).hit);
        EXPECT_FALSE(node.IntersectRay(straight, 1.0f).hit);
    }
    gl.Close();
}

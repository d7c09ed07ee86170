/*
 * Follows a particle node from its settings to the recorded draw call. QueueAndDraw puts one node
 * through a fresh render queue, checks the record it leaves and reads the triangle count from the
 * text of the call. The view must be inside Begin and End for this, which the fixture takes care
 * of. Nodes share one mesh through a reference count but own their particle system, so several
 * tests watch that count around construction, cloning and destruction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DrwRenderQueue.h"
#include "DspShaderTestKit.h"
#include "DspTexture.h"
#include "DspView.h"
#include "MatMatrix43.h"
#include "PtlEmitter.h"
#include "PtlMesh.h"
#include "PtlParticleNodes.h"
#include "PtlSatellite.h"

// The particle draw nodes on the recording device: flags, volumes, what they hand to the render queue and how
// many triangles that draws, and copies.
namespace {

class PtlParticleNodesTest : public ::testing::Test {
protected:
    PtlParticleNodesTest() : display(0x200, 0x200) {
        view = display.display->CreateView("Nodes", -1, 0);
        EXPECT_TRUE(view->Begin(1));
    }
    ~PtlParticleNodesTest() override {
        if (view) {
            // The frame opened in the constructor has to be closed before the view is released.
            view->End();
            view->Release();
        }
    }

    // Queues the node alone and draws it; → the queued per-draw data (null: none) and the drawn triangles (0: no
    // draw call).
    struct SQueued {
        // Points into the node's own system, so it is valid only as long as the node lives.
        const CDspMaterialDynamicData* data = nullptr;
        std::uint32_t triangles = 0;
    };
    SQueued QueueAndDraw(CPtlParticleNode& node) {
        SQueued out;
        CDrwRenderQueue queue(view);
        queue.Begin(nullptr, 1);
        queue.AddEntry(node);
        // The record is read after sorting, in the same order of calls as a normal frame: Begin,
        // AddEntry, Sort, DrawAll.
        queue.Sort(1000.0f);
        EXPECT_EQ(queue.GetRecords().size(), 1u);
        // EXPECT does not stop the function, so this return keeps the index below from reaching
        // into an empty list.
        if (queue.GetRecords().size() != 1) return out;
        const CDrwDrawRecord& record = queue.GetRecords()[0];
        EXPECT_EQ(record.mesh, node.GetMesh());
        EXPECT_EQ(record.material, &node.GetSystem());
        out.data = record.dynamicData;
        // The device keeps its calls for the whole test, so a new draw is recognised by the list
        // growing by one.
        const std::size_t before = display.Device().CallsStartingWith("DrawIndexedPrimitive").size();
        queue.DrawAll();
        const std::vector<std::string> draws = display.Device().CallsStartingWith("DrawIndexedPrimitive");
        EXPECT_LE(draws.size(), before + 1);
        if (draws.size() == before + 1) {
            const std::string& call = draws.back();
            // The triangle count follows the last comma. stoul stops at the closing bracket, so
            // "500)" reads as 500.
            out.triangles = static_cast<std::uint32_t>(std::stoul(call.substr(call.rfind(',') + 1)));
        }
        return out;
    }

    CTestRecordingDisplay display;
    CDspView* view = nullptr;
};

}  // namespace

TEST_F(PtlParticleNodesTest, NodesTakeTheirFlagsDrawOrderAndOneMeshReference) {
    // The counts below are absolute, so a reference left over from elsewhere must stop the test
    // here.
    ASSERT_EQ(CPtlMesh::GetSharedReferenceCount(), 0);
    {
        CPtlEmitterNode emitter(40, "", nullptr);
        CPtlSatelliteNode satellite(40, "", nullptr);
        // Each node takes one reference although both point at the same mesh.
        EXPECT_EQ(CPtlMesh::GetSharedReferenceCount(), 2);
        EXPECT_EQ(emitter.GetMesh(), satellite.GetMesh());
        EXPECT_EQ(emitter.GetEmitter().GetMesh(), emitter.GetMesh());
        EXPECT_EQ(satellite.GetSatellite().GetMesh(), satellite.GetMesh());
        EXPECT_EQ(emitter.GetFlags(), CDrwNode::kDefaultFlags | 0x10E2u);
        EXPECT_EQ(satellite.GetFlags(), CDrwNode::kDefaultFlags | 0x2u);
        EXPECT_EQ(emitter.GetRenderMask(), 16u);
        EXPECT_EQ(satellite.GetRenderMask(), 16u);
        EXPECT_TRUE(emitter.Update(*view));
        EXPECT_TRUE(satellite.Update(*view));
    }
    EXPECT_EQ(CPtlMesh::GetSharedReferenceCount(), 0);
}

// The per-draw data goes along only while 2 × count is below the mesh's 2048 primitives.
TEST_F(PtlParticleNodesTest, TheDrawCoversTheCountUpToTheWholeMesh) {
    CPtlEmitterNode node(40, "", nullptr);
    // The count argument is not used: the emitter's default of 250.
    SQueued q = QueueAndDraw(node);
    EXPECT_EQ(q.data, &node.GetEmitter().dynamicData);
    EXPECT_EQ(q.triangles, 500u);
    const struct {
        std::int32_t count;
        bool data;
        std::uint32_t triangles;
    } cases[] = {{1023, true, 2046}, {1024, false, 2048}, {5000, false, 2048}, {-3, true, 0}};
    for (const auto& c : cases) {
        node.GetEmitter().settings.SetParticles(c.count);
        // Without this call the queue would still see the previous case's triangle count.
        node.GetEmitter().ApplyChanges();
        q = QueueAndDraw(node);
        EXPECT_EQ(q.data != nullptr, c.data) << c.count;
        EXPECT_EQ(q.triangles, c.triangles) << c.count;
    }
}

TEST_F(PtlParticleNodesTest, ASatelliteNodeDrawsItsCountOnceTheFlagIsApplied) {
    CPtlSatelliteNode node(40, "", nullptr);
    EXPECT_TRUE(node.GetSatellite().settings.changed);
    // The constructor stores the count of 40 but leaves the change pending, so the first draw
    // still uses 150 particles. After ApplyChanges it is 2 × 40 = 80 triangles.
    EXPECT_EQ(QueueAndDraw(node).triangles, 300u);
    node.GetSatellite().ApplyChanges(true);
    EXPECT_EQ(QueueAndDraw(node).triangles, 80u);
}

TEST_F(PtlParticleNodesTest, VolumesAreTheLocalBoxThroughTheWorldTransform) {
    CMatMatrix43 scaled;
    scaled.m[0][0] = scaled.m[1][1] = scaled.m[2][2] = 2.0f;
    // Radius 2 and start size 0.5 by default; radius weights, sine sizes and geometry do not widen the box.
    CPtlSatelliteNode satellite(40, "", nullptr);
    // Four is larger than the default radius, so if one of these settings entered the box, the
    // result would visibly differ.
    const float wide[3] = {4.0f, 4.0f, 4.0f};
    satellite.GetSatellite().settings.SetRadiusWeight(wide);
    satellite.GetSatellite().settings.SetSineSize(wide);
    satellite.GetSatellite().settings.SetEmitterGeometry(wide);
    satellite.SetTransform(scaled);
    const CDrwVolumes& volumes = satellite.GetVolumes();
    ASSERT_TRUE(volumes.IsSet(CDrwVolumes::Draw));
    EXPECT_FALSE(volumes.IsSet(CDrwVolumes::Position));
    // Radius 2 plus start size 0.5 is 2.5, doubled by the transform to 5. The sphere below
    // encloses the box, so its radius is half the diagonal, 5 × √3 or about 8.66.
    EXPECT_EQ(volumes.GetBBox(CDrwVolumes::Draw).min, CMatVector3(-5.0f, -5.0f, -5.0f));
    EXPECT_EQ(volumes.GetBBox(CDrwVolumes::Draw).max, CMatVector3(5.0f, 5.0f, 5.0f));
    EXPECT_NEAR(volumes.GetBSphere(CDrwVolumes::Draw).radius, 5.0f * std::sqrt(3.0f), 1e-5f);

    CPtlEmitterNode emitter(40, "", nullptr);
    CMatMatrix43 moved = scaled;
    moved.t = CMatVector3(10.0f, 0.0f, 0.0f);
    emitter.SetTransform(moved);
    const CGeoAABox& bounds = emitter.GetEmitter().GetBounds();
    const CGeoAABox& box = emitter.GetVolumes().GetBBox(CDrwVolumes::Draw);
    // The box is scaled before it is moved: a local edge at −1.5 would land at 10 − 3 = 7. The y
    // axis has no shift, so just the factor 2 remains there.
    EXPECT_FLOAT_EQ(box.min.x, 10.0f + 2.0f * bounds.min.x);
    EXPECT_FLOAT_EQ(box.max.y, 2.0f * bounds.max.y);
}

TEST_F(PtlParticleNodesTest, CopiesShareTheMeshAndOwnTheirSystem) {
    CPtlSatelliteNode satellite(40, "", nullptr);
    satellite.GetSatellite().settings.SetRadius(3.0f);
    satellite.GetSatellite().ApplyChanges(true);
    CPtlEmitterNode emitter(40, "", nullptr);
    emitter.GetEmitter().SetLegacy(false);
    CMatMatrix43 moved;
    moved.t = CMatVector3(1.0f, 2.0f, 3.0f);
    emitter.SetTransform(moved);
    // Taken after both originals exist, so the checks below measure what the copies add and give
    // back.
    const std::int32_t references = CPtlMesh::GetSharedReferenceCount();

    std::unique_ptr<CDrwNode> satelliteCopy = satellite.Clone();
    // Clone returns the base type. The cast proves that the copy kept its real class.
    auto* s = dynamic_cast<CPtlSatelliteNode*>(satelliteCopy.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(CPtlMesh::GetSharedReferenceCount(), references + 1);
    EXPECT_EQ(s->GetMesh(), satellite.GetMesh());
    EXPECT_NE(&s->GetSatellite(), &satellite.GetSatellite());
    EXPECT_NE(s->GetSatellite().settings.texture, satellite.GetSatellite().settings.texture);
    EXPECT_EQ(s->GetSatellite().settings.parameters.radius, 3.0f);
    // The copy is never applied itself, so this shows that the already applied count is carried
    // over.
    EXPECT_EQ(s->GetSatellite().dynamicData.primitiveCount, 80);
    EXPECT_EQ(s->GetFlags(), satellite.GetFlags());
    EXPECT_EQ(s->GetRenderMask(), 16u);

    std::unique_ptr<CDrwNode> emitterCopy = emitter.Clone();
    auto* e = dynamic_cast<CPtlEmitterNode*>(emitterCopy.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(CPtlMesh::GetSharedReferenceCount(), references + 2);
    EXPECT_NE(e->GetEmitter().settings.texture, emitter.GetEmitter().settings.texture);
    EXPECT_FALSE(e->GetEmitter().IsLegacy());
    EXPECT_EQ(e->GetWorldTransform().t, moved.t);
    EXPECT_EQ(e->GetVolumes().GetBBox(CDrwVolumes::Draw), emitter.GetVolumes().GetBBox(CDrwVolumes::Draw));
    // Destroying the copies must return their two references and leave those of the originals
    // untouched.
    satelliteCopy.reset();
    emitterCopy.reset();
    EXPECT_EQ(CPtlMesh::GetSharedReferenceCount(), references);
}

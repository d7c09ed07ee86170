/*
 * Tests the visual of a resource in the world: which model it shows for the amount left, what it
 * does with trees and ground decals, and how it undoes its registrations. SetUp writes a small
 * database and its mesh files; a test then makes the root, creates the game resource and finds the
 * visual that came with it through the manager. A changed amount reaches the model when the visual
 * is updated, while a move or the deletion of the resource takes effect at once.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DrwMeshNode.h"
#include "FmtDrsFile.h"
#include "FmtResTableRecords.h"
#include "GdObjectResource.h"
#include "PlnNode.h"
#include "SceDAQ.h"
#include "TestResDatabaseFixture.h"
#include "TrnDecalNodeStatic.h"
#include "VisObjectResource.h"
#include "VisRegistrationKit.h"
#include "VisRootTestKit.h"

namespace {

enum : uint32_t {
    kHeap = 500,  // kind 1 "heap", stages 0 "heap0" (no file), 2 "heap2", 3 "heap3"; no stage-1 entry
    kWood,        // kind 13 tree "oak" with a ground decal
};

// Both records share these values and differ in id and model list alone.
std::string ResourceRecord(uint32_t id, std::vector<FmtModelEntry> models) {
    FmtResource resource;
    resource.id = id;
    resource.kind = 1;
    resource.amount = 100;
    resource.height = 2.0f;
    resource.radius = 1.0f;
    resource.models = std::move(models);
    return FmtBlob(resource);
}

class VisObjectResourceTest : public VisRootTest {
protected:
    void SetUp() override {
        VisRootTest::SetUp();
        using E = FmtModelEntry;
        // The kinds 19 to 22 stand for stages 0 to 3, and 20 is left out. The flagged entry of
        // kind 21 comes first and names another mesh, so a choice by kind alone would show "heap3"
        // at stage 2.
        const std::vector<std::string> resources = {
            ResourceRecord(kHeap, {E{0, 1, 0, "heap", ""}, E{0, 19, 0, "heap0", ""}, E{0, 21, 1, "heap3", ""},
                                   E{0, 21, 0, "heap2", ""}, E{0, 22, 0, "heap3", ""}}),
            ResourceRecord(kWood, {E{0, 13, 0, "oak", ""}, E{0, 1, 0, "heap", ""}, E{0, 2, 0, "ground", ""},
                                   E{0, 2, 1, "heap", ""}}),
        };
        Write("base/data/GameData.cff", FmtResWriteFile({ResChunk(9015, 2, resources)}));
        // "heap0" gets no file, so stage 0 has an entry whose mesh cannot be loaded.
        for (const char* name : {"heap", "heap2", "heap3"}) {
            FmtMeshFile mesh;
            mesh.box = {-1, 0, -1, 1, 1, 1};
            Write(std::string(name) + ".drs",
                          FmtWriteCnkTree({{"CDspMeshFile", FmtMeshFileBlob(mesh), 0, {}}}));
        }
        FmtMeshFile flat;
        flat.box = {-1, 0, -1, 1, 0, 1};
        Write("ground.drs", FmtWriteCnkTree({{"CDspMeshFile", FmtMeshFileBlob(flat), 0, {}}}));
    }
    // Gives null for a visual of another class.
    static CVisObjectResource* NodeOf(const CGdEntity* entity) {
        return dynamic_cast<CVisObjectResource*>(CVisManager::FindEntityNode(entity));
    }
    static const CDspMeshFile* MeshOf(const CDrwNode* node) {
        const auto* mesh = dynamic_cast<const CDrwMeshFileNode*>(node);
        return mesh ? mesh->GetMeshFile() : nullptr;
    }
    // Meshes are compared by pointer, which works because the manager gives the same mesh file for
    // the same name. Call it with names whose file SetUp wrote.
    static const CDspMeshFile* FileOf(const std::string& name) {
        return CVisManager::GetInstance()->GetMesh(name + ".drs")->GetMeshFile();
    }
};

}  // namespace

TEST(VisObjectResourceStage, AmountsFallIntoFourStages) {
    // Each limit is tested on both sides: 50, 150 and 300 are the first amounts of stages 1, 2 and
    // 3.
    const struct {
        uint16_t amount;
        uint8_t stage;
    } cases[] = {{0, 0}, {49, 0}, {50, 1}, {149, 1}, {150, 2}, {299, 2}, {300, 3}, {65535, 3}};
    for (const auto& c : cases) EXPECT_EQ(CVisObjectResource::StageOfAmount(c.amount), c.stage) << c.amount;
}

TEST_F(VisObjectResourceTest, AHeapShrinksByStageWhileUpdated) {
    MakeRoot();
    // 400 left is at least 300, hence stage 3.
    CGdObjectResource* heap = CreateResource(kHeap, CMatVector3(40.0f, 0.0f, 40.0f), 0.0f, 400, 400, 1);
    CVisObjectResource* node = NodeOf(heap);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->IsStaged());
    EXPECT_EQ(node->GetVisualKind(), 0);
    EXPECT_EQ(node->GetStage(), 3);
    EXPECT_EQ(MeshOf(node->GetModel()), FileOf("heap3"));
    EXPECT_EQ(node->GetModel()->GetRenderMask(), CVisObjectResource::kFirstModelPass);
    EXPECT_GE(root->GetScene()->GetDAQ().FindCellIndex(node), 0);
    EXPECT_NE(node->GetFlags() & CDrwNode::FlagTrueVisibility, 0u);

    heap->TakeAmount(200);  // 200: stage 2 only once updated
    EXPECT_EQ(node->GetStage(), 3);
    node->Update(*view);
    EXPECT_EQ(node->GetStage(), 2);
    EXPECT_EQ(MeshOf(node->GetModel()), FileOf("heap2"));  // the clear-flag entry of the kind
    EXPECT_EQ(node->GetModel()->GetRenderMask(), 1u);      // only the first model takes the large pass
    // The old model is gone; the new one has taken its place as the sole child.
    ASSERT_EQ(node->GetChildren().size(), 1u);

    heap->TakeAmount(100);  // 100: no stage-1 entry, the kind-1 model
    node->Update(*view);
    EXPECT_EQ(node->GetStage(), 1);
    EXPECT_EQ(MeshOf(node->GetModel()), FileOf("heap"));
    // Kept to show that the failed change to stage 0 leaves this very node in place.
    CDrwNode* model = node->GetModel();

    heap->TakeAmount(60);  // 40: "heap0" has no file, the model stays and the stage is taken
    node->Update(*view);
    EXPECT_EQ(node->GetStage(), 0);
    EXPECT_EQ(node->GetModel(), model);
    ASSERT_EQ(node->GetChildren().size(), 1u);

    heap->SetPosition({60.0f, 0.0f, 50.0f});
    EXPECT_FLOAT_EQ(node->GetLocalTransform().t.x, 60.0f);
    delete heap;  // takes the node with it
    EXPECT_TRUE(CVisManager::GetInstance()->GetEntityNodes().empty());
}

TEST_F(VisObjectResourceTest, ATreeKeepsItsTreeAndItsDecalsCannotBePicked) {
    MakeRoot();
    // An amount of 20 would be stage 0 for a heap, but this resource with its tree entry has no
    // stages, so taking the rest below changes nothing.
    CGdObjectResource* wood = CreateResource(kWood, CMatVector3(40.0f, 0.0f, 40.0f), 0.0f, 20, 400, 1);
    CVisObjectResource* node = NodeOf(wood);
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->IsStaged());
    EXPECT_EQ(node->GetVisualKind(), 2);
    ASSERT_NE(dynamic_cast<CPlnNode*>(node->GetModel()), nullptr);
    EXPECT_EQ(node->GetModel()->GetRenderMask(), CVisObjectResource::kFirstModelPass);
    std::vector<const CTrnDecalNodeStatic*> decals;
    for (const CDrwNode* child : node->GetChildren())
        if (const auto* decal = dynamic_cast<const CTrnDecalNodeStatic*>(child)) decals.push_back(decal);
    ASSERT_EQ(decals.size(), 1u);                                   // the flagged entry makes none
    EXPECT_EQ(decals[0]->GetFlags() & CDrwNode::FlagPickable, 0u);  // also in the editor
    CDrwNode* tree = node->GetModel();
    wood->TakeAmount(20);
    node->Update(*view);
    EXPECT_EQ(node->GetModel(), tree);
}

// A resource visual listens to its resource and enters the scene's tree while it builds its model and
// decals: a step failing after either leaves neither behind.
TEST_F(VisObjectResourceTest, AResourceVisualTakesBackEveryRegistrationWhenALaterStepFails) {
    CVisMain& vis = MakeRoot();
    CGdObjectResource* heap = CreateResource(kHeap, CMatVector3(40.0f, 0.0f, 40.0f), 0.0f, 400, 400, 1);
    TestExpectEveryRegistrationTakenBack(
        [&] {
            // Builds a second visual for a resource that already has one; the unique_ptr destroys
            // it again when the constructor succeeds.
            std::unique_ptr<CVisObjectResource> node(
                new CVisObjectResource(vis.GetScene(), heap, vis.GetTreeWind(), vis.GetTerrain()));
        },
        VisEntityAndTree(*heap, vis.GetScene()->GetDAQ()),
        2);
}

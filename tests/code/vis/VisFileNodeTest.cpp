/*
 * Checks how a file-backed visual node picks, places and updates its model. The fixture writes two
 * tiny model files into a temporary directory, and each test builds nodes from them in a shared
 * test scene, then reads the result back through the node, its model child and the scene's spatial
 * tree. The visual manager must exist before a node is built and is destroyed only after the test
 * body's nodes are gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrwAnimatedMeshFileNode.h"
#include "DrwMeshNode.h"
#include "DspShaderTestKit.h"
#include "DspView.h"
#include "FmtDrsFile.h"
#include "FsFileSystem.h"
#include "GdWorldTestKit.h"
#include "TestDrwScene.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"
#include "VisFileNode.h"
#include "VisManager.h"

namespace {

class VisFileNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = CVisManager::CreateInstance();
        FmtSkeleton skeleton;
        skeleton.joints = {FmtSkeletonJoint{}};
        skeleton.records = {{"root", 0, {}}};
        // The skeleton block is the only difference between the two files, so a differing node
        // kind can come only from it or from the animated flag.
        dir.WriteFile("rigged.drs", FmtWriteTaggedDrs({{"leks", FmtSkeletonBlob(skeleton)}}));
        dir.WriteFile("rock.drs", FmtWriteTaggedDrs({}));
    }
    void TearDown() override {
        CVisManager::DestroyInstance();
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }
    std::string PathOf(const std::string& name) const { return (dir / name).string(); }
    // The draw nodes of the spatial tree around a point.
    std::vector<CDrwNode*> NodesNear(float x, float z) {
        std::vector<CDrwNode*> nodes;
        // The box reaches one unit to each side in x and z and ten up and down: NodesNear(20, 30)
        // searches x 19 to 21 and z 29 to 31.
        scene.tree.QueryBox(CGeoAABox(x - 1, -10, z - 1, x + 1, 10, z + 1), 1, 0, nodes);
        return nodes;
    }

    TestTempDir dir;
    // Must stay below dir, whose path its initialiser reads.
    TestScopedHome home{dir.Path()};
    TestMessageBoxRecorder boxes{os::MessageBoxAnswer::Ignore};
    CVisManager* manager = nullptr;
    CTestDrwScene scene;
};

TEST_F(VisFileNodeTest, ModelNodeKindFollowsTheSkeletonAndTheAnimatedFlag) {
    CMatMatrix43 at;
    at.t = {20, 0, 30};
    // Only a skeleton together with the flag gives an animated node; the last row asks for
    // animation without a skeleton and gets the static kind.
    const struct {
        const char* file;
        bool animated;
        bool animatedNode;
    } cases[] = {{"rigged.drs", true, true}, {"rigged.drs", false, false}, {"rock.drs", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.animated ? " animated" : " static"));
        CVisFileNode node(&scene, PathOf(c.file), c.animated, at);
        ASSERT_NE(node.GetModelNode(), nullptr);
        EXPECT_EQ(node.IsAnimated(), c.animatedNode);
        EXPECT_EQ(dynamic_cast<CDrwAnimatedMeshFileNode*>(node.GetModelNode()) != nullptr, c.animatedNode);
        EXPECT_EQ(dynamic_cast<CDrwMeshFileNode*>(node.GetModelNode()) != nullptr, !c.animatedNode);
        EXPECT_EQ(node.GetModelNode()->GetParent(), &node);
        EXPECT_EQ(node.GetModelNode()->GetWorldTransform().t.x, 20.0f);
        // Only the outer node is listed, not its model child, and the previous pass's node has
        // already left.
        EXPECT_EQ(NodesNear(20, 30), std::vector<CDrwNode*>{&node});
    }
    EXPECT_TRUE(NodesNear(20, 30).empty()) << "destruction leaves the spatial tree";
    // Two of the three cases load this path, and their uses stay counted after the nodes are
    // destroyed.
    EXPECT_EQ(manager->GetMeshCache().GetUseCount(PathOf("rigged.drs")), 2);
}

TEST_F(VisFileNodeTest, AMissingModelLeavesTheNodeEmptyAndOutOfTheTree) {
    CMatMatrix43 at;
    at.t = {20, 0, 30};
    CVisFileNode node(&scene, PathOf("missing.drs"), true, at);
    EXPECT_EQ(node.GetModelNode(), nullptr);
    EXPECT_TRUE(node.GetChildren().empty());
    // A negative cell index means the node is not in the tree.
    EXPECT_LT(scene.tree.FindCellIndex(&node), 0);
    TestPlaced entity(1, CMatVector3(40, 0, 50));
    node.SnapToEntity(entity);  // no model: nothing to move in the tree
    EXPECT_LT(scene.tree.FindCellIndex(&node), 0);
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(VisFileNodeTest, SnapToEntityMovesTheNodeAndUpdateAnimatesTheModelOnce) {
    CVisFileNode node(&scene, PathOf("rigged.drs"), true, CMatMatrix43{});
    TestPlaced entity(1, CMatVector3(400, 0, 500));
    node.SnapToEntity(entity);
    EXPECT_EQ(node.GetWorldTransform().t.x, 400.0f);
    EXPECT_EQ(node.GetModelNode()->GetWorldTransform().t.z, 500.0f);
    // An empty old place shows that the tree entry moved along with the matrix.
    EXPECT_TRUE(NodesNear(0, 0).empty());
    EXPECT_EQ(NodesNear(400, 500), std::vector<CDrwNode*>{&node});

    CTestRecordingDisplay display(0x300, 0x300);
    CDspView* view = display.display->CreateView("Vis", -1, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(node.Update(*view));
    // All bits set is the stamp of a model not yet updated.
    const std::uint64_t stamp = node.GetModelNode()->GetFrameStamp();
    EXPECT_NE(stamp, ~std::uint64_t(0)) << "the animated model was updated";
    EXPECT_TRUE(node.UpdateFrame(*view));  // the scene's walk: the model is not updated twice
    EXPECT_EQ(node.GetModelNode()->GetFrameStamp(), stamp);
    view->Release();
    EXPECT_TRUE(boxes.Requests().empty());
}

}  // namespace

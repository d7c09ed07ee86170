/*
 * Exercises CResMeshCache against chunk-tree files written to a temporary directory, and against
 * the generic shapes it builds without a file. A test writes a .drs file, then asks the shared
 * cache for it by path without the extension. The first question about a name settles the answer
 * for all three shapes, hit or miss, so a file has to be in place before its name is first used.
 * Pointer equality shows whether an answer came from the same cache entry.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "FmtDrsFile.h"
#include "FmtResRecords.h"
#include "ResMeshCache.h"
#include "ResModelList.h"
#include "ResTestStream.h"
#include "TestTempDir.h"

namespace {
class ResMeshCacheTest : public testing::Test {
protected:
    // The instance outlives a single test, so it is dropped before and after each one; otherwise
    // an entry or a remembered miss could answer for another test.
    void SetUp() override { CResMeshCache::DestroyTheInstance(); }
    void TearDown() override { CResMeshCache::DestroyTheInstance(); }

    CResMeshCache& Cache() { return CResMeshCache::GetInstance(); }
    // Mesh names are file names without extension.
    std::string Name(const std::string& mesh) const { return (dir.Path() / mesh).string(); }
    void WriteDrs(const std::string& mesh, const std::vector<FmtCnkTreeNode>& root) const {
        dir.WriteFile(mesh + ".drs", FmtWriteCnkTree(root));
    }
    // One triangle with the same x in all three vertices, so the x of vertex 0 tells which mesh
    // was read.
    static std::string Mesh(float x) {
        return FmtGeoMeshBlob({0, 1, 2}, {{x, 0, 0, 0}, {x, 1, 0, 0}, {x, 0, 1, 0}});
    }
    static std::string Tree() {
        FmtObbNode root;
        return FmtObbTreeBlob(3, {root}, {{0, 1, 2}});
    }
    // A resource with all three shapes and a few other parts around them.
    std::vector<FmtCnkTreeNode> Full() const {
        // The CGeoMesh entry has data of its own with x = 9, while its children carry 1 and 2.
        // Reading the parent instead of a named child would therefore show up as 9.
        return {
            {"CDspMeshFile", "visual mesh bytes", 0, {}},
            {"CGeoMesh", Mesh(9), 0, {{"collisionShape", Mesh(1), 0, {}}, {"placementShape", Mesh(2), 0, {}}}},
            {"CGeoOBBTree", Tree(), 0, {{"collisionShape", Tree(), 0, {}}}},
        };
    }

    TestTempDir dir;
};
}  // namespace

TEST_F(ResMeshCacheTest, ReadsTheThreeShapesOnceAndKeepsThem) {
    WriteDrs("house", Full());
    const CGeoMesh* collision = Cache().GetCollisionShape(Name("house"));
    ASSERT_NE(collision, nullptr);
    EXPECT_EQ(collision->GetVertices()[0].x, 1.0f);
    // The file is read once: gone now, the shapes stay.
    std::filesystem::remove(dir / "house.drs");
    // Neither this shape nor the tree was asked for before the file was removed, so the first
    // question must have loaded them too.
    const CGeoMesh* placement = Cache().GetPlacementShape(Name("house"));
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(placement->GetVertices()[0].x, 2.0f);
    const CGeoOBBTree* tree = Cache().GetCollisionTree(Name("house"));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetNodes().size(), 1u);
    EXPECT_EQ(Cache().GetCollisionShape(Name("house")), collision);
    EXPECT_EQ(&Cache().LoadShapes(Name("house")), &Cache().LoadShapes(Name("house")));
    EXPECT_EQ(Cache().LoadShapes(Name("house")).collisionMesh.get(), collision);
}

TEST_F(ResMeshCacheTest, MissesAreCachedAsNull) {
    EXPECT_EQ(Cache().GetCollisionShape(Name("later")), nullptr);
    WriteDrs("later", Full());  // appears after the first question: not tried again
    EXPECT_EQ(Cache().GetCollisionShape(Name("later")), nullptr);
    // The tree and the placement shape were not asked for earlier: the miss is remembered for the
    // whole name, not per shape.
    EXPECT_EQ(Cache().GetCollisionTree(Name("later")), nullptr);
    EXPECT_EQ(Cache().GetPlacementShape(Name("later")), nullptr);

    EXPECT_EQ(Cache().GetCollisionShape(""), nullptr);
    EXPECT_EQ(Cache().GetCollisionTree(""), nullptr);
    EXPECT_EQ(Cache().GetPlacementShape(""), nullptr);
}

TEST_F(ResMeshCacheTest, EachShapeFailsOnItsOwn) {
    std::string badMesh = Mesh(1);
    badMesh[0] = 2;  // version 2
    std::string badTree = Tree();
    badTree[0] = 0;  // signature
    // The flags say which shapes must load. A parent with std::nullopt still yields its children,
    // and a damaged child costs only its own shape: in the third case the collision mesh survives
    // a bad tree and a placement mesh cut to 20 bytes.
    const struct {
        const char* what;
        std::vector<FmtCnkTreeNode> root;
        bool collision, tree, placement;
    } cases[] = {
        {"no placement", {{"CGeoMesh", std::nullopt, 0, {{"collisionShape", Mesh(1), 0, {}}}}}, true, false, false},
        {"bad collision mesh",
         {{"CGeoMesh", Mesh(0), 0, {{"collisionShape", badMesh, 0, {}}, {"placementShape", Mesh(2), 0, {}}}},
          {"CGeoOBBTree", std::nullopt, 0, {{"collisionShape", Tree(), 0, {}}}}},
         false, true, true},
        {"bad tree, truncated placement",
         {{"CGeoMesh", Mesh(0), 0, {{"collisionShape", Mesh(1), 0, {}}, {"placementShape", Mesh(2).substr(0, 20), 0, {}}}},
          {"CGeoOBBTree", std::nullopt, 0, {{"collisionShape", badTree, 0, {}}}}},
         true, false, false},
        {"folder entries hold no shape",
         {{"CGeoMesh", Mesh(0), 0, {{"collisionShape", std::nullopt, 0, {}}, {"placementShape", Mesh(2), 0, {}}}}},
         false, false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh name (m0, m1, ...), since a reused one would get the answer
        // cached for the case before.
        const std::string mesh = "m" + std::to_string(n++);
        WriteDrs(mesh, c.root);
        EXPECT_EQ(Cache().GetCollisionShape(Name(mesh)) != nullptr, c.collision);
        EXPECT_EQ(Cache().GetCollisionTree(Name(mesh)) != nullptr, c.tree);
        EXPECT_EQ(Cache().GetPlacementShape(Name(mesh)) != nullptr, c.placement);
    }

    dir.WriteFile("empty.drs", "");
    dir.WriteFile("text.drs", "this is no chunk tree at all");
    // The entries are the ones that load elsewhere, so a null here comes from the header and not
    // from the shapes.
    std::string oldVersion = FmtWriteCnkTree(Full(), {0xC57CF11Eu, 2});
    dir.WriteFile("version.drs", oldVersion);
    for (const char* mesh : {"empty", "text", "version"}) {
        SCOPED_TRACE(mesh);
        EXPECT_EQ(Cache().GetCollisionShape(Name(mesh)), nullptr);
        EXPECT_EQ(Cache().GetCollisionTree(Name(mesh)), nullptr);
        EXPECT_EQ(Cache().GetPlacementShape(Name(mesh)), nullptr);
    }
}

TEST_F(ResMeshCacheTest, NamesDifferingInCaseAreSeparateEntries) {
    WriteDrs("tower", Full());
    const CGeoMesh* lower = Cache().GetCollisionShape(Name("tower"));
    ASSERT_NE(lower, nullptr);
    // Holds on either kind of file system: where case matters the file is not found and the result
    // is null, elsewhere the same file is loaded again into a second mesh.
    EXPECT_NE(Cache().GetCollisionShape(Name("TOWER")), lower);
}

TEST_F(ResMeshCacheTest, ModelListsAskForTheirMainModel) {
    WriteDrs("unit", Full());
    FmtBlobWriter w;
    // Only "unit" has a file, so picking "other" or "x" would give null.
    FmtWriteModelList(w, {{0, 2, 0, Name("other"), ""}, {0, 1, 0, Name("unit"), ""}, {0, 1, 0, Name("x"), ""}});
    auto in = ResTestStream(w.Data());
    CResModelList models;
    models.Load(in);
    // Without this check the comparisons below would also pass with null on both sides.
    ASSERT_NE(models.GetCollisionShape(), nullptr);
    EXPECT_EQ(models.GetCollisionShape(), Cache().GetCollisionShape(Name("unit")));
    EXPECT_EQ(models.GetCollisionTree(), Cache().GetCollisionTree(Name("unit")));
    EXPECT_EQ(models.GetPlacementShape(), Cache().GetPlacementShape(Name("unit")));
}

TEST_F(ResMeshCacheTest, GenericShapesAreBuiltOncePerSizeAndHeight) {
    const CGeoMesh* shape = Cache().GetGenericShape(0.2f, 2.0f);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(Cache().GetGenericShape(0.2f, 2.0f), shape);
    // Size and height are written with two decimals and no separator: 0.2 and 2.0 become "0.20"
    // and "2.00".
    EXPECT_EQ(Cache().GetCollisionShape("Generic_0.202.00"), shape);  // its key in the cache
    const CGeoMesh* taller = Cache().GetGenericShape(0.2f, 2.5f);
    EXPECT_NE(taller, shape);
    EXPECT_EQ(Cache().GetCollisionShape("Generic_0.202.50"), taller);

    // Half of the size 0.2: the box spans -0.1 to 0.1 in x and z, and 0 to the height in y.
    const float h = 0.1f;
    // The upper four corners come first, then the lower four in the same order, so vertex i + 4
    // lies below vertex i.
    const std::vector<CGeoMesh::SVertex> vertices = {{-h, 2, -h, 0}, {h, 2, -h, 0}, {h, 2, h, 0}, {-h, 2, h, 0},
                                                     {-h, 0, -h, 0}, {h, 0, -h, 0}, {h, 0, h, 0}, {-h, 0, h, 0}};
    EXPECT_EQ(shape->GetVertices(), vertices);
    // 24 indices make 8 triangles, two for each of the four sides; the box has no top or bottom.
    EXPECT_EQ(shape->GetIndices(),
              (std::vector<uint16_t>{0, 4, 1, 1, 4, 5, 1, 2, 5, 5, 2, 6, 2, 7, 6, 3, 7, 2, 3, 4, 7, 0, 4, 3}));
    // A generic entry holds a collision mesh only.
    EXPECT_EQ(Cache().GetCollisionTree("Generic_0.202.00"), nullptr);
    EXPECT_EQ(Cache().GetPlacementShape("Generic_0.202.00"), nullptr);
}

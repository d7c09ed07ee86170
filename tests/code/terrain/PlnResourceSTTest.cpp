/*
 * Checks how a tree resource drives the kit and what it builds from it: meshes, texture titles,
 * collision picks and error boxes, and how the manager shares such trees. The kit double writes
 * its calls to a log and can falsify parts of its answers, both through one edits object that the
 * fixture owns and the tests change. Edits and description have to be set before loading, because
 * the resource reads the kit while it is constructed. Checks of mesh contents use a second kit
 * tree with the same bytes and seed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BaseStreamException.h"
#include "DspShaderTestKit.h"
#include "FmtTreeKitFile.h"
#include "GeoShapeIntersect.h"
#include "PlnMainST.h"
#include "PlnResourceST.h"
#include "PlnWindST.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"

// Trees over the tree kit: the real kit behind a double that logs the calls and can take parts away.
namespace {

// Shared by the kit double and all its trees: the log is written by them, the other fields are set
// by a test. The optional values tell "leave alone" from an edit to 0, and a leaf level of -1
// empties none.
struct STreeKitEdits {
    std::vector<std::string> log;
    std::optional<std::uint32_t> branchVertices, frondVertices;
    bool noFrondStrip = false;
    std::int32_t emptyLeafLevel = -1;
    struct SObject {
        std::int32_t type;
        float p[3], d[3];
    };
    // When set, this list replaces the kit's collision objects completely, and an empty list means
    // a tree without any.
    std::optional<std::vector<SObject>> collision;
};

// Logs the calls that set up or free the tree and passes the rest on silently. MakeInstance
// returns the inner tree's own instance, so nothing done to an instance is logged or edited.
class CLoggingTreeKitTree : public ITreeKitTree {
public:
    CLoggingTreeKitTree(std::unique_ptr<ITreeKitTree> inner, STreeKitEdits& edits)
        : m_Inner(std::move(inner)), m_Edits(edits) {}
    bool LoadTree(const uint8_t* data, uint32_t size) override {
        Log("LoadTree");
        return m_Inner->LoadTree(data, size);
    }
    // The six lighting and wind setters are logged but not passed on; the inner tree keeps its own
    // settings.
    void SetBranchLightingMethod(int m) override { Log("SetBranchLightingMethod " + std::to_string(m)); }
    void SetLeafLightingMethod(int m) override { Log("SetLeafLightingMethod " + std::to_string(m)); }
    void SetFrondLightingMethod(int m) override { Log("SetFrondLightingMethod " + std::to_string(m)); }
    void SetBranchWindMethod(int m) override { Log("SetBranchWindMethod " + std::to_string(m)); }
    void SetLeafWindMethod(int m) override { Log("SetLeafWindMethod " + std::to_string(m)); }
    void SetFrondWindMethod(int m) override { Log("SetFrondWindMethod " + std::to_string(m)); }
    void SetNumLeafRockingGroups(int g) override {
        Log("SetNumLeafRockingGroups " + std::to_string(g));
        m_Inner->SetNumLeafRockingGroups(g);
    }
    void SetTreeSize(float size, float variance) override {
        // std::to_string writes floats with six decimals, so 12.5 appears in the log as 12.500000.
        // The expected strings depend on that form.
        Log("SetTreeSize " + std::to_string(size) + " " + std::to_string(variance));
        m_Inner->SetTreeSize(size, variance);
    }
    bool Compute(const void* reserved, uint32_t seed, int composite) override {
        Log("Compute " + std::to_string(seed) + " " + std::to_string(composite));
        return m_Inner->Compute(reserved, seed, composite);
    }
    void GetBoundingBox(float box[6]) const override { m_Inner->GetBoundingBox(box); }
    void GetTextures(STreeKitTextures& t) const override { m_Inner->GetTextures(t); }
    void SetLodLimits(float n, float f) override {
        Log("SetLodLimits " + std::to_string(n) + " " + std::to_string(f));
        m_Inner->SetLodLimits(n, f);
    }
    void SetLodLevel(float lod) override {
        Log("SetLodLevel " + std::to_string(lod));
        m_Inner->SetLodLevel(lod);
    }
    int32_t GetBranchLodLevelCount() const override { return m_Inner->GetBranchLodLevelCount(); }
    int32_t GetFrondLodLevelCount() const override { return m_Inner->GetFrondLodLevelCount(); }
    int32_t GetLeafLodLevelCount() const override { return m_Inner->GetLeafLodLevelCount(); }
    void GetGeometry(STreeKitGeometry& g, uint32_t mask, int32_t b, int32_t f, int32_t l) override {
        // Requests for single parts are left out of the log, so only the one request for
        // everything has a place in the expected order.
        if (mask == TREEKIT_ALL) Log("GetGeometry 15");
        // The inner kit fills the structure first and the edits overwrite it afterwards; the other
        // way round they would be lost. Just the counts change, while the arrays keep the kit's
        // data.
        m_Inner->GetGeometry(g, mask, b, f, l);
        if (m_Edits.branchVertices && (mask & TREEKIT_BRANCHES))
            g.branches.vertexCount = *m_Edits.branchVertices;
        if (m_Edits.frondVertices && (mask & TREEKIT_FRONDS)) g.fronds.vertexCount = *m_Edits.frondVertices;
        if (m_Edits.noFrondStrip && (mask & TREEKIT_FRONDS)) g.fronds.stripCount = g.fronds.stripLength = 0;
        // The check for l >= 0 is needed because -1 stands both for "no edit" and for a request
        // without a fixed level; without it these would match. A request for one level puts its
        // leaves in slot 0.
        if ((mask & TREEKIT_LEAVES) && l >= 0 && l == m_Edits.emptyLeafLevel) g.leaves[0].leafCount = 0;
    }
    void DeleteBranchGeometry() override {
        Log("DeleteBranchGeometry");
        m_Inner->DeleteBranchGeometry();
    }
    void DeleteFrondGeometry() override {
        Log("DeleteFrondGeometry");
        m_Inner->DeleteFrondGeometry();
    }
    void DeleteTransientData() override {
        Log("DeleteTransientData");
        m_Inner->DeleteTransientData();
    }
    const float* GetLeafBillboardTable(uint32_t& size) override {
        return m_Inner->GetLeafBillboardTable(size);
    }
    const float* GetLeafLodSizeAdjustments() const override { return m_Inner->GetLeafLodSizeAdjustments(); }
    int32_t GetCollisionObjectCount() const override {
        return m_Edits.collision ? int32_t(m_Edits.collision->size()) : m_Inner->GetCollisionObjectCount();
    }
    void GetCollisionObject(int32_t i, int32_t& type, float p[3], float d[3]) const override {
        // Without an edit the inner kit answers. Otherwise i indexes the test's list, whose size
        // GetCollisionObjectCount reports, so both methods have to agree on which list is used.
        if (!m_Edits.collision) return m_Inner->GetCollisionObject(i, type, p, d);
        const STreeKitEdits::SObject& o = (*m_Edits.collision)[std::size_t(i)];
        type = o.type;
        for (int k = 0; k < 3; ++k) p[k] = o.p[k], d[k] = o.d[k];
    }
    void SetTreePosition(float x, float y, float z) override {
        Log("SetTreePosition " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
        m_Inner->SetTreePosition(x, y, z);
    }
    const float* GetTreePosition() const override { return m_Inner->GetTreePosition(); }
    std::unique_ptr<ITreeKitTree> MakeInstance() override { return m_Inner->MakeInstance(); }
    bool IsInstance() const override { return m_Inner->IsInstance(); }
    STreeKitLod ComputeLodLevel() override { return m_Inner->ComputeLodLevel(); }

private:
    void Log(const std::string& call) const { m_Edits.log.push_back(call); }
    std::unique_ptr<ITreeKitTree> m_Inner;
    STreeKitEdits& m_Edits;
};

// Gives every tree it creates the same edits object, so kit calls and tree calls end up in one log
// in the order they were made.
class CLoggingTreeKit : public ITreeKit {
public:
    explicit CLoggingTreeKit(STreeKitEdits& edits) : m_Inner(CreateTreeKit()), m_Edits(edits) {}
    std::unique_ptr<ITreeKitTree> CreateTree() override {
        return std::make_unique<CLoggingTreeKitTree>(m_Inner->CreateTree(), m_Edits);
    }
    void SetTextureFlip(bool flip) override {
        m_Edits.log.push_back("SetTextureFlip " + std::to_string(flip));
        m_Inner->SetTextureFlip(flip);
    }
    void SetDropToBillboard(bool drop) override {
        m_Edits.log.push_back("SetDropToBillboard " + std::to_string(drop));
        m_Inner->SetDropToBillboard(drop);
    }
    void SetCamera(const float position[3], const float direction[3]) override {
        // Only the direction is logged, so a test sees where the camera looks but not where it
        // stands.
        m_Edits.log.push_back("SetCamera " + std::to_string(direction[0]) + " " +
                              std::to_string(direction[1]) + " " + std::to_string(direction[2]));
        m_Inner->SetCamera(position, direction);
    }
    const std::string& GetCurrentError() const override { return m_Inner->GetCurrentError(); }

private:
    std::unique_ptr<ITreeKit> m_Inner;
    STreeKitEdits& m_Edits;
};

// A plain class rather than a googletest fixture, so a test can build a fresh one for each row of
// its table, or one without a display. Since main is declared last it is destroyed first, while
// the display and the edits that its kit refers to still exist.
class CTreeResourceFixture {
public:
    explicit CTreeResourceFixture(bool withDisplay = true) {
        // Made before the manager, which locks a list while it is constructed and reports an error
        // box if there is no display.
        if (withDisplay) display = std::make_unique<CTestRecordingDisplay>(0x200, 0x200);
        main = std::make_unique<CPlnMainST>(std::make_unique<CLoggingTreeKit>(edits));
        tree.branchTexture = "bark/Pine_Bark.dds";
        tree.compositeTexture = "x/Pine_Comp.TGA";
        tree.fronds = 4;
        tree.leaves = {40, 20, 10};
    }
    std::string Write(const std::string& name, const std::string& bytes) const {
        dir.WriteFile(name, bytes);
        return (dir.Path() / name).string();
    }
    std::string WriteTree(const std::string& name = "pine.spt") const {
        return Write(name, FmtWriteTreeKitFile(tree));
    }
    std::unique_ptr<CPlnResourceST> Load(float size = 0.0f) {
        // Builds the resource directly instead of through the manager's LoadTree, so nothing is
        // shared and the caller owns and ends it. The seed is always 7, which a reference tree has
        // to repeat. A size of 0 means that the size in the file is kept.
        return std::make_unique<CPlnResourceST>(*main, main->GetKit(), WriteTree(), 7, size);
    }

    std::unique_ptr<CTestRecordingDisplay> display;
    TestMessageBoxRecorder boxes;
    STreeKitEdits edits;
    TestTempDir dir;
    FmtTreeKitTree tree;
    std::unique_ptr<CPlnMainST> main;
};

template <typename Vertex>
std::vector<Vertex> ReadTreeVertices(CDspMesh& mesh) {
    Vertex* data = nullptr;
    CDspVertices* list = mesh.GetVertices(0);
    // A failed lock gives an empty result. The vertices are copied out before Unlock, because the
    // pointer is meant for use only while the lock is held. Vertex has to be the layout the mesh
    // was made with, as nothing here checks the stride.
    if (!list->LockAll(data)) return {};
    std::vector<Vertex> out(data, data + list->GetCount());
    list->Unlock();
    return out;
}

}  // namespace

// The expected log is joined from a part before the optional size call and a part after it. The
// size has to reach the kit before Compute, and the branch and frond geometry is deleted only
// after it has been fetched.
TEST(PlnResourceST, KitCallsInOrderAndTheSizeOnlyWhenAsked) {
    const std::vector<std::string> before = {"SetTextureFlip 1",          "LoadTree",
                                             "SetBranchLightingMethod 0", "SetLeafLightingMethod 0",
                                             "SetFrondLightingMethod 0",  "SetBranchWindMethod 0",
                                             "SetLeafWindMethod 0",       "SetFrondWindMethod 0",
                                             "SetNumLeafRockingGroups 1"};
    const std::vector<std::string> after = {
        "Compute 7 1",          "SetDropToBillboard 0", "SetLodLimits 10.000000 25.000000",
        "SetLodLevel 1.000000", "GetGeometry 15",       "SetTreePosition 0.000000 0.000000 0.000000",
        "DeleteBranchGeometry", "DeleteFrondGeometry"};
    for (const float size : {0.0f, 12.5f}) {
        CTreeResourceFixture f;
        // Destroying the tree at once adds the last entry, DeleteTransientData, to the same log.
        f.Load(size).reset();
        std::vector<std::string> expected = before;
        if (size != 0.0f) expected.push_back("SetTreeSize 12.500000 0.000000");
        expected.insert(expected.end(), after.begin(), after.end());
        expected.push_back("DeleteTransientData");
        EXPECT_EQ(f.edits.log, expected) << "size " << size;
        EXPECT_TRUE(f.boxes.Requests().empty());
    }
}

// A title is the file name without directory and extension, in lower case: "x/Pine_Bark.dds"
// becomes "pine_bark".
TEST(PlnResourceST, TextureTitlesAreLowerCaseFileTitles) {
    struct Row {
        const char* branch;
        const char* composite;
        std::optional<std::string> shadow;
        const char* branchTitle;
        const char* compositeTitle;
        const char* shadowTitle;
    } rows[] = {
        {"x/Pine_Bark.dds", "Leaves/Oak_Comp.TGA", std::nullopt, "pine_bark", "oak_comp", ""},
        {"", "c.dds", std::string("dir/Shade.dds"), "", "c", "shade"},
        {"b.dds", "", std::string("Blank"), "b", "", "blank"},  // only the exact title is ignored
        {"b.dds", "c", std::string("maps/blank.dds"), "b", "c", ""},
    };
    for (const Row& row : rows) {
        CTreeResourceFixture f;
        f.tree.branchTexture = row.branch;
        f.tree.compositeTexture = row.composite;
        f.tree.shadow = row.shadow.has_value();
        f.tree.shadowTexture = row.shadow.value_or("");
        auto tree = f.Load();
        EXPECT_EQ(tree->GetBranchTitle(), row.branchTitle);
        EXPECT_EQ(tree->GetCompositeTitle(), row.compositeTitle);
        EXPECT_EQ(tree->GetShadowTitle(), row.shadowTitle);
        // The branch material has a second texture exactly when a shadow title is left, so an
        // ignored title also means no texture.
        EXPECT_EQ(tree->GetBranchMaterial()->GetSecondTexture() != nullptr, *row.shadowTitle != 0)
            << row.branch;
    }
}

TEST(PlnResourceST, MeshesCarryTheKitGeometry) {
    CTreeResourceFixture f;
    auto tree = f.Load();
    // The tree deleted its kit's branch and frond geometry: a second kit tree of the same bytes and seed.
    const std::string bytes = FmtWriteTreeKitFile(f.tree);
    std::unique_ptr<ITreeKitTree> reference = f.main->GetKit().CreateTree();
    ASSERT_TRUE(reference->LoadTree(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                    std::uint32_t(bytes.size())));
    // Seed 7 is the one Load uses. Another seed could give a different tree and make the
    // comparisons meaningless.
    ASSERT_TRUE(reference->Compute(nullptr, 7, 1));
    reference->SetLodLevel(1.0f);
    ITreeKitTree& kit = *reference;
    STreeKitGeometry g;

    // Branches: every level's strip length, level 0's strip as the list.
    ASSERT_NE(tree->GetBranchMesh(), nullptr);
    const std::vector<std::uint16_t>& counts = tree->GetBranchIndexCounts();
    ASSERT_EQ(counts.size(), 3u);
    // A coarser level has a shorter strip. The list itself holds level 0, and the counts tell how
    // much each level uses.
    EXPECT_GT(counts[0], counts[2]);
    EXPECT_EQ(tree->GetBranchMesh()->GetIndexCount(), counts[0]);
    EXPECT_EQ(tree->GetBranchMesh()->GetPrimitiveKind(), std::uint32_t(DSP_PRIM_TRIANGLESTRIP));

    ASSERT_NE(tree->GetFrondMesh(), nullptr);
    ASSERT_EQ(tree->GetFrondIndexCounts().size(), 3u);
    EXPECT_EQ(tree->GetFrondMesh()->GetIndexCount(), tree->GetFrondIndexCounts()[0]);
    kit.GetGeometry(g, TREEKIT_FRONDS, -1, 0, -1);
    const std::vector<SPlnFrondVertex> fronds = ReadTreeVertices<SPlnFrondVertex>(*tree->GetFrondMesh());
    ASSERT_EQ(fronds.size(), g.fronds.vertexCount);
    for (std::uint32_t i = 0; i < fronds.size(); ++i) {
        // The kit's normal (x, y, z) is stored as (-x, -z, y): (1, 2, 3) becomes (-1, -3, 2).
        // Signs and places change but nothing is rounded, so exact comparison works.
        const float* n = g.fronds.normals + 3 * i;
        EXPECT_EQ(fronds[i].normal[0], -n[0]);
        EXPECT_EQ(fronds[i].normal[1], -n[2]);
        EXPECT_EQ(fronds[i].normal[2], n[1]);
        EXPECT_EQ(fronds[i].wind[0], g.fronds.windMatrixValues[i]);
        // Weights come from the kit in the range up to 255 and are stored as fractions: 51 becomes
        // 0.2. The division may round, hence the looser comparison.
        EXPECT_FLOAT_EQ(fronds[i].wind[1], g.fronds.windWeights[i] / 255.0f);
    }

    // Leaves: six vertices per leaf, corners 0 1 2 0 2 3, the card triple.
    ASSERT_EQ(tree->GetLeafLodCount(), 3u);
    const float* sizes = kit.GetLeafLodSizeAdjustments();
    for (std::uint32_t level = 0; level < 3; ++level) {
        kit.GetGeometry(g, TREEKIT_LEAVES, -1, -1, std::int32_t(level));
        const STreeKitLeaves& l = g.leaves[0];
        CDspMesh* mesh = tree->GetLeafMesh(level);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetVertexCount(), 6 * l.leafCount);
        // A leaf mesh repeats its corners instead of indexing them, and its index count holds the
        // number of triangles. Level 0 with 40 leaves has 240 vertices and a count of 80.
        EXPECT_EQ(mesh->GetIndexCount(), 2 * l.leafCount);
        const std::vector<SPlnLeafVertex> v = ReadTreeVertices<SPlnLeafVertex>(*mesh);
        // The last leaf is checked because a wrong stride or offset adds up over the leaves and
        // shows most clearly there.
        const std::uint32_t leaf = l.leafCount - 1, cluster = l.clusterIndices[leaf];
        const std::uint32_t corners[6] = {0, 1, 2, 0, 2, 3};
        for (std::uint32_t k = 0; k < 6; ++k) {
            const SPlnLeafVertex& x = v[6 * leaf + k];
            EXPECT_EQ(x.position[1], l.centres[3 * leaf + 1]);
            EXPECT_EQ(x.texCoord[0], l.texCoords[8 * leaf + 2 * corners[k]]);
            EXPECT_EQ(x.texCoord[1], l.texCoords[8 * leaf + 2 * corners[k] + 1]);
            // The first card value addresses one corner of a cluster in a table with four corners
            // per cluster. Cluster 5 with corner 2 gives 22, and its third value, 5 & 3, is 1.
            EXPECT_EQ(x.card[0], float(cluster * 4 + corners[k]));
            EXPECT_EQ(x.card[1], sizes[level]);
            EXPECT_EQ(x.card[2], float(cluster & 3));
            EXPECT_FLOAT_EQ(x.wind[1], l.windWeights[leaf] / 255.0f);
        }
    }
    float box[6];
    kit.GetBoundingBox(box);
    // The kit's box lists the three minimum values and then the three maximum ones, so index 4 is
    // the largest y.
    EXPECT_EQ(tree->GetBoundingBox().max.y, box[4]);
}

TEST(PlnResourceST, PartsTheKitDoesNotGiveAreLeftOut) {
    struct Row {
        const char* what;
        void (*edit)(STreeKitEdits&);
        bool branch, frond, leaf1;
    } rows[] = {
        {"no branch vertices", [](STreeKitEdits& e) { e.branchVertices = 0u; }, false, true, true},
        {"one frond vertex", [](STreeKitEdits& e) { e.frondVertices = 1u; }, true, false, true},
        {"an empty leaf level", [](STreeKitEdits& e) { e.emptyLeafLevel = 1; }, true, true, false},
        // Without a strip the frond list is not made (no list of 0 indices whose lock would fail).
        {"no frond strip", [](STreeKitEdits& e) { e.noFrondStrip = true; }, true, true, true},
    };
    for (const Row& row : rows) {
        CTreeResourceFixture f;
        // The edit has to come before Load, since the meshes are built during construction.
        row.edit(f.edits);
        auto tree = f.Load();
        EXPECT_EQ(tree->GetBranchMesh() != nullptr, row.branch) << row.what;
        EXPECT_EQ(tree->GetFrondMesh() != nullptr, row.frond) << row.what;
        // An empty level leaves a null mesh in its own place. The levels after it are not moved
        // down, so a level number stays a valid index.
        EXPECT_EQ(tree->GetLeafMesh(1) != nullptr, row.leaf1) << row.what;
        EXPECT_NE(tree->GetLeafMesh(0), nullptr) << row.what;
        // The text after << is evaluated only when the check fails, so at(0) is not reached with
        // an empty list.
        EXPECT_TRUE(f.boxes.Requests().empty()) << row.what << ": " << f.boxes.Requests().at(0).text;
    }
}

TEST(PlnResourceST, KitFailuresAreReportedAndConstructionGoesOn) {
    CTreeResourceFixture f;
    // The file opens but its leaf value is not a number, so it is the kit that rejects it. The
    // missing file at the end of this test is a different case and throws.
    const std::string path = f.Write("bad.spt", "KTREE 1\nleaves = x\n");
    auto tree = std::make_unique<CPlnResourceST>(*f.main, f.main->GetKit(), path, 1, 0.0f);
    ASSERT_EQ(f.boxes.Requests().size(), 2u);
    EXPECT_NE(f.boxes.Requests()[0].text.find("PlnResourceST\n[45]"), std::string::npos);
    EXPECT_NE(f.boxes.Requests()[0].text.find("Failed to load Tree data from tree kit file!"),
              std::string::npos);
    // Construction goes on to Compute after the failed load, which gives the second box. The text
    // in square brackets after "cannot compute tree" is the kit's own reason.
    EXPECT_NE(f.boxes.Requests()[1].text.find("PlnResourceST\n[68]"), std::string::npos);
    EXPECT_NE(f.boxes.Requests()[1].text.find("Fatal Error, cannot compute tree [no tree loaded]"),
              std::string::npos)
        << f.boxes.Requests()[1].text;
    EXPECT_EQ(tree->GetBranchMesh(), nullptr);
    EXPECT_EQ(tree->GetFrondMesh(), nullptr);
    // A tree that was not computed hands out no instance, so callers have to be ready for null.
    EXPECT_EQ(tree->CreateInstance({}), nullptr);

    EXPECT_THROW(CPlnResourceST(*f.main, f.main->GetKit(), (f.dir.Path() / "none.spt").string(), 1, 0.0f),
                 CFsException);
}

TEST(PlnResourceST, LockFailuresReportTheirLines) {
    CTreeResourceFixture f(false);  // no display: no list can be locked
    // The manager's own lock fails first. That box is checked and cleared so that only those of
    // the tree are collected below.
    ASSERT_EQ(f.boxes.Requests().size(), 1u);
    EXPECT_NE(f.boxes.Requests()[0].text.find(".\\PlnMain\n[24]"), std::string::npos);
    f.boxes.Clear();
    // Level 1 is empty and makes no mesh, so it has nothing to lock. That is why 406, the number
    // of the leaf lock, is expected twice for three levels.
    f.tree.leaves = {3, 0, 2};
    auto tree = f.Load();
    std::vector<std::string> lines;
    for (const auto& box : f.boxes.Requests()) {
        const auto at = box.text.find(".\\treekit\\PlnResourceST\n[");
        ASSERT_NE(at, std::string::npos) << box.text;
        // The searched text is 25 characters long, counting each backslash and the line break as
        // one, and the three digits follow it. All six numbers appear, so one failed lock does not
        // stop the later ones.
        lines.push_back(box.text.substr(at + 25, 3));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"224", "281", "307", "367", "406", "406"}));
}

TEST(PlnResourceST, RayPicksTheFirstCollisionObjectThatIsHit) {
    CTreeResourceFixture f;
    // List order matters here: the first object hit is the answer, not the nearest one. The
    // unknown kind comes first and is large enough to enclose every ray's start, so treating it as
    // a box or sphere would change the results.
    f.edits.collision = std::vector<STreeKitEdits::SObject>{
        {7, {0, 0, 0}, {100, 100, 100}},  // unknown kind: skipped
        {0, {0, 5, 0}, {-1, 0, 0}},       // sphere of radius |d.x|
        {1, {3, 0, 0}, {0.5f, 4, 99}},    // upright box: x and z by d.x, y by d.y / 2
        {2, {-3, 0, 0}, {-1, 2, 1}},      // box, minimum and maximum per axis
    };
    auto tree = f.Load();
    struct Row {
        CGeoRay ray;
        float t;  // −1: miss
    } rows[] = {
        {{{0, 10, 0}, {0, -10, 0}}, 0.4f},
        {{{-10, 0, 0}, {20, 0, 0}}, 0.625f},  // passes the box first, but the upright box comes first
        {{{-3, 10, 0.4f}, {0, -20, 0}}, 0.45f},
        {{{3, 10, 0.4f}, {0, -20, 0}}, 0.4f},
        {{{0, 10, 10}, {0, -10, 0}}, -1.0f},
    };
    for (const Row& row : rows) {
        const CGeoRayHit hit = tree->IntersectRay(row.ray);
        if (row.t < 0) {
            // A miss leaves both parts of the fraction at 0, so a caller has to test hit before
            // dividing.
            EXPECT_EQ(hit.hit, 0);
            EXPECT_EQ(hit.numerator, 0.0f);
            EXPECT_EQ(hit.denominator, 0.0f);
        } else {
            ASSERT_EQ(hit.hit, 1);
            EXPECT_NEAR(hit.numerator / hit.denominator, row.t, 1e-5f);
        }
    }
}

TEST(PlnMainST, TreesAreSharedByNameAndCounted) {
    CTreeResourceFixture f;
    // The constructor registers the manager as the one instance and the destructor clears it
    // again, as the end of this test checks.
    EXPECT_EQ(CPlnMainST::GetInstance(), f.main.get());
    const std::string pine = f.WriteTree("pine.spt"), oak = f.WriteTree("oak.spt");
    CPlnResource* a = f.main->LoadTree(pine, 1);
    // The name alone decides: a tree already loaded is returned as it is, the new seed 99 is
    // ignored, and the use count goes up to two.
    EXPECT_EQ(f.main->LoadTree(pine, 99), a);
    CPlnResource* b = f.main->LoadTree(oak, 1);
    EXPECT_NE(a, b);
    // The first release gives back one of two uses, so the tree stays. Releasing null changes
    // nothing, and the next release of a destroys the tree, after which the pointer may not be
    // used.
    f.main->ReleaseTree(a);
    EXPECT_EQ(f.main->GetTreeCount(), 2u);
    f.main->ReleaseTree(nullptr);
    f.edits.log.clear();
    f.main->ReleaseTree(a);
    EXPECT_EQ(f.main->GetTreeCount(), 1u);
    EXPECT_EQ(f.edits.log, std::vector<std::string>{"DeleteTransientData"});

    // The camera goes to the kit looking along x, then every tree takes its leaf table.
    f.edits.log.clear();
    f.main->PrepareBillboards({1.0f, 2.0f, 3.0f});
    EXPECT_EQ(f.edits.log, std::vector<std::string>{"SetCamera 1.000000 0.000000 0.000000"});
    // The update of the leaf tables goes straight from the kit to each tree's leaf material and
    // leaves no entry in the log.
    EXPECT_GT(static_cast<CPlnResourceST*>(b)->GetLeafMaterial()->GetLeafTableCount(), 0u);

    std::uint32_t words[CPlnWindST::kParameterWords] = {};
    // Word 0 sets the number of wind matrices and word 28 the number of leaf matrices.
    words[0] = 2;
    words[28] = 3;
    const std::unique_ptr<CPlnWind> wind = f.main->CreateWind(words);
    EXPECT_EQ(wind->GetMatrixCount(), 2u);
    EXPECT_EQ(wind->GetLeafMatrixCount(), 3u);
    f.main.reset();
    EXPECT_EQ(CPlnMainST::GetInstance(), nullptr);
}

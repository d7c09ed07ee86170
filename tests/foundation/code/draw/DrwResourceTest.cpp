/*
 * Builds small display resource files in memory, writes them to a temporary directory and loads
 * them through CDrwResource directly or through CDrwResourcePool. The builder functions give each
 * part a size or count of its own, so a test can tell which of several candidates was kept by
 * looking at a box or a vertex count. The recording display has to exist before a resource is
 * loaded, because its vertex shader version takes part in choosing the detail level. Problems come
 * back in two ways: as critical-error message boxes, which Reports() collects and clears, or as
 * stream exceptions carrying a code.
 */
#include <gtest/gtest.h>

#include "BaseStreamException.h"
#include "DrwResource.h"
#include "DrwResourcePool.h"
#include "DspBaseTextures.h"
#include "DspJointMap.h"
#include "DspMeshFile.h"
#include "DspShaderTestKit.h"
#include "FmtDrsFile.h"
#include "FmtMaterialRecord.h"
#include "GdLocatorList.h"
#include "GeoMesh.h"
#include "GeoOBBTree.h"
#include "SkSkeleton.h"
#include "SkSkinInfo.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"

// Display resources read from files of both forms over the recording display, and the pool that shares them.
namespace {

// A mesh file told apart by its box: -size..size around (0, 0, centreZ).
std::string MeshFile(float size, float centreZ = 0.0f) {
    // For example, size 2 with centreZ 1 gives the box (-2, -2, -1) to (2, 2, 3). The x extent
    // does not depend on centreZ, so tests can compare max.x with the size alone.
    FmtMaterialRecord material;
    material.typeCode = 0xF8F0;  // single colour
    FmtMeshFile file;
    file.box = {-size, -size, centreZ - size, size, size, centreZ + size};
    file.pairs = {{FmtStaticMesh{}, FmtWriteMaterialRecord(material)}};
    return FmtMeshFileBlob(file);
}

// A geometry mesh told apart by its vertex count.
std::string Geometry(size_t vertices, uint32_t version = 1) {
    // The vertices are identical and there are no indices, so the count is the one thing that
    // tells two meshes apart. A version of 2 makes the reader report the mesh instead of filling
    // it.
    return FmtGeoMeshBlob({}, std::vector<FmtMeshVertex>(vertices, FmtMeshVertex{1, 2, 3, 0}), version);
}

// Joint 1 links to joint 0, and -1 marks a joint without a link. A link has to name an existing
// joint; the tests for damaged data break exactly this rule.
std::string Skeleton() {
    FmtSkeleton s;
    s.joints = {FmtSkeletonJoint{-1, 0}, FmtSkeletonJoint{0, 1}};
    s.records = {{"root", 0, {}}, {"hand", 1, {}}};
    return FmtSkeletonBlob(s);
}

// The transform is nine rotation values, here the identity, followed by the position. Only the
// second locator gets a position and the type, so an offset of (0, 0, 0) means that no anchor was
// measured.
std::string Locators(float x, float y, float z, uint32_t type = 0x10000) {
    FmtLocator plain, anchor;
    anchor.transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z};
    anchor.type = type;
    return FmtLocatorListBlob(2, {plain, anchor});
}

// With firstChild 1 the root points at the second of the two nodes. Both variants hold two nodes,
// which is the count the geometry test expects.
std::string Tree(uint16_t firstChild = 0) {
    FmtObbNode root;
    root.firstChild = firstChild;
    return FmtObbTreeBlob(3, {root, FmtObbNode{}}, {{0, 1, 2}});
}

// Passing std::nullopt makes an entry that has no data at all, which ends a run of oriented-box
// trees. The detail level of an entry travels in flags.
FmtCnkTreeNode Entry(const std::string& name, std::optional<std::string> data, uint32_t flags = 0,
                     std::vector<FmtCnkTreeNode> children = {}) {
    return FmtCnkTreeNode{name, std::move(data), flags, std::move(children)};
}

// One model in both forms.
std::vector<FmtTaggedChunk> TaggedModel() {
    // The values have to stay equal to those in ChunkTreeModel(), because one set of expectations
    // is applied to both files.
    return {{"hsem", MeshFile(2, 1)},         {"nioj", FmtJointMapBlob({{0, 1}})}, {"leks", Skeleton()},
            {"niks", FmtSkinInfoBlob({{}, {}})}, {"moeg", Geometry(4)},          {"acol", Locators(3, 4, 5)}};
}
// The order matters to the damage test, which replaces the skeleton at position 2, the geometry at
// 4 and the oriented-box tree at 5. A new part belongs at the end.
std::vector<FmtCnkTreeNode> ChunkTreeModel() {
    return {Entry("CDspMeshFile", MeshFile(2, 1)),    Entry("CDspJointMap", FmtJointMapBlob({{0, 1}})),
            Entry("CSkSkeleton", Skeleton()),         Entry("CSkSkinInfo", FmtSkinInfoBlob({{}, {}})),
            Entry("CGeoMesh", Geometry(4)),           Entry("CGeoOBBTree", Tree()),
            Entry("CGdLocatorList", Locators(3, 4, 5))};
}

// The index has to be below GetGeometryCount(): past the end the resource returns null, and this
// would dereference it.
size_t Vertices(const CDrwResource& r, uint32_t index) { return r.GetGeometryMesh(index)->GetVertices().size(); }

// Holds the environment a load needs. The display sits behind a pointer so that a test can
// exchange it for one with other shader versions.
class DrwResourceTest : public testing::Test {
protected:
    // Returns the full path to hand to the loader. Some loops pass the same name on each turn, so
    // a call has to replace the bytes written before.
    std::string Write(const std::string& name, const std::string& bytes) {
        dir.WriteFile(name, bytes);
        return (dir / name).string();
    }
    // The messages of the critical-error reports so far, then forgets them.
    std::vector<std::string> Reports() {
        std::vector<std::string> out;
        for (const os::MessageBoxRequest& r : boxes.Requests()) {
            const size_t at = r.text.find("Message: ");
            // "Message: " is nine characters long, so the text proper starts at at + 9. A report
            // without that marker is kept whole, which makes an unexpected box show up in the
            // comparison.
            out.push_back(at == std::string::npos ? r.text : r.text.substr(at + 9));
        }
        // Clearing here lets a loop compare exact lists: each call returns just the reports made
        // since the previous one.
        boxes.Clear();
        return out;
    }
    // Joins three bytes, lowest first, which is enough for offsets below 16 MiB. The casts to
    // uint8_t keep a byte of 0x80 or more from being sign-extended and spoiling the upper bits.
    static size_t DirectoryOffset(const std::string& tree) {
        return uint8_t(tree[8]) | uint8_t(tree[9]) << 8 | uint8_t(tree[10]) << 16;
    }
    // The chunk-tree bytes with the u32 at byte `field` of directory entry `entry` replaced.
    static std::string PatchEntry(std::string bytes, uint32_t entry, uint32_t field, uint32_t value) {
        // Directory entries are 32 bytes long, so field 8 of entry 1 lies 40 bytes after the start
        // of the directory.
        const size_t at = DirectoryOffset(bytes) + 32 * entry + field;
        for (int i = 0; i < 4; ++i) bytes[at + i] = char((value >> (8 * i)) & 0xFF);
        return bytes;
    }

    // The first argument is the vertex shader version. With 0x300 and resource flags of 0 the
    // detail level comes out as 2.
    std::unique_ptr<CTestRecordingDisplay> display = std::make_unique<CTestRecordingDisplay>(0x300, 0x300);
    TestTempDir dir;
    TestMessageBoxRecorder boxes;
};

}  // namespace

// Loads the same parts from both containers and holds them to the same expectations; the two forms
// may differ only in the locator offset and the oriented-box trees.
TEST_F(DrwResourceTest, BothFormsOfOneModelReadAlike) {
    const std::string tagged = Write("models/tagged.drs", FmtWriteTaggedDrs(TaggedModel()));
    const std::string tree = Write("models/tree.drs", FmtWriteCnkTree(ChunkTreeModel()));
    for (const std::string& name : {tagged, tree}) {
        SCOPED_TRACE(name);
        const CDrwResource r(name, 0);
        // Loading also points texture search path 1 at the directory of the resource, with the
        // trailing slash included.
        EXPECT_EQ(DspGetTextures()->GetSearchPath(1), (dir / "models/").string());
        EXPECT_EQ(r.GetDetailLevel(), 2u);
        ASSERT_NE(r.GetMeshFile(), nullptr);
        EXPECT_EQ(r.GetMeshFile()->GetBoundingBox(), CGeoAABox(-2, -2, -1, 2, 2, 3));
        EXPECT_EQ(r.GetMeshFile()->GetPairs().size(), 1u);
        ASSERT_NE(r.GetJointMap(), nullptr);
        EXPECT_EQ(r.GetJointMap()->GetLists(), (std::vector<std::vector<uint16_t>>{{0, 1}}));
        ASSERT_NE(r.GetSkeleton(), nullptr);
        EXPECT_EQ(r.GetSkeleton()->FindJoint("hand"), 1);
        ASSERT_NE(r.GetSkinInfo(), nullptr);
        EXPECT_EQ(r.GetSkinInfo()->GetRecords().size(), 2u);
        EXPECT_EQ(r.GetGeometryCount(), 1u);
        EXPECT_EQ(Vertices(r, 0), 4u);
        // One past the last mesh gives null rather than an error.
        EXPECT_EQ(r.GetGeometryMesh(1), nullptr);
        EXPECT_EQ(r.GetCollisionShape(), -1);
        EXPECT_EQ(r.GetOcclusionShape(), -1);
        ASSERT_NE(r.GetLocatorList(), nullptr);
        EXPECT_EQ(r.GetLocatorList()->GetLocators().size(), 2u);
        // Only the chunk-tree form measures the anchor (3, 4, 5) from the mesh box's centre (0, 0, 1); only it
        // holds oriented-box trees.
        EXPECT_EQ(r.GetLocatorOffset(), name == tree ? CMatVector3(3, 4, 4) : CMatVector3(0, 0, 0));
        EXPECT_EQ(r.GetOBBTree(0) != nullptr, name == tree);
    }
    // Nothing inside the loop empties the recorder, so this covers both loads.
    EXPECT_TRUE(Reports().empty());
}

// A part is taken from the first entry of its name whose level does not exceed the resource's
// level. Later entries of that name are ignored, even when their level is closer.
TEST_F(DrwResourceTest, DetailLevelsPassOverFinerEntries) {
    // Entries of one name keep their order: level 2 (box 2), level 0 (box 3), level 1 (box 4).
    const std::string tree = Write("lod.drs", FmtWriteCnkTree({Entry("CDspMeshFile", MeshFile(2), 2),
                                                                 Entry("CDspMeshFile", MeshFile(3), 0),
                                                                 Entry("CDspMeshFile", MeshFile(4), 1),
                                                                 Entry("CDspJointMap", FmtJointMapBlob({{9}}), 2)}));
    const std::string onlyFine = Write("fine.drs", FmtWriteCnkTree({Entry("CDspMeshFile", MeshFile(2), 2)}));
    const std::string tagged = Write("lod_tagged.drs", FmtWriteTaggedDrs({{"hsem", MeshFile(2), 2},
                                                                           {"hsem", MeshFile(4), 1},
                                                                           {"nioj", FmtJointMapBlob({{9}}), 3}}));
    struct Case {
        uint16_t vertexShader;
        uint32_t flags;
        std::string file;
        float meshSize;  // 0: no mesh file
        bool jointMap;
    };
    // Non-zero flags set the level directly; with flags 0 the vertex shader decides, 0x300 giving
    // 2 and 0x101 behaving as 1. At level 1 the tree skips box 2 and stops at box 3, the first
    // entry that fits, while the tagged file has just box 4 to offer. The tagged joint map has
    // level 3, so it needs flags 3 and is absent even with shader 0x300.
    const Case cases[] = {
        {0x101, 0, tree, 3, false},   {0x300, 0, tree, 2, true},    {0x101, 2, tree, 2, true},
        {0x101, 0, onlyFine, 0, false}, {0x101, 0, tagged, 4, false}, {0x300, 0, tagged, 2, false},
        {0x101, 3, tagged, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " shader " << c.vertexShader << " flags " << c.flags);
        // Assignment alone would construct the new display while the old one still exists; the
        // reset makes sure that the two never overlap.
        display.reset();
        display = std::make_unique<CTestRecordingDisplay>(c.vertexShader, 0x300);
        const CDrwResource r(c.file, c.flags);
        if (c.meshSize == 0) {
            EXPECT_EQ(r.GetMeshFile(), nullptr);
        } else {
            ASSERT_NE(r.GetMeshFile(), nullptr);
            EXPECT_EQ(r.GetMeshFile()->GetBoundingBox().max.x, c.meshSize);
        }
        EXPECT_EQ(r.GetJointMap() != nullptr, c.jointMap);
    }
}

// Covers where shapes and trees land when they hang below a parent entry, and the limit on
// geometry meshes. The vertex counts 1, 2 and 3 identify parent, collision shape and occlusion
// shape.
TEST_F(DrwResourceTest, ChunkTreeGeometryAndTrees) {
    const std::string name = Write(
        "shapes.drs",
        FmtWriteCnkTree({Entry("CGeoMesh", Geometry(1),
                               0, {Entry("collisionShape", Geometry(2)), Entry("occlusionShape", Geometry(3))}),
                         Entry("CGeoOBBTree", Tree(1), 0, {Entry("collisionShape", Tree()), Entry("x", std::nullopt)}),
                         Entry("CGdLocatorList", Locators(1, 1, 1))}));
    const CDrwResource r(name, 0);
    ASSERT_EQ(r.GetGeometryCount(), 3u);
    EXPECT_EQ(Vertices(r, 0), 1u);
    const int32_t collision = r.GetCollisionShape(), occlusion = r.GetOcclusionShape();
    // The positions of the shapes are not fixed here. They must come after the parent's mesh at 0
    // and differ from each other; the vertex counts then prove which is which.
    ASSERT_GE(collision, 1);
    ASSERT_GE(occlusion, 1);
    EXPECT_NE(collision, occlusion);
    EXPECT_EQ(Vertices(r, uint32_t(collision)), 2u);
    EXPECT_EQ(Vertices(r, uint32_t(occlusion)), 3u);
    // Trees follow while their entries hold data: the empty "x" ends them.
    ASSERT_NE(r.GetOBBTree(0), nullptr);
    // Tree 0 comes from the CGeoOBBTree entry itself and tree 1 from its first child.
    EXPECT_EQ(r.GetOBBTree(0)->GetNodes().size(), 2u);
    EXPECT_NE(r.GetOBBTree(1), nullptr);
    EXPECT_EQ(r.GetOBBTree(2), nullptr);
    // An anchor without a mesh file has no box to be measured from.
    EXPECT_EQ(r.GetLocatorOffset(), CMatVector3(0, 0, 0));

    // At most eight geometry meshes, in both forms.
    std::vector<FmtCnkTreeNode> many;
    std::vector<FmtTaggedChunk> manyChunks;
    for (size_t k = 1; k <= 10; ++k) {
        many.push_back(Entry("s" + std::to_string(k), Geometry(k)));
        manyChunks.push_back({"moeg", Geometry(k)});
    }
    const CDrwResource tree(Write("many.drs", FmtWriteCnkTree({Entry("CGeoMesh", Geometry(0), 0, many)})), 0);
    // The parent's own mesh takes the first slot, so seven of the ten children fit.
    EXPECT_EQ(tree.GetGeometryCount(), 8u);
    const CDrwResource tagged(Write("many_tagged.drs", FmtWriteTaggedDrs(manyChunks)), 0);
    EXPECT_EQ(tagged.GetGeometryCount(), 8u);
    // Mesh k has k vertices, so 8 in the last slot shows that the first eight chunks were kept in
    // order and the ninth and tenth dropped.
    EXPECT_EQ(Vertices(tagged, 7), 8u);
}

// A mesh of version 2 still occupies its slot, so the indices of the meshes after it do not shift.
TEST_F(DrwResourceTest, GeometryOfAnotherVersionIsReportedAndKeepsAnEmptySlot) {
    const std::string tree = Write(
        "v2.drs", FmtWriteCnkTree({Entry("CGeoMesh", Geometry(1), 0, {Entry("collisionShape", Geometry(2, 2))})}));
    const std::string tagged = Write("v2_tagged.drs", FmtWriteTaggedDrs({{"moeg", Geometry(2, 2)}, {"moeg", Geometry(1)}}));
    for (const std::string& name : {tree, tagged}) {
        SCOPED_TRACE(name);
        const CDrwResource r(name, 0);
        EXPECT_EQ(Reports(), (std::vector<std::string>{"CGeoMesh: Unkown file version"}));
        ASSERT_EQ(r.GetGeometryCount(), 2u);
        // In the tree the version 2 mesh is the child and lands in slot 1; in the tagged file it
        // is the first chunk and lands in slot 0.
        const uint32_t empty = name == tree ? 1 : 0;
        EXPECT_TRUE(r.GetGeometryMesh(empty)->GetVertices().empty());
        // The unfilled mesh has a unit box around the origin, so code that asks for its bounds
        // gets a usable volume.
        EXPECT_EQ(r.GetGeometryMesh(empty)->GetBoundingBox(), CGeoAABox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
        EXPECT_EQ(Vertices(r, 1 - empty), 1u);
    }
}

// In the tagged form one bad chunk costs only itself: reading continues, and a later good chunk of
// the same kind can still fill the part.
TEST_F(DrwResourceTest, TaggedFormKeepsFirstPartsAndGoesOnPastBadChunks) {
    FmtSkeleton badLinks;
    // The skeleton has one joint, so a link to joint 5 points outside it.
    badLinks.joints = {FmtSkeletonJoint{5, 0}};
    struct Case {
        const char* name;
        std::vector<FmtTaggedChunk> chunks;
        std::vector<std::string> reports;
        float meshSize;
        bool skeleton;
    };
    // In the damaged case the first mesh file is cut to 30 bytes and fails, so the second, of size
    // 3, is used. The geometry has index 5 with two vertices; it is dropped without a report and
    // without a slot, unlike a mesh of another version. In the last case the unknown chunk has
    // level 3 and is passed over before its tag could be reported.
    const Case cases[] = {
        {"two mesh chunks", {{"hsem", MeshFile(2)}, {"hsem", MeshFile(3)}}, {}, 2, false},
        {"unknown chunk", {{"what", "xyz"}, {"hsem", MeshFile(2)}, {"leks", Skeleton()}}, {"Unknown chunk in resource"}, 2, true},
        {"damaged parts dropped",
         {{"hsem", MeshFile(2).substr(0, 30)}, {"leks", FmtSkeletonBlob(badLinks)}, {"hsem", MeshFile(3)},
          {"moeg", FmtGeoMeshBlob({0, 1, 5}, {{}, {}})}, {"leks", Skeleton()}},
         {},
         3,
         true},
        {"skipped level reads nothing", {{"what", "xyz", 3}, {"hsem", MeshFile(2)}}, {}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Flags of 1 fix the level at 1, independently of the display.
        const CDrwResource r(Write("t.drs", FmtWriteTaggedDrs(c.chunks)), 1);
        EXPECT_EQ(Reports(), c.reports);
        ASSERT_NE(r.GetMeshFile(), nullptr);
        EXPECT_EQ(r.GetMeshFile()->GetBoundingBox().max.x, c.meshSize);
        EXPECT_EQ(r.GetSkeleton() != nullptr, c.skeleton);
        EXPECT_EQ(r.GetGeometryCount(), 0u);
    }
}

// Running out of data ends the reading quietly, with neither a report nor an exception, and the
// parts completed by then stay.
TEST_F(DrwResourceTest, TaggedDataThatEndsEarlyKeepsWhatWasRead) {
    const std::string mesh = MeshFile(2);
    struct Case {
        const char* name;
        std::string bytes;
        bool skeleton;
    };
    const std::string full = FmtWriteTaggedDrs({{"hsem", mesh}, {"leks", Skeleton()}});
    // A file header of 8 bytes and a chunk header of 12 precede the mesh bytes, so the second
    // chunk starts at 8 + 12 + mesh.size(). Adding 6 cuts inside its header and adding 2 inside
    // its four-character tag. Where just the end tag is missing, both chunks are complete and the
    // skeleton is read.
    const Case cases[] = {
        {"size past the data", FmtWriteTaggedDrs({{"hsem", mesh}, {"leks", Skeleton(), 0, 0x7FFFFFF0u}}), false},
        {"no end tag", FmtWriteTaggedDrs({{"hsem", mesh}, {"leks", Skeleton()}}, 1, false), true},
        {"cut in a chunk header", full.substr(0, 8 + 12 + mesh.size() + 6), false},
        {"cut in a tag", full.substr(0, 8 + 12 + mesh.size() + 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CDrwResource r(Write("cut.drs", c.bytes), 0);
        EXPECT_NE(r.GetMeshFile(), nullptr);
        EXPECT_EQ(r.GetSkeleton() != nullptr, c.skeleton);
        EXPECT_TRUE(Reports().empty());
    }
}

// A wrong start is reported in a message box, not thrown. The constructor finishes and the
// resource simply has no parts.
TEST_F(DrwResourceTest, OtherMarkersAndVersionsAreReportedAndLeaveItEmpty) {
    // Empty and two-byte files are too short to hold a marker and get the same report as a wrong
    // one. The last file holds a good mesh, which shows that nothing is read after the version is
    // refused.
    const std::pair<std::string, std::string> cases[] = {
        {"RIFF....", "File marker not verified. Is this a display resource file?"},
        {"", "File marker not verified. Is this a display resource file?"},
        {"sr", "File marker not verified. Is this a display resource file?"},
        {FmtWriteTaggedDrs({{"hsem", MeshFile(2)}}, 2), "Unknown file version"},
    };
    for (const auto& [bytes, report] : cases) {
        const CDrwResource r(Write("odd.drs", bytes), 0);
        EXPECT_EQ(Reports(), std::vector<std::string>{report});
        EXPECT_EQ(r.GetMeshFile(), nullptr);
        EXPECT_EQ(r.GetGeometryCount(), 0u);
    }
}

// The chunk-tree form is strict where the tagged form is lenient: one damaged part makes the
// constructor throw, even though the other parts are good.
TEST_F(DrwResourceTest, DamagedChunkTreesFailTheWholeResource) {
    const std::string good = FmtWriteCnkTree(ChunkTreeModel());
    FmtObbNode loop;
    // The root points at node 1 and node 1 points at itself, so following the children would never
    // end.
    loop.firstChild = 1;
    FmtObbNode back;
    back.firstChild = 1;
    std::vector<FmtCnkTreeNode> cyclic = ChunkTreeModel();
    cyclic[5] = Entry("CGeoOBBTree", FmtObbTreeBlob(3, {loop, back}, {}));
    std::vector<FmtCnkTreeNode> badIndex = ChunkTreeModel();
    badIndex[4] = Entry("CGeoMesh", FmtGeoMeshBlob({0, 1, 9}, {{}, {}}));
    std::vector<FmtCnkTreeNode> badSkeleton = ChunkTreeModel();
    FmtSkeleton s;
    s.joints = {FmtSkeletonJoint{3, 0}};
    badSkeleton[2] = Entry("CSkSkeleton", FmtSkeletonBlob(s));
    struct Case {
        const char* name;
        std::string bytes;
        int code;
    };
    // Code 2 goes with contents that contradict themselves, code 1 with data that runs past the
    // end of the file, and code 3 with the container version. The cut at 40 bytes leaves one whole
    // directory entry and 8 bytes of the next.
    const Case cases[] = {
        {"cyclic tree", FmtWriteCnkTree(cyclic), 2},
        {"index past the vertices", FmtWriteCnkTree(badIndex), 2},
        {"skeleton link", FmtWriteCnkTree(badSkeleton), 2},
        {"child run outside the directory", PatchEntry(good, 0, 24, 1000), 2},
        {"children before their parent", PatchEntry(good, 1, 24, 1), 2},
        {"data outside the file", PatchEntry(good, 1, 8, 0x7FFFFF00u), 1},
        {"container version", FmtWriteCnkTree(ChunkTreeModel(), FmtCnkTreeOptions{0xC57CF11Eu, 2}), 3},
        {"cut directory", good.substr(0, DirectoryOffset(good) + 40), 1},
    };
    CDrwResourcePool& pool = CDrwResourcePool::GetInstance();
    const std::string kept = Write("kept.drs", good);
    // One good resource stays in the pool, so the checks below show that a failed load neither
    // adds an entry nor disturbs an existing one.
    ASSERT_NE(pool.Acquire(kept), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = Write(std::string(c.name) + ".drs", c.bytes);
        try {
            CDrwResource r(name, 0);
            ADD_FAILURE() << "no exception";
        } catch (const CBaseStreamException& e) {
            EXPECT_EQ(e.GetCode(), c.code) << e.GetMessage();
        }
        // The pool passes the exception on to the caller and keeps no half-made entry under the
        // name.
        EXPECT_THROW(pool.Acquire(name), CBaseStreamException);
        EXPECT_EQ(pool.GetEntryCount(), 1u);
        EXPECT_EQ(pool.GetReferenceCount(name), 0u);
    }
}

// The pool compares the name as a string, so two spellings of one file give two separate
// resources, each with its own reference count.
TEST_F(DrwResourceTest, PoolSharesByExactNameAndDeletesAtTheLastRelease) {
    const std::string name = Write("unit.drs", FmtWriteCnkTree(ChunkTreeModel()));
    const std::string upper = (dir / "UNIT.drs").string();  // the file system finds it all the same
    // The entry counts below are absolute and hold only if the pool starts empty.
    CDrwResourcePool& pool = CDrwResourcePool::GetInstance();
    CDrwResource* first = pool.Acquire(name);
    CDrwResource* second = pool.Acquire(name);
    CDrwResource* other = pool.Acquire(upper);
    CDrwResource* separated = pool.Acquire(dir.Path().string() + "\\unit.drs");
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    EXPECT_NE(first, separated);
    EXPECT_NE(other, separated);
    pool.Release(separated);
    // Three spellings made three entries. The backslash spelling had a single reference, so its
    // release removed it and left two.
    EXPECT_EQ(pool.GetEntryCount(), 2u);
    EXPECT_EQ(pool.GetReferenceCount(name), 2u);
    EXPECT_EQ(first->GetDetailLevel(), 2u);

    pool.Release(first);
    EXPECT_EQ(pool.GetReferenceCount(name), 1u);
    // This resource has the same name but was not made by the pool, so Release must recognise its
    // own resources by pointer and ignore this one, as it ignores null.
    const CDrwResource outsider(name, 0);
    pool.Release(&outsider);
    pool.Release(nullptr);
    // Had the outsider used up the last reference to the name, only one entry would be left here.
    EXPECT_EQ(pool.GetEntryCount(), 2u);
    pool.Release(second);
    EXPECT_EQ(pool.GetReferenceCount(name), 0u);
    EXPECT_EQ(pool.GetEntryCount(), 1u);
    // A new acquisition loads it again.
    EXPECT_NE(pool.Acquire(name), nullptr);
    EXPECT_EQ(pool.GetReferenceCount(name), 1u);

    try {
        pool.Acquire((dir / "missing.drs").string());
        ADD_FAILURE() << "no exception";
    } catch (const CFsException& e) {
        // A missing file surfaces as a file system exception, a different type from the one thrown
        // for damaged contents.
        EXPECT_EQ(e.GetCode(), 7);
    }
    EXPECT_EQ(pool.GetEntryCount(), 2u);
    // Whatever is still held goes with the pool.
    CDrwResourcePool::DestroyTheInstance();
    EXPECT_FALSE(CDrwResourcePool::HasInstance());
}

// Runs the shared seed files through the loader and requires each to fill the listed parts without
// a report. Oriented-box trees are not asked for.
TEST_F(DrwResourceTest, SeedFilesLoadWhole) {
    for (const auto& [fileName, bytes] : FmtDrsSeedFiles()) {
        SCOPED_TRACE(fileName);
        const CDrwResource r(Write(fileName, bytes), 0);
        EXPECT_TRUE(Reports().empty());
        EXPECT_NE(r.GetMeshFile(), nullptr);
        EXPECT_NE(r.GetJointMap(), nullptr);
        EXPECT_NE(r.GetSkeleton(), nullptr);
        EXPECT_NE(r.GetSkinInfo(), nullptr);
        EXPECT_NE(r.GetLocatorList(), nullptr);
        EXPECT_GE(r.GetGeometryCount(), 1u);
    }
}

/*
 * Checks that a tree of named, hashed chunks can be read back from a container in memory, looked
 * up by path and walked. The tests build containers with the tools' writer, and the fixture's Open
 * puts one behind a prefix and reads its directory into the shared tree. That has to come before a
 * lookup or an iterator. Lookup gives an entry index, with 0 meaning not found, and iterators
 * start from the same paths and hand out a stream per entry. Other tests damage single fields of a
 * container and expect a particular exception.
 */
#include <gtest/gtest.h>

#include <memory>

#include "BaseMemoryStream.h"
#include "BaseStreamException.h"
#include "CnkTreeFile.h"
#include "FmtDrsFile.h"

namespace {
// Flags come last here, though the struct has them before the children, so that most nodes can
// leave them out. Passing nullopt as data makes an entry with data offset and size 0.
FmtCnkTreeNode Node(const std::string& name, std::optional<std::string> data, std::vector<FmtCnkTreeNode> children = {},
                    uint32_t flags = 0) {
    return FmtCnkTreeNode{name, std::move(data), flags, std::move(children)};
}

// Root children in hash order: CGeoMesh, CDspMeshFile (three levels), CGeoOBBTree, CGdLocatorList.
// CGeoMesh's children in hash order: collisionShape, placementShape, occlusionShape (with "deep").
std::vector<FmtCnkTreeNode> Resource() {
    // Listed out of hash order on purpose, so the expected walks also depend on the writer's
    // sorting. Entries of one name keep their listed order, so LOD2 stays first of its run.
    return {
        Node("CGdLocatorList", "LOC"),
        Node("CGeoMesh", "MESH0",
             {Node("occlusionShape", "OCC", {Node("deep", "DEEP")}), Node("collisionShape", "COL"),
              Node("placementShape", "PLA")}),
        Node("CDspMeshFile", "LOD2", {}, 2),
        Node("CGeoOBBTree", std::nullopt, {Node("collisionShape", "TREE")}),
        Node("CDspMeshFile", "LOD1", {}, 1),
        Node("CDspMeshFile", "LOD0", {}, 0),
    };
}

// The container after eight bytes of something else: offsets count from the container's start.
class CnkTree : public testing::Test {
protected:
    void Open(const std::string& container) {
        bytes = "PREFIX!!" + container;
        stream = std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), false);
        stream->Seek(8);
        tree.ReadDirectory(*stream);
    }
    // Reads exactly dataSize bytes and then expects the end, which shows that the entry's stream
    // is bounded to its own data and does not run on into the container.
    std::string Data(const CCnkTreeIterator& it) {
        std::unique_ptr<CBaseStreamInputSeekable> sub(it.OpenStream());
        std::string data(it.GetEntry().dataSize, '\0');
        if (!data.empty()) sub->Read(data.data(), uint32_t(data.size()));
        EXPECT_TRUE(sub->IsEof());
        return data;
    }
    // Collects the data of the visited entries in order, with "-" for an entry that has none. A
    // path that is not found gives an empty list.
    std::vector<std::string> Walk(const std::string& path, uint32_t flags) {
        std::vector<std::string> visited;
        CCnkTreeIterator it(tree, path, flags);
        if (!it.IsValid()) return visited;
        do visited.push_back(it.GetEntry().dataOffset ? Data(it) : "-");
        while (it.Next());
        // A finished iterator rests at index 0, and a further Next must not restart the walk.
        EXPECT_EQ(it.GetIndex(), 0u);
        EXPECT_FALSE(it.Next());
        return visited;
    }

    // Declared before the stream that is built over its buffer, so it is destroyed after it.
    std::string bytes;
    std::unique_ptr<CBaseMemoryStreamInput> stream;
    CCnkTreeFile tree;
};
}  // namespace

TEST_F(CnkTree, LooksUpPathsByHashedComponents) {
    Open(FmtWriteCnkTree(Resource()));
    // The root, its six children, three under CGeoMesh, one under occlusionShape and one under
    // CGeoOBBTree.
    EXPECT_EQ(tree.GetEntryCount(), 12u);
    EXPECT_EQ(tree.GetBasePosition(), 8u);
    const struct {
        const char* path;
        const char* data;  // null: not found
    } cases[] = {
        {"CGeoMesh", "MESH0"},
        {"CGeoMesh/collisionShape", "COL"},
        {"CGeoMesh/occlusionShape/deep", "DEEP"},
        {"CGeoMesh/occlusionShape/", "OCC"},
        {"CGeoOBBTree/collisionShape", "TREE"},
        {"CDspMeshFile", "LOD2"},              // the first of the same-name run
        {"", "MESH0"},                        // the root's first child
        {"/CGeoMesh", nullptr},
        {"CGeoMesh//collisionShape", nullptr},
        {"collisionShape", nullptr},          // exists, but not at the root
        {"Nothing/collisionShape", nullptr},  // a second component that names a child elsewhere
        {"CGeoMesh/collisionShape/more", nullptr},
        {"cgeomesh", nullptr},                // names are hashed as they are
    };
    for (const auto& c : cases) {
        const uint32_t index = tree.Lookup(c.path);
        if (!c.data) {
            EXPECT_EQ(index, 0u) << c.path;
            continue;
        }
        ASSERT_NE(index, 0u) << c.path;
        CCnkTreeIterator it(tree, c.path, 0);
        // The iterator must resolve a path to the same entry as Lookup.
        EXPECT_EQ(it.GetIndex(), index);
        EXPECT_EQ(Data(it), c.data) << c.path;
    }
    CCnkTreeIterator folder(tree, "CGeoOBBTree", 0);
    EXPECT_EQ(folder.GetEntry().dataOffset, 0u);
    EXPECT_EQ(folder.GetEntry().dataSize, 0u);
    EXPECT_TRUE(folder.HasName("CGeoOBBTree"));
    EXPECT_FALSE(folder.HasName("CGeoMesh"));
    EXPECT_EQ(CCnkTreeIterator(tree, "CDspMeshFile", 0).GetEntry().flags, 2u);
}

TEST_F(CnkTree, WalksByFlags) {
    Open(FmtWriteCnkTree(Resource()));
    using V = std::vector<std::string>;
    // Parents come before their children, and the start entry's own siblings are left out: OCC is
    // followed by DEEP, and the walk ends before LOD2.
    EXPECT_EQ(Walk("CGeoMesh", CCnkTreeIterator::WALK_CHILDREN), (V{"MESH0", "COL", "PLA", "OCC", "DEEP"}));
    EXPECT_EQ(Walk("CGeoMesh/placementShape", CCnkTreeIterator::WALK_CHILDREN), (V{"PLA"}));
    EXPECT_EQ(Walk("CGeoMesh", CCnkTreeIterator::WALK_CHILDREN | CCnkTreeIterator::WALK_SIBLINGS),
              (V{"MESH0", "COL", "PLA", "OCC", "DEEP", "LOD2", "-", "TREE", "LOC"}));
    EXPECT_EQ(Walk("CDspMeshFile", CCnkTreeIterator::WALK_SAME_NAME), (V{"LOD2", "LOD1", "LOD0"}));
    EXPECT_EQ(Walk("CDspMeshFile", 0), (V{"LOD2"}));
    // Without the same-name flag each name is visited once.
    EXPECT_EQ(Walk("CDspMeshFile", CCnkTreeIterator::WALK_SIBLINGS), (V{"LOD2", "-", "LOC"}));
    // Siblings stay under the same parent: after OCC the walk does not climb to CGeoMesh's
    // neighbours, and without the children flag DEEP is skipped.
    EXPECT_EQ(Walk("CGeoMesh/collisionShape", CCnkTreeIterator::WALK_SIBLINGS), (V{"COL", "PLA", "OCC"}));
    EXPECT_EQ(Walk("Missing", CCnkTreeIterator::WALK_CHILDREN), V{});
}

TEST_F(CnkTree, RefusesWrongMagicVersionAndBrokenDirectories) {
    // Each case spoils one header field, the magic or the version, so the error code can be tied
    // to that field.
    const struct {
        std::string container;
        int code;
        const char* message;
    } cases[] = {
        {FmtWriteCnkTree(Resource(), {0xC57CF11Fu, 1}), 4, "Wrong magic number"},
        {FmtWriteCnkTree(Resource(), {0xC57CF11Eu, 2}), 3, "Unrecognized chunk file version"},
    };
    for (const auto& c : cases) {
        try {
            Open(c.container);
            ADD_FAILURE() << c.message;
        } catch (const CFsException& e) {
            EXPECT_EQ(e.GetCode(), c.code);
            EXPECT_EQ(e.GetMessage(), c.message);
            EXPECT_EQ(e.GetFileName(), "");
        }
    }

    // Child runs outside the directory, or pointing back up the tree, would make walks leave the table or
    // never end.
    std::string container = FmtWriteCnkTree(Resource());
    // The directory offset is a little-endian word at byte 8, counted from the container's start.
    // The uint8_t casts keep bytes of 0x80 and above from being sign-extended where char is
    // signed.
    const uint32_t directory = uint32_t(uint8_t(container[8])) | uint32_t(uint8_t(container[9])) << 8 |
                               uint32_t(uint8_t(container[10])) << 16 | uint32_t(uint8_t(container[11])) << 24;
    // With 12 entries the valid indices are 0 to 11: 12 lies just past the table, 0 is the root
    // above the entry, and 1 is the entry itself.
    for (uint32_t badFirstChild : {12u, 0u, 1u}) {
        std::string broken = container;
        // Entry 1 (CGeoMesh, three children): its first-child word.
        const size_t at = directory + 32 + 20;
        for (int i = 0; i < 4; ++i) broken[at + size_t(i)] = char((badFirstChild >> (8 * i)) & 0xFF);
        try {
            Open(broken);
            ADD_FAILURE() << badFirstChild;
        } catch (const CFsException& e) {
            EXPECT_EQ(e.GetCode(), 2);
            EXPECT_EQ(e.GetMessage(), "Invalid chunk tree directory");
        }
    }

    // A directory that lies past the end fails with the stream's error.
    std::string truncated = container.substr(0, directory + 40);
    EXPECT_THROW(Open(truncated), CBaseStreamException);
}

TEST_F(CnkTree, EmptyDirectoryFindsNothing) {
    FmtCnkTreeOptions options;
    std::string container = FmtWriteCnkTree({}, options);
    // Clearing the low byte is enough, because the count is only 1 for the root.
    container[16] = 0;  // entry count 0
    Open(container);
    EXPECT_EQ(tree.GetEntryCount(), 0u);
    EXPECT_EQ(tree.Lookup(""), 0u);
    EXPECT_EQ(tree.Lookup("CGeoMesh"), 0u);
    Open(FmtWriteCnkTree({}));  // only the root, which has no children
    EXPECT_EQ(tree.Lookup(""), 0u);
}

TEST_F(CnkTree, EntryDataOutsideTheFileFailsOnOpen) {
    std::string container = FmtWriteCnkTree({Node("CGeoMesh", "MESH0")});
    // One byte gives the whole offset only while the directory starts below 256, which needs the
    // tree to stay this small.
    const uint32_t directory = uint32_t(uint8_t(container[8]));
    container[directory + 32 + 12] = char(0x7F);  // data size of entry 1
    // Reading the directory still succeeds with a size of 127 instead of 5; the range is checked
    // when the entry's stream is opened.
    Open(container);
    CCnkTreeIterator it(tree, "CGeoMesh", 0);
    EXPECT_THROW(std::unique_ptr<CBaseStreamInputSeekable>(it.OpenStream()), CBaseStreamException);
}

TEST(CnkTreeHash, IsTheCrcWithoutInversion) {
    // The standard CRC-32 of "abc" is 0x352441C2, so this value tells the two variants apart.
    EXPECT_EQ(CCnkTreeFile::HashName("abc"), 0xCA6598D0u);
    // The writer's hash has to match the reader's, or no path would be found.
    EXPECT_EQ(CCnkTreeFile::HashName("CGeoMesh"), FmtCrc32("CGeoMesh"));
    EXPECT_EQ(CCnkTreeFile::HashName(""), 0u);
}

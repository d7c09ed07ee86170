/*
 * Feeds byte blobs built by the Fmt helpers to the constructors of the mesh, the oriented-box tree
 * and the locator list, then checks the state they built or the exception they threw. Good input
 * is usually followed by an end-of-stream check, which shows that the reader consumed exactly what
 * was written. Bad input is made by damaging one value or cutting bytes off a valid blob, so a
 * refusal has a single cause. The ray tests share the small tree from ThreeLeaves, the triangle
 * list and the two walls, whose indices must keep matching each other.
 */
#include <gtest/gtest.h>

#include "BaseMemoryStream.h"
#include "BaseStreamException.h"
#include "FmtDrsFile.h"
#include "GdLocatorList.h"
#include "GeoMesh.h"
#include "GeoOBBTree.h"
#include "TestMessageBox.h"

namespace {
// Callers hand in temporary strings that die at the end of the statement, while the stream is read
// later. The stream must therefore not depend on the string's storage.
CBaseMemoryStreamInput Stream(const std::string& blob) {
    return CBaseMemoryStreamInput(blob.data(), uint32_t(blob.size()), true);
}

// Runs f and compares the code and the whole message, spelling included. Returning normally is
// recorded as a failure, and another exception type is not caught here, so it leaves the helper
// and fails the test.
template <typename F>
void ExpectStreamError(F f, int code, const std::string& message) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (const CBaseStreamException& e) {
        EXPECT_EQ(e.GetCode(), code);
        EXPECT_EQ(e.GetMessage(), message);
    }
}
}  // namespace

TEST(GeoMesh, ReadsIndicesAndVerticesAndBoundsThem) {
    // The box takes the extremes per axis: x runs over −1, 4, 0, 1, y over 2, −5, 0, 1 and z over
    // 3, 6, −7, 1. The fourth component stays out of it, since the 9 of the first vertex appears
    // nowhere in the box.
    auto in = Stream(FmtGeoMeshBlob({0, 1, 2, 2, 1, 3}, {{-1, 2, 3, 9}, {4, -5, 6, 0}, {0, 0, -7, 1}, {1, 1, 1, 1}}));
    const CGeoMesh mesh(in);
    EXPECT_TRUE(in.IsEof());
    EXPECT_EQ(mesh.GetIndices(), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(mesh.GetTriangleCount(), 2u);
    ASSERT_EQ(mesh.GetVertices().size(), 4u);
    EXPECT_EQ(mesh.GetVertices()[0], (CGeoMesh::SVertex{-1, 2, 3, 9}));
    const CGeoAABox box = mesh.GetBoundingBox();
    EXPECT_EQ(box.min, CMatVector3(-1, -5, -7));
    EXPECT_EQ(box.max, CMatVector3(4, 2, 6));

    // With no vertices there are no extremes to take, and the box falls back to a unit cube around
    // the origin instead of an inverted one.
    auto empty = Stream(FmtGeoMeshBlob({}, {}));
    const CGeoAABox unit = CGeoMesh(empty).GetBoundingBox();
    EXPECT_EQ(unit.min, CMatVector3(-0.5f, -0.5f, -0.5f));
    EXPECT_EQ(unit.max, CMatVector3(0.5f, 0.5f, 0.5f));
}

TEST(GeoMesh, RefusesOtherVersionsBadIndicesAndShortData) {
    auto v2 = Stream(FmtGeoMeshBlob({}, {}, 2));
    ExpectStreamError([&] { CGeoMesh m(v2); }, 3, "CGeoMesh: Unkown file version");
    // Three vertices allow indices 0 to 2, so 3 is the smallest index that must be refused.
    auto bad = Stream(FmtGeoMeshBlob({0, 1, 3}, {{}, {}, {}}));
    ExpectStreamError([&] { CGeoMesh m(bad); }, 2, "CGeoMesh: index out of range");
    const std::string blob = FmtGeoMeshBlob({0, 1, 2}, {{}, {}, {}});
    auto cut = Stream(blob.substr(0, blob.size() - 1));
    EXPECT_THROW(CGeoMesh m(cut), CBaseStreamException);
    // Bytes 4 to 6 at 0xFF read as 0x00FFFFFF in a little-endian 32-bit word, a claim of
    // 16,777,215 indices in a blob that holds none.
    std::string huge = FmtGeoMeshBlob({}, {});
    huge[4] = huge[5] = huge[6] = char(0xFF);  // an index count the data cannot hold
    auto hugeIn = Stream(huge);
    EXPECT_THROW(CGeoMesh m(hugeIn), CBaseStreamException);
}

namespace {
// Gathers first child, second child, escape and depth in that order, so one comparison covers a
// node's whole linkage. The at() call throws for a node that does not exist.
std::vector<uint16_t> Links(const CGeoOBBTree& tree, uint32_t node) {
    const CGeoOBBTree::SNode& n = tree.GetNodes().at(node);
    return {n.firstChild, n.secondChild, n.escape, n.depth};
}

// Leaves 3 (x −1..1), 4 (x 4..6), 2 (x 9..11); node 1 over 3 and 4, node 0 over everything.
std::vector<FmtObbNode> ThreeLeaves(uint32_t leaf2Triangles = 0) {
    // The arguments are centre x, half extent x, the two children, first triangle and triangle
    // count. Node 0 spans 5 ± 6.5, or −1.5 to 11.5, and node 1 spans 2.5 ± 3.5, or −1 to 6. A
    // child of 0 means none, which works because the root is nobody's child. Leaf 2 starts at
    // triangle 4, just past the four stored ones.
    return {FmtObbAxisNode(5, 6.5f, 1, 2), FmtObbAxisNode(2.5f, 3.5f, 3, 4),
            FmtObbAxisNode(10, 1, 0, 0, 4, leaf2Triangles), FmtObbAxisNode(0, 1, 0, 0, 0, 2),
            FmtObbAxisNode(5, 1, 0, 0, 2, 2)};
}
// Both walls appear twice with opposite winding, so a ray can meet them from either side. Leaf 3
// owns triangles 0 and 1 and leaf 4 owns 2 and 3.
const std::vector<std::array<uint16_t, 3>> kTriangles = {{0, 1, 2}, {0, 2, 1}, {3, 4, 5}, {3, 5, 4}};

// Vertices 0 to 2 lie in the plane x = 0 and 3 to 5 in x = 5. The mesh has no indices of its own,
// because the tree brings the triangle list and takes just the vertices from here.
CGeoMesh TwoWalls() {
    auto in = Stream(FmtGeoMeshBlob(
        {}, {{0, -0.5f, -0.5f}, {0, 0.5f, -0.5f}, {0, 0, 0.5f}, {5, -0.5f, -0.5f}, {5, 0.5f, -0.5f}, {5, 0, 0.5f}}));
    return CGeoMesh(in);
}
}  // namespace

TEST(GeoOBBTree, Version1BuildsImplicitLinksAndEscapes) {
    // Node i's children sit at 2i + 1 and 2i + 2 and exist when any stored link word is non-zero.
    std::vector<FmtObbNode> nodes(7);
    nodes[0].depth = 0;
    // The stored 7 merely marks the node as present. Its depth is checked as 1 below, which
    // follows from its position in the tree.
    nodes[1].depth = 7;
    nodes[2].escape = 1;
    nodes[3].secondChild = 9;
    nodes[4].firstChild = 1;
    nodes[5] = FmtObbNode{};  // all-zero links: node 2 has no first child
    nodes[6].depth = 3;
    auto in = Stream(FmtObbTreeBlob(1, nodes, {}));
    const CGeoOBBTree tree(in);
    EXPECT_TRUE(in.IsEof());
    ASSERT_EQ(tree.GetNodes().size(), 64u);
    EXPECT_EQ(tree.GetTriangleCount(), 0u);
    EXPECT_EQ(Links(tree, 0), (std::vector<uint16_t>{1, 2, 0, 0}));
    EXPECT_EQ(Links(tree, 1), (std::vector<uint16_t>{3, 4, 2, 1}));
    // An escape is where the walk goes once a subtree is finished, with 0 for the end. Node 3
    // escapes to its sibling 4, and node 4, a second child, takes over its parent's escape 2.
    EXPECT_EQ(Links(tree, 3), (std::vector<uint16_t>{0, 0, 4, 2}));
    EXPECT_EQ(Links(tree, 4), (std::vector<uint16_t>{0, 0, 2, 2}));
    EXPECT_EQ(Links(tree, 2), (std::vector<uint16_t>{0, 6, 0, 1}));
    EXPECT_EQ(Links(tree, 6), (std::vector<uint16_t>{0, 0, 0, 2}));
}

TEST(GeoOBBTree, Version2And3ReadTriangles) {
    auto v2 = Stream(FmtObbTreeBlob(2, {}, kTriangles));
    const CGeoOBBTree t2(v2);
    EXPECT_TRUE(v2.IsEof());
    EXPECT_EQ(t2.GetTriangleCount(), 6u);  // two spare triangles after the stored ones
    // Twelve indices are the four stored triangles. The contents of the two spare ones are left
    // unchecked.
    EXPECT_EQ(std::vector<uint16_t>(t2.GetTriangles().begin(), t2.GetTriangles().begin() + 12),
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 1, 3, 4, 5, 3, 5, 4}));
    EXPECT_EQ(Links(t2, 0), (std::vector<uint16_t>{0, 0, 0, 0}));

    auto v3 = Stream(FmtObbTreeBlob(3, ThreeLeaves(), kTriangles));
    const CGeoOBBTree t3(v3);
    EXPECT_TRUE(v3.IsEof());
    ASSERT_EQ(t3.GetNodes().size(), 5u);
    EXPECT_EQ(t3.GetTriangleCount(), 6u);
    EXPECT_EQ(t3.GetNodes()[2].box.axes.t, CMatVector3(10, 0, 0));
    EXPECT_EQ(t3.GetNodes()[4].firstTriangle, 2u);
    EXPECT_EQ(t3.GetNodes()[4].triangleCount, 2u);
    EXPECT_EQ(t3.GetNodes()[1].escape, 2);
    EXPECT_EQ(t3.GetNodes()[3].escape, 4);
    EXPECT_EQ(t3.GetNodes()[4].escape, 2);
    EXPECT_EQ(t3.GetNodes()[2].escape, 0);

    // An unknown version gives an empty tree without an exception, unlike a bad signature or bad
    // links, which throw.
    auto v4 = Stream(FmtObbTreeBlob(4, ThreeLeaves(), kTriangles));
    EXPECT_TRUE(CGeoOBBTree(v4).GetNodes().empty());
}

TEST(GeoOBBTree, RefusesBadSignatureAndBadLinks) {
    auto sig = Stream(FmtObbTreeBlob(3, ThreeLeaves(), kTriangles, 0x6E00B75Fu));
    ExpectStreamError([&] { CGeoOBBTree t(sig); }, 2, "Invalid obb tree file");
    std::vector<FmtObbNode> outside = ThreeLeaves();
    // Five nodes make 4 the last valid link, so 5 is the first one outside.
    outside[1].secondChild = 5;
    std::vector<FmtObbNode> cycle = ThreeLeaves();
    // Node 1 already has 4 as its second child, so this link closes the loop 1 → 4 → 1, on which a
    // walk would not end.
    cycle[4].firstChild = 1;
    std::vector<FmtObbNode> shared = ThreeLeaves();
    // Node 3 now hangs under both 1 and 2. There is no loop, but one node has a single escape and
    // cannot return to two parents.
    shared[2].firstChild = 3;
    for (const auto& nodes : {outside, cycle, shared}) {
        auto in = Stream(FmtObbTreeBlob(3, nodes, kTriangles));
        ExpectStreamError([&] { CGeoOBBTree t(in); }, 2, "Invalid obb tree file");
    }
}

TEST(GeoOBBTree, IntersectRayFindsNearestLeafBoxOrTriangle) {
    auto in = Stream(FmtObbTreeBlob(3, ThreeLeaves(), kTriangles));
    const CGeoOBBTree tree(in);
    const CGeoMesh mesh = TwoWalls();

    SOBBTreeHit out;
    // The ray runs from x = −10 to 20 and enters leaf 3 at x = −1, so t = 9/30. The visit count of
    // 5 shows that the walk goes on after this first hit.
    EXPECT_EQ(tree.IntersectRay(out, CGeoRay({-10, 0, 0}, {30, 0, 0}), 0, nullptr), 1);
    EXPECT_EQ(out.node, 3u);
    EXPECT_FLOAT_EQ(out.numerator / out.denominator, 9.0f / 30.0f);
    EXPECT_EQ(out.nodesVisited, 5u);
    EXPECT_EQ(out.trianglesTested, 0u);

    SOBBTreeHit back;
    // From the other end leaf 2 is nearest, entered at x = 11 after 9 of 30 units, although the
    // links lead to it last. The earlier finds, leaf 3 at 19/30 and leaf 4 at 14/30, have to be
    // replaced.
    EXPECT_EQ(tree.IntersectRay(back, CGeoRay({20, 0, 0}, {-30, 0, 0}), 0, nullptr), 1);
    EXPECT_EQ(back.node, 2u);
    EXPECT_FLOAT_EQ(back.numerator / back.denominator, 9.0f / 30.0f);

    SOBBTreeHit tri;
    // The wall at x = 0 is reached at 10/30. Leaf 4 begins at x = 4, or 14/30, which is farther,
    // so its two triangles stay untested and the count is 2.
    EXPECT_EQ(tree.IntersectRay(tri, CGeoRay({-10, 0, 0}, {30, 0, 0}), CGeoOBBTree::TEST_TRIANGLES, &mesh), 1);
    EXPECT_EQ(tri.node, 3u);
    EXPECT_FLOAT_EQ(tri.numerator / tri.denominator, 10.0f / 30.0f);
    EXPECT_EQ(tri.trianglesTested, 2u);

    // Through the boxes but beside the triangles.
    const CGeoRay beside({-10, 0.9f, 0}, {30, 0, 0});
    // The walls reach just 0.5 to either side in y, so a ray at y = 0.9 meets boxes but no
    // triangle. Passing a null mesh makes the box itself the answer.
    EXPECT_EQ(IntersectRayOBBTree(beside, tree, &mesh).hit, 0);
    const CGeoRayHit boxHit = IntersectRayOBBTree(beside, tree, nullptr);
    EXPECT_EQ(boxHit.hit, 1);
    EXPECT_FLOAT_EQ(boxHit.numerator / boxHit.denominator, 9.0f / 30.0f);

    const CGeoRayHit miss = IntersectRayOBBTree(CGeoRay({-10, 5, 0}, {30, 0, 0}), tree, &mesh);
    EXPECT_EQ(miss.hit, 0);
    // A miss is reported as 1/0, which lies beyond every finite hit, so callers must look at hit
    // before dividing.
    EXPECT_EQ(miss.numerator, 1.0f);
    EXPECT_EQ(miss.denominator, 0.0f);
}

TEST(GeoOBBTree, LeavesWithTrianglesOutsideTheListOrMeshArePassedOver) {
    // Leaf 2 now claims triangles 4 to 103 while the list holds six. The leaf is skipped as a
    // whole and the walk continues to leaf 4, where (20 − 5) / 30 = 0.5.
    auto in = Stream(FmtObbTreeBlob(3, ThreeLeaves(100), kTriangles));
    const CGeoOBBTree tree(in);
    const CGeoMesh mesh = TwoWalls();
    const CGeoRayHit hit = IntersectRayOBBTree(CGeoRay({20, 0, 0}, {-30, 0, 0}), tree, &mesh);
    EXPECT_EQ(hit.hit, 1);
    EXPECT_FLOAT_EQ(hit.numerator / hit.denominator, 0.5f);  // the wall at x = 5

    auto smallIn = Stream(FmtGeoMeshBlob({}, {{0, -0.5f, -0.5f}, {0, 0.5f, -0.5f}, {0, 0, 0.5f}}));
    const CGeoMesh small(smallIn);  // vertices 3 to 5 are missing
    EXPECT_EQ(IntersectRayOBBTree(CGeoRay({20, 0, 0}, {-30, 0, 0}), tree, &small).hit, 1);  // still the x = 0 wall
    // This ray ends at x = 3, past the wall at 5 but short of the one at 0. Missing here proves
    // that the hit above did not come from the wall whose vertices are absent.
    EXPECT_EQ(IntersectRayOBBTree(CGeoRay({20, 0, 0}, {-17, 0, 0}), tree, &small).hit, 0);
}

TEST(GdLocatorList, ReadsBothVersions) {
    FmtLocator a;
    a.transform = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    a.type = 0x10000;
    a.name = "anchor";
    FmtLocator b;
    b.type = 4;
    b.name = "work";

    // The anchor is stored second, so FindType has to look past the first entry.
    auto v2 = Stream(FmtLocatorListBlob(2, {b, a}));
    const CGdLocatorList list(v2);
    EXPECT_TRUE(v2.IsEof());
    ASSERT_EQ(list.GetLocators().size(), 2u);
    EXPECT_EQ(list.GetLocators()[0].type, 4u);
    EXPECT_EQ(list.GetLocators()[0].transform, CMatMatrix43());
    const CGdLocatorList::SLocator* anchor = list.FindType(CGdLocatorList::kAnchorType);
    ASSERT_NE(anchor, nullptr);
    // The twelve floats are three rows of three followed by the translation, so m[1][2] is the
    // sixth.
    EXPECT_EQ(anchor->transform.m[1][2], 6.0f);
    EXPECT_EQ(anchor->transform.t, CMatVector3(10, 11, 12));

    auto v1 = Stream(FmtLocatorListBlob(1, {a, b}));
    const CGdLocatorList named(v1);
    EXPECT_TRUE(v1.IsEof());
    ASSERT_EQ(named.GetLocators().size(), 2u);
    EXPECT_EQ(named.GetLocators()[0].type, 0u);  // the names are dropped: no anchor
    EXPECT_EQ(named.GetLocators()[0].transform.t, CMatVector3(10, 11, 12));
    EXPECT_EQ(named.FindType(CGdLocatorList::kAnchorType), nullptr);
}

TEST(GdLocatorList, OtherVersionsReportOrAreSkipped) {
    // An unknown version is reported through a message box and not by an exception. The recorder
    // must exist before the read so that it can answer the box.
    TestMessageBoxRecorder boxes(os::MessageBoxAnswer::Ignore);
    auto v3 = Stream(FmtLocatorListBlob(3, {}));
    const CGdLocatorList list(v3);
    EXPECT_TRUE(list.GetLocators().empty());
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_NE(boxes.Requests()[0].text.find("Message: unrecognized file version"), std::string::npos);

    CGdLocatorList only2;
    auto v1 = Stream(FmtLocatorListBlob(1, {FmtLocator{}}));
    // ReadVersion takes only the version asked for. On another one it returns false, leaves the
    // list empty and shows no box, which the unchanged request count confirms further down.
    EXPECT_FALSE(only2.ReadVersion(v1, 2));
    EXPECT_TRUE(only2.GetLocators().empty());
    auto v2 = Stream(FmtLocatorListBlob(2, {FmtLocator{}}));
    EXPECT_TRUE(only2.ReadVersion(v2, 2));
    EXPECT_EQ(only2.GetLocators().size(), 1u);
    EXPECT_EQ(boxes.Requests().size(), 1u);

    const std::string blob = FmtLocatorListBlob(2, {FmtLocator{}});
    auto cut = Stream(blob.substr(0, blob.size() - 2));
    EXPECT_THROW(CGdLocatorList l(cut), CBaseStreamException);
}

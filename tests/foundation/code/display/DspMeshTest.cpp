/*
 * Runs meshes against a recording display device and compares the recorded calls with the expected
 * text. The fixture opens a view for pass kind 1, and a test material answers each pass with a
 * chosen element mask, which Render uses to pick a declaration, bind streams and issue the draw.
 * List, stream, static and template meshes are covered, the stream ones drawing through one shared
 * dynamic mesh. Draws empties the recording after reading it, so each check sees only the calls
 * since the last one. A test that ends the view must begin it again before TearDown.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "BaseMemoryStream.h"
#include "BaseStreamException.h"
#include "DrwRenderContext.h"
#include "DspIndices.h"
#include "DspMaterial.h"
#include "DspMesh.h"
#include "DspShaderTestKit.h"
#include "DspTemplateMesh.h"
#include "DspVertices.h"
#include "DspView.h"
#include "FmtBlobWriter.h"

// Meshes over the recording device: what Render binds and draws, declarations, streaming, static mesh records.
namespace {

// Answers every pass with a fixed element mask and records which entry was called.
class CTestMaterial : public CDspMaterial {
public:
    // Returned by every pass entry. It names the vertex elements the pass needs, and 0 makes
    // Render skip the draw.
    std::uint32_t mask = 0x1;
    std::string called;
    std::uint32_t argument = 0;
    // The one entry that receives the pass argument, so argument stays untouched by the other
    // passes.
    std::uint32_t RenderColor(CDspView&, const CDrwRenderContext&, const CDspMaterialDynamicData*,
                              std::uint32_t passArgument) override {
        called = "color";
        argument = passArgument;
        return mask;
    }
    std::uint32_t RenderShadowmap(CDspView&, const CDrwRenderContext&, const CDspMaterialDynamicData*) override {
        called = "shadow";
        return mask;
    }
    std::uint32_t RenderDepth(CDspView&, const CDrwRenderContext&, const CDspMaterialDynamicData*) override {
        called = "depth";
        return mask;
    }
    std::uint32_t RenderFlatshade(CDspView&, const CDrwRenderContext&, const CDspMaterialDynamicData*) override {
        called = "flat";
        return mask;
    }
    std::uint32_t RenderFlatshade80(CDspView&, const CDrwRenderContext&, const CDspMaterialDynamicData*) override {
        called = "flat80";
        return mask;
    }
    std::uint32_t RenderNormals(CDspView&, const CDrwRenderContext&, const CDspMaterialDynamicData*) override {
        called = "normals";
        return mask;
    }
    std::uint16_t GetMaterialType() const override { return 0; }
};

// A mesh over given lists.
class CListMesh : public CDspMesh {
public:
    // The order differs from the base class, which takes the stream count before the primitive
    // kind; here the kind comes first so that streams can default to 1.
    CListMesh(std::uint32_t v, std::uint32_t i, std::uint32_t kind, std::uint32_t streams = 1)
        : CDspMesh(v, i, streams, kind) {}
    // Null past the end of the list, so a mesh may declare more streams than the test supplies.
    CDspVertices* GetVertices(std::uint32_t s) override { return s < lists.size() ? lists[s] : nullptr; }
    CDspIndices* GetIndices() override { return indices; }
    // Borrowed pointers: the buffers are locals of the test and must outlive the draws.
    std::vector<CDspVertices*> lists;
    CDspIndices* indices = nullptr;
};

class DspMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The view must be begun before a mesh can render into it; the assertion stops the test if
        // that fails.
        view = display.display->CreateView("Mesh", -1, 0);
        ASSERT_TRUE(view->Begin(1));
    }
    void TearDown() override {
        view->End();
        view->Release();
    }
    // Clears the whole recording, not just the draws, so read other calls of interest first.
    std::vector<std::string> Draws() {
        std::vector<std::string> out = display.Device().CallsStartingWith("Draw");
        display.Device().ClearCalls();
        return out;
    }

    // Declared before the other members and so destroyed last; TearDown releases the view while
    // the display still exists.
    CTestRecordingDisplay display{0x300, 0x300};
    CDspView* view = nullptr;
    CDrwRenderContext context;
    CTestMaterial material;
};

}  // namespace

TEST(DspMeshCounts, PrimitiveCountsByKind) {
    struct Case {
        std::uint32_t kind, n, count;
    };
    // Lists divide and drop the remainder: 5 line vertices give 2 lines, 7 triangle vertices give
    // 2 triangles. Strips subtract 1 for lines or 2 for triangles, and short ones must stop at 0
    // instead of wrapping around as unsigned. The unknown kind 9 gives 0.
    const Case cases[] = {{DSP_PRIM_POINTLIST, 5, 5},     {DSP_PRIM_LINELIST, 5, 2},     {DSP_PRIM_LINESTRIP, 5, 4},
                          {DSP_PRIM_LINESTRIP, 1, 0},     {DSP_PRIM_LINESTRIP, 0, 0},    {DSP_PRIM_TRIANGLELIST, 7, 2},
                          {DSP_PRIM_TRIANGLESTRIP, 5, 3}, {DSP_PRIM_TRIANGLESTRIP, 2, 0}, {DSP_PRIM_TRIANGLESTRIP, 1, 0},
                          {9, 30, 0}};
    for (const Case& c : cases) EXPECT_EQ(CDspMesh::PrimitiveCount(c.kind, c.n), c.count) << c.kind << " " << c.n;
    // With indices the index count decides: 7 / 3 = 2, where the 10 vertices would give 3. Without
    // them the vertex count does: 5 / 2 = 2.
    CDspMesh indexed(10, 7, 1, DSP_PRIM_TRIANGLELIST), plain(5, 0, 1, DSP_PRIM_LINELIST);
    EXPECT_EQ(indexed.GetPrimitiveCount(), 2u);
    EXPECT_EQ(plain.GetPrimitiveCount(), 2u);
    EXPECT_EQ(indexed.GetBox(), CGeoAABox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
}

TEST_F(DspMeshTest, RenderPicksThePassEntryAndDraws) {
    CDspSimpleVertices vertices(5, 0);
    CListMesh mesh(5, 0, DSP_PRIM_TRIANGLESTRIP);
    mesh.lists = {&vertices};
    EXPECT_TRUE(mesh.Render(*view, context, material, nullptr, 42));
    EXPECT_EQ(material.called, "color");
    EXPECT_EQ(material.argument, 42u);
    // The arguments are kind 5 (triangle strip), start vertex 0 and 5 - 2 = 3 triangles.
    EXPECT_EQ(Draws(), std::vector<std::string>{"DrawPrimitive(5,0,3)"});

    // Per-draw primitive counts override; 0 suppresses the draw.
    CDspMaterialDynamicData data;
    // Replaces the 3 triangles the mesh would work out for itself.
    data.primitiveCount = 1;
    EXPECT_TRUE(mesh.Render(*view, context, material, &data, 0));
    EXPECT_EQ(Draws(), std::vector<std::string>{"DrawPrimitive(5,0,1)"});
    data.primitiveCount = 0;
    EXPECT_FALSE(mesh.Render(*view, context, material, &data, 0));
    // The pass entry still runs, but an empty mask means there is nothing to bind, so Render
    // returns false.
    material.mask = 0;
    EXPECT_FALSE(mesh.Render(*view, context, material, nullptr, 0));
    EXPECT_TRUE(Draws().empty());

    // A strip of two vertices draws nothing.
    material.mask = 1;
    // The buffer holds 5 vertices, but the mesh's own count of 2 decides: 2 - 2 = 0 triangles.
    CListMesh two(2, 0, DSP_PRIM_TRIANGLESTRIP);
    two.lists = {&vertices};
    EXPECT_FALSE(two.Render(*view, context, material, nullptr, 0));

    // Indexed: 7 indices of a triangle list draw 2 triangles.
    CDspStdIndices indices(7, 0);
    CListMesh indexed(5, 7, DSP_PRIM_TRIANGLELIST);
    indexed.lists = {&vertices};
    indexed.indices = &indices;
    EXPECT_TRUE(indexed.Render(*view, context, material, nullptr, 0));
    // Kind 4 (triangle list), base vertex 0, lowest index 0, 5 vertices, start index 0, 2
    // triangles.
    EXPECT_EQ(Draws(), std::vector<std::string>{"DrawIndexedPrimitive(4,0,0,5,0,2)"});
}

TEST_F(DspMeshTest, PassKindsSelectTheirEntries) {
    CDspSimpleVertices vertices(3, 0);
    CListMesh mesh(3, 0, DSP_PRIM_TRIANGLELIST);
    mesh.lists = {&vertices};
    // SetUp has already begun the view for kind 1, so it has to end before another kind can begin.
    view->End();
    // The kind is matched as a whole value, not bit by bit: 80 contains 64 yet selects flat80, and
    // 96 is 64 + 32 yet selects normals. Kinds 1 and 16 both end up at the colour entry.
    const std::pair<std::uint32_t, const char*> kinds[] = {
        {2, "shadow"}, {64, "depth"}, {32, "flat"}, {80, "flat80"}, {96, "normals"}, {1, "color"}, {16, "color"}};
    for (const auto& [kind, entry] : kinds) {
        ASSERT_TRUE(view->Begin(kind));
        mesh.Render(*view, context, material, nullptr, 0);
        EXPECT_EQ(material.called, entry) << kind;
        view->End();
    }
    // Leaves the view open again, because TearDown ends it.
    ASSERT_TRUE(view->Begin(1));
}

TEST_F(DspMeshTest, DeclarationsTakeEachElementFromTheFirstStreamThatHasIt) {
    CDspPosNrmVertices first(3, 0);   // 0x801
    CDspStdVertices second(3, 0);     // 0x20801
    CListMesh mesh(3, 0, DSP_PRIM_TRIANGLELIST, 2);
    mesh.lists = {&first, &second};
    // Both elements of 0x801 are in the first stream, so the second is not needed although it has
    // them too.
    const SDspMeshDeclaration a = mesh.GetDeclaration(0x801);
    EXPECT_EQ(a.streamsUsed, 1u);
    EXPECT_GE(a.handle, 0);
    // 0x20000 exists only in the second stream, which raises the count to 2.
    const SDspMeshDeclaration b = mesh.GetDeclaration(0x20801);
    EXPECT_EQ(b.streamsUsed, 2u);
    EXPECT_NE(b.handle, a.handle);
    EXPECT_EQ(mesh.GetDeclaration(0x801).handle, a.handle);  // cached
    EXPECT_EQ(mesh.GetDeclarationCache().size(), 2u);

    material.mask = 0x801;
    display.Device().ClearCalls();
    EXPECT_TRUE(mesh.Render(*view, context, material, nullptr, 0));
    // One bind for a mesh of two streams: the mask 0x801 is met by the first alone.
    EXPECT_EQ(display.Device().CallsStartingWith("SetStreamSource").size(), 1u);

    // A preset cell: one declaration of stream 0 for every mesh sharing it.
    std::int32_t cell = -1;
    CListMesh shared(3, 0, DSP_PRIM_TRIANGLELIST);
    shared.lists = {&second};
    shared.SetPresetDeclarationCell(&cell);
    const SDspMeshDeclaration c = shared.GetDeclaration(0x20001);
    EXPECT_GE(cell, 0);
    EXPECT_EQ(c.handle, cell);
    // The declaration covers the whole format of stream 0, not just the 0x20001 asked for, so that
    // meshes with other masks can reuse it. The mesh's own cache stays empty.
    EXPECT_EQ(c.wanted, 0x20801u);
    EXPECT_TRUE(shared.GetDeclarationCache().empty());
}

TEST_F(DspMeshTest, StreamMeshesGoThroughTheSharedDynamicMesh) {
    ASSERT_NE(DspGetDynamicMesh(), nullptr);
    CDspStreamMesh<SDspVertex_XYZ_Diffuse_Tex1> mesh;
    EXPECT_FALSE(mesh.Render(*view, context, material, nullptr, 0));  // no vertices
    // Four vertices without indices make 4 / 3 = 1 triangle.
    mesh.Vertices().resize(4);
    EXPECT_TRUE(mesh.Render(*view, context, material, nullptr, 0));
    EXPECT_EQ(Draws(), std::vector<std::string>{"DrawPrimitive(4,0,1)"});  // non-indexed
    // The shared mesh has taken over the format and stride of the vertex type drawn last.
    EXPECT_EQ(DspGetDynamicMesh()->GetVertices(0)->GetFormat(), 0x28001u);
    EXPECT_EQ(DspGetDynamicMesh()->GetVertices(0)->GetStride(), 32u);
    mesh.Indices() = {0, 1, 2, 2, 1, 3};
    EXPECT_TRUE(mesh.Render(*view, context, material, nullptr, 0));
    EXPECT_EQ(Draws(), std::vector<std::string>{"DrawIndexedPrimitive(4,0,0,4,0,2)"});
    // Drawing does not clear the dirty state of a stream mesh.
    EXPECT_TRUE(mesh.IsDirty());

    // Null data or count 0 switches the shared mesh to non-indexed drawing.
    CDspDynamicMesh& shared = *DspGetDynamicMesh();
    EXPECT_TRUE(shared.SetIndices(nullptr, 5));
    EXPECT_EQ(shared.GetIndices(), nullptr);
    // A request larger than the ring fails and skips the draw instead of drawing stale data.
    mesh.Vertices().resize(0x100000 / 32 + 1);
    EXPECT_FALSE(mesh.Render(*view, context, material, nullptr, 0));
    EXPECT_TRUE(Draws().empty());
}

namespace {

// Lays out the vertex count, triangle count, 16-bit indices, stream count, then format, stride and
// data for each stream, and last the bounding box. The stream count is passed separately from the
// list so that a record can claim a number of its own.
std::string StaticMeshRecord(std::uint32_t v, const std::vector<std::uint16_t>& indices,
                             const std::vector<std::pair<std::uint32_t, std::uint32_t>>& streams, std::uint8_t count) {
    FmtBlobWriter w;
    w.U32(v).U32(static_cast<std::uint32_t>(indices.size() / 3));
    for (std::uint16_t i : indices) w.U16(i);
    w.U8(count);
    for (const auto& [format, stride] : streams) {
        w.U32(format).U32(stride);
        // A predictable pattern cut to 8 bits, so a test can work out the byte at a given offset.
        for (std::uint32_t b = 0; b < v * stride; ++b) w.U8(static_cast<std::uint8_t>(b * 7 + format));
    }
    for (float f : {-1.0f, -2.0f, -3.0f, 1.0f, 2.0f, 3.0f}) w.F32(f);
    w.U32(0xABCDEF01);  // what follows the record
    return w.Data();
}

}  // namespace

TEST_F(DspMeshTest, StaticMeshRecordsAndTheirFaults) {
    const std::string bytes = StaticMeshRecord(4, {0, 1, 2, 2, 1, 3}, {{0x1, 12}, {0x3000, 24}}, 2);
    CBaseMemoryStreamInput in(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
    CDspStaticMesh mesh(in);
    std::uint32_t after = 0;
    in >> after;
    // Reading the marker intact shows that the constructor stopped exactly at the end of the
    // record.
    EXPECT_EQ(after, 0xABCDEF01u);
    EXPECT_EQ(mesh.GetVertexCount(), 4u);
    EXPECT_EQ(mesh.GetIndexCount(), 6u);
    EXPECT_EQ(mesh.GetStreamCount(), 2u);
    EXPECT_EQ(mesh.GetPrimitiveKind(), static_cast<std::uint32_t>(DSP_PRIM_TRIANGLELIST));
    EXPECT_EQ(mesh.GetBox(), CGeoAABox(-1, -2, -3, 1, 2, 3));
    EXPECT_EQ(mesh.GetVertices(1)->GetFormat(), 0x3000u);
    EXPECT_EQ(mesh.GetVertices(2), nullptr);
    std::uint16_t* indices = nullptr;
    ASSERT_TRUE(mesh.GetIndices()->LockAll(indices));
    EXPECT_EQ(indices[5], 3);
    mesh.GetIndices()->Unlock();
    std::uint8_t* vertexBytes = nullptr;
    ASSERT_TRUE(mesh.GetVertices(1)->LockAll(vertexBytes));
    // Byte 10 of the pattern is 10 * 7 = 70; 0x3000 adds nothing to the low 8 bits.
    EXPECT_EQ(vertexBytes[10], static_cast<std::uint8_t>(70 + 0x3000));
    mesh.GetVertices(1)->Unlock();

    struct Fault {
        const char* name;
        std::string record;
    };
    // Each record breaks one rule. Index 3 is the first invalid one for 3 vertices, and format 1
    // has a stride of 12, not 16. The short record ends 7 bytes into its vertex data, which starts
    // at offset 23. The huge one overwrites the triangle count at offset 4 with 0x0FFFFFFF, about
    // 268 million, with no index data behind it.
    const Fault faults[] = {
        {"five streams", StaticMeshRecord(1, {0, 0, 0}, {{1, 12}, {1, 12}, {1, 12}, {1, 12}, {1, 12}}, 5)},
        {"unknown code", StaticMeshRecord(1, {0, 0, 0}, {{0x2, 8}}, 1)},
        {"index past V", StaticMeshRecord(3, {0, 1, 3}, {{1, 12}}, 1)},
        {"stride", StaticMeshRecord(3, {0, 1, 2}, {{1, 16}}, 1)},
        {"short", StaticMeshRecord(3, {0, 1, 2}, {{1, 12}}, 1).substr(0, 30)},
        {"huge count", StaticMeshRecord(3, {}, {}, 0).replace(4, 4, std::string("\xFF\xFF\xFF\x0F", 4))},
    };
    for (const Fault& f : faults) {
        CBaseMemoryStreamInput bad(f.record.data(), static_cast<std::uint32_t>(f.record.size()), false);
        // Braces are needed: with parentheses the statement would declare a new variable called
        // bad.
        EXPECT_THROW(CDspStaticMesh{bad}, CBaseStreamException) << f.name;
    }
}

namespace {
// The template takes its format from kFormat and its stride from the size, four floats or 16
// bytes.
struct STestVertex16 {
    static constexpr std::uint32_t kFormat = 0x4000000;  // one float4 position
    float x, y, z, w;
};
}  // namespace

TEST_F(DspMeshTest, TemplateMeshesFillTheirBuffersAndDrawTheirIndexCount) {
    CDspTemplateMesh<STestVertex16> mesh;
    material.mask = STestVertex16::kFormat;
    // Nothing created: no indices handed out and nothing drawn.
    EXPECT_EQ(mesh.GetIndices(), nullptr);
    EXPECT_FALSE(mesh.Render(*view, context, material, nullptr, 0));

    ASSERT_TRUE(mesh.Create(4, 6));
    EXPECT_EQ(mesh.GetVertices(1), nullptr);
    EXPECT_EQ(mesh.GetVertices(0)->GetFormat(), STestVertex16::kFormat);
    EXPECT_EQ(mesh.GetVertices(0)->GetStride(), 16u);
    STestVertex16* v = mesh.LockVertices();
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < 4; ++i) v[i] = {float(i), 2.0f * float(i), 0.0f, 1.0f};
    mesh.UnlockVertices();
    std::uint16_t* index = mesh.LockIndices();
    ASSERT_NE(index, nullptr);
    const std::uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(index, quad, sizeof(quad));
    mesh.UnlockIndices();

    // What was written is what the buffers hold.
    v = mesh.LockVertices();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v[3].y, 6.0f);
    mesh.UnlockVertices();
    index = mesh.LockIndices();
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(std::memcmp(index, quad, sizeof(quad)), 0);
    mesh.UnlockIndices();

    // Throws away what was recorded so far, so that the next check sees one draw.
    Draws();
    EXPECT_TRUE(mesh.Render(*view, context, material, nullptr, 0));
    EXPECT_EQ(Draws(), std::vector<std::string>{"DrawIndexedPrimitive(4,0,0,4,0,2)"});
    // The draw count follows the index count; 0 hands out no indices.
    mesh.SetCounts(4, 3);
    EXPECT_TRUE(mesh.Render(*view, context, material, nullptr, 0));
    EXPECT_EQ(Draws(), std::vector<std::string>{"DrawIndexedPrimitive(4,0,0,4,0,1)"});
    mesh.SetCounts(4, 0);
    EXPECT_EQ(mesh.GetIndices(), nullptr);
    mesh.Release();
    EXPECT_EQ(mesh.GetVertexCount(), 0u);
    // After Release the vertex buffer object is still handed out, but it is empty.
    EXPECT_EQ(mesh.GetVertices(0)->GetCount(), 0u);
}

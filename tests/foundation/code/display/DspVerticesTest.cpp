/*
 * Tests vertex and index lists, the declarations built from vertex format codes, the append rings,
 * and the byte copy of the driver table. The fixture sets up a recording device first and then the
 * buffer and shader managers on it, which the lists and BuildDeclaration reach as global
 * instances. Expected values are written out as plain offsets, sizes and counts, so a change to
 * the format table or to the ring arithmetic shows up here. The driver table test stands apart and
 * needs no device.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numeric>
#include <vector>

#include "BaseDriverTable.h"
#include "DspBufferDX9.h"
#include "DspDeviceRecorder.h"
#include "DspIndices.h"
#include "DspShaderManager.h"
#include "DspVertices.h"

using gpu::DeclType;
using gpu::DeclUsage;
using gpu::VertexElement;

namespace {

// The buffer manager and the shader manager over a recording device.
class DspVerticesTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = std::make_unique<gpu::CDspDeviceRecorder>(gpu::Caps{}, gpu::PresentParameters{});
        CDspBufferDX9::CreateInstance(*device);
        CDspShaderManager::Create(*device, 1000, 200);
    }
    // The managers go before the device they were created on, which lives until the fixture itself
    // is destroyed. One test has already destroyed the shader manager by this point, so Destroy
    // has to accept a second call.
    void TearDown() override {
        CDspShaderManager::Destroy();
        CDspBufferDX9::Destroy();
    }

    // Builds a declaration and returns a copy of its elements, end element included. The two
    // vectors run in parallel with one entry per stream; the stream count comes from codes, so
    // wanted must be at least as long.
    std::vector<VertexElement> Declaration(std::vector<std::uint32_t> wanted, std::vector<std::uint32_t> codes) {
        std::int32_t handle = -1;
        EXPECT_TRUE(CDspVertices::BuildDeclaration(wanted.data(), codes.data(), static_cast<std::uint32_t>(codes.size()),
                                                   handle));
        const CDspShaderManager::SDeclarationEntry* entry = CDspShaderManager::GetInstance()->GetDeclaration(handle);
        // An unknown handle gives an empty vector, so the caller's comparison fails instead of
        // reading through null.
        return entry ? entry->elements : std::vector<VertexElement>{};
    }

    std::unique_ptr<gpu::CDspDeviceRecorder> device;
};

// Shorthand for an expected element. The stream comes last here, though it is the first field of
// VertexElement, so that single-stream cases can leave it out.
VertexElement E(std::uint16_t offset, DeclType type, DeclUsage usage, std::uint8_t index = 0, std::uint16_t stream = 0) {
    return VertexElement{stream, offset, type, 0, usage, index};
}

}  // namespace

// A format code is a set of bits, each standing for one element, and the stride is the sum of
// their sizes. For Std, 0x20801 is 0x1 (Float3, 12 bytes), 0x800 (Float3, 12) and 0x20000 (Float2,
// 8), which gives offsets 0, 12 and 24 and a stride of 32.
TEST_F(DspVerticesTest, EveryVertexClassHasItsElementsInTableOrderAtPackedOffsets) {
    struct Case {
        const char* name;
        // A factory rather than an object, so each list is created in its own loop pass and
        // released before the next one.
        std::function<std::unique_ptr<CDspVertices>()> make;
        std::uint32_t code, stride;
        std::vector<VertexElement> elements;  // without the end element
    };
    const auto F2 = DeclType::Float2, F3 = DeclType::Float3, F4 = DeclType::Float4, C = DeclType::D3DColor;
    const auto S2 = DeclType::Short2, S4 = DeclType::Short4, F1 = DeclType::Float1;
    const auto P = DeclUsage::Position, N = DeclUsage::Normal, T = DeclUsage::TexCoord, Col = DeclUsage::Color;
    const std::vector<Case> cases = {
        {"Std", [] { return std::make_unique<CDspStdVertices>(4, 2); }, 0x20801, 32, {E(0, F3, P), E(12, F3, N), E(24, F2, T)}},
        {"Simple", [] { return std::make_unique<CDspSimpleVertices>(4, 2); }, 0x1, 12, {E(0, F3, P)}},
        {"UV", [] { return std::make_unique<CDspUVVertices>(4, 2); }, 0x20000, 8, {E(0, F2, T)}},
        {"Tangent", [] { return std::make_unique<CDspTangentVertices>(4, 2); }, 0x3000, 24,
         {E(0, F3, DeclUsage::Tangent), E(12, F3, DeclUsage::Binormal)}},
        {"Skinned", [] { return std::make_unique<CDspSkinnedVertices>(4, 2); }, 0xC, 8,
         {E(0, C, DeclUsage::BlendWeight), E(4, C, DeclUsage::BlendIndices)}},
        {"Screen", [] { return std::make_unique<CDspScreenVertices>(4, 2); }, 0x4028000, 28,
         {E(0, F4, P), E(16, C, Col), E(20, F2, T)}},
        {"Color", [] { return std::make_unique<CDspColorVertices>(4, 2); }, 0x8000, 4, {E(0, C, Col)}},
        {"SingleScalar", [] { return std::make_unique<CDspSingleScalarVertices>(4, 2); }, 0x200000, 4, {E(0, F1, T, 4)}},
        {"StdColored", [] { return std::make_unique<CDspStdColoredVertices>(4, 2); }, 0x28001, 24,
         {E(0, F3, P), E(12, C, Col), E(16, F2, T)}},
        {"PosNrm", [] { return std::make_unique<CDspPosNrmVertices>(4, 2); }, 0x801, 24, {E(0, F3, P), E(12, F3, N)}},
        {"P3fN4sCT2f", [] { return std::make_unique<CDspP3fN4sCT2fVertices>(4, 2); }, 0x8028001, 32,
         {E(0, F3, P), E(12, S4, N), E(20, C, Col), E(24, F2, T)}},
        {"P3fN4sPsize1fT2f", [] { return std::make_unique<CDspP3fN4sPsize1fT2fVertices>(4, 2); }, 0x8024001, 32,
         {E(0, F3, P), E(12, S4, N), E(20, F1, DeclUsage::PSize), E(24, F2, T)}},
        {"P3fN4sPsize1fCT2s", [] { return std::make_unique<CDspP3fN4sPsize1fCT2sVertices>(4, 2); }, 0x2800C001, 32,
         {E(0, F3, P), E(12, S4, N), E(20, F1, DeclUsage::PSize), E(24, C, Col), E(28, S2, T)}},
        {"P3fN3fCT2s", [] { return std::make_unique<CDspP3fN3fCT2sVertices>(4, 2); }, 0x20008801, 32,
         {E(0, F3, P), E(12, F3, N), E(24, C, Col), E(28, S2, T)}},
        {"P4sCT2s", [] { return std::make_unique<CDspP4sCT2sVertices>(4, 2); }, 0x20008002, 16,
         {E(0, S4, P), E(8, C, Col), E(12, S2, T)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CDspVertices> list = c.make();
        EXPECT_EQ(list->GetFormat(), c.code);
        EXPECT_EQ(list->GetStride(), c.stride);
        EXPECT_EQ(list->GetSize(), 4 * c.stride);
        EXPECT_EQ(DspGetVertexSize(c.code), c.stride);
        std::vector<VertexElement> expected = c.elements;
        expected.push_back(CDspShaderManager::kEndElement);
        // Wanted mask and layout are the same here, so no element may be dropped.
        EXPECT_EQ(Declaration({c.code}, {c.code}), expected);
    }
}

// BuildDeclaration walks the layout code to count offsets and emits just the elements that are
// also in the wanted mask. In the second case the layout 0x20801 has a 12-byte normal that is not
// wanted, so the texture coordinate stays at 24 instead of moving up to 12. In the third, stream 1
// holds a 4-byte colour before its texture coordinate, hence offset 4, while the colour wanted
// from stream 0 is not in that layout and vanishes.
TEST_F(DspVerticesTest, DeclarationsFollowTheLayoutNotTheWantedMask) {
    // Two position rows: XY comes first because the table says so, not the bit values.
    EXPECT_EQ(Declaration({0x11}, {0x11}),
              (std::vector<VertexElement>{E(0, DeclType::Float2, DeclUsage::Position),
                                          E(8, DeclType::Float3, DeclUsage::Position), CDspShaderManager::kEndElement}));
    // An element of the layout that is not wanted still takes its room.
    EXPECT_EQ(Declaration({0x20001}, {0x20801}),
              (std::vector<VertexElement>{E(0, DeclType::Float3, DeclUsage::Position),
                                          E(24, DeclType::Float2, DeclUsage::TexCoord), CDspShaderManager::kEndElement}));
    // A wanted element the layout lacks gives nothing; each stream counts its own offsets.
    EXPECT_EQ(Declaration({0x8001, 0x20000}, {0x1, 0x28000}),
              (std::vector<VertexElement>{E(0, DeclType::Float3, DeclUsage::Position),
                                          E(4, DeclType::Float2, DeclUsage::TexCoord, 0, 1),
                                          CDspShaderManager::kEndElement}));
    // One entry for each of the three different declarations built above.
    EXPECT_EQ(CDspShaderManager::GetInstance()->GetDeclarationCount(), 3);
    // Without a shader manager nothing can be built.
    CDspShaderManager::Destroy();
    std::int32_t handle = -1;
    const std::uint32_t code = 1;
    EXPECT_FALSE(CDspVertices::BuildDeclaration(&code, &code, 1, handle));
}

TEST_F(DspVerticesTest, ListsCreateLockAndReleaseTheirBuffers) {
    CDspBufferDX9& buffers = *CDspBufferDX9::GetInstance();
    CDspStdVertices list(8, 2);
    ASSERT_NE(list.GetBuffer(), -1);
    // 8 vertices of 32 bytes.
    EXPECT_EQ(buffers.GetVertexEntry(list.GetBuffer())->byteSize, 256u);

    void* first = nullptr;
    // Starts as a non-null value so that the check below proves a refused Lock clears the pointer
    // it was given.
    void* second = reinterpret_cast<void*>(1);
    ASSERT_TRUE(list.Lock(first, 0, 0, false));
    EXPECT_TRUE(list.IsLocked());
    EXPECT_FALSE(list.Lock(second, 0, 0, false));  // not nested
    EXPECT_EQ(second, nullptr);
    list.Unlock();
    list.Unlock();  // nothing happens
    EXPECT_FALSE(list.IsLocked());

    // Re-creating with count 0 releases the buffer (even while locked) and leaves an empty list.
    ASSERT_TRUE(list.Lock(first, 0, 0, false));
    EXPECT_FALSE(list.Create(0, 32, 0x20801, 2));
    EXPECT_EQ(list.GetBuffer(), -1);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_FALSE(list.IsLocked());
    // The count is back to zero, so the old buffer was really released and not just forgotten by
    // the list.
    EXPECT_EQ(buffers.GetVertexBufferCount(), 0);
    EXPECT_FALSE(list.Lock(first, 0, 0, false));

    CDspStdIndices small(6, 2);
    CDspBigIndices big(6, 2);
    // Six indices take 2 bytes each in the small list and 4 in the big one, which is why only the
    // latter is flagged index32.
    EXPECT_EQ(small.GetSize(), 12u);
    EXPECT_EQ(big.GetSize(), 24u);
    EXPECT_TRUE(buffers.GetIndexEntry(big.GetBuffer())->index32);
    std::uint16_t* indices = nullptr;
    ASSERT_TRUE(small.LockAll(indices));
    for (std::uint16_t i = 0; i < 6; ++i) indices[i] = i;
    small.Unlock();
    small.Optimize(6);
    EXPECT_TRUE(small.IsOptimized());
    {
        // A third index buffer that lives only for this scope; its destructor has to bring the
        // count back to 2.
        CDspStdIndices gone(3, 2);
        EXPECT_EQ(buffers.GetIndexBufferCount(), 3);
    }
    EXPECT_EQ(buffers.GetIndexBufferCount(), 2);
}

// Both rings round a request up to 16 bytes and place it at the fill position if it ends before
// the end of the buffer. From 16, a request for 100 takes 112 and fills up to 128; the next 112
// reach 240. Another 16 would end exactly at 256, so it goes to offset 0 instead. A request for
// all 256 bytes still succeeds, since it restarts at 0.
TEST_F(DspVerticesTest, RingsAppendInSixteenByteStepsAndRestartWithDiscardWhenFull) {
    CDspDynamicVertices vertices(256);
    CDspDynamicIndices16 indices(256);
    // The vertex ring has no fixed format, and a stride of 1 makes its count a count of bytes. The
    // index ring counts 16-bit indices, so 256 bytes are 128.
    EXPECT_EQ(vertices.GetFormat(), 0u);
    EXPECT_EQ(vertices.GetStride(), 1u);
    EXPECT_EQ(indices.GetCount(), 128u);

    struct Step {
        std::uint32_t bytes;
        bool discard;
        std::uint32_t offset, fill;
    };
    // 1 byte takes 16; an allocation ending exactly at the end restarts at 0; forcing discard restarts too.
    const Step steps[] = {{1, false, 0, 16}, {100, false, 16, 128}, {112, false, 128, 240},
                          {16, false, 0, 16},  {64, false, 16, 80},   {32, true, 0, 32}, {256, false, 0, 256}};
    // The steps depend on their order, as each one starts from the fill position the previous one
    // left.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.bytes);
        ASSERT_NE(vertices.Allocate(s.bytes, s.discard), nullptr);
        ASSERT_NE(indices.Allocate(s.bytes, s.discard), nullptr);
        EXPECT_EQ(vertices.GetStreamOffset(), s.offset);
        EXPECT_EQ(indices.GetOffset(), s.offset);
        EXPECT_EQ(vertices.GetFillPosition(), s.fill);
        EXPECT_EQ(indices.GetFillPosition(), s.fill);
        // Each allocation leaves the buffer locked, so without this the next step would be
        // refused.
        vertices.Unlock();
        indices.Unlock();
    }

    // Refused requests leave the ring where it was: larger than the buffer, empty, or a failed lock.
    ASSERT_NE(vertices.Allocate(16, true), nullptr);
    ASSERT_NE(indices.Allocate(16, true), nullptr);
    // Both rings are still locked from the allocations above. That is what makes the last request
    // fail, although 16 bytes would fit.
    for (std::uint32_t bytes : {257u, 0u, 16u}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(vertices.Allocate(bytes, false), nullptr);
        EXPECT_EQ(indices.Allocate(bytes, false), nullptr);
        EXPECT_EQ(vertices.GetFillPosition(), 16u);
        EXPECT_EQ(vertices.GetStreamOffset(), 0u);
        EXPECT_EQ(indices.GetFillPosition(), 16u);
    }
}

TEST(BaseDriverTable, CopiesEveryByteInBlocksAndRest) {
    EXPECT_EQ(BaseDriverTable().GetVariant(), 0u);
    const auto& tables = BaseDriverTables();
    // Compares addresses: the table in use must be one of the registered objects, not a copy.
    EXPECT_NE(std::find(tables.begin(), tables.end(), static_cast<const IBaseDriverTable*>(&BaseDriverTable())),
              tables.end());
    // The lengths lie on and around multiples of 16, so whole blocks, a remainder alone and both
    // together all occur: 33 is two blocks and 1 byte, 100 is six blocks and 4.
    for (std::uint32_t n : {0u, 1u, 15u, 16u, 17u, 33u, 100u}) {
        // The extra byte at the end is a guard against writing too far. The source holds 1 to n,
        // at most 100, so no source byte equals the 0xEE fill and a skipped byte is noticed too.
        std::vector<std::uint8_t> source(n), dest(n + 1, 0xEE);
        std::iota(source.begin(), source.end(), std::uint8_t{1});
        BaseDriverCopy(dest.data(), source.data(), n);
        EXPECT_TRUE(std::equal(source.begin(), source.end(), dest.begin())) << n;
        EXPECT_EQ(dest[n], 0xEE) << n;
    }
}

/*
 * Exercises the billboard side of CPlnMain: construction, texture lookup, adding quads and
 * preparing the next frame. The first request for a loadable texture creates a batch with a locked
 * vertex list, AddBillboard copies offset quads into it, and PrepareBillboards reports the camera,
 * resets the counts and enlarges a batch that ran out of room. The batches share one index list,
 * which has to reach as far as the largest of them. Each test creates the fixture before the
 * manager, so the display and the image files outlive it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DspBaseTextures.h"
#include "DspShaderTestKit.h"
#include "FmtImageFile.h"
#include "PlnMain.h"
#include "PlnWind.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"

// The billboard batches of the plant manager over the recording device.
namespace {

// The tree side left out: only the camera hand-off is recorded.
class CBillboardTestMain : public CPlnMain {
public:
    CPlnResource* LoadTree(const std::string&, std::uint32_t) override { return nullptr; }
    void ReleaseTree(CPlnResource*) override {}
    std::unique_ptr<CPlnWind> CreateWind(const void*) override { return nullptr; }
    // PrepareBillboards ends up here, which lets a test see both the position passed on and the
    // state of the batches at that moment. The empty check comes first because a manager without
    // textures has no batch 0 to look at.
    void SetCamera(const CMatVector3& position) override {
        cameras.push_back(position);
        // The batches are still locked from the last frame when the trees hear of the camera.
        lockedAtCamera = !GetBatches().empty() && GetBatches()[0].vertices->IsLocked();
    }
    std::vector<CMatVector3> cameras;
    bool lockedAtCamera = false;
};

class CBillboardFixture {
public:
    CBillboardFixture() {
        FmtImage image;
        image.width = image.height = 2;
        // Two by two pixels at four bytes each make the 16 bytes.
        image.rgba.assign(16, 200);
        dir.WriteFile("pine_bb.tga", FmtWriteTga(image, true));
        dir.WriteFile("oak_bb.tga", FmtWriteTga(image, true));
    }
    std::string File(const std::string& name) const { return (dir.Path() / name).string(); }
    // Each corner gets different values on each axis, so a swapped corner or axis shows up in a
    // comparison. With base 1, corner 3 is at (4, 6, -3) with colour 0xFF000003 and u 1.5.
    static void Quad(SPlnBillboardVertex quad[4], float base) {
        for (int k = 0; k < 4; ++k)
            quad[k] = {{base + k, 2.0f * k, -float(k)}, 0xFF000000u + k, {0.5f * k, 1.0f}};
    }
    // Copies the indices out while the lock is held, since the pointer is only good until Unlock.
    // A failed lock gives an empty vector, which the callers' size assertions then catch. The cast
    // is there because locking needs a non-const list.
    static std::vector<std::uint16_t> ReadIndices(const CDspStdIndices& indices) {
        std::uint16_t* data = nullptr;
        auto& list = const_cast<CDspStdIndices&>(indices);
        if (!list.LockAll(data)) return {};
        std::vector<std::uint16_t> out(data, data + indices.GetCount());
        list.Unlock();
        return out;
    }

    CTestRecordingDisplay display{0x200, 0x200};
    TestTempDir dir;
    TestMessageBoxRecorder boxes;
};

}  // namespace

TEST(PlnMain, ConstructionFillsTheWhiteTextureAndTheSharedQuadIndices) {
    CBillboardFixture f;
    {
        // The inner scope ends the manager's life before the last check, which expects the global
        // pointer to be cleared by then.
        CBillboardTestMain main;
        EXPECT_EQ(CPlnMain::GetMain(), &main);
        EXPECT_TRUE(f.boxes.Requests().empty());
        SDspTextureLock lock;
        auto* white = const_cast<CDspDynamicTexture*>(main.GetWhiteTexture());
        ASSERT_TRUE(white->Lock(lock));
        EXPECT_EQ(lock.width, 64u);
        EXPECT_EQ(lock.height, 64u);
        // A row of 64 texels takes 256 bytes at four bytes each. Rows are stepped by the pitch,
        // which may be larger than that.
        for (std::uint32_t row = 0; row < 64; ++row)
            for (std::uint32_t b = 0; b < 256; ++b)
                ASSERT_EQ(static_cast<const std::uint8_t*>(lock.bits)[row * lock.pitch + b], 0xFF);
        white->Unlock();

        const std::vector<std::uint16_t> indices = CBillboardFixture::ReadIndices(*main.GetIndices());
        // Room for 100 quads at six indices each, matching the starting capacity of a batch.
        ASSERT_EQ(indices.size(), 600u);
        // First, middle and last quad. For quad 57 the corners start at vertex 228, so indices 342
        // to 347 read 228, 229, 230, 228, 230, 231.
        for (std::uint16_t i : {0, 57, 99}) {
            const std::uint16_t b = 4 * i;
            const std::vector<std::uint16_t> expected = {b, std::uint16_t(b + 1), std::uint16_t(b + 2),
                                                         b, std::uint16_t(b + 2), std::uint16_t(b + 3)};
            EXPECT_EQ(std::vector<std::uint16_t>(indices.begin() + 6 * i, indices.begin() + 6 * i + 6),
                      expected);
        }
        EXPECT_GE(main.GetDeclaration(), 0);
        // Pixel variants for 1.1, 1.4 and 2.0, vertex variants for 1.1 and 2.0, all of key 0.
        struct Row {
            const CDspGeneratedShader* shader;
            std::vector<std::uint16_t> versions;
        } rows[] = {{main.GetPixelShader(), {0x101, 0x104, 0x200}}, {main.GetVertexShader(), {0x101, 0x200}}};
        for (const Row& row : rows) {
            ASSERT_EQ(row.shader->GetVariantCount(), row.versions.size());
            for (std::uint32_t i = 0; i < row.versions.size(); ++i) {
                SDspShaderVariantDesc desc;
                ASSERT_TRUE(row.shader->GetVariantDesc(i, desc));
                EXPECT_EQ(desc.key, 0u);
                EXPECT_EQ(desc.version, row.versions[i]);
            }
        }
    }
    EXPECT_EQ(CPlnMain::GetMain(), nullptr);
}

TEST(PlnMain, BillboardTexturesAreLoadedOnceAlsoWhenTheyFail) {
    CBillboardFixture f;
    CBillboardTestMain main;
    CDspTexture* pine = main.GetBillboardTexture(f.File("pine_bb.tga"));
    ASSERT_NE(pine, nullptr);
    DspTestExpectOwnSampling(pine, 0x603, 0x501, "billboard");
    EXPECT_EQ(main.GetBillboardTexture(f.File("missing.tga")), nullptr);
    ASSERT_EQ(main.GetBatches().size(), 1u);  // no batch for a missing image

    // Neither name is read again: the loaded file may go, the missing one may appear.
    std::filesystem::remove(f.dir.Path() / "pine_bb.tga");
    // A valid image now sits under the name that failed, so a second attempt to read it would
    // succeed and show itself as a non-null texture and a second batch.
    std::filesystem::copy_file(f.dir.Path() / "oak_bb.tga", f.dir.Path() / "missing.tga");
    EXPECT_EQ(main.GetBillboardTexture(f.File("pine_bb.tga")), pine);
    EXPECT_EQ(main.GetBillboardTexture(f.File("missing.tga")), nullptr);
    EXPECT_EQ(main.GetBatches().size(), 1u);
    const SPlnBillboardBatch& batch = main.GetBatches()[0];
    EXPECT_EQ(batch.texture, pine);
    EXPECT_EQ(batch.capacity, 100u);
    // Capacity counts quads and the list counts vertices: 100 quads of four corners.
    EXPECT_EQ(batch.vertices->GetCount(), 400u);
    EXPECT_EQ(batch.vertices->GetUsage(), CPlnBillboardVertices::kUsage);
    // The list is locked as soon as the batch exists, so quads can be added before the first
    // PrepareBillboards.
    EXPECT_TRUE(batch.vertices->IsLocked());
}

TEST(PlnMain, QuadsAreCopiedOffsetIntoTheirBatch) {
    CBillboardFixture f;
    CBillboardTestMain main;
    const std::string pine = f.File("pine_bb.tga"), oak = f.File("oak_bb.tga");
    main.GetBillboardTexture(pine);
    main.GetBillboardTexture(oak);  // the second batch moves the first in the vector
    SPlnBillboardVertex quad[4];
    CBillboardFixture::Quad(quad, 1.0f);
    // The additions alternate between batches, so each must keep its own write position for the
    // two oak quads to end up next to each other.
    main.AddBillboard(oak, {10.0f, 20.0f, 30.0f}, quad);
    main.AddBillboard(pine, {0.0f, 0.0f, 0.0f}, quad);
    main.AddBillboard(oak, {-1.0f, 0.0f, 0.5f}, quad);
    // This name was never requested and has no batch. Its quad must not land in another one, so
    // the counts below stay at 2 and 1.
    main.AddBillboard(f.File("unknown.tga"), {0.0f, 0.0f, 0.0f}, quad);

    const SPlnBillboardBatch& batch = main.GetBatches()[1];
    ASSERT_EQ(batch.count, 2u);
    EXPECT_EQ(main.GetBatches()[0].count, 1u);
    // The cursor stands just past the last quad written, so stepping back two quads reaches the
    // first. Corner 0 has x = 1, giving 11 in the first oak quad and 0 in the second.
    const auto* written =
        reinterpret_cast<const SPlnBillboardVertex*>(batch.cursor - 2 * CPlnMain::kQuadBytes);
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(written[k].position[0], quad[k].position[0] + 10.0f);
        EXPECT_FLOAT_EQ(written[k].position[1], quad[k].position[1] + 20.0f);
        EXPECT_FLOAT_EQ(written[k].position[2], quad[k].position[2] + 30.0f);
        EXPECT_EQ(written[k].color, quad[k].color);
        EXPECT_EQ(written[k].texCoord[0], quad[k].texCoord[0]);
        EXPECT_FLOAT_EQ(written[4 + k].position[0], quad[k].position[0] - 1.0f);
        EXPECT_FLOAT_EQ(written[4 + k].position[2], quad[k].position[2] + 0.5f);
    }
}

TEST(PlnMain, AnOverflowedBatchGrowsByHalfAndTheSharedIndicesFollow) {
    CBillboardFixture f;
    CBillboardTestMain main;
    const std::string pine = f.File("pine_bb.tga"), oak = f.File("oak_bb.tga");
    main.GetBillboardTexture(pine);
    main.GetBillboardTexture(oak);
    SPlnBillboardVertex quad[4];
    CBillboardFixture::Quad(quad, 0.0f);
    // Exactly fills the batch. The next quad is not stored: it raises the overflow to 1 while the
    // count stays at 100.
    for (int i = 0; i < 100; ++i) main.AddBillboard(pine, {}, quad);
    EXPECT_EQ(main.GetBatches()[0].overflow, 0u);
    main.AddBillboard(pine, {}, quad);
    EXPECT_EQ(main.GetBatches()[0].overflow, 1u);
    EXPECT_EQ(main.GetBatches()[0].count, 100u);
    for (int i = 0; i < 7; ++i) main.AddBillboard(oak, {}, quad);

    // Growth waits until here: one overflowed quad takes the capacity from 100 to 150, while the
    // oak batch with its seven quads keeps its size and only has its count reset.
    main.PrepareBillboards({1.0f, 2.0f, 3.0f});
    ASSERT_EQ(main.cameras.size(), 1u);
    EXPECT_TRUE(main.lockedAtCamera);
    const SPlnBillboardBatch& grown = main.GetBatches()[0];
    EXPECT_EQ(grown.capacity, 150u);
    EXPECT_EQ(grown.vertices->GetCount(), 600u);
    EXPECT_EQ(grown.overflow, 0u);
    EXPECT_EQ(grown.count, 0u);
    EXPECT_TRUE(grown.vertices->IsLocked());
    EXPECT_EQ(main.GetBatches()[1].capacity, 100u);
    EXPECT_EQ(main.GetBatches()[1].count, 0u);
    EXPECT_EQ(main.GetIndexCapacity(), 150u);
    const std::vector<std::uint16_t> indices = CBillboardFixture::ReadIndices(*main.GetIndices());
    ASSERT_EQ(indices.size(), 900u);
    // The last index of quad 149 is 599, the last of the 600 vertices.
    EXPECT_EQ(indices[6 * 149 + 5], 4 * 149 + 3);
    for (int i = 0; i < 150; ++i) main.AddBillboard(pine, {}, quad);
    EXPECT_EQ(main.GetBatches()[0].overflow, 0u);
}

TEST(PlnMain, ABatchWhoseVerticesCannotBeLockedTakesNoQuads) {
    CBillboardFixture f;
    CBillboardTestMain main;
    const std::string pine = f.File("pine_bb.tga");
    main.GetBillboardTexture(pine);
    SPlnBillboardVertex quad[4];
    CBillboardFixture::Quad(quad, 0.0f);
    // Leaves a count of 1, so the zero expected at the end shows that the reset happens even when
    // the lock fails.
    main.AddBillboard(pine, {}, quad);
    // The list loses its buffer (as after a failed restore): the next lock fails.
    auto& vertices = const_cast<CPlnBillboardVertices&>(*main.GetBatches()[0].vertices);
    // Zero vertices leave nothing to lock, while stride, format and usage stay as the batch had
    // them.
    vertices.Create(0, CPlnBillboardVertices::kStride, CPlnBillboardVertices::kFormat,
                    CPlnBillboardVertices::kUsage);
    main.PrepareBillboards({});
    main.AddBillboard(pine, {}, quad);
    EXPECT_EQ(main.GetBatches()[0].count, 0u);
    // A quad refused for want of a lock is not counted as overflow, which would otherwise ask for
    // a larger batch.
    EXPECT_EQ(main.GetBatches()[0].overflow, 0u);
}

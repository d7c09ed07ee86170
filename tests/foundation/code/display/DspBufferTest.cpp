/*
 * Checks a manager that keeps vertex and index buffers in two fixed-size tables and addresses them
 * by integer handle. The fixture runs it against a recording device whose buffers are wrapped: a
 * lock goes from the manager to the wrapper, which logs its flags, and on to the recorder's own
 * buffer. The tests then compare the manager's results and entries with the device's call list and
 * the message boxes raised. Device buffers must be released before a device reset and restored
 * after it; one test makes both calls by hand, and the last one lets the display do so.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

#include "DspBaseMainDX9.h"
#include "DspBufferDX9.h"
#include "DspDeviceRecorder.h"
#include "DspFormats.h"
#include "DspTestDoubles.h"
#include "TestMessageBox.h"

namespace {

// Vertex and index buffers that log the flags of every lock.
template <typename Interface>
class CFlagBuffer : public Interface {
public:
    // The log is held by reference, so the vector has to outlive the buffer. The device owns it
    // here, and the wrappers it hands out share it.
    CFlagBuffer(std::shared_ptr<Interface> inner, std::vector<std::uint32_t>& locks)
        : m_Inner(std::move(inner)), m_Locks(locks) {}
    std::uint32_t GetLength() const override { return m_Inner->GetLength(); }
    std::uint32_t GetUsage() const override { return m_Inner->GetUsage(); }
    gpu::Pool GetPool() const override { return m_Inner->GetPool(); }
    gpu::Result Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) override {
        // Logged before forwarding, so a lock that the inner buffer refuses still leaves an entry.
        // A missing entry therefore means that the caller never got as far as the buffer.
        m_Locks.push_back(flags);
        return m_Inner->Lock(offset, size, data, flags);
    }
    gpu::Result Unlock() override { return m_Inner->Unlock(); }
    const std::shared_ptr<Interface>& Inner() const { return m_Inner; }

protected:
    std::shared_ptr<Interface> m_Inner;
    std::vector<std::uint32_t>& m_Locks;
};

// Adds the format query, which the template shared with vertex buffers does not forward.
class CFlagIndexBuffer : public CFlagBuffer<gpu::IDspIndexBuffer> {
public:
    using CFlagBuffer::CFlagBuffer;
    gpu::Format GetFormat() const override { return m_Inner->GetFormat(); }
};

// The recording device, with buffers that log their lock flags and creations that can be made to fail.
class CBufferDevice : public gpu::CDspDeviceRecorder {
public:
    // Vertex and index buffers append to the same list, so a test clears it before looking at the
    // flags of one kind.
    std::vector<std::uint32_t> locks;
    bool failCreation = false;

    CBufferDevice() : CDspDeviceRecorder(gpu::Caps{}, gpu::PresentParameters{}) {}
    gpu::Result CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, gpu::Pool pool,
                                   std::shared_ptr<gpu::IDspVertexBuffer>& out) override {
        // Returns before the recorder is reached: the simulated failure adds nothing to the call
        // list and leaves the output pointer as the caller passed it.
        if (failCreation) return gpu::kErrOutOfVideoMemory;
        const gpu::Result r = CDspDeviceRecorder::CreateVertexBuffer(length, usage, pool, out);
        // The wrapper takes over the recorder's pointer and replaces it in the output. A null
        // result stays null, so a creation refused by the recorder is not hidden behind a wrapper
        // with nothing inside.
        if (out) out = std::make_shared<CFlagBuffer<gpu::IDspVertexBuffer>>(out, locks);
        return r;
    }
    gpu::Result CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, gpu::Format format,
                                  gpu::Pool pool, std::shared_ptr<gpu::IDspIndexBuffer>& out) override {
        if (failCreation) return gpu::kErrOutOfVideoMemory;
        const gpu::Result r = CDspDeviceRecorder::CreateIndexBuffer(length, usage, format, pool, out);
        if (out) out = std::make_shared<CFlagIndexBuffer>(out, locks);
        return r;
    }
};

// The manager is a single global instance, so it is created and destroyed around each test.
// TearDown runs before the fixture's members are destroyed, which means the device and its lock
// log still exist while the manager goes away.
class DspBufferTest : public ::testing::Test {
protected:
    void SetUp() override { buffers = CDspBufferDX9::CreateInstance(device); }
    void TearDown() override { CDspBufferDX9::Destroy(); }

    // The defaults give four elements of 16 bytes. EXPECT is used because a fatal assertion cannot
    // return from a function with a result; if creation fails without setting the handle, the
    // caller receives -1, which the manager refuses.
    std::int32_t Vertices(std::uint32_t usage, std::uint32_t bytes = 64, std::uint32_t stride = 16) {
        std::int32_t handle = -1;
        EXPECT_TRUE(buffers->CreateVertexBuffer(bytes, 0, usage, stride, handle));
        return handle;
    }

    CBufferDevice device;
    CDspBufferDX9* buffers = nullptr;
    TestMessageBoxRecorder boxes{os::MessageBoxAnswer::Ok};
};

}  // namespace

TEST_F(DspBufferTest, OneInstanceWhoseTablesFillUpAndReuseTheLowestHandle) {
    EXPECT_EQ(CDspBufferDX9::CreateInstance(device), buffers);
    EXPECT_EQ(CDspBufferDX9::GetInstance(), buffers);
    // An empty table hands out 0, 1, 2 and so on, because the lowest free slot is taken first.
    for (std::int32_t i = 0; i < CDspBufferDX9::kCapacity; ++i) {
        std::int32_t handle = -1;
        ASSERT_TRUE(buffers->CreateVertexBuffer(16, 0, 0, 16, handle));
        ASSERT_EQ(handle, i);
    }
    // 77 is a marker: a failed creation must leave the caller's handle untouched.
    std::int32_t handle = 77;
    EXPECT_FALSE(buffers->CreateVertexBuffer(16, 0, 0, 16, handle));
    EXPECT_EQ(handle, 77);
    EXPECT_EQ(buffers->GetVertexBufferCount(), CDspBufferDX9::kCapacity);
    EXPECT_TRUE(boxes.Requests().empty());  // a full table fails silently
    // With the table full, releasing 17 makes it the one free slot, so the next creation has to
    // return it. The second release fails because the slot is already empty.
    EXPECT_TRUE(buffers->ReleaseVertexBuffer(17));
    EXPECT_FALSE(buffers->ReleaseVertexBuffer(17));
    ASSERT_TRUE(buffers->CreateVertexBuffer(16, 0, 0, 16, handle));
    EXPECT_EQ(handle, 17);

    // The vertex table is full again at this point, so filling the index table from empty shows
    // that the two do not share slots.
    for (std::int32_t i = 0; i < CDspBufferDX9::kCapacity; ++i)
        ASSERT_TRUE(buffers->CreateIndexBuffer(3, 0, 0, handle));
    EXPECT_FALSE(buffers->CreateIndexBuffer(3, 0, 0, handle));
    EXPECT_TRUE(buffers->ReleaseIndexBuffer(4321));
    ASSERT_TRUE(buffers->CreateIndexBuffer(3, 0, 0, handle));
    EXPECT_EQ(handle, 4321);
}

TEST_F(DspBufferTest, EntriesKeepTheirParameters) {
    std::int32_t handle = -1;
    EXPECT_FALSE(buffers->CreateIndexBuffer(0, 0, 0, handle));
    EXPECT_EQ(buffers->GetIndexBufferCount(), 0);
    // The zero count is turned down by the manager itself, before a device call is made.
    EXPECT_TRUE(device.CallsStartingWith("CreateIndexBuffer").empty());

    struct SCase {
        std::uint32_t count, index32;
        gpu::Format format;
        std::uint32_t triangles, bytes;
    };
    // Triangles are the count divided by three, rounded down: 7 indices give 2 triangles and 7 * 2
    // = 14 bytes. The last row passes 2 as the width argument and still gets 16-bit indices, so it
    // is not a plain non-zero test.
    const SCase cases[] = {{10, 0, gpu::Format::Index16, 3, 20},
                           {10, 1, gpu::Format::Index32, 3, 40},
                           {7, 2, gpu::Format::Index16, 2, 14}};
    for (const SCase& c : cases) {
        ASSERT_TRUE(buffers->CreateIndexBuffer(c.count, c.index32, DSP_USAGE_DEFAULTPOOL, handle));
        const CDspBufferDX9::SIndexEntry* entry = buffers->GetIndexEntry(handle);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->format, c.format);
        EXPECT_EQ(entry->triangleCount, c.triangles);
        EXPECT_EQ(entry->byteSize, c.bytes);
        EXPECT_EQ(entry->buffer->GetLength(), c.bytes);
        EXPECT_EQ(entry->buffer->GetPool(), gpu::Pool::Default);
    }

    // 100 bytes at a stride of 12 make 8 whole elements, with 4 bytes left over. The system memory
    // flag selects the pool and must not show up in the device usage, while the dynamic and
    // write-only flags do.
    const std::int32_t v = Vertices(DSP_USAGE_DYNAMIC | DSP_USAGE_WRITEONLY | DSP_USAGE_SYSTEMMEM, 100, 12);
    const CDspBufferDX9::SVertexEntry* entry = buffers->GetVertexEntry(v);
    EXPECT_EQ(entry->elementCount, 8u);
    EXPECT_EQ(entry->stride, 12u);
    EXPECT_EQ(entry->buffer->GetPool(), gpu::Pool::SystemMem);
    EXPECT_EQ(entry->buffer->GetUsage(), gpu::kUsageDynamic | gpu::kUsageWriteOnly);
    EXPECT_FALSE(buffers->CreateVertexBuffer(100, 0, 0, 0, handle));  // no stride, no element count

    // A device failure is reported and creates nothing.
    device.failCreation = true;
    EXPECT_FALSE(buffers->CreateVertexBuffer(16, 0, 0, 16, handle));
    EXPECT_FALSE(buffers->CreateIndexBuffer(16, 0, 0, handle));
    // Two boxes for two device failures: the zero index count and the zero stride refused above
    // raised none.
    ASSERT_EQ(boxes.Requests().size(), 2u);
    EXPECT_EQ(boxes.Requests()[0].title, "Fatal DX9 Error");
    EXPECT_EQ(boxes.Requests()[0].text, "(D3DERR_OUTOFVIDEOMEMORY) 'Failed to create vertex buffer'\n");
    EXPECT_EQ(boxes.Requests()[1].text, "(D3DERR_OUTOFVIDEOMEMORY) 'Failed to create index buffer'\n");
}

TEST_F(DspBufferTest, LocksUseDiscardOrTheDefaultFlagsAndRefuseASecondLock) {
    struct SCase {
        std::uint32_t usage;
        bool discard;
        std::uint32_t flags;
    };
    // A discard request wins over the usage. Without one, a dynamic buffer locks with no-overwrite
    // if it was created with that flag and with discard otherwise. The no-overwrite flag has no
    // effect on a buffer that is not dynamic, hence 0 in the fourth row.
    const SCase cases[] = {{DSP_USAGE_DYNAMIC | DSP_USAGE_NOOVERWRITE, false, gpu::kLockNoOverwrite},
                           {DSP_USAGE_DYNAMIC | DSP_USAGE_NOOVERWRITE, true, gpu::kLockDiscard},
                           {DSP_USAGE_DYNAMIC, false, gpu::kLockDiscard},
                           {DSP_USAGE_NOOVERWRITE, false, 0},
                           {0, true, gpu::kLockDiscard}};
    for (const SCase& c : cases) {
        device.locks.clear();
        const std::int32_t v = Vertices(c.usage);
        void* data = nullptr;
        ASSERT_TRUE(buffers->LockVertexBuffer(v, data, 16, 0, c.discard));
        EXPECT_NE(data, nullptr);
        // A second lock does not reach the device.
        void* again = nullptr;
        EXPECT_FALSE(buffers->LockVertexBuffer(v, again, 0, 0, false));
        EXPECT_EQ(again, nullptr);
        EXPECT_EQ(device.locks, std::vector<std::uint32_t>{c.flags}) << c.usage << " " << c.discard;
        EXPECT_TRUE(buffers->UnlockVertexBuffer(v));
        // The first unlock cleared the locked state, so a second one has nothing to undo and is
        // refused.
        EXPECT_FALSE(buffers->UnlockVertexBuffer(v));

        std::int32_t i = -1;
        ASSERT_TRUE(buffers->CreateIndexBuffer(6, 0, c.usage, i));
        // Drops the flags logged by the vertex lock above, so that the comparison below sees index
        // locks alone.
        device.locks.clear();
        ASSERT_TRUE(buffers->LockIndexBuffer(i, data, 0, 4, c.discard));
        EXPECT_FALSE(buffers->LockIndexBuffer(i, data, 0, 4, c.discard));
        EXPECT_EQ(device.locks, std::vector<std::uint32_t>{c.flags});
        EXPECT_TRUE(buffers->ReleaseIndexBuffer(i));  // released while locked
    }
    // A range outside the buffer fails at the device and leaves the buffer unlocked.
    const std::int32_t v = Vertices(0, 64);
    void* data = nullptr;
    // Offset 60 plus 8 bytes ends at 68, past the 64 bytes of the buffer.
    EXPECT_FALSE(buffers->LockVertexBuffer(v, data, 60, 8, false));
    // Had the failed lock marked the entry as locked, later locks would be refused although nobody
    // holds the data.
    EXPECT_FALSE(buffers->GetVertexEntry(v)->locked);
    // Handles not in use.
    for (std::int32_t bad : {-1, 4999, 5000, v + 1}) {
        // The loop above left vertex handles 0 to 4 in use and v is 5, so v + 1 is the first slot
        // not yet handed out. The index buffers were released in each round, which leaves no index
        // handle in use.
        EXPECT_FALSE(buffers->LockVertexBuffer(bad, data, 0, 0, false)) << bad;
        EXPECT_FALSE(buffers->LockIndexBuffer(bad, data, 0, 0, false)) << bad;
        EXPECT_FALSE(buffers->UnlockIndexBuffer(bad)) << bad;
        EXPECT_FALSE(buffers->ReleaseVertexBuffer(bad)) << bad;
        EXPECT_FALSE(buffers->OptimizeIndexBuffer(bad, 10)) << bad;
        EXPECT_FALSE(buffers->SetStreamSource(device, bad, 0, 0, 0)) << bad;
        EXPECT_FALSE(buffers->SetIndices(device, bad)) << bad;
    }
}

TEST_F(DspBufferTest, ResetRecreatesDefaultAndSystemMemoryBuffersOnly) {
    const std::int32_t managed = Vertices(0);
    const std::int32_t pooled = Vertices(DSP_USAGE_DEFAULTPOOL | DSP_USAGE_DYNAMIC, 96, 12);
    const std::int32_t system = Vertices(DSP_USAGE_SYSTEMMEM);
    std::int32_t indices = -1;
    ASSERT_TRUE(buffers->CreateIndexBuffer(30, 1, DSP_USAGE_DEFAULTPOOL, indices));
    void* data = nullptr;
    ASSERT_TRUE(buffers->LockVertexBuffer(managed, data, 0, 0, false));
    // A pattern to recognise later: it shows whether the managed buffer kept its contents across
    // the release and restore.
    std::memset(data, 0xAB, 64);
    buffers->UnlockVertexBuffer(managed);
    ASSERT_TRUE(buffers->LockVertexBuffer(pooled, data, 0, 0, false));  // locked over the reset
    const auto managedBefore = buffers->GetVertexEntry(managed)->buffer;
    // Held weakly on purpose. A shared pointer would keep the old buffer alive and spoil the
    // checks for live default-pool resources and for expiry below.
    const std::weak_ptr<gpu::IDspVertexBuffer> pooledBefore = buffers->GetVertexEntry(pooled)->buffer;

    buffers->ReleaseDeviceBuffers();
    EXPECT_EQ(buffers->GetVertexEntry(managed)->buffer, managedBefore);
    EXPECT_EQ(buffers->GetVertexEntry(pooled)->buffer, nullptr);
    // The lock taken before the release is forgotten along with the buffer; otherwise the restored
    // buffer would refuse its first lock.
    EXPECT_FALSE(buffers->GetVertexEntry(pooled)->locked);
    EXPECT_EQ(buffers->GetVertexEntry(system)->buffer, nullptr);
    EXPECT_EQ(buffers->GetIndexEntry(indices)->buffer, nullptr);
    EXPECT_FALSE(buffers->LockVertexBuffer(pooled, data, 0, 0, false));  // nothing to lock until restored
    // Direct3D 9 fails a device reset while default-pool resources are alive, so this count has to
    // be zero.
    EXPECT_EQ(device.LiveDefaultPoolResources(), 0u);

    device.ClearCalls();
    buffers->RestoreDeviceBuffers(device);
    // Vertex entries come back first, in handle order, then index entries, with the parameters
    // they were created with: 30 indices of 4 bytes make the 120. The managed buffer is missing
    // because it was never released.
    EXPECT_EQ(device.Calls(),
              (std::vector<std::string>{"CreateVertexBuffer(96,0x200,0)", "CreateVertexBuffer(64,0x0,2)",
                                        "CreateIndexBuffer(120,0x0,102,0)"}));
    EXPECT_EQ(buffers->GetVertexEntry(managed)->buffer, managedBefore);
    ASSERT_TRUE(buffers->LockVertexBuffer(managed, data, 0, 0, false));
    EXPECT_EQ(static_cast<std::uint8_t*>(data)[63], 0xAB);
    ASSERT_NE(buffers->GetVertexEntry(pooled)->buffer, nullptr);
    EXPECT_TRUE(pooledBefore.expired());
    EXPECT_EQ(buffers->GetVertexEntry(pooled)->buffer->GetLength(), 96u);

    // A re-creation that fails is reported; the entry refuses locks and bindings until a later restore works.
    buffers->ReleaseDeviceBuffers();
    device.failCreation = true;
    buffers->RestoreDeviceBuffers(device);
    // One box each for the pooled, system memory and index entries: a failure does not stop the
    // restore from trying the rest. The index message is last because index entries are restored
    // after vertex entries.
    EXPECT_EQ(boxes.Requests().size(), 3u);
    EXPECT_EQ(boxes.Requests().back().text, "(D3DERR_OUTOFVIDEOMEMORY) 'Failed to create index buffer'\n");
    EXPECT_FALSE(buffers->LockVertexBuffer(pooled, data, 0, 0, false));
    EXPECT_FALSE(buffers->SetStreamSource(device, pooled, 0, 0, 0));
    EXPECT_FALSE(buffers->SetIndices(device, indices));
    device.failCreation = false;
    // No release is needed in between. The entries kept their parameters through the failed
    // attempt, so a second restore can create the buffers from them.
    buffers->RestoreDeviceBuffers(device);
    EXPECT_TRUE(buffers->LockVertexBuffer(pooled, data, 0, 0, false));
}

TEST_F(DspBufferTest, BindingsUseTheEntryStrideAndReportDeviceFailures) {
    const std::int32_t v = Vertices(0, 64, 16);
    std::int32_t i = -1;
    ASSERT_TRUE(buffers->CreateIndexBuffer(6, 0, 0, i));
    device.ClearCalls();
    // A stride of 0 means the entry's own, so the device receives 16. The next call passes 24,
    // which replaces it for that binding.
    EXPECT_TRUE(buffers->SetStreamSource(device, v, 1, 8, 0));
    EXPECT_TRUE(buffers->SetStreamSource(device, v, 2, 0, 24));
    EXPECT_TRUE(buffers->SetIndices(device, i));
    EXPECT_EQ(device.Calls(), (std::vector<std::string>{"SetStreamSource(1,vb,8,16)",
                                                        "SetStreamSource(2,vb,0,24)", "SetIndices(ib)"}));
    EXPECT_FALSE(buffers->SetStreamSource(device, v, 9, 0, 0));  // no such stream on the device
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "(D3DERR_INVALIDCALL) 'Failed to set vertex stream to device'\n");
}

TEST_F(DspBufferTest, OptimisationKeepsTheTrianglesAndChangesTheirOrder) {
    // A 16 × 16 grid of quads, triangles listed column by column: a poor order for the vertex cache.
    const std::uint32_t n = 16, vertices = (n + 1) * (n + 1);
    std::vector<std::uint32_t> list;
    for (std::uint32_t x = 0; x < n; ++x)
        for (std::uint32_t y = 0; y < n; ++y) {
            // Corners of one quad, with 17 vertices to a row. For x = 0 and y = 0 they are 0, 1,
            // 17 and 18, giving the triangles (0, 1, 17) and (1, 18, 17).
            const std::uint32_t a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            list.insert(list.end(), {a, b, c, b, d, c});
        }
    // The set of triangles, each rotated to start at its smallest index (winding kept).
    auto triangles = [](const std::vector<std::uint32_t>& indices) {
        std::vector<std::array<std::uint32_t, 3>> out;
        // Written as t + 2 < size because size - 2 would wrap around for a list shorter than two.
        for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
            std::array<std::uint32_t, 3> tri{indices[t], indices[t + 1], indices[t + 2]};
            // Rotating turns (18, 17, 1) into (1, 18, 17), the same triangle with the same facing.
            // Sorting the three indices would give (1, 17, 18) and hide a flipped winding.
            std::rotate(tri.begin(), std::min_element(tri.begin(), tri.end()), tri.end());
            out.push_back(tri);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    for (std::uint32_t index32 : {0u, 1u}) {
        const std::uint32_t size = index32 ? 4 : 2;
        std::int32_t handle = -1;
        // The grid has 512 triangles, or 1536 indices. One more is requested, so the last index
        // belongs to no triangle.
        ASSERT_TRUE(
            buffers->CreateIndexBuffer(static_cast<std::uint32_t>(list.size()) + 1, index32, 0, handle));
        void* data = nullptr;
        ASSERT_TRUE(buffers->LockIndexBuffer(handle, data, 0, 0, false));
        for (std::size_t k = 0; k < list.size(); ++k) {
            if (index32)
                static_cast<std::uint32_t*>(data)[k] = list[k];
            else
                static_cast<std::uint16_t*>(data)[k] = static_cast<std::uint16_t>(list[k]);
        }
        // Read as an index, the fill lies far beyond the 289 vertices. If the optimiser checked it
        // as well, it would leave the list alone and the test for a changed order would fail.
        std::memset(static_cast<std::uint8_t*>(data) + list.size() * size, 0xEE,
                    size);  // the index past the triangles
        buffers->UnlockIndexBuffer(handle);

        EXPECT_TRUE(buffers->OptimizeIndexBuffer(handle, vertices));
        EXPECT_FALSE(buffers->GetIndexEntry(handle)->locked);
        ASSERT_TRUE(buffers->LockIndexBuffer(handle, data, 0, 0, false));
        std::vector<std::uint32_t> result(list.size());
        for (std::size_t k = 0; k < list.size(); ++k)
            result[k] = index32 ? static_cast<std::uint32_t*>(data)[k] : static_cast<std::uint16_t*>(data)[k];
        EXPECT_EQ(static_cast<std::uint8_t*>(data)[list.size() * size], 0xEE);
        buffers->UnlockIndexBuffer(handle);
        EXPECT_EQ(triangles(result), triangles(list)) << index32;
        // Equal triangle sets alone would also hold for a call that did nothing; the raw order has
        // to differ too.
        EXPECT_NE(result, list) << index32;

        // A locked buffer is not optimised; an index beyond the vertex count leaves it as it is.
        ASSERT_TRUE(buffers->LockIndexBuffer(handle, data, 0, 0, false));
        EXPECT_FALSE(buffers->OptimizeIndexBuffer(handle, vertices));
        buffers->UnlockIndexBuffer(handle);
        // The grid uses indices up to 288, so a vertex count of 10 puts most of them out of range.
        // The call still returns true, and the comparison below shows that the data was not
        // touched.
        EXPECT_TRUE(buffers->OptimizeIndexBuffer(handle, 10));
        ASSERT_TRUE(buffers->LockIndexBuffer(handle, data, 0, 0, false));
        for (std::size_t k = 0; k < list.size(); ++k)
            ASSERT_EQ(index32 ? static_cast<std::uint32_t*>(data)[k] : static_cast<std::uint16_t*>(data)[k],
                      result[k]);
        buffers->UnlockIndexBuffer(handle);
    }
}

TEST(DspBufferDisplay, TheDisplayReleasesBuffersAroundALostDevice) {
    CTestLog log;
    CTestWindow window;
    TestMessageBoxRecorder boxes{os::MessageBoxAnswer::Ok};
    // The factory gives ownership of the recorder to its caller and leaves this plain pointer
    // behind, so the test can reach the device. It must not be used after the display is
    // destroyed.
    gpu::CDspSystemRecorder* system = nullptr;
    const DspSystemFactory previous = SetDspSystemFactory([&system](gpu::IDspContextProvider*) {
        auto recorder = std::make_unique<gpu::CDspSystemRecorder>();
        gpu::CDspSystemRecorder::Adapter adapter;
        // The one mode on offer matches the size and format requested from CreateDevice below.
        adapter.modes = {gpu::DisplayMode{640, 480, 60, gpu::Format::X8R8G8B8}};
        recorder->adapters = {adapter};
        recorder->caps.vertexShaderVersion = 0xFFFE0200u;
        recorder->caps.pixelShaderVersion = 0xFFFF0200u;
        recorder->caps.maxTextureBlendStages = 8;
        system = recorder.get();
        return recorder;
    });
    ASSERT_TRUE(CreateDisplay(0, &window, 0, 0));
    CDspBaseMainDX9& display = *CDspBaseMainDX9::GetInstance();
    ASSERT_TRUE(display.CreateDevice(DSP_FMT_X8R8G8B8, 640, 480, false));
    CDspBufferDX9* buffers = CDspBufferDX9::GetInstance();
    ASSERT_NE(buffers, nullptr);
    std::int32_t handle = -1;
    ASSERT_TRUE(buffers->CreateVertexBuffer(64, 0, DSP_USAGE_DEFAULTPOOL, 16, handle));

    gpu::CDspDeviceRecorder& device = *system->LastDevice();
    // From here the device reports that it is lost but can be reset, which makes GetValidDevice go
    // through release, reset and restore.
    device.SetSimulatedLoss(gpu::SimulatedLoss::NotReset);
    bool reset = false;
    ASSERT_TRUE(display.GetValidDevice(reset));
    EXPECT_TRUE(reset);
    EXPECT_TRUE(boxes.Requests().empty());  // the reset found no default-pool buffer alive
    // The handle survived the reset and its entry holds a buffer again, without the test calling
    // restore.
    ASSERT_NE(buffers->GetVertexEntry(handle)->buffer, nullptr);

    // Creating the device again makes a new manager.
    ASSERT_TRUE(display.CreateDevice(DSP_FMT_X8R8G8B8, 640, 480, false));
    EXPECT_EQ(CDspBufferDX9::GetInstance()->GetVertexBufferCount(), 1);  // the shared dynamic mesh's ring
    DestroyDisplay();
    EXPECT_EQ(CDspBufferDX9::GetInstance(), nullptr);
    // The factory installed above captures a local variable by reference, so it must not stay in
    // place once this test returns.
    SetDspSystemFactory(previous);
}

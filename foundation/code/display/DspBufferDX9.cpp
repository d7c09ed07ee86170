/*
 * Keeps the vertex and index buffers of the display behind integer handles, which index fixed
 * arrays of entries. Each entry holds the device buffer with the parameters it was created from,
 * so a buffer can be dropped before a device reset and made again under the same handle. Locking,
 * binding and optimising go through the entry and fail when its buffer is absent. Since
 * CDspViewDX9 caches bindings by handle, each step that frees or replaces a buffer also tells it
 * to forget that handle. ReleaseDeviceBuffers has to precede the reset and RestoreDeviceBuffers to
 * follow it.
 */
#include "DspBufferDX9.h"

#include <cstring>

#include "DspBaseMainDX9.h"
#include "DspDevice.h"
#include "DspDisplayServices.h"
#include "DspFatalError.h"
#include "DspFormats.h"
#include "DspViewDX9.h"

namespace {
// Owned here: made by the first CreateInstance and deleted by Destroy. While it exists, further
// CreateInstance calls return it and ignore their device argument.
CDspBufferDX9* g_BufferInstance = nullptr;

// Vertex and index entries lock alike.
template <typename Entry>
bool LockEntry(Entry* entry, void*& data, std::uint32_t offset, std::uint32_t size, bool discard) {
    // A second lock would reach the device with the first one's pointer still in use.
    if (!entry || entry->locked || !entry->buffer) return false;
    // A discarding lock uses the discard flag alone in place of the flags derived from the
    // buffer's usage.
    const std::uint32_t flags = discard ? gpu::kLockDiscard : entry->lockFlags;
    void* pointer = nullptr;
    entry->locked = !gpu::Failed(entry->buffer->Lock(offset, size, &pointer, flags));
    // The caller's pointer is written on success alone; after a refused lock it keeps its former
    // value.
    if (entry->locked) data = pointer;
    return entry->locked;
}

// Returns false when there is nothing to unlock, so an unpaired call does not reach the device.
template <typename Entry>
bool UnlockEntry(Entry* entry) {
    if (!entry || !entry->locked) return false;
    if (entry->buffer) entry->buffer->Unlock();
    entry->locked = false;
    return true;
}

template <typename T>
bool Reorder(void* data, std::uint32_t indexCount, std::uint32_t vertexCount) {
    // The optimiser works on a copy, as the original's temporary mesh did.
    std::vector<T> indices(indexCount);
    // The lock covers raw memory, so T has to match the buffer's index width: a 16-bit buffer read
    // as 32-bit would run past its end.
    std::memcpy(indices.data(), data, indexCount * sizeof(T));
    gpu::OptimizeVertexCache(indices.data(), indices.size(), vertexCount);
    std::memcpy(data, indices.data(), indexCount * sizeof(T));
    return true;
}
}  // namespace

CDspBufferDX9* CDspBufferDX9::CreateInstance(gpu::IDspDevice& device) {
    if (!g_BufferInstance) g_BufferInstance = new CDspBufferDX9(device);
    return g_BufferInstance;
}

// Safe to call without an instance, as deleting a null pointer does nothing. Handles given out
// before this are void afterwards.
void CDspBufferDX9::Destroy() {
    delete g_BufferInstance;
    g_BufferInstance = nullptr;
}

CDspBufferDX9* CDspBufferDX9::GetInstance() {
    return g_BufferInstance;
}

// Both arrays get their full size at once, so entry addresses stay put while buffers come and go.
// A table index must stay below kCapacity to be a valid position.
CDspBufferDX9::CDspBufferDX9(gpu::IDspDevice& device)
    : m_Device(&device), m_Vertices(kCapacity), m_Indices(kCapacity) {}

CDspBufferDX9::~CDspBufferDX9() {
    // A later manager hands out the same handles again.
    CDspViewDX9::ForgetBindings();
    // Clearing an entry drops this manager's share of the device buffer; unused slots hold none.
    for (std::int32_t i = m_VertexTable.IterateFirst(); i >= 0; i = m_VertexTable.IterateNext())
        m_Vertices[static_cast<std::size_t>(i)] = SVertexEntry{};
    for (std::int32_t i = m_IndexTable.IterateFirst(); i >= 0; i = m_IndexTable.IterateNext())
        m_Indices[static_cast<std::size_t>(i)] = SIndexEntry{};
}

// Turns a handle into its entry, or null when the handle is not in use. The public methods rely on
// this check, so a stale or negative handle ends as a false result.
CDspBufferDX9::SVertexEntry* CDspBufferDX9::Vertex(std::int32_t handle) {
    return m_VertexTable.IsUsed(handle) ? &m_Vertices[static_cast<std::size_t>(handle)] : nullptr;
}

CDspBufferDX9::SIndexEntry* CDspBufferDX9::Index(std::int32_t handle) {
    return m_IndexTable.IsUsed(handle) ? &m_Indices[static_cast<std::size_t>(handle)] : nullptr;
}

const CDspBufferDX9::SVertexEntry* CDspBufferDX9::GetVertexEntry(std::int32_t handle) const {
    return m_VertexTable.IsUsed(handle) ? &m_Vertices[static_cast<std::size_t>(handle)] : nullptr;
}

const CDspBufferDX9::SIndexEntry* CDspBufferDX9::GetIndexEntry(std::int32_t handle) const {
    return m_IndexTable.IsUsed(handle) ? &m_Indices[static_cast<std::size_t>(handle)] : nullptr;
}

gpu::IDspDevice* CDspBufferDX9::LiveDevice() const {
    // A display that dropped the device this manager was made for (a failed re-creation) has none to give.
    const CDspBaseMainDX9* display = CDspBaseMainDX9::GetInstance();
    // When there is no display object at all, the manager's own device is still returned.
    if (display && display->GetDevice() != m_Device) return nullptr;
    return m_Device;
}

// Selects the buffers that are dropped around a reset. Those with neither flag keep their device
// buffer and contents throughout.
bool CDspBufferDX9::NeedsRestore(std::uint32_t usage) {
    return (usage & (DSP_USAGE_SYSTEMMEM | DSP_USAGE_DEFAULTPOOL)) != 0;
}

// Creates the device buffer first and takes a table slot second, so a device failure uses up no
// handle. handle is written on success alone. The unnamed second parameter has no effect.
bool CDspBufferDX9::CreateVertexBuffer(std::uint32_t byteSize, std::uint32_t, std::uint32_t usage,
                                       std::uint32_t stride, std::int32_t& handle) {
    gpu::IDspDevice* device = LiveDevice();
    // A zero stride is refused because the vertex count below divides by it.
    if (!device || stride == 0) return false;
    std::shared_ptr<gpu::IDspVertexBuffer> buffer;
    const gpu::Result r =
        device->CreateVertexBuffer(byteSize, DspUsageToD3D(usage), DspUsageToPool(usage), buffer);
    if (gpu::Failed(r) || !buffer) {
        DspFatalError(r, "Failed to create vertex buffer");
        return false;
    }
    const std::int32_t index = m_VertexTable.Add(true);
    if (index < 0) return false;  // full: the new buffer goes with this scope
    // The vertex count rounds down: 100 bytes at a stride of 32 make 3 vertices. Usage and byte
    // size are kept so that RestoreDeviceBuffers can repeat the creation.
    m_Vertices[static_cast<std::size_t>(index)] = SVertexEntry{
        std::move(buffer), byteSize / stride, stride, byteSize, DspUsageToLockFlags(usage), usage, false};
    handle = index;
    return true;
}

bool CDspBufferDX9::LockVertexBuffer(std::int32_t handle, void*& data, std::uint32_t offset,
                                     std::uint32_t size, bool discard) {
    return LockEntry(Vertex(handle), data, offset, size, discard);
}

bool CDspBufferDX9::UnlockVertexBuffer(std::int32_t handle) {
    return UnlockEntry(Vertex(handle));
}

// Frees the buffer whatever its lock state and makes the handle available again. A second release
// of the same handle returns false until the handle is reissued.
bool CDspBufferDX9::ReleaseVertexBuffer(std::int32_t handle) {
    SVertexEntry* entry = Vertex(handle);
    if (!entry) return false;
    *entry = SVertexEntry{};
    m_VertexTable.Remove(handle);
    // The handle is handed out again: a cached binding of it would skip binding the next buffer.
    CDspViewDX9::ForgetVertexBuffer(handle);
    return true;
}

bool CDspBufferDX9::CreateIndexBuffer(std::uint32_t indexCount, std::uint32_t index32, std::uint32_t usage,
                                      std::int32_t& handle) {
    gpu::IDspDevice* device = LiveDevice();
    if (!device || indexCount == 0) return false;
    // Exactly 1 selects 32-bit indices; other values mean 16-bit.
    const bool wide = index32 == 1;
    // Computed in 64 bits because the device takes a 32-bit size: 0x40000000 wide indices need 4
    // GB, which would wrap to 0, and are refused below.
    const std::uint64_t bytes = static_cast<std::uint64_t>(indexCount) * (wide ? 4u : 2u);
    if (bytes > 0xFFFFFFFFu) return false;
    const gpu::Format format = wide ? gpu::Format::Index32 : gpu::Format::Index16;
    std::shared_ptr<gpu::IDspIndexBuffer> buffer;
    const gpu::Result r = device->CreateIndexBuffer(static_cast<std::uint32_t>(bytes), DspUsageToD3D(usage),
                                                    format, DspUsageToPool(usage), buffer);
    if (gpu::Failed(r) || !buffer) {
        DspFatalError(r, "Failed to create index buffer");
        return false;
    }
    const std::int32_t index = m_IndexTable.Add(true);
    // With the table full, the local shared pointer releases the new buffer on return.
    if (index < 0) return false;
    m_Indices[static_cast<std::size_t>(index)] = SIndexEntry{std::move(buffer),
                                                             wide,
                                                             DspUsageToLockFlags(usage),
                                                             format,
                                                             usage,
                                                             indexCount / 3,
                                                             static_cast<std::uint32_t>(bytes),
                                                             false};
    handle = index;
    return true;
}

bool CDspBufferDX9::LockIndexBuffer(std::int32_t handle, void*& data, std::uint32_t offset,
                                    std::uint32_t size, bool discard) {
    return LockEntry(Index(handle), data, offset, size, discard);
}

bool CDspBufferDX9::UnlockIndexBuffer(std::int32_t handle) {
    return UnlockEntry(Index(handle));
}

bool CDspBufferDX9::ReleaseIndexBuffer(std::int32_t handle) {
    SIndexEntry* entry = Index(handle);
    if (!entry) return false;
    *entry = SIndexEntry{};
    // The entry is emptied before its slot is freed, and the cached binding is dropped so that a
    // new buffer under this handle gets bound.
    m_IndexTable.Remove(handle);
    CDspViewDX9::ForgetIndexBuffer(handle);
    return true;
}

// Reorders the triangles for the vertex cache in place, through a lock of its own, so it returns
// false while the caller holds one. vertexCount is the number of vertices the indices refer to.
bool CDspBufferDX9::OptimizeIndexBuffer(std::int32_t handle, std::uint32_t vertexCount) {
    const SIndexEntry* entry = Index(handle);
    if (!entry || entry->triangleCount == 0 || vertexCount == 0) return false;
    const bool wide = entry->index32;
    // Whole triangles alone take part: a buffer of 100 indices has 33 triangles, so 99 indices are
    // reordered and the last one stays as it is.
    const std::uint32_t indexCount = entry->triangleCount * 3;
    void* data = nullptr;
    // Offset and size 0 lock the whole buffer. The lock must not discard, because the present
    // indices are read before they are written back.
    if (!LockIndexBuffer(handle, data, 0, 0, false)) return false;
    wide ? Reorder<std::uint32_t>(data, indexCount, vertexCount)
         : Reorder<std::uint16_t>(data, indexCount, vertexCount);
    UnlockIndexBuffer(handle);
    return true;
}

bool CDspBufferDX9::SetStreamSource(gpu::IDspDevice& device, std::int32_t handle, std::uint32_t stream,
                                    std::uint32_t offset, std::uint32_t stride) {
    const SVertexEntry* entry = Vertex(handle);
    if (!entry || !entry->buffer) return false;
    const gpu::Result r =
        device.SetStreamSource(stream, entry->buffer, offset, stride ? stride : entry->stride);
    if (gpu::Failed(r)) DspFatalError(r, "Failed to set vertex stream to device");
    return !gpu::Failed(r);
}

bool CDspBufferDX9::SetIndices(gpu::IDspDevice& device, std::int32_t handle) {
    const SIndexEntry* entry = Index(handle);
    // The entry can be live without a buffer, between a release and its restore or after a failed
    // restore. Nothing is bound then.
    if (!entry || !entry->buffer) return false;
    const gpu::Result r = device.SetIndices(entry->buffer);
    if (gpu::Failed(r)) DspFatalError(r, "Failed to set index buffer to device");
    return !gpu::Failed(r);
}

// Handles, sizes and usage stay in the tables; just the device buffers go. Contents are not saved,
// so their owners have to fill the restored buffers again.
void CDspBufferDX9::ReleaseDeviceBuffers() {
    for (std::int32_t i = m_VertexTable.IterateFirst(); i >= 0; i = m_VertexTable.IterateNext()) {
        SVertexEntry& entry = m_Vertices[static_cast<std::size_t>(i)];
        if (!NeedsRestore(entry.usage)) continue;
        entry.buffer.reset();
        // The lock ended with the buffer, and a flag left set would make LockEntry refuse the
        // restored one.
        entry.locked = false;
        CDspViewDX9::ForgetVertexBuffer(i);
    }
    for (std::int32_t i = m_IndexTable.IterateFirst(); i >= 0; i = m_IndexTable.IterateNext()) {
        SIndexEntry& entry = m_Indices[static_cast<std::size_t>(i)];
        if (!NeedsRestore(entry.usage)) continue;
        entry.buffer.reset();
        entry.locked = false;
        CDspViewDX9::ForgetIndexBuffer(i);
    }
}

// Recreates the dropped buffers from their stored parameters and adopts the given device for later
// creations. Entries that still have a buffer are skipped, so a repeated call makes nothing twice.
void CDspBufferDX9::RestoreDeviceBuffers(gpu::IDspDevice& device) {
    m_Device = &device;
    for (std::int32_t i = m_VertexTable.IterateFirst(); i >= 0; i = m_VertexTable.IterateNext()) {
        SVertexEntry& entry = m_Vertices[static_cast<std::size_t>(i)];
        if (!NeedsRestore(entry.usage) || entry.buffer) continue;
        CDspViewDX9::ForgetVertexBuffer(i);  // a new device buffer under the same handle
        const gpu::Result r = device.CreateVertexBuffer(entry.byteSize, DspUsageToD3D(entry.usage),
                                                        DspUsageToPool(entry.usage), entry.buffer);
        if (gpu::Failed(r) || !entry.buffer) {
            // The entry stays without a buffer: locks and bindings return false, and a later
            // restore tries again because the pointer is null.
            entry.buffer.reset();
            DspFatalError(r, "Failed to create vertex buffer");
        }
    }
    for (std::int32_t i = m_IndexTable.IterateFirst(); i >= 0; i = m_IndexTable.IterateNext()) {
        SIndexEntry& entry = m_Indices[static_cast<std::size_t>(i)];
        if (!NeedsRestore(entry.usage) || entry.buffer) continue;
        CDspViewDX9::ForgetIndexBuffer(i);
        const gpu::Result r =
            device.CreateIndexBuffer(entry.byteSize, DspUsageToD3D(entry.usage), entry.format,
                                     DspUsageToPool(entry.usage), entry.buffer);
        if (gpu::Failed(r) || !entry.buffer) {
            entry.buffer.reset();
            DspFatalError(r, "Failed to create index buffer");
        }
    }
}

namespace {

// The display's buffer service over the singleton.
class CDspBufferService : public IDspBufferManager {
public:
    void CreateInstance(gpu::IDspDevice& device) override { CDspBufferDX9::CreateInstance(device); }
    void Destroy() override { CDspBufferDX9::Destroy(); }
    void ReleaseDeviceBuffers() override {
        // Without an instance there is nothing to release, so the call does nothing.
        if (CDspBufferDX9* buffers = CDspBufferDX9::GetInstance()) buffers->ReleaseDeviceBuffers();
    }
    void RestoreDeviceBuffers() override {
        if (CDspBufferDX9* buffers = CDspBufferDX9::GetInstance())
            buffers->RestoreDeviceBuffers(buffers->Device());
    }
};

}  // namespace

IDspBufferManager& DspBufferService() {
    // The service holds no state of its own, so one static object serves all callers, and the
    // manager behind it can be destroyed and created again.
    static CDspBufferService service;
    return service;
}

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DspGpuTypes.h"
#include "DspHandleTable.h"

namespace gpu {
class IDspDevice;
class IDspIndexBuffer;
class IDspVertexBuffer;
}  // namespace gpu

class IDspBufferManager;

// The buffer manager: owner of every device vertex and index buffer, handed out as integer handles (table
// indices, lowest free first, 5000 of each kind). Operations on a handle that is not in use do nothing and
// return false. GUI thread only.
class CDspBuffer {
public:
    virtual ~CDspBuffer() = default;

    // Usage: EDspUsage flags (pool, dynamic, no-overwrite …). The format code is kept for callers, unused.
    // Stride 0 is refused.
    virtual bool CreateVertexBuffer(std::uint32_t byteSize, std::uint32_t formatCode, std::uint32_t usage,
                                    std::uint32_t stride, std::int32_t& handle) = 0;
    // size 0 = to the end. Locks with discard when asked, otherwise with the entry's default lock flags.
    // Refused (false, nothing reaches the device) while the buffer is locked or has no device buffer.
    virtual bool LockVertexBuffer(std::int32_t handle, void*& data, std::uint32_t offset, std::uint32_t size,
                                  bool discard) = 0;
    // Only a locked buffer is unlocked.
    virtual bool UnlockVertexBuffer(std::int32_t handle) = 0;
    // Releases the buffer (locked or not) and frees the handle.
    virtual bool ReleaseVertexBuffer(std::int32_t handle) = 0;
    // index32 = 1: 32-bit indices, anything else 16-bit. Count 0 is refused.
    virtual bool CreateIndexBuffer(std::uint32_t indexCount, std::uint32_t index32, std::uint32_t usage,
                                   std::int32_t& handle) = 0;
    virtual bool LockIndexBuffer(std::int32_t handle, void*& data, std::uint32_t offset, std::uint32_t size,
                                 bool discard) = 0;
    virtual bool UnlockIndexBuffer(std::int32_t handle) = 0;
    virtual bool ReleaseIndexBuffer(std::int32_t handle) = 0;
    // Reorders the triangles of a triangle-list index buffer for the vertex cache (the set of triangles and
    // their vertices stay; only the order changes). Indices at or past vertexCount leave the buffer as it is.
    virtual bool OptimizeIndexBuffer(std::int32_t handle, std::uint32_t vertexCount) = 0;
};

// The buffer manager over the device layer: a singleton created with the display's device. Around a device
// reset it releases its system-memory and default-pool buffers and creates them again afterwards (contents
// undefined: the owners refill them).
class CDspBufferDX9 : public CDspBuffer {
public:
    struct SVertexEntry {
        std::shared_ptr<gpu::IDspVertexBuffer> buffer;  // null while released for a reset
        std::uint32_t elementCount = 0;                 // byte size / stride
        std::uint32_t stride = 0;
        std::uint32_t byteSize = 0;   // as created, so a restore gives the same size
        std::uint32_t lockFlags = 0;  // default lock flags
        std::uint32_t usage = 0;      // EDspUsage
        bool locked = false;
    };
    struct SIndexEntry {
        std::shared_ptr<gpu::IDspIndexBuffer> buffer;
        bool index32 = false;
        std::uint32_t lockFlags = 0;
        gpu::Format format = gpu::Format::Index16;
        std::uint32_t usage = 0;
        std::uint32_t triangleCount = 0;  // index count / 3
        std::uint32_t byteSize = 0;
        bool locked = false;
    };
    static constexpr std::int32_t kCapacity = 5000;

    // Creates the singleton when none exists; → the instance.
    static CDspBufferDX9* CreateInstance(gpu::IDspDevice& device);
    // Releases every buffer and deletes the singleton.
    static void Destroy();
    // The singleton, or null.
    static CDspBufferDX9* GetInstance();

    bool CreateVertexBuffer(std::uint32_t byteSize, std::uint32_t formatCode, std::uint32_t usage,
                            std::uint32_t stride, std::int32_t& handle) override;
    bool LockVertexBuffer(std::int32_t handle, void*& data, std::uint32_t offset, std::uint32_t size,
                          bool discard) override;
    bool UnlockVertexBuffer(std::int32_t handle) override;
    bool ReleaseVertexBuffer(std::int32_t handle) override;
    bool CreateIndexBuffer(std::uint32_t indexCount, std::uint32_t index32, std::uint32_t usage,
                           std::int32_t& handle) override;
    bool LockIndexBuffer(std::int32_t handle, void*& data, std::uint32_t offset, std::uint32_t size,
                         bool discard) override;
    bool UnlockIndexBuffer(std::int32_t handle) override;
    bool ReleaseIndexBuffer(std::int32_t handle) override;
    bool OptimizeIndexBuffer(std::int32_t handle, std::uint32_t vertexCount) override;

    // Binds a vertex buffer as a stream (stride 0 = the entry's stride). A device failure is reported as the
    // fatal display error "Failed to set vertex stream to device"; → whether the device took it.
    bool SetStreamSource(gpu::IDspDevice& device, std::int32_t handle, std::uint32_t stream,
                         std::uint32_t offset, std::uint32_t stride);
    // Binds an index buffer; failure: "Failed to set index buffer to device".
    bool SetIndices(gpu::IDspDevice& device, std::int32_t handle);

    // Around a device reset: system-memory and default-pool buffers are released (entries kept, unlocked) and
    // then created again with the same size, usage, pool and format. A failed re-creation is reported and the
    // entry stays without a buffer (every lock and binding of it is refused) until the next restore.
    void ReleaseDeviceBuffers();
    void RestoreDeviceBuffers(gpu::IDspDevice& device);

    gpu::IDspDevice& Device() const { return *m_Device; }
    // The entry of a handle in use, or null.
    const SVertexEntry* GetVertexEntry(std::int32_t handle) const;
    const SIndexEntry* GetIndexEntry(std::int32_t handle) const;
    std::int32_t GetVertexBufferCount() const { return m_VertexTable.GetCount(); }
    std::int32_t GetIndexBufferCount() const { return m_IndexTable.GetCount(); }

private:
    explicit CDspBufferDX9(gpu::IDspDevice& device);
    ~CDspBufferDX9() override;

    SVertexEntry* Vertex(std::int32_t handle);
    SIndexEntry* Index(std::int32_t handle);
    static bool NeedsRestore(std::uint32_t usage);
    gpu::IDspDevice* LiveDevice() const;

    gpu::IDspDevice* m_Device;
    // The tables hand out the handles; the entries live in the vectors at the same index.
    TDspHandleTable<bool> m_VertexTable{kCapacity};
    TDspHandleTable<bool> m_IndexTable{kCapacity};
    std::vector<SVertexEntry> m_Vertices;
    std::vector<SIndexEntry> m_Indices;
};

// The buffer service the display creates, releases and restores through (DspDisplayServices.h).
IDspBufferManager& DspBufferService();

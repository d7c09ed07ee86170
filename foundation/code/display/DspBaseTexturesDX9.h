#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DspBaseTextures.h"
#include "DspDisplayServices.h"
#include "DspHandleTable.h"

namespace gpu {
class IDspDevice;
class IDspSurface;
class IDspTexture;
}  // namespace gpu

class CDspDdsInfo;

// One texture or pixel buffer of the service.
struct SDspTextureEntry {
    std::shared_ptr<gpu::IDspTexture> texture;  // kinds 2, 3, 4
    std::shared_ptr<gpu::IDspSurface> surface;  // kind 1024
    std::uint32_t kind = 0;
    std::uint32_t references = 0;
    SDspTextureInfo info;
    std::uint32_t deviceFormat = 0;  // gpu::Format of the resource
    std::uint32_t flags = 0;         // EDspUsage
    std::string nameKey;             // empty for created entries
    std::string path;                // the file loaded; empty for created entries
    float requestedBias = 0.0f;
    float effectiveBias = 0.0f;
    SDspSamplerStates samplerStates;  // own sampler states (codes of CDspBaseTextures)
    bool useOwnSamplerStates = false;

    bool HasResource() const { return texture || surface; }
};

// The texture service over the device layer: one instance per display device, created and destroyed by the
// display through IDspTextureService (DspTextureService()). DDS files of A8R8G8B8, DXT1, DXT3 and DXT5 are
// read level by level straight into the texture, dropping the finest levels by the size bias; everything else
// goes through the image operations of platform/gpu (DspImageFile.h).
class CDspBaseTexturesDX9 : public CDspBaseTextures {
public:
    // Creates the instance when none exists (→ true); the display calls it with capacity 3000.
    static bool Create(gpu::IDspDevice& device, std::int32_t capacity);
    static void Destroy();
    static CDspBaseTexturesDX9* GetInstance();

    std::int32_t AddRef(std::int32_t handle, SDspTextureInfo& info) override;
    std::int32_t Create(std::uint32_t format, std::uint32_t width, std::uint32_t height, std::uint32_t flags,
                        std::uint32_t kind) override;
    std::int32_t LoadFromStream(CBaseStreamInputSeekable& in, std::uint32_t byteCount, std::uint32_t flags,
                                float sizeBias) override;
    std::int32_t Load(const std::string& fileName, std::uint32_t flags, float sizeBias) override;
    std::int32_t FindByName(const std::string& path) override;
    void Release(std::int32_t handle) override;
    bool Lock(std::int32_t handle, SDspTextureLock& out, std::uint32_t mode) override;
    void Unlock() override;
    bool Copy(std::int32_t source, std::int32_t dest, std::int32_t x, std::int32_t y, std::uint32_t mipLevel) override;
    void SaveToStream(std::int32_t handle, std::uint32_t fileFormat, CBaseStreamOutput& out, bool sizePrefix) override;
    const SDspTextureInfo* GetInfoPointer(std::int32_t handle) override;
    bool GetInfo(std::int32_t handle, SDspTextureInfo& out) override;
    bool GetName(std::int32_t handle, std::string& out) override;
    std::int32_t GetCount() override { return m_Table.GetCount(); }
    void ReloadAll() override;
    void SetSamplerColor(std::int32_t handle, std::uint32_t id, float r, float g, float b, float a) override;
    void SetSamplerFloat(std::int32_t handle, std::uint32_t id, float value) override;
    void SetSamplerState(std::int32_t handle, std::uint32_t id, std::uint32_t value) override;
    void SetOwnSamplerStates(std::int32_t handle, bool on) override;
    std::int32_t LoadPixelBuffer(const std::string& path) override;
    std::int32_t CreatePixelBuffer(std::uint32_t width, std::uint32_t height, std::uint32_t format) override;
    std::int32_t AddRefHandle(std::int32_t handle) override;
    void ReleasePixelBuffer(std::int32_t handle) override { Release(handle); }
    void* LockPixelBuffer(std::int32_t handle, std::uint32_t mode) override;
    void UnlockPixelBuffer(std::int32_t handle) override;
    void SavePixelBufferToFile(std::int32_t handle, const std::string& path, std::uint32_t fileFormat) override;
    void CopyPixelBufferToTexture(std::int32_t buffer, std::int32_t texture, std::int32_t x, std::int32_t y) override;

    // The device texture of an entry of that kind.
    bool GetTexture2D(std::int32_t handle, std::shared_ptr<gpu::IDspTexture>& out) const;
    bool GetCubeTexture(std::int32_t handle, std::shared_ptr<gpu::IDspTexture>& out) const;
    bool GetVolumeTexture(std::int32_t handle, std::shared_ptr<gpu::IDspTexture>& out) const;
    // Level of a 2D texture, face and level of a cube, or the pixel buffer itself; null otherwise.
    std::shared_ptr<gpu::IDspSurface> GetSurface(std::int32_t handle, std::uint32_t level, std::uint32_t face) const;
    // Reads a render target into a pixel buffer of the same size and format (kind 1024 only).
    bool GetRenderTargetData(std::int32_t pixelBuffer, const std::shared_ptr<gpu::IDspSurface>& renderTarget);
    // Around a device reset: default-pool and system-memory resources are released, then restored (from their
    // files, or empty) unless flagged 0x400.
    void OnDeviceLost();
    void OnDeviceReset(gpu::IDspDevice& device);

    // For the render-state apply: the live entry of a handle (null otherwise), and whether sampler states of
    // any entry changed since the apply last cleared the report.
    const SDspTextureEntry* GetEntry(std::int32_t handle) const;
    bool HaveSamplerStatesChanged() const { return m_SamplerStatesChanged; }
    void ClearSamplerStatesChanged() { m_SamplerStatesChanged = false; }
    std::int32_t GetLockedHandle() const { return m_LockedHandle; }
    gpu::IDspDevice& GetDevice() const { return *m_Device; }

private:
    CDspBaseTexturesDX9(gpu::IDspDevice& device, std::int32_t capacity);

    SDspTextureEntry* Live(std::int32_t handle) const;
    // Inserts a filled entry with one reference; -1 (and the resource released) when the table is full.
    std::int32_t Insert(std::unique_ptr<SDspTextureEntry> entry);
    bool LoadIntoEntry(SDspTextureEntry& entry, CBaseStreamInputSeekable& in, std::uint32_t byteCount,
                       std::uint32_t flags, float bias);
    // Load's answer for a shared entry asked for more detail: `resolved` replaces its texture only when it
    // loads; on failure the texture stays and the failure is logged (WARN). Counts the reference either way.
    std::int32_t LoadMoreDetail(std::int32_t handle, SDspTextureEntry& entry, const std::string& resolved,
                                std::uint32_t flags, float sizeBias);
    // Reads the levels straight into a new texture; false (nothing created) unless the header's level sizes
    // are exactly the texture's and lie inside the `byteCount` bytes.
    bool LoadDirect(SDspTextureEntry& entry, CBaseStreamInputSeekable& in, std::uint32_t byteCount,
                    const CDspDdsInfo& dds, std::uint32_t flags, float effectiveBias);
    bool LoadThroughImage(SDspTextureEntry& entry, const std::vector<std::uint8_t>& bytes, std::uint32_t flags,
                          float effectiveBias);
    bool LoadPixelBufferIntoEntry(SDspTextureEntry& entry, const std::vector<std::uint8_t>& bytes);
    // An empty resource by the entry's kind, format and size (Create and the restore after a reset).
    bool CreateResource(SDspTextureEntry& entry, std::uint32_t format, std::uint32_t width, std::uint32_t height);
    // Opens a path with the file system and loads it into the entry again (texture or pixel buffer).
    bool ReloadEntry(SDspTextureEntry& entry);
    // The first existing candidate for a name (extension fallback, search directories); empty when none.
    std::string ResolveFile(const std::string& fileName) const;
    std::shared_ptr<gpu::IDspSurface> LockSurfaceOf(const SDspTextureEntry& entry) const;
    void ReleaseResource(SDspTextureEntry& entry);
    // The display's texture count ("Txt") and its texture size bias (0 without a display).
    static void CountTexture(std::int32_t delta);
    static float DisplaySizeBias();

    gpu::IDspDevice* m_Device;
    TDspHandleTable<SDspTextureEntry*> m_Table;
    std::vector<std::unique_ptr<SDspTextureEntry>> m_Entries;  // owner, by handle
    std::map<std::string, std::int32_t> m_Names;
    std::int32_t m_LockedHandle = -1;
    // The surface the lock holds, so that Unlock needs no allocation before the image is unlocked.
    std::shared_ptr<gpu::IDspSurface> m_LockedSurface;
    bool m_SamplerStatesChanged = false;
};

// The display's texture-service hook over CDspBaseTexturesDX9 (the one installed by default).
IDspTextureService& DspTextureService();

// The lower-case file name without directory and extension.
std::string DspTextureNameKey(const std::string& path);

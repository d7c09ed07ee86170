#pragma once

#include <cstdint>
#include <string>

#include "DspTextureInfo.h"

class CBaseStreamInputSeekable;
class CBaseStreamOutput;

// The texture service: the single owner of every device texture and pixel buffer, handing out integer handles
// (-1 = none). Entries are shared by name key (the lower-case file name without directory and extension) and
// reference counted. Invalid handles make every operation a no-op or false. GUI thread only.
// The one instance is reached through DspGetTextures() (null while no device exists).
class CDspBaseTextures {
public:
    // Ids of the sampler-state calls.
    enum ESamplerState : std::uint32_t {
        SAMPLER_FILTER = 2561,  // magnification and minification; mip filter too, or none for one level
        SAMPLER_MAGFILTER = 2562,
        SAMPLER_MINFILTER = 2563,
        SAMPLER_MIPFILTER = 2564,  // none for a one-level entry
        SAMPLER_ADDRESS = 2565,    // U, V and W
        SAMPLER_ADDRESSU = 2566,
        SAMPLER_ADDRESSV = 2567,
        SAMPLER_ADDRESSW = 2568,
        SAMPLER_MAXANISOTROPY = 2569,
        SAMPLER_MIPMAPLODBIAS = 2570,  // SetSamplerFloat
        SAMPLER_BORDERCOLOR = 2571,    // SetSamplerColor
        SAMPLER_PROJECTED = 2572,
        SAMPLER_SRGB = 2688,
    };
    // Filter and address codes of the sampler states.
    static constexpr std::uint32_t kFilterNone = 1537, kFilterPoint = 1538, kFilterLinear = 1539;
    static constexpr std::uint32_t kAddressWrap = 1281, kAddressClamp = 1282, kAddressBorder = 1283,
                                   kAddressMirror = 1284, kAddressMirrorOnce = 1285;

    virtual ~CDspBaseTextures() = default;

    // Adds a reference and copies the description; -1 for an invalid handle.
    virtual std::int32_t AddRef(std::int32_t handle, SDspTextureInfo& info) = 0;
    // An empty texture (kind 2, 3 with depth = height, 4 with edge = width, or a 1024 pixel buffer) with EDspUsage
    // flags; render-target and dynamic requests live in the default pool. Failure: the fatal report
    // "Create Texture" and -1.
    virtual std::int32_t Create(std::uint32_t format, std::uint32_t width, std::uint32_t height, std::uint32_t flags,
                                std::uint32_t kind) = 0;
    // An entry without a name from `byteCount` bytes of an image file at the stream's position.
    virtual std::int32_t LoadFromStream(CBaseStreamInputSeekable& in, std::uint32_t byteCount, std::uint32_t flags,
                                        float sizeBias) = 0;
    // The file found by name (extension fallback and the two search directories), shared by name key. -1 without
    // a message when nothing is found or the file is empty. A shared entry asked for more detail is loaded again
    // and keeps its texture (and its handle is returned) when that fails.
    virtual std::int32_t Load(const std::string& fileName, std::uint32_t flags, float sizeBias) = 0;
    // The entry with the path's name key, without adding a reference; -1 when none.
    virtual std::int32_t FindByName(const std::string& path) = 0;
    virtual void Release(std::int32_t handle) = 0;
    // At most one texture is locked at a time. Refused for default-pool entries that are not dynamic.
    virtual bool Lock(std::int32_t handle, SDspTextureLock& out, std::uint32_t mode) = 0;
    virtual void Unlock() = 0;
    virtual bool Copy(std::int32_t source, std::int32_t dest, std::int32_t x, std::int32_t y, std::uint32_t mipLevel) = 0;
    // Level 0 of a two-dimensional texture as an image file (EDspImageFileFormat); with the prefix its u32 byte
    // count first (0 when the image could not be written). Stream errors pass through.
    virtual void SaveToStream(std::int32_t handle, std::uint32_t fileFormat, CBaseStreamOutput& out,
                              bool sizePrefix) = 0;
    virtual const SDspTextureInfo* GetInfoPointer(std::int32_t handle) = 0;
    virtual bool GetInfo(std::int32_t handle, SDspTextureInfo& out) = 0;
    // The name key.
    virtual bool GetName(std::int32_t handle, std::string& out) = 0;
    virtual std::int32_t GetCount() = 0;
    // Loads every entry with a path again (errors opening a file skip it).
    virtual void ReloadAll() = 0;
    virtual void SetSamplerColor(std::int32_t handle, std::uint32_t id, float r, float g, float b, float a) = 0;
    virtual void SetSamplerFloat(std::int32_t handle, std::uint32_t id, float value) = 0;
    virtual void SetSamplerState(std::int32_t handle, std::uint32_t id, std::uint32_t value) = 0;
    virtual void SetOwnSamplerStates(std::int32_t handle, bool on) = 0;
    // Pixel buffers: system-memory surfaces. A loaded one is shared by name key with textures and pixel buffers.
    virtual std::int32_t LoadPixelBuffer(const std::string& path) = 0;
    virtual std::int32_t CreatePixelBuffer(std::uint32_t width, std::uint32_t height, std::uint32_t format) = 0;
    virtual std::int32_t AddRefHandle(std::int32_t handle) = 0;
    virtual void ReleasePixelBuffer(std::int32_t handle) = 0;
    // Not bound by the one-lock rule. → the first texel, or null.
    virtual void* LockPixelBuffer(std::int32_t handle, std::uint32_t mode) = 0;
    virtual void UnlockPixelBuffer(std::int32_t handle) = 0;
    // Writes the buffer as an image file to the disk path (EDspImageFileFormat). File errors pass through.
    virtual void SavePixelBufferToFile(std::int32_t handle, const std::string& path, std::uint32_t fileFormat) = 0;
    // The buffer into the texture with its lower-left corner at (x, y), y counted from the bottom.
    virtual void CopyPixelBufferToTexture(std::int32_t buffer, std::int32_t texture, std::int32_t x, std::int32_t y) = 0;

    // Search directory 0 (the common texture folder) or 1 (the folder of what is being loaded); put in front of
    // names as they stand, so they end with a separator.
    void SetSearchPath(const std::string& path, std::uint32_t index);
    const std::string& GetSearchPath(std::uint32_t index) const;

protected:
    std::string m_SearchPaths[2];
};

// The texture service of the current device, or null.
CDspBaseTextures* DspGetTextures();

#pragma once

#include <cstdint>
#include <string>

#include "DspTextureInfo.h"

class CBaseStreamInputSeekable;
class CBaseStreamOutput;

// The handle through which the engine owns one texture of the texture service (DspBaseTextures.h): one
// reference from construction to destruction, a snapshot of the description taken when the handle was obtained
// (not refreshed by reloads) and the EDspUsage flags it was requested with. A texture whose file was not found or
// whose creation failed keeps handle -1, and every operation on it fails or does nothing. GUI thread only.
class CDspTexture {
public:
    // Loaded by name (shared with every other user of the same name key). Handle -1 without a texture service.
    CDspTexture(const std::string& fileName, std::uint32_t flags, float sizeBias);
    // Reads a u32 byte count n, then loads the n bytes of an image file that follow. Throws the stream's read
    // error when fewer than n bytes are left.
    CDspTexture(CBaseStreamInputSeekable& in, std::uint32_t flags, float sizeBias);
    // An empty texture of a kind (EDspTextureKind); a volume's depth is its height, so `depth` is not used.
    CDspTexture(std::uint32_t kind, std::uint32_t format, std::uint32_t flags, std::uint32_t width,
                std::uint32_t height, std::uint32_t depth);
    virtual ~CDspTexture();
    CDspTexture(const CDspTexture&) = delete;
    CDspTexture& operator=(const CDspTexture&) = delete;

    std::int32_t GetHandle() const { return m_Handle; }
    const SDspTextureInfo& GetInfo() const { return m_Info; }
    std::uint32_t GetFlags() const { return m_Flags; }

    // Only one texture of the service can be locked at a time.
    bool Lock(SDspTextureLock& out, std::uint32_t mode = DSP_LOCK_DEFAULT);
    void Unlock();
    void SetSamplerState(std::uint32_t id, std::uint32_t value);
    // Switches the texture's own sampler states on (they replace the stage's wherever it is bound) and stores
    // the filter and the addressing on U, V and W.
    void UseOwnSampling(std::uint32_t filter, std::uint32_t address);
    // This texture into `dest` at (x, y), level `mipLevel`.
    bool CopyTo(CDspTexture& dest, std::int32_t x, std::int32_t y, std::uint32_t mipLevel);
    // Level 0 as an image file (EDspImageFileFormat); with the prefix its u32 byte count first.
    void SaveToStream(CBaseStreamOutput& out, std::uint32_t fileFormat, bool sizePrefix);
    // Through a file output at the path. File errors pass through.
    void SaveToFile(const std::string& path, std::uint32_t fileFormat, bool sizePrefix);

protected:
    explicit CDspTexture(std::uint32_t flags) : m_Flags(flags) {}
    // Takes the service's handle (one reference) and its description.
    void Adopt(std::int32_t handle);
    void LoadFromStream(CBaseStreamInputSeekable& in, float sizeBias);
    void CreateEmpty(std::uint32_t kind, std::uint32_t format, std::uint32_t width, std::uint32_t height);

    std::int32_t m_Handle = -1;
    SDspTextureInfo m_Info;
    std::uint32_t m_Flags = 0;
};

class CDspStdTexture : public CDspTexture {
public:
    CDspStdTexture(const std::string& fileName, float sizeBias, std::uint32_t flags = 0)
        : CDspTexture(fileName, flags, sizeBias) {}
    CDspStdTexture(CBaseStreamInputSeekable& in, float sizeBias, std::uint32_t flags = 0)
        : CDspTexture(in, flags, sizeBias) {}
    CDspStdTexture(std::uint32_t width, std::uint32_t height, std::uint32_t format, std::uint32_t flags = 0)
        : CDspTexture(DSP_TEXKIND_2D, format, flags, width, height, 1) {}
};

class CDspDynamicTexture : public CDspTexture {
public:
    CDspDynamicTexture(std::uint32_t kind, std::uint32_t format, std::uint32_t flags, std::uint32_t width,
                       std::uint32_t height, std::uint32_t depth)
        : CDspTexture(kind, format, flags, width, height, depth) {}
    // Flags 9 when dynamic (dynamic in the default pool), + 4 in system memory, + 0x40 with mip maps.
    CDspDynamicTexture(std::uint32_t width, std::uint32_t height, std::uint32_t format, bool dynamic, bool systemMemory,
                       std::uint32_t kind, bool mipMaps);
};

// Views draw into it; the service puts it in the default pool (flags ∨ 0x28).
class CDspRendertargetTexture : public CDspTexture {
public:
    CDspRendertargetTexture(std::uint32_t width, std::uint32_t height, std::uint32_t format, std::uint32_t flags = 0)
        : CDspTexture(DSP_TEXKIND_2D, format, flags | 0x28, width, height, 1) {}
};

class CDspStdSysMemTexture : public CDspTexture {
public:
    CDspStdSysMemTexture(std::uint32_t width, std::uint32_t height, std::uint32_t format)
        : CDspTexture(DSP_TEXKIND_2D, format, 4, width, height, 1) {}
    // Full size whatever the display's bias.
    explicit CDspStdSysMemTexture(CBaseStreamInputSeekable& in) : CDspTexture(in, 4, 256.0f) {}
};

// Loaded by name; the file decides the kind.
class CDspStdCubeTexture : public CDspTexture {
public:
    CDspStdCubeTexture(const std::string& fileName, float sizeBias, std::uint32_t flags = 0)
        : CDspTexture(fileName, flags, sizeBias) {}
};

class CDspRendertargetCubeTexture : public CDspTexture {
public:
    CDspRendertargetCubeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t format, bool mipMaps)
        : CDspTexture(DSP_TEXKIND_CUBE, format, mipMaps ? 0x68u : 0x28u, width, height, 1) {}
};

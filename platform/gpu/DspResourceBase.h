#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DspDevice.h"
#include "DspGlFormats.h"

namespace gpu {

// Shared by a device and its resources: counts the live default-pool resources, which must all be gone before a
// reset (as on the original API), and tells resources whether the device (and its context) still exists.
struct DspResourceTracker {
    std::uint32_t defaultPoolCount = 0;
    bool deviceAlive = true;
};

// Keeps the tracker's count for one default-pool resource.
class CDspPoolTicket {
public:
    CDspPoolTicket(std::shared_ptr<DspResourceTracker> tracker, Pool pool);
    ~CDspPoolTicket();
    CDspPoolTicket(const CDspPoolTicket&) = delete;
    CDspPoolTicket& operator=(const CDspPoolTicket&) = delete;
    const std::shared_ptr<DspResourceTracker>& Tracker() const { return m_Tracker; }

private:
    std::shared_ptr<DspResourceTracker> m_Tracker;
    bool m_Counted;
};

// A texture whose texels are kept on the CPU in Direct3D's layout, one image per (face, level). A derived class
// mirrors them on the GPU: ReadBack refreshes an image before a lock (render targets), Upload sends the changed
// rows after an unlock. Without a derived class (system memory, the recording device) the CPU images are the data.
class CDspTextureBase : public IDspTexture, public std::enable_shared_from_this<CDspTextureBase> {
public:
    CDspTextureBase(TextureKind kind, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                    std::uint32_t levels, std::uint32_t usage, const FormatInfo& info, Pool pool,
                    std::shared_ptr<DspResourceTracker> tracker);
    ~CDspTextureBase() override;

    TextureKind GetKind() const override { return m_Kind; }
    std::uint32_t GetLevelCount() const override { return m_Levels; }
    Result GetLevelDesc(std::uint32_t level, SurfaceDesc& out) const override;
    std::uint32_t GetDepth(std::uint32_t level) const override;
    std::shared_ptr<IDspSurface> GetSurfaceLevel(std::uint32_t level) override;
    std::shared_ptr<IDspSurface> GetCubeMapSurface(CubeFace face, std::uint32_t level) override;
    Result LockBox(std::uint32_t level, LockedBox& out, std::uint32_t flags) override;
    Result UnlockBox(std::uint32_t level) override;

    const FormatInfo& Info() const { return *m_Info; }
    Format GetFormat() const { return m_Info->format; }
    std::uint32_t GetUsage() const { return m_Usage; }
    Pool GetPool() const { return m_Pool; }
    std::uint32_t FaceCount() const { return m_Kind == TextureKind::Cube ? 6u : 1u; }
    std::uint32_t LevelWidth(std::uint32_t level) const;
    std::uint32_t LevelHeight(std::uint32_t level) const;

    // Surface access by (face, level).
    Result LockImage(std::uint32_t face, std::uint32_t level, const Rect* rect, std::uint32_t flags, LockedRect& out);
    Result UnlockImage(std::uint32_t face, std::uint32_t level);
    // The current texels of an image (refreshed from the GPU when it may have drawn into them).
    const std::vector<std::uint8_t>& ReadImage(std::uint32_t face, std::uint32_t level);
    // Replaces rows of an image and uploads them. rect is in texels (block aligned when compressed).
    void WriteImage(std::uint32_t face, std::uint32_t level, const Rect& rect, const std::uint8_t* source,
                    std::uint32_t sourcePitch);
    std::uint32_t ImagePitch(std::uint32_t level) const;
    // Marks the GPU copy as newer than the CPU images (drawn into, copied to).
    void MarkGpuWritten();

protected:
    virtual void ReadBack(std::uint32_t, std::uint32_t, std::vector<std::uint8_t>&) {}
    virtual void Upload(std::uint32_t, std::uint32_t, const Rect&) {}
    std::vector<std::uint8_t>& Image(std::uint32_t face, std::uint32_t level);
    std::uint64_t ImageSize(std::uint32_t level) const;

private:
    struct ImageSlot {
        std::vector<std::uint8_t> bytes;
        bool present = false;
        bool locked = false;
        bool readOnly = false;
        bool stale = false;
        Rect lockRect;
    };
    ImageSlot& Slot(std::uint32_t face, std::uint32_t level) { return m_Images[face * m_Levels + level]; }
    void Refresh(std::uint32_t face, std::uint32_t level);

    TextureKind m_Kind;
    std::uint32_t m_Width, m_Height, m_Depth, m_Levels, m_Usage;
    const FormatInfo* m_Info;
    Pool m_Pool;
    CDspPoolTicket m_Ticket;
    std::vector<ImageSlot> m_Images;
    bool m_GpuWritten = false;
};

// A surface: one (face, level) of a texture, keeping the texture alive.
class CDspTextureSurface : public IDspSurface {
public:
    CDspTextureSurface(std::shared_ptr<CDspTextureBase> texture, std::uint32_t face, std::uint32_t level)
        : m_Texture(std::move(texture)), m_Face(face), m_Level(level) {}
    SurfaceDesc GetDesc() const override;
    Result LockRect(LockedRect& out, const Rect* rect, std::uint32_t flags) override;
    Result UnlockRect() override;

    CDspTextureBase& Texture() const { return *m_Texture; }
    const std::shared_ptr<CDspTextureBase>& TexturePtr() const { return m_Texture; }
    std::uint32_t Face() const { return m_Face; }
    std::uint32_t Level() const { return m_Level; }

private:
    std::shared_ptr<CDspTextureBase> m_Texture;
    std::uint32_t m_Face, m_Level;
};

// The texture surface behind a surface (null for any other kind).
inline CDspTextureSurface* AsSurface(const std::shared_ptr<IDspSurface>& surface) {
    return dynamic_cast<CDspTextureSurface*>(surface.get());
}

// Bytes of a vertex or index buffer on the CPU, with the locked range. A derived class uploads on unlock.
class CDspBufferStore {
public:
    CDspBufferStore(std::uint32_t length, std::uint32_t usage, Pool pool, std::shared_ptr<DspResourceTracker> tracker);
    Result Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags);
    // → the range to upload ({0, 0} when not locked or read-only).
    Result Unlock(std::uint32_t& offset, std::uint32_t& size);
    std::uint32_t Length() const { return static_cast<std::uint32_t>(m_Bytes.size()); }
    std::uint32_t Usage() const { return m_Usage; }
    Pool GetPool() const { return m_Pool; }
    const std::uint8_t* Data() const { return m_Bytes.data(); }
    const std::shared_ptr<DspResourceTracker>& Tracker() const { return m_Ticket.Tracker(); }

private:
    std::vector<std::uint8_t> m_Bytes;
    std::uint32_t m_Usage;
    Pool m_Pool;
    CDspPoolTicket m_Ticket;
    bool m_Locked = false, m_ReadOnly = false;
    std::uint32_t m_LockOffset = 0, m_LockSize = 0;
};

// CPU-only buffers (system memory and the recording device).
class CDspCpuVertexBuffer : public IDspVertexBuffer {
public:
    CDspCpuVertexBuffer(std::uint32_t length, std::uint32_t usage, Pool pool, std::shared_ptr<DspResourceTracker> t)
        : m_Store(length, usage, pool, std::move(t)) {}
    std::uint32_t GetLength() const override { return m_Store.Length(); }
    std::uint32_t GetUsage() const override { return m_Store.Usage(); }
    Pool GetPool() const override { return m_Store.GetPool(); }
    Result Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) override {
        return m_Store.Lock(offset, size, data, flags);
    }
    Result Unlock() override {
        std::uint32_t o, s;
        return m_Store.Unlock(o, s);
    }
    const std::uint8_t* Data() const { return m_Store.Data(); }

private:
    CDspBufferStore m_Store;
};

class CDspCpuIndexBuffer : public IDspIndexBuffer {
public:
    CDspCpuIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                       std::shared_ptr<DspResourceTracker> t)
        : m_Store(length, usage, pool, std::move(t)), m_Format(format) {}
    std::uint32_t GetLength() const override { return m_Store.Length(); }
    Format GetFormat() const override { return m_Format; }
    std::uint32_t GetUsage() const override { return m_Store.Usage(); }
    Pool GetPool() const override { return m_Store.GetPool(); }
    Result Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) override {
        return m_Store.Lock(offset, size, data, flags);
    }
    Result Unlock() override {
        std::uint32_t o, s;
        return m_Store.Unlock(o, s);
    }
    const std::uint8_t* Data() const { return m_Store.Data(); }

private:
    CDspBufferStore m_Store;
    Format m_Format;
};

class CDspVertexDeclarationData : public IDspVertexDeclaration {
public:
    explicit CDspVertexDeclarationData(std::vector<VertexElement> elements) : m_Elements(std::move(elements)) {}
    const std::vector<VertexElement>& GetElements() const override { return m_Elements; }

private:
    std::vector<VertexElement> m_Elements;
};

// Effects by name: techniques and parameters get handles on first look-up; values are kept.
class CDspNamedEffect : public IDspEffect {
public:
    explicit CDspNamedEffect(std::string name) : m_Name(std::move(name)) {}
    const std::string& GetName() const override { return m_Name; }
    std::uint32_t GetTechniqueByName(const std::string& name) override;
    std::uint32_t GetParameterByName(const std::string& name) override;
    Result SetTechnique(std::uint32_t technique) override;
    Result SetTexture(std::uint32_t parameter, std::shared_ptr<IDspTexture> texture) override;
    Result SetFloat(std::uint32_t parameter, float value) override;
    Result GetFloat(std::uint32_t parameter, float& value) const override;

private:
    struct Parameter {
        std::string name;
        float value = 0.0f;
        std::shared_ptr<IDspTexture> texture;
    };
    std::string m_Name;
    std::vector<std::string> m_Techniques;
    std::vector<Parameter> m_Parameters;
    std::uint32_t m_Technique = 0;
};

// Validates a texture request and computes its level count (0 = full chain); kErrInvalidCall when unusable.
Result CheckTextureRequest(std::uint32_t width, std::uint32_t height, std::uint32_t depth, std::uint32_t& levels,
                           std::uint32_t usage, Format format, Pool pool, const FormatInfo*& info);

// Fills every image of a CPU-backed texture through the function (the procedural fill).
Result FillTextureOnCpu(CDspTextureBase& texture, const TexelFillFunction& function);

}  // namespace gpu

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DspResourceBase.h"

// OpenGL objects behind the device's resources. Internal to the GL device.
namespace gpu {

// State shared between the GL device and its resources: the pool count, whether the context is still there,
// and the linked programs (keyed by vertex and pixel shader ids), which die with either shader.
struct DspGlShared : DspResourceTracker {
    struct Program {
        std::uint32_t program = 0;
        std::vector<std::pair<std::uint16_t, std::int32_t>> inputs;  // (usage << 8 | index, location)
        bool linked = false;
    };
    std::map<std::pair<std::uint64_t, std::uint64_t>, Program> programs;
    std::uint64_t nextShaderId = 1;
    void ForgetShader(std::uint64_t id);
};

class CDspTextureGL : public CDspTextureBase {
public:
    // System-memory textures get no GL object. `tracker` null keeps the texture out of the pool count
    // (the back buffer).
    CDspTextureGL(TextureKind kind, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                  std::uint32_t levels, std::uint32_t usage, const FormatInfo& info, Pool pool,
                  std::shared_ptr<DspResourceTracker> tracker, std::shared_ptr<DspGlShared> shared);
    ~CDspTextureGL() override;

    std::uint32_t Name() const { return m_Name; }
    std::uint32_t Target() const { return m_Target; }
    // GL target of one face (cube faces have their own).
    std::uint32_t FaceTarget(std::uint32_t face) const;
    // After the GPU drew into or copied to level 0: CPU copies are out of date, generated mip maps too.
    void MarkDrawn();
    // Before sampling: regenerates the mip maps of a drawn texture that generates them.
    void PrepareForSampling();

protected:
    void ReadBack(std::uint32_t face, std::uint32_t level, std::vector<std::uint8_t>& bytes) override;
    void Upload(std::uint32_t face, std::uint32_t level, const Rect& rect) override;

private:
    std::shared_ptr<DspGlShared> m_Shared;
    std::uint32_t m_Name = 0;
    std::uint32_t m_Target = 0;
    bool m_MipsDirty = false;
};

template <typename Base>
class TDspBufferGL : public Base {
public:
    TDspBufferGL(std::uint32_t length, std::uint32_t usage, Pool pool, std::uint32_t target,
                 std::shared_ptr<DspGlShared> shared);
    ~TDspBufferGL() override;
    std::uint32_t GetLength() const override { return m_Store.Length(); }
    std::uint32_t GetUsage() const override { return m_Store.Usage(); }
    Pool GetPool() const override { return m_Store.GetPool(); }
    Result Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) override {
        return m_Store.Lock(offset, size, data, flags);
    }
    Result Unlock() override;
    std::uint32_t Name() const { return m_Name; }

private:
    CDspBufferStore m_Store;
    std::shared_ptr<DspGlShared> m_Shared;
    std::uint32_t m_Name = 0;
    std::uint32_t m_Target;
};

class CDspVertexBufferGL : public TDspBufferGL<IDspVertexBuffer> {
public:
    CDspVertexBufferGL(std::uint32_t length, std::uint32_t usage, Pool pool, std::shared_ptr<DspGlShared> shared);
};

class CDspIndexBufferGL : public TDspBufferGL<IDspIndexBuffer> {
public:
    CDspIndexBufferGL(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                      std::shared_ptr<DspGlShared> shared);
    Format GetFormat() const override { return m_Format; }

private:
    Format m_Format;
};

class CDspShaderGL {
public:
    CDspShaderGL(std::uint32_t name, std::shared_ptr<DspGlShared> shared);
    ~CDspShaderGL();
    CDspShaderGL(const CDspShaderGL&) = delete;
    CDspShaderGL& operator=(const CDspShaderGL&) = delete;
    std::uint32_t Name() const { return m_Name; }
    std::uint64_t Id() const { return m_Id; }

private:
    std::shared_ptr<DspGlShared> m_Shared;
    std::uint32_t m_Name;
    std::uint64_t m_Id;
};

class CDspVertexShaderGL : public IDspVertexShader, public CDspShaderGL {
public:
    using CDspShaderGL::CDspShaderGL;
};
class CDspPixelShaderGL : public IDspPixelShader, public CDspShaderGL {
public:
    using CDspShaderGL::CDspShaderGL;
};

// The text wrapped around the engine's shader sources.
std::string VertexShaderPrologue();
std::string VertexShaderEpilogue();
std::string PixelShaderPrologue();
std::string PixelShaderEpilogue();

}  // namespace gpu

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DspView.h"

namespace gpu {
class IDspDevice;
class IDspSurface;
}  // namespace gpu

// The view over the device layer. Targets: kind 0 the whole back buffer, 1 a rectangle of it, 2 a whole
// texture, 3 a rectangle of a texture (textures are texture-service handles, drawn into through the service's
// surfaces). The display creates views (CreateView), registers them in its view table and makes them bind the
// device again after every reset. The binding caches are shared by all views. GUI thread only.
class CDspViewDX9 : public CDspView {
public:
    enum ETargetKind : std::uint32_t {
        TARGET_BACKBUFFER = 0,
        TARGET_BACKBUFFER_RECT = 1,
        TARGET_TEXTURE = 2,
        TARGET_TEXTURE_RECT = 3
    };

    // The whole target: kind 2 with a texture (target size from its level-0 surface) or kind 0.
    CDspViewDX9(std::string name, gpu::IDspDevice* device, std::int32_t texture, std::uint32_t cubeFace);
    // A rectangle, y from the top: kind 3 with a texture or 1; viewport (x, target height − y − height, w,
    // h).
    CDspViewDX9(std::string name, gpu::IDspDevice* device, std::uint32_t x, std::uint32_t y,
                std::uint32_t width, std::uint32_t height, std::int32_t texture, std::uint32_t cubeFace);
    ~CDspViewDX9() override;

    void Release() override;
    void BindDevice() override;
    void SetStreamSource(std::uint32_t stream, std::int32_t handle, std::uint32_t offset,
                         std::uint32_t stride) override;
    void ResetStreamCache() override;
    bool SetVertexDeclaration(std::int32_t handle) override;
    void SetIndices(std::int32_t handle, std::uint32_t byteOffset) override;
    void SetWorldMatrix(const CMatMatrix43& world) override;
    void SetViewport(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) override;
    void SetScissorRect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) override;
    void EnableScissor(bool enable) override;
    bool Begin(std::uint32_t passKind) override;
    void End() override;
    void DrawIndexed(std::uint32_t vertexCount, std::uint32_t primitiveCount, std::int32_t baseVertex,
                     std::uint32_t kind) override;
    void Draw(std::uint32_t primitiveCount, std::uint32_t startVertex, std::uint32_t kind) override;
    void SetRenderTarget(std::int32_t texture, std::uint32_t cubeFace) override;
    void SetRenderTargetRect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                             std::int32_t texture, std::uint32_t cubeFace) override;
    void SetRenderTargetViewport(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                                 std::int32_t texture, std::uint32_t cubeFace) override;
    void UpdateMatrices() override;

    const std::string& GetName() const { return m_Name; }
    std::int32_t GetTableIndex() const { return m_TableIndex; }
    void SetTableIndex(std::int32_t index) { m_TableIndex = index; }
    std::uint32_t GetTargetKind() const { return m_TargetKind; }
    std::int32_t GetTargetTexture() const { return m_Texture; }
    std::uint32_t GetCubeFace() const { return m_CubeFace; }
    bool IsCleared() const { return m_Cleared; }
    // The surface the view draws into: its texture's level (and face), or the back buffer. Null without one.
    std::shared_ptr<gpu::IDspSurface> GetTargetSurface() const { return TargetSurface(); }

    // Forgets every cached binding (streams, offsets, indices, start index, declaration).
    static void ForgetBindings();
    // Forgets the cached bindings of one buffer handle. The buffer manager calls these whenever the device
    // buffer behind a handle goes or changes, so a handle handed out again is bound again.
    static void ForgetVertexBuffer(std::int32_t handle);
    static void ForgetIndexBuffer(std::int32_t handle);

private:
    // Takes the target's size (kinds 0 and 2) from the back buffer or the texture.
    void TakeTargetSize();
    std::shared_ptr<gpu::IDspSurface> TargetSurface() const;
    // Binds the target and the constants of pass kind k; → whether the view is begun.
    bool Activate(std::uint32_t passKind);

    std::string m_Name;
    std::int32_t m_TableIndex = -1;
    std::uint32_t m_TargetKind = TARGET_BACKBUFFER;
    std::int32_t m_Texture = -1;
    std::uint32_t m_CubeFace = 0;
    gpu::IDspDevice* m_Device = nullptr;
    bool m_Cleared = false;
};

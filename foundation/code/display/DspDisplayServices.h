#pragma once

#include <cstdint>
#include <memory>

// The device-wide services the display creates, releases and restores with its device. Each is reached through
// an interface named after the service; until its own code exists a null object stands in (it does nothing and
// answers "nothing there"). The display reads the installed set at each use.

namespace gpu {
class IDspDevice;
class IDspSurface;
}  // namespace gpu

// The shader manager (CDspShaderManager): handles of device shaders and declarations.
class IDspShaderManager {
public:
    virtual ~IDspShaderManager() = default;
    virtual void Create(gpu::IDspDevice& device, std::int32_t shaderHandles, std::int32_t declarationHandles) = 0;
    virtual void Destroy() = 0;
    virtual void OnLostDevice() = 0;
    virtual void SetDevice(gpu::IDspDevice& device) = 0;
    // Forgets the current vertex and pixel shader handles (every frame begin).
    virtual void ResetCurrent() = 0;
};

// The texture service (CDspBaseTexturesDX9).
class IDspTextureService {
public:
    virtual ~IDspTextureService() = default;
    virtual void Create(gpu::IDspDevice& device, std::int32_t capacity) = 0;
    virtual void Destroy() = 0;
    virtual void OnDeviceLost() = 0;
    virtual void OnDeviceReset() = 0;
    // Level-0 surface of a texture handle; null when the handle is not live or has no such surface.
    virtual std::shared_ptr<gpu::IDspSurface> GetSurfaceLevel0(std::int32_t handle) = 0;
};

// The buffer manager (CDspBufferDX9).
class IDspBufferManager {
public:
    virtual ~IDspBufferManager() = default;
    virtual void CreateInstance(gpu::IDspDevice& device) = 0;
    virtual void Destroy() = 0;
    virtual void ReleaseDeviceBuffers() = 0;
    virtual void RestoreDeviceBuffers() = 0;
};

// The post procedures' device objects: the six accumulation targets with the "Accu" view, and the effects.
class IDspPostEffects {
public:
    virtual ~IDspPostEffects() = default;
    virtual void CreateAccumulationTargets(gpu::IDspDevice& device) = 0;
    virtual void ReleaseAccumulationTargets() = 0;
    virtual void LoadEffects(gpu::IDspDevice& device) = 0;
    virtual void ReleaseEffects() = 0;
};

// The render-state block (CDspRenderStateDX9): the global current render state.
class IDspRenderStateBlock {
public:
    virtual ~IDspRenderStateBlock() = default;
    virtual void Create(gpu::IDspDevice& device, std::uint32_t samplerCount, std::uint32_t stageCount) = 0;
    virtual void Destroy() = 0;
    // Defaults everywhere, every group flagged changed.
    virtual void ResetToDefaults() = 0;
    // Writes the changed groups to the device (before every draw and clear).
    virtual void Apply() = 0;
};

// The shared dynamic mesh (CDspDynamicMesh).
class IDspDynamicMesh {
public:
    virtual ~IDspDynamicMesh() = default;
    virtual void Create(gpu::IDspDevice& device, std::uint32_t vertexBytes, std::uint32_t indexBytes) = 0;
    virtual void Destroy() = 0;
};

// Vertex declarations built from stream masks and vertex format codes (CDspVertices::BuildDeclaration).
class IDspVertexDeclarationBuilder {
public:
    virtual ~IDspVertexDeclarationBuilder() = default;
    // → false when no declaration could be built.
    virtual bool BuildDeclaration(gpu::IDspDevice& device, const std::uint32_t masks[4], const std::uint32_t codes[4],
                                  std::uint32_t streamCount, std::int32_t& handle) = 0;
};

// The shadow-map pass handler's pixel shaders: alpha-tested with a texture handle, plain with −1.
class IDspShadowmapPass {
public:
    virtual ~IDspShadowmapPass() = default;
    virtual void SetPixelShader(std::int32_t textureHandle, float alphaReference) = 0;
};

struct CDspDisplayServices {
    IDspShaderManager* shaderManager = nullptr;
    IDspTextureService* textureService = nullptr;
    IDspBufferManager* bufferManager = nullptr;
    IDspPostEffects* postEffects = nullptr;
    IDspRenderStateBlock* renderState = nullptr;
    IDspDynamicMesh* dynamicMesh = nullptr;
    IDspVertexDeclarationBuilder* declarations = nullptr;
    IDspShadowmapPass* shadowmapPass = nullptr;
};

// The installed services; every member is set (null objects where nothing was installed).
const CDspDisplayServices& DspGetDisplayServices();
// Installs services (null members get the null objects) and returns the previous set. The objects are not
// owned and must outlive their use. Main thread only.
CDspDisplayServices SetDspDisplayServices(const CDspDisplayServices& services);

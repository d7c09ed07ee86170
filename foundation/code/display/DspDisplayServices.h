#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The device-wide services the display creates, releases and restores with its device. Each is reached through
// an interface named after the service; by default the service's own code is installed. Tests install their own
// (or the null objects below, which do nothing). The display reads the installed set at each use.

namespace gpu {
class IDspDevice;
class IDspSurface;
class IDspTexture;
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
    // Sets the declaration of a live handle on the device: → whether the device took it; false for a handle
    // that is not in use.
    virtual bool SetVertexDeclaration(std::int32_t handle) = 0;
};

// Sampler states a texture entry can carry for itself (engine codes of the render-state block).
struct SDspSamplerStates {
    std::uint32_t addressU = 0x501, addressV = 0x501, addressW = 0x501;  // wrap
    std::uint32_t magFilter = 0x602, minFilter = 0x602, mipFilter = 0x601;  // point, point, none
    std::uint32_t maxAnisotropy = 0;
    float mipLodBias = 0.0f;
    float borderColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::uint32_t srgb = 0;       // sRGB reading
    std::uint32_t projected = 0;  // projected texture coordinates
};

// What the render-state apply binds for a live texture handle.
struct SDspTextureBinding {
    std::shared_ptr<gpu::IDspTexture> texture;  // null for an entry without a device texture
    std::uint32_t flags = 0;                    // EDspUsage flags of the entry (0x200: read as sRGB)
    bool useOwnSamplerStates = false;
    SDspSamplerStates samplerStates;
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
    // A level of a 2D texture, a face (gpu::CubeFace order) and level of a cube, or the pixel buffer itself;
    // null otherwise. Views draw into these.
    virtual std::shared_ptr<gpu::IDspSurface> GetSurface(std::int32_t handle, std::uint32_t level,
                                                         std::uint32_t face) = 0;
    // The device texture and sampler states of a live handle: → false (out untouched) when not live.
    virtual bool GetBinding(std::int32_t handle, SDspTextureBinding& out) = 0;
    // Set by every sampler-state change of an entry; the render-state apply then binds every slot again and
    // clears it.
    virtual bool GetSamplerStatesChanged() const = 0;
    virtual void ClearSamplerStatesChanged() = 0;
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

// The post procedures (CDspPostEffects): the six accumulation targets with the "Accu" view, the effects, and
// the procedures that draw with them.
class IDspPostEffects {
public:
    virtual ~IDspPostEffects() = default;
    virtual void CreateAccumulationTargets(gpu::IDspDevice& device) = 0;
    virtual void ReleaseAccumulationTargets() = 0;
    virtual void LoadEffects(gpu::IDspDevice& device) = 0;
    virtual void ReleaseEffects() = 0;
    // A procedure by name ("glowProcedure", "accuLoad", "accuBlur", "accuSuperposition", "accuReturn"); 0 for
    // any other name.
    virtual std::int32_t RunPostProcedure(const std::string& name) = 0;
    // The named texture parameter of the effects that take textures, to the device texture of a live handle.
    virtual void SetEffectTexture(std::int32_t textureHandle, const std::string& parameter) = 0;
};
// The null object: no chain, no effects, every procedure does nothing (tests install it on purpose).
IDspPostEffects& DspNullPostEffects();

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

// The shadow-map pass handler's pixel shaders: alpha-tested with a texture handle, plain with −1. The default is
// the "StdRenderToShadowmap" handler's (DspMaterialHandlerSet.h).
class IDspShadowmapPass {
public:
    virtual ~IDspShadowmapPass() = default;
    virtual void SetPixelShader(std::int32_t textureHandle, float alphaReference) = 0;
};
// The null object: binds nothing (tests install it on purpose).
IDspShadowmapPass& DspNullShadowmapPass();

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

// The installed services; every member is set (the defaults where nothing was installed).
const CDspDisplayServices& DspGetDisplayServices();
// Installs services (null members get the defaults) and returns the previous set. The objects are not
// owned and must outlive their use. Main thread only.
CDspDisplayServices SetDspDisplayServices(const CDspDisplayServices& services);

#include "DspDisplayServices.h"

#include "DspDevice.h"

namespace {

class CDspNullShaderManager : public IDspShaderManager {
public:
    void Create(gpu::IDspDevice&, std::int32_t, std::int32_t) override {}
    void Destroy() override {}
    void OnLostDevice() override {}
    void SetDevice(gpu::IDspDevice&) override {}
    void ResetCurrent() override {}
};

class CDspNullTextureService : public IDspTextureService {
public:
    void Create(gpu::IDspDevice&, std::int32_t) override {}
    void Destroy() override {}
    void OnDeviceLost() override {}
    void OnDeviceReset() override {}
    std::shared_ptr<gpu::IDspSurface> GetSurfaceLevel0(std::int32_t) override { return nullptr; }
};

class CDspNullBufferManager : public IDspBufferManager {
public:
    void CreateInstance(gpu::IDspDevice&) override {}
    void Destroy() override {}
    void ReleaseDeviceBuffers() override {}
    void RestoreDeviceBuffers() override {}
};

class CDspNullPostEffects : public IDspPostEffects {
public:
    void CreateAccumulationTargets(gpu::IDspDevice&) override {}
    void ReleaseAccumulationTargets() override {}
    void LoadEffects(gpu::IDspDevice&) override {}
    void ReleaseEffects() override {}
};

class CDspNullRenderStateBlock : public IDspRenderStateBlock {
public:
    void Create(gpu::IDspDevice&, std::uint32_t, std::uint32_t) override {}
    void Destroy() override {}
    void ResetToDefaults() override {}
    void Apply() override {}
};

class CDspNullDynamicMesh : public IDspDynamicMesh {
public:
    void Create(gpu::IDspDevice&, std::uint32_t, std::uint32_t) override {}
    void Destroy() override {}
};

class CDspNullDeclarationBuilder : public IDspVertexDeclarationBuilder {
public:
    bool BuildDeclaration(gpu::IDspDevice&, const std::uint32_t*, const std::uint32_t*, std::uint32_t,
                          std::int32_t& handle) override {
        handle = -1;
        return false;
    }
};

class CDspNullShadowmapPass : public IDspShadowmapPass {
public:
    void SetPixelShader(std::int32_t, float) override {}
};

CDspDisplayServices WithNullObjects(CDspDisplayServices s) {
    static CDspNullShaderManager shaderManager;
    static CDspNullTextureService textureService;
    static CDspNullBufferManager bufferManager;
    static CDspNullPostEffects postEffects;
    static CDspNullRenderStateBlock renderState;
    static CDspNullDynamicMesh dynamicMesh;
    static CDspNullDeclarationBuilder declarations;
    static CDspNullShadowmapPass shadowmapPass;
    if (!s.shaderManager) s.shaderManager = &shaderManager;
    if (!s.textureService) s.textureService = &textureService;
    if (!s.bufferManager) s.bufferManager = &bufferManager;
    if (!s.postEffects) s.postEffects = &postEffects;
    if (!s.renderState) s.renderState = &renderState;
    if (!s.dynamicMesh) s.dynamicMesh = &dynamicMesh;
    if (!s.declarations) s.declarations = &declarations;
    if (!s.shadowmapPass) s.shadowmapPass = &shadowmapPass;
    return s;
}

CDspDisplayServices& Installed() {
    static CDspDisplayServices services = WithNullObjects({});
    return services;
}

}  // namespace

const CDspDisplayServices& DspGetDisplayServices() { return Installed(); }

CDspDisplayServices SetDspDisplayServices(const CDspDisplayServices& services) {
    const CDspDisplayServices previous = Installed();
    Installed() = WithNullObjects(services);
    return previous;
}

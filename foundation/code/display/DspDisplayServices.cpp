/*
 * Holds the one set of services that the display reaches its device helpers through, and lets a
 * caller swap it. A set passes through WithNullObjects before it is stored, so readers of
 * DspGetDisplayServices need no null checks.
 */
#include "DspDisplayServices.h"

#include "DspBaseTexturesDX9.h"
#include "DspBufferDX9.h"
#include "DspDevice.h"
#include "DspMaterialHandlerSet.h"
#include "DspMesh.h"
#include "DspPostEffects.h"
#include "DspRenderStateDX9.h"
#include "DspShaderManager.h"
#include "DspVertices.h"

namespace {

class CDspNullShadowmapPass : public IDspShadowmapPass {
public:
    void SetPixelShader(std::int32_t, float) override {}
};

class CDspNullPostEffects : public IDspPostEffects {
public:
    void CreateAccumulationTargets(gpu::IDspDevice&) override {}
    void ReleaseAccumulationTargets() override {}
    void LoadEffects(gpu::IDspDevice&) override {}
    void ReleaseEffects() override {}
    std::int32_t RunPostProcedure(const std::string&) override { return 0; }
    void SetEffectTexture(std::int32_t, const std::string&) override {}
};

// Fills null members with the default services, not with the do-nothing objects of this file. The
// set comes in by value, so the caller's own copy stays as it was.
CDspDisplayServices WithNullObjects(CDspDisplayServices s) {
    if (!s.shaderManager) s.shaderManager = &DspShaderService();
    if (!s.textureService) s.textureService = &DspTextureService();
    if (!s.bufferManager) s.bufferManager = &DspBufferService();
    if (!s.postEffects) s.postEffects = &DspPostEffectsService();
    if (!s.renderState) s.renderState = &DspRenderStateService();
    if (!s.dynamicMesh) s.dynamicMesh = &DspDynamicMeshService();
    if (!s.declarations) s.declarations = &DspDeclarationBuilder();
    if (!s.shadowmapPass) s.shadowmapPass = &DspShadowmapPassService();
    return s;
}

// Built on the first call, so the set is complete even when it is first asked for during static
// initialisation.
CDspDisplayServices& Installed() {
    static CDspDisplayServices services = WithNullObjects({});
    return services;
}

}  // namespace

const CDspDisplayServices& DspGetDisplayServices() { return Installed(); }

CDspDisplayServices SetDspDisplayServices(const CDspDisplayServices& services) {
    // Copied before the assignment below overwrites it, so the caller can install it again later.
    const CDspDisplayServices previous = Installed();
    Installed() = WithNullObjects(services);
    return previous;
}

IDspShadowmapPass& DspNullShadowmapPass() {
    static CDspNullShadowmapPass none;
    return none;
}

IDspPostEffects& DspNullPostEffects() {
    static CDspNullPostEffects none;
    return none;
}

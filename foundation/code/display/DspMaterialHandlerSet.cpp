/*
 * Routes the render calls of materials and passes to the singleton handler that does the work.
 * Overload resolution on the material's type picks the handler for the standard kinds, while the
 * pass set and the shadow-map service have one named method per job. The forwarding objects hold
 * no state, and the handler's result goes back to the caller unchanged. GetInstance is asked on
 * each call because a display teardown may have destroyed the handler in between.
 */
#include "DspMaterialHandlerSet.h"

#include "DspDebugMaterialHandler.h"
#include "DspFlatshadeMaterialHandler.h"
#include "DspFontMaterialHandler.h"
#include "DspMonoColorMaterialHandler.h"
#include "DspSingleColorMaterialHandler.h"
#include "DspStdMaterialHandler.h"
#include "DspStdRenderNormalsMaterialHandler.h"
#include "DspStdRenderToShadowmapMaterialHandler.h"
#include "DspTexturedMaterialHandler.h"
#include "DspVertexColorMaterialHandler.h"

namespace {

// One overload per material kind: a new kind needs its own overload here and a handler whose
// Render takes the same view, material, context, data and pass.
class CDspStdMaterialHandlerSet : public IDspStdMaterialHandlers {
public:
    std::uint32_t Render(CDspView& view, CDspStdMaterial& material, const CDrwRenderContext& context,
                         const CDspMaterialDynamicData* data, std::uint32_t pass) override {
        // Do not keep this reference between calls: Destroy deletes the handler, and the next
        // GetInstance builds and registers a new one.
        return CDspStdMaterialHandler::GetInstance().Render(view, material, context, data, pass);
    }
    std::uint32_t Render(CDspView& view, CDspSingleColorMaterial& material, const CDrwRenderContext& context,
                         const CDspMaterialDynamicData* data, std::uint32_t pass) override {
        return CDspSingleColorMaterialHandler::GetInstance().Render(view, material, context, data, pass);
    }
    std::uint32_t Render(CDspView& view, CDspMonoColorMaterial& material, const CDrwRenderContext& context,
                         const CDspMaterialDynamicData* data, std::uint32_t pass) override {
        return CDspMonoColorMaterialHandler::GetInstance().Render(view, material, context, data, pass);
    }
    std::uint32_t Render(CDspView& view, CDspVertexColorMaterial& material, const CDrwRenderContext& context,
                         const CDspMaterialDynamicData* data, std::uint32_t pass) override {
        return CDspVertexColorMaterialHandler::GetInstance().Render(view, material, context, data, pass);
    }
    std::uint32_t Render(CDspView& view, CDspTexturedMaterial& material, const CDrwRenderContext& context,
                         const CDspMaterialDynamicData* data, std::uint32_t pass) override {
        return CDspTexturedMaterialHandler::GetInstance().Render(view, material, context, data, pass);
    }
    std::uint32_t Render(CDspView& view, CDspFontMaterial& material, const CDrwRenderContext& context,
                         const CDspMaterialDynamicData* data, std::uint32_t pass) override {
        return CDspFontMaterialHandler::GetInstance().Render(view, material, context, data, pass);
    }
    // The debug handler takes just two values read from the material, so the context, the dynamic
    // data and the pass have no effect on this kind.
    std::uint32_t Render(CDspView& view, CDspDebugMaterial& material, const CDrwRenderContext&,
                         const CDspMaterialDynamicData*, std::uint32_t) override {
        return CDspDebugMaterialHandler::GetInstance().Render(view, material.displayMode, material.alphaTest);
    }
};

// These passes take plain textures, colours and references in place of a typed material, so any
// material kind can share them.
class CDspPassMaterialHandlerSet : public IDspPassMaterialHandlers {
public:
    std::uint32_t RenderToShadowmap(CDspTexture* alphaTexture, CDspShadowMapData& data,
                                    const CDrwRenderContext& context, float alphaReference,
                                    std::uint32_t argument) override {
        return CDspStdRenderToShadowmapMaterialHandler::GetInstance().Render(alphaTexture, data, context,
                                                                            alphaReference, argument);
    }
    std::uint32_t RenderFlatshade(CDspTexture* alphaTexture, const CDrwRenderContext& context, const float color[4],
                                  float alphaReference) override {
        // The interface has no argument for the handler's last parameter, so it is fixed at 0 here
        // and in RenderNormals.
        return CDspFlatshadeMaterialHandler::GetInstance().Render(alphaTexture, context, color, alphaReference, 0);
    }
    std::uint32_t RenderNormals(CDspView& view, const CDrwRenderContext& context, const float color[4]) override {
        return CDspStdRenderNormalsMaterialHandler::GetInstance().Render(view, context, color, 0);
    }
};

// This reaches the same singleton as RenderToShadowmap, so both routes share that handler's
// shaders and its lifetime.
class CDspShadowmapPassService : public IDspShadowmapPass {
public:
    void SetPixelShader(std::int32_t textureHandle, float alphaReference) override {
        CDspStdRenderToShadowmapMaterialHandler::GetInstance().SetPixelShader(textureHandle, alphaReference);
    }
};

}  // namespace

IDspStdMaterialHandlers& DspStdMaterialHandlerSet() {
    // The set is built on the first call and lives until the process ends, so callers may keep the
    // reference across display re-creations, unlike one to a handler.
    static CDspStdMaterialHandlerSet set;
    return set;
}

IDspPassMaterialHandlers& DspPassMaterialHandlerSet() {
    static CDspPassMaterialHandlerSet set;
    return set;
}

IDspShadowmapPass& DspShadowmapPassService() {
    // Creating the service does not create the handler; that waits for the first SetPixelShader or
    // RenderToShadowmap call.
    static CDspShadowmapPassService service;
    return service;
}

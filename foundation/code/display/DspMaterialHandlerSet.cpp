#include "DspMaterialHandlerSet.h"

#include "DspFontMaterialHandler.h"
#include "DspMonoColorMaterialHandler.h"
#include "DspSingleColorMaterialHandler.h"
#include "DspStdMaterialHandler.h"
#include "DspVertexColorMaterialHandler.h"

namespace {

class CDspStdMaterialHandlerSet : public IDspStdMaterialHandlers {
public:
    std::uint32_t Render(CDspView& view, CDspStdMaterial& material, const CDrwRenderContext& context,
                         const CDspMaterialDynamicData* data, std::uint32_t pass) override {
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
    std::uint32_t Render(CDspView&, CDspTexturedMaterial&, const CDrwRenderContext&, const CDspMaterialDynamicData*,
                         std::uint32_t) override {
        return 0;
    }
    std::uint32_t Render(CDspView& view, CDspFontMaterial& material, const CDrwRenderContext& context,
                         const CDspMaterialDynamicData* data, std::uint32_t pass) override {
        return CDspFontMaterialHandler::GetInstance().Render(view, material, context, data, pass);
    }
    std::uint32_t Render(CDspView&, CDspDebugMaterial&, const CDrwRenderContext&, const CDspMaterialDynamicData*,
                         std::uint32_t) override {
        return 0;
    }
};

}  // namespace

IDspStdMaterialHandlers& DspStdMaterialHandlerSet() {
    static CDspStdMaterialHandlerSet set;
    return set;
}

#pragma once

#include <cstdint>

#include "DspGeneratedShader.h"
#include "DspMaterialHandler.h"

class CDrwRenderContext;
class CDspView;

// "StdRenderNormals": the normals pass, 0.5 × the view-space normal + 0.5 as the colour.
class CDspStdRenderNormalsMaterialHandler : public TDspMaterialHandlerSingleton<CDspStdRenderNormalsMaterialHandler> {
public:
    CDspStdRenderNormalsMaterialHandler();
    ~CDspStdRenderNormalsMaterialHandler() override;

    // → the vertex elements the pass reads.
    std::uint32_t Render(CDspView& view, const CDrwRenderContext& context, const float color[4],
                         std::uint32_t argument);

    CDspTablePixelShader ps;
    CDspTableVertexShader vs;
};

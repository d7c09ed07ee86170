#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "DspGeneratedShader.h"
#include "DspMaterialHandler.h"

class CDspView;

// "Debug": a mesh plainly, as wire frame, or with its texture coordinates, normals, bone indices or bone weights
// as colours (the debug material's colour pass). Never skinned.
class CDspDebugMaterialHandler : public TDspMaterialHandlerSingleton<CDspDebugMaterialHandler> {
public:
    CDspDebugMaterialHandler();
    ~CDspDebugMaterialHandler() override;

    // mode: 0 normals, 1 texture coordinates, 2 pixel normals, 3 wire frame, 4 bone indices, 5 bone weights,
    // anything else plain. → the vertex elements the view reads.
    std::uint32_t Render(CDspView& view, std::uint32_t mode, std::uint32_t alphaTest);

    std::array<std::unique_ptr<CDspTablePixelShader>, 6> ps;
    std::array<std::unique_ptr<CDspTableVertexShader>, 6> vs;
};

#pragma once

#include <cstdint>

#include "DspGeneratedShader.h"
#include "DspMaterialHandler.h"

// The kinds of tree mesh and the six shader sets each kind's handler holds, in the handler's order.
enum class EPlnTreeKind : std::uint32_t { Branch = 0, Frond = 1, Leaf = 2 };
enum class EPlnTreeSet : std::uint32_t {
    Pixel = 0,
    PixelShadowmap1x1 = 1,
    PixelShadowmap2x2 = 2,
    PixelShadowmapIrregular = 3,
    Vertex = 4,
    VertexRtsm = 5,
};

// Parameters of the tree classes by map entry. Colour vertex classes: point lights, wind matrices, the shadow
// rows in the order the lit classes share (2, 1, 0, 3), directional light, ambient, leaf table, rocking
// matrices. Rtsm vertex classes: wind, leaf table, rocking, then bias, light direction and depth row. Pixel
// classes: the two display-wide glow registers, colour, in-scattering, alpha threshold, texture, shadow map.
namespace PlnTreeShaderEntry {
enum : std::uint32_t {
    kPointLights = 0,
    kWind = 1,
    kAmbient = 7,
    kDirectional = 6,
    kLeafTable = 8,
    kRocking = 9,
};
enum : std::uint32_t {
    kRtsmWind = 0,
    kRtsmLeafTable = 1,
    kRtsmRocking = 2,
    kRtsmBias = 3,
    kRtsmLight = 4,
    kRtsmDepthRow = 5
};
enum : std::uint32_t {
    kGlow0 = 0,
    kGlow1 = 1,
    kColor = 2,
    kInScatter = 3,
    kAlphaThreshold = 4,
    kTexture = 5,
    kShadowMap = 6
};
}  // namespace PlnTreeShaderEntry

namespace PlnTreeShaderClasses {
// CShdPS_Branch … CShdVS_Leafs_Rtsm: the class of one set of one kind.
const SDspShaderClass& Class(EPlnTreeKind kind, EPlnTreeSet set);
// The class's name as the handler's variants are reported.
const char* ClassName(EPlnTreeKind kind, EPlnTreeSet set);
}  // namespace PlnTreeShaderClasses

// The six shader sets of one kind of tree mesh.
class CPlnTreeShaderSets {
public:
    explicit CPlnTreeShaderSets(EPlnTreeKind kind);
    virtual ~CPlnTreeShaderSets();

    CDspGeneratedShader& Set(EPlnTreeSet set);

    CDspTablePixelShader ps;
    CDspTablePixelShader psShadowmap1x1;
    CDspTablePixelShader psShadowmap2x2;  // held, never chosen
    CDspTablePixelShader psShadowmapIrregular;
    CDspTableVertexShader vs;
    CDspTableVertexShader vsRtsm;
};

// "Plants_Branch", "Plants_Frond", "Plants_Leaf": created on the first draw of their kind, destroyed with the
// display.
class CPlnBranchMaterialHandler : public TDspMaterialHandlerSingleton<CPlnBranchMaterialHandler>,
                                  public CPlnTreeShaderSets {
public:
    CPlnBranchMaterialHandler();
    ~CPlnBranchMaterialHandler() override;
};

class CPlnFrondMaterialHandler : public TDspMaterialHandlerSingleton<CPlnFrondMaterialHandler>,
                                 public CPlnTreeShaderSets {
public:
    CPlnFrondMaterialHandler();
    ~CPlnFrondMaterialHandler() override;
};

class CPlnLeafMaterialHandler : public TDspMaterialHandlerSingleton<CPlnLeafMaterialHandler>,
                                public CPlnTreeShaderSets {
public:
    CPlnLeafMaterialHandler();
    ~CPlnLeafMaterialHandler() override;
};

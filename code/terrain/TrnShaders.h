#pragma once

#include <cstdint>

#include "DspGeneratedShader.h"

// The terrain's 14 pixel-shader and 12 vertex-shader classes over their tables (TrnShaderClasses.h). Built with
// feature flags 0 by the terrain display. Vertex classes answer 0 for the skinning, ambient, directional and
// point-light registers and their light count from the map's last entry (0 in every terrain map).

// The classes built over a table alone, as X(Name) for CShd<kind>_<Name>.
#define KV2_TERRAIN_TABLE_PIXEL_SHADERS(X)                                                                        \
    X(Terrain) X(TerrainFlat) X(TerrainLOD) X(TerrainLightMap) X(TerrainWire) X(TerrainFog)                      \
    X(TerrainShowTransition) X(TerrainSPN) X(TerrainSPN_Shadowmap1x1) X(TerrainSPN_ShadowmapIrregular)            \
    X(TerrainSPF) X(TerrainSPF_Shadowmap1x1) X(TerrainSPF_ShadowmapIrregular)
#define KV2_TERRAIN_VERTEX_SHADERS(X)                                                                             \
    X(Terrain) X(TerrainFlat) X(TerrainLOD) X(TerrainRtsm) X(TerrainLODRtsm) X(TerrainLight) X(TerrainLightLOD)   \
    X(TerrainFog) X(TerrainFogLOD) X(TerrainLightMap) X(TerrainSPN) X(TerrainSPF)

#define KV2_TERRAIN_PIXEL_SHADER(Name)                   \
    class CShdPS_##Name : public CDspTablePixelShader {  \
    public:                                              \
        explicit CShdPS_##Name(std::uint32_t flags = 0); \
    };
#define KV2_TERRAIN_VERTEX_SHADER(Name)                  \
    class CShdVS_##Name : public CDspTableVertexShader { \
    public:                                              \
        explicit CShdVS_##Name(std::uint32_t flags = 0); \
    };

KV2_TERRAIN_TABLE_PIXEL_SHADERS(KV2_TERRAIN_PIXEL_SHADER)
KV2_TERRAIN_VERTEX_SHADERS(KV2_TERRAIN_VERTEX_SHADER)

// Its 1.4 variant runs the screened program (TrnShaderClasses::PS_TerrainLightScreen) over the same map.
class CShdPS_TerrainLight : public CDspTablePixelShader {
public:
    explicit CShdPS_TerrainLight(std::uint32_t flags = 0);
    bool GetVariantDesc(std::uint32_t index, SDspShaderVariantDesc& out) const override;
};

#undef KV2_TERRAIN_PIXEL_SHADER
#undef KV2_TERRAIN_VERTEX_SHADER

#pragma once

#include <cstdint>

#include "DspGeneratedShader.h"

// The terrain's 14 pixel-shader and 12 vertex-shader classes over their tables (TrnShaderClasses.h). Built with
// feature flags 0 by the terrain display. Vertex classes answer 0 for the skinning, ambient, directional and
// point-light registers and their light count from the map's last entry (0 in every terrain map).
#define KV2_TERRAIN_PIXEL_SHADER(Name)                              \
    class CShdPS_##Name : public CDspTablePixelShader {             \
    public:                                                         \
        explicit CShdPS_##Name(std::uint32_t flags = 0);            \
    };
#define KV2_TERRAIN_VERTEX_SHADER(Name)                             \
    class CShdVS_##Name : public CDspTableVertexShader {            \
    public:                                                         \
        explicit CShdVS_##Name(std::uint32_t flags = 0);            \
    };

KV2_TERRAIN_PIXEL_SHADER(Terrain)
KV2_TERRAIN_PIXEL_SHADER(TerrainFlat)
KV2_TERRAIN_PIXEL_SHADER(TerrainLOD)
KV2_TERRAIN_PIXEL_SHADER(TerrainLightMap)
KV2_TERRAIN_PIXEL_SHADER(TerrainWire)
// Its 1.4 variant runs the screened program (TrnShaderClasses::PS_TerrainLightScreen) over the same map.
class CShdPS_TerrainLight : public CDspTablePixelShader {
public:
    explicit CShdPS_TerrainLight(std::uint32_t flags = 0);
    bool GetVariantDesc(std::uint32_t index, SDspShaderVariantDesc& out) const override;
};
KV2_TERRAIN_PIXEL_SHADER(TerrainFog)
KV2_TERRAIN_PIXEL_SHADER(TerrainShowTransition)
KV2_TERRAIN_PIXEL_SHADER(TerrainSPN)
KV2_TERRAIN_PIXEL_SHADER(TerrainSPN_Shadowmap1x1)
KV2_TERRAIN_PIXEL_SHADER(TerrainSPN_ShadowmapIrregular)
KV2_TERRAIN_PIXEL_SHADER(TerrainSPF)
KV2_TERRAIN_PIXEL_SHADER(TerrainSPF_Shadowmap1x1)
KV2_TERRAIN_PIXEL_SHADER(TerrainSPF_ShadowmapIrregular)

KV2_TERRAIN_VERTEX_SHADER(Terrain)
KV2_TERRAIN_VERTEX_SHADER(TerrainFlat)
KV2_TERRAIN_VERTEX_SHADER(TerrainLOD)
KV2_TERRAIN_VERTEX_SHADER(TerrainRtsm)
KV2_TERRAIN_VERTEX_SHADER(TerrainLODRtsm)
KV2_TERRAIN_VERTEX_SHADER(TerrainLight)
KV2_TERRAIN_VERTEX_SHADER(TerrainLightLOD)
KV2_TERRAIN_VERTEX_SHADER(TerrainFog)
KV2_TERRAIN_VERTEX_SHADER(TerrainFogLOD)
KV2_TERRAIN_VERTEX_SHADER(TerrainLightMap)
KV2_TERRAIN_VERTEX_SHADER(TerrainSPN)
KV2_TERRAIN_VERTEX_SHADER(TerrainSPF)

#undef KV2_TERRAIN_PIXEL_SHADER
#undef KV2_TERRAIN_VERTEX_SHADER

#include "TrnShaders.h"

#include <string>

#include "TrnShaderClasses.h"

#define KV2_TERRAIN_PIXEL_SHADER(Name) \
    CShdPS_##Name::CShdPS_##Name(std::uint32_t flags) : CDspTablePixelShader(TrnShaderClasses::PS_##Name(), flags) {}
#define KV2_TERRAIN_VERTEX_SHADER(Name) \
    CShdVS_##Name::CShdVS_##Name(std::uint32_t flags) : CDspTableVertexShader(TrnShaderClasses::VS_##Name(), flags) {}

KV2_TERRAIN_PIXEL_SHADER(Terrain)
KV2_TERRAIN_PIXEL_SHADER(TerrainFlat)
KV2_TERRAIN_PIXEL_SHADER(TerrainLOD)
KV2_TERRAIN_PIXEL_SHADER(TerrainLightMap)
KV2_TERRAIN_PIXEL_SHADER(TerrainWire)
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

CShdPS_TerrainLight::CShdPS_TerrainLight(std::uint32_t flags)
    : CDspTablePixelShader(TrnShaderClasses::PS_TerrainLight(), flags) {}

bool CShdPS_TerrainLight::GetVariantDesc(std::uint32_t index, SDspShaderVariantDesc& out) const {
    if (!CDspTablePixelShader::GetVariantDesc(index, out)) return false;
    if (out.version >= 0x104) {
        const char* screen = TrnShaderClasses::PS_TerrainLightScreen().source;
        out.code = screen;
        out.size = static_cast<std::uint32_t>(std::char_traits<char>::length(screen));
    }
    return true;
}

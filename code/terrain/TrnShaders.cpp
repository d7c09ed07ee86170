/*
 * Gives the terrain's shader classes their constructors, each handing its own table and the
 * feature flags to the table shader base; only the light pixel shader goes further and swaps the
 * program of some variants.
 */
#include "TrnShaders.h"

#include <string>

#include "TrnShaderClasses.h"

#define KV2_TERRAIN_PIXEL_SHADER(Name) \
    CShdPS_##Name::CShdPS_##Name(std::uint32_t flags) : CDspTablePixelShader(TrnShaderClasses::PS_##Name(), flags) {}
#define KV2_TERRAIN_VERTEX_SHADER(Name) \
    CShdVS_##Name::CShdVS_##Name(std::uint32_t flags) : CDspTableVertexShader(TrnShaderClasses::VS_##Name(), flags) {}

KV2_TERRAIN_TABLE_PIXEL_SHADERS(KV2_TERRAIN_PIXEL_SHADER)
KV2_TERRAIN_VERTEX_SHADERS(KV2_TERRAIN_VERTEX_SHADER)
#undef KV2_TERRAIN_PIXEL_SHADER
#undef KV2_TERRAIN_VERTEX_SHADER

CShdPS_TerrainLight::CShdPS_TerrainLight(std::uint32_t flags)
    : CDspTablePixelShader(TrnShaderClasses::PS_TerrainLight(), flags) {}

bool CShdPS_TerrainLight::GetVariantDesc(std::uint32_t index, SDspShaderVariantDesc& out) const {
    if (!CDspTablePixelShader::GetVariantDesc(index, out)) return false;
    // Only source and length are replaced after the base has filled the description, so the rest
    // still comes from the class's own table.
    if (out.version >= 0x104) {
        const char* screen = TrnShaderClasses::PS_TerrainLightScreen().source;
        out.code = screen;
        out.size = static_cast<std::uint32_t>(std::char_traits<char>::length(screen));
    }
    return true;
}

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DspGeneratedShader.h"
#include "DspMaterialHandlerKit.h"
#include "MatMatrix44.h"

class CDspTexture;

// Parameters of a table shader written by name through the variant's register map, for code that draws with the
// terrain's and the grass's shader classes.
namespace TrnShaderParameters {

constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;

// The map entry of a parameter by name; kNoEntry (which writes and binds nothing) when the class has none.
inline std::uint32_t Entry(const CDspGeneratedShader& shader, std::string_view name) {
    const std::vector<std::string>& names = shader.GetParameterNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<std::uint32_t>(i);
    return kNoEntry;
}
inline void WriteVS(const CDspGeneratedShader& shader, std::string_view name, const float value[4]) {
    DspWriteVertexEntry(shader, Entry(shader, name), value);
}
inline void WritePS(const CDspGeneratedShader& shader, std::string_view name, const float value[4]) {
    DspWritePixelEntry(shader, Entry(shader, name), value);
}
inline void BindPS(const CDspGeneratedShader& shader, std::string_view name, const CDspTexture* texture) {
    DspBindTextureEntry(shader, Entry(shader, name), texture);
}
// Column j of a matrix (the shadow-map columns go to the shaders this way).
inline void Column(const CMatMatrix44& m, int j, float out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = m.m[i][j];
}

}  // namespace TrnShaderParameters

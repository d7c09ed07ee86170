/*
 * Builds texture shaders from a CPU fill function and its constant registers, and runs that
 * function over a texture. Create fixes the function and the accepted registers; SetVector then
 * changes the values that the next FillTexture reads.
 */
#include "DspTextureShader.h"

#include <algorithm>

#include "DspBaseTexturesDX9.h"
#include "DspFatalError.h"

std::unique_ptr<CDspTextureShader> CDspTextureShader::Create(const SDspTextureShaderCode& code) {
    if (!code.function) {
        DspFatalError(gpu::kErrInvalidCall, "Failed to create Texture Shader");
        return nullptr;
    }
    std::unique_ptr<CDspTextureShader> shader(new CDspTextureShader());
    shader->m_Function = code.function;
    for (std::int32_t r : code.constantRegisters)
        if (r >= 0 && r < static_cast<std::int32_t>(SDspTextureShaderConstants::kCount)) shader->m_Registers.push_back(r);
    return shader;
}

void CDspTextureShader::SetVector(std::int32_t registerIndex, const float value[4]) {
    // This search is also the bounds check for the array below, because Create keeps only
    // registers 0 to 31.
    if (std::find(m_Registers.begin(), m_Registers.end(), registerIndex) == m_Registers.end()) return;
    std::copy(value, value + 4, m_Constants.c[static_cast<std::size_t>(registerIndex)].begin());
}

void CDspTextureShader::FillTexture(std::int32_t textureHandle) {
    CDspBaseTexturesDX9* textures = CDspBaseTexturesDX9::GetInstance();
    if (!textures) return;
    std::shared_ptr<gpu::IDspTexture> texture;
    if (!textures->GetTexture2D(textureHandle, texture) && !textures->GetVolumeTexture(textureHandle, texture) &&
        !textures->GetCubeTexture(textureHandle, texture))
        return;
    // The callback holds this local copy by reference, so it must not outlive the call. Later
    // SetVector calls do not touch the copy.
    const SDspTextureShaderConstants constants = m_Constants;
    const DspTextureShaderFunction function = m_Function;
    const gpu::Result r = textures->GetDevice().FillTexture(
        texture, [function, &constants](const gpu::TexelFillInput& in, float rgba[4]) { function(in, constants, rgba); });
    if (gpu::Failed(r)) DspFatalError(r, "Failed to fill texture with given shader");
}

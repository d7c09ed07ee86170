#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "DspDevice.h"

// Procedural texture fills. A texture shader is a C++ function run per texel on the CPU (in place of the
// original's compiled texture-shader programs); it reads the texel's coordinates and the shader's constant
// registers and writes RGBA. The device then uploads the result. GUI thread only.

// The constant registers a fill function reads, by register index.
struct SDspTextureShaderConstants {
    static constexpr std::uint32_t kCount = 32;
    std::array<std::array<float, 4>, kCount> c{};
};

using DspTextureShaderFunction = void (*)(const gpu::TexelFillInput& in, const SDspTextureShaderConstants& constants,
                                          float rgba[4]);

// What a texture shader class supplies: its function and the register index of each of its constants.
struct SDspTextureShaderCode {
    DspTextureShaderFunction function = nullptr;
    std::vector<std::int32_t> constantRegisters;
};

class CDspTextureShader {
public:
    // Null, after the fatal report "Failed to create Texture Shader", for code without a function. Constants
    // outside the register file are not kept.
    static std::unique_ptr<CDspTextureShader> Create(const SDspTextureShaderCode& code);

    // The constant with that register index takes the vector; nothing when the shader has no such constant.
    void SetVector(std::int32_t registerIndex, const float value[4]);
    // Fills a texture of the texture service by its kind (2D, volume, cube: every level and face); other kinds
    // and invalid handles do nothing. A failed fill is reported as "Failed to fill texture with given shader".
    void FillTexture(std::int32_t textureHandle);

    const SDspTextureShaderConstants& GetConstants() const { return m_Constants; }

private:
    CDspTextureShader() = default;

    DspTextureShaderFunction m_Function = nullptr;
    std::vector<std::int32_t> m_Registers;
    SDspTextureShaderConstants m_Constants;
};

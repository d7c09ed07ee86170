#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DspDisplayServices.h"
#include "DspGpuTypes.h"
#include "DspHandleTable.h"

namespace gpu {
class IDspDevice;
class IDspPixelShader;
class IDspVertexDeclaration;
class IDspVertexShader;
}  // namespace gpu

class CDspTextureShader;
struct SDspTextureShaderCode;

// One device-shader slot of a generated shader: the handle (−1 = not created) and the register map of the
// variant created in it (null for a class without parameters).
struct SDspShaderSlot {
    std::int32_t handle = -1;
    const std::vector<std::int32_t>* map = nullptr;
};

// The registry of the device's shaders, texture shaders and vertex declarations, and the current-shader cache the
// frame resets: handles are indices of fixed-capacity tables, lowest free first, valid until released. One
// instance per display device, created and destroyed by the display through IDspShaderManager
// (DspShaderService()). GUI thread only.
class CDspShaderManager {
public:
    enum EShaderKind : std::uint32_t { SHADER_VERTEX = 0, SHADER_PIXEL = 1, SHADER_TEXTURE = 2 };

    static constexpr std::uint32_t kMaxStoredElements = 20;
    // The element that closes every declaration.
    static constexpr gpu::VertexElement kEndElement{0xFF, 0, gpu::DeclType::Unused, 0, gpu::DeclUsage::Position, 0};

    struct SDeclarationEntry {
        std::shared_ptr<gpu::IDspVertexDeclaration> declaration;
        std::vector<gpu::VertexElement> elements;  // up to and including the end element, at most 20
    };

    // Creates the instance when none exists (the display: 1000 shader and 200 declaration handles).
    static void Create(gpu::IDspDevice& device, std::int32_t shaderCapacity, std::int32_t declarationCapacity);
    // Releases every shader and declaration and deletes the instance.
    static void Destroy();
    static CDspShaderManager* GetInstance();

    // Current vertex shader, pixel shader and declaration := -1 (every frame begin).
    void ResetCurrent();
    void SetDevice(gpu::IDspDevice& device) { m_Device = &device; }
    std::int32_t GetCurrentVertexShader() const { return m_CurrentVertexShader; }
    std::int32_t GetCurrentPixelShader() const { return m_CurrentPixelShader; }
    std::int32_t GetCurrentDeclaration() const { return m_CurrentDeclaration; }
    std::int32_t GetShaderCapacity() const { return m_ShaderCapacity; }

    // Device shaders from GLSL sources (the engine's programs in place of byte code). The vertex form first sets
    // the slot's handle to −1. Success writes the handle into the slot and counts the shader in the display
    // statistics ("Shdr"); a source the device refuses or a full table → false (the slot keeps −1).
    bool CreateVertexShader(SDspShaderSlot& slot, const std::string& source);
    bool CreatePixelShader(SDspShaderSlot& slot, const std::string& source);
    // Wraps a texture shader as a kind-2 entry; no statistics. → false (handle untouched) for code without a
    // function or a full table.
    bool CreateTextureShader(std::int32_t& handle, const SDspTextureShaderCode& code);
    // For a live kind-2 entry: forward to the texture shader; otherwise nothing.
    void SetTextureShaderVector(std::int32_t handle, std::int32_t registerIndex, const float value[4]);
    void FillTexture(std::int32_t handle, std::int32_t textureHandle);
    // Releases a live entry (kinds 0 and 1 lower the shader count) and frees the handle; nothing otherwise.
    void ReleaseShader(std::int32_t handle);
    // Sets a live vertex (pixel) shader on the device unless it is the current one; the current handle changes
    // only when the device took it. → whether the handle is now current.
    bool SetVertexShader(std::int32_t handle);
    bool SetPixelShader(std::int32_t handle);
    // Kind of a live entry, or −1.
    std::int32_t GetShaderKind(std::int32_t handle) const;
    std::int32_t GetShaderCount() const { return m_Shaders.GetCount(); }
    CDspTextureShader* GetTextureShader(std::int32_t handle) const;

    // `elements` end with the end element (anything after it is ignored). A device failure is the fatal display
    // error "CreateVertexDeclaration"; a full table releases the declaration. → false in both cases. Success counts
    // the declaration in the display statistics ("Dcl").
    bool CreateVertexDeclaration(const std::vector<gpu::VertexElement>& elements, std::int32_t& handle);
    // Sets a live declaration on the device: → whether the device took it; false for a handle not in use.
    bool SetVertexDeclaration(std::int32_t handle);
    // The entry of a live handle, or null.
    const SDeclarationEntry* GetDeclaration(std::int32_t handle) const;
    std::int32_t GetDeclarationCount() const { return m_Declarations.GetCount(); }

private:
    CDspShaderManager(gpu::IDspDevice& device, std::int32_t shaderCapacity, std::int32_t declarationCapacity);

    struct SShaderEntry {
        std::uint32_t kind = SHADER_VERTEX;
        std::shared_ptr<gpu::IDspVertexShader> vertexShader;
        std::shared_ptr<gpu::IDspPixelShader> pixelShader;
        std::unique_ptr<CDspTextureShader> textureShader;
        SShaderEntry();
        SShaderEntry(SShaderEntry&&) noexcept;
        SShaderEntry& operator=(SShaderEntry&&) noexcept;
        ~SShaderEntry();
    };
    std::int32_t AddShader(SShaderEntry entry);

    gpu::IDspDevice* m_Device;
    std::int32_t m_ShaderCapacity;
    TDspHandleTable<bool> m_Shaders;
    std::vector<SShaderEntry> m_ShaderEntries;  // by handle
    std::int32_t m_CurrentVertexShader = -1;
    std::int32_t m_CurrentPixelShader = -1;
    std::int32_t m_CurrentDeclaration = -1;
    TDspHandleTable<bool> m_Declarations;
    std::vector<SDeclarationEntry> m_DeclarationEntries;  // by handle
};

// The display's shader-manager hook over CDspShaderManager (the one installed by default).
IDspShaderManager& DspShaderService();

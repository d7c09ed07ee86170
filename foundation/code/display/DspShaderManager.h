#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DspDisplayServices.h"
#include "DspGpuTypes.h"
#include "DspHandleTable.h"

namespace gpu {
class IDspDevice;
class IDspVertexDeclaration;
}  // namespace gpu

// The registry of the device's vertex declarations (and the current-shader cache the frame resets): handles are
// indices of a fixed-capacity table, lowest free first, valid until released. One instance per display device,
// created and destroyed by the display through IDspShaderManager (DspShaderService()). GUI thread only.
class CDspShaderManager {
public:
    static constexpr std::uint32_t kMaxStoredElements = 20;
    // The element that closes every declaration.
    static constexpr gpu::VertexElement kEndElement{0xFF, 0, gpu::DeclType::Unused, 0, gpu::DeclUsage::Position, 0};

    struct SDeclarationEntry {
        std::shared_ptr<gpu::IDspVertexDeclaration> declaration;
        std::vector<gpu::VertexElement> elements;  // up to and including the end element, at most 20
    };

    // Creates the instance when none exists (the display: 1000 shader and 200 declaration handles).
    static void Create(gpu::IDspDevice& device, std::int32_t shaderCapacity, std::int32_t declarationCapacity);
    // Releases every declaration and deletes the instance.
    static void Destroy();
    static CDspShaderManager* GetInstance();

    // Current vertex shader, pixel shader and declaration := -1 (every frame begin).
    void ResetCurrent();
    void SetDevice(gpu::IDspDevice& device) { m_Device = &device; }
    std::int32_t GetCurrentVertexShader() const { return m_CurrentVertexShader; }
    std::int32_t GetCurrentPixelShader() const { return m_CurrentPixelShader; }
    std::int32_t GetCurrentDeclaration() const { return m_CurrentDeclaration; }
    std::int32_t GetShaderCapacity() const { return m_ShaderCapacity; }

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

    gpu::IDspDevice* m_Device;
    std::int32_t m_ShaderCapacity;
    std::int32_t m_CurrentVertexShader = -1;
    std::int32_t m_CurrentPixelShader = -1;
    std::int32_t m_CurrentDeclaration = -1;
    TDspHandleTable<bool> m_Declarations;
    std::vector<SDeclarationEntry> m_DeclarationEntries;  // by handle
};

// The display's shader-manager hook over CDspShaderManager (the one installed by default).
IDspShaderManager& DspShaderService();

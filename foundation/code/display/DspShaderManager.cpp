#include "DspShaderManager.h"

#include <algorithm>

#include "DspBaseMainDX9.h"
#include "DspDevice.h"
#include "DspFatalError.h"

namespace {

CDspShaderManager*& Instance() {
    static CDspShaderManager* instance = nullptr;
    return instance;
}

class CDspShaderServiceHook : public IDspShaderManager {
public:
    void Create(gpu::IDspDevice& device, std::int32_t shaders, std::int32_t declarations) override {
        CDspShaderManager::Create(device, shaders, declarations);
    }
    void Destroy() override { CDspShaderManager::Destroy(); }
    void OnLostDevice() override {}  // declarations survive a reset
    void SetDevice(gpu::IDspDevice& device) override {
        if (CDspShaderManager* m = CDspShaderManager::GetInstance()) m->SetDevice(device);
    }
    void ResetCurrent() override {
        if (CDspShaderManager* m = CDspShaderManager::GetInstance()) m->ResetCurrent();
    }
    bool SetVertexDeclaration(std::int32_t handle) override {
        CDspShaderManager* m = CDspShaderManager::GetInstance();
        return m && m->SetVertexDeclaration(handle);
    }
};

}  // namespace

IDspShaderManager& DspShaderService() {
    static CDspShaderServiceHook hook;
    return hook;
}

CDspShaderManager::CDspShaderManager(gpu::IDspDevice& device, std::int32_t shaderCapacity,
                                     std::int32_t declarationCapacity)
    : m_Device(&device), m_ShaderCapacity(shaderCapacity), m_Declarations(declarationCapacity),
      m_DeclarationEntries(static_cast<std::size_t>(std::max(declarationCapacity, 0))) {}

void CDspShaderManager::Create(gpu::IDspDevice& device, std::int32_t shaderCapacity, std::int32_t declarationCapacity) {
    if (!Instance()) Instance() = new CDspShaderManager(device, shaderCapacity, declarationCapacity);
}

void CDspShaderManager::Destroy() {
    delete Instance();
    Instance() = nullptr;
}

CDspShaderManager* CDspShaderManager::GetInstance() { return Instance(); }

void CDspShaderManager::ResetCurrent() { m_CurrentVertexShader = m_CurrentPixelShader = m_CurrentDeclaration = -1; }

bool CDspShaderManager::CreateVertexDeclaration(const std::vector<gpu::VertexElement>& elements, std::int32_t& handle) {
    const auto end = std::find_if(elements.begin(), elements.end(),
                                  [](const gpu::VertexElement& e) { return e.stream == 0xFF; });
    const std::vector<gpu::VertexElement> described(elements.begin(), end);
    SDeclarationEntry entry;
    const gpu::Result r = m_Device->CreateVertexDeclaration(described, entry.declaration);
    if (gpu::Failed(r) || !entry.declaration) {
        DspFatalError(gpu::Failed(r) ? r : gpu::kErrFail, "CreateVertexDeclaration");
        return false;
    }
    entry.elements.assign(described.begin(),
                          described.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(described.size(), kMaxStoredElements - 1)));
    entry.elements.push_back(kEndElement);
    const std::int32_t index = m_Declarations.Add(true);
    if (index < 0) return false;  // the declaration goes with the entry
    m_DeclarationEntries[static_cast<std::size_t>(index)] = std::move(entry);
    handle = index;
    if (CDspBaseMainDX9* display = CDspBaseMainDX9::GetInstance()) ++display->GetFrameStatistics().declarationsCreated;
    return true;
}

bool CDspShaderManager::SetVertexDeclaration(std::int32_t handle) {
    const SDeclarationEntry* entry = GetDeclaration(handle);
    return entry && !gpu::Failed(m_Device->SetVertexDeclaration(entry->declaration));
}

const CDspShaderManager::SDeclarationEntry* CDspShaderManager::GetDeclaration(std::int32_t handle) const {
    return m_Declarations.IsUsed(handle) ? &m_DeclarationEntries[static_cast<std::size_t>(handle)] : nullptr;
}

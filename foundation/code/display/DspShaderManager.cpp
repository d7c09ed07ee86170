/*
 * Keeps device shaders, texture shaders and vertex declarations under integer handles. A handle
 * table gives out an index, and a vector of the same capacity holds the object at that index. The
 * display drives the single manager through a small hook object, which creates, destroys and
 * resets it and tolerates its absence. Setting a vertex or pixel shader goes through a cache of
 * the current handles, so a repeated set costs no device call until ResetCurrent empties the
 * cache. Creating and releasing device shaders also keeps the display's live count in step.
 */
#include "DspShaderManager.h"

#include <algorithm>

#include "DspBaseMainDX9.h"
#include "DspDevice.h"
#include "DspFatalError.h"
#include "DspTextureShader.h"

namespace {

// Returns a reference to the pointer so that Create and Destroy can assign through it.
CDspShaderManager*& ShaderManagerInstance() {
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
    // Only the device pointer is exchanged; existing entries and the cached handles stay as they
    // are.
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

// Each table and its entry vector get the same capacity, because a table index is used directly as
// a vector index. A negative capacity is raised to 0 for the vectors, as the cast to size_t would
// otherwise ask for an enormous size.
CDspShaderManager::CDspShaderManager(gpu::IDspDevice& device, std::int32_t shaderCapacity,
                                     std::int32_t declarationCapacity)
    : m_Device(&device), m_ShaderCapacity(shaderCapacity), m_Shaders(shaderCapacity),
      m_ShaderEntries(static_cast<std::size_t>(std::max(shaderCapacity, 0))), m_Declarations(declarationCapacity),
      m_DeclarationEntries(static_cast<std::size_t>(std::max(declarationCapacity, 0))) {}

void CDspShaderManager::Create(gpu::IDspDevice& device, std::int32_t shaderCapacity, std::int32_t declarationCapacity) {
    // With an instance already present the call changes nothing, not even device or capacities;
    // Destroy has to come first for new values to count.
    if (!ShaderManagerInstance())
        ShaderManagerInstance() = new CDspShaderManager(device, shaderCapacity, declarationCapacity);
}

void CDspShaderManager::Destroy() {
    if (CDspShaderManager* m = ShaderManagerInstance())
        for (std::int32_t h = m->m_Shaders.IterateFirst(); h >= 0; h = m->m_Shaders.IterateNext()) m->ReleaseShader(h);
    delete ShaderManagerInstance();
    ShaderManagerInstance() = nullptr;
}

CDspShaderManager* CDspShaderManager::GetInstance() {
    return ShaderManagerInstance();
}

// No valid handle is -1, so the next set of a real shader reaches the device again.
void CDspShaderManager::ResetCurrent() { m_CurrentVertexShader = m_CurrentPixelShader = m_CurrentDeclaration = -1; }

bool CDspShaderManager::CreateVertexDeclaration(const std::vector<gpu::VertexElement>& elements, std::int32_t& handle) {
    // Stream 0xFF marks the end. The device gets the elements before it, or all of them if there
    // is no such mark.
    const auto end = std::find_if(elements.begin(), elements.end(),
                                  [](const gpu::VertexElement& e) { return e.stream == 0xFF; });
    const std::vector<gpu::VertexElement> described(elements.begin(), end);
    SDeclarationEntry entry;
    const gpu::Result r = m_Device->CreateVertexDeclaration(described, entry.declaration);
    if (gpu::Failed(r) || !entry.declaration) {
        // A call that reports success but yields no declaration is treated as a failure too, with
        // kErrFail standing in for the missing error code.
        DspFatalError(gpu::Failed(r) ? r : gpu::kErrFail, "CreateVertexDeclaration");
        return false;
    }
    // One place is reserved for the end element: of 25 described elements 19 are stored, making 20
    // with the end. The device has already received all 25.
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
    // Declarations bypass the current-handle cache, so each call for a live handle goes to the
    // device.
    return entry && !gpu::Failed(m_Device->SetVertexDeclaration(entry->declaration));
}

const CDspShaderManager::SDeclarationEntry* CDspShaderManager::GetDeclaration(std::int32_t handle) const {
    return m_Declarations.IsUsed(handle) ? &m_DeclarationEntries[static_cast<std::size_t>(handle)] : nullptr;
}

// These members are defaulted here, where CDspTextureShader is a complete type. The header only
// declares it, and unique_ptr needs the full type to delete it.
CDspShaderManager::SShaderEntry::SShaderEntry() = default;
CDspShaderManager::SShaderEntry::SShaderEntry(SShaderEntry&&) noexcept = default;
CDspShaderManager::SShaderEntry& CDspShaderManager::SShaderEntry::operator=(SShaderEntry&&) noexcept = default;
CDspShaderManager::SShaderEntry::~SShaderEntry() = default;

// Takes the entry by value: if the table is full, the entry dies on return and its shader
// reference goes with it. A negative result tells the caller.
std::int32_t CDspShaderManager::AddShader(SShaderEntry entry) {
    const std::int32_t index = m_Shaders.Add(true);
    if (index >= 0) m_ShaderEntries[static_cast<std::size_t>(index)] = std::move(entry);
    return index;
}

namespace {
void CountShader(int delta) {
    // Cast to unsigned, -1 becomes 0xFFFFFFFF, and adding that wraps round to one less: 5 becomes
    // 4.
    if (CDspBaseMainDX9* display = CDspBaseMainDX9::GetInstance())
        display->GetFrameStatistics().liveShaders += static_cast<std::uint32_t>(delta);
}
}  // namespace

bool CDspShaderManager::CreateVertexShader(SDspShaderSlot& slot, const std::string& source) {
    slot.handle = -1;
    SShaderEntry entry;
    entry.kind = SHADER_VERTEX;
    if (gpu::Failed(m_Device->CreateVertexShader(source, entry.vertexShader)) || !entry.vertexShader) return false;
    const std::int32_t index = AddShader(std::move(entry));
    if (index < 0) return false;  // the device shader goes with the entry
    // Overwriting the handle releases nothing. A slot that still holds a shader must go through
    // ReleaseShader first, or the old entry stays in use.
    slot.handle = index;
    CountShader(1);
    return true;
}

bool CDspShaderManager::CreatePixelShader(SDspShaderSlot& slot, const std::string& source) {
    SShaderEntry entry;
    entry.kind = SHADER_PIXEL;
    if (gpu::Failed(m_Device->CreatePixelShader(source, entry.pixelShader)) || !entry.pixelShader) return false;
    const std::int32_t index = AddShader(std::move(entry));
    if (index < 0) return false;
    slot.handle = index;
    CountShader(1);
    return true;
}

bool CDspShaderManager::CreateTextureShader(std::int32_t& handle, const SDspTextureShaderCode& code) {
    SShaderEntry entry;
    entry.kind = SHADER_TEXTURE;
    // No device shader is made here, which is why the live count is left alone, just as
    // ReleaseShader leaves it alone for this kind.
    entry.textureShader = CDspTextureShader::Create(code);
    if (!entry.textureShader) return false;
    const std::int32_t index = AddShader(std::move(entry));
    if (index < 0) return false;
    handle = index;
    return true;
}

CDspTextureShader* CDspShaderManager::GetTextureShader(std::int32_t handle) const {
    if (!m_Shaders.IsUsed(handle)) return nullptr;
    const SShaderEntry& entry = m_ShaderEntries[static_cast<std::size_t>(handle)];
    // The kind test keeps vertex and pixel handles from being used as texture shaders; the two
    // forwarding methods below rely on the null.
    return entry.kind == SHADER_TEXTURE ? entry.textureShader.get() : nullptr;
}

void CDspShaderManager::SetTextureShaderVector(std::int32_t handle, std::int32_t registerIndex, const float value[4]) {
    if (CDspTextureShader* shader = GetTextureShader(handle)) shader->SetVector(registerIndex, value);
}

void CDspShaderManager::FillTexture(std::int32_t handle, std::int32_t textureHandle) {
    if (CDspTextureShader* shader = GetTextureShader(handle)) shader->FillTexture(textureHandle);
}

void CDspShaderManager::ReleaseShader(std::int32_t handle) {
    if (!m_Shaders.IsUsed(handle)) return;
    SShaderEntry& entry = m_ShaderEntries[static_cast<std::size_t>(handle)];
    // The kind has to be read before the entry is reset, since a fresh entry reads as
    // SHADER_VERTEX.
    if (entry.kind != SHADER_TEXTURE) CountShader(-1);
    entry = SShaderEntry();
    m_Shaders.Remove(handle);
}

// The -1 for a dead handle equals no kind, so the setters check liveness and kind in one
// comparison.
std::int32_t CDspShaderManager::GetShaderKind(std::int32_t handle) const {
    return m_Shaders.IsUsed(handle) ? static_cast<std::int32_t>(m_ShaderEntries[static_cast<std::size_t>(handle)].kind)
                                    : -1;
}

bool CDspShaderManager::SetVertexShader(std::int32_t handle) {
    // The device is not asked here, so ResetCurrent is needed whenever its shader may have changed
    // by another route.
    if (handle == m_CurrentVertexShader) return true;
    if (GetShaderKind(handle) != SHADER_VERTEX) return false;
    const SShaderEntry& entry = m_ShaderEntries[static_cast<std::size_t>(handle)];
    if (!entry.vertexShader || gpu::Failed(m_Device->SetVertexShader(entry.vertexShader))) return false;
    m_CurrentVertexShader = handle;
    return true;
}

bool CDspShaderManager::SetPixelShader(std::int32_t handle) {
    if (handle == m_CurrentPixelShader) return true;
    if (GetShaderKind(handle) != SHADER_PIXEL) return false;
    const SShaderEntry& entry = m_ShaderEntries[static_cast<std::size_t>(handle)];
    // A refusal leaves the cached handle alone, so a later call with this handle tries the device
    // again.
    if (!entry.pixelShader || gpu::Failed(m_Device->SetPixelShader(entry.pixelShader))) return false;
    m_CurrentPixelShader = handle;
    return true;
}

/*
 * Turns shader classes, each with a number of source variants, into device shaders. Activating a
 * pixel or vertex shader picks a slot; an empty slot is filled from the best variant the device
 * can run, its source prefixed with defines and handed to the shader manager. The slot's register
 * map becomes the current one and places constants, so activation comes before writing them.
 * Vertex activation also uploads skin matrices and lighting. Texture shaders use no slots: they
 * hold one handle, made by an explicit create call.
 */
#include "DspGeneratedShader.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "BaseAssert.h"
#include "DrwRenderContext.h"
#include "DspBaseMainDX9.h"
#include "DspRenderState.h"
#include "DspTextureShader.h"

// A vertex map ends with the point light count, which has no name. Version 0x101 with map {10, 0}
// and the name Viewport gives LEVEL 1, NPOINT 0 and R_Viewport 10 ahead of the code.
std::string DspGenerateShaderSource(bool vertexShader, const SDspShaderVariantDesc& desc,
                                    const std::vector<std::int32_t>* map,
                                    const std::vector<std::string>& parameterNames) {
    std::string text = "#define LEVEL " + std::string(desc.version < 0x200 ? "1" : "2") + "\n";
    std::size_t named = map ? map->size() : 0;
    if (vertexShader) {
        if (desc.key & DSP_SHADER_SKINNED) text += "#define SKINNED\n";
        if (desc.key & DSP_SHADER_DIRECTIONAL_LIGHT) text += "#define DIRLIGHT\n";
        if (desc.key & DSP_SHADER_SHADOWMAP) text += "#define SHADOWMAP\n";
        text += "#define NPOINT " + std::to_string(map && !map->empty() ? map->back() : 0) + "\n";
        if (named > 0) --named;  // the light count
    }
    // A negative register gives no define, so shader code can test whether an entry is present.
    for (std::size_t i = 0; i < named && i < parameterNames.size(); ++i)
        if ((*map)[i] >= 0) text += "#define R_" + parameterNames[i] + " " + std::to_string((*map)[i]) + "\n";
    if (desc.code) text.append(desc.code, desc.size);
    return text;
}

// ---- CDspGeneratedShader ----

CDspGeneratedShader::CDspGeneratedShader(std::uint32_t kind, std::uint32_t variantCount, std::uint32_t slotCount,
                                         std::uint32_t flags)
    : m_Slots(slotCount), m_VariantCount(variantCount), m_Kind(kind), m_Flags(flags) {}

// The call is qualified because an override in a derived class can no longer be reached from here.
CDspGeneratedShader::~CDspGeneratedShader() { CDspGeneratedShader::ReleaseShaders(); }

// Handles return to -1 even when the manager is gone, so a later activation creates the shader
// again instead of using a dead handle.
void CDspGeneratedShader::ReleaseShaders() {
    CDspShaderManager* manager = CDspShaderManager::GetInstance();
    for (SDspShaderSlot& slot : m_Slots) {
        if (slot.handle < 0) continue;
        if (manager) manager->ReleaseShader(slot.handle);
        slot.handle = -1;
    }
}

const std::vector<std::string>& CDspGeneratedShader::GetParameterNames() const {
    static const std::vector<std::string> none;
    return none;
}

// Without a display the version is 0, which rules out each variant that needs a higher one.
std::uint16_t CDspGeneratedShader::GetDeviceVersion() const {
    const CDspBaseMainDX9* display = CDspBaseMainDX9::GetInstance();
    if (!display) return 0;
    return m_Kind == CDspShaderManager::SHADER_VERTEX ? display->GetVertexShaderVersion()
                                                      : display->GetPixelShaderVersion();
}

// Picks the highest version the device can run among variants with exactly this key; of equal
// versions the later wins. From 0x101, 0x104 and 0x200, a device at 0x104 gets 0x104. The outputs
// are written only on success.
bool CDspGeneratedShader::GetBestVariant(std::uint32_t key, SDspShaderVariantDesc& desc,
                                         const std::vector<std::int32_t>*& map, std::uint32_t* index) const {
    const std::uint16_t device = GetDeviceVersion();
    std::int64_t best = -1;
    SDspShaderVariantDesc bestDesc;
    for (std::uint32_t i = 0; i < m_VariantCount; ++i) {
        SDspShaderVariantDesc d;
        if (!GetVariantDesc(i, d) || d.key != key || d.version > device) continue;
        if (best < 0 || d.version >= bestDesc.version) {
            best = i;
            bestDesc = d;
        }
    }
    if (best < 0) return false;
    desc = bestDesc;
    map = GetVariantRegisterMap(static_cast<std::uint32_t>(best));
    if (index) *index = static_cast<std::uint32_t>(best);
    return true;
}

std::string CDspGeneratedShader::GetVariantSource(std::uint32_t index) const {
    SDspShaderVariantDesc desc;
    if (!GetVariantDesc(index, desc)) return {};
    return DspGenerateShaderSource(m_Kind == CDspShaderManager::SHADER_VERTEX, desc, GetVariantRegisterMap(index),
                                   GetParameterNames());
}

// ---- pixel shaders ----

CDspGeneratedPixelShader::CDspGeneratedPixelShader(std::uint32_t variantCount, std::uint32_t flags)
    : CDspGeneratedShader(CDspShaderManager::SHADER_PIXEL, variantCount, 1, flags) {}

// Pixel shaders have one slot and key 0, so no features are weighed. The shader is created on
// first use and only set after that.
void CDspGeneratedPixelShader::Activate() {
    CDspShaderManager* manager = CDspShaderManager::GetInstance();
    if (!manager) return;
    SDspShaderSlot& slot = m_Slots[0];
    if (slot.handle < 0) {
        SDspShaderVariantDesc desc;
        const std::vector<std::int32_t>* map = nullptr;
        std::uint32_t index = 0;
        if (!GetBestVariant(0, desc, map, &index)) return;
        manager->CreatePixelShader(slot, GetVariantSource(index));
        slot.map = map;
    }
    m_CurrentMap = slot.map;
    manager->SetPixelShader(slot.handle);
}

// ---- vertex shaders ----

namespace {

// Starts at -1 so that a feature mask without a slot can be recognised.
std::array<std::int32_t, 128>& SlotTable() {
    static std::array<std::int32_t, 128> table = [] {
        std::array<std::int32_t, 128> t;
        t.fill(-1);
        return t;
    }();
    return table;
}
bool g_SlotTableBuilt = false;

// Masks for 1, 2, 4 and 8 point lights; each contains the smaller ones.
constexpr std::uint32_t kLightMasks[4] = {4, 12, 28, 60};

struct SFeatureName {
    std::uint32_t mask;
    const char* name;
};
// Larger light masks must come first, as GetFeatureNames takes the first that fits and removes its
// bits.
constexpr SFeatureName kFeatureNames[7] = {{1, "skinned"},         {2, "directional_light"}, {60, "point_light_x8"},
                                           {28, "point_light_x4"}, {12, "point_light_x2"},   {4, "point_light_x1"},
                                           {64, "shadowmap"}};

}  // namespace

CDspGeneratedVertexShader::CDspGeneratedVertexShader(std::uint32_t variantCount, std::uint32_t flags)
    : CDspGeneratedShader(CDspShaderManager::SHADER_VERTEX, variantCount, kSlotCount, flags) {
    if (!g_SlotTableBuilt) BuildVariantSlotTable();
}

// Numbers the 30 masks that get a slot, in loop order. Skinned, directional and two point lights
// is mask 1 | 2 | 12 = 15; 15 unskinned masks and 5 skinned ones without directional light come
// before its group, so its slot is 15 + 5 + 2 = 22.
void CDspGeneratedVertexShader::BuildVariantSlotTable() {
    std::int32_t slot = 0;
    for (std::uint32_t skinned = 0; skinned < 2; ++skinned)
        for (std::uint32_t directional = 0; directional < 2; ++directional)
            for (std::uint32_t shadow = 0; shadow < 2; ++shadow) {
                // Shadow maps go only with a directional light, so mask 64 keeps -1.
                if (shadow && !directional) continue;
                for (std::uint32_t lights : {0u, 4u, 12u, 28u, 60u})
                    SlotTable()[skinned | directional * 2 | shadow * 64 | lights] = slot++;
            }
    g_SlotTableBuilt = true;
}

const std::array<std::int32_t, 128>& CDspGeneratedVertexShader::GetVariantSlotTable() {
    if (!g_SlotTableBuilt) BuildVariantSlotTable();
    return SlotTable();
}

// Mask 14 gives directional_light and point_light_x2, each followed by a space.
std::string CDspGeneratedVertexShader::GetFeatureNames(std::uint32_t mask) {
    std::string text;
    for (const SFeatureName& f : kFeatureNames)
        if ((mask & f.mask) == f.mask) {
            text += f.name;
            text += ' ';
            mask &= ~f.mask;
        }
    return text;
}

// Joins what the class supports (m_Flags) with what the object needs into a feature mask and sets
// the matching shader. Returns the vertex elements that skinning adds, even when no shader could
// be set.
std::uint32_t CDspGeneratedVertexShader::Activate(const CDrwRenderContext& context, std::uint32_t maxPointLights) {
    std::uint32_t mask = 0, result = 0;
    const bool skinned = (m_Flags & DSP_SHADER_SKINNED) && context.skinned != 0;
    if (skinned) {
        mask |= DSP_SHADER_SKINNED;
        result = 12;
    }
    if (m_Flags & DSP_SHADER_DIRECTIONAL_LIGHT) mask |= DSP_SHADER_DIRECTIONAL_LIGHT;
    const std::uint32_t n = std::min(maxPointLights, context.pointLightCount);
    bool lights = false;
    std::uint32_t lightIndex = 0;
    if (n > 0) {
        // Rounds the light count up to 1, 2, 4 or 8. Three lights start at index 2 (four lights)
        // and step down until the class supports the mask.
        static constexpr std::uint32_t kIndex[9] = {0, 0, 1, 2, 2, 3, 3, 3, 3};
        for (std::int32_t i = static_cast<std::int32_t>(kIndex[std::min(n, 8u)]); i >= 0; --i)
            if ((m_Flags & kLightMasks[i]) == kLightMasks[i]) {
                lightIndex = static_cast<std::uint32_t>(i);
                lights = true;
                mask |= kLightMasks[i];
                break;
            }
    }

    CDspShaderManager* manager = CDspShaderManager::GetInstance();
    const std::int32_t slotIndex = GetVariantSlotTable()[mask];
    if (!manager || slotIndex < 0) return result;
    SDspShaderSlot& slot = m_Slots[static_cast<std::size_t>(slotIndex)];
    if (slot.handle < 0) {
        SDspShaderVariantDesc desc;
        const std::vector<std::int32_t>* map = nullptr;
        std::uint32_t index = 0;
        // No variant for this device: nothing to set, and no map to place constants by.
        if (!GetBestVariant(mask, desc, map, &index)) return result;
        manager->CreateVertexShader(slot, GetVariantSource(index));
        slot.map = map;
    }
    m_CurrentMask = mask;
    m_CurrentMap = slot.map;
    manager->SetVertexShader(slot.handle);
    if (skinned) context.UploadSkinMatrices(static_cast<std::uint32_t>(GetSkinningRegister()));
    // Cleared here because WriteLighting sets it only when it writes point lights.
    m_LightsWritten = 0;
    if ((m_Flags & DSP_SHADER_DIRECTIONAL_LIGHT) || lights) WriteLighting(context, lightIndex, lights);
    return result;
}

void CDspGeneratedVertexShader::WriteLighting(const CDrwRenderContext& context, std::uint32_t lightIndex,
                                              bool lights) {
    CDspRenderState* rs = DspGetRenderState();
    const CDspBaseMain* display = DspGetDisplay();
    if (!rs) return;
    // Below pixel shader version 2.0, or without a display, colours are written as square roots.
    const bool level1 = !display || (display->GetPixelShaderVersion32() & 0xFFFF) < 0x200;
    float a[3], b[3];
    for (int c = 0; c < 3; ++c) {
        a[c] = context.objectBlock[2][c];
        b[c] = context.objectBlock[3][c];
        if (level1) {
            a[c] = std::sqrt(a[c]);
            b[c] = std::sqrt(b[c]);
        }
    }
    // Mean and half difference of the two colours: 1.0 and 0.5 become 0.75 and 0.25, and adding or
    // subtracting the second restores either.
    const float ambient[8] = {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * 0.5f, 0.0f,
                              (a[0] - b[0]) * 0.5f, (a[1] - b[1]) * 0.5f, (a[2] - b[2]) * 0.5f, 0.0f};
    rs->SetVertexConstants(static_cast<std::uint32_t>(GetAmbientRegister()), ambient, 2);

    if (m_Flags & DSP_SHADER_DIRECTIONAL_LIGHT) {
        float directional[8] = {context.objectBlock[0][0], context.objectBlock[0][1], context.objectBlock[0][2], 0.0f,
                                context.objectBlock[1][0], context.objectBlock[1][1], context.objectBlock[1][2], 0.0f};
        if (level1)
            for (int c = 0; c < 3; ++c) {
                // Square roots do not add up, so the light is written as the increase over the
                // base. Base 0.25 and light 0.75 give 1.0 - 0.5 = 0.5.
                const float before = context.objectBlock[2][c];
                directional[4 + c] = std::sqrt(directional[4 + c] + before) - std::sqrt(before);
            }
        rs->SetVertexConstants(static_cast<std::uint32_t>(GetDirectionalLightRegister()), directional, 2);
    }

    if (!lights) return;
    // The lights flag implies at least one point light, so record 0 can be read; its value 7 sets
    // the intensity for each light written.
    const float intensity = context.GetScaledIntensity(context.pointLights[0].values[7]);
    // The variant evaluates as many lights as its map says; writing more would overwrite the registers after them.
    const std::uint32_t wanted = 1u << lightIndex;
    const std::int32_t held = GetPointLightCount();
    // A negative count would become a huge unsigned number, so it is raised to 0 first. Index 2
    // wants four lights, but a map holding two gets two.
    const std::uint32_t count = std::min(wanted, static_cast<std::uint32_t>(std::max(held, 0)));
    const std::uint32_t first = static_cast<std::uint32_t>(GetPointLightRegister());
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::array<float, 8>& record = context.pointLights[k].values;
        float registers[8] = {record[0], record[1], record[2], record[3],
                              intensity * record[4], intensity * record[5], intensity * record[6], 0.0f};
        if (level1)
            for (int c = 4; c < 7; ++c) registers[c] = std::sqrt(registers[c]);
        // Each light takes two registers: with the block at 20, light 2 goes to 24 and 25.
        rs->SetVertexConstants(first + 2 * k, registers, 2);
    }
    m_LightsWritten = count;
}

// ---- texture shaders ----

CDspGeneratedTextureShader::CDspGeneratedTextureShader(std::uint32_t variantCount)
    : CDspGeneratedShader(CDspShaderManager::SHADER_TEXTURE, variantCount, 0, 0) {}

// The base destructor releases only the slots, so m_Handle is released here.
CDspGeneratedTextureShader::~CDspGeneratedTextureShader() { CDspGeneratedTextureShader::ReleaseShaders(); }

namespace {
// The class as its developer wrote it, for reports.
std::string ClassNameOf(const std::type_info& type) {
    // The demangled name comes from malloc, hence std::free. If demangling fails, the raw type
    // name is used.
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}
}  // namespace

// Each step runs only if the one before it worked, so the report names the first failure. The map
// is set only on success.
bool CDspGeneratedTextureShader::CreateShader() {
    CDspShaderManager* manager = CDspShaderManager::GetInstance();
    SDspTextureShaderCode code;
    // Which step failed is the build's log: the report names the class and it, so the fault can be found.
    const char* failure = nullptr;
    if (!manager)
        failure = "no shader manager";
    else if (!GetTextureShaderCode(0, code))
        failure = "the class has no code for variant 0";
    else if (!manager->CreateTextureShader(m_Handle, code))
        failure = code.function ? "the shader table is full" : "Failed to create Texture Shader (no fill function)";
    if (failure) {
        // On a polymorphic object typeid gives the derived class, which is the name worth
        // reporting.
        const std::string className = ClassNameOf(typeid(*this));
        AssertFailedMsg(".\\DspGeneratedShader.cpp", 269, "CDspGeneratedTextureShader::CreateShader",
                        "texture shader %s: %s", className.c_str(), failure);
        return false;
    }
    m_CurrentMap = GetVariantRegisterMap(0);
    return true;
}

void CDspGeneratedTextureShader::SetVector(std::int32_t registerIndex, const float value[4]) {
    if (CDspShaderManager* manager = CDspShaderManager::GetInstance())
        manager->SetTextureShaderVector(m_Handle, registerIndex, value);
}

void CDspGeneratedTextureShader::Fill(std::int32_t textureHandle) {
    if (CDspShaderManager* manager = CDspShaderManager::GetInstance()) manager->FillTexture(m_Handle, textureHandle);
}

// Resetting the handle makes a second release, such as the destructor's, do nothing.
void CDspGeneratedTextureShader::ReleaseShaders() {
    if (m_Handle < 0) return;
    if (CDspShaderManager* manager = CDspShaderManager::GetInstance()) manager->ReleaseShader(m_Handle);
    m_Handle = -1;
}

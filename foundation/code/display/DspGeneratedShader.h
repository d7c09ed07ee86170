#pragma once

#include <array>
#include <string_view>
#include <cstdint>
#include <string>
#include <vector>

#include "DspShaderManager.h"

class CDrwRenderContext;

// One variant of a shader class: its feature mask (0 for pixel shaders), its shader version (major · 256 + minor)
// and its program. The program is the class's one GLSL source; the variant's switches and register defines are
// put in front of it when the variant is created (DspGenerateShaderSource).
struct SDspShaderVariantDesc {
    std::uint32_t key = 0;
    std::uint16_t version = 0;
    std::uint32_t size = 0;
    const char* code = nullptr;
};

// Vertex-shader feature bits.
enum EDspShaderFeature : std::uint32_t {
    DSP_SHADER_SKINNED = 1,
    DSP_SHADER_DIRECTIONAL_LIGHT = 2,
    DSP_SHADER_POINT_LIGHT_X1 = 4,
    DSP_SHADER_POINT_LIGHT_X2 = 12,
    DSP_SHADER_POINT_LIGHT_X4 = 28,
    DSP_SHADER_POINT_LIGHT_X8 = 60,
    DSP_SHADER_SHADOWMAP = 64,
};

// The text of a variant's program: "#define LEVEL 1|2" (1 below version 2.0), for vertex shaders SKINNED,
// DIRLIGHT, SHADOWMAP from the key and NPOINT from the map's last entry, then "#define R_<name> n" for each
// parameter the map places (entries of −1 stay undefined), then the class source. `parameterNames` has one name
// per map entry (a vertex map's last entry, the light count, needs none).
std::string DspGenerateShaderSource(bool vertexShader, const SDspShaderVariantDesc& desc,
                                    const std::vector<std::int32_t>* map,
                                    const std::vector<std::string>& parameterNames);

// Base of the engine's shader classes: the device-shader slots of one class instance, created lazily through the
// shader manager on first activation and released with the object. A class only exposes its variant table
// (GetVariantDesc, GetVariantRegisterMap and the parameter names). GUI thread only.
class CDspGeneratedShader {
public:
    // kind: CDspShaderManager::EShaderKind (a texture shader has no slots).
    CDspGeneratedShader(std::uint32_t kind, std::uint32_t variantCount, std::uint32_t slotCount, std::uint32_t flags);
    virtual ~CDspGeneratedShader();
    CDspGeneratedShader(const CDspGeneratedShader&) = delete;
    CDspGeneratedShader& operator=(const CDspGeneratedShader&) = delete;

    // Releases every created device shader (handles back to −1).
    virtual void ReleaseShaders();
    // → false for an index outside the table.
    virtual bool GetVariantDesc(std::uint32_t index, SDspShaderVariantDesc& out) const = 0;
    // Null for a class whose shaders take no parameters.
    virtual const std::vector<std::int32_t>* GetVariantRegisterMap(std::uint32_t index) const = 0;
    // One name per register-map entry, in the class's order (empty without a map).
    virtual const std::vector<std::string>& GetParameterNames() const;

    // Over the table in order: key equal and version at most the device's version for this kind; the highest
    // version wins, the later among equals. → false, outputs untouched, when none qualifies.
    bool GetBestVariant(std::uint32_t key, SDspShaderVariantDesc& desc, const std::vector<std::int32_t>*& map,
                        std::uint32_t* index = nullptr) const;
    // The program of variant `index` (DspGenerateShaderSource).
    std::string GetVariantSource(std::uint32_t index) const;

    std::uint32_t GetKind() const { return m_Kind; }
    std::uint32_t GetVariantCount() const { return m_VariantCount; }
    std::uint32_t GetFeatureFlags() const { return m_Flags; }
    const std::vector<std::int32_t>* GetCurrentMap() const { return m_CurrentMap; }
    const std::vector<SDspShaderSlot>& GetSlots() const { return m_Slots; }

protected:
    // The device's version for this kind (vertex or pixel shader), 0 without a display.
    std::uint16_t GetDeviceVersion() const;

    const std::vector<std::int32_t>* m_CurrentMap = nullptr;
    std::vector<SDspShaderSlot> m_Slots;
    std::uint32_t m_VariantCount;
    std::uint32_t m_Kind;
    std::uint32_t m_Flags;
};

class CDspGeneratedPixelShader : public CDspGeneratedShader {
public:
    CDspGeneratedPixelShader(std::uint32_t variantCount, std::uint32_t flags);
    // Creates the slot's shader on first use and sets it unless current. Without a variant for the device nothing
    // is created or set and the previous map stays current.
    void Activate();
};

class CDspGeneratedVertexShader : public CDspGeneratedShader {
public:
    static constexpr std::uint32_t kSlotCount = 30;

    CDspGeneratedVertexShader(std::uint32_t variantCount, std::uint32_t flags);

    // Entries of the current map (0 when the class has no such parameter or nothing was activated).
    virtual std::int32_t GetSkinningRegister() const = 0;
    virtual std::int32_t GetAmbientRegister() const = 0;
    virtual std::int32_t GetDirectionalLightRegister() const = 0;
    virtual std::int32_t GetPointLightRegister() const = 0;
    virtual std::int32_t GetPointLightCount() const = 0;

    // Chooses the variant for the context (skinning, directional light, up to maxPointLights point lights),
    // creates and sets it, uploads the skin and writes the lighting constants into the render state. → the vertex
    // elements the variant reads beyond the material's (12 for a skinned draw, else 0). Without a variant for the
    // device nothing is created, set or written.
    std::uint32_t Activate(const CDrwRenderContext& context, std::uint32_t maxPointLights);

    std::uint32_t GetCurrentMask() const { return m_CurrentMask; }
    // Point-light records the last activation wrote.
    std::uint32_t GetLightsWritten() const { return m_LightsWritten; }

    // The 128-entry table from feature mask to slot (−1 for masks without a slot); built once.
    static const std::array<std::int32_t, 128>& GetVariantSlotTable();
    // The names of the features in the mask, each followed by one blank.
    static std::string GetFeatureNames(std::uint32_t mask);

private:
    static void BuildVariantSlotTable();
    void WriteLighting(const CDrwRenderContext& context, std::uint32_t lightIndex, bool lights);

    std::uint32_t m_CurrentMask = 0;
    std::uint32_t m_LightsWritten = 0;
};

// A shader class described by a table: what the engine's CShdPS_/CShdVS_ classes are.
struct SDspShaderVariant {
    std::uint32_t key = 0;
    std::uint16_t version = 0;
    std::vector<std::int32_t> map;  // empty = no map
};
struct SDspShaderClass {
    const char* source = "";
    std::vector<std::string> parameters;
    std::vector<SDspShaderVariant> variants;
    // Vertex classes: the map entries of the skinning, ambient, directional and point-light registers (−1 = none).
    std::int32_t skinningEntry = -1, ambientEntry = -1, directionalEntry = -1, pointLightEntry = -1;
};

template <typename Base>
class TDspTableShader : public Base {
public:
    // The table must outlive the shader.
    TDspTableShader(const SDspShaderClass& table, std::uint32_t flags)
        : Base(static_cast<std::uint32_t>(table.variants.size()), flags), m_Table(table) {}
    bool GetVariantDesc(std::uint32_t index, SDspShaderVariantDesc& out) const override {
        if (index >= m_Table.variants.size()) return false;
        const SDspShaderVariant& v = m_Table.variants[index];
        out = {v.key, v.version, static_cast<std::uint32_t>(std::char_traits<char>::length(m_Table.source)),
               m_Table.source};
        return true;
    }
    const std::vector<std::int32_t>* GetVariantRegisterMap(std::uint32_t index) const override {
        if (index >= m_Table.variants.size() || m_Table.variants[index].map.empty()) return nullptr;
        return &m_Table.variants[index].map;
    }
    const std::vector<std::string>& GetParameterNames() const override { return m_Table.parameters; }

protected:
    std::int32_t Entry(std::int32_t entry) const {
        const std::vector<std::int32_t>* map = this->GetCurrentMap();
        if (!map || entry < 0 || static_cast<std::size_t>(entry) >= map->size()) return 0;
        return (*map)[static_cast<std::size_t>(entry)];
    }
    const SDspShaderClass& m_Table;
};

using CDspTablePixelShader = TDspTableShader<CDspGeneratedPixelShader>;

class CDspTableVertexShader : public TDspTableShader<CDspGeneratedVertexShader> {
public:
    using TDspTableShader::TDspTableShader;
    std::int32_t GetSkinningRegister() const override { return Entry(m_Table.skinningEntry); }
    std::int32_t GetAmbientRegister() const override { return Entry(m_Table.ambientEntry); }
    std::int32_t GetDirectionalLightRegister() const override { return Entry(m_Table.directionalEntry); }
    std::int32_t GetPointLightRegister() const override { return Entry(m_Table.pointLightEntry); }
    std::int32_t GetPointLightCount() const override {
        const std::vector<std::int32_t>* map = GetCurrentMap();
        return map && !map->empty() ? map->back() : 0;
    }
};

// A procedural texture shader class (kind 2): no device-shader slots; variant 0's code becomes a texture shader of
// the shader manager.
class CDspGeneratedTextureShader : public CDspGeneratedShader {
public:
    explicit CDspGeneratedTextureShader(std::uint32_t variantCount);
    ~CDspGeneratedTextureShader() override;

    // The fill function and constants of variant `index` (texture-shader classes provide them).
    virtual bool GetTextureShaderCode(std::uint32_t index, SDspTextureShaderCode& out) const = 0;

    // Creates the texture shader from variant 0 and makes variant 0's map current. A failure is reported as a
    // critical error naming the class and the step that failed, and gives false.
    bool CreateShader();
    void SetVector(std::int32_t registerIndex, const float value[4]);
    void Fill(std::int32_t textureHandle);
    // Frees the texture shader through the manager.
    void ReleaseShaders() override;
    std::int32_t GetHandle() const { return m_Handle; }

private:
    std::int32_t m_Handle = -1;
};

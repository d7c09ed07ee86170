#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBaseStreamInput;
class CDrwRenderContext;
class CDspTexture;
class CDspView;
struct CDspShadowMapData;

// Per-draw data a render-queue entry hands to the material: its colour and a primitive count that overrides the
// mesh's (−1 = the mesh's own).
struct CDspMaterialDynamicData {
    // n 16-byte vectors (left uninitialised) and m integers (zeroed).
    explicit CDspMaterialDynamicData(std::uint32_t vectorCount = 0, std::uint32_t integerCount = 0);
    virtual ~CDspMaterialDynamicData();
    CDspMaterialDynamicData(const CDspMaterialDynamicData&) = delete;
    CDspMaterialDynamicData& operator=(const CDspMaterialDynamicData&) = delete;

    // Integers 0 and 1 and all four components of vector 0; nothing when the block has none.
    void SetInteger0(std::uint32_t value);
    void SetInteger1(std::uint32_t value);
    void SetVector0(const float value[4]);
    // Vector i, or a shared zero vector for i at or past the count.
    const float* GetVector(std::uint32_t i) const;

    std::unique_ptr<float[][4]> vectors;
    std::unique_ptr<std::uint32_t[]> integers;
    std::uint32_t vectorCount = 0;
    std::uint32_t integerCount = 0;
    // -1 draws the whole mesh; any other value is the number of primitives to draw.
    std::int32_t primitiveCount = -1;
    // What the flat-shade and normals passes draw with.
    float color[4] = {1.0f, 0.0f, 1.0f, 1.0f};
};

// Four-character parameter tags, first character in the most significant byte.
constexpr std::uint32_t DspTag(const char (&t)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(t[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(t[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(t[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(t[3]));
}

// What a material kind tells the editor about its parameters. Owned by the caller.
class CDspMaterialDescription {
public:
    struct STexture {
        std::string name;
        std::uint32_t tag;
    };
    struct SFloat {
        std::string name;
        std::uint32_t tag;
        float minimum, maximum, defaultValue;
    };
    struct SOption {
        std::string name;
        std::uint32_t value;
    };
    struct SEnum {
        std::string name;
        std::uint32_t values[3];
        std::vector<SOption> options;
    };
    struct SFlag {
        std::string name;
        std::uint32_t mask, defaultValue;
    };
    struct SData {
        std::string name;
        void* pointer;
    };

    std::string name;
    std::uint32_t option = 0;
    std::uint32_t vertexFormat = 0;
    std::vector<STexture> textures;
    std::vector<STexture> colors;
    std::vector<SFloat> floats;
    std::vector<SEnum> enums;
    std::vector<SFlag> flags;
    std::vector<SData> data;
    // The two closing switches: one a kind may set, and whether the mesh must carry the per-vertex data named
    // by vertexDataName.
    bool closingFlag = false;
    bool vertexDataFlag = false;
    std::string vertexDataName;

    void AddTexture(const std::string& n, std::uint32_t tag) { textures.push_back({n, tag}); }
    void AddColor(const std::string& n, std::uint32_t tag) { colors.push_back({n, tag}); }
    void AddFloat(const std::string& n, std::uint32_t tag, float minimum, float maximum, float defaultValue) {
        floats.push_back({n, tag, minimum, maximum, defaultValue});
    }
    void AddEnum(const std::string& n, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        enums.push_back({n, {a, b, c}, {}});
    }
    // Appends to the last enumeration (nothing without one).
    void AddEnumOption(const std::string& n, std::uint32_t value) {
        if (!enums.empty()) enums.back().options.push_back({n, value});
    }
    void AddFlag(const std::string& n, std::uint32_t mask, std::uint32_t defaultValue) {
        flags.push_back({n, mask, defaultValue});
    }
    void AddAlphaTestFlag() { AddFlag("Enable Alpha Test", 1, 0); }
    void AddData(const std::string& n, void* pointer) { data.push_back({n, pointer}); }
};

// Base of every material: tagged parameter lists read from a material record, render keys, and one entry per
// kind of render pass returning the vertex elements the pass reads (0 = nothing to draw). The shadow-map,
// flat-shade and normals passes are the same for every kind (the pass handlers, IDspPassMaterialHandlers).
// GUI thread only.
class CDspMaterial {
public:
    static constexpr std::uint32_t kVersionWords[5] = {0xFADED001, 0xFADED002, 0xFADED003, 0xFADED004, 0xFADED005};

    struct STextureEntry {
        std::uint32_t tag = 0;
        std::string name;
        std::uint32_t value = 0;
        bool operator==(const STextureEntry&) const = default;
    };
    struct SColorEntry {
        std::uint32_t tag = 0;
        float r = 0, g = 0, b = 0;
        bool operator==(const SColorEntry&) const = default;
    };
    struct SFloatEntry {
        std::uint32_t tag = 0;
        float value = 0;
        bool operator==(const SFloatEntry&) const = default;
    };

    CDspMaterial();
    explicit CDspMaterial(std::uint32_t renderKey);
    // Reads the base record (after the type code); throws the stream's read error when it is short, and
    // CBaseStreamException (code 2) for a count the bytes left cannot hold.
    CDspMaterial(CBaseStreamInput& in, std::uint32_t renderKey);
    virtual ~CDspMaterial();
    CDspMaterial(const CDspMaterial&) = delete;
    CDspMaterial& operator=(const CDspMaterial&) = delete;

    // Makes this material's common part a copy of the source's: the render flags, the five lists element by
    // element (each material owns its lists) and the remaining 21 state words one to one (the two textures
    // are borrowed, as in the source). A kind's own fields are its own business.
    void CopyFrom(const CDspMaterial& source);

    virtual std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context,
                                      const CDspMaterialDynamicData* data, std::uint32_t passArgument) = 0;
    virtual std::uint32_t RenderShadowmap(CDspView& view, const CDrwRenderContext& context,
                                          const CDspMaterialDynamicData* data);
    virtual std::uint32_t RenderDepth(CDspView& view, const CDrwRenderContext& context,
                                      const CDspMaterialDynamicData* data);
    virtual std::uint32_t RenderFlatshade(CDspView& view, const CDrwRenderContext& context,
                                          const CDspMaterialDynamicData* data);
    virtual std::uint32_t RenderFlatshade80(CDspView& view, const CDrwRenderContext& context,
                                            const CDspMaterialDynamicData* data);
    virtual std::uint32_t RenderNormals(CDspView& view, const CDrwRenderContext& context,
                                        const CDspMaterialDynamicData* data);
    virtual std::uint16_t GetMaterialType() const = 0;
    virtual void Describe(CDspMaterialDescription&) const {}

    // First entry with the tag; false (outputs untouched) when there is none.
    bool FindTexture(std::uint32_t tag, std::string& name, std::uint32_t& value) const;
    bool FindColor(std::uint32_t tag, float& r, float& g, float& b) const;
    bool FindFloat(std::uint32_t tag, float& value) const;

    // Reads the u16 type code and builds the kind from the rest of the record; null for a code no kind is
    // registered for (after reading the two bytes).
    static std::unique_ptr<CDspMaterial> CreateFromStream(CBaseStreamInput& in);
    using Factory = std::unique_ptr<CDspMaterial> (*)(CBaseStreamInput& in);
    // Kinds of other subsystems register their type codes when built; → false when the code is taken.
    static bool RegisterKind(std::uint16_t typeCode, Factory factory);

    std::uint32_t flags = 0;
    std::vector<STextureEntry> textures;
    std::vector<SColorEntry> colors;
    std::vector<SFloatEntry> floats;
    std::vector<std::uint32_t> integers;
    std::vector<std::string> strings;
    CDspTexture* alphaTexture = nullptr;   // not owned
    CDspTexture* secondTexture = nullptr;  // not owned
    std::uint32_t renderKeys[4];
    std::int32_t passValues[4] = {-1, -1, -1, -1};
    std::uint32_t passCount = 1;
    float alphaReference = 0.5f;
    std::int32_t subKind = -1;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::uint32_t reserved[4] = {0, 0, 0, 0};

private:
    void ReadRecord(CBaseStreamInput& in);
    void ReadOldRecord(CBaseStreamInput& in, std::uint32_t storedFlags);
    std::uint32_t FlatshadeEntry(const CDrwRenderContext& context, const CDspMaterialDynamicData* data);
};

// The pass handlers every material's non-colour passes go to. Each returns the vertex elements the pass reads,
// 0 = nothing drawn.
class IDspPassMaterialHandlers {
public:
    virtual ~IDspPassMaterialHandlers() = default;
    virtual std::uint32_t RenderToShadowmap(CDspTexture* alphaTexture, CDspShadowMapData& data,
                                            const CDrwRenderContext& context, float alphaReference,
                                            std::uint32_t argument) = 0;
    virtual std::uint32_t RenderFlatshade(CDspTexture* alphaTexture, const CDrwRenderContext& context,
                                          const float color[4], float alphaReference) = 0;
    virtual std::uint32_t RenderNormals(CDspView& view, const CDrwRenderContext& context, const float color[4]) = 0;
};
// Installs the pass handlers (null: the default, the real handlers of DspMaterialHandlerSet.h); → the previous ones.
IDspPassMaterialHandlers* SetDspPassMaterialHandlers(IDspPassMaterialHandlers* handlers);
IDspPassMaterialHandlers& DspGetPassMaterialHandlers();
// The null object: draws nothing (tests install it on purpose).
IDspPassMaterialHandlers& DspNullPassMaterialHandlers();

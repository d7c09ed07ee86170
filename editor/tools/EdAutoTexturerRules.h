#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CEdBitGrid;
class CGdWorld;
class CGeoHeightField;

// One rule of an auto-texturer pass: a height band, a slope band (degrees, 0 flat, 90 a wall), texture slots
// with weights and slots it never paints over. Constructing one reseeds the C library's generator with the
// time in seconds, so two runs of one rule file paint differently.
class CEdAutoTexturerRule {
public:
    struct STexture {
        uint16_t slot = 0;
        float cumulativeWeight = 0.0f;  // the total weight right after this entry was added
    };

    CEdAutoTexturerRule(std::string name, float minSlope, float maxSlope, float minHeight, float maxHeight);

    // Appends the slot; the weight adds to the total.
    void AddTexture(uint16_t slot, float weight);
    // Keeps the low eight bits of `id`.
    void AddSkipTexture(int id);
    // A slot drawn by weight from ResRand (reduced to 0 … 32767); 0 when no entry qualifies, also for a rule
    // without textures.
    uint16_t PickTexture() const;
    // False when `currentSlot` is skipped; else whether the height of (x, y) and the slope of its cell (the
    // four samples wrapped) lie inside both bands, bounds included. NaN matches nothing; so does an empty field.
    bool Matches(uint16_t x, uint16_t y, const CGeoHeightField& heights, uint8_t currentSlot) const;

    // The slope of cell (x, y) in degrees, from the normal the height field builds for it.
    static float Slope(const CGeoHeightField& heights, uint32_t x, uint32_t y);

    const std::string& GetName() const { return m_Name; }
    float GetMinSlope() const { return m_MinSlope; }
    float GetMaxSlope() const { return m_MaxSlope; }
    float GetMinHeight() const { return m_MinHeight; }
    float GetMaxHeight() const { return m_MaxHeight; }
    float GetTotalWeight() const { return m_TotalWeight; }
    const std::vector<STexture>& GetTextures() const { return m_Textures; }
    const std::set<uint8_t>& GetSkipSlots() const { return m_SkipSlots; }

private:
    std::string m_Name;
    float m_MinSlope;
    float m_MaxSlope;
    float m_MinHeight;
    float m_MaxHeight;
    float m_TotalWeight = 0.0f;
    std::vector<STexture> m_Textures;
    std::set<uint8_t> m_SkipSlots;
};

// One pass: rules tested in order over the inner cells of the map (the outermost row and column on every
// side stay), inside one grid access and one commit of the world. Picks of 32 or more paint nothing.
class CEdAutoTexturerPass {
public:
    explicit CEdAutoTexturerPass(std::string name) : m_Name(std::move(name)) {}

    void AddRule(CEdAutoTexturerRule rule) { m_Rules.push_back(std::move(rule)); }

    // Every cell: every matching rule paints, each seeing the slot the one before left; the last one wins.
    void ApplyToMap(CGdWorld& world) const;
    // Only cells whose bit is set (cells outside the grid count as unset): the first matching rule paints.
    // Skip lists see the cell's current slot, as on the whole map.
    void ApplyToSelection(CGdWorld& world, const CEdBitGrid& selection) const;

    const std::string& GetName() const { return m_Name; }
    const std::vector<CEdAutoTexturerRule>& GetRules() const { return m_Rules; }

private:
    std::string m_Name;
    std::vector<CEdAutoTexturerRule> m_Rules;
};

// A rule file (".at"): XML with "pass" elements side by side at the top level, "rule" elements in them, and
// "texture"/"skiptexture" elements in the rules. Other elements and comments are skipped; names are
// case-sensitive; missing or empty attributes take their defaults.
class CEdAutoTexturerRules {
public:
    // Loads at once; see IsLoaded.
    explicit CEdAutoTexturerRules(const std::string& path);

    // Replaces the passes with the file's (through the file system: disk or pak archive). False, with no
    // passes, when the file cannot be read or is no well-formed XML.
    bool Load(const std::string& path);
    bool IsLoaded() const { return m_Loaded; }
    uint32_t GetPassCount() const { return uint32_t(m_Passes.size()); }
    // Precondition: index < GetPassCount().
    const CEdAutoTexturerPass& GetPass(uint32_t index) const { return m_Passes[index]; }

    // The attribute defaults.
    static constexpr float kDefaultMinSlope = 0.0f;
    static constexpr float kDefaultMaxSlope = 90.0f;
    static constexpr float kDefaultMinHeight = 0.0f;
    static constexpr float kDefaultMaxHeight = 10000.0f;

private:
    bool m_Loaded = false;
    std::vector<CEdAutoTexturerPass> m_Passes;
};

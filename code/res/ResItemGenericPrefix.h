#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

class CBaseStreamInput;

// The prefix of a generic item: per-cent bonuses, quality, draw weight and the item classes it fits. Its
// texts are a table keyed by a pair of selector words, filled by the language files. Value type owned by
// the database tables.
class CResItemGenericPrefix {
public:
    // Selector pair → (text, the word kept beside it).
    using CTextTable = std::map<std::pair<uint32_t, uint32_t>, std::pair<std::u16string, uint32_t>>;

    CResItemGenericPrefix() = default;
    // Reads a version-7 record that came from the data root of `rootBit`. Throws std::runtime_error
    // "CResItemGenericPrefix::CResItemGenericPrefix: unhandled version (Version: N)" for another version,
    // the stream's error on truncated data.
    CResItemGenericPrefix(CBaseStreamInput& in, uint8_t rootBit);

    uint32_t GetID() const { return m_ID; }
    float GetStat1Bonus() const { return m_Stat1Bonus; }
    float GetStat2Bonus() const { return m_Stat2Bonus; }
    float GetStat3Bonus() const { return m_Stat3Bonus; }
    float GetDamageBonus() const { return m_DamageBonus; }
    float GetSpeedBonus() const { return m_SpeedBonus; }
    float GetQuality() const { return m_Quality; }
    uint16_t GetWeight() const { return m_Weight; }
    // Bit 0: never drawn at random.
    uint8_t GetFlags() const { return m_Flags; }
    const std::string& GetEditorName() const { return m_EditorName; }
    bool HasKind(uint32_t itemClass) const { return m_Kinds.count(itemClass) != 0; }
    const std::set<uint32_t>& GetKinds() const { return m_Kinds; }
    uint8_t GetRootBit() const { return m_RootBit; }

    // A later text for the same pair replaces the earlier one.
    void SetText(uint32_t selector1, uint32_t selector2, std::u16string text, uint32_t word);
    const CTextTable& GetTexts() const { return m_Texts; }

private:
    uint32_t m_ID = 0;
    float m_Stat1Bonus = 0.0f;
    float m_Stat2Bonus = 0.0f;
    float m_Stat3Bonus = 0.0f;
    float m_DamageBonus = 0.0f;
    float m_SpeedBonus = 0.0f;
    float m_Quality = 0.0f;
    uint16_t m_Weight = 0;
    uint8_t m_Flags = 0;
    std::string m_EditorName;
    std::set<uint32_t> m_Kinds;
    uint8_t m_RootBit = 0;
    CTextTable m_Texts;
};

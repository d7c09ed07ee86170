#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "ResLocaStrings.h"
#include "ResSharedFields.h"

class CBaseStreamInput;

// A spell record: its targeting and flag bytes, level-dependent parameters, effect names and ids.
class CResSpell : public CResLocaStrings {
public:
    struct SParameter {
        uint32_t value = 0;
        uint32_t mode = 0;
        bool operator==(const SParameter&) const = default;
    };
    static constexpr int kEffectSlots = 8;

    CResSpell() = default;
    // Reads a version-5 record. Throws std::runtime_error
    // "CResSpell::CResSpell: unhandled version (Version: N)" for another version, the stream's error on
    // truncated data. An effect name whose index has no slot (8 or more) is read and ignored.
    explicit CResSpell(CBaseStreamInput& in);

    // The parameter of `kind` at `level` with `argument`, by the entry's mode; 0 for a kind the spell lacks.
    // Computed in double precision and rounded to float once, as the game data computes.
    float GetParameterValue(uint8_t kind, float level, uint16_t argument) const;
    bool HasParameter(uint8_t kind) const { return m_Parameters.count(kind) != 0; }
    // Kind 5 present and its value at level 1.0 with argument 1 is 0.
    bool HasZeroParameter5() const;

    uint32_t GetID() const { return m_ID; }
    uint32_t GetTargetSide() const { return m_TargetSide; }
    uint8_t GetFlags1() const { return m_Flags1; }
    uint8_t GetFlags2() const { return m_Flags2; }
    uint8_t GetByte2() const { return m_Byte2; }
    uint32_t GetOrderValue() const { return m_OrderValue; }
    uint32_t GetByte3() const { return m_Byte3; }
    uint32_t GetWord2() const { return m_Word2; }
    uint32_t GetByte4() const { return m_Byte4; }
    const std::string& GetString() const { return m_String; }
    const std::map<uint32_t, SParameter>& GetParameters() const { return m_Parameters; }
    // Name of the effect in `slot` (0 to 7); empty when no entry names it or the slot is out of range.
    std::string GetEffectName(uint32_t slot) const;
    const CResIdList& GetIds() const { return m_Ids; }

private:
    uint32_t m_ID = 0;
    uint32_t m_TargetSide = 0;
    uint8_t m_Flags1 = 0;
    uint8_t m_Flags2 = 0;
    uint8_t m_Byte2 = 0;
    uint32_t m_OrderValue = 0;
    uint32_t m_Byte3 = 0;
    uint32_t m_Word2 = 0;
    uint32_t m_Byte4 = 0;
    std::string m_String;
    std::map<uint32_t, SParameter> m_Parameters;
    std::array<std::string, kEffectSlots> m_EffectNames;
    CResIdList m_Ids;
};

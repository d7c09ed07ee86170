/*
 * Decodes a spell record and computes its parameters for a level. Loading stores each parameter as
 * a value and a mode, and GetParameterValue applies the mode's formula on request. A missing kind
 * and an unknown mode both give 0, so only HasParameter tells absence from zero.
 */
#include "ResSpell.h"

#include <cmath>

#include "BaseStream.h"
#include "ResVersionError.h"

CResSpell::CResSpell(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != 5) ResThrowVersionError("CResSpell::CResSpell: unhandled version (Version: ", version, false);

    uint8_t targetSide = 0, byte3 = 0, byte4 = 0;
    in >> m_ID >> targetSide >> m_Flags1 >> m_Flags2 >> m_Byte2 >> m_OrderValue >> byte3 >> m_Word2 >> byte4 >>
        m_String;
    m_TargetSide = targetSide;
    m_Byte3 = byte3;
    m_Byte4 = byte4;

    uint32_t count = 0;
    in >> count;
    BaseRequireBytes(in, count, 12);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t kind = 0;
        SParameter parameter;
        in >> kind >> parameter.value >> parameter.mode;
        m_Parameters[kind] = parameter;  // a later entry for a kind replaces an earlier one
    }

    in >> count;
    // An entry takes 1 byte of index and at least 4 for the name.
    BaseRequireBytes(in, count, 5);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t index = 0;
        std::string name;
        in >> index >> name;
        // Eight slots only: a higher index names no slot and must not write past them.
        if (index < kEffectSlots) m_EffectNames[index] = std::move(name);
    }

    m_Ids.Load(in);
}

float CResSpell::GetParameterValue(uint8_t kind, float level, uint16_t argument) const {
    const auto it = m_Parameters.find(kind);
    if (it == m_Parameters.end()) return 0.0f;
    const double v = it->second.value;
    const double l = level;
    // For value 10 at level 9, mode 1 gives 90, mode 2 gives 3 * 10 = 30 and mode 3 gives 10; mode
    // 4 multiplies by the argument and ignores the level.
    switch (it->second.mode) {
        case 1: return float(l * v);
        case 2: return float(std::sqrt(l) * v);
        case 3: return float(v);
        case 4: return float(v * double(argument));
        // Up to 1000 the value is a percentage of the level, rounded to the nearest whole: 25 at
        // level 7 gives floor(1.75 + 0.5) = 2. Above 1000 the excess is the result at every level:
        // 1200 gives 200.
        case 5: return it->second.value <= 1000 ? float(std::floor(l * v * 0.01 + 0.5)) : float(v - 1000.0);
        // Scales the result of another kind. Kinds 9 and 23 are neither 44 nor 45, so the
        // recursion goes one step deep at most.
        case 6:
            if (kind == 44) return float(double(GetParameterValue(9, level, argument)) * v);
            if (kind == 45) return float(double(GetParameterValue(23, level, argument)) * v);
            return 0.0f;
        default: return 0.0f;
    }
}

// The presence test is needed because a missing kind also yields 0.
bool CResSpell::HasZeroParameter5() const { return HasParameter(5) && GetParameterValue(5, 1.0f, 1) == 0.0f; }

std::string CResSpell::GetEffectName(uint32_t slot) const {
    return slot < uint32_t(kEffectSlots) ? m_EffectNames[slot] : std::string();
}

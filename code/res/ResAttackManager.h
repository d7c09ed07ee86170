#pragma once

#include <cstdint>
#include <vector>

#include "GtAttack.h"

class CBaseStreamInput;

// A record's list of attacks. Stream form: byte version (1), u32 count, then count attacks.
class CResAttackManager {
public:
    // Appends the attacks of one list. Throws std::runtime_error
    // "CResAttackManager::Load: unhandled version (Version: N)" for another version, the attack's own
    // errors and the stream's error on truncated data.
    void Load(CBaseStreamInput& in);

    uint8_t GetVersion() const { return m_Version; }
    const std::vector<CGtAttack>& GetAttacks() const { return m_Attacks; }

private:
    uint8_t m_Version = 0;
    std::vector<CGtAttack> m_Attacks;
};

#pragma once

#include <cstdint>
#include <string>

#include "ResLocaStrings.h"

class CBaseStreamInput;

// An ability record: id, a byte (version 2 only) and two names.
class CResAbility : public CResLocaStrings {
public:
    CResAbility() = default;
    // Reads a record of version 1 or 2. Throws std::runtime_error
    // "CResAbility::CResAbility: unhandled version (Version: N)" for another version, the stream's error on
    // truncated data.
    explicit CResAbility(CBaseStreamInput& in);

    uint32_t GetID() const { return m_ID; }
    uint8_t GetByte() const { return m_Byte; }
    // In stream order: the first string read, then the second.
    const std::string& GetString1() const { return m_String1; }
    const std::string& GetString2() const { return m_String2; }

private:
    uint32_t m_ID = 0;
    uint8_t m_Byte = 0;
    std::string m_String2;
    std::string m_String1;
};

#pragma once

#include <cstdint>
#include <string>

#include "ResLocaStrings.h"
#include "ResModelList.h"

class CBaseStreamInput;

// A selectable head of heroes and avatars.
class CResHead : public CResLocaStrings {
public:
    CResHead() = default;
    // Reads a record of version 1 or 2. Throws std::runtime_error
    // "CResHead::CResHead: unhandled version (Version: N)" for another version, the stream's error on
    // truncated data.
    explicit CResHead(CBaseStreamInput& in);

    uint32_t GetID() const { return m_ID; }
    // Bit 0 always set; a version-2 kind of 1 to 4 sets bit (kind − 1) as well.
    uint8_t GetMask() const { return m_Mask; }
    uint32_t GetWord1() const { return m_Word1; }
    uint32_t GetWord2() const { return m_Word2; }
    const std::string& GetString() const { return m_String; }
    const CResModelList& GetModelList() const { return m_Models; }

private:
    uint32_t m_ID = 0;
    uint8_t m_Mask = 1;
    uint32_t m_Word1 = 0;
    uint32_t m_Word2 = 0;
    std::string m_String;
    CResModelList m_Models;
};

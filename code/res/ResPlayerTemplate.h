#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ResGenericItemID.h"

class CBaseStreamInput;

// A player template. Only its key is used by the system; the fields are kept as read, lists in stream
// order. Value type owned by the database tables.
class CResPlayerTemplate {
public:
    struct SEntry1 {
        uint16_t word1 = 0;
        uint32_t word2 = 0;
        bool operator==(const SEntry1&) const = default;
    };
    struct SItem {
        uint8_t itemType = 0;
        uint32_t item = 0;
        CResGenericItemID generic;
        uint8_t count = 0;
        bool operator==(const SItem&) const = default;
    };
    struct SEntry3 {
        uint32_t word = 0;
        uint32_t byte = 0;  // a byte in the stream
        bool operator==(const SEntry3&) const = default;
    };

    CResPlayerTemplate() = default;
    // Reads a record of version 3 or 4 (version 3 has no list 2). Throws std::runtime_error
    // "CResPlayerTemplate::CResPlayerTemplate: unhandled version (Version: N)" for another version, the
    // stream's error on truncated data.
    explicit CResPlayerTemplate(CBaseStreamInput& in);

    uint32_t GetID() const { return m_ID; }
    uint32_t GetWord() const { return m_Word; }
    const std::string& GetName() const { return m_Name; }
    const std::vector<SEntry1>& GetList1() const { return m_List1; }
    const std::vector<uint32_t>& GetList2() const { return m_List2; }
    const std::vector<SItem>& GetItems() const { return m_Items; }
    const std::vector<SEntry3>& GetList3() const { return m_List3; }
    const std::vector<uint32_t>& GetList4() const { return m_List4; }

private:
    uint32_t m_ID = 0;
    uint32_t m_Word = 0;
    std::string m_Name;
    std::vector<SEntry1> m_List1;
    std::vector<uint32_t> m_List2;
    std::vector<SItem> m_Items;
    std::vector<SEntry3> m_List3;
    std::vector<uint32_t> m_List4;
};

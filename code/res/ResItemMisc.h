#pragma once

#include <cstdint>
#include <string>

#include "ResLocaStrings.h"

class CBaseStreamInput;

// A miscellaneous item (potions, keys, quest things). Value type owned by the database tables.
class CResItemMisc : public CResLocaStrings {
public:
    CResItemMisc() = default;
    // Reads a version-1 record. Throws std::runtime_error
    // "CResItemMisc::CResItemMisc: unhandled version (Version: N)" for another version, the stream's error
    // on truncated data.
    explicit CResItemMisc(CBaseStreamInput& in);

    uint32_t GetID() const { return m_ID; }
    // 0 and non-0 sort into different inventory groups.
    uint32_t GetMiscKind() const { return m_MiscKind; }
    uint32_t GetValue1() const { return m_Value1; }
    uint32_t GetValue2() const { return m_Value2; }
    const std::string& GetString1() const { return m_String1; }
    const std::string& GetEditorName() const { return m_EditorName; }
    const std::string& GetEditorGroup() const { return m_EditorGroup; }
    const std::string& GetEditorSubgroup() const { return m_EditorSubgroup; }

private:
    uint32_t m_ID = 0;
    uint32_t m_MiscKind = 0;
    uint32_t m_Value1 = 0;
    uint32_t m_Value2 = 0;
    std::string m_String1;
    std::string m_EditorName;
    std::string m_EditorGroup;
    std::string m_EditorSubgroup;
};

#pragma once

#include <cstdint>
#include <string>

#include "ResBase.h"
#include "ResLocaStrings.h"
#include "ResModelList.h"

class CBaseStreamInput;

// A scenery object, lever, portal or travel stone. Value type owned by the database tables.
class CResObject : public CResBase, public CResLocaStrings {
public:
    // Bits of GetFlags: which aspect an object of this kind gets.
    enum EFlags : uint8_t {
        FLAG_LEVER_1 = 0x01,
        FLAG_LEVER_2 = 0x02,
        FLAG_PORTAL = 0x04,
        FLAG_TRAVEL_STONE = 0x20,
    };

    CResObject() = default;
    // Reads a version-3 record. Throws std::runtime_error "CResObject::CResObject: unhandled version
    // (Version: N)" for another version (its fields cannot be told from the next record's), the model
    // list's and the stream's error on truncated data.
    explicit CResObject(CBaseStreamInput& in);

    const CResModelList& GetModelList() const override { return m_Models; }

    uint32_t GetID() const { return m_ID; }
    uint8_t GetFlags() const { return m_Flags; }
    uint32_t GetByte1() const { return m_Byte1; }
    std::string GetEditorName() const { return m_EditorName; }
    std::string GetString2() const { return m_String2; }
    std::string GetEditorGroup() const { return m_EditorGroup; }
    std::string GetEditorSubgroup() const { return m_EditorSubgroup; }

private:
    uint32_t m_ID = 0;
    uint8_t m_Flags = 0;
    uint32_t m_Byte1 = 0;
    std::string m_EditorName;
    std::string m_String2;
    std::string m_EditorGroup;
    std::string m_EditorSubgroup;
    CResModelList m_Models;
};

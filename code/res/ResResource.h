#pragma once

#include <cstdint>
#include <string>

#include "ResBase.h"
#include "ResLocaStrings.h"
#include "ResModelList.h"

class CBaseStreamInput;

// A harvestable resource of the world: the good it yields, its start amount and its collision size. Value
// type owned by the database tables.
class CResResource : public CResBase, public CResLocaStrings {
public:
    CResResource() = default;
    // Reads one record (it has no version byte). Throws the model list's and the stream's error on
    // truncated data.
    explicit CResResource(CBaseStreamInput& in);

    const CResModelList& GetModelList() const override { return m_Models; }

    uint32_t GetID() const { return m_ID; }
    uint32_t GetKind() const { return m_Kind; }
    uint16_t GetAmount() const { return m_Amount; }
    float GetHeight() const { return m_Height; }
    float GetRadius() const { return m_Radius; }
    std::string GetEditorName() const { return m_EditorName; }
    std::string GetString2() const { return m_String2; }
    std::string GetEditorGroup() const { return m_EditorGroup; }
    std::string GetEditorSubgroup() const { return m_EditorSubgroup; }

private:
    uint32_t m_ID = 0;
    uint32_t m_Kind = 0;
    uint16_t m_Amount = 0;
    float m_Height = 0.0f;
    float m_Radius = 0.0f;
    std::string m_EditorName;
    std::string m_String2;
    std::string m_EditorGroup;
    std::string m_EditorSubgroup;
    CResModelList m_Models;
};

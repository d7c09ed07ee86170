#pragma once

#include <string>

// The localised texts of a record. They are not part of the record stream: the language files set them
// later by record id; a record that no language file names keeps the defaults.
class CResLocaStrings {
public:
    CResLocaStrings();
    virtual ~CResLocaStrings() = default;
    CResLocaStrings(const CResLocaStrings&) = default;
    CResLocaStrings& operator=(const CResLocaStrings&) = default;
    // Records move into their tables: their texts must not be copied on the way.
    CResLocaStrings(CResLocaStrings&&) noexcept = default;
    CResLocaStrings& operator=(CResLocaStrings&&) noexcept = default;

    void SetTexts(std::u16string name, std::u16string description);
    const std::u16string& GetName() const { return m_Name; }
    const std::u16string& GetDescription() const { return m_Description; }

private:
    std::u16string m_Name;
    std::u16string m_Description;
};

// A skill's texts: the two above and the in-game item type.
class CResLocaStringsSkill : public CResLocaStrings {
public:
    CResLocaStringsSkill();

    void SetTexts(std::u16string name, std::u16string description, std::u16string itemType);
    const std::u16string& GetInGameItemType() const { return m_InGameItemType; }

private:
    std::u16string m_InGameItemType;
};

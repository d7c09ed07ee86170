#pragma once

#include <string>

// The localised texts of a record. They are not part of the record stream: the language files set them
// later by record id; a record that no language file names keeps the defaults.
class CResLocaStrings {
public:
    CResLocaStrings() = default;
    virtual ~CResLocaStrings() = default;
    CResLocaStrings(const CResLocaStrings&) = default;
    CResLocaStrings& operator=(const CResLocaStrings&) = default;
    // Records move into their tables: their texts must not be copied on the way.
    CResLocaStrings(CResLocaStrings&&) noexcept = default;
    CResLocaStrings& operator=(CResLocaStrings&&) noexcept = default;

    void SetTexts(std::u16string name, std::u16string description);
    // "no string" and "no description" until a language file names the record.
    const std::u16string& GetName() const { return m_HasTexts ? m_Name : DefaultName(); }
    const std::u16string& GetDescription() const { return m_HasTexts ? m_Description : DefaultDescription(); }

private:
    // The defaults are shared: tens of thousands of records are built, nearly all named afterwards.
    static const std::u16string& DefaultName();
    static const std::u16string& DefaultDescription();

    std::u16string m_Name;
    std::u16string m_Description;
    bool m_HasTexts = false;
};

// A skill's texts: the two above and the in-game item type.
class CResLocaStringsSkill : public CResLocaStrings {
public:
    CResLocaStringsSkill() = default;

    void SetTexts(std::u16string name, std::u16string description, std::u16string itemType);
    // "no InGameItemType" until a language file names the skill.
    const std::u16string& GetInGameItemType() const {
        return m_HasItemType ? m_InGameItemType : DefaultItemType();
    }

private:
    static const std::u16string& DefaultItemType();

    std::u16string m_InGameItemType;
    bool m_HasItemType = false;
};

/*
 * Supplies the fallback texts and the setters that replace them. A flag, not an empty string,
 * decides what the getters return, so a record given empty texts shows them as empty.
 */
#include "ResLocaStrings.h"

#include <utility>

const std::u16string& CResLocaStrings::DefaultName() {
    // A function-local static outlives the call, so the returned reference stays valid.
    static const std::u16string text = u"no string";
    return text;
}

const std::u16string& CResLocaStrings::DefaultDescription() {
    static const std::u16string text = u"no description";
    return text;
}

void CResLocaStrings::SetTexts(std::u16string name, std::u16string description) {
    m_Name = std::move(name);
    m_Description = std::move(description);
    m_HasTexts = true;
}

const std::u16string& CResLocaStringsSkill::DefaultItemType() {
    static const std::u16string text = u"no InGameItemType";
    return text;
}

void CResLocaStringsSkill::SetTexts(std::u16string name, std::u16string description, std::u16string itemType) {
    // The base texts are private, and the base setter also raises the flag its getters test.
    CResLocaStrings::SetTexts(std::move(name), std::move(description));
    m_InGameItemType = std::move(itemType);
    m_HasItemType = true;
}

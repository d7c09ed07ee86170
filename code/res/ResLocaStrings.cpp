#include "ResLocaStrings.h"

#include <utility>

CResLocaStrings::CResLocaStrings() : m_Name(u"no string"), m_Description(u"no description") {}

void CResLocaStrings::SetTexts(std::u16string name, std::u16string description) {
    m_Name = std::move(name);
    m_Description = std::move(description);
}

CResLocaStringsSkill::CResLocaStringsSkill() : m_InGameItemType(u"no InGameItemType") {}

void CResLocaStringsSkill::SetTexts(std::u16string name, std::u16string description, std::u16string itemType) {
    CResLocaStrings::SetTexts(std::move(name), std::move(description));
    m_InGameItemType = std::move(itemType);
}

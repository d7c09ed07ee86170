#include "ResLocaStrings.h"

CResLocaStrings::CResLocaStrings() : m_Name(u"no string"), m_Description(u"no description") {}

void CResLocaStrings::SetTexts(const std::u16string& name, const std::u16string& description) {
    m_Name = name;
    m_Description = description;
}

CResLocaStringsSkill::CResLocaStringsSkill() : m_InGameItemType(u"no InGameItemType") {}

void CResLocaStringsSkill::SetTexts(const std::u16string& name, const std::u16string& description,
                                    const std::u16string& itemType) {
    CResLocaStrings::SetTexts(name, description);
    m_InGameItemType = itemType;
}

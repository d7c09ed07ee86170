/*
 * Decodes a quest record in stream order: fixed fields, four lists kept as they come, then a map
 * from unit to value. The three texts are not in the record and come separately through SetTexts.
 */
#include "ResQuest.h"

#include <utility>

#include "BaseStream.h"
#include "BaseStringConversion.h"
#include "ResVersionError.h"

CResQuest::CResQuest(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != 2) ResThrowVersionError("CResQuest::CResQuest: unhandled version (Version: ", version, false);
    in >> m_ID >> m_Word1 >> m_Word2 >> m_Byte1 >> m_Experience >> m_Coins >> m_Byte2 >> m_String >> m_Tag;
    m_Tag = ToUpper(m_Tag);

    m_List1.resize(BaseReadCount(in, 6));
    for (SEntry1& entry : m_List1) in >> entry.word >> entry.half;

    m_RewardItems.resize(BaseReadCount(in, 10));
    for (SRewardItem& reward : m_RewardItems) in >> reward.item >> reward.level >> reward.requiredId;

    m_MiscRewards.resize(BaseReadCount(in, 6));
    for (SMiscReward& reward : m_MiscRewards) in >> reward.item >> reward.count;

    // A pair varies in length, so 8 is a lower bound and not its size.
    m_StringPairs.resize(BaseReadCount(in, 8));
    for (auto& pair : m_StringPairs) in >> pair.first >> pair.second;

    const uint32_t units = BaseReadCount(in, 10);
    for (uint32_t i = 0; i < units; ++i) {
        CResUnitID unit(in);
        // Read even for a repeated unit, so that the stream stays in step: a unit listed with 3
        // and then 7 keeps 3.
        uint16_t value = 0;
        in >> value;
        m_UnitMap.emplace(unit, value);  // the first entry of a unit stays
    }
}

void CResQuest::SetTexts(std::u16string text1, std::u16string text2, std::u16string text3) {
    m_Text1 = std::move(text1);
    m_Text2 = std::move(text2);
    m_Text3 = std::move(text3);
}

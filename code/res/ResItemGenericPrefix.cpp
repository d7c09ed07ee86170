/*
 * Reads a generic item's prefix record; its texts are not in that record and are added one
 * selector pair at a time through SetText.
 */
#include "ResItemGenericPrefix.h"

#include <utility>

#include "BaseStream.h"
#include "ResSharedFields.h"
#include "ResVersionError.h"

CResItemGenericPrefix::CResItemGenericPrefix(CBaseStreamInput& in, uint8_t rootBit) : m_RootBit(rootBit) {
    uint8_t version = 0;
    in >> version;
    if (version != 7)
        ResThrowVersionError("CResItemGenericPrefix::CResItemGenericPrefix: unhandled version (Version: ", version,
                             false);
    in >> m_ID >> m_Stat1Bonus >> m_Stat2Bonus >> m_Stat3Bonus >> m_DamageBonus >> m_SpeedBonus >> m_Quality >>
        m_Weight >> m_Flags >> m_EditorName;
    ResLoadIdSet(in, m_Kinds);
}

void CResItemGenericPrefix::SetText(uint32_t selector1, uint32_t selector2, std::u16string text, uint32_t word) {
    // Indexing creates a missing pair and the assignment replaces text and word together, so no
    // old word stays beside a new text.
    m_Texts[{selector1, selector2}] = {std::move(text), word};
}

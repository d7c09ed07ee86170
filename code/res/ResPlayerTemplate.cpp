/*
 * Decodes a player template in strict stream order: the fixed fields, then five counted lists, one
 * of which exists only in version 4.
 */
#include "ResPlayerTemplate.h"

#include "BaseStream.h"
#include "ResVersionError.h"

namespace {
void ReadWords(CBaseStreamInput& in, std::vector<uint32_t>& words) {
    words.assign(BaseReadCount(in, 4), 0);
    for (uint32_t& word : words) in >> word;
}
}  // namespace

CResPlayerTemplate::CResPlayerTemplate(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != 3 && version != 4)
        ResThrowVersionError("CResPlayerTemplate::CResPlayerTemplate: unhandled version (Version: ", version, false);
    in >> m_ID >> m_Word >> m_Name;

    m_List1.resize(BaseReadCount(in, 6));
    for (SEntry1& entry : m_List1) in >> entry.word1 >> entry.word2;

    // Version 3 has no bytes for this list; reading it there would take the item count as its own.
    if (version == 4) ReadWords(in, m_List2);

    // Of the 20 bytes per item, type, id and count take 1 + 4 + 1, which leaves 14 for the generic
    // id.
    m_Items.resize(BaseReadCount(in, 20));
    for (SItem& item : m_Items) {
        in >> item.itemType >> item.item;
        item.generic.Load(in);
        in >> item.count;
    }

    m_List3.resize(BaseReadCount(in, 5));
    for (SEntry3& entry : m_List3) {
        uint8_t byte = 0;
        in >> entry.word >> byte;
        entry.byte = byte;
    }

    ReadWords(in, m_List4);
}

#include "GdAttachmentTables.h"

#include <cstdlib>
#include <initializer_list>
#include <stdexcept>

#include "XmlFile.h"

namespace {
// Walks the entries of `path`: the element reached by searching `names` one after the other from the root
// element, then each later sibling; comments are passed over. `read` gets each entry's node. A runtime
// error (the file system's among them) ends the walk, keeping what was read.
template <typename Read>
void ReadEntries(const std::string& path, std::initializer_list<const char*> names, Read read) {
    try {
        CXmlFile file(path);
        if (!file.IsLoaded()) return;
        CXmlNodeHandle node(file);
        if (!node.GetNode()) return;
        for (const char* name : names)
            if (!node.Find(name)) return;
        do {
            if (!node.IsComment()) read(node);
        } while (node.ToNextSibling());
    } catch (const std::runtime_error&) {
    }
}

// The C library's decimal conversion; a missing or empty attribute is 0.
uint32_t Decimal(const CXmlNodeHandle& node, const char* name) {
    return uint32_t(std::atoi(node.GetAttribute(name).c_str()));
}
}  // namespace

CGdAttachedFigureTable& CGdAttachedFigureTable::Instance() {
    static CGdAttachedFigureTable table;
    return table;
}

CGdAttachedFigureTable::CGdAttachedFigureTable(const std::string& path) {
    ReadEntries(path, {"Figure", "Unit"}, [this](const CXmlNodeHandle& node) {
        const uint32_t base = Decimal(node, "Base");
        const uint32_t attach = Decimal(node, "Attach");
        if (base != 0 && attach != 0) m_Entries.emplace(base, attach);
    });
}

uint32_t CGdAttachedFigureTable::GetAttached(uint32_t unitId) const {
    auto it = m_Entries.find(unitId);
    return it == m_Entries.end() ? 0 : it->second;
}

CGdAttachmentAnimationSetTable& CGdAttachmentAnimationSetTable::Instance() {
    static CGdAttachmentAnimationSetTable table;
    return table;
}

CGdAttachmentAnimationSetTable::CGdAttachmentAnimationSetTable(const std::string& path) {
    ReadEntries(path, {"Animationsets"}, [this](const CXmlNodeHandle& node) {
        const uint32_t item = Decimal(node, "ItemID");
        const std::string animation = node.GetAttribute("Animation");
        if (item != 0 && !animation.empty()) m_Entries.emplace(item, animation);
    });
}

std::string CGdAttachmentAnimationSetTable::GetAnimationSet(uint32_t itemId) const {
    auto it = m_Entries.find(itemId);
    return it == m_Entries.end() ? std::string() : it->second;
}

/*
 * Finds or makes the group and sub-group items under which a resource tree hangs its records, with
 * a two-level map as the index, so that a pair seen before gets the same item back.
 */
#include "EdResourceTree.h"

#include <QTreeWidget>
#include <stdexcept>

#include "BaseStringConversion.h"

namespace {
const std::string kNoGroup = "<no group>";
const std::string kNoSubGroup = "<no subgroup>";

// Group texts come from the game database, in the game's code page.
QString ToQt(const std::string& text) {
    return QString::fromStdU16String(AnsiToWide(text));
}
}  // namespace

QTreeWidgetItem* CEdResourceTreeGroups::GetGroupItem(const std::string& group, const std::string& subGroup) {
    // The pair ("", "Rings") is looked up as "<no group>" and "Rings", and so shares its item with
    // a group literally named "<no group>".
    const std::string& groupText = group.empty() ? kNoGroup : group;
    const std::string& subGroupText = subGroup.empty() ? kNoSubGroup : subGroup;

    auto groupIt = m_Groups.find(groupText);
    if (groupIt == m_Groups.end()) {
        // The root matters only when a group is made; groups already in the index stay where they
        // are after SetRootItem().
        QTreeWidgetItem* item = m_Root ? NewChildItem(m_Root) : NewTopLevelItem();
        item->setText(0, ToQt(groupText));
        groupIt = m_Groups.emplace(groupText, SGroup{item, {}}).first;
    }
    auto& subGroups = groupIt->second.subGroups;
    auto subIt = subGroups.find(subGroupText);
    if (subIt != subGroups.end()) return subIt->second;
    QTreeWidgetItem* item = NewChildItem(groupIt->second.item);
    item->setText(0, ToQt(subGroupText));
    subGroups.emplace(subGroupText, item);
    return item;
}

QTreeWidgetItem* CEdResourceTreeGroups::NewChildItem(QTreeWidgetItem* parent) {
    return new QTreeWidgetItem(parent);
}

QTreeWidgetItem* CEdResourceTreeGroups::NewTopLevelItem() {
    // Thrown before GetGroupItem() adds to the index, so a failed call leaves the index as it was.
    if (!m_ListView) throw std::logic_error("TEdResourceTree: no list view for a top-level item");
    return new QTreeWidgetItem(m_ListView);
}

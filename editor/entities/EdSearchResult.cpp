/*
 * Walks the whole tree list once per search, collects the matching rows, and then steps an index
 * through them without reading the tree again.
 */
#include "EdSearchResult.h"

#include <QTreeWidget>

namespace {

void Collect(QTreeWidgetItem* item, const QString& text, int column, std::vector<QTreeWidgetItem*>& hits) {
    if (item->text(column).contains(text, Qt::CaseInsensitive)) hits.push_back(item);
    for (int i = 0; i < item->childCount(); ++i) Collect(item->child(i), text, column, hits);
}

}  // namespace

QTreeWidgetItem* CEdSearchResult::Search(const QTreeWidget* list, const QString& text, int column) {
    m_Hits.clear();
    m_Cursor = 0;
    if (text.isEmpty() || !list) return nullptr;
    for (int i = 0; i < list->topLevelItemCount(); ++i) Collect(list->topLevelItem(i), text, column, m_Hits);
    return m_Hits.empty() ? nullptr : m_Hits.front();
}

QTreeWidgetItem* CEdSearchResult::Next() {
    if (m_Cursor + 1 >= static_cast<int>(m_Hits.size())) return nullptr;
    // The cursor moves before the read: after a search with three hits, two calls give hits 1 and
    // 2, and a third gives null with the cursor still at 2.
    return m_Hits[++m_Cursor];
}

QTreeWidgetItem* CEdSearchResult::Previous() {
    if (m_Cursor == 0 || m_Hits.empty()) return nullptr;
    return m_Hits[--m_Cursor];
}

#pragma once

#include <vector>

class QString;
class QTreeWidget;
class QTreeWidgetItem;

// The items of a list whose text in one column contains a search text (ignoring case), in depth-first order
// (each item before its children), with a cursor to step through them. The items are not owned: search again
// after the list changes.
class CEdSearchResult {
public:
    // Forgets the previous hits; null when `text` is empty or nothing matches, else the first hit.
    QTreeWidgetItem* Search(const QTreeWidget* list, const QString& text, int column);
    // The hit after the cursor, or null (the cursor then stays).
    QTreeWidgetItem* Next();
    // The hit before the cursor, or null at the first one.
    QTreeWidgetItem* Previous();

    const std::vector<QTreeWidgetItem*>& GetHits() const { return m_Hits; }
    int GetCursor() const { return m_Cursor; }

private:
    std::vector<QTreeWidgetItem*> m_Hits;
    int m_Cursor = 0;
};

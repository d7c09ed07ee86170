#pragma once

#include <QString>
#include <QTreeWidgetItem>
#include <cstdint>
#include <string>

#include "EdListView.h"
#include "EdResourceTree.h"

// Helpers of the item dialogs (loot, merchant goods): record choosers built from game-database tables.

// Engine texts are bytes; the dialogs show them as Latin-1.
inline QString EdItemText(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

// A record row's id column.
inline void EdSetIdColumn(QTreeWidgetItem* item, uint32_t id) {
    item->setText(1, QString::number(id));
}

// The chooser's root row `rootText`, then every record of `table` (ascending id) under its group and
// sub-group with its name and id; `extra` fills further columns of each row.
template <class T, class Table, class Extra>
void EdFillGroupedChooser(CEdListView& chooser, TEdResourceTree<T>& tree, const QString& rootText,
                          const Table& table, Extra extra) {
    tree.SetRootItem(chooser.AddItem(rootText));
    for (const auto& [id, record] : table) {
        QTreeWidgetItem* item = tree.AddRecord(record.GetEditorGroup(), record.GetEditorSubgroup(), record);
        item->setText(0, EdItemText(record.GetEditorName()));
        EdSetIdColumn(item, id);
        extra(*item, record);
    }
}

// The id of the record the chooser's selected row stands for; 0 when nothing is selected or the row is no
// record of the tree (root, group, sub-group).
template <class T>
uint32_t EdChosenRecordId(const CEdListView& chooser, const TEdResourceTree<T>& tree) {
    const T* record = tree.FindRecord(chooser.GetSelectedItem());
    return record ? record->GetID() : 0;
}

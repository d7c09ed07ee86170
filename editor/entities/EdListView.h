#pragma once

#include <QString>
#include <cstdint>

#include "EdListViewBase.h"

// The report list dialog: rows naming something by a text (column 0) and a decimal id (column 1, set by the
// caller). Serves as a modal picker (Exec, then GetSelectedItem) and as a modeless report whose
// Sig_Clicked(unsigned int) tells the id of the row the user selects; a report stays open after a selection.
// The list has no columns until AddColumn. Its owner makes it a child.
class CEdListView : public CEdListViewBase {
    Q_OBJECT
public:
    explicit CEdListView(QWidget* parent = nullptr);
    ~CEdListView() override;

    // A column sized to its contents.
    void AddColumn(const QString& title);
    // A new row with `text` in column 0, owned by the list; the caller fills column 1 and further columns.
    QTreeWidgetItem* AddItem(const QString& text);
    // Removes all rows; the columns stay.
    void Clear();
    // Selects the first row, depth first through nested rows, whose column 1 is `id` in decimal (exact text)
    // and returns its column-0 text; an empty text and no selection change when there is none.
    QString SelectRowById(uint32_t id);
    QTreeWidgetItem* GetSelectedItem() const;
    void ClearSelection();
    // Runs the dialog modally through CEdPrompt; true when it was accepted with a current row.
    bool Exec();

    bool IsModal() const { return m_bModal; }

public slots:
    void OnSelect() override;
    void OnCancel() override;
    void OnSelectionChanged() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_bModal = false;
};

/*
 * Gives the list form its behaviour as a picker or a lasting report. The owner adds columns, then
 * rows with an id in column 1, and either runs Exec or shows the dialog and listens to
 * Sig_Clicked. Both ways end in OnSelect, where m_bModal decides whether the dialog closes.
 */
#include "EdListView.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "EdPrompt.h"

CEdListView::CEdListView(QWidget* parent) : CEdListViewBase(parent, nullptr, false) {
    m_pListView->setRootIsDecorated(true);
}

CEdListView::~CEdListView() = default;

void CEdListView::AddColumn(const QString& title) {
    // The old count is the new column's index: with two columns present, the third gets index 2.
    const int column = m_pListView->columnCount();
    m_pListView->setColumnCount(column + 1);
    m_pListView->headerItem()->setText(column, title);
    m_pListView->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

QTreeWidgetItem* CEdListView::AddItem(const QString& text) {
    auto* item = new QTreeWidgetItem(m_pListView);
    item->setText(0, text);
    return item;
}

void CEdListView::Clear() {
    m_pListView->clear();
}

QString CEdListView::SelectRowById(uint32_t id) {
    const QString key = QString::number(id);
    // Rows may sit under group rows: every row counts, depth first.
    for (QTreeWidgetItemIterator it(m_pListView); *it; ++it) {
        QTreeWidgetItem* item = *it;
        // Text is compared, so id 7 matches "7" but not "07".
        if (item->text(1) != key) continue;
        m_pListView->setCurrentItem(item);
        item->setSelected(true);
        return item->text(0);
    }
    return {};
}

QTreeWidgetItem* CEdListView::GetSelectedItem() const {
    const QList<QTreeWidgetItem*> selected = m_pListView->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void CEdListView::ClearSelection() {
    m_pListView->clearSelection();
}

bool CEdListView::Exec() {
    // OnSelect closes the dialog only while this flag is set, so it must be set before the run and
    // cleared after it.
    m_bModal = true;
    const int result = CEdPrompt::Exec(*this);
    m_bModal = false;
    return result == QDialog::Accepted && m_pListView->currentItem() != nullptr;
}

void CEdListView::OnSelect() {
    QTreeWidgetItem* item = GetSelectedItem();
    // Rows without an id, such as a chooser's root row, cannot be picked and leave the dialog
    // open.
    if (!item || item->text(1).isEmpty()) return;
    bool ok = false;
    const unsigned int id = item->text(1).toUInt(&ok);
    // Emitted before accept, so connected slots run while the dialog is still open. Text that is
    // no number is reported as 0.
    emit Sig_Clicked(ok ? id : 0u);
    if (m_bModal) accept();
}

void CEdListView::OnCancel() {
    reject();
}

// Empty on purpose of the override: the base version would log a warning at each selection change.
void CEdListView::OnSelectionChanged() {}

void CEdListView::resizeEvent(QResizeEvent* event) {
    CEdListViewBase::resizeEvent(event);
    // The outer widget is in no layout of the dialog, so it has to follow the size by hand.
    m_pLayoutOuter->setFixedSize(event->size());
}

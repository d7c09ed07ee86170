/*
 * Turns mouse input on the key grid into key signals and draws a header whose labels may run
 * across several narrow columns. A key is nothing more than a cell with a non-null icon, so
 * HasImage is the test behind both the double click and the drag. Press, move and release share
 * the drag fields: the press stores row and start column, moves carry the icon along, and the
 * release emits one signal for the whole path. The handlers run the base class first, so the
 * current cell is up to date when they read it.
 */
#include "TMLTimelineTable.h"

#include <QHeaderView>
#include <QIcon>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionHeader>

namespace {

// Frame columns are too narrow for a time label: labels are drawn from their column's left edge across the
// unlabelled columns after it; a label that would overlap the one before is left out.
class CTMLTimelineHeader : public QHeaderView {
public:
    explicit CTMLTimelineHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        if (!rect.isValid()) return;
        QStyleOptionHeader option;
        initStyleOption(&option);
        initStyleOptionForIndex(&option, logicalIndex);
        option.rect = rect;
        // The style would cut the text to this one section. paintEvent writes it afterwards, when
        // the base class has painted the section backgrounds.
        option.text.clear();
        style()->drawControl(QStyle::CE_Header, &option, painter, this);
    }

    void paintEvent(QPaintEvent* event) override {
        QHeaderView::paintEvent(event);
        if (!model()) return;
        QPainter painter(viewport());
        painter.setPen(palette().color(QPalette::ButtonText));
        const QFontMetrics metrics = painter.fontMetrics();
        int previousRight = -1;
        for (int section = 0; section < count(); ++section) {
            const int left = sectionViewportPosition(section);
            if (left > viewport()->width()) break;
            const QString label = model()->headerData(section, orientation(), Qt::DisplayRole).toString();
            if (label.isEmpty()) continue;
            const int width = metrics.horizontalAdvance(label) + 4;
            // With 12 px columns that all carry a label 30 px wide, the one at 0 blocks those at
            // 12 and 24, and the next drawn is at 36.
            if (left + width < 0 || left < previousRight) continue;
            painter.drawText(QRect(left + 2, 0, width, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
            previousRight = left + width;
        }
    }
};

}  // namespace

CTMLTimelineTable::CTMLTimelineTable(QWidget* parent) : QTableWidget(0, 0, parent) {
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setLineWidth(0);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Replaced before the minimum size is set, which has to land on the new header.
    setHorizontalHeader(new CTMLTimelineHeader(this));
    // Frame columns are narrower than the style's minimum section (12 px by default).
    horizontalHeader()->setMinimumSectionSize(1);
    connect(this, &QTableWidget::currentCellChanged, this, &CTMLTimelineTable::OnCurrentChanged);
}

CTMLTimelineTable::~CTMLTimelineTable() = default;

bool CTMLTimelineTable::HasImage(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell && !cell->icon().isNull();
}

void CTMLTimelineTable::SetImage(int row, int column, const QIcon& image) {
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return;
    if (image.isNull()) {
        // takeItem gives up ownership, so the item is deleted here; for an empty cell it returns
        // null and the delete does nothing.
        delete takeItem(row, column);
        return;
    }
    auto* cell = new QTableWidgetItem;
    cell->setFlags(Qt::ItemIsEnabled);
    cell->setIcon(image);
    // The table takes ownership of the new item and deletes the one it replaces.
    setItem(row, column, cell);
}

void CTMLTimelineTable::OnCurrentChanged(int _iLayer, int _iFrame) {
    // Clearing the table moves the current cell off the table: that is no cell for the client.
    if (_iLayer < 0 || _iFrame < 0) return;
    emit SigSelectionChanged(_iLayer, _iFrame, HasImage(_iLayer, _iFrame) ? 1 : 0);
}

void CTMLTimelineTable::OnDoubleClicked(int _iLayer, int _iFrame, int _iButton) {
    if (_iButton != Qt::LeftButton) return;
    // The image itself stays as it is here; CTMLTimelineWidget::UpdateKeyCell is what toggles it.
    if (HasImage(_iLayer, _iFrame))
        emit SigKeyRemoved(_iLayer, _iFrame);
    else
        emit SigKeyAdded(_iLayer, _iFrame);
}

void CTMLTimelineTable::mousePressEvent(QMouseEvent* event) {
    QTableWidget::mousePressEvent(event);  // moves the current cell first
    // A press beside the cells would otherwise drag in whatever row was current before.
    if (event->button() != Qt::LeftButton || !indexAt(event->position().toPoint()).isValid()) return;
    m_iDragging = 1;
    m_iDragRow = currentRow();
    m_iStartColumn = currentColumn();
    // The drag column follows the image from now on, while the start column keeps its value for
    // the release.
    m_iDragColumn = m_iStartColumn;
}

void CTMLTimelineTable::mouseMoveEvent(QMouseEvent* event) {
    QTableWidget::mouseMoveEvent(event);
    if (!m_iDragging || m_iDragRow < 0 || m_iDragColumn < 0) return;
    // Only x counts, so the pointer may leave the row and the drag goes on; past the last column
    // the result is -1.
    const int target = columnAt(event->position().toPoint().x());
    if (target < 0) return;
    // The current cell follows the pointer along the drag row.
    if (target != currentColumn() || m_iDragRow != currentRow()) setCurrentCell(m_iDragRow, target);
    // Dragging a key from column 3 over an occupied 4 to a free 5 does nothing at 4 and then moves
    // the image from 3 straight to 5.
    if (target == m_iDragColumn || HasImage(m_iDragRow, target)) return;
    const QTableWidgetItem* from = item(m_iDragRow, m_iDragColumn);
    // Copied before the old cell is cleared, which deletes its item. A drag begun on an empty cell
    // carries a null icon, so both SetImage calls leave their cells empty.
    const QIcon image = from ? from->icon() : QIcon();
    SetImage(m_iDragRow, target, image);
    SetImage(m_iDragRow, m_iDragColumn, QIcon());
    m_iDragColumn = target;
}

void CTMLTimelineTable::mouseReleaseEvent(QMouseEvent* event) {
    QTableWidget::mouseReleaseEvent(event);
    if (m_iDragging) {
        m_iDragging = 0;
        // A key dragged from 3 to 5 and back to 3 sends nothing, and neither does the drag of an
        // empty cell.
        if (m_iDragColumn != m_iStartColumn && HasImage(m_iDragRow, m_iDragColumn))
            emit SigKeyMoved(m_iDragRow, m_iStartColumn, m_iDragColumn);
    }
    m_GroupColumns.clear();
}

void CTMLTimelineTable::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableWidget::mouseDoubleClickEvent(event);
    const QModelIndex cell = indexAt(event->position().toPoint());
    if (cell.isValid()) OnDoubleClicked(cell.row(), cell.column(), int(event->button()));
}

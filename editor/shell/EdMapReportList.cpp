#include "EdMapReportList.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <algorithm>

#include "EdText.h"

CEdMapReportList::CEdMapReportList(QWidget* parent) : CEdListView(parent) {
    setWindowTitle(QStringLiteral("Errors in the map"));
    AddColumn(QStringLiteral("Report"));
    AddColumn(QStringLiteral("Found"));
    // A report is read whole: its lines wrap in the report column's width rather than end in "…".
    QTreeWidget& rows = *m_pListView;
    rows.setWordWrap(true);
    rows.setTextElideMode(Qt::ElideNone);
    rows.header()->setStretchLastSection(false);
    rows.header()->setSectionResizeMode(0, QHeaderView::Stretch);
    rows.header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Wrapped rows take their heights anew at each width (Qt only repaints them).
    connect(rows.header(), &QHeaderView::sectionResized, &rows, [list = &rows] { list->doItemsLayout(); },
            Qt::QueuedConnection);
}

void CEdMapReportList::ListLoad(const std::vector<std::string>& reports) {
    Clear();
    m_Listed.clear();
    if (reports.empty()) {
        hide();
        return;
    }
    Add(reports, QStringLiteral("loading"));
}

void CEdMapReportList::ListFrame(const std::vector<std::string>& reports) {
    Add(reports, QStringLiteral("drawing"));
}

void CEdMapReportList::Add(const std::vector<std::string>& reports, const QString& found) {
    bool added = false;
    for (const std::string& report : reports) {
        if (int(m_Listed.size()) >= kMaxRows) break;
        if (!m_Listed.insert(report).second) continue;
        AddItem(EdText(report))->setText(1, found);
        added = true;
    }
    if (!added) return;
    // Measured laid out.
    show();
    Fit();
}

// The shown report window as wide as its longest line needs, as far as the free area of its screen allows (the rows
// wrap beyond that), and as high as its rows need within the same bounds; never smaller than its form.
void CEdMapReportList::Fit() {
    CEdListView& report = *this;
    QTreeWidget& rows = *report.m_pListView;
    const QScreen* screen = report.screen() ? report.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QSize free = area.size() * 9 / 10;
    const QPoint middle = report.geometry().center();
    // Besides the text, a row has its indentation and the margins of its cell; room is kept for a scroll bar.
    const int cell = 2 * (rows.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &rows) + 1);
    int text = 0;
    for (int i = 0; i < rows.topLevelItemCount(); ++i)
        for (const QString& line : rows.topLevelItem(i)->text(0).split(QLatin1Char('\n')))
            text = std::max(text, rows.fontMetrics().horizontalAdvance(line));
    const int found = rows.header()->sectionSize(1);
    const int around = report.width() - rows.viewport()->width() + found + rows.indentation() + cell +
                       rows.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &rows);
    const int width = std::clamp(text + around, report.minimumWidth(), std::max(report.minimumWidth(), free.width()));
    report.resize(width, report.height());
    rows.doItemsLayout();
    int need = report.height() - rows.viewport()->height();
    for (int i = 0; i < rows.topLevelItemCount(); ++i) need += rows.visualItemRect(rows.topLevelItem(i)).height();
    report.resize(width, std::clamp(need, report.minimumHeight(), std::max(report.minimumHeight(), free.height())));
    // Grown around its middle, and kept on the screen with its frame.
    QRect placed = report.geometry();
    placed.moveCenter(middle);
    const QMargins frame(report.geometry().left() - report.frameGeometry().left(),
                         report.geometry().top() - report.frameGeometry().top(),
                         report.frameGeometry().right() - report.geometry().right(),
                         report.frameGeometry().bottom() - report.geometry().bottom());
    const QRect inside = area.marginsRemoved(frame);
    placed.moveLeft(std::clamp(placed.left(), inside.left(), std::max(inside.left(), inside.right() + 1 - placed.width())));
    placed.moveTop(std::clamp(placed.top(), inside.top(), std::max(inside.top(), inside.bottom() + 1 - placed.height())));
    report.setGeometry(placed);
}


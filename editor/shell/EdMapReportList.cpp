#include "EdMapReportList.h"

#include <QTreeWidgetItem>

#include "EdText.h"

CEdMapReportList::CEdMapReportList(QWidget* parent) : CEdListView(parent) {
    setWindowTitle(QStringLiteral("Errors in the map"));
    AddColumn(QStringLiteral("Report"));
    AddColumn(QStringLiteral("Found"));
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
    if (added) show();
}

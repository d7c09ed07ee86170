#pragma once

#include <set>
#include <string>
#include <vector>

#include "EdListView.h"

// "Errors in the map": the critical-error reports the open map's data raised, while it loaded and in the frames
// drawn of it since, beside the window (not modal). Each distinct text is one row, with where it was found
// ("loading" or "drawing"); a report text seen before adds nothing, and the rows stop at kMaxRows (the log keeps
// every report). Shown when a call brings a new row.
class CEdMapReportList : public CEdListView {
public:
    static constexpr int kMaxRows = 1000;

    explicit CEdMapReportList(QWidget* parent);

    // The reports of an open: the list starts anew, and is hidden when there are none.
    void ListLoad(const std::vector<std::string>& reports);
    // The reports of a frame (or key poll) of the open map: added to the list.
    void ListFrame(const std::vector<std::string>& reports);

private:
    void Add(const std::vector<std::string>& reports, const QString& found);
    void Fit();

    std::set<std::string> m_Listed;
};

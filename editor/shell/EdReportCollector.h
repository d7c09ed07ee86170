#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "OsMessageBox.h"

// While alive, the critical-error reporter's box does not reach the user: each report (from any thread) is kept
// and answered Ignore, so the reporting code's own fallback runs and the editor goes on; the reporter has
// logged it as ever. Every other box goes to the handler installed before. Scopes nest (newest first).
class CEdReportCollector {
public:
    CEdReportCollector();
    ~CEdReportCollector();
    CEdReportCollector(const CEdReportCollector&) = delete;
    CEdReportCollector& operator=(const CEdReportCollector&) = delete;

    // The report texts kept so far, in order; the collector keeps none after.
    std::vector<std::string> TakeReports();

private:
    os::MessageBoxHandler m_Previous;
    std::mutex m_Mutex;
    std::vector<std::string> m_Reports;
};

// Runs `work` inside a collector; its reports land in `reports` also when `work` throws, which then passes on.
template <class FWork>
void EdCollectReports(std::vector<std::string>& reports, FWork&& work) {
    CEdReportCollector collector;
    try {
        work();
    } catch (...) {
        reports = collector.TakeReports();
        throw;
    }
    reports = collector.TakeReports();
}

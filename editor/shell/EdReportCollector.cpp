/*
 * Replaces the message-box handler in the constructor and puts the earlier one back in the
 * destructor; in between, critical-error texts gather in a list that the handler and TakeReports
 * both guard with the mutex.
 */
#include "EdReportCollector.h"

#include <utility>

namespace {
// The title of the critical-error reporter's box (BaseAssert.cpp): what tells its requests from other boxes.
constexpr char kCriticalErrorTitle[] = "Critical Error";
}  // namespace

CEdReportCollector::CEdReportCollector() {
    m_Previous = os::SetMessageBoxHandler([this](const os::MessageBoxRequest& request) {
        if (request.title == kCriticalErrorTitle) {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            m_Reports.push_back(request.text);
            return os::MessageBoxAnswer::Ignore;
        }
        // With no earlier handler, the box is answered from its button set alone.
        return m_Previous ? m_Previous(request) : os::CloseAnswer(request.buttons);
    });
}

CEdReportCollector::~CEdReportCollector() { os::SetMessageBoxHandler(std::move(m_Previous)); }

std::vector<std::string> CEdReportCollector::TakeReports() {
    const std::lock_guard<std::mutex> lock(m_Mutex);
    return std::exchange(m_Reports, {});
}

/*
 * Swaps in a handler that captures the recorder itself, which must therefore stay in place until
 * the destructor restores the previous one.
 */
#include "TestMessageBox.h"

TestMessageBoxRecorder::TestMessageBoxRecorder(os::MessageBoxAnswer answer) : m_Answer(answer) {
    m_Previous = os::SetMessageBoxHandler([this](const os::MessageBoxRequest& request) {
        m_Requests.push_back(request);
        return m_Answer;
    });
}

TestMessageBoxRecorder::~TestMessageBoxRecorder() { os::SetMessageBoxHandler(std::move(m_Previous)); }

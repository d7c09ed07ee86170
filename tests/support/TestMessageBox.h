#pragma once

#include <vector>

#include "OsMessageBox.h"

// Installs a message-box handler for the scope that records every request and answers with `answer`.
class TestMessageBoxRecorder {
public:
    explicit TestMessageBoxRecorder(os::MessageBoxAnswer answer = os::MessageBoxAnswer::Ignore);
    ~TestMessageBoxRecorder();

    void SetAnswer(os::MessageBoxAnswer answer) { m_Answer = answer; }
    const std::vector<os::MessageBoxRequest>& Requests() const { return m_Requests; }
    void Clear() { m_Requests.clear(); }

private:
    os::MessageBoxAnswer m_Answer;
    std::vector<os::MessageBoxRequest> m_Requests;
    os::MessageBoxHandler m_Previous;
};

#pragma once

#include <utility>
#include <vector>

#include "EdToolView.h"

// Stands in for the central view: keeps every record sent and every tool switch. Installed as the tool view
// for its lifetime.
class CRecordingView : public IEdToolView {
public:
    using Tool = CEdMouseTool::EMouseTool;

    CRecordingView() : m_Previous(IEdToolView::Install(this)) {}
    ~CRecordingView() override { IEdToolView::Install(m_Previous); }

    int GetCurrentMouseToolType() const override { return int(current); }
    void SetMouseTool(int kind) override {
        activated.push_back(kind);
        current = Tool(kind);
    }
    void SetMouseToolValue(int tool, const CEdMouseTool::SToolValue& value) override {
        sent.emplace_back(tool, value);
    }
    CLogTypeBase* GetLogType() const override { return nullptr; }
    CEdSessionData* GetSessionData() const override { return nullptr; }

    std::vector<std::pair<int, CEdMouseTool::SToolValue>> sent;
    std::vector<int> activated;
    Tool current = CEdMouseTool::eSelect;

private:
    IEdToolView* m_Previous;
};

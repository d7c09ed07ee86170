#pragma once

#include <utility>
#include <vector>

#include "EdMouseTool.h"
#include "EdSessionData.h"
#include "EdToolView.h"

// Stands in for the central view in the panels' tests: records every settings record handed over and every
// tool switch. Installed as the tool view for its lifetime.
class CRecordingView : public IEdToolView {
public:
    using Value = CEdMouseTool::SToolValue;

    CRecordingView() : m_Previous(IEdToolView::Install(this)) {}
    ~CRecordingView() override { IEdToolView::Install(m_Previous); }
    CRecordingView(const CRecordingView&) = delete;
    CRecordingView& operator=(const CRecordingView&) = delete;

    int GetCurrentMouseToolType() const override { return current; }
    void SetMouseTool(int kind) override {
        switches.push_back(kind);
        current = kind;
    }
    void SetMouseToolValue(int kind, const Value& value) override { values.emplace_back(kind, value); }
    bool IsSelectChangeModeOn() const override { return changeMode; }
    CLogTypeBase* GetLogType() const override { return logType; }
    CEdSessionData* GetSessionData() const override { return &session; }

    // The kinds of the records handed over, in order.
    std::vector<int> Tools() const {
        std::vector<int> tools;
        for (const auto& [tool, value] : values) tools.push_back(tool);
        return tools;
    }
    void Clear() {
        values.clear();
        switches.clear();
    }

    int current = CEdMouseTool::eSelect;
    bool changeMode = false;
    std::vector<std::pair<int, Value>> values;
    std::vector<int> switches;
    CLogTypeBase* logType = nullptr;
    mutable CEdSessionData session{nullptr};

private:
    IEdToolView* m_Previous;
};

#pragma once

// The map validation's tests: a recording stand-in for the central view and the path manager, a logic type
// that holds only team setups and map information, and a parent window that records report-row clicks.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EdValidateMapView.h"
#include "LogMapInfo.h"
#include "LogTeamSetupList.h"
#include "LogTypeBase.h"

// Answers fixed reports and records the overlay calls as "show K x,y n r g b" and "visible K 0|1".
class TestValidateView : public IEdValidateMapView {
public:
    CLogTypeBase* GetLogType() const override { return logType; }
    CGdWorld* GetWorld() const override { return world; }
    float GetOceanLevel() const override { return ocean; }
    bool FindSectorIsles(TEdSectorIsles& report) override { return Answer(isles, report); }
    bool FindDeadEnds(TEdSectorIsles& report) override { return Answer(deadEnds, report); }
    void ShowOverlay(int kind, const std::vector<CMatVector2>& isle, const float colour[3]) override {
        std::string line = "show " + std::to_string(kind);
        if (!isle.empty())
            line += " " + std::to_string(int(isle.front().x)) + "," + std::to_string(int(isle.front().y));
        line += " " + std::to_string(isle.size());
        calls.push_back(line);
        colours.push_back({colour[0], colour[1], colour[2]});
    }
    void SetOverlayVisible(int kind, bool visible) override {
        calls.push_back("visible " + std::to_string(kind) + (visible ? " 1" : " 0"));
        shown[kind & 1] = visible;
    }

    // Runs inside a report request, where the user's events would arrive.
    std::function<void()> duringReport;
    CLogTypeBase* logType = nullptr;
    CGdWorld* world = nullptr;
    float ocean = 0.0f;
    TEdSectorIsles isles, deadEnds;
    std::vector<std::string> calls;
    std::vector<std::vector<float>> colours;
    bool shown[2] = {false, false};

private:
    bool Answer(const TEdSectorIsles& fixed, TEdSectorIsles& report) {
        if (duringReport) duringReport();
        report = fixed;
        return !report.empty();
    }
};

// Team setups and map information, no game data.
class TestSetupsLogType : public CLogTypeBase {
public:
    explicit TestSetupsLogType(int32_t mapType) : CLogTypeBase(nullptr) {
        m_TeamSetups = std::make_unique<CLogTeamSetupList>();
        m_MapInfo = std::make_unique<CLogMapInfo>(16, 16);
        m_MapInfo->SetMapType(mapType);
    }
};

// Stands for the main window: report rows reach OnEntitySelected.
class TestReportParent : public QWidget {
    Q_OBJECT
public slots:
    void OnEntitySelected(unsigned int id) { selected.push_back(id); }

public:
    std::vector<unsigned int> selected;
};

// `count` cells in a row from (x, y).
inline std::vector<CMatVector2> TestIsle(float x, float y, size_t count) {
    std::vector<CMatVector2> cells;
    for (size_t i = 0; i < count; ++i) cells.emplace_back(x + float(i), y);
    return cells;
}

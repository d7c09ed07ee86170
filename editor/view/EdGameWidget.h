#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BaseRegistration.h"
#include "EdAreaSelection.h"
#include "EdMouseTool.h"
#include "EdSessionData.h"
#include "VisWidget.h"

class CEdBitGrid;
class CEdBrush;
class CEdMouseToolSelect;
class CEdStatusBarBase;
class CGdEntityPositioned;
class CQuadMesh;
class QEnterEvent;
class QMouseEvent;

// The one central 3D view of the editor: owns the sixteen mouse tools (one active), routes the view's mouse
// events to the active tool, keeps the last mouse pick, draws the active tool and the two cell overlays every
// frame, and holds the session data and the area selection. Made by NewInstance, gone with ReleaseInstance.
// GUI thread only.
class CEdGameWidget : public CVisWidget {
    Q_OBJECT
public:
    // A cell overlay: one bit per half terrain cell, drawn as small boxes near the camera.
    struct SOverlay {
        std::unique_ptr<CQuadMesh> mesh;
        std::unique_ptr<CEdBitGrid> cells;
        int visible = 0;
    };
    // One overlay cell in world units (half a terrain cell).
    static constexpr float kOverlayCell = 0.7f;
    // Overlay cells farther than this from the camera are not drawn.
    static constexpr float kOverlayRange = 150.0f;

    // The single instance; a second call reports a failed assertion and returns the existing one. Throws
    // what CVisWidget's constructor throws (no instance is left then).
    static CEdGameWidget* NewInstance(uint16_t width, uint16_t height, QWidget* parent);
    // Without an instance a failed assertion is reported.
    static void ReleaseInstance();
    static CEdGameWidget* GetInstance() { return s_Instance; }

    CEdMouseTool* GetCurrentMouseTool() const { return m_CurrentTool; }
    // Null for a kind outside 1 … 16.
    CEdMouseTool* GetMouseTool(int kind) const;
    // The selection tool (kind 1); the entity palette reads its change mode.
    CEdMouseToolSelect* GetSelectTool() const;
    // Kinds outside 1 … 16 are ignored (the current tool is never null).
    void SetMouseTool(int kind);
    void SetMouseToolValue(int kind, const CEdMouseTool::SToolValue* value);
    // Takes the tool and stores it under its GetType, replacing (and deleting) the one of that kind.
    void AddMouseTool(CEdMouseTool* tool);

    void GetMouseCell(uint16_t& x, uint16_t& y) const;
    void GetMouseWorldPosition(float& x, float& z) const;
    void GetMousePosition(float& x, float& z) const;
    const SPickResult& GetPick() const { return m_Pick; }
    // Puts the pick in place as a mouse move over that point would (tests).
    void SetPick(const SPickResult& pick) { m_Pick = pick; }

    CEdBrush* GetBrush() const { return m_Brush; }
    void SetBrush(CEdBrush* brush) { m_Brush = brush; }
    // Owns the status display from here on (the previous one is deleted).
    void SetStatusBar(CEdStatusBarBase* statusBar);
    CEdStatusBarBase* GetStatusBar() const { return m_StatusBar.get(); }
    CEdAreaSelection& GetAreaSelection() { return m_AreaSelection; }
    CEdSessionData& GetSessionData() { return m_SessionData; }
    void SetAviaticMapOutdated(bool outdated) { m_AviaticOutdated = outdated; }
    bool IsAviaticMapOutdated() const { return m_AviaticOutdated; }

    // Looks at the entity from the camera's current distance.
    void GoToEntity(const CGdEntityPositioned& entity);
    // Points in overlay cells; the camera goes to the first one. Points outside the grid are skipped.
    void ShowOverlay(int key, const std::vector<std::pair<float, float>>& points, const float colour[3]);
    void SetOverlayVisible(int key, bool visible);
    const SOverlay* GetOverlay(int key) const;

    // The overlay cells (x, y) under the frustum corners on a grid of width × height cells (row spans).
    // Renders the current view into the backdrop texture pair named after `path` (see CEdImpostorCapture) and
    // emits SigNewImpostor() at the end, also when nothing could be written (an empty path renders nothing).
    // Width and height are powers of two from 32 to 2048. File errors pass out after the signal.
    void CreateImpostor(unsigned width, unsigned height, const std::string& path);

    static std::vector<std::pair<int32_t, int32_t>> CoveredOverlayCells(const CMatVector3 (&corners)[8],
                                                                         uint32_t width, uint32_t height);

public slots:
    virtual void OnRequestMapChange();
    virtual void OnMapChanged();

signals:
    void SigMouseToolChanged(CEdMouseTool::EMouseTool tool);
    void SigEnitySelected(CGdEntityPositioned* entity);
    void SigNewImpostor();

protected:
    CEdGameWidget(uint16_t width, uint16_t height, QWidget* parent);
    ~CEdGameWidget() override;

    void OnTick() override;
    void DrawOverlay() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    void CreateMouseTools();
    void ResetOverlays();
    void DrawOverlays();
    bool HasTool() const;

    static CEdGameWidget* s_Instance;

    CEdSessionData m_SessionData;
    CEdAreaSelection m_AreaSelection;
    SPickResult m_Pick;
    std::map<int, std::unique_ptr<CEdMouseTool>> m_Tools;
    std::unique_ptr<CEdStatusBarBase> m_StatusBar;
    CEdMouseTool* m_CurrentTool = nullptr;
    CEdBrush* m_Brush = nullptr;
    std::map<int, SOverlay> m_Overlays;
    bool m_AviaticOutdated = false;
    CBaseRegistration m_Instance;  // GetInstance's answer
};

#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <utility>
#include <vector>

#include "EdMouseTool.h"
#include "EdSplineTakeView.h"

class CVisCameraTrack;
class CVisEditorCameraSpline;
class CVisNode;

// Edits the cutscene takes' camera tracks in the central view (tool 14): each take's source and target track
// show as a curve; a left click on a key sphere selects the key and puts the three-axis handle on it, a right
// drag on one of the handle's spheres moves the key along that axis, Space records the view camera into the
// current take through the sequence editor. While active the view is a cinema preview: its frame is drawn at
// 1024 × 768 and shown whole in the view (scaled down where the view is smaller), black cut bars cover the top
// and bottom of the frame while the cut-bar flag is set, and nodes are drawn without the near-camera fade.
// Owns the curves (one pair per take, in take order); takes and tracks are not owned. Reaches the view
// through CEdGameWidget::GetInstance. GUI thread only; nothing here throws.
class CEdMouseToolSplineEdit : public CEdMouseTool, public IEdSplineTakeView {
    Q_OBJECT
public:
    using SCurvePair = std::pair<CVisEditorCameraSpline*, CVisEditorCameraSpline*>;
    using STrackPair = std::pair<CVisCameraTrack*, CVisCameraTrack*>;
    static constexpr int kViewWidth = 1024;
    static constexpr int kViewHeight = 768;

    CEdMouseToolSplineEdit();
    ~CEdMouseToolSplineEdit() override;

    // Rebuilds the current pair from the tracks the view's track camera holds (the value is ignored).
    void SetValue(const SToolValue& value) override;
    // The cut bars, drawn into the frame over the whole picture (the cell overlays too). The curves are scene
    // nodes: Draw draws nothing.
    void DrawOver() override;
    // The Space key and the frame size.
    void Update() override;
    void MouseMove(QMouseEvent* event) override;
    void MousePress(QMouseEvent* event) override;
    void MouseRelease(QMouseEvent* event) override;
    // Clears the near-camera fade and draws the view's frame at 1024 × 768 while this kind is the active one.
    void OnToolChanged(EMouseTool tool) override;
    EMouseTool GetType() const override { return eSplineEdit; }

    void SetSequenceEditor(CEdSequenceEdit* editor) override;
    CEdSequenceEdit* GetSequenceEditor() const { return m_SequenceEdit; }
    // Two curves over the take's path splines in the current map's scene; the current pair stays. Without a
    // map or take nothing is added.
    void AddTake(CVisCameraTake* take) override;
    // An index outside the pairs changes nothing. Removing the current pair clears the current pair, tracks,
    // active curve and selected key; no other pair becomes current until one is selected.
    void RemoveTake(int index) override;
    void RemoveAllTakes() override;
    // An index outside the pairs keeps the current pair.
    void SelectTake(int index) override;
    // Null: nothing. The current pair follows the take's tracks and is rebuilt from them.
    void SetTake(CVisCameraTake* take) override;
    void RefreshTracks() override { SetValue(SToolValue()); }
    void SetCutBar(bool on) override;
    // Clears (hidden) or sets the shown flag of every curve: hidden curves are neither drawn nor picked.
    void SetSplinesHidden(bool hidden);

    const std::vector<SCurvePair>& GetPairs() const { return m_Pairs; }
    // Null curves until a take is selected.
    SCurvePair GetCurrentPair() const;
    STrackPair GetCurrentTracks() const { return m_CurrentTracks; }
    CVisEditorCameraSpline* GetActiveCurve() const { return m_ActiveCurve; }
    // Key index + 1; 0 without a selected key.
    int GetSelectedKey() const { return m_SelectedKey; }
    bool IsDragging() const { return m_Dragging; }
    int GetDragAxis() const { return m_DragAxis; }
    bool IsCutBarOn() const { return m_CutBar; }
    // The top and bottom bar for a view of that size.
    static std::pair<QRect, QRect> CutBars(const QSize& view);

private:
    // One of the tool's curves, else null (the node is not dereferenced).
    CVisEditorCameraSpline* FindCurve(const CVisNode* node) const;
    // The tracks the curve shows when it belongs to the current pair, else null.
    CVisCameraTrack* TrackOf(const CVisEditorCameraSpline* curve) const;
    void RebuildCurrentPair();
    void ClearCurrent();
    // The view's frame at 1024 × 768 (on) or at the view's size.
    static void ShowFrame(bool on);

    static QPoint s_LastMouse;
    static bool s_LastMouseSet;

    std::vector<SCurvePair> m_Pairs;
    int m_Current = -1;
    STrackPair m_CurrentTracks{nullptr, nullptr};
    CVisEditorCameraSpline* m_ActiveCurve = nullptr;
    int m_SelectedKey = 0;
    bool m_Dragging = false;
    bool m_RightDown = false;
    int m_DragAxis = 0;
    bool m_SpaceLatch = false;
    bool m_CutBar = true;
    CEdSequenceEdit* m_SequenceEdit = nullptr;
};

/*
 * Keeps a pair of scene curves per take and lets the mouse move the keys of the current pair. A
 * left press on a key sphere sets the active curve and key, a right press on its handle sets the
 * axis, and MouseMove writes the new position into the camera track and rebuilds the curve from
 * it. The pair index and the current tracks are separate state: SelectTake changes the index,
 * SetTake and SetValue the tracks, so a take has to be selected before its tracks are set.
 */
#include "EdMouseToolSplineEdit.h"

#include <QMouseEvent>
#include <cstdlib>

#include "BaseRegistration.h"
#include "DspBaseMain.h"
#include "DspDevice.h"
#include "DspView.h"
#include "EdCameraManager.h"
#include "EdGameWidget.h"
#include "EdSequenceEdit.h"
#include "VisCameraTake.h"
#include "VisCameraTrack.h"
#include "VisEditorCameraSpline.h"
#include "VisMain.h"
#include "VisNode.h"
#include "VisTrackCameraController.h"

QPoint CEdMouseToolSplineEdit::s_LastMouse;
bool CEdMouseToolSplineEdit::s_LastMouseSet = false;

namespace {

void RebuildFrom(CVisEditorCameraSpline* curve, const CVisCameraTrack* track) {
    curve->Rebuild(track->GetScriptTag(), track->GetRelativeRotation());
}

}  // namespace

CEdMouseToolSplineEdit::CEdMouseToolSplineEdit() = default;

CEdMouseToolSplineEdit::~CEdMouseToolSplineEdit() {
    RemoveAllTakes();
}

CEdMouseToolSplineEdit::SCurvePair CEdMouseToolSplineEdit::GetCurrentPair() const {
    return m_Current >= 0 ? m_Pairs[std::size_t(m_Current)] : SCurvePair{nullptr, nullptr};
}

// Only forgets the current pair and the key selection; the curves stay in m_Pairs and in the
// scene.
void CEdMouseToolSplineEdit::ClearCurrent() {
    m_Current = -1;
    m_CurrentTracks = {nullptr, nullptr};
    m_ActiveCurve = nullptr;
    m_SelectedKey = 0;
    m_Dragging = false;
    m_DragAxis = 0;
}

void CEdMouseToolSplineEdit::SetSequenceEditor(CEdSequenceEdit* editor) {
    m_SequenceEdit = editor;
    if (editor) BaseNoteRegistration("CEdMouseToolSplineEdit::SetSequenceEditor");
}

// The new pair goes to the end, and RemoveTake and SelectTake address pairs by position, so takes
// must be added in the order the caller counts them.
void CEdMouseToolSplineEdit::AddTake(CVisCameraTake* take) {
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    CVisMain* vis = view ? view->GetVisMain() : nullptr;
    if (!take || !vis) return;
    CVisCameraTrack* source = take->GetSourceTrack();
    CVisCameraTrack* target = take->GetTargetTrack();
    auto* sourceCurve = new CVisEditorCameraSpline(vis->GetScene(), &source->GetPathSpline());
    auto* targetCurve = new CVisEditorCameraSpline(vis->GetScene(), &target->GetPathSpline());
    RebuildFrom(sourceCurve, source);
    RebuildFrom(targetCurve, target);
    m_Pairs.emplace_back(sourceCurve, targetCurve);
}

void CEdMouseToolSplineEdit::RemoveTake(int index) {
    if (index < 0 || index >= int(m_Pairs.size())) return;
    // Copied because erase drops the vector's element, while the curves are still needed for the
    // comparison and the deletes below.
    const SCurvePair pair = m_Pairs[std::size_t(index)];
    if (index == m_Current) {
        ClearCurrent();
    } else if (m_ActiveCurve == pair.first || m_ActiveCurve == pair.second) {
        // The active curve can belong to a pair that is not current, since a left click accepts
        // key spheres of every pair. It must be forgotten before its curve is deleted.
        m_ActiveCurve = nullptr;
        m_SelectedKey = 0;
        m_Dragging = false;
        m_DragAxis = 0;
    }
    // Keeps the index on the same pair: with pair 3 current, removing pair 1 makes it pair 2.
    // After ClearCurrent the index is -1 and the test fails.
    if (m_Current > index) --m_Current;
    m_Pairs.erase(m_Pairs.begin() + index);
    delete pair.first;
    delete pair.second;
}

void CEdMouseToolSplineEdit::RemoveAllTakes() {
    // Comes first so that neither the index nor the active curve refers to a deleted curve.
    ClearCurrent();
    for (const SCurvePair& pair : m_Pairs) {
        delete pair.first;
        delete pair.second;
    }
    m_Pairs.clear();
}

void CEdMouseToolSplineEdit::SelectTake(int index) {
    if (index >= 0 && index < int(m_Pairs.size())) m_Current = index;
}

// Points the selected pair's curves at this take's path splines before rebuilding them. If either
// track is null, RebuildCurrentPair leaves both curves as they are.
void CEdMouseToolSplineEdit::SetTake(CVisCameraTake* take) {
    if (!take) return;
    m_CurrentTracks = {take->GetSourceTrack(), take->GetTargetTrack()};
    const SCurvePair pair = GetCurrentPair();
    if (pair.first && m_CurrentTracks.first) pair.first->SetSpline(&m_CurrentTracks.first->GetPathSpline());
    if (pair.second && m_CurrentTracks.second) pair.second->SetSpline(&m_CurrentTracks.second->GetPathSpline());
    RebuildCurrentPair();
}

void CEdMouseToolSplineEdit::SetValue(const SToolValue& /*value*/) {
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    CEdCameraManager* cameras = view ? view->GetCameraManager() : nullptr;
    CVisTrackCameraController* track = cameras ? cameras->GetTrackController() : nullptr;
    // Without a view, camera manager or track controller both tracks become null; the curves then
    // keep their shape, and MouseMove finds no track to change.
    m_CurrentTracks = track ? STrackPair{track->GetSourceTrack(), track->GetTargetTrack()} : STrackPair{};
    RebuildCurrentPair();
}

void CEdMouseToolSplineEdit::RebuildCurrentPair() {
    const SCurvePair pair = GetCurrentPair();
    if (!pair.first || !pair.second || !m_CurrentTracks.first || !m_CurrentTracks.second) return;
    // Rebuild re-files each curve's box in the scene's spatial index.
    RebuildFrom(pair.first, m_CurrentTracks.first);
    RebuildFrom(pair.second, m_CurrentTracks.second);
}

void CEdMouseToolSplineEdit::SetCutBar(bool on) {
    m_CutBar = on;
}

// Reaches only the curves that exist now; a take added later is not touched by an earlier call.
void CEdMouseToolSplineEdit::SetSplinesHidden(bool hidden) {
    for (const SCurvePair& pair : m_Pairs) {
        pair.first->SetVisible(!hidden);
        pair.second->SetVisible(!hidden);
    }
}

CVisEditorCameraSpline* CEdMouseToolSplineEdit::FindCurve(const CVisNode* node) const {
    for (const SCurvePair& pair : m_Pairs) {
        // The cast turns the curve into its CVisNode base address, so the comparison is between
        // pointers of the same type.
        if (static_cast<const CVisNode*>(pair.first) == node) return pair.first;
        if (static_cast<const CVisNode*>(pair.second) == node) return pair.second;
    }
    return nullptr;
}

// A curve of another pair yields null, which makes MouseMove return before it changes anything: a
// key of any take can be selected, but only keys of the current one can be dragged.
CVisCameraTrack* CEdMouseToolSplineEdit::TrackOf(const CVisEditorCameraSpline* curve) const {
    const SCurvePair pair = GetCurrentPair();
    if (!curve) return nullptr;
    if (curve == pair.first) return m_CurrentTracks.first;
    if (curve == pair.second) return m_CurrentTracks.second;
    return nullptr;
}

void CEdMouseToolSplineEdit::MousePress(QMouseEvent* event) {
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    if (event->button() == Qt::LeftButton) {
        if (m_ActiveCurve) m_ActiveCurve->HideHandle();
        const auto picked = view ? view->GetPickedNodes() : std::vector<std::pair<float, CVisNode*>>{};
        if (picked.empty()) {
            m_Dragging = false;
            m_SelectedKey = 0;
            m_ActiveCurve = nullptr;
            return;
        }
        for (const auto& [distance, node] : picked) {
            // Matched by address: the pick may still name curves of a take removed since.
            CVisEditorCameraSpline* curve = FindCurve(node);
            if (!curve) continue;
            if (curve->GetPickedPart() == CVisEditorCameraSpline::PartKeySphere) {
                m_Dragging = false;
                // Stored one higher than the sphere's index so that 0 can mean no key: sphere 0
                // becomes key 1, and MouseMove subtracts the one again.
                m_SelectedKey = curve->GetPickedIndex() + 1;
                curve->ShowHandleAtKeySphere(curve->GetPickedIndex());
                m_ActiveCurve = curve;
                return;
            }
            curve->HideHandle();
        }
    } else if (event->button() == Qt::RightButton) {
        m_RightDown = true;
        const int part = m_ActiveCurve ? m_ActiveCurve->GetPickedPart() : 0;
        // The range test needs the three handle parts to have consecutive values in X, Y, Z order.
        // The part itself is stored as the axis, and MouseMove switches on the same constants.
        if (part >= CVisEditorCameraSpline::PartHandleX && part <= CVisEditorCameraSpline::PartHandleZ) {
            m_DragAxis = part;
            m_Dragging = true;
        }
    }
}

void CEdMouseToolSplineEdit::MouseMove(QMouseEvent* event) {
    const QPoint now = event->position().toPoint();
    // The first move ever seen only sets the start point, giving a distance of zero. Later the
    // point is updated on each move, dragging or not, so a drag never starts with a jump from an
    // old position.
    if (!s_LastMouseSet) {
        s_LastMouse = now;
        s_LastMouseSet = true;
    }
    const QPoint last = s_LastMouse;
    s_LastMouse = now;
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    if (!m_Dragging || !m_RightDown || m_SelectedKey == 0 || !m_ActiveCurve || !view) return;
    const int index = m_SelectedKey - 1;
    const CMatVector3* at = m_ActiveCurve->GetKeySpherePosition(index);
    if (!at) return;
    CMatVector3 key = *at;
    const int dx = last.x() - now.x(), dy = last.y() - now.y();
    // The larger of the two distances drives the key, and moving left or up counts as positive.
    // From (100, 50) to (90, 53) dx is 10 and dy is -3, so d is 10; at a view speed of 2 the key
    // moves by 0.2.
    const int d = std::abs(dx) >= std::abs(dy) ? dx : dy;
    const float step = float(d) * view->GetSpeed() * 0.01f;
    switch (m_DragAxis) {
        case CVisEditorCameraSpline::PartHandleX: key.x += step; break;
        case CVisEditorCameraSpline::PartHandleY: key.y += step; break;
        case CVisEditorCameraSpline::PartHandleZ: key.z += step; break;
        default: return;
    }
    CVisCameraTrack* track = TrackOf(m_ActiveCurve);
    if (!track) return;
    // The track takes the new position first, because the curve is then rebuilt from the track.
    track->SetKeyPosition(index, key, true);
    m_ActiveCurve->ShowHandleAt(key);
    RebuildFrom(m_ActiveCurve, track);
}

// Releasing any button ends the drag, but only the right one clears m_RightDown. Dragging again
// takes a new right press on a handle sphere.
void CEdMouseToolSplineEdit::MouseRelease(QMouseEvent* event) {
    m_Dragging = false;
    m_DragAxis = 0;
    if (event->button() == Qt::RightButton) m_RightDown = false;
}

// For a frame of 1024 × 768 the top bar is 100 rows high and the bottom one starts at row 768 -
// 150 = 618.
std::pair<QRect, QRect> CEdMouseToolSplineEdit::CutBars(const QSize& view) {
    const int w = view.width(), h = view.height();
    return {QRect(0, 0, w, h * 100 / 768), QRect(0, h - 150 * (h / 768), w, h)};
}

void CEdMouseToolSplineEdit::DrawOver() {
    // Into the frame, not as widgets over the view: only native windows can cover the GL window, and one native
    // child makes the view and its siblings native, which leaves the GL window under a grey view for good.
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    const CDspView* frame = view ? view->GetView() : nullptr;
    const CDspBaseMain* display = DspGetDisplay();
    gpu::IDspDevice* device = display ? display->GetDevice() : nullptr;
    if (!m_CutBar || !frame || !device) return;
    const auto [top, bottom] =
        CutBars(QSize(static_cast<int>(frame->GetTargetWidth()), static_cast<int>(frame->GetTargetHeight())));
    std::vector<gpu::Rect> rects;
    // QRect::right() is left + width - 1, so the far edges are computed from the size instead: a
    // top bar of 1024 × 100 ends at 1024 and 100.
    for (const QRect& bar : {top, bottom})
        rects.push_back(gpu::Rect{bar.left(), bar.top(), bar.left() + bar.width(), bar.top() + bar.height()});
    device->Clear(rects, gpu::kClearTarget, 0xFF000000u, 1.0f, 0);
}

void CEdMouseToolSplineEdit::ShowFrame(bool on) {
    // The view keeps the size the window gives it (no dock moves for the preview): the frame stands in it whole.
    if (CEdGameWidget* view = CEdGameWidget::GetInstance())
        view->SetFrameSize(on ? QSize(kViewWidth, kViewHeight) : QSize());
}

void CEdMouseToolSplineEdit::Update() {
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    if (!view) return;
    if (view->IsKeyPressed(Qt::Key_Space) == 1) {
        // The latch records one key per press, however long Space is held. SetValue then fetches
        // the tracks again so that the curves show the recorded key.
        if (!m_SpaceLatch) {
            if (m_SequenceEdit) m_SequenceEdit->RecordKeyFromCamera();
            SetValue(SToolValue());
            m_SpaceLatch = true;
        }
    } else {
        m_SpaceLatch = false;
    }
    ShowFrame(true);
}

void CEdMouseToolSplineEdit::OnToolChanged(EMouseTool tool) {
    // The fade switch is static and so shared by all nodes. This has to run on leaving the tool as
    // well as on entering it, or the fade and the frame size would stay in preview state.
    CVisNode::SetNearFadeEnabled(tool != eSplineEdit);
    ShowFrame(tool == eSplineEdit);
}

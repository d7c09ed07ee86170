// The sequence editor's keys, take settings and playback.
#include "EdSequenceEdit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <cmath>
#include <memory>

#include "EdCameraManager.h"
#include "EdPrompt.h"
#include "EdSequenceView.h"
#include "EdSplineTakeView.h"
#include "GeoRay.h"
#include "TMLTimeline.h"
#include "TMLTimelineKey.h"
#include "TMLTimelineWidget.h"
#include "VisCameraController.h"
#include "VisCameraTake.h"
#include "VisTrackCameraController.h"

namespace {

// Used by OnResetFOV alone; new and edited keys take the field of view that the camera has at that
// moment.
constexpr float kResetFieldOfView = 0.8f;
// How far in front of the camera a target key is placed, measured along the view direction.
constexpr float kTargetDistance = 3.0f;

// Six significant digits hide the float's rounding noise: 0.1f widened to double is about
// 0.1000000015 and still shows as 0.1.
QString KeysNumber(float value) {
    return QString::number(double(value), 'g', 6);
}

}  // namespace

// Touches the timeline row only, not the camera tracks, so callers add the track key themselves.
// The row takes ownership of the key; a layer that does not exist is skipped.
void CEdSequenceEdit::AddTimelineKey(int layer, int frame, float time) {
    if (CTMLTimelineLayer* row = m_pTimelineWidget->GetTimeline()->GetLayer(layer))
        row->AddKey(std::make_unique<CTMLTimelineValueKey>(frame, time));
}

void CEdSequenceEdit::ShowTakeLength(float length) {
    m_pTakeTimeLength->setEnabled(true);
    m_pTakeTimeLength->setText(KeysNumber(length));
}

// Builds both rows again from the source track alone. Source and target keys come in pairs with
// the same time, so one source key puts a key on row 0 and on row 1. The length field stays empty
// and disabled unless the track has keys.
void CEdSequenceEdit::RefreshTimeline() {
    RemoveAllTimelineKeys();
    m_pTakeTimeLength->setEnabled(false);
    m_pTakeTimeLength->setText(QString());
    if (CVisCameraTrack* source = SourceTrack()) {
        const std::vector<CVisCameraTrack::SKeyFrame> keys = source->GetKeyFrames();
        if (!keys.empty()) ShowTakeLength(source->GetDuration());
        for (const CVisCameraTrack::SKeyFrame& key : keys) {
            // The cast cuts off decimals, so adding 0.5 rounds to the nearest frame: at 10 keys
            // per second, 0.26 s gives 2.6 + 0.5 = 3.1, frame 3.
            const int frame = static_cast<int>(float(KeysPerSecond()) * key.time + 0.5f);
            AddTimelineKey(0, frame, key.time);
            AddTimelineKey(1, frame, key.time);
        }
    }
    ClearKeyFields();
}

void CEdSequenceEdit::ClearKeyFields() {
    m_pGroupKeyframe->setEnabled(false);
    for (QLineEdit* edit : {m_pValueX, m_pValueY, m_pValueZ, m_pFoV}) edit->setText(QString());
}

// Finds what the camera looks at by following the ray through the centre pixel of the view. From
// position (0, 0, 0) with ray direction (0, 2, 0), the length is 2, the unit direction (0, 1, 0)
// and the result (0, 3, 0). Without a camera manager the target falls on the position itself.
CMatVector3 CEdSequenceEdit::GetTargetPoint(const CMatVector3& position) const {
    const CEdCameraManager* cameras = CameraManager();
    if (!cameras) return position;
    const IEdSequenceView& view = IEdSequenceView::Get();
    CMatVector3 direction = cameras->GetScreenRay(view.GetWidth() / 2, view.GetHeight() / 2).direction;
    const float length =
        std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // A direction of almost no length stays unscaled, because dividing by it would give huge or
    // infinite coordinates.
    if (length > 1.1920929e-7f) direction = direction * (1.0f / length);
    return position + direction * kTargetDistance;
}

// Runs for a key added in one timeline row, but always adds a pair: the current camera position
// goes to the source track, the point in front of it to the target track, and the other row gets a
// key at the same frame.
void CEdSequenceEdit::OnKeyAdded(int layer, int frame) {
    CVisTrackCameraController* camera = TrackCamera();
    CEdCameraManager* cameras = CameraManager();
    CVisCameraTrack* source = SourceTrack();
    CVisCameraTrack* target = TargetTrack();
    if (!camera || camera->GetTakeCount() == 0 || !source || !target) return;
    const CMatVector3 position = cameras->GetCurrentController()->GetPosition();
    const float fieldOfView = cameras->GetFieldOfView();
    source->AddKeyFrame(position, fieldOfView, 0.0f);
    target->AddKeyFrame(GetTargetPoint(position), fieldOfView, 0.0f);
    // The reverse of the frame calculation in RefreshTimeline: frame 15 at 10 keys per second is
    // 1.5 s. Both sides are converted to float, since an integer division would give 1.
    const float time = float(frame) / float(KeysPerSecond());
    AddTimelineKey(layer, frame, time);
    // Picks the other row of the pair: a key on row 0 is repeated on row 1, and one on row 1 on
    // row 0.
    AddTimelineKey(layer != 0 ? layer - 1 : 1, frame, time);
    // The new track keys are the last ones, also when a row lost keys to double clicks before.
    source->SetKeyTime(source->GetKeyFrameCount() - 1, time);
    target->SetKeyTime(target->GetKeyFrameCount() - 1, time);
    RefreshSplines();
    ShowTakeLength(time);
}

// Shows the selected key's values and remembers its index for the later edits. Row 0 reads the
// source track, other rows the target track; the timeline key's own index tells which track key
// belongs to it.
void CEdSequenceEdit::OnSelectionChanged(int layer, int frame, b32 hasKey) {
    if (!hasKey) {
        ClearKeyFields();
        return;
    }
    m_pGroupKeyframe->setEnabled(true);
    CTMLTimelineLayer* row = m_pTimelineWidget->GetTimeline()->GetLayer(layer);
    CTMLTimelineKey* key = row ? row->FindKey(frame) : nullptr;
    CVisTrackCameraController* camera = TrackCamera();
    CVisCameraTake* take = camera ? camera->GetCurrentTake() : nullptr;
    CVisCameraTrack* track = take ? (layer == 0 ? take->GetSourceTrack() : take->GetTargetTrack()) : nullptr;
    const std::vector<CVisCameraTrack::SKeyFrame> keys =
        track ? track->GetKeyFrames() : std::vector<CVisCameraTrack::SKeyFrame>();
    // A timeline key without a matching track key counts as no selection. The index of -1 makes
    // OnEditModeChanged leave the camera in place and RecordKeyFromCamera append instead of
    // overwrite.
    if (!key || key->GetIndex() < 0 || key->GetIndex() >= static_cast<int>(keys.size())) {
        m_pGroupKeyframe->setEnabled(false);
        m_iSelectedKey = -1;
        return;
    }
    m_iSelectedKey = key->GetIndex();
    const CVisCameraTrack::SKeyFrame& selected = keys[size_t(m_iSelectedKey)];
    m_pValueX->setText(KeysNumber(selected.position.x));
    m_pValueY->setText(KeysNumber(selected.position.y));
    m_pValueZ->setText(KeysNumber(selected.position.z));
    m_pFoV->setText(KeysNumber(selected.fieldOfView));
    // The argument is ignored there. The edit button's state decides whether selecting a key also
    // moves the debug camera to it.
    OnEditModeChanged(true);
}

// Writes all four fields to the selected key, in the track of the current row only; its partner in
// the other track stays as it is. Text that is not a number is read as 0.
void CEdSequenceEdit::OnKeyValueChanged() {
    CVisCameraTrack* track = m_pTimelineWidget->GetCurrentLayer() != 0 ? TargetTrack() : SourceTrack();
    if (!track) return;
    const CMatVector3 position(m_pValueX->text().toFloat(), m_pValueY->text().toFloat(),
                               m_pValueZ->text().toFloat());
    track->SetKeyPosition(m_iSelectedKey, position, false);
    track->SetKeyFieldOfView(m_iSelectedKey, m_pFoV->text().toFloat());
    RefreshSplines();
}

void CEdSequenceEdit::OnEditModeChanged(bool) {
    if (!m_pBtnCameraEdit->isChecked()) return;
    CEdCameraManager* cameras = CameraManager();
    if (!cameras) return;
    // Has to come before GetCurrentController below, so that the key's position goes to the debug
    // camera and not to the one that was active.
    cameras->SelectCamera(CEdCameraManager::CAMERA_DEBUG);
    CVisCameraTrack* source = SourceTrack();
    CVisCameraTrack* target = TargetTrack();
    // Without a selected key there is no place to go to: only the camera changes.
    if (!source || !target || m_iSelectedKey < 0 || m_iSelectedKey >= source->GetKeyFrameCount()) return;
    const std::vector<CVisCameraTrack::SKeyFrame> keys = source->GetKeyFrames();
    CVisCameraController* view = cameras->GetCurrentController();
    view->SetPosition(source->GetKeyPosition(m_iSelectedKey));
    cameras->SetFieldOfView(keys[size_t(m_iSelectedKey)].fieldOfView);
    cameras->GoTo(target->GetKeyPosition(m_iSelectedKey), 0.0f);
}

// With edit mode on and a key selected, the camera overwrites that key in both tracks; otherwise
// it adds a new pair. The splines are refreshed here for both cases, as AppendKeyFromCamera does
// not do it.
void CEdSequenceEdit::RecordKeyFromCamera() {
    CVisTrackCameraController* camera = TrackCamera();
    CVisCameraTrack* source = SourceTrack();
    CVisCameraTrack* target = TargetTrack();
    if (!camera || camera->GetTakeCount() == 0 || !source || !target) return;
    if (m_pBtnCameraEdit->isChecked() && m_iSelectedKey >= 0) {
        CEdCameraManager* cameras = CameraManager();
        const CMatVector3 position = cameras->GetCurrentController()->GetPosition();
        source->SetKeyPosition(m_iSelectedKey, position, true);
        source->SetKeyFieldOfView(m_iSelectedKey, cameras->GetFieldOfView());
        target->SetKeyPosition(m_iSelectedKey, GetTargetPoint(position), true);
    } else {
        AppendKeyFromCamera();
    }
    RefreshSplines();
}

void CEdSequenceEdit::AppendKeyFromCamera() {
    CEdCameraManager* cameras = CameraManager();
    CVisCameraTrack* source = SourceTrack();
    CVisCameraTrack* target = TargetTrack();
    if (!cameras || !source || !target) return;
    // Read before the new key is added, so it is that key's index afterwards: with 4 keys present,
    // the new one is number 4 counting from 0.
    const int count = target->GetKeyFrameCount();
    const CMatVector3 position = cameras->GetCurrentController()->GetPosition();
    const float fieldOfView = cameras->GetFieldOfView();
    source->AddKeyFrame(position, fieldOfView, 0.0f);
    target->AddKeyFrame(GetTargetPoint(position), fieldOfView, 0.0f);
    // The source track's duration after the add serves as the new pair's time. The target key is
    // set to the same value, which keeps both tracks and both timeline rows in step.
    const float length = source->GetDuration();
    if (length != 0.0f) target->SetKeyTime(count, length);
    const int frame = static_cast<int>(float(KeysPerSecond()) * length + 0.5f);
    AddTimelineKey(0, frame, length);
    AddTimelineKey(1, frame, length);
    ShowTakeLength(length);
}

// Stretches the take to the typed length. The target track scales by new over old duration, so 6
// typed for a 4 s take gives a factor of 1.5; the source track gets its factor from the path
// length. Input that is no number, infinite or not above 0 changes nothing, and RefreshTimeline
// puts the current length back.
void CEdSequenceEdit::OnTakeTimeLengthChanged() {
    const float length = m_pTakeTimeLength->text().toFloat();
    CVisCameraTrack* source = SourceTrack();
    CVisCameraTrack* target = TargetTrack();
    if (length > 0.0f && std::isfinite(length) && source && target) {
        // Taken before the source keys are retimed, because the target's factor needs the old
        // duration.
        const float duration = source->GetDuration();
        const float pathLength = source->GetPathSpline().GetTotal();
        // A take with one key, or keys on one point, has nothing to stretch: dividing would write infinite
        // or undefined times into the saved takes.
        if (pathLength > 0.0f) source->RetimeKeys(length / pathLength, true);
        if (duration > 0.0f) target->RetimeKeys(length / duration, false);
    }
    RefreshTimeline();
}

void CEdSequenceEdit::OnViewSettingsPressed() {
    CTMLTimeline* timeline = m_pTimelineWidget->GetTimeline();
    CEdTimelineViewSettingsBase dialog(nullptr);
    dialog.m_pTimelineStep->setText(KeysNumber(timeline->GetLabelStep()));
    dialog.m_pKeysPerSec->setText(QString::number(timeline->GetKeysPerSecond()));
    if (CEdPrompt::Exec(dialog) != QDialog::Accepted) return;
    timeline->SetLabelStep(dialog.m_pTimelineStep->text().toFloat());
    // Fewer than one key per second (or no number) keeps the rate the keys were placed with.
    const int keysPerSecond = dialog.m_pKeysPerSec->text().toInt();
    if (keysPerSecond >= 1) timeline->SetKeysPerSecond(keysPerSecond);
    m_pTimelineWidget->Rebuild();
    // Frame numbers depend on the rate, so the keys are placed anew: one at 1.5 s moves from frame
    // 15 to frame 30 when the rate goes from 10 to 20.
    RefreshTimeline();
}

// Switches to the debug camera just to set its field of view, then returns to the camera kind that
// was active before.
void CEdSequenceEdit::OnResetFOV() {
    CEdCameraManager* cameras = CameraManager();
    if (!cameras) return;
    const int kind = cameras->GetCurrentKind();
    cameras->SelectCamera(CEdCameraManager::CAMERA_DEBUG);
    cameras->SetFieldOfView(kResetFieldOfView);
    cameras->SelectCamera(kind);
}

void CEdSequenceEdit::OnToggleCutBar(bool on) {
    SplineTool().SetCutBar(on);
}

// Plays the take selected in the list, looked up by name. The track camera becomes the view only
// after the take has started; a take without source keys gives a message and leaves the view
// alone.
void CEdSequenceEdit::OnPlay() {
    CVisTrackCameraController* camera = TrackCamera();
    const QTreeWidgetItem* item = m_pListTakes->currentItem();
    if (!camera || !item) return;
    const std::string name = TakeOf(*item);
    const CVisCameraTake* take = camera->FindTake(name);
    if (!take) return;
    if (take->GetSourceTrack()->GetKeyFrameCount() < 1) {
        CEdPrompt::Information(this, QStringLiteral("Error"),
                               QStringLiteral("This track has no keys set. Can't play."));
        return;
    }
    camera->PlayTake(name);
    SelectCamera(CEdCameraManager::CAMERA_TRACK);
}

void CEdSequenceEdit::OnPlayLoop() {
    CVisTrackCameraController* camera = TrackCamera();
    if (!camera || !m_pListTakes->currentItem()) return;
    // Checks the takes before any playback starts, so a single one without keys stops the whole
    // run.
    for (const auto& [name, take] : camera->GetTakes()) {
        if (take->GetSourceTrack()->GetKeyFrameCount() < 1) {
            CEdPrompt::Information(
                this, QStringLiteral("Error"),
                QStringLiteral("At least one take does not have keys set.\nCan't play all takes."));
            return;
        }
    }
    camera->PlayAllTakes();
    SelectCamera(CEdCameraManager::CAMERA_TRACK);
}

void CEdSequenceEdit::OnPause() {
    if (CVisTrackCameraController* camera = TrackCamera()) camera->Pause();
}

// Returns to the free camera even when there is no track camera to reset.
void CEdSequenceEdit::OnStop() {
    if (CVisTrackCameraController* camera = TrackCamera()) camera->ResetTrack();
    SelectCamera(CEdCameraManager::CAMERA_FREE);
}

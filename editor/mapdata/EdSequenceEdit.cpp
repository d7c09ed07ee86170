/*
 * Edits the camera takes of a map: each take has a source and a target track, shown as the two
 * rows of a timeline. The track camera controller holds the takes, the list holds their names and
 * order numbers, and the spline tool knows them by position, so adding, removing and clearing must
 * touch all three. The panel itself keeps just a plain pointer, m_pCurrentTake, which has to be
 * dropped whenever its take goes. Timeline reports come in through a receiver object, and takes
 * are loaded from and saved to ".tak" files belonging to the map.
 */
#include "EdSequenceEdit.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <vector>

#include "BaseStreamException.h"
#include "DbgLogger.h"
#include "EdCameraManager.h"
#include "EdFileName.h"
#include "EdPrompt.h"
#include "EdSequenceView.h"
#include "EdSplineTakeView.h"
#include "EdText.h"
#include "EdTimeLayerParameterWidgetBase.h"
#include "FsDirectoryListing.h"
#include "FsFileSystem.h"
#include "FsPath.h"
#include "TMLTimeline.h"
#include "TMLTimelineKey.h"
#include "TMLTimelineObserver.h"
#include "TMLTimelineWidget.h"
#include "VisCameraTake.h"
#include "VisTrackCameraController.h"

namespace {

constexpr int kColumnWidth = 25;
// Frames and seconds convert by this rate: the 20 seconds below span 200 frames.
constexpr int kKeysPerSecond = 10;
constexpr float kLabelStep = 0.2f;
constexpr float kLengthSeconds = 20.0f;
// Bits of the answer of GetFileAccess. The saves skip a file when the first is set without the
// second: 1 is skipped, while 5 (present and writable) and 0 (not there yet) are written.
constexpr int kSequenceFileExists = 1;
constexpr int kSequenceFileWritable = 4;

void LogTakes(const std::string& message) {
    CDbgLogger::GetInstance().Log(CDbgLogger::LEVEL_WARN, "EDITOR", message);
}

// Zero padding keeps text order equal to number order up to 999. The column is read back with
// toInt, so "007" gives 7.
QString OrderText(int order) {
    return QString::asprintf("%03d", order);
}

}  // namespace

// The panel is a QWidget already; the timeline's observer is a QObject of its own that hands every report on.
class CEdSequenceEdit::CTimelineReceiver : public CTMLTimelineObserver {
public:
    explicit CTimelineReceiver(CEdSequenceEdit& panel) : m_Panel(panel) {}

    // The two Default methods let the panel run the observer's own handling. The qualified call
    // matters: a virtual one would land in the override below, which calls the panel, which would
    // call back here without end.
    void DefaultKeyRemoved(int layer, int frame) { CTMLTimelineObserver::OnKeyRemoved(layer, frame); }
    void DefaultKeyMoved(int layer, int oldFrame, int newFrame) {
        CTMLTimelineObserver::OnKeyMoved(layer, oldFrame, newFrame);
    }

protected:
    void OnSelectionChanged(int layer, int frame, b32 hasKey) override {
        m_Panel.OnSelectionChanged(layer, frame, hasKey);
    }
    void OnKeyAdded(int layer, int frame) override { m_Panel.OnKeyAdded(layer, frame); }
    void OnKeyRemoved(int layer, int frame) override { m_Panel.OnKeyRemoved(layer, frame); }
    void OnKeyMoved(int layer, int oldFrame, int newFrame) override {
        m_Panel.OnKeyMoved(layer, oldFrame, newFrame);
    }
    void OnPlay() override { m_Panel.OnPlay(); }
    void OnPlayLoop() override { m_Panel.OnPlayLoop(); }
    void OnPause() override { m_Panel.OnPause(); }
    void OnStop() override { m_Panel.OnStop(); }
    void OnPlaybackSpeedChanged() override {}

private:
    CEdSequenceEdit& m_Panel;
};

CEdSequenceEdit::CEdSequenceEdit(QWidget* parent) : CEdSequenceEditBase(parent, "CEdSequenceEdit") {
    m_pTimelineWidget = new CTMLTimelineWidget(m_pFrameTimeLine);
    if (QLayout* layout = m_pTimelineWidget->m_pLayoutWidget->layout())
        layout->setContentsMargins(0, 0, 0, 0);
    m_pFrameTimeLine->installEventFilter(this);
    // Sets the first size only; eventFilter follows later changes of the frame.
    m_pTimelineWidget->setFixedSize(m_pFrameTimeLine->size());
    m_pReceiver = std::make_unique<CTimelineReceiver>(*this);
    m_pTimelineWidget->Connect(m_pReceiver.get());

    CTMLTimeline* timeline = m_pTimelineWidget->GetTimeline();
    // The order is fixed: row 0 stands for the source track and the other row for the target
    // track, as OnKeyMoved assumes.
    timeline->AddLayer(QStringLiteral("Camera"));
    timeline->AddLayer(QStringLiteral("Target"));

    for (QLineEdit* edit : {m_pValueX, m_pValueY, m_pValueZ}) {
        auto* validator = new QDoubleValidator(0.0, 1000.0, 3, edit);
        edit->setValidator(validator);
    }

    m_pTimelineWidget->SetColumnWidth(kColumnWidth);
    timeline->SetKeysPerSecond(kKeysPerSecond);
    timeline->SetLabelStep(kLabelStep);
    timeline->SetLength(kLengthSeconds);

    m_pTakeTimeLength->setEnabled(false);

    // The clean-up asks for the spline view again when it runs instead of keeping a pointer, so a
    // view that has gone by then is simply passed over.
    m_SplineToolEntry.Hold([] {
        if (IEdSplineTakeView* view = IEdSequenceView::Get().GetSplineTakeView())
            view->SetSequenceEditor(nullptr);
    });
    SplineTool().SetSequenceEditor(this);

    QWidget* frame = m_pTimelineWidget->m_pFrameLayout;
    m_pSourceStrip = new CEdTimeLayerParameterWidgetBase(frame, "m_pSourceStrip");
    m_pTargetStrip = new CEdTimeLayerParameterWidgetBase(frame, "m_pTargetStrip");
    auto* stripLayout = qobject_cast<QBoxLayout*>(frame->layout());
    for (CEdTimeLayerParameterWidgetBase* strip : {m_pSourceStrip, m_pTargetStrip}) {
        // The tag field's loss of focus is seen through eventFilter, which then applies the tag.
        strip->m_pScriptTag->installEventFilter(this);
        strip->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        if (stripLayout) stripLayout->addWidget(strip);
        // Return applies the tag as leaving the field does.
        connect(strip->m_pScriptTag, &QLineEdit::returnPressed, this,
                [this, strip] { ApplyScriptTag(strip); });
        // Only the user's clicks (mouse or keyboard) change the track; selecting a take sets the box quietly.
        connect(strip->m_pRotation, &QCheckBox::clicked, this, [this, strip](bool on) {
            CVisCameraTrack* track = strip == m_pSourceStrip ? SourceTrack() : TargetTrack();
            if (track) track->SetRelativeRotation(on ? 1 : 0);
        });
    }
    m_pTimelineWidget->m_pLayerParamFrame->setMinimumWidth(m_pSourceStrip->width() - 10);

    // Only a choice by the user is reported, so SelectTakeItem can set the box without changing
    // the take's track.
    connect(m_pSourceStrip->m_pComboTrackType, qOverload<int>(&QComboBox::activated), this,
            &CEdSequenceEdit::OnSourceTrackTypeChanged);
    connect(m_pTargetStrip->m_pComboTrackType, qOverload<int>(&QComboBox::activated), this,
            &CEdSequenceEdit::OnTargetTrackTypeChanged);
    m_pTimelineWidget->Rebuild();
}

// The spline tool lets go of the panel first. The receiver is then disconnected and the timeline
// deleted by hand while the receiver still exists; left to its parent frame, the timeline would
// outlive the receiver, which goes with the panel's members.
CEdSequenceEdit::~CEdSequenceEdit() {
    m_SplineToolEntry.Undo();
    m_pTimelineWidget->Disconnect(m_pReceiver.get());
    delete m_pTimelineWidget;
    m_pTimelineWidget = nullptr;
}

void CEdSequenceEdit::OnKeyRemoved(int layer, int frame) {
    // The receiver sends the report here, so the default handling has to be asked for explicitly.
    m_pReceiver->DefaultKeyRemoved(layer, frame);
}

void CEdSequenceEdit::OnKeyMoved(int layer, int oldFrame, int newFrame) {
    // Must come first, as the key is looked up at its new frame below.
    m_pReceiver->DefaultKeyMoved(layer, oldFrame, newFrame);
    CTMLTimelineLayer* row = m_pTimelineWidget->GetTimeline()->GetLayer(layer);
    auto* key = row ? dynamic_cast<CTMLTimelineValueKey*>(row->FindKey(newFrame)) : nullptr;
    if (!key) return;
    // The frame gives the time: frame 25 at 10 keys per second is 2.5 seconds. Both the timeline
    // key and the track's key get this value, the latter by the index stored in the timeline key.
    const float time = float(newFrame) / float(KeysPerSecond());
    key->SetValue(time);
    CVisCameraTrack* track = layer == 0 ? SourceTrack() : TargetTrack();
    if (track) track->SetKeyTime(key->GetIndex(), time);
    // The length shown is the source track's, also when a target key was moved.
    if (m_pCurrentTake)
        m_pTakeTimeLength->setText(
            QString::number(double(m_pCurrentTake->GetSourceTrack()->GetDuration()), 'g', 6));
}

CEdCameraManager* CEdSequenceEdit::CameraManager() const {
    return IEdSequenceView::Get().GetCameraManager();
}

CVisTrackCameraController* CEdSequenceEdit::TrackCamera() const {
    const CEdCameraManager* cameras = CameraManager();
    return cameras ? cameras->GetTrackController() : nullptr;
}

IEdSplineTakeView& CEdSequenceEdit::SplineTool() const {
    static CEdSplineTakeViewNull s_None;
    IEdSplineTakeView* view = IEdSequenceView::Get().GetSplineTakeView();
    return view ? *view : s_None;
}

// Comes from the controller rather than from m_pCurrentTake, and is null without a camera manager
// or track controller; callers have to test it.
CVisCameraTrack* CEdSequenceEdit::SourceTrack() const {
    const CVisTrackCameraController* camera = TrackCamera();
    return camera ? camera->GetSourceTrack() : nullptr;
}

CVisCameraTrack* CEdSequenceEdit::TargetTrack() const {
    const CVisTrackCameraController* camera = TrackCamera();
    return camera ? camera->GetTargetTrack() : nullptr;
}

int CEdSequenceEdit::KeysPerSecond() const {
    return m_pTimelineWidget->GetTimeline()->GetKeysPerSecond();
}

void CEdSequenceEdit::SelectCamera(int kind) {
    if (CEdCameraManager* cameras = CameraManager()) cameras->SelectCamera(kind);
}

void CEdSequenceEdit::RefreshSplines() {
    SplineTool().RefreshTracks();
}

// A map titled "Foo" in "maps/" gets "maps/Foo/Camera". Without `create` the path is answered
// whether or not it exists, so the caller must expect a missing folder. With it, both levels are
// made one after the other, because create_directory makes just the last one, and if either fails
// the map's own folder is the answer. The error code argument keeps these failures from throwing.
std::string CEdSequenceEdit::GetTakesFolder(const std::string& mapPath, bool create) {
    const CFsPath path(mapPath);
    const std::string mapFolder = path.GetDrive() + path.GetDirectory();
    const std::string titled = mapFolder + path.GetFileTitle();
    const std::string camera = titled + "/Camera";
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    if (files.DirectoryExists(camera) || !create) return camera;
    std::error_code error;
    if (!files.DirectoryExists(titled) && !std::filesystem::create_directory(titled, error)) return mapFolder;
    if (!std::filesystem::create_directory(camera, error)) return mapFolder;
    return camera;
}

void CEdSequenceEdit::RemoveAllTimelineKeys() {
    CTMLTimeline* timeline = m_pTimelineWidget->GetTimeline();
    for (int row = 0; row < timeline->GetLayerCount(); ++row) timeline->GetLayer(row)->RemoveAllKeys();
}

void CEdSequenceEdit::ClearTakes() {
    // Tool, list and controller are emptied together, and m_pCurrentTake and the selected key are
    // reset with them, since they refer to what has just been removed. The timeline itself is not
    // rebuilt here.
    SplineTool().RemoveAllTakes();
    m_pListTakes->clear();
    if (CVisTrackCameraController* camera = TrackCamera()) camera->RemoveAllTakes();
    m_pCurrentTake = nullptr;
    m_iSelectedKey = -1;
    m_pFrameTimeLine->setEnabled(false);
    RemoveAllTimelineKeys();
    m_pTakeTimeLength->setEnabled(false);
    m_pTakeTimeLength->setText(QString());
    ClearKeyFields();
}

void CEdSequenceEdit::ReloadTakes(const std::string& mapPath) {
    SelectCamera(CEdCameraManager::CAMERA_FREE);
    // Stored before the early return below, because OnSaveTake and OnReloadTakes work with this
    // path later.
    m_MapPath = mapPath;
    ClearTakes();
    CVisTrackCameraController* camera = TrackCamera();
    // A map never saved has no folder; an empty path would name "/Camera".
    if (!camera || mapPath.empty()) return;
    const std::string folder = GetTakesFolder(mapPath, false);
    std::vector<CFsDirectoryEntry> entries;
    try {
        entries = CFsDirectoryListing(folder + "/*.tak").GetEntries();
    } catch (const CFsException&) {
        // A folder that cannot be listed holds no takes for us.
    }
    for (const CFsDirectoryEntry& entry : entries) {
        if (entry.directory) continue;
        // The entry's name still has its ending and the folder ends in "/", because AddTake joins
        // the two to open the file.
        AddTake(entry.name, folder + "/");
        SplineTool().SetTake(camera->GetCurrentTake());
    }
}

// An empty `folder` makes a new take with two interpolated tracks; otherwise the take is read from
// `folder` + `name`. False means that no take was added: there is no track camera, the name is
// taken or the file did not load.
bool CEdSequenceEdit::AddTake(const std::string& name, const std::string& folder) {
    CVisTrackCameraController* camera = TrackCamera();
    if (!camera) return false;
    std::string takeName = name;
    // "intro.tak" becomes "intro", while a name that is just ".tak" stays whole and so never turns
    // empty. `name` keeps its ending for the load below.
    if (takeName.size() > 4 && takeName.compare(takeName.size() - 4, 4, ".tak") == 0)
        takeName.resize(takeName.size() - 4);
    // Compared without the ending: "intro.tak" next to "intro" would replace that take and its keys.
    for (int row = 0; row < m_pListTakes->topLevelItemCount(); ++row) {
        if (TakeOf(*m_pListTakes->topLevelItem(row)) != takeName) continue;
        CEdPrompt::Information(nullptr, QStringLiteral("Error"),
                               QStringLiteral("A Take with the given name already exists"));
        return false;
    }
    camera->ResetTrack();
    if (!m_pBtnCameraEdit->isChecked()) SelectCamera(CEdCameraManager::CAMERA_FREE);
    m_pFrameTimeLine->setEnabled(true);

    // The take enters the controller before it is filled, so a failed load has to take it out
    // again. The tool and the list get it only once it is complete.
    CVisCameraTake* take = camera->AddTake(takeName);
    if (!folder.empty()) {
        try {
            take->LoadFromFile(folder + name);
        } catch (const std::exception& e) {
            // Listing it empty would overwrite the file with the next save.
            LogTakes(std::string("Take not loaded: ") + e.what());
            camera->RemoveTake(takeName);
            m_pCurrentTake = nullptr;
            return false;
        }
    } else {
        // A new take needs both tracks at once, because SelectTakeItem reads them without a null
        // test.
        take->SetSourceTrack(CVisCameraTake::CreateTrack(CVisCameraTrack::TYPE_INTERPOLATED));
        take->SetTargetTrack(CVisCameraTake::CreateTrack(CVisCameraTrack::TYPE_INTERPOLATED));
    }
    m_pCurrentTake = take;
    SplineTool().AddTake(take);

    auto* item = new QTreeWidgetItem(m_pListTakes);
    // The count already includes the new take, so numbers start at 1: the third take shows "003".
    // Whoever needs its position in the spline tool subtracts 1.
    item->setText(eColumnOrder, OrderText(static_cast<int>(camera->GetTakeCount())));
    item->setText(eColumnTakes, EdPathText(takeName));
    // The name's exact bytes travel with the item, so finding the take does not depend on the
    // displayed text converting back to them.
    item->setData(eColumnTakes, Qt::UserRole, QByteArray::fromStdString(takeName));
    SelectTakeItem(item);
    m_pTimelineWidget->Rebuild();

    // The strips got the tracks' tags and rotation switches from SelectTakeItem.
    m_pListTakes->clearSelection();
    m_pListTakes->setCurrentItem(item);
    item->setSelected(true);
    return true;
}

std::string CEdSequenceEdit::TakeOf(const QTreeWidgetItem& item) {
    return item.data(eColumnTakes, Qt::UserRole).toByteArray().toStdString();
}

void CEdSequenceEdit::OnInsertTake() {
    const CEdPrompt::STextAnswer answer = CEdPrompt::GetTextInput(
        this, QStringLiteral("Insert new Take"), QStringLiteral("Enter New Take Name:"), QString());
    if (!answer.confirmed || answer.text.isEmpty()) return;
    // The take is saved as its name + ".tak" in the map's takes folder: the name must be a file name there.
    if (answer.text.contains(QLatin1Char('/'))) {
        CEdPrompt::Warning(
            this, QStringLiteral("Error"),
            answer.text + QStringLiteral("\ncannot be written under this name: a take's name holds "
                                         "no \"/\".\nPlease enter another name."));
        return;
    }
    if (EdRefusePath(this, QStringLiteral("Error"), answer.text, QStringLiteral(".tak"))) return;
    // The empty folder asks for a new take, which exists in memory only until it is saved.
    AddTake(EdPathBytes(answer.text), std::string());
}

// Removes the selected takes from top to bottom. The items stay in the list until the loop ends,
// so row numbers hold, while the order numbers of all later rows drop by one after each removal,
// matching the tool's positions. With takes 1 to 4 and 2 and 3 selected, the first step turns 3
// and 4 into 2 and 3; the second therefore removes position 1 again, and the last take ends as
// "002".
void CEdSequenceEdit::OnRemoveTake() {
    CVisTrackCameraController* camera = TrackCamera();
    if (!camera) return;
    const QList<QTreeWidgetItem*> selected = m_pListTakes->selectedItems();
    std::vector<QTreeWidgetItem*> removed;
    for (int row = 0; row < m_pListTakes->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = m_pListTakes->topLevelItem(row);
        if (!selected.contains(item)) continue;
        const std::string name = TakeOf(*item);
        camera->ResetTrack();
        // Compared before the removal, while the controller can still find the take by name.
        if (camera->GetTake(name) == m_pCurrentTake) m_pCurrentTake = nullptr;
        camera->RemoveTake(name);
        SplineTool().RemoveTake(item->text(eColumnOrder).toInt() - 1);
        SelectCamera(CEdCameraManager::CAMERA_FREE);
        for (int later = row + 1; later < m_pListTakes->topLevelItemCount(); ++later) {
            QTreeWidgetItem* next = m_pListTakes->topLevelItem(later);
            next->setText(eColumnOrder, OrderText(next->text(eColumnOrder).toInt() - 1));
        }
        m_pFrameTimeLine->setEnabled(false);
        RemoveAllTimelineKeys();
        m_pTakeTimeLength->setEnabled(false);
        m_pTakeTimeLength->setText(QString());
        ClearKeyFields();
        removed.push_back(item);
    }
    // Deleting the items moves the selection; the takes are gone already, so no take is selected by it.
    const QSignalBlocker quiet(m_pListTakes);
    for (QTreeWidgetItem* item : removed) delete item;
}

// With several takes selected the lowest row wins. With none selected the current take stays, so
// clearing the selection does not empty the panel.
void CEdSequenceEdit::OnTakeSelectionChanged() {
    QTreeWidgetItem* last = nullptr;
    for (int row = 0; row < m_pListTakes->topLevelItemCount(); ++row)
        if (m_pListTakes->topLevelItem(row)->isSelected()) last = m_pListTakes->topLevelItem(row);
    if (last) SelectTakeItem(last);
}

// Makes the item's take current everywhere: in the controller, the strips, the spline tool and the
// timeline. It does nothing without a track camera, and a name the controller does not know leaves
// no current take.
void CEdSequenceEdit::SelectTakeItem(QTreeWidgetItem* item) {
    CVisTrackCameraController* camera = TrackCamera();
    if (!item || !camera) return;
    const int orderIndex = item->text(eColumnOrder).toInt() - 1;
    const std::string name = TakeOf(*item);
    camera->SelectTake(name);
    m_pCurrentTake = camera->GetTake(name);
    if (!m_pCurrentTake) return;
    camera->ResetTrack();
    if (!m_pBtnCameraEdit->isChecked()) SelectCamera(CEdCameraManager::CAMERA_FREE);
    m_pFrameTimeLine->setEnabled(true);

    const std::pair<CEdTimeLayerParameterWidgetBase*, CVisCameraTrack*> strips[] = {
        {m_pSourceStrip, m_pCurrentTake->GetSourceTrack()},
        {m_pTargetStrip, m_pCurrentTake->GetTargetTrack()}};
    for (const auto& [strip, track] : strips) {
        // The track's type number serves as the index in the box, so the entries must be in the
        // order of the types.
        strip->m_pComboTrackType->setCurrentIndex(track->GetType());
        strip->m_pScriptTag->setText(EdText(track->GetScriptTag()));
        strip->m_pRotation->setChecked(track->GetRelativeRotation() != 0);
        // A track without a tag has nothing to rotate with.
        strip->m_pRotation->setEnabled(!track->GetScriptTag().empty());
    }
    SplineTool().SelectTake(orderIndex);
    RefreshTimeline();
    // The selected key belonged to the take shown before; -1 stands for none.
    m_iSelectedKey = -1;
}

// The controller selects by name, and the panel holds just the pointer, so the name is found by
// comparing the takes' addresses.
void CEdSequenceEdit::ReselectCurrentTake() {
    CVisTrackCameraController* camera = TrackCamera();
    if (!camera || !m_pCurrentTake) return;
    for (const auto& [name, take] : camera->GetTakes())
        if (take.get() == m_pCurrentTake) camera->SelectTake(name);
}

void CEdSequenceEdit::OnSourceTrackTypeChanged(int kind) {
    if (!m_pCurrentTake) return;
    // The chosen index is passed on as the track type. Afterwards the tool and the controller are
    // both given the changed take again, so that neither goes on with its earlier state.
    m_pCurrentTake->SetSourceTrackType(kind);
    SplineTool().SetTake(m_pCurrentTake);
    ReselectCurrentTake();
}

void CEdSequenceEdit::OnTargetTrackTypeChanged(int kind) {
    if (!m_pCurrentTake) return;
    m_pCurrentTake->SetTargetTrackType(kind);
    SplineTool().SetTake(m_pCurrentTake);
    ReselectCurrentTake();
}

void CEdSequenceEdit::OnSaveTake() {
    CVisTrackCameraController* camera = TrackCamera();
    // An unsaved map has no folder yet; its takes are written when the map is saved.
    if (!camera || m_MapPath.empty()) return;
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    for (QTreeWidgetItem* item : m_pListTakes->selectedItems()) {
        const std::string folder = GetTakesFolder(m_MapPath, true);
        const std::string name = TakeOf(*item);
        CVisCameraTake* take = camera->GetTake(name);
        // Used for the access test and the log; SaveToFile gets folder and name separately.
        const std::string file = folder + "/" + name + ".tak";
        if (!take) continue;
        const int access = files.GetFileAccess(file);
        if ((access & kSequenceFileExists) && !(access & kSequenceFileWritable)) continue;
        try {
            take->SaveToFile(folder + "/", name);
        } catch (const CFsException& e) {
            LogTakes("Take not saved: " + file + ": " + e.what());
        }
    }
    // The current take remains open for editing, as an empty selection changes nothing in
    // OnTakeSelectionChanged.
    m_pListTakes->clearSelection();
}

// Goes through the controller's takes, whatever is selected in the list. A failure is logged and
// the next take still gets its turn.
void CEdSequenceEdit::SaveAllTakes(const std::string& mapPath) {
    // After "Save as" the panel's own saves go beside the new map.
    m_MapPath = mapPath;
    CVisTrackCameraController* camera = TrackCamera();
    if (!camera) return;
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    for (const auto& [name, take] : camera->GetTakes()) {
        // Asked inside the loop, so a map without takes gets no folder.
        const std::string folder = GetTakesFolder(mapPath, true);
        const std::string file = folder + "/" + name + ".tak";
        const int access = files.GetFileAccess(file);
        // One locked file must not cost the edits of every take after it.
        if ((access & kSequenceFileExists) && !(access & kSequenceFileWritable)) {
            LogTakes("Take not saved (read only): " + file);
            continue;
        }
        try {
            take->SaveToFile(folder + "/", name);
        } catch (const CFsException& e) {
            LogTakes("Take not saved: " + file + ": " + e.what());
        }
    }
}

void CEdSequenceEdit::OnReloadTakes() {
    // Edits not yet saved are lost, because the takes are cleared before the files are read. With
    // an empty path it only clears.
    ReloadTakes(m_MapPath);
}

void CEdSequenceEdit::OnRequestMapChange() {
    // Drops the takes and the pointer to the current one while their map is still there; the
    // rebuild then shows the emptied timeline.
    ClearTakes();
    m_pTimelineWidget->Rebuild();
}

void CEdSequenceEdit::OnMapChanged() {
    // The track camera is read from the new map's camera manager whenever it is needed.
    m_pCurrentTake = nullptr;
}

// The filter is installed on the frame before the strips exist, hence the null tests for them. It
// only listens: every event goes on to the base class and is not swallowed.
bool CEdSequenceEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pFrameTimeLine && event->type() == QEvent::Resize) {
        // The timeline fills its frame; wider, its right end would lie under the panel's edge.
        m_pTimelineWidget->setFixedSize(m_pFrameTimeLine->size());
    } else if (event->type() == QEvent::FocusOut && m_pSourceStrip && m_pTargetStrip) {
        if (watched == m_pSourceStrip->m_pScriptTag) ApplyScriptTag(m_pSourceStrip);
        if (watched == m_pTargetStrip->m_pScriptTag) ApplyScriptTag(m_pTargetStrip);
    }
    return CEdSequenceEditBase::eventFilter(watched, event);
}

// Runs on Return and again when the field loses focus; the second run sets the same tag once more.
// Clearing the field clears the tag and disables the rotation switch, the same rule SelectTakeItem
// follows. Without a track only the switch is updated.
void CEdSequenceEdit::ApplyScriptTag(CEdTimeLayerParameterWidgetBase* strip) {
    CVisCameraTrack* track = strip == m_pSourceStrip ? SourceTrack() : TargetTrack();
    const QString text = strip->m_pScriptTag->text();
    if (track) track->SetScriptTag(EdBytes(text));
    strip->m_pRotation->setEnabled(!text.isEmpty());
}

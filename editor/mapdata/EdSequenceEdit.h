#pragma once

#include <memory>
#include <string>

#include "BaseRegistration.h"
#include "EdSequenceEditBase.h"
#include "TMLTypes.h"

class CEdCameraManager;
class CEdTimeLayerParameterWidgetBase;
struct CMatVector3;
class CTMLTimelineWidget;
class CVisCameraTake;
class CVisCameraTrack;
class CVisTrackCameraController;
class IEdSplineTakeView;
class QTreeWidgetItem;

// The cutscene panel ("Cutscene Tool" dock): adds, removes, loads and saves the takes of the open map, shows
// the current take's keys on a timeline (row "Camera" the source track, "Target" the target track, one
// column per key frame), records keys from the view camera, edits key values and plays takes through the
// camera manager's track camera. The takes themselves live in the track camera; the panel holds none.
// The central view is reached through IEdSequenceView, the spline tool through IEdSplineTakeView (a null
// view while none is registered). Takes are saved beside the map in "<title>/Camera/<take>.tak".
// GUI thread only; nothing throws (unreadable take files are logged and skipped).
class CEdSequenceEdit : public CEdSequenceEditBase {
    Q_OBJECT
public:
    explicit CEdSequenceEdit(QWidget* parent);
    ~CEdSequenceEdit() override;

    // The folder of the map's takes: drive + directory + title + "/Camera". With `create` the missing folders
    // are made; when that fails the map's own folder is the answer.
    static std::string GetTakesFolder(const std::string& mapPath, bool create);

    // Replaces every take by those in the map's takes folder (none when it is missing; nothing is created).
    void ReloadTakes(const std::string& mapPath);
    // Writes every take into the map's takes folder in name order. A take whose file exists read-only is
    // skipped and logged ("Take not saved (read only): <path>"); the others are still written.
    void SaveAllTakes(const std::string& mapPath);
    // Space in the view: stores the camera into the selected key in camera edit mode, else appends a key.
    void RecordKeyFromCamera();

    // The timeline widget (owned).
    CTMLTimelineWidget* GetTimelineWidget() const { return m_pTimelineWidget; }
    CEdTimeLayerParameterWidgetBase* GetSourceStrip() const { return m_pSourceStrip; }
    CEdTimeLayerParameterWidgetBase* GetTargetStrip() const { return m_pTargetStrip; }
    // Index of the selected key in the current tracks, -1 when none.
    int GetSelectedKey() const { return m_iSelectedKey; }
    const std::string& GetMapPath() const { return m_MapPath; }
    // Null until a take was added or selected.
    CVisCameraTake* GetCurrentTake() const { return m_pCurrentTake; }

    // Timeline reports (also reached from the timeline's observer).
    void OnSelectionChanged(int layer, int frame, b32 hasKey);
    void OnKeyAdded(int layer, int frame);
    // The timeline's default removal: the key leaves that row only; the tracks keep it.
    void OnKeyRemoved(int layer, int frame);
    void OnKeyMoved(int layer, int oldFrame, int newFrame);
    void OnPlay();
    void OnPlayLoop();
    void OnPause();
    void OnStop();

public slots:
    void OnInsertTake() override;
    void OnRemoveTake() override;
    void OnTakeSelectionChanged() override;
    void OnSourceTrackTypeChanged(int kind) override;
    void OnTargetTrackTypeChanged(int kind) override;
    void OnRequestMapChange() override;
    void OnKeyValueChanged() override;
    void OnEditModeChanged(bool on) override;
    void OnViewSettingsPressed() override;
    void OnTakeTimeLengthChanged() override;
    void OnMapChanged() override;
    void OnToggleCutBar(bool on) override;
    void OnSaveTake() override;
    void OnReloadTakes() override;
    void OnResetFOV() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class CTimelineReceiver;

    // Adds a take under the name (without a trailing ".tak"), read from folder + name when the folder is
    // not empty, lists and selects it. False when the name is listed already or the file cannot be read.
    bool AddTake(const std::string& name, const std::string& folder);
    // The take a row of the list stands for: a take is named by its file, so the row keeps the name's bytes
    // (the text shows it as the file system's name).
    static std::string TakeOf(const QTreeWidgetItem& item);
    void SelectTakeItem(QTreeWidgetItem* item);
    void RefreshTimeline();
    void ClearKeyFields();
    void AppendKeyFromCamera();
    // Three units along the ray through the view's centre from the position.
    CMatVector3 GetTargetPoint(const CMatVector3& position) const;
    // The take list, the track camera's takes and the timeline emptied.
    void ClearTakes();
    void RemoveAllTimelineKeys();
    void AddTimelineKey(int layer, int frame, float time);
    void ShowTakeLength(float length);
    // The strip's script tag was edited: the track gets it.
    void ApplyScriptTag(CEdTimeLayerParameterWidgetBase* strip);
    void SelectCamera(int kind);
    void RefreshSplines();

    CEdCameraManager* CameraManager() const;
    // The camera manager's track camera, null while no map exists.
    CVisTrackCameraController* TrackCamera() const;
    IEdSplineTakeView& SplineTool() const;
    // Makes the current take the track camera's current one again (its tracks may have been replaced).
    void ReselectCurrentTake();
    // The track camera's current tracks (null without a current take or map).
    CVisCameraTrack* SourceTrack() const;
    CVisCameraTrack* TargetTrack() const;
    int KeysPerSecond() const;

    int m_iSelectedKey = 0;
    std::string m_MapPath;
    CTMLTimelineWidget* m_pTimelineWidget = nullptr;
    std::unique_ptr<CTimelineReceiver> m_pReceiver;
    CVisCameraTake* m_pCurrentTake = nullptr;
    CEdTimeLayerParameterWidgetBase* m_pSourceStrip = nullptr;
    CEdTimeLayerParameterWidgetBase* m_pTargetStrip = nullptr;
    CBaseRegistration m_SplineToolEntry;  // the spline tool's sequence editor
};

#pragma once

#include "EdLevelConfigMaskBase.h"

class CLogTypeBase;

// Edits the map-wide settings: the map information of the logic type (type, the two names, the loading
// text, the coop level range) and the world's music and atmosphere sounds. The controls hold the edits
// until "Save", which records one undo entry and then writes everything; the two far atmosphere names are
// cleared on every save. Holds no reference to the map between calls, so it follows a new or loaded map
// at the next Popup. Modal; made hidden by the main window, kept for the whole run. GUI thread only.
class CEdLevelConfigMask : public CEdLevelConfigMaskBase {
    Q_OBJECT
public:
    // `logType` (not owned): null means the central view's current logic type, looked up at each use.
    explicit CEdLevelConfigMask(QWidget* parent, CLogTypeBase* logType = nullptr);
    ~CEdLevelConfigMask() override;

    // Fills every control from the map (the far atmosphere fields are left as they are) and shows the dialog.
    void Popup();

    // Asks for a sound file below `subFolder`; a path holding "redist/" gives `target` what follows its
    // first "redist/", any other path or a cancel leaves `target` unchanged.
    void SelectSoundFile(QLineEdit* target, const QString& subFolder);

public slots:
    // The coop group is enabled for "Coop" only.
    void OnMapTypeChanged() override;
    // Refuses a coop maximum below the minimum while the coop group is enabled ("Settings Error");
    // otherwise pushes "Undo modifying level config", writes the map and hides the dialog.
    void OnSave() override;
    // Hides the dialog; nothing is written.
    void OnCancel() override;
    void OnSelectIntro() override;
    void OnSelectPlatform() override;
    void OnSelectAtmoDayClose() override;
    void OnSelectAtmoDayFar() override;
    void OnSelectAtmoNightClose() override;
    void OnSelectAtmoNightFar() override;

private:
    CLogTypeBase* m_pLogType;
};

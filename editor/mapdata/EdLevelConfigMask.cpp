/*
 * Copies the level settings between the dialog's controls and two separate targets: the world
 * holds the music and atmosphere sounds, the logic type holds the map information. Popup loads the
 * controls, the select slots change only the text of a field, and OnSave checks the coop range,
 * records the undo entry and then writes both targets. Each target is looked up again on every
 * call and skipped when it is null, so one can be loaded or saved without the other.
 */
#include "EdLevelConfigMask.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "EdPrompt.h"
#include "EdSoundFile.h"
#include "EdText.h"
#include "EdUndoRedoAccess.h"
#include "EdUndoRedoLevelConfig.h"
#include "EdUndoRedoManager.h"
#include "GdWorld.h"
#include "LogMapInfo.h"
#include "LogTypeBase.h"

namespace {

// Position of "Coop" in the list that languageChange fills: Campaign 0, PVP 1, Coop 2. A change of
// that order must be made here too.
constexpr int kLevelConfigCoopIndex = 2;

}  // namespace

CEdLevelConfigMask::CEdLevelConfigMask(QWidget* parent, CLogTypeBase* logType)
    : CEdLevelConfigMaskBase(parent, "CEdLevelConfigMask", true), m_pLogType(logType) {}

CEdLevelConfigMask::~CEdLevelConfigMask() = default;

void CEdLevelConfigMask::Popup() {
    if (const CGdWorld* world = EdUndoRedoAccess::World()) {
        CGdWorld::SLevelConfig names;
        world->GetLevelConfig(names);
        m_pIntro->setText(EdText(world->GetMusicOpener()));
        m_pPlatform->setText(EdText(world->GetMusicLoop()));
        m_pCutscene->setChecked(world->GetMusicWaitForCutScene() != 0);
        // Entry 0 is the day sound and entry 2 the night sound; OnSave writes the same two, so
        // both places must change together.
        m_pDayClose->setText(EdText(names.Sounds[0]));
        m_pNightClose->setText(EdText(names.Sounds[2]));
    }
    if (const CLogTypeBase* logType = EdUndoRedoAccess::LogType(m_pLogType)) {
        const CLogMapInfo& info = logType->GetMapInfo();
        m_pMapType->setCurrentIndex(info.GetMapType());
        m_pMapNameSavegame->setText(EdText(info.GetSaveGameName()));
        m_pMapNameIngame->setText(EdText(info.GetInGameName()));
        m_pLoadingText->setPlainText(EdText(info.GetLoadingText()));
        // The spin boxes clamp to 0..30: a stored level of 40 shows as 30 and would be saved as
        // 30.
        m_pCoopMinLevel->setValue(info.GetLevelMin());
        m_pCoopMaxLevel->setValue(info.GetLevelMax());
    }
    // Setting the index from code does not emit the combo box's activated signal, so the coop
    // group has to be brought in line by hand.
    OnMapTypeChanged();
    show();
}

void CEdLevelConfigMask::OnMapTypeChanged() {
    m_pGroupCoop->setEnabled(m_pMapType->currentIndex() == kLevelConfigCoopIndex);
}

void CEdLevelConfigMask::OnSave() {
    const int levelMin = m_pCoopMinLevel->value();
    const int levelMax = m_pCoopMaxLevel->value();
    // Equal levels pass: 12 and 12 are accepted, 12 and 11 are refused, and the dialog stays open
    // with its edits.
    if (m_pGroupCoop->isEnabled() && levelMax < levelMin) {
        CEdPrompt::Information(this, QStringLiteral("Settings Error"),
                               QStringLiteral("The Coop max. level is below the min. level."));
        return;
    }
    CLogTypeBase* logType = EdUndoRedoAccess::LogType(m_pLogType);
    auto* entry = new CEdUndoRedoLevelConfig("Undo modifying level config", logType);
    // The state must be stored before the first setter below runs, otherwise the entry would hold
    // the new values instead of the old ones.
    entry->StoreState();
    CEdUndoRedoManager::GetInstance().Push(entry);

    if (CGdWorld* world = EdUndoRedoAccess::World()) {
        world->SetMusicOpener(EdBytes(m_pIntro->text()));
        world->SetMusicLoop(EdBytes(m_pPlatform->text()));
        world->SetMusicWaitForCutScene(m_pCutscene->isChecked() ? 1 : 0);
        CGdWorld::SLevelConfig names;
        names.Sounds[0] = EdBytes(m_pDayClose->text());
        names.Sounds[2] = EdBytes(m_pNightClose->text());
        world->SetLevelConfig(names);
    }
    if (logType) {
        CLogMapInfo& info = logType->GetMapInfo();
        // The list position itself is the stored map type, which Popup feeds back to
        // setCurrentIndex.
        info.SetMapType(m_pMapType->currentIndex());
        info.SetSaveGameName(EdBytes(m_pMapNameSavegame->text()));
        info.SetInGameName(EdBytes(m_pMapNameIngame->text()));
        info.SetLoadingText(EdBytes(m_pLoadingText->toPlainText()));
        info.SetLevelRange(levelMin, levelMax);
    }
    hide();
}

void CEdLevelConfigMask::OnCancel() {
    hide();
}

void CEdLevelConfigMask::SelectSoundFile(QLineEdit* target, const QString& subFolder) {
    static const QString redist = QStringLiteral("redist/");
    const QString path = EdChooseSoundFile(this, subFolder);
    // With "C:/game/redist/sound/x.wav" the match is at 8 and the marker is 7 long, so the field
    // gets "sound/x.wav". The search is case-sensitive and expects forward slashes.
    const qsizetype at = path.indexOf(redist);
    if (at >= 0) target->setText(path.mid(at + redist.size()));
}

void CEdLevelConfigMask::OnSelectIntro() {
    SelectSoundFile(m_pIntro, QStringLiteral("sound/"));
}

void CEdLevelConfigMask::OnSelectPlatform() {
    SelectSoundFile(m_pPlatform, QStringLiteral("sound/"));
}

void CEdLevelConfigMask::OnSelectAtmoDayClose() {
    SelectSoundFile(m_pDayClose, QStringLiteral("sound/"));
}

void CEdLevelConfigMask::OnSelectAtmoDayFar() {
    SelectSoundFile(m_pDayFar, QStringLiteral("sound/"));
}

void CEdLevelConfigMask::OnSelectAtmoNightClose() {
    SelectSoundFile(m_pNightClose, QStringLiteral("sound/"));
}

void CEdLevelConfigMask::OnSelectAtmoNightFar() {
    SelectSoundFile(m_pNightFar, QStringLiteral("sound/"));
}

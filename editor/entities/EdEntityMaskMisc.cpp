// The Misc page of the placement palette: zones, portal points and script groups for the misc tool.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "EdDaytime.h"
#include "EdEntityMask.h"
#include "EdPrompt.h"
#include "EdScriptGroupWidget.h"
#include "EdSoundFile.h"
#include "EdToolView.h"
#include "GdEntity.h"
#include "GdIdAdministration.h"

namespace {

// Names the base form's context explicitly, because tr() in a derived class with its own Q_OBJECT
// would look under that class's name and miss the form's translations.
QString TrEntityMaskMisc(const char* text) {
    return QCoreApplication::translate("CEdEntityMaskBase", text);
}

// The values are the positions of the top-level items in m_MiscListBox, which both switches below
// rely on.
enum EMiscKind { eDefense, eNoBuild, eAtmo, eMusic, ePortal, eScriptGroup, eScriptZone, eNone };

}  // namespace

// CheckDaytime parses with the same type, so the times it accepts are read the same way when
// FillMisc stores them.
float CEdEntityMask::DaytimeToDayFraction(const QString& text) {
    return SEdDaytime(text).Fraction();
}

// Cuts everything up to and including the first root found, with "redist/" tried before "trunk/"
// wherever they stand. In "D:/trunk/redist/sound/a.ogg", "redist/" is at 9 and has 7 characters,
// so the text from 16 on remains: "sound/a.ogg". The roots only match with forward slashes and
// exact case.
QString CEdEntityMask::SoundPathFromFile(const QString& path) {
    for (QLatin1String root : {QLatin1String("redist/"), QLatin1String("trunk/")}) {
        const qsizetype at = path.indexOf(root, 0, Qt::CaseSensitive);
        if (at >= 0) return path.mid(at + root.size());
    }
    return QString();
}

// Depends on m_SoundFolder, which the last selection in the kind list has set.
QString CEdEntityMask::SelectSoundFile() {
    return SoundPathFromFile(EdChooseSoundFile(this, m_SoundFolder));
}

// Puts the page back to a neutral state first and then applies the limits of the new kind, so
// nothing carries over from the previous one. An empty selection changes nothing and leaves the
// last kind's controls in place.
void CEdEntityMask::OnMiscSelectionChanged() {
    const QList<QTreeWidgetItem*> chosen = m_MiscListBox->selectedItems();
    if (chosen.isEmpty()) return;
    m_SoundFolder.clear();
    for (QWidget* w : {static_cast<QWidget*>(m_pFrameAtmo), static_cast<QWidget*>(m_pFrameDefense),
                       static_cast<QWidget*>(m_pFrameMusic), static_cast<QWidget*>(m_pFramePortal),
                       static_cast<QWidget*>(m_pMiscAddScriptGroup)})
        w->hide();
    for (QWidget* w : {static_cast<QWidget*>(m_pMiscGeoTypeBox), static_cast<QWidget*>(m_pMiscGeoBox),
                       static_cast<QWidget*>(m_pMiscGeoSphere)})
        w->setEnabled(true);
    // Has to run before the switch, which may save the choice again. With the box (1) chosen, a
    // defense area saves 1 and forces the sphere; going on to a no-build area restores the box and
    // saves 1 again; a music zone then gets the box back. Without the restore, the second step
    // would save the forced sphere (0). The value -1 means nothing is saved.
    if (m_SavedGeoChoice >= 0) {
        if (QAbstractButton* button = m_pMiscToggleGeoType->button(m_SavedGeoChoice)) button->setChecked(true);
        m_SavedGeoChoice = -1;
    }
    switch (m_MiscListBox->indexOfTopLevelItem(chosen.first())) {
        case eDefense:
            m_pFrameDefense->show();
            // A defense area has the same sphere-only limit as a no-build area.
            [[fallthrough]];
        case eNoBuild:
            // Sphere only: the box choice comes back with the next kind.
            m_pMiscGeoBox->setEnabled(false);
            // Read before the sphere is checked, or the forced choice would be saved instead of
            // the user's.
            m_SavedGeoChoice = m_pMiscToggleGeoType->checkedId();
            m_pMiscGeoSphere->setChecked(true);
            break;
        case eAtmo:
            m_pFrameAtmo->show();
            m_SoundFolder = QStringLiteral("sound/");
            break;
        case eMusic:
            m_pFrameMusic->show();
            m_pBtnSelectOpenerTrack->show();
            m_pBtnSelectLoopTrack->show();
            m_MiscLabelMusicOpener->setText(TrEntityMaskMisc("Opener Track"));
            m_pMiscLabelMusicLoop->setText(TrEntityMaskMisc("Loop Track"));
            m_SoundFolder = QStringLiteral("sound/00_music/");
            break;
        case ePortal:
            m_pFramePortal->show();
            m_pMiscGeoTypeBox->setEnabled(false);
            break;
        case eScriptGroup:
            m_pMiscAddScriptGroup->show();
            m_pMiscGeoTypeBox->setEnabled(false);
            break;
        default:
            break;
    }
    // Comes last so that the tool is updated with the kind and shape already settled.
    OnMouseToolChange(CEdMouseTool::eMisc);
}

void CEdEntityMask::OnMiscToggleGeoType(int state) {
    const bool box = state == 2;
    m_pMiscLabelSizeX->setText(box ? TrEntityMaskMisc("Size X:") : TrEntityMaskMisc("Radius:"));
    m_pMiscLabelSizeZ->setVisible(box);
    m_pMiscSizeZ->setVisible(box);
    OnMouseToolChange(CEdMouseTool::eMisc);
}

void CEdEntityMask::OnMiscPlayerKitChanged(const QString&) {
    OnMouseToolChange(CEdMouseTool::eMisc);
}

void CEdEntityMask::OnSelectOpenerTrack() {
    // A file under neither root yields an empty path, which replaces the previous track; the other
    // three pickers work the same way.
    m_pMiscMusicOpener->setText(SelectSoundFile());
    OnMouseToolChange(CEdMouseTool::eMisc);
}

void CEdEntityMask::OnSelectLoopTrack() {
    m_pMiscMusicLoop->setText(SelectSoundFile());
    OnMouseToolChange(CEdMouseTool::eMisc);
}

void CEdEntityMask::OnSelectAtmoType() {
    m_pMiscAtmoType->setText(SelectSoundFile());
    OnMouseToolChange(CEdMouseTool::eMisc);
}

void CEdEntityMask::OnSelectAtmoTypeNight() {
    m_pMiscAtmoTypeNight->setText(SelectSoundFile());
    OnMouseToolChange(CEdMouseTool::eMisc);
}

// `start` tells which field was edited. Only that field is range-checked and corrected; the other
// one just serves for the comparison. Changing the start to 18:00 while the end is 06:00 puts the
// start back to 00:00 and keeps the end. Equal times are refused too, so a zone cannot have an
// empty span or run past midnight.
void CEdEntityMask::CheckDaytime(bool start) {
    const SEdDaytime from(m_pAtmoDayTimeStart->text());
    const SEdDaytime till(m_pAtmoDayTimeEnd->text());
    const char* refusal = nullptr;
    if (!(start ? from : till).InRange())
        refusal = "The values you input are out of range.";
    else if (from.Value() >= till.Value())
        refusal = start ? "You set the start time after the end time." : "You set the end time before the start time.";
    if (refusal) {
        (start ? m_pAtmoDayTimeStart : m_pAtmoDayTimeEnd)
            ->setText(start ? TrEntityMaskMisc("00:00") : TrEntityMaskMisc("24:00"));
        CEdPrompt::Information(nullptr, TrEntityMaskMisc("Error"), TrEntityMaskMisc(refusal));
    }
    // Also runs after a refusal, so the tool gets the corrected time and not the refused one.
    OnMouseToolChange(CEdMouseTool::eMisc);
}

void CEdEntityMask::OnMiscAtmoDaytimeStartChanged() {
    CheckDaytime(true);
}

void CEdEntityMask::OnMiscAtmoDaytimeEndChanged() {
    CheckDaytime(false);
}

void CEdEntityMask::OnMiscAddScriptGroup() {
    const QString tag = m_pMiscTag->text();
    if (tag.isEmpty()) {
        CEdPrompt::Information(nullptr, TrEntityMaskMisc("Error"),
                               TrEntityMaskMisc("Please enter a tag name!"));
        return;
    }
    // An entity of any kind that holds the tag blocks it, not just another script group.
    if (CGdIdAdministration::GetInstance().GetEntityByTag(ToGameText(tag))) {
        CEdPrompt::Information(nullptr, TrEntityMaskMisc("Error"), TrEntityMaskMisc("Tag already exists!"));
        return;
    }
    CEdScriptGroupWidget dialog(this, tag, false);
    CEdPrompt::Exec(dialog);
}

// Packs each kind into the general fields of the tool value, so a field's meaning depends on the
// category. When it returns false, `value` is untouched.
bool CEdEntityMask::FillMisc(CEdMouseTool::SToolValue& value) const {
    const QList<QTreeWidgetItem*> chosen = m_MiscListBox->selectedItems();
    if (chosen.isEmpty()) return false;
    const std::string tag = ToGameText(m_pMiscTag->text());
    switch (m_MiscListBox->indexOfTopLevelItem(chosen.first())) {
        case eDefense:
            value.category = CGdEntity::CATEGORY_DEFENSE_AREA;
            value.tag = tag;
            value.playerKit = ToGameText(m_pMiscComboOwner->currentText());
            value.level = static_cast<uint16_t>(m_pMiscComboPriority->currentIndex() + 1);
            value.troopSize = m_pDefenseTroupSize->text().toInt();
            value.buildTower = m_pDefenseBuildTower->isChecked() ? 1 : 0;
            break;
        case eNoBuild:
            value.category = CGdEntity::CATEGORY_NO_BUILD_AREA;
            value.tag = tag;
            break;
        case eAtmo:
            value.category = CGdEntity::CATEGORY_ATMO_ZONE;
            value.playerKit = ToGameText(m_pMiscAtmoType->text());
            value.name2 = ToGameText(m_pMiscAtmoTypeNight->text());
            value.tag = tag;
            // The start and end of the time span travel as day fractions in heightStep and
            // rotationStep.
            value.heightStep = DaytimeToDayFraction(m_pAtmoDayTimeStart->text());
            value.rotationStep = DaytimeToDayFraction(m_pAtmoDayTimeEnd->text());
            break;
        case eMusic:
            value.category = CGdEntity::CATEGORY_MUSIC_ZONE;
            value.tag = tag;
            value.name2 = ToGameText(m_pMiscMusicOpener->text());
            // The loop track travels in the team field, as name2 already holds the opener.
            value.team = ToGameText(m_pMiscMusicLoop->text());
            break;
        case ePortal:
            value.category = CGdEntity::CATEGORY_PORTAL_POINT;
            value.playerKit = ToGameText(m_pMiscComboPlayerKit->currentText());
            value.tag = tag;
            value.name2 = ToGameText(m_pMiscPortalName->text());
            break;
        case eScriptZone:
            value.category = CGdEntity::CATEGORY_SCRIPT_ZONE;
            value.tag = tag;
            break;
        case eScriptGroup:
            value.category = CGdEntity::CATEGORY_SCRIPT_GROUP;
            break;
        default:
            return false;
    }
    // Size X of a box or the radius of a sphere; size Z only for a box.
    value.angle = m_pMiscSizeX->text().toFloat();
    // Here isRts marks a box and `value` carries size Z: sizes 40 and 25 give angle 40, isRts 1
    // and value 25. For a sphere both fields stay as the caller passed them in, so they should
    // arrive with their defaults. A disabled button still counts as checked, so portal points and
    // script groups also carry the shape last chosen.
    if (m_pMiscGeoBox->isChecked()) {
        value.isRts = 1;
        value.value = m_pMiscSizeZ->text().toFloat();
    }
    return true;
}

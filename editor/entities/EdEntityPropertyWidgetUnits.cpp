// The GameData and Building Upgrades rows of figures and buildings: player kit, team, level, the building's
// flags, initial workers and upgrades, and the figure's roaming.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <vector>

#include "EdEntityPropertyWidget.h"
#include "EdPlayerKitAccess.h"
#include "EdPrompt.h"
#include "EdToolView.h"
#include "EdUnitRecord.h"
#include "GdAspectBuildingUpgrade.h"
#include "GdAspectInitialWorkerSpawn.h"
#include "GdAspectPlayerKit.h"
#include "GdAspectRoam.h"
#include "GdBuilding.h"
#include "GdFigure.h"
#include "GdPlayerKit.h"
#include "LogTeamSetup.h"
#include "LogTeamSetupList.h"
#include "LogTypeBase.h"
#include "ResBuildingRTS.h"
#include "ResMain.h"
#include "ResUnitAvatar.h"
#include "ResUnitHero.h"
#include "ResUnitNPC.h"
#include "ResUnitRTS.h"

namespace {

// Stands for the absence of a kit aspect and is not stored in one, so a real kit of this name
// could not be assigned from the page.
constexpr const char* kUnitsNoKit = "none";

// The first team setup of the open map; null without a map or setups.
CLogTeamSetup* FirstSetup() {
    CLogTypeBase* logType = IEdToolView::Get().GetLogType();
    if (!logType || logType->GetTeamSetups().GetCount() == 0) return nullptr;
    return &logType->GetTeamSetups().GetSetup(0);
}

// Gives null for an entity without a player kit; callers use that as the test for whether it has
// one.
const CGdAspectPlayerKit* KitOf(const CGdEntity& entity) {
    return dynamic_cast<const CGdAspectPlayerKit*>(entity.GetAspect(CGdAspect::TYPE_PLAYER_KIT));
}

}  // namespace

// Only appends, so both combo boxes must be empty beforehand. The kits come from
// CEdPlayerKitAccess, the teams from the open map's setups; without a map or a setup the team list
// gets no rows.
void CEdEntityPropertyWidget::FillPlayerKitAndTeamLists() {
    m_pLabelPlayerKit->setText(Tr("PlayerKit"));
    m_pLabelTeam->setText(Tr("Team"));
    // Must come first: ShowPlayerKit and ApplyPortalPoint use row 0 to mean no kit.
    m_pPlayerKit->addItem(QString::fromLatin1(kUnitsNoKit));
    const CEdPlayerKitAccess& kits = CEdPlayerKitAccess::GetInstance();
    std::vector<CGdPlayerKit*> all;
    kits.PlayerKitGetAll(all);
    for (const CGdPlayerKit* kit : all) m_pPlayerKit->addItem(FromGameText(kits.PlayerKitGetName(kit)));

    CLogTypeBase* logType = IEdToolView::Get().GetLogType();
    const uint32_t setups = logType ? logType->GetTeamSetups().GetCount() : 0;
    if (setups == 1) {
        const CLogTeamSetup& setup = logType->GetTeamSetups().GetSetup(0);
        for (uint32_t i = 0; i < setup.GetTeamCount(); ++i)
            m_pTeam->addItem(FromGameText(setup.TeamGetByIndex(i).name));
    } else if (setups > 1) {
        // Only the built-in teams are common to every setup.
        m_pTeam->addItems({QStringLiteral("tm_Neutral"), QStringLiteral("tm_Animal"), QStringLiteral("tm_Creep")});
    }
}

// Works on m_ShownEntity for buildings, figures and portal points alike. A kit whose name is
// missing from the list leaves row 0 selected, because that row is chosen before the search.
void CEdEntityPropertyWidget::ShowPlayerKit() {
    m_pPlayerKit->setCurrentIndex(0);
    const CGdAspectPlayerKit* kit = m_ShownEntity ? KitOf(*m_ShownEntity) : nullptr;
    if (!kit) {
        m_pPlayerKit->setCurrentText(QString::fromLatin1(kUnitsNoKit));
        return;
    }
    // Of several equal names the last stays selected.
    const QString name = FromGameText(kit->GetPlayerKit());
    for (int i = 0; i < m_pPlayerKit->count(); ++i)
        if (m_pPlayerKit->itemText(i) == name) m_pPlayerKit->setCurrentIndex(i);
}

// Selects the row of a team given by number. With team 0, no setup or a deleted team it leaves the
// selection alone, so callers choose row 0 first.
void CEdEntityPropertyWidget::ShowTeam(uint8_t team) {
    CLogTeamSetup* setup = FirstSetup();
    if (!setup || team == 0) return;
    if (!setup->HasTeam(team)) {
        CEdPrompt::Information(this, Tr("Error"),
                               Tr("This entity is assigned a team that doesn't exist any more.\n"
                                  "Please select a valid team."));
        return;
    }
    // The number is turned into a name because rows are matched by text; a row's index is not a
    // team number.
    const QString name = FromGameText(setup->TeamGet(team).name);
    for (int i = 0; i < m_pTeam->count(); ++i)
        if (m_pTeam->itemText(i) == name) m_pTeam->setCurrentIndex(i);
}

// Fills the page for a building of either kind. The upgrade boxes are created first and checked
// afterwards from the building's aspect, so that order has to stay.
void CEdEntityPropertyWidget::ShowBuilding(CGdBuilding& building) {
    for (QWidget* w : {static_cast<QWidget*>(m_pFrameValueLevel), static_cast<QWidget*>(m_pFrameValuePlayerKit),
                       static_cast<QWidget*>(m_pFrameValueTeam), static_cast<QWidget*>(m_pGroupBuildingFlags)})
        w->show();
    for (QLineEdit* edit : {m_pAngleX, m_pAngleY, m_pAngleZ}) edit->setEnabled(true);
    m_pType->setText(Tr("Building"));

    m_pLevel->setValue(building.GetLevel());
    m_pCheckBuildingFlatten->setChecked((building.GetFlags() & CGdBuilding::FLAG_FLATTEN) != 0);
    // Inverted: the box is checked while the bit is clear. OnBuildingDisableDecal inverts in the
    // same way when writing, and the two must change together.
    m_pCheckBuildingDisableDecal->setChecked((building.GetFlags() & CGdBuilding::FLAG_DECAL_DISABLED) == 0);
    ShowPlayerKit();

    // OnUnitCountChanged applies the same test before it writes, so the row is offered only for
    // buildings whose count can be stored.
    if (building.IsTypeInList()) {
        m_pFrameValueUnitSpawn->show();
        if (const auto* spawn = dynamic_cast<const CGdAspectInitialWorkerSpawn*>(
                building.GetAspect(CGdAspect::TYPE_INITIAL_WORKER_SPAWN)))
            m_pUnitSpawn->setValue(spawn->GetWorkerAmount());
    }
    m_pEntityId->setText(QString::number(building.GetType()));

    const CResMain& db = CResMain::GetInstance();
    if (building.IsRTS()) {
        const CResBuildingRTS& record = db.BuildingGetRTS(building.GetType());
        m_pName->setText(FromGameText(record.GetEditorName()));
        if (!record.GetUpgrades().empty()) {
            m_pTab->setTabEnabled(m_pTab->indexOf(m_pTabBuildingUpgrades), true);
            QWidget* holder = m_pBuildingUpgradesLayout->parentWidget();
            for (const CResBuildingUpgrade& upgrade : record.GetUpgrades()) {
                auto* box = new QCheckBox(QString::fromStdU16String(upgrade.GetName()), holder);
                box->show();
                m_pBuildingUpgradesLayout->addWidget(box);
                // The upgrade's ID becomes the button's id in the group. The loop over the owned
                // upgrades below and OnBuildingUpgradeSelected both find the box by it.
                m_pUpgradeButtons->addButton(box, upgrade.GetID());
                m_UpgradeBoxes.push_back(box);
            }
        }
        // An RTS building without a player kit shows its team, but the row cannot be edited.
        if (!KitOf(building)) m_pFrameValueTeam->setEnabled(false);
    } else {
        m_pName->setText(FromGameText(db.BuildingGetNPC(building.GetType()).GetEditorName()));
    }

    if (const auto* upgrades =
            dynamic_cast<const CGdAspectBuildingUpgrade*>(building.GetAspect(CGdAspect::TYPE_BUILDING_UPGRADE))) {
        // button() returns null for an id without a box, so an upgrade the record does not list is
        // passed over.
        for (const auto& [id, state] : upgrades->GetUpgrades())
            if (QAbstractButton* box = m_pUpgradeButtons->button(int(id))) box->setChecked(true);
    }

    // Gives the list a defined row, since ShowTeam may return without selecting one and the
    // previous entity's team would remain.
    m_pTeam->setCurrentIndex(0);
    ShowTeam(building.GetTeam());
    m_pName->setToolTip(m_pName->text());
}

// A figure can only be turned about the Y axis here: that field is enabled, while the rows for X
// and Z are hidden.
void CEdEntityPropertyWidget::ShowFigure(CGdFigure& figure) {
    m_pTab->setTabEnabled(m_pTab->indexOf(m_pTabMerchant), true);
    for (QWidget* w : {m_pFrameValueLevel, m_pFrameValuePlayerKit, m_pFrameValueTeam, m_pFrameValueRoaming})
        w->show();
    m_pAngleY->setEnabled(true);
    m_pFrameValueAngleX->hide();
    m_pFrameValueAngleZ->hide();
    m_pType->setText(Tr("Figure"));

    m_pLevel->setValue(figure.GetLevel());
    ShowPlayerKit();
    m_pEntityId->setText(QString::number(figure.GetUnitID().GetNumber()));
    m_pName->setText(FromGameText(EdUnitRecord(figure).GetEditorName()));
    // Figures of kind 2 follow the rule of RTS buildings: without a player kit the team row is
    // locked.
    if (figure.GetUnitID().GetKind() == 2 && !KitOf(figure)) m_pFrameValueTeam->setEnabled(false);

    m_pTeam->setCurrentIndex(0);
    ShowTeam(figure.GetTeam());
    m_pLevel->setValue(figure.GetLevel());
    m_pName->setToolTip(m_pName->text());

    ShowMerchant();
    // Only ever checks the box, so it has to be clear before a figure is shown.
    if (figure.HasAspect(CGdAspect::TYPE_ROAM)) m_pRoaming->setChecked(true);
}

// Brings the kit aspect in line with the list. A changed kit is removed and built anew instead of
// being renamed, and choosing none just removes it. It needs a shown entity, as m_ShownEntity is
// used without a null test.
void CEdEntityPropertyWidget::ApplyPlayerKit() {
    CGdEntityPositioned* entity = m_ShownEntity;
    const QString text = m_pPlayerKit->currentText();
    const bool none = text == QString::fromLatin1(kUnitsNoKit);
    if (const CGdAspectPlayerKit* kit = KitOf(*entity)) {
        if (FromGameText(kit->GetPlayerKit()) == text) return;
        CommitUndo();
        entity->RemoveAspect(CGdAspect::TYPE_PLAYER_KIT);
        if (!none) new CGdAspectPlayerKit(*entity, ToGameText(text));
    } else if (!none) {
        CommitUndo();
        // The new aspect receives its entity through the constructor; no pointer to it is kept
        // here.
        new CGdAspectPlayerKit(*entity, ToGameText(text));
    }
}

// The reverse of ShowTeam: finds the team by its name in the first setup and stores its number. A
// name the setup does not have changes nothing.
void CEdEntityPropertyWidget::ApplyTeam() {
    CLogTeamSetup* setup = FirstSetup();
    if (!setup) return;
    // Looked up by hand first: a name the setup lacks (an empty list) would be reported as a critical error
    // and answer a team number no setup has.
    const std::string name = ToGameText(m_pTeam->currentText());
    for (uint32_t i = 0; i < setup->GetTeamCount(); ++i) {
        const CLogTeam& team = setup->TeamGetByIndex(i);
        if (team.name != name) continue;
        if (team.number != m_ShownEntity->GetTeam()) {
            CommitUndo();
            m_ShownEntity->SetTeam(team.number);
        }
        return;
    }
}

// Compares the level field with the given level and commits the undo snapshot if they differ. It
// does not store the level; on true the caller does, with the setter of its own class.
bool CEdEntityPropertyWidget::ApplyLevel(uint16_t current) {
    // The field is cut to 16 bits before comparing, just as when it is stored, so its range has to
    // stay within 0 to 65535.
    if (uint16_t(m_pLevel->value()) == current) return false;
    CommitUndo();
    return true;
}

// The steps that buildings and figures share; all three work on m_ShownEntity, so the entity
// passed to ApplyBuilding or ApplyFigure must be the shown one.
void CEdEntityPropertyWidget::ApplyKitAndPlacement() {
    ApplyPlayerKit();
    ApplyRotation();
    ApplyPosition();
}

void CEdEntityPropertyWidget::ApplyBuilding(CGdBuilding& building) {
    if (ApplyLevel(building.GetLevel())) building.SetLevel(uint16_t(m_pLevel->value()));
    ApplyKitAndPlacement();
    // Happens even if ApplyPosition changed nothing or refused the new place; the building then
    // gets the position it already had.
    building.SetPosition(building.GetWorldPosition());
    ApplyTeam();
}

// Roaming has no value of its own: the mere presence of the aspect means the figure roams, so the
// check box adds or removes it.
void CEdEntityPropertyWidget::ApplyFigure(CGdFigure& figure) {
    if (ApplyLevel(figure.GetLevel())) figure.SetLevel(uint16_t(m_pLevel->value()));
    ApplyKitAndPlacement();
    ApplyMerchant();
    ApplyTeam();
    const bool roams = figure.HasAspect(CGdAspect::TYPE_ROAM);
    if (m_pRoaming->isChecked() && !roams) {
        CommitUndo();
        new CGdAspectRoam(figure);
    } else if (!m_pRoaming->isChecked() && roams) {
        CommitUndo();
        figure.RemoveAspect(CGdAspect::TYPE_ROAM);
    }
}

// The building slots below ignore the signals the page raises while it fills its widgets: showing an entity
// must not write it back.

CGdBuilding* CEdEntityPropertyWidget::ShownBuilding() const {
    // Null when nothing is shown or the shown entity is not a building, so the slots need one test
    // for both.
    return dynamic_cast<CGdBuilding*>(m_ShownEntity);
}

// Writes the count at once instead of waiting for ApplyBuilding, which does not read this field.
// Without a worker spawn aspect the input is dropped; none is created here.
void CEdEntityPropertyWidget::OnUnitCountChanged(int count) {
    CGdBuilding* building = m_Filling ? nullptr : ShownBuilding();
    if (!building || !building->IsTypeInList()) return;
    auto* spawn =
        dynamic_cast<CGdAspectInitialWorkerSpawn*>(building->GetAspect(CGdAspect::TYPE_INITIAL_WORKER_SPAWN));
    if (!spawn) return;
    CommitUndo();
    spawn->SetWorkerAmount(uint16_t(count));
}

void CEdEntityPropertyWidget::OnBuildingUpgradeSelected(int id) {
    if (m_Filling || !m_ShownEntity) return;
    CommitUndo();
    auto* upgrades =
        dynamic_cast<CGdAspectBuildingUpgrade*>(m_ShownEntity->GetAspect(CGdAspect::TYPE_BUILDING_UPGRADE));
    if (!upgrades) return;
    // The slot receives only the id, so the new state is read from the box: checked adds the
    // upgrade, unchecked removes it.
    const QAbstractButton* box = m_pUpgradeButtons->button(id);
    if (box && box->isChecked())
        upgrades->DoCmdBuildingUpgrade(uint32_t(id));
    else
        upgrades->RemoveUpgrade(uint32_t(id));
}

// Shared by both flag slots. The m_Filling test matters because ShowBuilding sets the two boxes,
// which would otherwise write the flags back and create undo steps.
void CEdEntityPropertyWidget::WriteBuildingFlag(uint8_t bits, bool set) {
    CGdBuilding* building = m_Filling ? nullptr : ShownBuilding();
    if (!building) return;
    CommitUndo();
    if (set)
        building->SetFlag(bits);
    else
        building->ClearFlag(bits);
}

void CEdEntityPropertyWidget::OnBuildingFlattenModeChanged(bool on) {
    WriteBuildingFlag(CGdBuilding::FLAG_FLATTEN, on);
}

void CEdEntityPropertyWidget::OnBuildingDisableDecal(bool on) {
    // Bit 8 shows the decal: the box is checked while it is clear.
    WriteBuildingFlag(CGdBuilding::FLAG_DECAL_DISABLED, !on);
}

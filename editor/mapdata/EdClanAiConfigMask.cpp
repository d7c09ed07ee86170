/*
 * Edits the AI settings of the clans found in the team setup and writes each change straight into
 * CAiDataStore. Refill runs at every opening and gathers clans, fractions and enemy tags; choosing
 * a clan then loads its general values first and the page of its AI type second. m_Loading is
 * raised during such a load, so that signals from widgets being filled are not taken for edits.
 * Each user edit records the clan in m_pUndo before it changes the store, and closing, hiding or
 * refilling the dialog hands that entry to the undo manager.
 */
#include "EdClanAiConfigMask.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <iterator>
#include <optional>

#include "AiDataStore.h"
#include "BaseAssert.h"
#include "EdListView.h"
#include "EdPrompt.h"
#include "EdText.h"
#include "EdTsTeamSetupAccess.h"
#include "EdUndoRedoAccess.h"
#include "EdUndoRedoAiConfig.h"
#include "EdUndoRedoManager.h"
#include "GdAspectNPCTag.h"
#include "GdEntity.h"
#include "GdEntityIterator.h"
#include "LogTeamSetup.h"
#include "ResMain.h"

namespace {

// The store's configuration of a clan that has none yet, written in this order.
constexpr struct {
    int32_t id;
    int32_t value;
} kClanAiDefaults[] = {
    {CAiDataStore::ConstructionOffensive, 50},
    {CAiDataStore::Troupsize, 5},
    {CAiDataStore::MilitaryOffensive, 100},
    {CAiDataStore::AttackFrequency, 1},
    {CAiDataStore::Level, 1},
    {CAiDataStore::AiType, 0},
    {CAiDataStore::MilitaryOnlyUnitTimer, 30},
    {CAiDataStore::StartTroupsize, 2},
    {CAiDataStore::EndTimeTroupsize, 30},
    {CAiDataStore::ResourceMod, 100},
};

// Units the AI never spawns as a military-only player.
constexpr uint32_t kClanAiSkippedUnits[] = {69, 82, 83, 125, 126, 158, 188};
constexpr uint8_t kClanAiSkippedUnitFlags = 0x30;
constexpr uint16_t kClanAiUnitUpgradeFraction = 8;

const QString& ClanAiMark() {
    static const QString mark = QStringLiteral("x");
    return mark;
}

// Field texts read as unsigned decimal numbers; anything else is 0.
int32_t ClanAiNumber(const QString& text) {
    return int32_t(text.toUInt());
}

// An empty result keeps a missing parameter apart from a stored 0, a difference the load relies on
// for the shares and the passive stance.
std::optional<int32_t> ClanAiParameter(const CAiClanConfig& config, int32_t id) {
    auto it = config.Parameters.find(id);
    if (it == config.Parameters.end()) return std::nullopt;
    return it->second;
}

// The first top-level row whose column 0 reads `text` exactly.
QTreeWidgetItem* FindClanAiRow(const QTreeWidget& list, const QString& text) {
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        if (list.topLevelItem(i)->text(0) == text) return list.topLevelItem(i);
    return nullptr;
}

// A slider shows the defensive share; its labels both shares.
void ShowClanAiShares(QLabel* offensive, QLabel* defensive, int32_t offensiveValue) {
    defensive->setText(QString::number(100 - offensiveValue));
    offensive->setText(QString::number(offensiveValue));
}

void ShowClanAiSlider(QSlider* slider, QLabel* offensive, QLabel* defensive, int32_t offensiveValue) {
    // A stored offensive value of 70 puts the slider at 30 and the labels at 70 and 30. The labels
    // are set here as well because the slider's slot returns early while a clan is loading.
    slider->setValue(100 - offensiveValue);
    ShowClanAiShares(offensive, defensive, offensiveValue);
}

// Flips the row's mark in `column`; `write` (true: add) changes the store alike.
template <typename TWrite>
void ToggleClanAiRow(QTreeWidgetItem& row, int column, TWrite write) {
    // The mark in the row is the state: an empty cell means the entry is to be added, a filled one
    // that it is to be removed. The row and the store must therefore agree before the call.
    const bool add = row.text(column).isEmpty();
    write(add);
    row.setText(column, add ? ClanAiMark() : QString());
}

// Makes the first entry whose text is the number current; none matching leaves the combo box as it is.
void SelectClanAiComboNumber(QComboBox* combo, int32_t value) {
    const int index = combo->findText(QString::number(value), Qt::MatchExactly);
    if (index >= 0) combo->setCurrentIndex(index);
}

}  // namespace

// A null `access` selects the dialog's own m_OwnAccess. An access passed in is kept as a pointer,
// so it must outlive the dialog.
CEdClanAiConfigMask::CEdClanAiConfigMask(QWidget* parent, CEdTsTeamSetupAccess* access, CLogTypeBase* logType)
    : CEdClanAiConfigMaskBase(parent, "CEdClanAiConfigMask", false),
      m_pAccess(access ? access : &m_OwnAccess),
      m_AiTypeConstruction(QStringLiteral("With Construction")),
      m_AiTypeMilitaryOnly(QStringLiteral("Military only")),
      m_pLogType(logType) {
    m_pTagChooser = new CEdListView(this);
    m_pTagChooser->AddColumn(QStringLiteral("Tag Name"));
    m_pListEnemyScriptTags->setColumnWidth(0, m_pListEnemyScriptTags->width() - 10);
    // The validators restrict typing, for example to 1 to 32 for the level. Values set with
    // setText during a load are not checked by them.
    m_pValueLevel->setValidator(new QIntValidator(1, 32, m_pValueLevel));
    m_pValueAttackFrequency->setValidator(new QIntValidator(1, 60000, m_pValueAttackFrequency));
    m_pValueMilitaryOnlyUnitTimer->setValidator(new QIntValidator(1, 60000, m_pValueMilitaryOnlyUnitTimer));
    // The position is the stored value: index 0 and 1 are written as AiType and also serve as the
    // tab index in EnableTypePage, so the order of the entries must stay.
    m_pComboAiType->insertItem(0, m_AiTypeConstruction);
    m_pComboAiType->insertItem(1, m_AiTypeMilitaryOnly);
    // Refill replaces this label's text when the settings are locked, so the form's own text is
    // kept to be put back.
    m_NoAiPlayersText = m_pLabelNoAIPlayers->text();
    setModal(true);
}

CEdClanAiConfigMask::~CEdClanAiConfigMask() = default;

CLogTypeBase* CEdClanAiConfigMask::LogType() const {
    return EdUndoRedoAccess::LogType(m_pLogType);
}

void CEdClanAiConfigMask::Show(bool show) {
    if (!show) {
        // Like a close: what this opening changed can be undone.
        PushPending();
        hide();
        return;
    }
    // The team setup and the entities' tags may have changed since the last opening, so the lists
    // are built anew before the dialog appears.
    Refill();
    QDialog::show();
}

void CEdClanAiConfigMask::PushPending() {
    // The undo list drops an entry that recorded nothing.
    if (m_pUndo) CEdUndoRedoManager::GetInstance().Push(std::move(m_pUndo));
    // Leaves the member empty, so a second hide, close or reject after the first pushes nothing.
    m_pUndo.reset();
}

void CEdClanAiConfigMask::closeEvent(QCloseEvent* event) {
    PushPending();
    event->accept();
}

// Escape ends a QDialog through reject, so the pending entry has to be handed over here as well as
// in closeEvent.
void CEdClanAiConfigMask::reject() {
    PushPending();
    CEdClanAiConfigMaskBase::reject();
}

// Rebuilds the clan box, the fractions and the tag chooser from the team setup, then adds the tags
// of the map's entities to the chooser. The clan load comes after the lists because it needs the
// combo box and m_Fractions. The new undo entry comes last, once an older one has been pushed.
void CEdClanAiConfigMask::Refill() {
    m_pComboClan->clear();
    m_pTagChooser->Clear();
    m_Fractions.clear();
    auto addTag = [this](const QString& text) { m_pTagChooser->AddItem(text)->setText(1, text); };

    CLogTypeBase* logType = LogType();
    CEdTsTeamSetupAccess::NameList setups;
    CEdTsTeamSetupAccess::NameList teams;
    CEdTsTeamSetupAccess::NameList players;
    m_pAccess->TeamSetupGetNames(logType, setups);
    for (const std::string& setup : setups) {
        m_pAccess->TeamGetNames(logType, setup, teams);
        for (const std::string& team : teams) {
            addTag(EdText(team));
            m_pAccess->PlayerGetNames(logType, setup, team, players);
            for (const std::string& name : players) {
                CLogTeamPlayer player;
                m_pAccess->PlayerGet(logType, setup, team, name, player);
                // Computer slots and slots open to any player type become editable clans. A human
                // slot is offered as an enemy tag and gets no settings here.
                if (player.playerType == CEdTsTeamSetupAccess::PLAYERTYPE_COMPUTER ||
                    player.playerType == CEdTsTeamSetupAccess::PLAYERTYPE_ANY) {
                    m_pComboClan->addItem(EdText(name));
                    // Entry i of m_Fractions belongs to entry i of the clan box. CurrentFraction
                    // looks it up by the box's index, so both must grow and be cleared together.
                    m_Fractions.push_back(uint16_t(player.fraction));
                    if (name != m_CurrentClan) addTag(EdText(name));
                } else if (player.playerType == CEdTsTeamSetupAccess::PLAYERTYPE_HUMAN) {
                    addTag(EdText(name));
                }
            }
        }
    }

    // Settings the map keeps as read would be lost to the defaults a load writes: none is shown or edited.
    const bool kept = CAiDataStore::Instance().HasUnreadClanSettings();
    if (kept) {
        m_pComboClan->clear();
        m_Fractions.clear();
        // With an empty clan name the load functions and the list slots return at once, so nothing
        // is written to the store through them.
        m_CurrentClan.clear();
    }
    m_pComboClan->setEnabled(!kept);
    m_pLabelNoAIPlayers->setText(
        kept ? QStringLiteral("<b>Clan AI settings kept as read: they cannot be edited.</b>")
             : m_NoAiPlayersText);
    // Without a clan the data group is disabled, and the message label is shown instead of the
    // pages.
    const bool any = m_pComboClan->count() > 0;
    m_pGroupClanData->setEnabled(any);
    m_pTypeDependend->setVisible(any);
    m_pLabelNoAIPlayers->setVisible(!any);

    for (uint32_t category : {CGdEntity::CATEGORY_BUILDING, CGdEntity::CATEGORY_FIGURE,
                              CGdEntity::CATEGORY_OBJECT, CGdEntity::CATEGORY_RESOURCE_OBJECT}) {
        CGdEntityIterator entities(category);
        while (CGdEntity* entity = entities.Next())
            if (const auto* tag =
                    dynamic_cast<const CGdAspectNPCTag*>(entity->GetAspect(CGdAspect::TYPE_NPC_TAG)))
                addTag(EdText(tag->GetNPCTag()));
    }

    if (any) OnSelectClan(m_pComboClan->currentIndex());
    // An entry still held was never handed over (the dialog shown twice): its changes stay undoable.
    PushPending();
    // One entry gathers the edits of this opening, whichever clans they touch, so they are pushed
    // as a single undo step.
    m_pUndo = std::make_unique<CEdUndoRedoAiConfig>("Undo AI modifications");
}

void CEdClanAiConfigMask::OnSelectClan(int) {
    if (m_pComboClan->count() > 0) m_CurrentClan = EdBytes(m_pComboClan->currentText());
    // Raised before any widget is filled, because setting sliders and combo boxes emits the same
    // signals as a user's edit. It is a count, so one load ending inside another would not lift
    // the block too early.
    ++m_Loading;
    LoadClanDataGeneral();
    // Has to follow the general load, which sets the AI type box that is read here.
    FillTypePage(m_pComboAiType->currentIndex());
    --m_Loading;
}

// Shows the general values and the enemies of m_CurrentClan. Loading can also write: a clan
// without a configuration gets the defaults, and some missing or zero values are replaced in the
// store. These writes do not go through RecordClan, so they are not part of the undo entry.
void CEdClanAiConfigMask::LoadClanDataGeneral() {
    if (m_CurrentClan.empty()) return;
    m_pListEnemyScriptTags->clear();
    CAiDataStore& store = CAiDataStore::Instance();
    const CAiClanConfig* config = store.GetClanParameters(m_CurrentClan);
    if (!config) {
        for (const auto& parameter : kClanAiDefaults)
            store.SetClanParameter(m_CurrentClan, parameter.id, parameter.value);
        // The first lookup gave null, so the pointer has to be fetched again after the defaults
        // are written.
        config = store.GetClanParameters(m_CurrentClan);
        if (!config) {
            AssertFailedMsg(".\\EdClanAiConfigMask.cpp", __LINE__, "CEdClanAiConfigMask::LoadClanDataGeneral",
                            "ClanData pointer NULL");
            return;
        }
    }

    if (!config->Parameters.empty()) {
        // A value missing or 0 is replaced by `fallback` and written back; the value in effect.
        auto repaired = [&](int32_t id, int32_t fallback) {
            const std::optional<int32_t> value = ClanAiParameter(*config, id);
            if (value && *value != 0) return *value;
            // The configuration is read through the same pointer after this write, so the store
            // must keep the clan's object in place when a parameter is set.
            store.SetClanParameter(m_CurrentClan, id, fallback);
            return fallback;
        };
        // Level and attack frequency: a missing value shows 1 without being written.
        auto atLeastOne = [&](int32_t id) {
            const std::optional<int32_t> value = ClanAiParameter(*config, id);
            return value ? repaired(id, 1) : 1;
        };

        m_pValueLevel->setText(QString::number(atLeastOne(CAiDataStore::Level)));
        // A share of 0 is a real setting, fully defensive with the slider at 100, so the shares do
        // not go through `repaired`. A missing share leaves the slider as it is.
        if (const std::optional<int32_t> value =
                ClanAiParameter(*config, CAiDataStore::ConstructionOffensive))
            ShowClanAiSlider(m_pSliderConstruction, m_pLabelConstructionOffensiveValue,
                             m_pLabelConstructionDefensiveValue, *value);
        const std::optional<int32_t> military = ClanAiParameter(*config, CAiDataStore::MilitaryOffensive);
        if (military)
            ShowClanAiSlider(m_pSliderMilitary, m_pLabelMilitaryOffensiveValue,
                             m_pLabelMilitaryDefensiveValue, *military);
        m_pValueAttackFrequency->setText(QString::number(atLeastOne(CAiDataStore::AttackFrequency)));
        m_pValueMilitaryOnlyUnitTimer->setText(
            QString::number(repaired(CAiDataStore::MilitaryOnlyUnitTimer, 30)));
        // The fallback is the box's first entry, so a repaired value is one the box can show.
        SelectClanAiComboNumber(m_pComboTroupSize, repaired(CAiDataStore::Troupsize,
                                                            ClanAiNumber(m_pComboTroupSize->itemText(0))));
        SelectClanAiComboNumber(
            m_pComboStartTroupsize,
            repaired(CAiDataStore::StartTroupsize, ClanAiNumber(m_pComboStartTroupsize->itemText(0))));

        // A clan that has just been given the defaults has an offensive value of 100 and no
        // stance, so it gets 1; with 70 it would get 0. The result is stored, so later loads find
        // it and do not derive it again from a changed share.
        std::optional<int32_t> passive = ClanAiParameter(*config, CAiDataStore::MilitaryPassive);
        if (!passive) {
            // A new configuration has none: a fully offensive military means a passive stance.
            passive = military && *military == 100 ? 1 : 0;
            store.SetClanParameter(m_CurrentClan, CAiDataStore::MilitaryPassive, *passive);
        }
        // The value serves as the index here, while OnMilitaryPassiveChanged stores 1 for the
        // entry that reads "passive". That entry has to be at index 1 for loading and saving to
        // agree.
        if (*passive == 0 || *passive == 1) m_pComboMilitaryPassive->setCurrentIndex(*passive);

        m_pValueEndTimeTroupsize->setText(QString::number(repaired(CAiDataStore::EndTimeTroupsize, 1)));

        const int32_t type = ClanAiParameter(*config, CAiDataStore::AiType).value_or(0);
        // EnableTypePage can handle just these two values; any other stored type leaves the box
        // and the tabs as they are.
        if (type == 0 || type == 1) {
            m_pComboAiType->setCurrentIndex(type);
            EnableTypePage(type);
        }

        const int32_t resourceMod = repaired(CAiDataStore::ResourceMod, 100);
        m_pSliderResourceMod->setValue(resourceMod);
        // Set by hand, since OnResourceModChanged returns early while a clan is loading.
        m_pLabelResourceModVal->setText(QString::number(resourceMod));
    }

    // The list widget owns the rows created with it as parent, so the pointers are not kept.
    for (const std::string& enemy : config->Enemies)
        new QTreeWidgetItem(m_pListEnemyScriptTags, QStringList{EdText(enemy)});
}

void CEdClanAiConfigMask::EnableTypePage(int type) {
    // The page in use comes to the front: a disabled tab would otherwise stay the current one.
    m_pTypeDependend->setTabEnabled(type, true);
    m_pTypeDependend->setCurrentIndex(type);
    // With two pages, 1 - type is the other one: type 0 disables tab 1 and type 1 disables tab 0.
    // `type` must be 0 or 1.
    m_pTypeDependend->setTabEnabled(1 - type, false);
}

// Any other index, such as -1 for a box without a current entry, fills nothing.
void CEdClanAiConfigMask::FillTypePage(int type) {
    if (type == 0) LoadClanDataConstruction();
    if (type == 1) LoadClanDataMilitaryOnly();
}

uint16_t CEdClanAiConfigMask::CurrentFraction() const {
    // Without a current entry the index -1 turns into a huge size_t and at() throws
    // std::out_of_range. The callers first make sure that m_Fractions is not empty.
    return m_Fractions.at(size_t(m_pComboClan->currentIndex()));
}

// Fills the building and unit upgrade lists for the clan's fraction first and sets the marks from
// the store afterwards, because a mark needs its row to exist.
void CEdClanAiConfigMask::LoadClanDataConstruction() {
    if (m_CurrentClan.empty() || m_Fractions.empty()) return;
    const uint16_t fraction = CurrentFraction();
    const CResMain& db = CResMain::GetInstance();
    CAiDataStore& store = CAiDataStore::Instance();

    m_pListViewBuildings->clear();
    // Column 1 separates building rows (" ") from upgrade rows ("true"). The double-click slot
    // reads it back as the upgrade flag of the store's entry, so these texts are more than
    // display.
    for (const auto& [id, building] : db.GetBuildingsRTS())
        if (building.GetFaction() == fraction && store.IsBuildingAllowed(building))
            new QTreeWidgetItem(m_pListViewBuildings,
                                QStringList{QString::number(building.GetID()), QStringLiteral(" "),
                                            EdText(building.GetEditorName()), QString()});
    // An upgrade is listed when a row with its building's id is found, so the buildings have to be
    // in the list before this loop.
    for (const auto& [id, upgrade] : db.GetBuildingUpgrades())
        if (FindClanAiRow(*m_pListViewBuildings, QString::number(upgrade.GetBuilding())))
            new QTreeWidgetItem(m_pListViewBuildings,
                                QStringList{QString::number(upgrade.GetID()), QStringLiteral("true"),
                                            QString::fromStdU16String(upgrade.GetName()), QString()});

    m_pListViewUnitUpgrades->clear();
    const bool unitUpgrades = fraction == kClanAiUnitUpgradeFraction;
    // For any other fraction the list stays empty and disabled, and unit upgrades stored for the
    // clan find no row to mark.
    m_pListViewUnitUpgrades->setEnabled(unitUpgrades);
    if (unitUpgrades)
        for (const auto& [id, upgrade] : db.GetUnitUpgrades())
            new QTreeWidgetItem(
                m_pListViewUnitUpgrades,
                QStringList{QString::number(upgrade.GetID()), QString::fromStdU16String(upgrade.GetName()),
                            QStringLiteral("%1 -> %2").arg(upgrade.GetUnit()).arg(upgrade.GetTargetUnit()),
                            QString()});

    const CAiClanConfig* config = store.GetClanParameters(m_CurrentClan);
    if (!config) return;
    auto mark = [](QTreeWidget* list, QTreeWidgetItem* row, int column) {
        list->scrollToItem(row);
        list->setCurrentItem(row);
        row->setText(column, ClanAiMark());
    };
    for (const auto& [id, upgradeFlag] : config->TechTree) {
        QTreeWidgetItem* row = FindClanAiRow(*m_pListViewBuildings, QString::number(id));
        if (row && (row->text(1) == QLatin1String("true")) == (upgradeFlag != 0))
            mark(m_pListViewBuildings, row, 3);
    }
    for (int32_t id : config->UnitUpgradeTechTree)
        if (QTreeWidgetItem* row = FindClanAiRow(*m_pListViewUnitUpgrades, QString::number(id)))
            mark(m_pListViewUnitUpgrades, row, 3);
}

void CEdClanAiConfigMask::LoadClanDataMilitaryOnly() {
    if (m_CurrentClan.empty() || m_Fractions.empty()) return;
    const uint16_t fraction = CurrentFraction();
    m_pListViewMilitaryOnlyUnits->clear();
    for (const auto& [id, unit] : CResMain::GetInstance().GetUnitsRTS()) {
        if (unit.GetFaction() != fraction) continue;
        // A unit is left out when its id is in the skip list or when at least one of the two bits
        // in 0x30 is set; 0x10 alone is enough.
        if (std::find(std::begin(kClanAiSkippedUnits), std::end(kClanAiSkippedUnits), id) !=
                std::end(kClanAiSkippedUnits) ||
            (unit.GetFlags() & kClanAiSkippedUnitFlags) != 0)
            continue;
        new QTreeWidgetItem(m_pListViewMilitaryOnlyUnits,
                            QStringList{QString::number(id), EdText(unit.GetEditorName()), QString()});
    }
    const CAiClanConfig* config = CAiDataStore::Instance().GetClanParameters(m_CurrentClan);
    if (!config) return;
    for (int32_t id : config->MilitaryOnlyUnits) {
        // A stored id without a row, such as that of a unit filtered out above, gets no mark but
        // stays in the store.
        if (QTreeWidgetItem* row = FindClanAiRow(*m_pListViewMilitaryOnlyUnits, QString::number(id))) {
            m_pListViewMilitaryOnlyUnits->scrollToItem(row);
            row->setText(2, ClanAiMark());
        }
    }
}

// The slots call this before they write to the store, so that the entry meets the clan's settings
// as they were before the edit. Until the first Refill there is no entry and nothing is recorded.
void CEdClanAiConfigMask::RecordClan() {
    if (m_pUndo) m_pUndo->AddClan(m_CurrentClan);
}

// The common path of the single-value edits. It stores the value as given; limits come from the
// widgets and their validators.
void CEdClanAiConfigMask::WriteParameter(int32_t id, int32_t value) {
    if (!CanWrite()) return;
    RecordClan();
    CAiDataStore::Instance().SetClanParameter(m_CurrentClan, id, value);
}

void CEdClanAiConfigMask::OnLevelChanged() {
    // A text that does not read as a number is passed on as 0. If a 0 is stored, the next load of
    // the clan replaces it with 1.
    WriteParameter(CAiDataStore::Level, ClanAiNumber(m_pValueLevel->text()));
}

void CEdClanAiConfigMask::OnAttackFrequencyChanged() {
    WriteParameter(CAiDataStore::AttackFrequency, ClanAiNumber(m_pValueAttackFrequency->text()));
}

void CEdClanAiConfigMask::OnMilitaryOnlyUnitTimerChanged() {
    WriteParameter(CAiDataStore::MilitaryOnlyUnitTimer, ClanAiNumber(m_pValueMilitaryOnlyUnitTimer->text()));
}

void CEdClanAiConfigMask::OnEndTimeTroupsizeChanged() {
    WriteParameter(CAiDataStore::EndTimeTroupsize, ClanAiNumber(m_pValueEndTimeTroupsize->text()));
}

void CEdClanAiConfigMask::OnTroupSizeChanged(int index) {
    // The number in the entry's text is stored, not its index: choosing "5" stores 5.
    // SelectClanAiComboNumber finds the entry again by the same text.
    WriteParameter(CAiDataStore::Troupsize, ClanAiNumber(m_pComboTroupSize->itemText(index)));
}

void CEdClanAiConfigMask::OnStartTroupsizeChanged(int index) {
    WriteParameter(CAiDataStore::StartTroupsize, ClanAiNumber(m_pComboStartTroupsize->itemText(index)));
}

void CEdClanAiConfigMask::OnMilitaryPassiveChanged(int index) {
    WriteParameter(CAiDataStore::MilitaryPassive,
                   m_pComboMilitaryPassive->itemText(index) == QLatin1String("passive") ? 1 : 0);
}

// The slider carries the defensive share and the store the offensive one, so a slider at 30 is
// stored as 70. While loading, ShowClanAiSlider has the labels in hand and nothing may be written
// back.
void CEdClanAiConfigMask::OnMilitaryValueChanged(int value) {
    if (m_Loading) return;
    ShowClanAiShares(m_pLabelMilitaryOffensiveValue, m_pLabelMilitaryDefensiveValue, 100 - value);
    WriteParameter(CAiDataStore::MilitaryOffensive, 100 - value);
}

void CEdClanAiConfigMask::OnConstructionValueChanged(int value) {
    if (m_Loading) return;
    ShowClanAiShares(m_pLabelConstructionOffensiveValue, m_pLabelConstructionDefensiveValue, 100 - value);
    WriteParameter(CAiDataStore::ConstructionOffensive, 100 - value);
}

void CEdClanAiConfigMask::OnResourceModChanged() {
    if (m_Loading) return;
    const int value = m_pSliderResourceMod->value();
    m_pLabelResourceModVal->setText(QString::number(value));
    WriteParameter(CAiDataStore::ResourceMod, value);
}

// Stores the new AI type, then switches to its page and fills it, because a clan load fills just
// the page of the type in use at that time. While loading it does nothing, since OnSelectClan and
// LoadClanDataGeneral take the same steps themselves.
void CEdClanAiConfigMask::OnConstructionExistsChanged(int) {
    if (m_Loading) return;
    const int type = m_pComboAiType->currentIndex();
    if (!m_CurrentClan.empty()) {
        RecordClan();
        CAiDataStore::Instance().SetClanParameter(m_CurrentClan, CAiDataStore::AiType, type);
    }
    EnableTypePage(type);
    FillTypePage(type);
}

// A row holds nothing but its texts, so the id comes from column 0 and the flag from column 1.
// Double-clicking building 12 toggles the entry (12, 0), while upgrade 12 toggles (12, 1).
void CEdClanAiConfigMask::OnDoubleClickedTechTree(QTreeWidgetItem* item) {
    if (!item || m_CurrentClan.empty()) return;
    RecordClan();
    CAiDataStore& store = CAiDataStore::Instance();
    const int32_t id = ClanAiNumber(item->text(0));
    const int32_t upgradeFlag = item->text(1) == QLatin1String("true") ? 1 : 0;
    ToggleClanAiRow(*item, 3, [&](bool add) {
        if (add)
            store.AddTechTreeEntry(m_CurrentClan, id, upgradeFlag);
        else
            store.RemoveTechTreeEntry(m_CurrentClan, id, upgradeFlag);
    });
}

void CEdClanAiConfigMask::OnDoubleClickedUnitUpgradeTechTree(QTreeWidgetItem* item) {
    if (!item || m_CurrentClan.empty()) return;
    RecordClan();
    CAiDataStore& store = CAiDataStore::Instance();
    const int32_t id = ClanAiNumber(item->text(0));
    // Column 3 is the one LoadClanDataConstruction marks; the toggle would misread the state from
    // any other.
    ToggleClanAiRow(*item, 3, [&](bool add) {
        if (add)
            store.AddUnitUpgradeTechTreeEntry(m_CurrentClan, id);
        else
            store.RemoveUnitUpgradeTechTreeEntry(m_CurrentClan, id);
    });
}

void CEdClanAiConfigMask::OnDoubleClickedMilitaryOnlyUnits(QTreeWidgetItem* item) {
    if (!item || m_CurrentClan.empty()) return;
    RecordClan();
    CAiDataStore& store = CAiDataStore::Instance();
    const int32_t id = ClanAiNumber(item->text(0));
    // This list has three columns, id, name and mark, so its mark is in column 2 and not in 3 as
    // in the other two lists.
    ToggleClanAiRow(*item, 2, [&](bool add) {
        if (add)
            store.AddMilitaryOnlyUnit(m_CurrentClan, id);
        else
            store.RemoveMilitaryOnlyUnit(m_CurrentClan, id);
    });
}

// Lets the user pick a tag and adds it to both the list and the store. Every check comes before
// RecordClan, so a full list, a cancelled choice or a duplicate leaves the undo entry untouched.
void CEdClanAiConfigMask::OnInsertEnemy() {
    if (m_CurrentClan.empty()) return;
    // The list's header promises at most ten.
    if (m_pListEnemyScriptTags->topLevelItemCount() >= kMaxEnemies) return;
    if (!m_pTagChooser->Exec()) return;
    const QTreeWidgetItem* chosen = m_pTagChooser->GetSelectedItem();
    if (!chosen) return;
    const QString tag = chosen->text(0);
    // The comparison is exact and respects case, so "Wolf" and "wolf" count as two different tags.
    if (FindClanAiRow(*m_pListEnemyScriptTags, tag)) {
        CEdPrompt::Warning(nullptr, QStringLiteral("Error"), QStringLiteral("Tag already in enemy list"),
                           {QStringLiteral("Ok")});
        return;
    }
    RecordClan();
    new QTreeWidgetItem(m_pListEnemyScriptTags, QStringList{tag});
    CAiDataStore::Instance().AddEnemy(m_CurrentClan, EdBytes(tag));
}

void CEdClanAiConfigMask::OnRemoveEnemy() {
    if (m_CurrentClan.empty()) return;
    const QList<QTreeWidgetItem*> selected = m_pListEnemyScriptTags->selectedItems();
    if (selected.isEmpty()) return;
    // If several rows are selected, one call removes the first of them.
    QTreeWidgetItem* row = selected.first();
    RecordClan();
    CAiDataStore::Instance().RemoveEnemy(m_CurrentClan, EdBytes(row->text(0)));
    // Comes last because the store call still reads the row's text. Deleting a QTreeWidgetItem
    // also takes it out of its list.
    delete row;
}

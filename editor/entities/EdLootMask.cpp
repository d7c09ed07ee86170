/*
 * Lets the user compose one loot entry: an equipment item, a generic item with an optional skill,
 * or a misc item, each with a drop chance and a level. The constructor fills one chooser dialog
 * per item type from the game database, and these choosers hold the current choice, with the
 * buttons merely showing its name. Exec presets the choosers from an existing entry and runs the
 * dialog. OnAdd then reads the chooser of the active type, checks it and accepts, so m_Result is a
 * finished entry only after Exec has returned true.
 */
#include "EdLootMask.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <optional>

#include "EdItemChooser.h"
#include "EdListView.h"
#include "EdPrompt.h"
#include "ResMain.h"

namespace {

QString TrLootMask(const char* text) {
    return QCoreApplication::translate("CEdLootMask", text);
}

void Refuse(const QString& text) {
    CEdPrompt::Information(nullptr, TrLootMask("Error"), text);
}

// The skills a generic item may require, with the lowest level that may require each.
constexpr std::pair<uint32_t, uint32_t> kSkillMinLevels[] = {
    {6, 2},   {9, 5},   {12, 11}, {15, 20}, {19, 20}, {23, 20}, {27, 11},  {30, 20},
    {34, 20}, {38, 20}, {42, 5},  {45, 11}, {48, 20}, {52, 20}, {56, 20},  {60, 11},
    {63, 20}, {67, 20}, {71, 20}, {75, 2},  {81, 11}, {96, 11}, {114, 11}, {129, 11},
};

// These numbers are what m_Result.ItemType holds and what Exec and OnItemTypeChanged expect.
enum EItemType : int { eEquipment = 1, eGeneric = 2, eMisc = 3 };

}  // namespace

CEdLootMask::CEdLootMask(QWidget* parent) : CEdLootMaskBase(parent) {
    m_Result = CGdLootEntry{0, 0, 0, 0, 0};
    // Must be filled before the skill chooser, whose loop below uses it as a filter.
    m_MinLevels.insert(std::begin(kSkillMinLevels), std::end(kSkillMinLevels));
    const CResMain& db = CResMain::GetInstance();

    m_pEquipmentChooser = new CEdListView(this);
    m_pEquipmentChooser->AddColumn(TrLootMask("Equipment Items"));
    m_pEquipmentChooser->AddColumn(TrLootMask("ID"));
    EdFillGroupedChooser(*m_pEquipmentChooser, m_EquipmentTree, TrLootMask("Equipment Item"),
                         db.GetItemsEquipment(), [](QTreeWidgetItem&, const CResItemEquipment&) {});

    m_pSkillChooser = new CEdListView(this);
    m_pSkillChooser->AddColumn(TrLootMask("Skills"));
    m_pSkillChooser->AddColumn(TrLootMask("ID"));
    // Created only now because it needs the list widget of the chooser. Skills are listed without
    // groups, unlike the two item choosers.
    m_pSkillTree = std::make_unique<TEdResourceTree<CResSkill>>(nullptr, m_pSkillChooser->m_pListView);
    for (const auto& [id, skill] : db.GetSkills()) {
        // A skill without an entry in the level table is not offered at all.
        if (!m_MinLevels.count(id)) continue;
        QTreeWidgetItem* item = m_pSkillTree->AddRecord(skill);
        item->setText(0, QString::fromStdU16String(skill.GetName()));
        EdSetIdColumn(item, id);
    }

    m_pMiscChooser = new CEdListView(this);
    m_pMiscChooser->AddColumn(TrLootMask("Misc Items"));
    m_pMiscChooser->AddColumn(TrLootMask("ID"));
    EdFillGroupedChooser(*m_pMiscChooser, m_MiscTree, TrLootMask("Misc Item"), db.GetItemsMisc(),
                         [](QTreeWidgetItem&, const CResItemMisc&) {});

    // The same state that OnItemTypeChanged(1) would produce: equipment is active until the user
    // or Exec picks another type.
    m_pGrpEquipment->setEnabled(true);
    m_pGrpMiscItem->setEnabled(false);
    m_pGrpGeneric->setEnabled(false);
    m_pBtnEquipment->setChecked(true);
    m_Result.ItemType = eEquipment;
}

CEdLootMask::~CEdLootMask() = default;

// A skill that is not in the table, and 0 for no skill, need level 1; skill 15 needs 20. A generic
// item can therefore never be added at level 0.
uint32_t CEdLootMask::GetMinLevel(uint32_t skill) const {
    const auto it = m_MinLevels.find(skill);
    return it == m_MinLevels.end() || it->second == 0 ? 1 : it->second;
}

void CEdLootMask::OnItemTypeChanged(int kind) {
    QRadioButton* button = nullptr;
    switch (kind) {
        case eEquipment:
            button = m_pBtnEquipment;
            break;
        case eGeneric:
            button = m_pBtnGeneric;
            break;
        case eMisc:
            button = m_pBtnMisc;
            break;
        // An unknown type returns before anything is touched, so the former type stays active.
        default:
            return;
    }
    m_pGrpEquipment->setEnabled(kind == eEquipment);
    m_pGrpGeneric->setEnabled(kind == eGeneric);
    m_pGrpMiscItem->setEnabled(kind == eMisc);
    button->setChecked(true);
    m_Result.ItemType = kind;
}

// The button text is for display only; OnAdd asks the chooser for its selected row. A cancelled
// run leaves the text as it was.
void CEdLootMask::OnSelectEquipmentItem() {
    if (m_pEquipmentChooser->Exec())
        m_pBtnEquipmentItem->setText(m_pEquipmentChooser->GetSelectedItem()->text(0));
}

void CEdLootMask::OnSelectMiscItem() {
    if (m_pMiscChooser->Exec()) m_pBtnMiscItem->setText(m_pMiscChooser->GetSelectedItem()->text(0));
}

// For skill 12 the label reads "min. 11".
void CEdLootMask::ShowSkill(const QString& name, uint32_t skill) {
    m_pBtnSkill->setText(name);
    m_pMinLevel->setText(TrLootMask("min. ") + QString::number(GetMinLevel(skill)));
}

void CEdLootMask::ShowNoSkill() {
    m_pBtnSkill->setText(TrLootMask("Required Skill"));
    // OnAdd takes the skill from this selection, so clearing the button text alone would still
    // store the old skill.
    m_pSkillChooser->ClearSelection();
    m_pMinLevel->clear();
}

void CEdLootMask::OnAddGenericSkill() {
    if (!m_pSkillChooser->Exec()) return;
    const QTreeWidgetItem* item = m_pSkillChooser->GetSelectedItem();
    if (!item) return;
    ShowSkill(item->text(0), item->text(1).toUInt());
}

void CEdLootMask::OnClearSkill() {
    ShowNoSkill();
}

void CEdLootMask::OnAdd() {
    bool ok = false;
    int level = m_pLevel->text().toInt(&ok);
    // Text that is no number counts as level 0, which the generic case then refuses.
    if (!ok) level = 0;
    m_Result.DropChance = uint8_t(m_pLineDrop->value());
    m_Result.Level = uint16_t(level);
    // Both ids are reset because each type fills just one of them, and a refused attempt may have
    // left the other set.
    m_Result.ItemID = 0;
    m_Result.Skill = 0;

    switch (m_Result.ItemType) {
        case eEquipment:
            m_Result.ItemID = EdChosenRecordId(*m_pEquipmentChooser, m_EquipmentTree);
            if (!m_Result.ItemID) return Refuse(TrLootMask("No Equipment Item selected."));
            break;
        case eGeneric: {
            // The negative test has to come before the unsigned comparison below, where -1 would
            // turn into a huge number and pass the minimum. Refuse returns nothing, so returning
            // its call skips accept and keeps the dialog open.
            if (level < 0 || level > kMaxGenericLevel)
                return Refuse(TrLootMask("GenericItem Level must not be > 30."));
            m_Result.Skill = EdChosenRecordId(*m_pSkillChooser, *m_pSkillTree);
            const uint32_t minimum = GetMinLevel(m_Result.Skill);
            // With skill 12 the minimum is 11, so level 10 is refused and level 11 passes.
            if (uint32_t(level) < minimum) {
                return Refuse(TrLootMask("GenericItem Level is lower than the needed minimum (") +
                              QString::number(minimum) + TrLootMask(")."));
            }
            break;
        }
        case eMisc:
            m_Result.ItemID = EdChosenRecordId(*m_pMiscChooser, m_MiscTree);
            if (!m_Result.ItemID) return Refuse(TrLootMask("No Misc Item selected."));
            break;
        default:
            break;
    }
    accept();
}

// A negative id skips all presets, and the dialog opens with whatever it held last. For a generic
// entry the id is that of the required skill, not of an item.
bool CEdLootMask::Exec(int32_t id, int32_t dropChance, int32_t itemType, int32_t level) {
    if (id >= 0) {
        const uint32_t key = uint32_t(id);
        // Found means a row is selected afterwards (a record's name may be empty).
        auto select = [key](CEdListView& chooser) {
            // SelectRowById leaves the selection alone when it finds no row, so an old selection
            // would otherwise pass for a match.
            chooser.ClearSelection();
            const QString name = chooser.SelectRowById(key);
            return chooser.GetSelectedItem() ? std::optional<QString>(name) : std::nullopt;
        };
        auto presetItem = [&select](CEdListView& chooser, QPushButton& button) {
            const std::optional<QString> name = select(chooser);
            button.setText(name ? *name : TrLootMask("Select"));
        };
        // Only the chooser of the given type is preset. Choices left in the others do no harm, as
        // OnAdd reads just the active type.
        if (itemType == eEquipment) presetItem(*m_pEquipmentChooser, *m_pBtnEquipmentItem);
        if (itemType == eMisc) presetItem(*m_pMiscChooser, *m_pBtnMiscItem);
        if (itemType == eGeneric) {
            const std::optional<QString> name = select(*m_pSkillChooser);
            if (name)
                ShowSkill(*name, key);
            else
                ShowNoSkill();
            m_pLevel->setText(QString::number(level));
        }
        m_pLineDrop->setValue(dropChance);
        // Stores the type in m_Result; the remaining fields are not written until OnAdd.
        OnItemTypeChanged(itemType);
    }
    return CEdPrompt::Exec(*this) == QDialog::Accepted;
}

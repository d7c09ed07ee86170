// The Loot and Merchant tabs: an entity's loot slots and a figure's goods, listed and edited through the
// page's loot and merchant dialogs. Each list mirrors its aspect: the index in column 0 is the position in
// the aspect's list, and every change rebuilds the list.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "EdEntityPropertyWidget.h"
#include "EdLootMask.h"
#include "EdMerchantMask.h"
#include "GdAspectLoot.h"
#include "GdAspectMerchant.h"
#include "GdEntityPositioned.h"
#include "ResItemEquipment.h"
#include "ResItemGenericBase.h"
#include "ResItemGenericPrefix.h"
#include "ResItemGenericSuffix.h"
#include "ResItemMisc.h"
#include "ResMain.h"
#include "ResSkill.h"

namespace {

// The page holds at most this many loot slots.
constexpr size_t kMaxLootSlots = 5;
constexpr int kGenericPrefixLength = 14;  // "Generic Item: "

// Null when the entity has no loot aspect, because dynamic_cast passes a null pointer through.
// Callers have to test the result.
CGdAspectLoot* LootOf(const CGdEntity& entity) {
    return dynamic_cast<CGdAspectLoot*>(entity.GetAspect(CGdAspect::TYPE_LOOT));
}

// Returns the untranslated key, which callers pass through Tr. OnItemDoubleClicked compares column
// 1 with the same translated words, so a text changed here must be changed there too. For an
// unknown type the result is null: loot rows then leave the column empty, goods rows show
// "Unknown".
const char* ItemTypeText(uint32_t type) {
    switch (type) {
        case CResItemSlot::TYPE_EQUIPMENT: return "Equipment";
        case CResItemSlot::TYPE_GENERIC: return "Generic";
        case CResItemSlot::TYPE_MISC: return "Misc";
        default: return nullptr;
    }
}

// The index in column 0 of the list's current row; -1 without one.
int CurrentIndex(const QTreeWidget& list) {
    // Uses the current row, the one with the keyboard focus, which in Qt is not the same thing as
    // the selection.
    const QTreeWidgetItem* row = list.currentItem();
    return row ? row->text(0).toInt() : -1;
}

}  // namespace

// Rebuilds the loot list from the aspect. A null entity leaves the list empty and the tab
// disabled.
void CEdEntityPropertyWidget::ShowLoot(CGdEntity* entity) {
    m_pLstLoot->clear();
    // The 0 stands for no entity and has to differ from both categories tested below, because a
    // match leads on to dereferencing the entity.
    const uint32_t category = entity ? entity->GetCategory() : 0;
    // Figures can carry loot without further conditions, objects only when they are neither a
    // portal nor a travel stone.
    const bool lootable = category == CGdEntity::CATEGORY_FIGURE ||
                          (category == CGdEntity::CATEGORY_OBJECT && !entity->HasAspect(CGdAspect::TYPE_PORTAL) &&
                           !entity->HasAspect(CGdAspect::TYPE_TRAVEL_STONE));
    m_pTab->setTabEnabled(m_pTab->indexOf(m_pTabLoot), lootable);
    if (!lootable) return;
    // An entity that may carry loot but has no aspect yet keeps an enabled tab with an empty list,
    // which is what lets OnAddLoot start one.
    if (const CGdAspectLoot* loot = LootOf(*entity)) {
        int index = 0;
        for (const CGdLootEntry& slot : loot->GetLootList()) AddLootRow(slot, index++);
    }
}

// Passing the list to the row's constructor appends the row and makes the list its owner, so
// nothing is deleted here and clear() frees it.
void CEdEntityPropertyWidget::AddLootRow(const CGdLootEntry& slot, int index) {
    const CResMain& db = CResMain::GetInstance();
    auto* row = new QTreeWidgetItem(m_pLstLoot);
    row->setText(0, QString::number(index));
    if (const char* type = ItemTypeText(uint32_t(slot.ItemType))) row->setText(1, Tr(type));
    switch (slot.ItemType) {
        case CResItemSlot::TYPE_EQUIPMENT:
            row->setText(2, FromGameText(db.ItemEquipmentGet(slot.ItemID).GetEditorName()));
            row->setText(3, QString::number(slot.ItemID));
            break;
        case CResItemSlot::TYPE_MISC:
            row->setText(2, FromGameText(db.ItemMiscGet(slot.ItemID).GetEditorName()));
            row->setText(3, QString::number(slot.ItemID));
            break;
        // Generic slots show their level and skill instead of an item. Level 12 without a skill
        // gives "Generic Item: 12" and an empty column 3, which toUInt later reads as 0; with a
        // skill, its name follows after a comma and its id goes into column 3.
        case CResItemSlot::TYPE_GENERIC: {
            QString text = Tr("Generic Item: ") + QString::number(slot.Level);
            if (slot.Skill != 0) {
                text += QStringLiteral(", (") + QString::fromStdU16String(db.SkillGet(slot.Skill).GetName()) +
                        QStringLiteral(")");
                row->setText(3, QString::number(slot.Skill));
            }
            row->setText(2, text);
            break;
        }
        default:
            break;
    }
    row->setText(4, QString::number(slot.DropChance));
}

void CEdEntityPropertyWidget::OnAddLoot() {
    if (!m_ShownEntity) return;
    if (!m_pLootMask->Exec(-1, 0, 0, 0)) return;
    CGdAspectLoot* loot = LootOf(*m_ShownEntity);
    if (!loot) {
        // In this and the other edits CommitUndo is called before the entity is touched; keep that
        // order when adding a change.
        CommitUndo();
        // The constructor is handed the entity; no line here attaches the aspect or deletes it.
        loot = new CGdAspectLoot(*m_ShownEntity);
    }
    // A sixth slot is dropped without a word.
    if (loot->GetLootList().size() >= kMaxLootSlots) return;
    CommitUndo();
    loot->AddLootEntry(m_pLootMask->GetLootSlot());
    ShowLoot(m_ShownEntity);
}

void CEdEntityPropertyWidget::OnRemoveLoot() {
    if (!m_ShownEntity) return;
    const int index = CurrentIndex(*m_pLstLoot);
    CGdAspectLoot* loot = LootOf(*m_ShownEntity);
    // The index comes from the displayed text, so it is checked against the aspect's list before
    // use.
    if (loot && index >= 0 && size_t(index) < loot->GetLootList().size()) {
        CommitUndo();
        loot->RemoveLootEntry(size_t(index));
        // An aspect without content is not kept. The loot pointer must not be used after this
        // line.
        if (loot->IsEmpty()) m_ShownEntity->RemoveAspect(CGdAspect::TYPE_LOOT);
    }
    ShowLoot(m_ShownEntity);
}

void CEdEntityPropertyWidget::OnItemDoubleClicked() {
    const QTreeWidgetItem* row = m_pLstLoot->currentItem();
    if (!row) return;
    const QString type = row->text(1);
    // Misc is the fallback, also for a row whose type column is empty.
    int32_t itemType = CResItemSlot::TYPE_MISC;
    int32_t level = 0;
    if (type == Tr("Generic")) {
        itemType = CResItemSlot::TYPE_GENERIC;
        // Takes the level back out of the row's text: from "Generic Item: 12, (Name)" mid leaves
        // "12, (Name)", and the part before the first comma gives 12. Without a skill there is no
        // comma and section returns the whole rest.
        level = row->text(2).mid(kGenericPrefixLength).section(QLatin1Char(','), 0, 0).toInt();
    } else if (type == Tr("Equipment")) {
        itemType = CResItemSlot::TYPE_EQUIPMENT;
    }
    // Read before the dialog opens. Afterwards only this number is used, not the row pointer,
    // which a rebuild of the list would leave dangling.
    const int index = row->text(0).toInt();
    // For a generic row the first argument is the skill id, as column 3 holds that. Reading it
    // unsigned keeps ids above 2147483647, where toInt would give 0: "4000000000" becomes
    // -294967296, the same 32 bits.
    if (!m_pLootMask->Exec(int32_t(row->text(3).toUInt()), row->text(4).toInt(), itemType, level)) return;
    if (!m_ShownEntity) return;
    // Replacing keeps the number of slots, so a full list may be edited too.
    CGdAspectLoot* loot = LootOf(*m_ShownEntity);
    // Entity, aspect and index are checked after the dialog, against the state at that moment.
    if (!loot || index < 0 || size_t(index) >= loot->GetLootList().size()) return;
    CommitUndo();
    loot->SetLootEntry(size_t(index), m_pLootMask->GetLootSlot());
    ShowLoot(m_ShownEntity);
}

// Null both without a shown entity and without a merchant aspect, so callers need just one test.
CGdAspectMerchant* CEdEntityPropertyWidget::ShownMerchant() const {
    return m_ShownEntity ? dynamic_cast<CGdAspectMerchant*>(m_ShownEntity->GetAspect(CGdAspect::TYPE_MERCHANT))
                         : nullptr;
}

void CEdEntityPropertyWidget::ShowMerchant() {
    // Filling the boxes is no edit.
    const QSignalBlocker quietMerchant(m_pIsMerchant), quietEnabled(m_pMerchantEnabled);
    // Clearing comes before the test for a merchant, so that goods of the entity shown before
    // don't remain.
    m_pLstItems->clear();
    const CGdAspectMerchant* merchant = ShownMerchant();
    m_pIsMerchant->setChecked(merchant != nullptr);
    // The casts give the list elements one common type, which the braces need. m_pIsMerchant is
    // left out on purpose of the loop's effect: it has to stay usable to turn a figure into a
    // merchant.
    for (QWidget* w : {static_cast<QWidget*>(m_pMerchantEnabled), static_cast<QWidget*>(m_pMerchantPriceFactor),
                       static_cast<QWidget*>(m_pLstItems), static_cast<QWidget*>(m_pBtnAddItem),
                       static_cast<QWidget*>(m_pBtnRemoveItem)})
        w->setEnabled(merchant != nullptr);
    if (!merchant) {
        // The defaults of a new merchant.
        m_pMerchantPriceFactor->setText(QStringLiteral("1"));
        m_pMerchantEnabled->setChecked(true);
        return;
    }
    m_pMerchantEnabled->setChecked(merchant->GetEnabled() != 0);
    // Six significant digits without trailing zeros: 1 reads "1", like the default above, and 1.25
    // reads "1.25".
    m_pMerchantPriceFactor->setText(QString::number(merchant->GetPriceFactor(), 'g', 6));
    const std::vector<CResItemSlot> goods = merchant->GetItemList();
    int index = 0;
    for (const CResItemSlot& item : goods) AddGoodsRow(item, index++);
}

void CEdEntityPropertyWidget::AddGoodsRow(const CResItemSlot& item, int index) {
    const CResMain& db = CResMain::GetInstance();
    auto* row = new QTreeWidgetItem(m_pLstItems);
    row->setText(0, QString::number(index));
    const char* type = ItemTypeText(item.GetType());
    row->setText(1, Tr(type ? type : "Unknown"));
    row->setText(3, QString::number(item.GetItem()));
    row->setText(4, QString::number(item.GetCount()));
    switch (item.GetType()) {
        case CResItemSlot::TYPE_EQUIPMENT:
            row->setText(2, FromGameText(db.ItemEquipmentGet(item.GetItem()).GetEditorName()));
            break;
        case CResItemSlot::TYPE_MISC:
            row->setText(2, FromGameText(db.ItemMiscGet(item.GetItem()).GetEditorName()));
            break;
        case CResItemSlot::TYPE_GENERIC: {
            // The name is put together from up to three parts, prefix, base and suffix, with
            // single spaces between them. An id of 0 means that there is no prefix or suffix, and
            // its space is left out too.
            const CResGenericItemID& generic = item.GetGenericItem();
            QString name;
            if (generic.GetPrefix() != 0)
                name += FromGameText(db.ItemGenericPrefixGet(generic.GetPrefix()).GetEditorName()) + QLatin1Char(' ');
            name += FromGameText(db.ItemGenericBaseGet(generic.GetID()).GetEditorName());
            if (generic.GetSuffix() != 0)
                name += QLatin1Char(' ') + FromGameText(db.ItemGenericSuffixGet(generic.GetSuffix()).GetEditorName());
            row->setText(2, name);
            // Replaces the number written above, as a generic item is described by its parts
            // rather than by one item id.
            row->setText(3, QStringLiteral("-"));
            row->setText(7, QString::number(generic.GetLevel()));
            break;
        }
        default:
            return;  // no name and no prices
    }
    row->setText(5, QString::number(item.GetSellPrice()));
    row->setText(6, QString::number(item.GetBuyPrice()));
}

// Carries the merchant boxes over to the entity, touching only what differs. An entity must be
// shown while m_pIsMerchant is ticked, because a missing aspect is created on *figure.
void CEdEntityPropertyWidget::ApplyMerchant() {
    CGdEntityPositioned* figure = m_ShownEntity;
    CGdAspectMerchant* merchant = ShownMerchant();
    if (m_pIsMerchant->isChecked()) {
        if (!merchant) {
            CommitUndo();
            merchant = new CGdAspectMerchant(*figure);
        }
        const bool enabled = m_pMerchantEnabled->isChecked();
        // GetEnabled is reduced to a bool first, so that any nonzero value counts as enabled.
        if (enabled != (merchant->GetEnabled() != 0)) {
            CommitUndo();
            if (enabled)
                merchant->Enable();
            else
                merchant->Disable();
        }
        // toFloat expects a decimal point whatever the locale and gives 0 for text it can't parse.
        const float factor = m_pMerchantPriceFactor->text().toFloat();
        if (factor != merchant->GetPriceFactor()) {
            CommitUndo();
            merchant->SetPriceFactor(factor);
        }
    } else if (merchant) {
        CommitUndo();
        figure->RemoveAspect(CGdAspect::TYPE_MERCHANT);
    }
    // Runs even if nothing changed. After a merchant is created or removed, this is what enables
    // or greys out the other controls.
    ShowMerchant();
}

void CEdEntityPropertyWidget::OnAddItem() {
    if (!m_pMerchantMask->Exec()) return;
    // Looked up after the dialog closes, so the item goes to the merchant shown at that moment.
    CGdAspectMerchant* merchant = ShownMerchant();
    if (!merchant) return;
    CommitUndo();
    merchant->AddItem(m_pMerchantMask->GetItem());
    ShowMerchant();
}

void CEdEntityPropertyWidget::OnRemoveItem() {
    const int index = CurrentIndex(*m_pLstItems);
    CGdAspectMerchant* merchant = ShownMerchant();
    if (index < 0 || !merchant) return;
    CommitUndo();
    // The position is passed as 16 bits and isn't compared with the number of goods, so the list
    // must have been rebuilt since the last change.
    merchant->RemoveItemAt(uint16_t(index));
    ShowMerchant();
}

void CEdEntityPropertyWidget::OnMerchantItemDoubleClicked() {
    const int index = CurrentIndex(*m_pLstItems);
    CGdAspectMerchant* merchant = ShownMerchant();
    if (index < 0 || !merchant) return;
    // A local vector, so the item handed to the dialog doesn't depend on the aspect's own storage.
    const std::vector<CResItemSlot> goods = merchant->GetItemList();
    if (size_t(index) >= goods.size()) return;
    // Has to come before Exec, so that the dialog opens with the item being edited.
    m_pMerchantMask->SetItem(goods[size_t(index)]);
    if (!m_pMerchantMask->Exec()) return;
    CommitUndo();
    // Replaces the item at its position, which leaves the order and number of goods as they were.
    merchant->SetItem(uint16_t(index), m_pMerchantMask->GetItem());
    ShowMerchant();
}

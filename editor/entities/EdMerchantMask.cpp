/*
 * Composes one merchant item slot: an equipment or misc item picked from a list, or a generic item
 * made of base, prefix, suffix and level, each with a count. The constructor fills the choosers
 * from the game database; SetItem may then preset the form, and Exec runs it. m_Item is the shared
 * working slot: type changes rewrite it at once, while ids, count and level are read from the
 * widgets when OnAdd runs. OnAdd closes the dialog only after its checks pass. The slot machine
 * merely fills the id fields, so a drawn item goes through the same checks as a typed one.
 */
#include "EdMerchantMask.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <optional>

#include "EdItemChooser.h"
#include "EdListView.h"
#include "EdProductHub.h"
#include "EdPrompt.h"
#include "GdRandomGenerator.h"
#include "ResMain.h"

namespace {

// MakeChooser and RefreshGenericRow pass texts in through variables, so those strings are looked
// up at run time under this same context.
QString TrMerchantMask(const char* text) {
    return QCoreApplication::translate("CEdMerchantMask", text);
}

// Returns void so that a slot can refuse and leave in one statement, as in "return
// RefuseMerchant(...)". The box does not close the dialog, so the user can correct the input.
void RefuseMerchant(const QString& text) {
    CEdPrompt::Information(nullptr, TrMerchantMask("Error"), text);
}

// The values serve both as the kind given to OnItemTypeChanged and as the slot's type; that method
// casts one to the other, so the two must stay equal.
enum EMerchantItemType : int { eMerchantEquipment = 1, eMerchantGeneric = 2, eMerchantMisc = 3 };

// A decimal number of a field; 0 when the text is none.
uint32_t Number(const QLineEdit& field) {
    bool ok = false;
    const uint32_t value = field.text().toUInt(&ok);
    return ok ? value : 0;
}

// The top-level rows of a flat chooser (prefixes, suffixes): name and id.
template <class T, class Table>
void FillFlatChooser(CEdListView& chooser, TEdResourceTree<T>& tree, const Table& table) {
    // The id goes into the row's ID column, from which ChooseGenericPart and RefreshGenericRow
    // read it back as text.
    for (const auto& [id, record] : table) {
        QTreeWidgetItem* item = tree.AddRecord(record);
        item->setText(0, EdItemText(record.GetEditorName()));
        EdSetIdColumn(item, id);
    }
    (void)chooser;
}

// Columns 2 and 3 are the "Sell Price" and "Buy Price" columns, so this fits only choosers made
// with all four columns.
template <class T>
void ShowPrices(QTreeWidgetItem& item, const T& record) {
    item.setText(2, QString::number(record.GetValue1()));
    item.setText(3, QString::number(record.GetValue2()));
}

// The order of the names fixes the column numbers used elsewhere: 0 is the name, 1 the id. The
// parent given to the chooser is the dialog.
CEdListView* MakeChooser(QWidget* parent, std::initializer_list<const char*> columns) {
    auto* chooser = new CEdListView(parent);
    for (const char* column : columns) chooser->AddColumn(TrMerchantMask(column));
    return chooser;
}

// The product selector bit of the product whose folder name is `text`; 0 for none.
uint8_t ProductSelector(const QString& text) {
    const CEdProductHub& hub = CEdProductHub::GetInstance();
    // The type's number is the bit's position, so type 2 gives 1 << 2 = 4. A match is never 0,
    // which leaves 0 free to mean "none". Both sides of the comparison went through EdItemText,
    // since the combo box is filled that way too.
    for (uint32_t type = CEdProductHub::eBase; type <= CEdProductHub::eMod; ++type)
        if (EdItemText(hub.GetString(CEdProductHub::TProductType(type))) == text) return uint8_t(1u << type);
    return 0;
}

}  // namespace

// The choosers must be filled before RefreshGenericCaptions, which looks the ids up in them.
CEdMerchantMask::CEdMerchantMask(QWidget* parent) : CEdMerchantMaskBase(parent) {
    m_Item.Clear();
    // The validator only guides typing: QIntValidator lets an empty field or 70000 stand as
    // unfinished input, so OnAdd tests the count again. Each validator is owned by its field.
    m_pCount->setValidator(new QIntValidator(1, int(kMaxCount), m_pCount));
    // Much wider than the real limit, so a level that is too high can be typed and is then refused
    // with an explanation by CheckGenericItem or OnSlotMachine.
    m_pLevel->setValidator(new QIntValidator(1, 999999999, m_pLevel));
    const CResMain& db = CResMain::GetInstance();

    m_pEquipmentChooser = MakeChooser(this, {"Equipment Items", "ID", "Sell Price", "Buy Price"});
    EdFillGroupedChooser(*m_pEquipmentChooser, m_EquipmentTree, TrMerchantMask("Equipment Item"),
                         db.GetItemsEquipment(), ShowPrices<CResItemEquipment>);
    m_pMiscChooser = MakeChooser(this, {"Misc Items", "ID", "Sell Price", "Buy Price"});
    EdFillGroupedChooser(*m_pMiscChooser, m_MiscTree, TrMerchantMask("Misc Item"), db.GetItemsMisc(),
                         ShowPrices<CResItemMisc>);
    m_pBaseChooser = MakeChooser(this, {"Generic Items", "ID"});
    EdFillGroupedChooser(*m_pBaseChooser, m_BaseTree, TrMerchantMask("Generic Item"),
                         db.GetItemsGenericBase(), [](QTreeWidgetItem&, const CResItemGenericBase&) {});
    m_pPrefixChooser = MakeChooser(this, {"Generic Prefixes", "ID"});
    // This tree takes the chooser's list view when it is constructed, so it can only be made once
    // the chooser exists; hence the pointer. The suffix tree follows the same order.
    m_pPrefixTree =
        std::make_unique<TEdResourceTree<CResItemGenericPrefix>>(nullptr, m_pPrefixChooser->m_pListView);
    FillFlatChooser(*m_pPrefixChooser, *m_pPrefixTree, db.GetItemsGenericPrefix());
    m_pSuffixChooser = MakeChooser(this, {"Generic Suffixes", "ID"});
    m_pSuffixTree =
        std::make_unique<TEdResourceTree<CResItemGenericSuffix>>(nullptr, m_pSuffixChooser->m_pListView);
    FillFlatChooser(*m_pSuffixChooser, *m_pSuffixTree, db.GetItemsGenericSuffix());

    for (QGroupBox* group : {m_pGrpEquipment, m_pGrpMiscItem, m_pGrpGeneric}) group->setEnabled(false);
    m_pGrpEquipment->setEnabled(true);
    m_pBtnEquipment->setChecked(true);
    SetItemFields(eMerchantEquipment, m_Item.GetItem(), m_Item.GetGenericItem(), m_Item.GetCount());
    RefreshGenericCaptions();

    const CEdProductHub& hub = CEdProductHub::GetInstance();
    int current = 0;
    for (const std::string& product : hub.GetProductList()) {
        // The count before adding is the index the new entry will get. If the current product
        // folder is not in the list, the first entry is selected.
        if (product == hub.GetProductFolder()) current = m_pProductComboBox->count();
        m_pProductComboBox->addItem(EdItemText(product));
    }
    m_pProductComboBox->setCurrentIndex(current);
}

CEdMerchantMask::~CEdMerchantMask() = default;

// Callers pass parts of m_Item itself, such as its generic item. The new slot is built completely
// before the assignment replaces the old one, so those arguments are still intact when they are
// read.
void CEdMerchantMask::SetItemFields(uint32_t type, uint32_t item, const CResGenericItemID& generic,
                                    uint16_t count) {
    m_Item = CResItemSlot(type, item, generic, count);
}

// Serves clicks as well as SetItem, which is why it also checks the radio button. All groups are
// disabled first and then one is enabled, so at most one is active. An unknown kind leaves them
// all disabled and keeps the slot's type.
void CEdMerchantMask::OnItemTypeChanged(int kind) {
    for (QGroupBox* group : {m_pGrpEquipment, m_pGrpMiscItem, m_pGrpGeneric}) group->setEnabled(false);
    QGroupBox* group = nullptr;
    QRadioButton* button = nullptr;
    switch (kind) {
        case eMerchantEquipment:
            group = m_pGrpEquipment;
            button = m_pBtnEquipment;
            break;
        case eMerchantGeneric:
            group = m_pGrpGeneric;
            button = m_pBtnGeneric;
            break;
        case eMerchantMisc:
            group = m_pGrpMiscItem;
            button = m_pBtnMisc;
            break;
        default:
            break;
    }
    if (group) {
        group->setEnabled(true);
        button->setChecked(true);
        SetItemFields(uint32_t(kind), m_Item.GetItem(), m_Item.GetGenericItem(), m_Item.GetCount());
    }
    RefreshGenericCaptions();
}

// Changes the caption only. The choice itself stays in the chooser, and OnAdd fetches the id from
// there.
void CEdMerchantMask::OnSelectEquipmentItem() {
    if (m_pEquipmentChooser->Exec())
        m_pBtnEquipmentItem->setText(m_pEquipmentChooser->GetSelectedItem()->text(0));
}

void CEdMerchantMask::OnSelectMiscItem() {
    if (m_pMiscChooser->Exec()) m_pBtnMiscItem->setText(m_pMiscChooser->GetSelectedItem()->text(0));
}

// Copies the slot into the widgets for its type; the fields of the other types keep what they had.
// Call it before Exec to start from an existing slot.
void CEdMerchantMask::SetItem(const CResItemSlot& item) {
    m_Item = item;
    m_pCount->setText(QString::number(item.GetCount()));
    auto presetItem = [&item](CEdListView& chooser, QPushButton& button) {
        // Cleared first, so that an id without a row leaves nothing selected and the button falls
        // back to "Select" instead of showing an earlier choice.
        chooser.ClearSelection();
        const QString name = chooser.SelectRowById(item.GetItem());
        button.setText(chooser.GetSelectedItem() ? name : TrMerchantMask("Select"));
    };
    switch (item.GetType()) {
        case eMerchantEquipment:
            presetItem(*m_pEquipmentChooser, *m_pBtnEquipmentItem);
            break;
        case eMerchantMisc:
            presetItem(*m_pMiscChooser, *m_pBtnMiscItem);
            break;
        case eMerchantGeneric: {
            const CResGenericItemID& generic = item.GetGenericItem();
            m_pLevel->setText(QString::number(generic.GetLevel()));
            m_pGenBaseId->setText(QString::number(generic.GetID()));
            m_pGenPrefixId->setText(QString::number(generic.GetPrefix()));
            m_pGenSuffixId->setText(QString::number(generic.GetSuffix()));
            // Comes after the id fields are set, as the captions are derived from them; an id
            // without a row is reset to 0 here.
            RefreshGenericCaptions();
            break;
        }
        default:
            break;
    }
    // Enables the matching group and checks its button. m_Item already holds the new slot, so its
    // type is rewritten with the same value.
    OnItemTypeChanged(int(item.GetType()));
}

bool CEdMerchantMask::Exec() {
    return CEdPrompt::Exec(*this) == QDialog::Accepted;
}

// Stores the input in m_Item step by step, so a refused attempt leaves its values there. A bad
// count is reported but does not stop the method for equipment and misc items: with no item chosen
// either, the user sees both messages in turn.
void CEdMerchantMask::OnAdd() {
    // Drops the generic ids but keeps the level, so an equipment or misc slot carries no leftover
    // generic item.
    CResGenericItemID generic(0, 0, 0, m_Item.GetGenericItem().GetLevel());
    bool ok = false;
    // Read as 64 bits and compared before narrowing: 65537 cast straight to uint16_t would become
    // 1 and look valid.
    const qulonglong count = m_pCount->text().toULongLong(&ok);
    const uint32_t type = m_Item.GetType();
    const bool countOk = ok && count > 0 && count <= kMaxCount;
    SetItemFields(type, 0, generic, countOk ? uint16_t(count) : 0);
    if (!ok || count == 0)
        RefuseMerchant(TrMerchantMask("Count must be > 0!"));
    else if (count > kMaxCount)
        RefuseMerchant(TrMerchantMask("Count must be <= 65535!"));

    uint32_t item = 0;
    switch (type) {
        case eMerchantEquipment:
            item = EdChosenRecordId(*m_pEquipmentChooser, m_EquipmentTree);
            // An id of 0 stands for "nothing chosen".
            if (!item) return RefuseMerchant(TrMerchantMask("No Equipment Item selected."));
            SetItemFields(type, item, generic, m_Item.GetCount());
            break;
        case eMerchantMisc:
            item = EdChosenRecordId(*m_pMiscChooser, m_MiscTree);
            if (!item) return RefuseMerchant(TrMerchantMask("No Misc Item selected."));
            SetItemFields(type, item, generic, m_Item.GetCount());
            break;
        case eMerchantGeneric:
            // The count is tested first, so a bad one ends here without a second message from
            // CheckGenericItem.
            if (!countOk || !CheckGenericItem()) return;
            break;
        default:
            break;
    }
    if (countOk) accept();
}

// Expects OnAdd to have stored type and count, which it carries over while putting in the generic
// item. The order of the tests matters: the ids must be known to exist before the records are
// fetched to compare level and item class. The first failed test shows its message and ends the
// check.
bool CEdMerchantMask::CheckGenericItem() {
    const uint32_t level = Number(*m_pLevel);
    const CResGenericItemID generic(Number(*m_pGenBaseId), Number(*m_pGenPrefixId), Number(*m_pGenSuffixId),
                                    uint16_t(level));
    SetItemFields(m_Item.GetType(), m_Item.GetItem(), generic, m_Item.GetCount());

    // An id the database lacks counts as none: its look-up would end in a critical error.
    const CResMain& db = CResMain::GetInstance();
    const bool known = db.GetItemsGenericBase().count(generic.GetID()) &&
                       db.GetItemsGenericPrefix().count(generic.GetPrefix()) &&
                       db.GetItemsGenericSuffix().count(generic.GetSuffix());
    if (!generic.IsComplete() || !known) {
        RefuseMerchant(TrMerchantMask(
            "The Generic Item is invalid!\nGeneric Items need a valid Prefix, Base & Suffix."));
        return false;
    }
    // Tests the full number, not the 16-bit one in the slot: 65566 is stored as 30 and would pass
    // otherwise.
    if (level > uint32_t(kMaxGenericLevel)) {
        RefuseMerchant(TrMerchantMask("GenericItem Level must not be > 30."));
        return false;
    }
    const CResItemGenericBase& base = db.ItemGenericBaseGet(generic.GetID());
    // A base without a minimum counts as 1, so an empty level field, read as 0, is always refused.
    // With a minimum of 12, level 10 fails and the message names 12.
    const uint32_t minimum = base.GetMinLevel() ? base.GetMinLevel() : 1;
    if (level < minimum) {
        RefuseMerchant(TrMerchantMask("GenericItem Level is lower than needed minimum (") +
                       QString::number(minimum) + TrMerchantMask(")."));
        return false;
    }
    // Prefix and suffix must each support the item class of the base; they are not compared with
    // one another.
    if (!db.ItemGenericPrefixGet(generic.GetPrefix()).HasKind(base.GetItemClass())) {
        RefuseMerchant(TrMerchantMask("Selected Prefix is incompatible to the Generic Base item."));
        return false;
    }
    if (!db.ItemGenericSuffixGet(generic.GetSuffix()).HasKind(base.GetItemClass())) {
        RefuseMerchant(TrMerchantMask("Selected Suffix is incompatible to the Generic Base item."));
        return false;
    }
    return true;
}

// Sets caption and id field together, name from column 0 and id from column 1. The field is what
// counts later: CheckGenericItem reads the ids from the fields, not from the choosers. Cancelling
// changes neither.
void CEdMerchantMask::ChooseGenericPart(CEdListView& chooser, QLineEdit& field, QPushButton& button) {
    if (!chooser.Exec()) return;
    const QTreeWidgetItem* item = chooser.GetSelectedItem();
    if (!item) return;
    button.setText(item->text(0));
    field.setText(item->text(1));
}

void CEdMerchantMask::OnSelectGenItem() {
    ChooseGenericPart(*m_pBaseChooser, *m_pGenBaseId, *m_pBtnGenItem);
}

void CEdMerchantMask::OnSelectPrefix() {
    ChooseGenericPart(*m_pPrefixChooser, *m_pGenPrefixId, *m_pBtnPrefix);
}

void CEdMerchantMask::OnSelectSuffix() {
    ChooseGenericPart(*m_pSuffixChooser, *m_pGenSuffixId, *m_pBtnSuffix);
}

// Brings the button and the chooser's selection in line with the id field. An empty, non-numeric
// or unknown id restores the default caption and sets the field to "0".
void CEdMerchantMask::RefreshGenericRow(CEdListView& chooser, QLineEdit& field, QPushButton& button,
                                        const char* caption) {
    const uint32_t id = Number(field);
    const QString name = id ? chooser.SelectRowById(id) : QString();
    const QTreeWidgetItem* selected = chooser.GetSelectedItem();
    // Checks that the selected row really has this id, so a selection left from before is not
    // taken for a hit. The number is compared, not the typed text: "007" matches the row with id
    // 7.
    if (id && selected && selected->text(1) == QString::number(id)) {
        button.setText(name);
        return;
    }
    button.setText(TrMerchantMask(caption));
    field.setText(QStringLiteral("0"));
}

void CEdMerchantMask::OnGenBaseIdChanged() {
    RefreshGenericRow(*m_pBaseChooser, *m_pGenBaseId, *m_pBtnGenItem, "Base");
}

void CEdMerchantMask::OnGenPrefixIdChanged() {
    RefreshGenericRow(*m_pPrefixChooser, *m_pGenPrefixId, *m_pBtnPrefix, "Prefix");
}

void CEdMerchantMask::OnGenSuffixIdChanged() {
    RefreshGenericRow(*m_pSuffixChooser, *m_pGenSuffixId, *m_pBtnSuffix, "Suffix");
}

// Run after code has filled the id fields, so that captions and selections follow.
void CEdMerchantMask::RefreshGenericCaptions() {
    OnGenBaseIdChanged();
    OnGenPrefixIdChanged();
    OnGenSuffixIdChanged();
}

// Draws a random generic item for the level and product in the form. A refusal or a failed draw
// returns before any field is touched, so the previous ids stay. m_Item is not changed either; the
// drawn ids reach it through "Add".
void CEdMerchantMask::OnSlotMachine() {
    const uint32_t level = Number(*m_pLevel);
    if (level == 0 || level > uint32_t(kMaxGenericLevel))
        return RefuseMerchant(TrMerchantMask("GenericItem Level must be in range of 1 to 30."));
    // The product is identified by the text shown in the combo box, not by its index.
    const uint8_t selector = ProductSelector(m_pProductComboBox->currentText());
    if (!selector)
        return RefuseMerchant(
            TrMerchantMask("Product wrong, no Generic Item could be calculated. Please retry."));
    // A source set in m_pRandom takes precedence over the shared generator, which allows a draw
    // from a chosen sequence.
    IGtRandomSource& random = m_pRandom ? *m_pRandom : CGdRandomGenerator::GetInstance().GetRandom();
    const CResGenericItemID drawn =
        CResMain::GetInstance().CreateRandomGenericItem(0, uint16_t(level), 0, random, selector);
    // A draw that lacks a part is treated as no result.
    if (!drawn.IsComplete())
        return RefuseMerchant(TrMerchantMask("No Generic Item could be calculated. Please retry."));
    m_pGenBaseId->setText(QString::number(drawn.GetID()));
    m_pGenPrefixId->setText(QString::number(drawn.GetPrefix()));
    m_pGenSuffixId->setText(QString::number(drawn.GetSuffix()));
    RefreshGenericCaptions();
}

/*
 * Connects the form to the kits of the map. Showing a kit stores its name in m_ShownName, and
 * saving uses that name to find the kit again, so no kit pointer outlives a method. Edits stay in
 * the fields until OnSave compares them with the kit and writes the differences. Creating,
 * deleting and saving each note the kit in the open undo entry, refill the list, which returns the
 * display to the first kit, and then signal the change.
 */
#include "EdPlayerKitMask.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QIntValidator>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <vector>

#include "EdPlayerKitAccess.h"
#include "EdPrompt.h"
#include "EdText.h"
#include "EdUndoRedoEntity.h"
#include "EdUndoRedoManager.h"
#include "GdIdAdministration.h"
#include "GdPlayerKit.h"

namespace {

// The goods the dialog shows.
constexpr uint32_t kStone = 1;
// Shown in the field m_pIron, whose caption reads "Silver".
constexpr uint32_t kSilver = 4;
constexpr uint32_t kLenya = 5;

// Amounts are stored as signed 16-bit numbers: a larger one would wrap and remove the good.
constexpr int kMaxAmount = 32767;

}  // namespace

CEdPlayerKitMask::CEdPlayerKitMask(QWidget* parent, const char* name)
    : CEdPlayerKitMaskBase(parent, name ? name : "CEdPlayerKitMask", true) {
    // Each validator is a child of its field and is destroyed with it. It limits typing but still
    // lets unfinished text stand, so OnSave checks again.
    for (QLineEdit* edit : {m_pStone, m_pIron, m_pLenya}) edit->setValidator(new QIntValidator(0, kMaxAmount, edit));
    m_pStone->setFocus();
    setTabOrder(m_pStone, m_pIron);
    setTabOrder(m_pIron, m_pLenya);
    setTabOrder(m_pLenya, m_pSave);
}

CEdPlayerKitMask::~CEdPlayerKitMask() = default;

void CEdPlayerKitMask::SetVisible(bool visible) {
    if (visible) {
        m_pUndo = std::make_unique<CEdUndoRedoEntity>("Undo player kit modifications");
        m_pUndo->SetFlag(1);
        FillList();
        show();
    } else {
        // The entry is null when the dialog was never opened or is closed already, so a second
        // close pushes nothing.
        if (m_pUndo) CEdUndoRedoManager::GetInstance().Push(std::move(m_pUndo));
        m_pUndo.reset();
        hide();
    }
}

void CEdPlayerKitMask::closeEvent(QCloseEvent* event) {
    // Accepting the event would hide the dialog without going through SetVisible(false), and the
    // undo entry would not be pushed.
    event->ignore();
}

void CEdPlayerKitMask::OnClose() {
    SetVisible(false);
}

// Covers just what needs a shown kit; the list and the New, Delete and Close buttons stay usable
// on a map without kits.
void CEdPlayerKitMask::SetAmountsEnabled(bool enabled) {
    for (QWidget* widget : std::initializer_list<QWidget*>{m_pPlayerKitName, m_pStone, m_pIron, m_pLenya,
                                                           m_pActiveFlag, m_pSave})
        widget->setEnabled(enabled);
}

void CEdPlayerKitMask::FillList() {
    CEdPlayerKitAccess& access = CEdPlayerKitAccess::GetInstance();
    std::vector<CGdPlayerKit*> kits;
    access.PlayerKitGetAll(kits);
    {
        // Refilling must not show the details of whatever item becomes current on the way.
        const QSignalBlocker block(m_pPlayerKitList);
        m_pPlayerKitList->clear();
        for (CGdPlayerKit* kit : kits) m_pPlayerKitList->addItem(EdText(access.PlayerKitGetName(kit)));
    }
    if (m_pPlayerKitList->count() > 0) {
        // The signals were blocked during the refill, so the first kit's details have to be shown
        // by hand.
        ShowDetails(EdBytes(m_pPlayerKitList->item(0)->text()));
        return;
    }
    m_pPlayerKitName->clear();
    m_pActiveFlag->setChecked(true);
    for (QLineEdit* edit : {m_pStone, m_pIron, m_pLenya}) edit->setText(QStringLiteral("0"));
    SetAmountsEnabled(false);
}

// An unknown name leaves the display and m_ShownName as they were.
void CEdPlayerKitMask::ShowDetails(const std::string& name) {
    CEdPlayerKitAccess& access = CEdPlayerKitAccess::GetInstance();
    CGdPlayerKit* kit = nullptr;
    if (!access.PlayerKitGet(name, kit)) return;
    SetAmountsEnabled(true);
    m_pPlayerKitName->setText(EdText(name));
    m_ShownName = name;
    m_pActiveFlag->setChecked(kit->GetActive() != 0);
    // A kit lists only the goods it has, so without this reset a missing kind would keep the
    // amount of the kit shown before. A kit with just 50 of kind 1 shows 50, 0, 0.
    for (QLineEdit* edit : {m_pStone, m_pIron, m_pLenya}) edit->setText(QStringLiteral("0"));
    for (const CGdPlayerKit::SGood& good : kit->GetGoods()) {
        const QString amount = QString::number(good.Amount);
        if (good.Type == kStone)
            m_pStone->setText(amount);
        else if (good.Type == kSilver)
            m_pIron->setText(amount);
        else if (good.Type == kLenya)
            m_pLenya->setText(amount);
    }
}

// Called before a kit is changed or deleted, but after one is created, since there is nothing to
// note earlier. Without an open entry the change goes ahead unrecorded.
void CEdPlayerKitMask::Record(CGdPlayerKit* kit, uint32_t kind) {
    if (m_pUndo && kit) m_pUndo->AddEntity(kit, kind);
}

void CEdPlayerKitMask::OnPlayerKitSelected(QListWidgetItem* item) {
    // The list reports null when no item is current any more.
    if (item) ShowDetails(EdBytes(item->text()));
}

void CEdPlayerKitMask::OnOpenCreationDialog() {
    const CEdPrompt::STextAnswer answer =
        CEdPrompt::GetTextInput(this, QStringLiteral("New PlayerKit"), QStringLiteral("Enter PlayerKit Name:"));
    if (answer.confirmed && !answer.text.isEmpty()) OnCreate(answer.text);
}

void CEdPlayerKitMask::OnCreate(QString name) {
    m_pPlayerKitName->setText(name);
    CGdPlayerKit* kit = CEdPlayerKitAccess::GetInstance().PlayerKitCreate(EdBytes(name));
    Record(kit, CEdUndoRedoEntity::ePlaced);
    // The list shows the first kit's real amounts; zeroing them here would let the next save wipe them.
    FillList();
    emit Sig_GameDataChanged();
}

void CEdPlayerKitMask::OnDelete() {
    const QList<QListWidgetItem*> selected = m_pPlayerKitList->selectedItems();
    if (selected.isEmpty()) return;
    QListWidgetItem* item = selected.front();
    CGdPlayerKit* kit = nullptr;
    const QString name = item->text();
    if (!CEdPlayerKitAccess::GetInstance().PlayerKitGet(EdBytes(name), kit)) return;
    const int answer = CEdPrompt::Question(nullptr, QStringLiteral("Really delete PlayerKit?"), name,
                                           {QStringLiteral("Yes"), QStringLiteral("No")}, 0, 1);
    // Answer 0 is the "Yes" entry; any other answer keeps the kit.
    if (answer != 0) return;
    // Has to come before the delete, which leaves the pointer dangling.
    Record(kit, CEdUndoRedoEntity::eRemoved);
    delete kit;
    FillList();
    emit Sig_GameDataChanged();
}

void CEdPlayerKitMask::OnSave() {
    const QString newName = m_pPlayerKitName->text();
    if (newName.isEmpty()) return;
    CEdPlayerKitAccess& access = CEdPlayerKitAccess::GetInstance();
    CGdPlayerKit* kit = nullptr;
    const std::string name = EdBytes(newName);
    if (name != m_ShownName) {
        CGdPlayerKit* shown = nullptr;
        if (access.PlayerKitGet(m_ShownName, shown)) Record(shown, CEdUndoRedoEntity::eModified);
        CGdIdAdministration::GetInstance().RenameTag(m_ShownName, name);
        // Keeps hold of the renamed kit. If "A" is renamed to "B" while another "B" exists, a
        // lookup by the new name could find the other kit and give it the amounts.
        kit = shown;
    }
    if (!kit) access.PlayerKitGet(name, kit);
    if (!kit) return;

    const std::pair<QLineEdit*, uint32_t> amounts[] = {{m_pStone, kStone}, {m_pIron, kSilver}, {m_pLenya, kLenya}};
    for (const auto& [edit, kind] : amounts) {
        // Text above the top is still intermediate input to the validator; keep the kit's amount then.
        if (!edit->text().isEmpty() && !edit->hasAcceptableInput()) continue;
        // Empty text converts to 0, which removes the good.
        const int16_t amount = edit->text().toShort();
        // Skipping equal amounts keeps the good's place in the kit's list and adds no needless
        // undo record.
        if (amount == access.GoodGetAmount(kit, kind)) continue;
        Record(kit, CEdUndoRedoEntity::eModified);
        access.GoodSetAmount(kit, kind, amount);
    }
    const uint32_t active = m_pActiveFlag->isChecked() ? 1 : 0;
    // Compared as truth values, so a stored 2 counts as active and is not rewritten to 1.
    if ((kit->GetActive() != 0) != (active != 0)) {
        Record(kit, CEdUndoRedoEntity::eModified);
        kit->SetActive(active);
    }
    FillList();
    emit Sig_GameDataChanged();
}

// Toggling changes nothing by itself; OnSave reads the box.
void CEdPlayerKitMask::OnToggleActive(bool) {}

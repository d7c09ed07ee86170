/*
 * Runs the dialog in which a set of terrain textures is put together and written to the map.
 * m_Available mirrors the listed folder and is rebuilt with its buttons, while m_Selected is
 * created once by the first BuildAvailable and then reused. In both lists an entry's id is its
 * button id, and for the selected ones it is also the world slot. Names reach the world only
 * through OnApply, whereas blocked flags are written at once by SetSlotBlocked. After a map change
 * ReloadFromMap has to run so that the slots match the new world.
 */
#include "TextureSelectionMask.h"

#include <QAbstractButton>
#include <algorithm>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>

#include "EdFormKit.h"
#include "EdText.h"
#include "EdUndoRedoManager.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "TextureSelection.h"

namespace {

const char* const kStartLabel = "westguards (Base)";

QScrollArea* MakeView(QFrame* frame) {
    auto* view = new QScrollArea(frame);
    view->setGeometry(frame->contentsRect());
    view->setMinimumSize(frame->contentsRect().size());
    view->setWidgetResizable(true);
    return view;
}

// A box of 8 columns inside the view, with the button group that names its buttons by id.
QWidget* MakeBox(QScrollArea* view, QButtonGroup*& group) {
    // The box has no parent at first; setWidget hands it to the scroll area. The group is a child
    // of the box, so deleting the box removes layout, buttons and group together.
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->setSpacing(4);
    group = new QButtonGroup(box);
    view->setWidget(box);
    return box;
}

QPushButton* AddButton(QWidget* box, QButtonGroup* group, int id) {
    auto* button = new QPushButton(box);
    button->setFixedSize(CTextureSelectionMask::kButtonSide, CTextureSelectionMask::kButtonSide);
    button->setIconSize(QSize(CTextureSelectionMask::kPreviewSide, CTextureSelectionMask::kPreviewSide));
    // The id alone fixes the grid place: with 8 columns, id 10 lands in row 1, column 2.
    static_cast<QGridLayout*>(box->layout())
        ->addWidget(button, id / CTextureSelectionMask::kColumns, id % CTextureSelectionMask::kColumns);
    group->addButton(button, id);
    return button;
}

}  // namespace

CTextureSelectionMask::CTextureSelectionMask(QWidget* parent)
    : CTextureSelectionMaskBase(parent, "CTextureSelectionMask") {
    // Equal minimum and maximum sizes keep the dialog at the size the base form gave it.
    setMinimumSize(size());
    setMaximumSize(size());
    m_pAvailableView = MakeView(m_pAvailableTexturesFrame);
    m_pSelectedView = MakeView(m_pSelectedTexturesFrame);
    m_pSelectedBox = MakeBox(m_pSelectedView, m_pSelectedGroup);
    // Taken before any slot is coloured, as this is the background that SetSlotBlocked and
    // OnTextureRemove return to.
    m_DefaultColour = m_pSelectedBox->palette().color(QPalette::Button);

    CTextureSelection& selection = CTextureSelection::GetInstance();
    for (const std::string& label : selection.ListDirectories()) m_pDirectoryCombo->addItem(EdText(label));
    const auto [startFolder, startRoot] = CTextureSelection::SplitLabel(kStartLabel);
    for (int i = 0; i < m_pDirectoryCombo->count(); ++i) {
        const auto [folder, root] = CTextureSelection::SplitLabel(EdBytes(m_pDirectoryCombo->itemText(i)));
        // SplitLabel lower-cases the root, so roots match regardless of case, while the folder
        // must match exactly.
        if (folder == startFolder && root == startRoot) {
            m_pDirectoryCombo->setCurrentIndex(i);
            break;
        }
    }
    // This first call also creates the 32 slot buttons, so it is needed whether or not the combo
    // box holds the start label.
    BuildAvailable(QString::fromLatin1(kStartLabel));
}

CTextureSelectionMask::~CTextureSelectionMask() = default;

void CTextureSelectionMask::BuildAvailable(const QString& label) {
    const std::string text = EdBytes(label);
    const auto [folder, root] = CTextureSelection::SplitLabel(text);
    CTextureSelection& selection = CTextureSelection::GetInstance();

    delete m_pAvailableBox;  // its buttons and group with it
    m_pAvailableBox = MakeBox(m_pAvailableView, m_pAvailableGroup);
    // Each rebuild makes a new group, so the connection has to be made again; the old one ended
    // with the old group.
    connect(m_pAvailableGroup, &QButtonGroup::idClicked, this, [this](int id) { OnTextureAdd(id); });

    m_Available.clear();
    int id = 0;
    for (const std::string& file : selection.ListTextures(text, std::string(), "*.*")) {
        QPushButton* button = AddButton(m_pAvailableBox, m_pAvailableGroup, id);
        SEntry entry;
        entry.name = folder.empty() ? file : root + "/gfx/terrain/" + folder + "/" + file;
        entry.root = root;
        entry.id = id++;
        button->setIcon(QIcon(selection.MakePreview(entry.name, kPreviewSide, kPreviewSide)));
        button->setToolTip(EdText(file));
        m_Available.push_back(entry);
        button->show();
    }
    m_pAvailableBox->show();

    // The slots are built only once. Later folder changes end here and leave the chosen textures
    // alone.
    if (!m_pSelectedGroup->buttons().isEmpty()) return;
    for (int slot = 0; slot < kSlots; ++slot) {
        QPushButton* button = AddButton(m_pSelectedBox, m_pSelectedGroup, slot);
        button->setEnabled(false);
        button->installEventFilter(this);
        SEntry entry;
        entry.root = root;
        entry.id = slot;
        m_Selected.push_back(entry);
    }
    // FreeSlot returns the lowest free slot, so on the fresh list name i lands in slot i.
    for (const std::string& name : selection.GetSelection()) AssignToFreeSlot(name);
}

CTextureSelectionMask::SEntry* CTextureSelectionMask::FreeSlot() {
    for (SEntry& entry : m_Selected)
        if (!entry.used) return &entry;
    return nullptr;
}

void CTextureSelectionMask::FillSlotButton(SEntry& entry, const QPixmap& preview) {
    QAbstractButton* button = m_pSelectedGroup->button(entry.id);
    button->setIcon(QIcon(preview));
    button->setEnabled(true);
    button->setToolTip(EdText(entry.name));
    // The flag belongs to the world slot, not to the texture, so a new texture takes over the
    // state its slot has in the world. Going through SetSlotBlocked brings the colour and
    // entry.blocked in line; a flag of 0 or 1 is written back unchanged, which SetBlocked ignores.
    SetSlotBlocked(entry.id, CTextureSelection::GetInstance().IsBlocked(entry.id) != 0);
    m_pSelectedBox->show();
}

void CTextureSelectionMask::AssignToFreeSlot(const std::string& name) {
    SEntry* entry = FreeSlot();
    if (!entry) return;
    entry->used = true;
    entry->name = name;
    FillSlotButton(*entry, CTextureSelection::GetInstance().GetPreview(name, kPreviewSide, kPreviewSide));
}

void CTextureSelectionMask::OnTextureAdd(int id) {
    const auto available =
        std::find_if(m_Available.begin(), m_Available.end(), [id](const SEntry& e) { return e.id == id; });
    if (available == m_Available.end()) return;
    // The same name from the same root is taken only once, so a second click on an available
    // texture does nothing.
    for (const SEntry& entry : m_Selected)
        if (entry.name == available->name && entry.root == available->root) return;
    SEntry* entry = FreeSlot();
    if (!entry) return;
    entry->used = true;
    entry->name = available->name;
    entry->root = available->root;
    CTextureSelection& selection = CTextureSelection::GetInstance();
    // An entry with a root already has its full path and is loaded directly; without one,
    // GetPreview tries the data roots in turn.
    FillSlotButton(*entry, entry->root.empty() ? selection.GetPreview(entry->name, kPreviewSide, kPreviewSide)
                                               : selection.MakePreview(entry->name, kPreviewSide, kPreviewSide));
}

void CTextureSelectionMask::OnFillSelection() {
    const std::vector<SEntry> available = m_Available;
    // Duplicates are skipped by OnTextureAdd, and once all slots are used the remaining calls have
    // no effect.
    for (const SEntry& entry : available) OnTextureAdd(entry.id);
}

bool CTextureSelectionMask::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<QAbstractButton*>(watched);
    // The group returns -1 for a button it does not hold, so events of other watched objects go
    // straight to the base class.
    const int id = button ? m_pSelectedGroup->id(button) : -1;
    if (id >= 0 && event->type() == QEvent::MouseButtonPress) {
        // The pressed look is set by hand so that it shows for the right button too, since Qt
        // buttons react to the left one only.
        button->setDown(true);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) OnTextureRemove(id);
        if (mouse->button() == Qt::RightButton) ToggleBlocked(id);
    } else if (id >= 0 && event->type() == QEvent::MouseButtonRelease) {
        button->setDown(false);
    }
    return CTextureSelectionMaskBase::eventFilter(watched, event);
}

void CTextureSelectionMask::ToggleBlocked(int slot) {
    if (slot < 0 || slot >= int(m_Selected.size())) return;
    SEntry& entry = m_Selected[size_t(slot)];
    if (!entry.used) return;
    entry.blocked = !entry.blocked;
    // This tracks parity, not history: two toggles cancel out, and OnApply then sees nothing to
    // recompute for the slot.
    entry.changed = !entry.changed;
    SetSlotBlocked(slot, entry.blocked);
    // Written to the world at once, outside the undo list.
    CEdUndoRedoManager::GetInstance().NoteUnrecordedChange();
}

// Keeps button colour, entry and world flag in step. It leaves entry.changed alone, so only
// ToggleBlocked marks a slot for the recomputation in OnApply.
void CTextureSelectionMask::SetSlotBlocked(int slot, bool flag) {
    if (slot < 0 || slot >= int(m_Selected.size())) return;
    EdSetBackground(*m_pSelectedGroup->button(slot), flag ? QColor(255, 0, 0) : m_DefaultColour);
    m_Selected[size_t(slot)].blocked = flag;
    CTextureSelection::GetInstance().SetBlocked(slot, flag ? 1 : 0);
}

// Resets only the icon and the enabled state; the entry, the colour and the tool tip are left to
// the callers.
void CTextureSelectionMask::ClearSlotButton(int slot) {
    QAbstractButton* button = m_pSelectedGroup->button(slot);
    button->setIcon(QIcon());
    button->setEnabled(false);
}

void CTextureSelectionMask::OnTextureRemove(int id) {
    if (id < 0 || !m_pSelectedGroup->button(id) || id >= int(m_Selected.size())) return;
    SEntry& entry = m_Selected[size_t(id)];
    ClearSlotButton(id);
    EdSetBackground(*m_pSelectedGroup->button(id), m_DefaultColour);
    // Must come before used is cleared, because ToggleBlocked ignores unused slots and the world
    // would keep the flag of an emptied slot. The toggle also updates entry.changed for the next
    // OnApply.
    if (entry.blocked) ToggleBlocked(id);
    entry.used = false;
    // OnTextureAdd and OnApply look at the name without testing used, so a name left here would
    // still count as chosen.
    entry.name.clear();
    m_pSelectedGroup->button(id)->setToolTip(QString());
}

void CTextureSelectionMask::OnClearSelection() {
    for (int slot = 0; slot < int(m_Selected.size()); ++slot) OnTextureRemove(slot);
}

void CTextureSelectionMask::OnApply() {
    // Slot i of the dialog goes to world slot i: every terrain cell keeps its slot index, so moving names to
    // other slots would repaint the map. An empty slot takes the first name, as the slots past the last do.
    std::vector<std::string> names;
    std::string first;
    for (const SEntry& entry : m_Selected) {
        std::string name;
        if (!entry.name.empty() && !entry.root.empty())
            name = entry.name.find("gfx") != std::string::npos ? entry.name
                                                               : entry.root + "/gfx/terrain/" + entry.name;
        // Remembers the first filled slot as the filler. If slots 0 to 3 hold "", "a", "" and "b",
        // the list becomes "a", "a", "a", "b".
        if (first.empty()) first = name;
        names.push_back(name);
    }
    for (std::string& name : names)
        if (name.empty()) name = first;

    bool changed = false;
    for (SEntry& entry : m_Selected) {
        if (!entry.changed) continue;
        SetSlotBlocked(entry.id, entry.blocked);
        entry.changed = false;
        changed = true;
    }
    // Runs once, after all changed flags are written, and before the return below, so flag changes
    // take effect even when no texture is chosen.
    if (changed)
        if (CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld()) world->RecomputeBlockMerged();

    // With every slot empty there is no name to fill in, so the world keeps its textures.
    if (first.empty()) return;
    CTextureSelection::GetInstance().SetSelection(names);
    CEdUndoRedoManager::GetInstance().NoteUnrecordedChange();
}

void CTextureSelectionMask::ReloadFromMap() {
    CTextureSelection& selection = CTextureSelection::GetInstance();
    selection.ReadFromWorld();
    // All slots are freed before any is filled, since AssignToFreeSlot takes the lowest free one;
    // only then does name i return to slot i. Filling also reads each blocked flag from the new
    // world. Without a map there are no names, and the buttons stay disabled.
    for (SEntry& entry : m_Selected) {
        entry.used = false;
        // The flags of the map that was shown do not carry over to the new one.
        entry.changed = false;
        ClearSlotButton(entry.id);
    }
    for (const std::string& name : selection.GetSelection()) AssignToFreeSlot(name);
}

// Does not apply anything: names that were not sent with OnApply stay in the dialog only.
void CTextureSelectionMask::OnOk() {
    hide();
}

// Nothing is rolled back: blocked flags already written stay in the world, and the chosen slots
// are still there when the dialog is shown again.
void CTextureSelectionMask::OnCancel() {
    hide();
}

void CTextureSelectionMask::OnDirectoryChanged(const QString& label) {
    BuildAvailable(label);
}

void CTextureSelectionMask::OnEndingChanged(const QString&) {
    // The argument is not a folder label, so the folder comes from the combo box.
    BuildAvailable(m_pDirectoryCombo->currentText());
}

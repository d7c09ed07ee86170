#pragma once

#include <QColor>
#include <string>
#include <vector>

#include "TextureSelectionMaskBase.h"

class QAbstractButton;
class QButtonGroup;
class QEvent;
class QObject;
class QScrollArea;
class QWidget;

// The texture-set dialog: browse the terrain folders of the data roots, fill the map's 32 slots, flag slots
// as blocked (a right click; written to the world at once) and apply the set to the map. Made once by the
// main window and kept; OK and Cancel only hide it. GUI thread only.
class CTextureSelectionMask : public CTextureSelectionMaskBase {
    Q_OBJECT
public:
    // One button of either frame.
    struct SEntry {
        std::string name;  // full texture name without extension
        std::string root;  // data root, lower case
        int id = -1;       // the button's id in its group
        bool used = false;     // slots only: the slot holds a texture
        bool blocked = false;  // slots only
        bool changed = false;  // slots only: blocked toggled an odd number of times since the last Apply
    };

    static constexpr int kSlots = 32;
    static constexpr int kButtonSide = 40;
    static constexpr int kPreviewSide = 28;
    static constexpr int kColumns = 8;

    // Lists the folders and shows "westguards (Base)" when the list holds it.
    explicit CTextureSelectionMask(QWidget* parent = nullptr);
    ~CTextureSelectionMask() override;

    // Slot i shows world slot i again, with its blocked state (after a map was loaded or created).
    void ReloadFromMap();
    // Puts a name into the first free slot with the world slot's blocked flag; nothing when all are used.
    void AssignToFreeSlot(const std::string& name);
    // Shows the flag (red background) and writes it to the world slot at once.
    void SetSlotBlocked(int slot, bool flag);
    // Inverts a used slot's blocked and changed flags.
    void ToggleBlocked(int slot);
    // Lists the folder of a "<folder> (<root>)" label into the available frame.
    void BuildAvailable(const QString& label);

    const std::vector<SEntry>& GetAvailable() const { return m_Available; }
    const std::vector<SEntry>& GetSelected() const { return m_Selected; }
    QButtonGroup* GetAvailableGroup() const { return m_pAvailableGroup; }
    QButtonGroup* GetSelectedGroup() const { return m_pSelectedGroup; }
    QColor GetDefaultColour() const { return m_DefaultColour; }

    void OnOk() override;
    void OnTextureAdd(int id) override;
    void OnTextureRemove(int id) override;
    void OnApply() override;
    void OnCancel() override;
    void OnDirectoryChanged(const QString& label) override;
    void OnClearSelection() override;
    void OnFillSelection() override;
    void OnEndingChanged(const QString& ending) override;

protected:
    // A press on a slot button: left empties it, right toggles blocked. Events are passed on.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SEntry* FreeSlot();
    void ClearSlotButton(int slot);
    void FillSlotButton(SEntry& entry, const class QPixmap& preview);

    std::vector<SEntry> m_Available;
    std::vector<SEntry> m_Selected;
    QScrollArea* m_pAvailableView = nullptr;
    QScrollArea* m_pSelectedView = nullptr;
    QWidget* m_pAvailableBox = nullptr;  // holds the available buttons; rebuilt per folder
    QWidget* m_pSelectedBox = nullptr;
    QButtonGroup* m_pAvailableGroup = nullptr;
    QButtonGroup* m_pSelectedGroup = nullptr;
    QColor m_DefaultColour;
};

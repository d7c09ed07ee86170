#pragma once

#include <QPointer>
#include <cstdint>

#include "BaseRegistration.h"
#include "EdMouseToolPropertyWidget.h"
#include "EdTextureChangeListener.h"
#include "EdTextureSettingsBase.h"

class QAbstractButton;
class QButtonGroup;
class QDialog;
class QScrollArea;

// The texture tool's panel ("Texture Settings"): one button per slot of the map's texture set (32, ids 0 to
// 31) that follows the set's change reports (picture, "[i] name" tool tip, red when the slot blocks), and the
// slots the left, middle and right mouse button paint (0, 1, 2 at first). Pressing a slot button with a mouse
// button gives that mouse button the slot, makes the texture tool active and sends it the three slots. With
// "Preview" on, the slot under the mouse is shown at 512 × 512 in a window of its own. Registered with the
// texture set for its whole life. GUI thread only.
class CEdTextureSettings : public CEdTextureSettingsBase,
                           public CEdMouseToolPropertyWidget,
                           public CEdTextureChangeListener {
    Q_OBJECT
public:
    static constexpr int kButtons = 32;
    static constexpr int kButtonSide = 28;
    static constexpr int kPreviewSide = 512;

    // Parent: the dock window. Reads the texture set from the current map (nothing without one).
    explicit CEdTextureSettings(QWidget* parent);
    ~CEdTextureSettings() override;

    CEdMouseTool::EMouseTool GetToolType() const override { return CEdMouseTool::eTexture; }
    // For the texture tool: sends the three slots.
    void OnMouseToolChange(CEdMouseTool::EMouseTool type) override;
    void OnTextureChanged(int slot) override;

    // The slot of the left (0), middle (1) or right (2) mouse button.
    uint8_t GetSlot(int button) const { return m_Slots[button % 3]; }
    QButtonGroup* GetButtonGroup() const { return m_pButtons; }
    // The open preview window and the button it shows (-1 with none).
    QDialog* GetPreviewWindow() const;
    int GetPreviewId() const { return m_PreviewId; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SendSlots();
    void ShowPreview(int id);
    void ClosePreview();

    QScrollArea* m_pView = nullptr;
    QButtonGroup* m_pButtons = nullptr;
    uint8_t m_Slots[3] = {0, 1, 2};
    QPointer<QDialog> m_PreviewWindow;
    int m_PreviewId = -1;
    CBaseRegistration m_SetListening;  // with the texture set
};

#pragma once

#include <cstdint>

#include "EdMouseToolGrid.h"

// Tool 5: paints the terrain's texture index under the brush (no rim) with the texture of the held mouse
// button (left, middle, right: 0, 1, 2 at first) on every update while it is held; each release closes the
// undo step. With Control held an update only picks: the texture of the cell under the tool becomes the held
// button's texture and nothing is written. GUI thread only.
class CEdMouseToolTexture : public CEdMouseToolGrid {
    Q_OBJECT
public:
    enum EButton : uint8_t { eNone = 0, eLeft = 1, eMiddle = 2, eRight = 3 };

    // The three slot bytes are the textures of the left, middle and right button.
    void SetValue(const SToolValue& value) override;
    void Draw() override;
    void Update() override;
    void MousePress(QMouseEvent* event) override;
    void MouseRelease(QMouseEvent* event) override;
    EMouseTool GetType() const override { return eTexture; }

    // One painting (or, with Control, picking) pass at the tool position: nothing while no button is held.
    void Paint();
    uint8_t GetActiveButton() const { return m_Active; }
    // The texture of eLeft, eMiddle or eRight.
    uint8_t GetTexture(EButton button) const { return m_Textures[button & 3]; }

private:
    uint8_t m_Active = eNone;
    // Indexed by the button; entry 0 belongs to none.
    uint8_t m_Textures[4] = {0, 0, 1, 2};
};

#pragma once

#include <cstdint>
#include <memory>

#include "EdMouseToolGrid.h"

class CEdUndoRedoGrass;

// Tool 15: paints grass at the mouse cell only (the brush is just drawn). The left button adds the amount,
// the right button removes it. In density mode a step changes the density of the tool's layer at the cell's
// 4 × 4 density cell (set mode: the amount itself, else the sum, held within 0 … 255) and sets or clears the
// 3 × 3 stencil bits around the cell; in mask mode it only sets or clears the cell's stencil bit where grass
// grows. With apply-once each press steps once, else every update steps while a button is held. A stroke
// (press to release) is one "Undo grass modifications" step. GUI thread only.
class CEdMouseToolGrass : public CEdMouseToolGrid {
    Q_OBJECT
public:
    CEdMouseToolGrass();
    ~CEdMouseToolGrass() override;

    // slot[0] amount, slot[1] layer, snapToGrid set mode, spray density mode, stepMode apply-once.
    void SetValue(const SToolValue& value) override;
    void Draw() override;
    void Update() override;
    void MousePress(QMouseEvent* event) override;
    void MouseRelease(QMouseEvent* event) override;
    EMouseTool GetType() const override { return eGrass; }

    // One step at the tool position: nothing while neither button is held.
    void Apply();

    uint8_t GetAmount() const { return m_Amount; }
    uint8_t GetLayer() const { return m_Layer; }
    int32_t GetDensityMode() const { return m_DensityMode; }
    int32_t GetSetMode() const { return m_SetMode; }
    // The open stroke's entry, or null between strokes.
    CEdUndoRedoGrass* GetPendingEntry() const { return m_Undo.get(); }

private:
    void PushPending();

    uint8_t m_Amount = 20;
    uint8_t m_Layer = 0;
    int32_t m_Add = 0;
    int32_t m_Remove = 0;
    int32_t m_DensityMode = 1;
    int32_t m_SetMode = 0;
    std::unique_ptr<CEdUndoRedoGrass> m_Undo;
};

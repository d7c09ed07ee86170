#pragma once

#include <memory>

#include "EdMouseToolGrid.h"

class CEdUndoRedoGrass;
class CGdWorldGrid;

// Tool 2: the left button raises and the right button lowers the terrain under the brush by the strength
// (the rim by strength × weight); both held raise. With apply-once each press applies once, otherwise every
// update applies while a button is held. Each release closes the undo step.
class CEdMouseToolHeightAdditive : public CEdMouseToolGrid {
    Q_OBJECT
public:
    void SetValue(const SToolValue& value) override;
    void Draw() override;
    void Update() override;
    void MousePress(QMouseEvent* event) override;
    void MouseRelease(QMouseEvent* event) override;
    EMouseTool GetType() const override { return eHeightAdditive; }

    // One application at the tool position: nothing unless a button is held.
    void Apply();
    float GetStrength() const { return m_Strength; }

private:
    float m_Strength = 0.2f;
    int32_t m_Raise = 0;
    int32_t m_Lower = 0;
};

// Tool 3: while the left button is held the terrain under the brush is set to the target height (the rim to
// target × weight, not blended with the old height).
class CEdMouseToolHeightFixed : public CEdMouseToolGrid {
    Q_OBJECT
public:
    void SetValue(const SToolValue& value) override;
    void Draw() override;
    void Update() override;
    void MousePress(QMouseEvent* event) override;
    void MouseRelease(QMouseEvent* event) override;
    EMouseTool GetType() const override { return eHeightFixed; }

    // One application at the tool position: nothing unless the left button is held.
    void Apply();
    float GetTarget() const { return m_Target; }

private:
    float m_Target = 0.5f;
    int32_t m_Set = 0;
};

// Tool 4: while the left button is held every update relaxes the cells under the brush (no rim) toward the
// mean of their eight neighbours, either the terrain heights (mode 1) or the density of the session's grass
// layer (mode 0). Cells are done in brush order, each seeing the ones changed before it. Grass edits go to
// the tool's own grass undo entry ("Undo grass smoothing"), pushed on release with the terrain entry.
class CEdMouseToolSmooth : public CEdMouseToolGrid {
    Q_OBJECT
public:
    CEdMouseToolSmooth();
    ~CEdMouseToolSmooth() override;

    void SetValue(const SToolValue& value) override;
    void Draw() override;
    void Update() override;
    void MousePress(QMouseEvent* event) override;
    void MouseRelease(QMouseEvent* event) override;
    EMouseTool GetType() const override { return eSmooth; }

    // One pass at the tool position (whatever the button).
    void Smooth();
    // The point's height moves toward the mean of the points one world unit around it (0 off the map).
    void SmoothHeightAt(CGdWorldGrid& grid, float x, float z);
    // The terrain cell's grass density moves toward the mean of the neighbouring density cells (4 cells
    // away); density cells outside the grid count as 0.
    void SmoothGrassAt(CGdWorldGrid& grid, float cellX, float cellZ);

    int32_t GetMode() const { return m_Mode; }
    float GetStrength() const { return m_Strength; }
    CEdUndoRedoGrass& GetGrassUndoEntry() { return *m_GrassUndo; }

private:
    int32_t m_Mode = 1;
    float m_Strength = 0.5f;
    int32_t m_Smoothing = 0;
    std::unique_ptr<CEdUndoRedoGrass> m_GrassUndo;
};

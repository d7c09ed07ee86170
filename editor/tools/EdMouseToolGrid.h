#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "EdMouseTool.h"

class CEdUndoRedoModifyTerrain;
class CGdWorld;
class CGdWorldGrid;
struct CMatVector2;

// Base of the brush tools that work on the terrain grid. A world point (x, z) lies in the cell
// (x × 0.71428573 + 0.5, z × 0.71428573 + 0.5), each truncated toward zero into an unsigned 16-bit number, so
// a point at −2.1 or below lands far outside the map. The tool always holds one open terrain undo entry
// ("Undo Terrain modifications"): edits record old values into it, CommitUndo pushes it (an entry that
// recorded nothing is dropped by the list) and opens the next. Cells outside the map are never written or
// recorded. Needs the central view (CEdGameWidget) for the brush and the mouse. GUI thread only.
class CEdMouseToolGrid : public CEdMouseTool {
    Q_OBJECT
public:
    static constexpr float kHeightMin = 0.0f;
    static constexpr float kHeightMax = 300.0f;

    CEdMouseToolGrid();
    ~CEdMouseToolGrid() override;

    // The tool position follows the grid point under the mouse.
    void MouseMove(QMouseEvent* event) override;

    // The cell of a world point, as two floats.
    static void WorldToCell(float x, float z, float& cellX, float& cellZ);
    // Whether the point's cell lies inside the current map (false without a map).
    static bool IsInMap(float x, float z);
    // Height of the point's cell; 0 outside the map.
    static float GetHeight(float x, float z);
    // Writes the height clamped to 0 … 300 into the point's cell through the grid access; nothing outside the
    // map.
    static void SetHeight(CGdWorldGrid& grid, float x, float z, float height);
    // The density byte of the session's grass layer at the density cell of the terrain cell (x / 4, z / 4); 0
    // outside the density map.
    static uint8_t GetGrassDensity(float cellX, float cellZ);

    // Add the cell's old value to the open entry (a cell keeps the first value recorded).
    void RecordHeight(float x, float z, float oldHeight);
    void RecordTexture(float x, float z, uint8_t oldIndex);
    // Pushes the open entry to the undo list and opens a new one with the same label.
    void CommitUndo();

    CEdUndoRedoModifyTerrain& GetUndoEntry() { return *m_Undo; }
    bool IsApplyOnce() const { return m_ApplyOnce != 0; }
    void GetPosition(float& x, float& z) const {
        x = m_X;
        z = m_Z;
    }
    // Puts the tool where a mouse move over (x, z) would (painting by code, benchmarks).
    void SetPosition(float x, float z) {
        m_X = x;
        m_Z = z;
    }

protected:
    // (grid access, world x, world z, weight) of one brush cell inside the map.
    using FCellEdit = std::function<void(CGdWorldGrid&, float, float, float)>;

    // The map's world, or null.
    static CGdWorld* World();
    // The view's brush footprint at the tool position in the colour (nothing without a brush).
    void DrawFootprint(const float colour[3]) const;
    // One pass of editing at the tool position: `edit` for each brush cell inside the map in brush order
    // (weight 1), then, with `withRim` and the brush's range active, for each rim cell inside the map (its
    // weight); all in one grid access, committed once, and the view's aviatic heights marked outdated.
    // Nothing without a brush or a map.
    void EditBrushCells(bool withRim, const FCellEdit& edit);

    int32_t m_ApplyOnce = 0;
    float m_X = 0.0f;
    float m_Z = 0.0f;

private:
    std::unique_ptr<CEdUndoRedoModifyTerrain> m_Undo;
};

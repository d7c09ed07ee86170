#pragma once

#include <memory>

#include "EdGrassParameterWidgetBase.h"
#include "GdGrass.h"

class CEdUndoRedoGrass;
class QColor;

// The grass parameter panel ("Grass Parameters"): shows the record of one grass layer of the current map and
// writes every edit back at once. The first edit after a layer is shown pushes one "Undo grass
// modifications" entry that takes back every edit made until a layer is shown again (also through undo,
// redo or a new map). Texture edits have the grass visual read the texture again; "Wipe Grass Density" clears
// the layer's density map and is not undoable. The panels work without a grass visual and without a map.
// GUI thread only.
class CEdGrassParameterWidget : public CEdGrassParameterWidgetBase {
    Q_OBJECT
public:
    // Parent: the dock window. Shows layer 0 and follows the hub's SigGrassLayerParamsChanged.
    explicit CEdGrassParameterWidget(QWidget* parent);
    ~CEdGrassParameterWidget() override;

    // Writes the layer copy to the map's layer shown, first pushing the pending entry with that layer's
    // record as it stands; then refreshes the grass visual (rebuilding the layer first with `reloadTexture`).
    void ApplyLayer(bool reloadTexture);

    const CGdGrass::SGrassLayer& GetLayerCopy() const { return m_Layer; }
    // The entry the next edit pushes, or null once it was pushed.
    const CEdUndoRedoGrass* GetPendingEntry() const { return m_Pending.get(); }

public slots:
    void OnLayerSelected(int layer) override;
    void OnSelectTextureFile() override;
    void OnValueChanged() override;
    void OnTextureFileChanged() override;
    void OnWipeGrassDensity() override;
    void OnBaseColorChanged() override;
    void OnMapChanged() override;
    void OnGrassLayerParamsChanged(u32 layer) override;

private:
    void ShowColor(const QColor& colour);

    CGdGrass::SGrassLayer m_Layer;
    std::unique_ptr<CEdUndoRedoGrass> m_Pending;
};

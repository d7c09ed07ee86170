#pragma once

#include <cstdint>
#include <vector>

#include "EdUndoRedoModifyTerrain.h"
#include "GdWater.h"
#include "MatVector3.h"

// The terrain entry of Raise World that also keeps the waters the raise removed (they no longer fitted):
// undoing exchanges the heights back and re-creates each such water that fits again under its editor id;
// redoing exchanges the heights and removes them again.
class CEdUndoRedoRaiseWorld : public CEdUndoRedoModifyTerrain {
public:
    struct SRemovedWater {
        CMatVector3 position;
        CGdWater::SWaterData data;
        uint32_t type = 0;
        uint32_t editorId = 0;
    };

    explicit CEdUndoRedoRaiseWorld(std::string label) : CEdUndoRedoModifyTerrain(std::move(label)) {}

    void AddRemovedWater(const SRemovedWater& water) { m_Waters.push_back(water); }
    const std::vector<SRemovedWater>& GetRemovedWaters() const { return m_Waters; }

    void Apply() override;
    void Redo() override;

private:
    std::vector<SRemovedWater> m_Waters;
    std::vector<CGdWater*> m_Restored;  // the waters the last undo brought back, in m_Waters order (null: none)
};

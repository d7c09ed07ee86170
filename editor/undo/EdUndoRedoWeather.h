#pragma once

#include <vector>

#include "EdUndoRedoBase.h"
#include "GdWeatherManager.h"

// The weather schedule of the map, as one snapshot. The weather mixer takes the snapshot, pushes the entry
// and then changes the schedule; it listens to SigUndoRedoWeatherChanged, which every Apply emits once.
class CEdUndoRedoWeather : public CEdUndoRedoBase {
public:
    explicit CEdUndoRedoWeather(std::string label) : CEdUndoRedoBase(std::move(label)) {}

    // Copies the whole schedule, replacing an earlier copy. Nothing while no weather manager exists.
    void StoreState();

    void Apply() override;
    void Redo() override { Apply(); }
    bool HasChanges() const override { return m_Stored != 0; }

    const std::vector<CGdWeatherManager::SWeatherEntry>& GetSchedule() const { return m_Schedule; }

private:
    uint32_t m_Stored = 0;
    std::vector<CGdWeatherManager::SWeatherEntry> m_Schedule;
};

/*
 * Exchanges the weather schedule with a snapshot taken by StoreState, which makes Apply its own
 * reverse. The signal goes out after the exchange, so a listener reads the new schedule.
 */
#include "EdUndoRedoWeather.h"

#include "SignalHandler.h"

void CEdUndoRedoWeather::StoreState() {
    const CGdWeatherManager* weather = CGdWeatherManager::GetInstance();
    if (!weather) return;
    m_Schedule = weather->GetSchedule();
    m_Stored = 1;
}

void CEdUndoRedoWeather::Apply() {
    CGdWeatherManager* weather = CGdWeatherManager::GetInstance();
    if (m_Stored && weather) {
        // Copied before ClearSchedule empties the manager, otherwise the way back would be lost.
        std::vector<CGdWeatherManager::SWeatherEntry> current = weather->GetSchedule();
        weather->ClearSchedule();
        for (const CGdWeatherManager::SWeatherEntry& entry : m_Schedule) weather->AddWeather(entry);
        m_Schedule = std::move(current);
    }
    CSignalHandler::GetInstance().EmitUndoRedoWeatherChanged();
    SwapLabelWord();
}

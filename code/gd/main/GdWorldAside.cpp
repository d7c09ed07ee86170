/*
 * Trades each process-wide part of the current world for the one held here, so two swaps in a row
 * restore the starting point.
 */
#include "GdWorldAside.h"

#include <utility>

#include "GdEntityQuadTree.h"
#include "GdGameDataServices.h"
#include "GdIdAdministration.h"
#include "GdPathManager.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "GdWaterRegistry.h"
#include "GdWeatherManager.h"

CGdWorldAside::CGdWorldAside() = default;

// Defined here because the header only forward-declares the types that the unique_ptr members
// delete.
CGdWorldAside::~CGdWorldAside() = default;

void CGdWorldAside::Swap() {
    m_Clock = CGdTriggerManager::Exchange(m_Clock);
    m_Administration = CGdIdAdministration::Exchange(m_Administration);
    m_Random = CGdRandomGenerator::Exchange(m_Random);
    m_Weather = CGdWeatherManager::Exchange(m_Weather);
    m_SpatialIndex = CGdEntityQuadTree::Exchange(std::move(m_SpatialIndex));
    m_Paths = CGdPathManager::Exchange(std::move(m_Paths));
    // A plain number without an Exchange, so the current value is saved before it is overwritten.
    const uint16_t lastWaterId = CGdWaterRegistry::GetLastWaterId();
    CGdWaterRegistry::SetLastWaterId(m_LastWaterId);
    m_LastWaterId = lastWaterId;
    IGdScriptMain::Get().SwapWorldData(m_Script);
    IGdAiDataStore::Get().SwapWorldData(m_Ai);
}

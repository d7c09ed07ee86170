#pragma once

#include <cstdint>
#include <memory>

class CGdEntityQuadTree;
class CGdIdAdministration;
class CGdPathManager;
class CGdRandomGenerator;
class CGdTriggerManager;
class CGdWeatherManager;
class IGdWorldData;

// A world's process-wide parts out of everybody's reach: the step clock, the id administration with every
// entity, the weather, the random generator, the spatial index, the path manager, the last water id and
// what the script host and the AI data store keep. Swap exchanges them with the current world's, so that a
// second world can be built (a map read on trial) while the first waits, and either world can be made
// current again, to be edited or to be torn down by its own CGdMain.
//
// Starts empty (no world); Swap on an empty holder leaves the process without a world. A world's CGdMain must
// only be destroyed while that world is current, and a holder must be empty when it goes. Single-threaded.
class CGdWorldAside {
public:
    CGdWorldAside();
    ~CGdWorldAside();
    CGdWorldAside(const CGdWorldAside&) = delete;
    CGdWorldAside& operator=(const CGdWorldAside&) = delete;

    void Swap();

private:
    CGdTriggerManager* m_Clock = nullptr;
    CGdIdAdministration* m_Administration = nullptr;
    CGdRandomGenerator* m_Random = nullptr;
    CGdWeatherManager* m_Weather = nullptr;
    std::unique_ptr<CGdEntityQuadTree> m_SpatialIndex;
    std::unique_ptr<CGdPathManager> m_Paths;
    uint16_t m_LastWaterId = 0;
    std::unique_ptr<IGdWorldData> m_Script;
    std::unique_ptr<IGdWorldData> m_Ai;
};

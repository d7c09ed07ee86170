#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "AiDataStore.h"
#include "AiInfluenceMapGrid.h"
#include "AiInfluenceMapResource.h"
#include "Config.h"
#include "FsFileSystem.h"
#include "GdEntityQuadTree.h"
#include "GdIdAdministration.h"
#include "GdJobManager.h"
#include "GdJobServices.h"
#include "GdPathManagerService.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "MatVector2.h"
#include "PathRect.h"
#include "ResMain.h"

// The AI benchmarks time their work beside a plain pass over the influence grid in the same iteration (the
// floor of that memory walk): `ms` and `pass_ms` per iteration and `ratio_vs_pass`, the work over the pass.
template <class Work, class Floor>
void AiBenchRunBeside(benchmark::State& state, Work&& work, Floor&& floor) {
    using Clock = std::chrono::steady_clock;
    double workSeconds = 0.0;
    double floorSeconds = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        work();
        const Clock::time_point middle = Clock::now();
        floor();
        const Clock::time_point end = Clock::now();
        workSeconds += std::chrono::duration<double>(middle - start).count();
        floorSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    const double iterations = double(state.iterations());
    state.counters["ms"] = workSeconds / iterations * 1e3;
    state.counters["pass_ms"] = floorSeconds / iterations * 1e3;
    state.counters["ratio_vs_pass"] = floorSeconds > 0.0 ? workSeconds / floorSeconds : 0.0;
}

// Open ground in one path rectangle.
class CAiBenchOpenPaths : public IGdPathManager {
public:
    void Create(uint16_t, uint16_t, const CGdBitGrid&) override {}
    void Destroy() override {}
    void SetBlocking(const SGdCellRect&, int32_t) override {}
    CPathRect* GetPathRect(float, float) const override { return &rect; }
    uint8_t GetLLPCellValue(float, float) const override { return 3; }
    bool HasOverlappingFigure(const CGdFigure&, float, float, uint8_t) const override { return false; }
    bool TestFootprint(const std::vector<SGeoSpan>&, int32_t, int32_t) const override { return true; }
    float GetPathLength(float, float, float, float) const override { return 0.0f; }
    mutable CPathRect rect{0, 0, 1, 1, 3, 0};
};

// Every place is free.
class CAiBenchFreePlaces : public IGdJobs {
public:
    std::unique_ptr<CGdJobManager> CreateJobManager(CGdFigure& figure) override {
        return std::make_unique<CGdJobManager>(&figure);
    }
    std::unique_ptr<CGdJobManager> LoadJobManager(CGdFigure& figure, CBaseStreamInput&, int,
                                                  CGdListenerLoadSaveLoad*) override {
        return CreateJobManager(figure);
    }
    void KillFigure(CGdFigure&, uint32_t) override {}
    bool FindFreePosition(const CMatVector2& centre, const CMatVector2&, float, uint8_t, bool,
                          const CPathRect*, CMatVector2& out) override {
        out = centre;
        return true;
    }
};

// Ends a benchmark's game world: the world and its AI, the services set for it, the database, configuration
// and file system.
inline void AiBenchEndWorld() {
    CGdIdAdministration::DestroyTheInstance();
    CGdEntityQuadTree::DestroyInstance();
    CAiInfluenceMapResource::DestroyInstance();
    CAiInfluenceMapGrid::DestroyInstance();
    CAiDataStore::DestroyInstance();
    CGdTriggerManager::DestroyTheInstance();
    CGdRandomGenerator::DestroyTheInstance();
    IGdPathManager::Set(nullptr);
    IGdJobs::Set(nullptr);
    CResMain::DestroyTheInstance();
    CConfig::DestroyTheInstance();
    CFsFileSystem::DestroyTheInstance();
}

#pragma once

// Influence maps over a small grid: the figure kit's database with resource deposits, a path manager whose
// fine grid a test paints, and an independent model of the two spreads (plain loops over (x, z), written
// from the rules rather than from the library's sweep driver).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "AiDataStore.h"
#include "AiInfluenceMapGrid.h"
#include "AiInfluenceMapResource.h"
#include "GdFigureTestKit.h"
#include "GdObjectResource.h"
#include "GdObjectTestKit.h"

// Resource types of the test database (the good is given at creation).
enum : uint16_t { kAiStoneHeap = 610, kAiSilverHeap = 611, kAiLenyaHeap = 612 };

// Cells as model[x][z].
using AiCellModel = std::vector<std::vector<uint32_t>>;

class AiInfluenceTest : public FigureTest {
protected:
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = FigureTables();
        tables.push_back(ResChunk(9015, 2,
                                  {ResourceRecord(kAiStoneHeap, 1, 100), ResourceRecord(kAiSilverHeap, 4, 100),
                                   ResourceRecord(kAiLenyaHeap, 5, 100)}));
        return tables;
    }
    void SetUp() override {
        FigureTest::SetUp();
        IGdPathManager::Set(&fine);
        CAiDataStore::DestroyInstance();
    }
    void TearDown() override {
        CAiDataStore::DestroyInstance();  // drops the resource map and the grid
        CAiInfluenceMapResource::DestroyInstance();
        CAiInfluenceMapGrid::DestroyInstance();
        FigureTest::TearDown();
    }

    // The grid of countX × countZ cells, 11.2 units each.
    static void UseGrid(uint32_t countX, uint32_t countZ) {
        CAiInfluenceMapGrid::ExchangeInstance(CAiInfluenceMapGrid::WithCells(countX, countZ));
    }
    // The middle of a cell in world units.
    static float Mid(uint32_t cell) { return float(11.2 * cell + 5.6); }
    static CGdObjectResource* NewDeposit(uint32_t kind, uint32_t x, uint32_t z, uint16_t amount) {
        const uint16_t type = kind == 1 ? kAiStoneHeap : kind == 4 ? kAiSilverHeap : kAiLenyaHeap;
        return CreateResource(type, CMatVector3(Mid(x), 0.0f, Mid(z)), 0.0f, amount, amount, kind);
    }
    CGdFigure* NewFigureAt(uint32_t x, uint32_t z, uint32_t task) {
        return CGdFigure::CreateAndRegister(CMatVector3(Mid(x), 0.0f, Mid(z)), 0, Unit(kWorkerUnit, 2), task, 1, 0);
    }
    static uint32_t Index(uint32_t x, uint32_t z) { return CAiInfluenceMapGrid::Instance().CellIndex(x, z); }
    static AiCellModel EmptyModel(uint32_t countX, uint32_t countZ) {
        return AiCellModel(countX, std::vector<uint32_t>(countZ, 0));
    }
    // Every cell of one layer of a map as model[x][z].
    static AiCellModel LayerOf(const CAiInfluenceMap& map, uint32_t layer) {
        const CAiInfluenceMapGrid& grid = CAiInfluenceMapGrid::Instance();
        AiCellModel cells = EmptyModel(grid.GetCountX(), grid.GetCountZ());
        for (uint32_t x = 0; x < grid.GetCountX(); ++x) {
            for (uint32_t z = 0; z < grid.GetCountZ(); ++z) cells[x][z] = map.GetValue(x, z, layer);
        }
        return cells;
    }

    GridPathManager fine;
};

// The recompute of the resource map on a seeded layer: two passes of the four sweeps, a fifth of the
// neighbour rounded to float, the sum cut to 16 bits; the forward sweeps mirror at the first column or row
// (a grid one cell wide has nothing to mirror and takes the cell itself).
inline AiCellModel AiModelRecompute(AiCellModel t) {
    const int32_t nx = int32_t(t.size());
    const int32_t nz = int32_t(t[0].size());
    auto step = [&t](int32_t x, int32_t z, int32_t px, int32_t pz) {
        const float share = float(0.2 * double(t[px][pz]));
        t[x][z] = uint32_t(int64_t(std::trunc(double(t[x][z]) + double(share)))) & 0xFFFFu;
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t x = 0; x < nx; ++x)
            for (int32_t z = 0; z < nz; ++z) step(x, z, x == 0 ? std::min(1, nx - 1) : x - 1, z);
        for (int32_t x = nx - 1; x >= 0; --x)
            for (int32_t z = nz - 1; z >= 0; --z) step(x, z, x == nx - 1 ? x : x + 1, z);
        for (int32_t x = 0; x < nx; ++x)
            for (int32_t z = 0; z < nz; ++z) step(x, z, x, z == 0 ? std::min(1, nz - 1) : z - 1);
        for (int32_t x = nx - 1; x >= 0; --x)
            for (int32_t z = nz - 1; z >= 0; --z) step(x, z, x, z == nz - 1 ? z : z + 1);
    }
    return t;
}

// The strategic spread of `source` with the blocked flags: edges take the cell itself as neighbour.
inline AiCellModel AiModelSpread(const AiCellModel& source, const AiCellModel& blocked, float decay,
                                 int iterations) {
    const int32_t nx = int32_t(source.size());
    const int32_t nz = int32_t(source[0].size());
    AiCellModel t(nx, std::vector<uint32_t>(nz, 0));
    auto step = [&](int32_t x, int32_t z, int32_t px, int32_t pz) {
        if (blocked[x][z] >= 2) return;
        uint32_t gain = 0;
        if (blocked[px][pz] == 0) {
            const double value = (double(t[px][pz]) + 100.0 * double(source[px][pz])) * double(decay);
            gain = uint32_t(int64_t(std::trunc(value))) & 0xFFFFu;
        }
        t[x][z] = std::min<uint32_t>(0xFFFF, t[x][z] + gain);
    };
    for (int i = 0; i < iterations; ++i) {
        for (int32_t x = 0; x < nx; ++x)
            for (int32_t z = 0; z < nz; ++z) step(x, z, x == 0 ? x : x - 1, z);
        for (int32_t x = nx - 1; x >= 0; --x)
            for (int32_t z = nz - 1; z >= 0; --z) step(x, z, x == nx - 1 ? x : x + 1, z);
        for (int32_t x = 0; x < nx; ++x)
            for (int32_t z = 0; z < nz; ++z) step(x, z, x, z == 0 ? z : z - 1);
        for (int32_t x = nx - 1; x >= 0; --x)
            for (int32_t z = nz - 1; z >= 0; --z) step(x, z, x, z == nz - 1 ? z : z + 1);
    }
    return t;
}

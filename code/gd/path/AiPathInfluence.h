#pragma once

#include <cstdint>

struct CMatVector2;

// What the computer player's coarse searches (CGdPathGoalRectAi) read of its influence data. The AI
// implements these with its influence-map grid and a clan's strategic influence maps.

// The influence grid: world point to cell (division by the cell size on each axis) and its size in cells.
class IAiInfluenceGrid {
public:
    virtual ~IAiInfluenceGrid() = default;
    virtual void WorldToCell(const CMatVector2& world, int32_t& x, int32_t& y) const = 0;
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
};

// One strategic influence map: the value of a cell in a layer; cells outside the map's bounds give 0.
class IAiInfluenceMap {
public:
    virtual ~IAiInfluenceMap() = default;
    virtual uint16_t GetValue(int32_t x, int32_t y, uint32_t layer) const = 0;
};

// A computer clan as its path searches see it: the influence grid and the clan's two strategic maps, by
// the argument they were created with (1 and 0).
class IAiPathData {
public:
    virtual ~IAiPathData() = default;
    virtual const IAiInfluenceGrid& GetInfluenceGrid() const = 0;
    virtual const IAiInfluenceMap& GetStrategicMap(int32_t argument) const = 0;
};

#pragma once

#include <cstdint>

#include "MtlWaveValues.h"

class CDspGeneratedShader;
class CMtlWater;

// What every pass of the water material derives alike for the wave model: the wave values, the grid constant
// (grid scale x, grid scale z, water level, fourth value) and the four amplitudes.
struct SMtlSurfaceValues : SMtlWaveValues {
    float grid[4];
    float amplitudes[4];

    SMtlSurfaceValues(const CMtlWater& m, const CDspView& view, const CDrwSceneTargets& targets);
};

// Where a vertex set takes the wave model's constants (kMtlNoEntry: the set has no such input).
constexpr std::uint32_t kMtlNoEntry = 0xFFFFFFFFu;
struct SMtlWaveEntries {
    std::uint32_t amplitudes, grid, time, wave0, wave1, wave2, wave3, slopeZ, slopeX;
};

void MtlWriteWaveModel(const CDspGeneratedShader& vs, const CMtlWater& m, const SMtlSurfaceValues& v,
                       const SMtlWaveEntries& e);

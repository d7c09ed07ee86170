#pragma once

#include "MtlWaterParameters.h"

class CDrwSceneTargets;
class CDspView;

// What the water and the rushing water derive alike for a pass from the wave constants, the view and the scene
// targets.
struct SMtlWaveValues {
    float time[4];         // (t, S², 0, 0): total time, the squared sum of the wave amplitudes
    float slopeX[4];       // −a_i · wave vector i .x
    float slopeZ[4];       // −a_i · wave vector i .z
    float rippleMix[4];    // (−(r0 + r1), 2·r0, −(r0 + r1), 2·r1)
    float screen[4];       // (sx, sy, 0, 0): half the reflection scales over the projection's scales
    float cameraUp[4];     // the camera's up axis × sy / 2
    float cameraRight[4];  // the camera's right axis × sx / 2

    SMtlWaveValues(const CMtlWaterParameters::SWaveConstants& waves, const CDspView& view,
                   const CDrwSceneTargets& targets);
};

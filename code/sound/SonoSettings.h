#pragma once

#include <cstdint>

// What the sound system is started with.
struct CSonoSettings {
    uint32_t requestBudget = 2000000;  // bytes the request cache may hold
    int32_t channel3DWish = 8;         // wanted 3D channels; -1 = no wish
    int32_t outputRate = 22050;
    int32_t outputBits = 16;
    int32_t outputChannels = 2;
};

#pragma once

#include <cstdint>

#include "MatVector3.h"

// What a scene is built with. The defaults make no targets over an empty box; ForVisualisation gives the
// visualisation root's values.
struct CDrwSceneConfig {
    CMatVector3 boundsMin;
    CMatVector3 boundsMax;
    bool envMaps = false;
    bool fogEnvMaps = false;
    bool depthMap = false;
    std::int32_t cubeSize = 256;
    std::int32_t reflectionSize = 512;
    std::int32_t luminanceSourceSize = 512;
    std::int32_t readbackSize = 64;

    // Bounds (−100, −100, −100)–(1124, 60000, 1124), every map on, sizes 256, 512, 512, 64.
    static CDrwSceneConfig ForVisualisation();
};

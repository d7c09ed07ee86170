#pragma once

class CDspTexture;

// What a render context's lighting pointer (and the lighting environment's values) point at: the sky record,
// whose cube gives the sky colour by direction for the terrain's fog. A null cube means no sky record. The
// frame fills it from the scene's fog-environment cube; the cube is not owned.
struct SDrwLightingValues {
    CDspTexture* skyCube = nullptr;
};

#pragma once

#include "IDrwScene.h"
#include "SceDAQ.h"

// A plain scene lit by a white upper hemisphere, for the GL tests that draw through the render queue.
class CLitScene : public IDrwScene {
public:
    CLitScene() {
        for (int i = 0; i < 3; ++i) environment.lightRecord[2][i] = 1.0f;
    }
    CSceDAQ& GetDAQ() override { return tree; }
    const IDrwTerrain* GetTerrain() const override { return nullptr; }
    const SDrwLightingEnvironment* GetLightingEnvironment() const override { return &environment; }
    const IDrwAtmosphere* GetAtmosphere() const override { return nullptr; }
    SDrwAtmosphereSettings GetAtmosphereSettings() const override { return {}; }

    CSceDAQ tree{6, CGeoAABox(-100, -100, -100, 1124, 60000, 1124)};
    SDrwLightingEnvironment environment;
};

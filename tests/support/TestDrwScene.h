#pragma once

#include "GeoAABox.h"
#include "IDrwScene.h"
#include "SceDAQ.h"

// A scene of nothing but its spatial tree, laid out as the visualisation's (6 levels over
// (−100, −100, −100)–(1124, 60000, 1124)), without terrain, lighting environment or atmosphere, for tests of
// code below the lighting library. Registered nodes stay the test's.
class CTestDrwScene : public IDrwScene {
public:
    CSceDAQ& GetDAQ() override { return tree; }
    const IDrwTerrain* GetTerrain() const override { return nullptr; }
    const SDrwLightingEnvironment* GetLightingEnvironment() const override { return nullptr; }
    const IDrwAtmosphere* GetAtmosphere() const override { return nullptr; }
    SDrwAtmosphereSettings GetAtmosphereSettings() const override { return {}; }

    CSceDAQ tree{6, CGeoAABox(-100.0f, -100.0f, -100.0f, 1124.0f, 60000.0f, 1124.0f)};
};

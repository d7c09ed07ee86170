#include <gtest/gtest.h>

#include <cmath>

#include "DrwAtmosphere.h"
#include "DrwCloudLayer.h"
#include "DrwSkyRadianceTable.h"
#include "MatRandom.h"
#include "VisLitEnviroment.h"

// A cloud layer lit through the real atmosphere: the sky light it receives carries the table's exposure
// scaling, which the layer takes off again before the atmosphere's encoding, so the sky is encoded once.
TEST(DrwAtmosphereCloud, DeepFogGivesTheSkyRadianceEncodedOnce) {
    CDrwAtmosphere atmosphere(64, 32);
    SVisLitEnviroment e;
    e.sunDirection = CMatVector3(0.4f, 0.5f, 0.2f).GetNormalized();
    e.moonDirection = CMatVector3(-0.4f, -0.5f, 0.2f).GetNormalized();
    e.fogCoordinates = {4.0e8f, 0.0f, 0.0f};  // so deep that nothing of the cloud's own light gets through
    atmosphere.SetEnvironment(e);
    atmosphere.Reset();

    CMatRandom random(0x40000000u, 1);  // every draw 0.25: one cloud at x = z = 375, drawn height 1250
    CDrwCloudLayer layer(random);
    SDrwCloudParameters p;
    p.avgNumClouds = 1;
    p.displaySizeMin = 100, p.displaySizeMax = 300;
    p.displayHeightMin = 1000, p.displayHeightMax = 2000;
    p.simulationHeightMin = 400, p.simulationHeightMax = 800;
    layer.SetTarget(p, 0);
    layer.Reset();
    layer.Update(0.0f, {}, atmosphere);
    ASSERT_EQ(layer.GetClouds().size(), 1u);

    const CMatVector3 dir = CMatVector3(375, 1218.75f, 375).GetNormalized();
    const CDrwSkyRadianceTable& table = atmosphere.GetSkyTable();
    const CMatVector3 radiance = table.GetModel((table.GetSlot() + 1) % 3).GetSkyRadiance(dir);
    ASSERT_LT(radiance.y * table.GetScale(), CDrwSkyRadianceTable::kMaxRadiance);
    const CMatVector3 light = layer.GetAverageColour();
    const CMatVector3 colour = layer.GetClouds()[0].colour;
    const float scale = atmosphere.GetNormalisation() * atmosphere.GetExposureProduct() * atmosphere.GetSkyModifier();
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(light[k], radiance[k], 0.05f * radiance[k]) << k;  // the table's bilinear look-up
        EXPECT_NEAR(colour[k], std::sqrt(scale * light[k]), 1e-5f) << k;
    }
}

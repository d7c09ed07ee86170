/*
 * Runs CVisMain against small XML files and checks where their values end up: environments,
 * exposure, clouds, terrain, ocean. A file reaches the root in three ways: as the global
 * configuration read at construction, as the current weather of CGdWeatherManager, or through a
 * direct ReadLitConfig call. The root keeps three environments; during a weather change 0 is the
 * start, 1 the target and 2 the mix of both. Weather changes run on the step of the shared
 * CGdTriggerManager, which a test sets by hand instead of waiting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>

#include "DrwAtmosphere.h"
#include "DrwClouds.h"
#include "DrwSkyObjects.h"
#include "DspTestDoubles.h"
#include "GdTriggerManager.h"
#include "TestMessageBox.h"
#include "TrnDisplayOptions.h"
#include "TrnMain.h"
#include "VisTerrain.h"
#include "VisMainTestKit.h"
#include "VisOcean.h"
#include "VisTestClock.h"

// The root's lighting: the lit configuration it reads at its start, the weather blend, the day time and the
// automatic exposure. Files are loose files below the test's working folder.
namespace {

class VisMainLightingTest : public ::testing::Test {
protected:
    // The root was built with a raw pointer to the logic object, so the root has to go first.
    void TearDown() override {
        root.reset();
        logic.reset();
    }
    // Replaces a file of the same name, since the stream truncates it; the blend test uses this to
    // swap a weather file's content. The temporary stream closes at the end of its statement, so
    // the text is on disk when Write returns. A bare name has no parent path and skips the folder
    // creation.
    static void Write(const std::string& path, const std::string& text) {
        const std::filesystem::path file(path);
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // The global configuration and the weather have to be in place before this call, because the
    // constructor reads them. Calling it a second time would destroy the old logic object while
    // the old root still points to it, so reset the root first.
    CVisMain& MakeRoot(bool editor = true) {
        logic = std::make_unique<VisTestLogType>(&trigger, editor);
        root = std::make_unique<CVisMain>(logic.get(), nullptr, nullptr, nullptr, nullptr);
        return *root;
    }

    // Members are destroyed in reverse order, so the guard, clock and trigger outlive the logic
    // object and root declared below them.
    CTestLog log;
    TestMessageBoxRecorder boxes;
    VisWorldGuard guard;
    CVisTestClock clock;
    VisTestTrigger trigger;
    std::unique_ptr<VisTestLogType> logic;
    std::unique_ptr<CVisMain> root;
};

// The day and night targets are equal, so any mix of the two also gives 0.5. The values the storm
// file leaves out must survive it, while density 1 must give way to the storm's 4.
const char* kLitConfig =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<atmosphere density=\"1\" fogConcentration=\"2\"/>\n"
    "<lighting sunIrradiance_red=\"1000\" dayExposureTarget=\"0.5\" nightExposureTarget=\"0.5\"/>\n"
    "<autoExposure correctionFilter=\"1\" correctionPower=\"1\" exposureTarget=\"0.5\"/>\n"
    "<postGlow exposureAdjust=\"0.8\"/>\n"
    "<world albedo_red=\"0.2\"/>\n";

TEST_F(VisMainLightingTest, TheRootReadsTheConfigurationThenTheMapWeather) {
    Write("base/data/litConfig.xml", kLitConfig);
    Write("base/weather/storm.xml", "<atmosphere density=\"4\"/><celestialBodies moonDiameter=\"2\"/>");
    // The weather is set while no root exists, so the root has to fetch it during its own
    // construction.
    CGdWeatherManager::Create().SetWeather("base/weather/storm.xml", 0, 0);
    CVisMain& vis = MakeRoot();
    EXPECT_TRUE(vis.IsLightingReloaded());
    // With a change time of 0 there is nothing to blend, so all three environments must already
    // agree.
    for (int i = 0; i < 3; ++i) {
        const CVisMain::SLitEnviroment& e = vis.GetEnvironment(i);
        EXPECT_EQ(e.density, 4.0f) << i;  // the weather file overrides the global one
        EXPECT_EQ(e.fogConcentration, 2.0f) << i;
        EXPECT_EQ(e.sunIrradiance[0], 1000.0f) << i;
        EXPECT_EQ(e.albedo[0], 0.2f) << i;
    }
    EXPECT_EQ(vis.GetLitSettings().exposureAdjust, 0.8f);
    CDrwAtmosphere& atmosphere = *vis.GetAtmosphere();
    EXPECT_EQ(atmosphere.GetAdaptation().dayExposureTarget, 0.5f);
    EXPECT_EQ(atmosphere.GetSkyObjects().GetBodySettings(CDrwSkyObjects::kMoon).diameter, 2.0f);
    // Neither file gives a sun diameter; the 0 shows that moonDiameter reached the moon alone.
    EXPECT_EQ(atmosphere.GetSkyObjects().GetBodySettings(CDrwSkyObjects::kSun).diameter, 0.0f);
}

TEST_F(VisMainLightingTest, DayTimePlacesSunAndMoon) {
    CVisMain& vis = MakeRoot();
    const double deg = std::numbers::pi / 180.0;
    vis.SetDayTime(0.5f);
    // Half a day puts the sun 60° high: y = sin 60° ≈ 0.866 and z = -cos 60° = -0.5.
    EXPECT_NEAR(vis.GetEnvironment(2).sunDirection[1], std::sin(60.0 * deg), 1e-5);
    EXPECT_NEAR(vis.GetEnvironment(2).sunDirection[2], -std::cos(60.0 * deg), 1e-5);  // azimuth 180°
    vis.SetDayTime(0.0f);
    EXPECT_NEAR(vis.GetEnvironment(2).moonDirection[1], std::sin(30.0 * deg), 1e-5);
    // At day time 0 the moon stands 30° high at azimuth 200°, so x = 0.866 * -0.342 ≈ -0.296.
    EXPECT_NEAR(vis.GetEnvironment(2).moonDirection[0], std::cos(30.0 * deg) * std::sin(200.0 * deg), 1e-5);
}

TEST_F(VisMainLightingTest, AWeatherChangeBlendsFromTheEnvironmentLeft) {
    Write("base/data/litConfig.xml", "<atmosphere density=\"1\" fogBlueShift=\"1\"/><lighting dayVisionThreshold=\"1\"/>");
    Write("rain.xml", "<atmosphere density=\"4\" fogBlueShift=\"4\"/><lighting dayVisionThreshold=\"4\"/>");
    CGdWeatherManager& weather = CGdWeatherManager::Create();
    CVisMain& vis = MakeRoot();
    CGdTriggerManager& steps = CGdTriggerManager::GetInstance();
    // The step comes before SetWeather because the change counts from the step current at that
    // call: 100 to 110, which makes step 105 exactly half way.
    steps.SetStep(100);
    weather.SetWeather("rain.xml", 0, 1000);  // ten steps
    steps.SetStep(105);
    vis.UpdateWeather();
    EXPECT_FLOAT_EQ(vis.GetWeatherBlend(), 0.5f);
    EXPECT_FLOAT_EQ(vis.GetEnvironment(0).density, 1.0f);
    EXPECT_FLOAT_EQ(vis.GetEnvironment(1).density, 4.0f);
    // The square root of 1 * 4 is 2, where a linear mix would give 2.5. The end values 1 and 4 are
    // used for each field so that the two kinds of mix can be told apart.
    EXPECT_FLOAT_EQ(vis.GetEnvironment(2).density, 2.0f);  // geometric
    EXPECT_FLOAT_EQ(vis.GetEnvironment(2).fogBlueShift, 2.5f);  // linear
    EXPECT_FLOAT_EQ(vis.GetAtmosphere()->GetAdaptation().dayVisionThreshold, 2.0f);
    // The same weather is not read again; without a running change the weather's environment is drawn.
    Write("rain.xml", "<atmosphere density=\"9\"/>");
    // The change ends at step 110. Density 4 below proves that the rewritten file was not read, as
    // that would give 9.
    steps.SetStep(110);
    weather.Trigger(CGdWeatherManager::kWatchKey);
    vis.UpdateWeather();
    EXPECT_FLOAT_EQ(vis.GetWeatherBlend(), 0.0f);
    EXPECT_FLOAT_EQ(vis.GetEnvironment(2).density, 4.0f);
}

TEST_F(VisMainLightingTest, ExposureFollowsTheSmoothedLuminance) {
    Write("base/data/litConfig.xml", kLitConfig);
    CVisMain& vis = MakeRoot();
    CDrwAtmosphere& atmosphere = *vis.GetAtmosphere();
    // Without a display the measurement fails and counts as the target: the smoothed luminance settles on it.
    for (int frame = 0; frame < 12; ++frame) vis.UpdateExposure();
    EXPECT_FLOAT_EQ(vis.GetSmoothedLuminance(), 0.5f);
    // The negative power lowers the exposure as the smoothed luminance rises, and 0.8 is the
    // file's exposureAdjust. With an atmosphere target of 0.5 this is (0.5 / 0.25)^-1 * 0.8 = 0.4.
    const float expected = std::pow(0.5f / (atmosphere.GetExposureTarget() * 0.5f), -1.0f) * 0.8f;
    EXPECT_FLOAT_EQ(atmosphere.GetExposure(), expected);

    Write("power0.xml", "<autoExposure correctionPower=\"0\"/>");
    CVisMain::SLitEnviroment record = vis.GetEnvironment(2);
    // The environment goes into the caller's record, but settings such as the correction power go
    // to the root itself, which is why the next UpdateExposure already uses them.
    vis.ReadLitConfig("power0.xml", record, 0.0f);
    vis.UpdateExposure();
    // Any positive ratio to the power 0 is 1, which leaves exposureAdjust alone. The second file
    // does not name it, so 0.8 still comes from the first.
    EXPECT_FLOAT_EQ(atmosphere.GetExposure(), 0.8f);  // the fixed scale
}

TEST_F(VisMainLightingTest, WeatherRoundTripKeepsFourLayersOfFourTextures) {
    CVisMain& vis = MakeRoot();
    CVisMain::SLitWeather weather;
    weather.environment.density = 3.0f;
    weather.exposureAdjust = 0.6f;
    weather.ambientInfluence = 0.9f;
    // One layer more than is kept, numbered from 1, so that layers[3] must read 4 and the fifth is
    // dropped.
    for (int i = 0; i < 5; ++i) {
        SVisLitWeather::SCloudLayer layer;
        layer.avgNumClouds = float(i + 1);
        weather.layers.push_back(layer);
    }
    // The last value is the layer index. Five textures go to layer 1, one too many, and the single
    // one for layer 0 is added last to show the regrouping.
    for (int i = 0; i < 5; ++i) weather.textures.push_back({"t" + std::to_string(i) + ".tga", 0, 0.5f, 0, 0, 1, 1, 1});
    weather.textures.push_back({"other.tga", 0, 1.0f, 0, 0, 1, 1, 0});
    vis.SetWeather(weather);
    EXPECT_EQ(vis.GetEnvironment(0).density, 3.0f);
    EXPECT_EQ(vis.GetEnvironment(2).ambientInfluence, 0.9f);

    CVisMain::SLitWeather back;
    vis.GetWeather(back);
    ASSERT_EQ(back.layers.size(), 4u);
    EXPECT_EQ(back.layers[3].avgNumClouds, 4.0f);
    // Textures come back ordered by layer and not by insertion, so other.tga moves from the end to
    // the front.
    ASSERT_EQ(back.textures.size(), 5u);  // one of layer 0, the first four of layer 1
    EXPECT_EQ(back.textures[0].name, "other.tga");
    EXPECT_EQ(back.textures[4].name, "t3.tga");
    EXPECT_EQ(back.textures[4].layer, 1);
    EXPECT_EQ(back.exposureAdjust, 0.6f);
    EXPECT_EQ(back.ambientInfluence, 0.3f);  // the weather's own field keeps its default

    // Outside the editor there are no clouds: the weather stays as constructed.
    root.reset();
    // The root is already gone here; MakeRoot may now replace the logic object without leaving a
    // root that points to the old one.
    logic.reset();
    CVisMain& game = MakeRoot(false);
    game.SetWeather(weather);
    CVisMain::SLitWeather none;
    game.GetWeather(none);
    EXPECT_TRUE(none.layers.empty());
    EXPECT_EQ(none.environment.density, 1.0f);
}

TEST_F(VisMainLightingTest, AWeatherFileReloadsIntoTheCloudSystem) {
    CVisMain& vis = MakeRoot();
    Write("base/weather/clouds.xml",
          "<clouds ambientInfluence=\"0.5\">"
          "<layer avgNumClouds=\"3\" displayHeight_min=\"400\" displayHeight_max=\"500\">"
          "<texture name=\"base/gfx/a.tga\" density=\"0.5\"/><texture name=\"base/gfx/b.tga\"/></layer>"
          "<layer avgNumClouds=\"2\"><texture name=\"base/gfx/a.tga\" max_u=\"0.5\"/></layer></clouds>");
    CVisMain::SLitEnviroment record = vis.GetEnvironment(2);
    vis.ReadLitConfig("base/weather/clouds.xml", record, 0.0f);
    ASSERT_NE(vis.GetClouds(), nullptr);
    // An avgNumClouds of 3 gives three clouds without any frame update in between.
    EXPECT_EQ(vis.GetClouds()->GetLayer(0).GetClouds().size(), 3u);  // applied at once
    CVisMain::SLitWeather weather;
    vis.GetWeather(weather);
    ASSERT_EQ(weather.layers.size(), 2u);
    EXPECT_EQ(weather.layers[0].displayHeightMax, 500.0f);
    EXPECT_EQ(weather.layers[1].avgNumClouds, 2.0f);
    ASSERT_EQ(weather.textures.size(), 3u);
    EXPECT_EQ(weather.textures[0].name, "base/gfx/a.tga");
    EXPECT_EQ(weather.textures[0].density, 0.5f);
    EXPECT_EQ(weather.textures[1].name, "base/gfx/b.tga");
    // Both layers name a.tga. The entries share the id, while the texture window and the layer
    // stay separate for each entry.
    EXPECT_EQ(weather.textures[2].id, weather.textures[0].id);  // one texture, one slot
    EXPECT_EQ(weather.textures[2].maxU, 0.5f);
    EXPECT_EQ(weather.textures[2].layer, 1);

    // Written twice into one file: one set of layers, which reads back the same.
    Write("out.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
    ASSERT_TRUE(vis.WriteLitConfig("out.xml"));
    // The second write has to replace the layers of the first; appending them would make the count
    // below 4.
    ASSERT_TRUE(vis.WriteLitConfig("out.xml"));
    std::ifstream in("out.xml");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t layers = 0;
    // The search text matches opening tags only, because a closing tag has a slash after the
    // bracket.
    for (std::size_t at = text.find("<layer"); at != std::string::npos; at = text.find("<layer", at + 1)) ++layers;
    EXPECT_EQ(layers, 2u);
    // Reading over a populated cloud system must replace its layers too, otherwise the comparison
    // would find four.
    vis.ReadLitConfig("out.xml", record, 0.0f);
    CVisMain::SLitWeather back;
    vis.GetWeather(back);
    EXPECT_EQ(back.layers, weather.layers);
    EXPECT_EQ(back.textures, weather.textures);
}

TEST_F(VisMainLightingTest, WriteSavesTheCurrentState) {
    CVisMain& vis = MakeRoot();
    // Writing updates a file that exists and does not create one, so the tests first lay down a
    // bare XML header.
    EXPECT_FALSE(vis.WriteLitConfig("absent.xml"));
    Write("out.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
    CVisMain::SLitWeather weather;
    weather.environment.fogConcentration = 7.0f;
    vis.SetWeather(weather);
    ASSERT_TRUE(vis.WriteLitConfig("out.xml"));
    // A fresh record, so the 7 can only come from the file.
    CVisMain::SLitEnviroment back;
    vis.ReadLitConfig("out.xml", back, 0.0f);
    EXPECT_EQ(back.fogConcentration, 7.0f);
}

}  // namespace

TEST_F(VisMainLightingTest, TerrainSpecularGoesToTheTerrainAndAFileWithoutItKeepsTheValue) {
    Write("base/data/litConfig.xml", "<world terrainSpecular=\"3\"/>");
    CVisMain& vis = MakeRoot();
    // Taken once and held by reference: the later expectations rely on it showing the terrain's
    // live options after each read.
    const STrnDisplayOptions& options = vis.GetTerrain()->GetMain().GetOptions();
    EXPECT_EQ(options.words[STrnDisplayOptions::kSpecular], 3u);
    Write("other.xml", "<world albedo_red=\"0.3\"/>");
    CVisMain::SLitEnviroment record = vis.GetEnvironment(2);
    vis.ReadLitConfig("other.xml", record, 0.0f);
    EXPECT_EQ(options.words[STrnDisplayOptions::kSpecular], 3u);
    Write("off.xml", "<world terrainSpecular=\"0\"/>");
    vis.ReadLitConfig("off.xml", record, 0.0f);
    // An explicit 0 is a value and is applied, unlike the missing attribute before it.
    EXPECT_EQ(options.words[STrnDisplayOptions::kSpecular], 0u);
}

TEST_F(VisMainLightingTest, TheOceanTakesTheLevelAndPresetsAFileNames) {
    Write("base/data/litConfig.xml", "<world oceanHeight=\"7.5\" oceanColorParameters=\"Lagoon\"/>");
    CVisMain& vis = MakeRoot();
    ASSERT_NE(vis.GetOcean(), nullptr);
    EXPECT_EQ(vis.GetOceanLevel(), 7.5f);
    EXPECT_EQ(vis.GetOcean()->GetColorPreset(), "Lagoon");
    // The file names no waves, so this is the preset the ocean has without a configuration.
    EXPECT_EQ(vis.GetOcean()->GetWavePreset(), "Ocean1");
    // The ocean's plane is what the reflection mirrors in once a configuration was read.
    EXPECT_EQ(vis.GetReflectionPlane().w, -7.5f);

    // A file without ocean values leaves the ocean alone; one naming only the waves changes only them.
    CVisMain::SLitEnviroment record = vis.GetEnvironment(2);
    Write("other.xml", "<world albedo_red=\"0.3\"/>");
    vis.ReadLitConfig("other.xml", record, 0.0f);
    Write("waves.xml", "<world oceanWaveParameters=\"Storm\"/>");
    vis.ReadLitConfig("waves.xml", record, 0.0f);
    EXPECT_EQ(vis.GetOceanLevel(), 7.5f);
    EXPECT_EQ(vis.GetOcean()->GetColorPreset(), "Lagoon");
    EXPECT_EQ(vis.GetOcean()->GetWavePreset(), "Storm");
    // The stored settings have to keep the unnamed values as well as the ocean itself.
    EXPECT_EQ(vis.GetLitSettings().oceanColorParameters, "Lagoon");
    EXPECT_EQ(vis.GetLitSettings().oceanHeight, 7.5f);
}

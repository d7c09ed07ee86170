/*
 * Checks that lit-configuration XML is read into the right targets and written back without losing
 * foreign content. Each test in the fixture writes files to a temporary game folder, lets
 * VisLitConfig read them into a record, settings, sky objects and clouds, and compares these with
 * the expected values. The writer test goes the full circle: it updates an existing file twice,
 * inspects the text and reads it into fresh objects. A separate test at the end checks the sun and
 * moon directions for a given time of day.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include "DrwAtmosphere.h"
#include "DrwClouds.h"
#include "DrwSkyObjects.h"
#include "FsFileSystem.h"
#include "TestTempDir.h"
#include "VisLitConfig.h"

// Lit-configuration files written as loose files of a temporary game folder.
namespace {

// The members depend on their order: the home needs the folder's path and the clouds need the
// atmosphere, so each is declared after what it uses.
class VisLitConfigTest : public ::testing::Test {
protected:
    ~VisLitConfigTest() override {
        // The file system is process-wide, so it is torn down after each test; otherwise the next
        // one could still see this test's folder. This happens before the folder itself goes, as
        // members are destroyed after this body.
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }
    void Write(const std::string& name, const std::string& text) { dir.WriteFile(name, text); }
    std::string ReadBack(const std::string& name) const {
        std::ifstream in(dir.Path() / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Record, settings, sky and clouds are kept between calls, so several reads in one test add
    // up. The clouds are passed as a function that returns them.
    void Read(const std::string& path, float fade = 0.0f) {
        VisLitConfig::Read(path, record, fade, {&settings, &sky, [this] { return &clouds; }});
    }
    // Counts plain text matches. Searching for "<layer" finds opening tags only, as a closing tag
    // has a slash after the bracket, but it would also match a longer name with that beginning.
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    SVisLitEnviroment record;
    SVisLitSettings settings;
    CDrwSkyObjects sky;
    CDrwAtmosphere atmosphere;
    CDrwClouds clouds{atmosphere};
};

TEST_F(VisLitConfigTest, AtmosphereOnlyChangesItsThirteenValues) {
    Write("w.xml",
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
          "<atmosphere density=\"2\" fogConcentration=\"3\" fogBlueShift=\"0\" fogCoronaSize=\"4\""
          " fogCoordinate0=\"0.1\" fogCoordinate1=\"0.2\" fogCoordinate2=\"0.5\" airColor_red=\"0.5\""
          " airColor_green=\"0.6\" airColor_blue=\"0.7\" fogColor_red=\"0.2\" fogColor_green=\"\""
          " fogColor_blue=\"abc\"/>\n");
    // Starting from the defaults lets the single comparison below also prove that no other field
    // of the record changed.
    SVisLitEnviroment expected;
    expected.density = 2.0f;
    expected.fogConcentration = 3.0f;
    expected.fogBlueShift = 0.0f;
    expected.fogCoronaSize = 4.0f;
    expected.fogCoordinates = {0.1f, 0.2f, 0.5f};
    expected.airColor = {0.5f, 0.6f, 0.7f};
    expected.fogColor = {0.2f, 1.0f, 0.0f};  // empty keeps, text that is no number is 0
    const SVisLitSettings before = settings;
    Read("w.xml");
    EXPECT_EQ(record, expected);
    EXPECT_EQ(settings.exposureTarget, before.exposureTarget);
    EXPECT_EQ(sky.GetBodySettings(CDrwSkyObjects::kSun).diameter, 0.0f);
}

TEST_F(VisLitConfigTest, SectionsMustBeTopLevelAndMissingFilesReadNothing) {
    // Both sections sit one level too deep, under a root element, and must be ignored.
    Write("wrapped.xml", "<root><atmosphere density=\"5\"/><lighting wavelengthR=\"1\"/></root>");
    Read("wrapped.xml");
    Read("missing.xml");
    Write("broken.xml", "<atmosphere density=\"5\"");
    Read("broken.xml");
    // All three reads went into the same record, so this one check covers the nested, the missing
    // and the malformed file.
    EXPECT_EQ(record, SVisLitEnviroment{});
}

TEST_F(VisLitConfigTest, SectionsReadInDocumentOrderLaterWins) {
    Write("base/data/litConfig.xml",
          "<lighting wavelengthR=\"1e-6\" ignoreHDRExponents=\"1\" dayExposureTarget=\"0.5\"/>\n"
          "<autoExposure correctionFilter=\"0.5\" correctionPower=\"2\" exposureTarget=\"0.4\" minResponse=\"0.1\""
          " maxResponse=\"9\"/>\n"
          "<postGlow greyscalePlane_red=\"0.1\" greyscalePlane_green=\"0.2\" greyscalePlane_blue=\"0.3\""
          " luminanceScale=\"0.4\" maskRange=\"0.5\" exposureAdjust=\"0.6\"/>\n"
          "<world mapBearing=\"10\" mapLatitude=\"45\" timeOfYear=\"0.25\" timeMoonPhase=\"0.5\" albedo_red=\"0.1\""
          " albedo_green=\"0.2\" albedo_blue=\"0.3\" terrainSpecular=\"1\" oceanReflects=\"1\""
          " oceanColorParameters=\"deep\" oceanWaveParameters=\"calm\" oceanHeight=\"12.5\"/>\n"
          "<test waterdecal_interval=\"3\" waterdecal_filename=\"splash.xml\"/>\n"
          "<lighting wavelengthR=\"2e-6\"/>\n");
    // Paths picked inside the installation folder are read relative to the data roots.
    Read("/opt/game/redist/base/data/litConfig.xml");
    // The second lighting section wins for the wavelength. It names nothing else, so the flag and
    // the day exposure target of the first section survive it.
    EXPECT_FLOAT_EQ(record.wavelength[0], 2e-6f);
    EXPECT_TRUE(record.ignoreHDRExponents);
    EXPECT_FLOAT_EQ(record.dayExposureTarget, 0.5f);
    // The world section is split: its albedo goes to the record, while its map and ocean values go
    // to the settings.
    EXPECT_FLOAT_EQ(record.albedo[2], 0.3f);
    EXPECT_FLOAT_EQ(settings.correctionFilter, 0.5f);
    EXPECT_FLOAT_EQ(settings.correctionPower, 2.0f);
    EXPECT_FLOAT_EQ(settings.exposureTarget, 0.4f);
    EXPECT_FLOAT_EQ(settings.maxResponse, 9.0f);
    EXPECT_FLOAT_EQ(settings.greyscalePlane[2], 0.3f);
    EXPECT_FLOAT_EQ(settings.exposureAdjust, 0.6f);
    EXPECT_FLOAT_EQ(settings.mapLatitude, 45.0f);
    EXPECT_EQ(settings.terrainSpecular, 1);
    EXPECT_TRUE(settings.oceanReflects);
    EXPECT_EQ(settings.oceanColorParameters, "deep");
    EXPECT_EQ(settings.oceanWaveParameters, "calm");
    EXPECT_EQ(settings.oceanHeight, 12.5f);
    EXPECT_FLOAT_EQ(settings.waterdecalInterval, 3.0f);
    EXPECT_EQ(settings.waterdecalFilename, "splash.xml");
}

TEST_F(VisLitConfigTest, CelestialBodiesStartNeutral) {
    Write("w.xml", "<celestialBodies sunTexture=\"sun.tga\" moonDiameter=\"2\" starsRadiance=\"3\"/>");
    // The old diameter of 5 and modifier of 2 must not survive: this section resets what it does
    // not name, unlike the atmosphere section, where an empty value keeps the old one.
    sky.SetBody(CDrwSkyObjects::kSun, {5.0f, 2.0f, "old.tga"});
    Read("w.xml");
    EXPECT_EQ(sky.GetBodySettings(CDrwSkyObjects::kSun).texture, "sun.tga");
    EXPECT_EQ(sky.GetBodySettings(CDrwSkyObjects::kSun).diameter, 0.0f);  // no sun drawn
    EXPECT_EQ(sky.GetBodySettings(CDrwSkyObjects::kSun).modifier, 1.0f);
    EXPECT_EQ(sky.GetBodySettings(CDrwSkyObjects::kMoon).diameter, 2.0f);
    EXPECT_EQ(sky.GetStarSettings().radiance, 3.0f);
}

// The first layer has six texture elements, five of them named, and there are five layers, one
// more than fits in each case. The unnamed texture and the unknown elements in between show that
// skipped elements use up no slot.
const char* kClouds =
    "<clouds ambientInfluence=\"0.7\">\n"
    "  <layer avgNumClouds=\"1\" velocity_x=\"2\" simulationHeight_max=\"9\">\n"
    "    <texture name=\"a.tga\" density=\"0.5\" min_u=\"0.25\"/>\n"
    "    <texture density=\"0.1\"/>\n"
    "    <texture name=\"b.tga\"/><other/><texture name=\"c.tga\"/><texture name=\"d.tga\"/>"
    "    <texture name=\"e.tga\"/>\n"
    "  </layer>\n"
    "  <note/>\n"
    "  <layer avgNumClouds=\"2\"/><layer avgNumClouds=\"3\"/><layer avgNumClouds=\"4\"/>\n"
    "  <layer avgNumClouds=\"5\"/>\n"
    "</clouds>\n";

TEST_F(VisLitConfigTest, CloudsTakeFourLayersOfFourNamedTextures) {
    Write("w.xml", kClouds);
    Read("w.xml", 30.0f);
    EXPECT_FLOAT_EQ(record.ambientInfluence, 0.7f);
    const CDrwCloudLayer& first = clouds.GetLayer(0);
    EXPECT_EQ(first.GetTargetParameters().avgNumClouds, 1.0f);
    EXPECT_EQ(first.GetTargetParameters().velocityX, 2.0f);
    EXPECT_EQ(first.GetTargetParameters().velocityZ, 0.0f);
    EXPECT_EQ(first.GetTargetParameters().simulationHeightMax, 9.0f);
    // Faded in over the given time, so nothing is refilled yet.
    EXPECT_FLOAT_EQ(first.GetBlendRate(), 1.0f / 30.0f);
    EXPECT_TRUE(first.GetClouds().empty());
    // Of a, unnamed, b, c, d and e, the unnamed one is skipped and the first four named ones are
    // kept, so sprite 3 is "d.tga".
    ASSERT_EQ(first.GetSpriteCount(), 4u);
    // Sprites store the id unsigned while the name look-up takes a signed one, hence the cast.
    EXPECT_EQ(*clouds.GetTextureName(static_cast<std::int32_t>(first.GetSprite(0).textureId)), "a.tga");
    EXPECT_EQ(first.GetSprite(0).density, 0.5f);
    EXPECT_EQ(first.GetSprite(0).minU, 0.25f);
    // The file gives no upper edge, so the sprite's default of 1 stays.
    EXPECT_EQ(first.GetSprite(0).maxU, 1.0f);
    EXPECT_EQ(*clouds.GetTextureName(static_cast<std::int32_t>(first.GetSprite(3).textureId)), "d.tga");
    EXPECT_EQ(clouds.GetTextureName(4), nullptr);  // "e.tga" never registered
    // Index 3 holds the fourth layer, so the note element took no index and the fifth layer did
    // not overwrite the last one.
    EXPECT_EQ(clouds.GetLayer(3).GetTargetParameters().avgNumClouds, 4.0f);
}

TEST_F(VisLitConfigTest, CloudsWithoutFadeAreRefilledAtOnce) {
    Write("w.xml", "<clouds><layer avgNumClouds=\"3\" displaySize_max=\"5\"><texture name=\"a.tga\"/></layer></clouds>");
    // Records that the reader really asked for the clouds through the function.
    bool made = false;
    VisLitConfig::Read("w.xml", record, 0.0f, {&settings, &sky, [&] {
                           made = true;
                           return &clouds;
                       }});
    EXPECT_TRUE(made);
    // With a fade of 0 the layer reaches its target during the read, so the average of 3 shows up
    // as three clouds at once.
    EXPECT_EQ(clouds.GetLayer(0).GetClouds().size(), 3u);
    EXPECT_EQ(clouds.GetLayer(0).GetBlendFactor(), 1.0f);
}

TEST_F(VisLitConfigTest, AFullTextureTableStoresMinusOne) {
    // Sixteen names fill the table, so the texture in the file gets no id.
    for (int i = 0; i < 16; ++i) clouds.AddTexture("t" + std::to_string(i));
    Write("w.xml", "<clouds><layer avgNumClouds=\"1\"><texture name=\"late.tga\"/></layer></clouds>");
    Read("w.xml");
    // The failed id −1 is stored in an unsigned field and so reads as 0xFFFFFFFF. The sprite
    // itself is still kept.
    EXPECT_EQ(clouds.GetLayer(0).GetSprite(0).textureId, 0xFFFFFFFFu);
    EXPECT_EQ(clouds.GetTextureIds().count("late.tga"), 0u);
}

TEST_F(VisLitConfigTest, CloudsAreSkippedWithoutACloudSystem) {
    Write("w.xml", kClouds);
    VisLitConfig::Read("w.xml", record, 0.0f, {&settings, &sky, {}});
    // The file says 0.7, but the default 0.3 remains: without clouds the whole section is skipped,
    // even the value that belongs to the record.
    EXPECT_FLOAT_EQ(record.ambientInfluence, 0.3f);
}

TEST_F(VisLitConfigTest, WriterUpdatesSectionsAndKeepsTheRest) {
    // The writer only updates files that exist; for a missing one it reports failure.
    EXPECT_FALSE(VisLitConfig::Write("none.xml", record, settings, &sky, &clouds));
    // The file mixes values to be replaced (the red albedo and the layer) with content that has to
    // survive: unknown elements, an unknown attribute and the map bearing.
    Write("out.xml",
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<keep a=\"1\"/>\n<world mapBearing=\"33\" albedo_red=\"9\"/>\n"
          "<clouds extra=\"x\"><layer avgNumClouds=\"7\"/><note/></clouds>\n<test waterdecal_interval=\"2\"/>\n");
    // This value has more digits than a short decimal form keeps. The exact comparison after
    // reading back fails if the writer rounds it.
    record.density = 1.234567891f;
    record.fogCoordinates = {0.1f, 0.2f, 0.3f};
    record.albedo = {0.4f, 0.5f, 0.6f};
    record.ignoreHDRExponents = true;
    settings.correctionPower = 0.3f;
    settings.exposureAdjust = 0.9f;
    sky.SetBody(CDrwSkyObjects::kSun, {3.0f, 1.5f, "sun.tga"});
    SVisLitWeather::SCloudLayer layer;
    layer.avgNumClouds = 6.0f;
    layer.displayHeightMax = 80.0f;
    clouds.GetLayer(0).SetTarget(layer, 0.0f);
    const SDrwCloudSprite sprite{static_cast<std::uint32_t>(clouds.AddTexture("base/c.tga")), 0.5f, 0.0f, 0.0f,
                                 0.5f, 0.5f};
    clouds.GetLayer(0).SetSprites({&sprite, 1});
    // Layer 1 has no clouds: not written.

    ASSERT_TRUE(VisLitConfig::Write("out.xml", record, settings, &sky, &clouds));
    // Writing twice shows that sections are updated in place; appending would make the counts
    // below 2.
    ASSERT_TRUE(VisLitConfig::Write("out.xml", record, settings, &sky, &clouds));
    const std::string text = ReadBack("out.xml");
    for (const char* section : {"<atmosphere", "<autoExposure", "<celestialBodies", "<lighting", "<postGlow",
                                "<world", "<clouds", "<keep", "<test"})
        EXPECT_EQ(Count(text, section), 1) << section;
    // The old layer with 7 clouds is replaced by the one written from layer 0, not kept beside it.
    EXPECT_EQ(Count(text, "<layer"), 1);
    EXPECT_EQ(Count(text, "<texture"), 1);
    EXPECT_NE(text.find("mapBearing=\"33\""), std::string::npos);
    EXPECT_NE(text.find("extra=\"x\""), std::string::npos);
    EXPECT_NE(text.find("<note"), std::string::npos);
    EXPECT_EQ(text.find("oceanReflects"), std::string::npos);  // world writes albedo only
    EXPECT_NE(text.find("ignoreHDRExponents=\"1\""), std::string::npos);
    // New sections follow the existing ones in the writer's order; existing ones stay where they are.
    EXPECT_LT(text.find("<test"), text.find("<atmosphere"));
    EXPECT_LT(text.find("<atmosphere"), text.find("<autoExposure"));
    EXPECT_LT(text.find("<lighting"), text.find("<postGlow"));
    EXPECT_LT(text.find("<world"), text.find("<clouds"));

    SVisLitEnviroment back;
    SVisLitSettings backSettings;
    CDrwSkyObjects backSky;
    CDrwClouds backClouds(atmosphere);
    VisLitConfig::Read("out.xml", back, 0.0f, {&backSettings, &backSky, [&] { return &backClouds; }});
    SVisLitEnviroment expected = record;
    EXPECT_EQ(back, expected);
    EXPECT_EQ(backSettings.correctionPower, 0.3f);
    EXPECT_EQ(backSettings.exposureAdjust, 0.9f);
    // The bearing comes from the old file text, as the writer leaves it alone and never took it
    // from the settings.
    EXPECT_EQ(backSettings.mapBearing, 33.0f);
    EXPECT_EQ(backSky.GetBodySettings(CDrwSkyObjects::kSun).diameter, 3.0f);
    EXPECT_EQ(backClouds.GetLayer(0).GetTargetParameters(), layer);
    ASSERT_EQ(backClouds.GetLayer(0).GetSpriteCount(), 1u);
    EXPECT_EQ(backClouds.GetLayer(0).GetSprite(0), sprite);
    EXPECT_EQ(*backClouds.GetTextureName(0), "base/c.tga");
    // Layer 1 was not written, so reading leaves it at its default of no clouds.
    EXPECT_EQ(backClouds.GetLayer(1).GetTargetParameters().avgNumClouds, 0.0f);
}

TEST(VisCelestialDirectionTest, SunAndMoonPaths) {
    // The values are the rising hour and azimuth, the setting hour and azimuth, and the highest
    // elevation in degrees. Halfway between 4 and 20 h the sun stands at 60° with azimuth (80 +
    // 280) / 2 = 180°.
    const SVisCelestialPath sun{4.0f, 80.0f, 20.0f, 280.0f, 60.0f};
    // The moon sets at hour 28, past midnight. Time 0 therefore counts as hour 24, the middle of
    // 20 to 28, which gives 30° and azimuth (150 + 250) / 2 = 200°.
    const SVisCelestialPath moon{20.0f, 150.0f, 28.0f, 250.0f, 30.0f};
    const double deg = std::numbers::pi / 180.0;
    struct SCase {
        const SVisCelestialPath* path;
        float t;
        bool moon;
        double elevation, azimuth;
    };
    const SCase cases[] = {
        {&sun, 0.5f, false, 60.0, 180.0},
        {&sun, 4.0f / 24.0f, false, 0.0, 80.0},
        {&sun, 1.5f, false, 60.0, 180.0},        // whole days drop out
        {&moon, 0.0f, true, 30.0, 200.0},        // midnight: hour 24 on the moon's day
        {&moon, 20.0f / 24.0f, true, 0.0, 150.0},
    };
    for (const SCase& c : cases) {
        const CMatVector3 d = VisCelestialDirection(*c.path, c.t, c.moon);
        const double e = c.elevation * deg, a = c.azimuth * deg;
        // Azimuth 0 points along +z and 90° along +x, with y up. The sun at noon is thus about (0,
        // 0.866, −0.5).
        EXPECT_NEAR(d[0], std::cos(e) * std::sin(a), 1e-5) << c.t;
        EXPECT_NEAR(d[1], std::sin(e), 1e-5) << c.t;
        EXPECT_NEAR(d[2], std::cos(e) * std::cos(a), 1e-5) << c.t;
    }
}

}  // namespace

// The XML tables of the root, written with the engine's own XML document classes.
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>

#include "SampleXml.h"

namespace {
using namespace sample_xml;

// Joins the numbers with a comma and a space; the separator goes in front of each value but the
// first, when the text is still empty.
std::string Vec(std::initializer_list<double> values) {
    std::string text;
    for (double v : values) text += (text.empty() ? "" : ", ") + Num(v);
    return text;
}
// The lit configuration's own number form.
std::string LitNum(double value) {
    char text[48];
    // Nine decimals keep the small values of LitConfig: 7.0e-7 becomes 0.000000700. The width of 6
    // never pads, as the decimals alone are longer. Anything below about 5e-10 would come out as
    // zero.
    std::snprintf(text, sizeof text, "%6.9f", value);
    return text;
}
std::string Hex(uint32_t colour) {
    char text[16];
    // Leading zeros keep the width at six digits, so 0x00FF00 gives "0x00FF00". A value above
    // 0xFFFFFF would print more digits.
    std::snprintf(text, sizeof text, "0x%06X", colour);
    return text;
}

// Add hands back the element to fill, and the levels below are hung on that reference. The
// document is written by Save, so all children have to be in place before it; the other table
// writers follow the same pattern.
void GdBaseValues(CSampleRoot& root) {
    CXmlDomDocument document = NewDocument();
    CXmlDomElement& values = Add(document, CXmlDomElement("GdBaseValues"));
    CXmlDomElement& jobs = Add(values, CXmlDomElement("JobData"));
    // The first entry spells out std::pair and the bare braces after it take its type. At least
    // one entry has to keep the type, or the loop does not compile; the same goes for the similar
    // loops further down.
    for (const auto& [id, duration] : {std::pair{1, 1500}, {2, 2500}, {3, 4000}})
        Add(jobs, Element("Job", {{"id", Num(id)}, {"duration", Num(duration)}}));
    CXmlDomElement& speeds = Add(values, CXmlDomElement("WalkSpeeds"));
    // Each type runs at twice its walking speed (slow: 1.2 and 2.4). The table keeps to this by
    // its numbers alone, so a new row has to set both.
    const struct {
        const char* name;
        double walk, run, acceleration;
    } types[] = {{"slow", 1.2, 2.4, 3}, {"normal", 1.8, 3.6, 4}, {"fast", 2.4, 4.8, 5},
                 {"veryfast", 3.2, 6.4, 6}, {"titan", 1.0, 2.0, 2}};
    for (const auto& t : types)
        Add(speeds, Element("WalkType", {{"name", t.name}, {"speedwalk", Num(t.walk)}, {"speedrun", Num(t.run)},
                                         {"acceleration", Num(t.acceleration)}}));
    Save(root, document, "base/data/GdBaseValues.xml");
}

// Race, isFemale and type together tell the rows apart: the first two share race 1 and type 0 and
// differ in isFemale, written as 0 or 1.
void ProjectileStartPositions(CSampleRoot& root) {
    CXmlDomDocument document = NewDocument();
    CXmlDomElement& table = Add(document, CXmlDomElement("projectileStartPositionsTable"));
    const struct {
        int race, female, type;
        double x, y, z;
    } positions[] = {{1, 0, 0, 0.2, 1.5, 0.4}, {1, 1, 0, 0.2, 1.4, 0.35}, {2, 0, 1, 0.0, 0.8, 0.6}};
    for (const auto& p : positions)
        Add(table, Element("position", {{"race", Num(p.race)}, {"isFemale", Num(p.female)}, {"type", Num(p.type)},
                                        {"x", Num(p.x)}, {"y", Num(p.y)}, {"z", Num(p.z)}}));
    Save(root, document, "base/data/projectileStartPositions.xml");
}

// Each kind of parameter has a group element of its own, here with one entry. Entries refer to
// abilities, spells and skills by literal numbers that nothing here checks against another table.
void AbilityParameters(CSampleRoot& root) {
    CXmlDomDocument document = NewDocument();
    CXmlDomElement& parameters = Add(document, CXmlDomElement("parameters"));
    Add(Add(parameters, CXmlDomElement("AbilityRegeneration")),
        Element("RegenerationParameter", {{"abilityid", "1"}, {"ManaValue", "2"}, {"HealthValue", "5"}}));
    Add(Add(parameters, CXmlDomElement("AbilityLifestealer")),
        Element("LifestealerParameter", {{"abilityid", "2"}, {"value", "15"}}));
    Add(Add(parameters, CXmlDomElement("AbilityAuraSpell")),
        Element("AuraSpellParameter", {{"abilityid", "3"}, {"recasttime", "5000"}, {"range", "12"}, {"spellid", "2"}}));
    // Ability 2 is the lifestealer entry above, so a change of its number has to be made in both
    // places.
    Add(Add(parameters, CXmlDomElement("BindAbilityToSkill")),
        Element("BindAbilityToSkillParameter", {{"abilityid", "2"}, {"skillid", "1"}}));
    Save(root, document, "base/data/AbilityParameters.xml");
}

// Builds the same colours on each call; only the comment node in front of the root element
// differs, and null leaves it out. SampleWriteTables uses this to make two files that differ as
// text but agree in their colours.
CXmlDomDocument TeamColors(const char* comment) {
    CXmlDomDocument document = NewDocument();
    if (comment) {
        TiXmlComment note;
        note.SetValue(comment);
        // InsertEndChild stores a copy, so the local node may go out of scope after this.
        document.InsertEndChild(note);
    }
    CXmlDomElement& colors = Add(document, CXmlDomElement("colors"));
    // The num attribute is a literal that has to match the number of slots below, eight now.
    CXmlDomElement& players = Add(colors, Element("playerColors", {{"num", "8"}, {"emissive", "0.3"}}));
    const std::pair<uint32_t, uint32_t> slots[] = {{0xC81E1E, 0xE04848}, {0x1E50C8, 0x4878E0}, {0x28A028, 0x58C858},
                                                   {0xE0C81E, 0xF0DC58}, {0x8C28B4, 0xB058D0}, {0xE07814, 0xF0A050},
                                                   {0x14B4B4, 0x50D0D0}, {0xDCDCDC, 0xF0F0F0}};
    // The first colour of a slot goes to colorRTS and the second, a lighter shade, to colorRPG.
    for (const auto& [rts, rpg] : slots) Add(players, Element("color", {{"colorRTS", Hex(rts)}, {"colorRPG", Hex(rpg)}}));
    CXmlDomElement& digits = Add(colors, CXmlDomElement("digitColors"));
    const uint32_t digitColours[] = {0x30FF30, 0xFF3030, 0xFFFFFF, 0xFFD020};
    // The position in the array is the type number, so type 1 gets 0xFF3030. The bound of 4 has to
    // follow the array's length.
    for (int type = 0; type < 4; ++type)
        Add(digits, Element("color", {{"type", Num(type)}, {"value", Hex(digitColours[type])}}));
    return document;
}

// One element covers several transitions: start job and duration are attributes, while the jobs it
// can lead to stand as a space-separated list in its text. Durations depend on the direction: walk
// to run has 0.2, run to walk 0.25.
void CrossfadeDurations(CSampleRoot& root) {
    CXmlDomDocument document = NewDocument();
    CXmlDomElement& table = Add(document, CXmlDomElement("crossFadeTable"));
    const struct {
        const char* start;
        const char* ends;
        double duration;
    } fades[] = {{"kVisJobIdle", "kVisJobWalk kVisJobRun", 0.2},
                 {"kVisJobWalk", "kVisJobRun kVisJobIdle", 0.2},
                 {"kVisJobRun", "kVisJobWalk kVisJobIdle", 0.25},
                 {"kVisJobHitTargetMelee", "kVisJobIdle kVisJobDie", 0.1},
                 {"kVisJobSpellCast", "kVisJobSpellResolve", 0.05}};
    for (const auto& f : fades) {
        CXmlDomElement& fade = Add(table, Element("crossFade", {{"startJob", f.start}, {"duration", Num(f.duration)}}));
        // LinkEndChild takes ownership of the node, so it has to come from new and is not deleted
        // here, unlike the copied comment in TeamColors.
        fade.LinkEndChild(new TiXmlText(f.ends));
    }
    Save(root, document, "base/data/crossfadeDurationTable.xml");
}

void WorkerTools(CSampleRoot& root) {
    CXmlDomDocument document = NewDocument();
    CXmlDomElement& tools = Add(document, CXmlDomElement("workerTools"));
    // Two fractions with four equipment entries each make eight, all naming the same model. The
    // ids are the loop counters and start at 0.
    for (int fraction = 0; fraction < 2; ++fraction) {
        CXmlDomElement& f = Add(tools, Element("fraction", {{"id", Num(fraction)}}));
        for (int equipment = 0; equipment < 4; ++equipment)
            Add(f, Element("equipment", {{"id", Num(equipment)}, {"fn", "base/gfx/objects/sample_post.drs"}}));
    }
    Save(root, document, "base/data/workerTools.xml");
}

void WaterfallSettings(CSampleRoot& root) {
    // Definitions are top-level elements, several in one document.
    CXmlDomDocument document = NewDocument();
    CXmlDomElement& waterfall = Add(document, Element("Waterfall", {{"name", "Sample waterfall"}, {"height", "1.5"}}));
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}})
        Add(waterfall, Element("Blockbit", {{"x", Num(x)}, {"y", Num(y)}}));
    // Heights carry a sign: -1 for the two points at y 2 and 0.5 for the one at y -1. These points
    // lie outside the unit square of the Blockbit entries.
    for (const auto& [x, y, height] : {std::tuple{0.0, 2.0, -1.0}, {1.0, 2.0, -1.0}, {0.0, -1.0, 0.5}})
        Add(waterfall, Element("TerrainMod", {{"x", Num(x)}, {"y", Num(y)}, {"height", Num(height)}}));
    Add(document, Element("Waterfall", {{"name", "Sample cascade"}, {"height", "0.5"}}));
    Save(root, document, "base/data/editorWaterfallSettings.xml");
}

void WaterParameters(CSampleRoot& root) {
    // Groups are top-level elements; every child is one preset named by its tag.
    CXmlDomDocument document = NewDocument();
    CXmlDomElement& colors = Add(document, CXmlDomElement("ColorParameters"));
    // LitConfig names this preset in oceanColorParameters, so a new tag here has to be carried
    // over there.
    Add(colors, Element("clearLake", {{"tintColor", Vec({0.85, 0.95, 1.0})}, {"particleColor", Vec({0.1, 0.25, 0.2})},
                                      {"turbidity", "0.3"}, {"bH2O", "1"}, {"bReflection", "1"}}));
    Add(colors, Element("swamp", {{"tintColor", Vec({0.6, 0.7, 0.4})}, {"particleColor", Vec({0.3, 0.35, 0.1})},
                                  {"turbidity", "0.8"}, {"bH2O", "1"}, {"bReflection", "0"}}));
    CXmlDomElement& waves = Add(document, CXmlDomElement("WaveParameters"));
    // LitConfig picks this preset by name too, in oceanWaveParameters. Both wave presets carry the
    // same six attributes of four numbers each.
    Add(waves, Element("calm", {{"wave0", Vec({0.1, 12, 340, 2})}, {"wave1", Vec({0.05, 6, 290, 1.5})},
                                {"wave2", Vec({0.02, 1.5, 110, 2})}, {"wave3", Vec({0.02, 1.7, 150, 2.2})},
                                {"ripple0", Vec({0.3, 60, 350, 1.2})}, {"ripple1", Vec({0.3, 40, 170, 1.1})}}));
    Add(waves, Element("stormy", {{"wave0", Vec({0.6, 20, 20, 4})}, {"wave1", Vec({0.3, 9, 60, 3})},
                                  {"wave2", Vec({0.1, 2, 100, 2.5})}, {"wave3", Vec({0.1, 2.5, 140, 3})},
                                  {"ripple0", Vec({0.5, 70, 10, 1.6})}, {"ripple1", Vec({0.5, 45, 200, 1.5})}}));
    CXmlDomElement& lava = Add(document, CXmlDomElement("LavaParameters"));
    Add(lava, Element("sampleLava", {{"diffuseTexture", "base/gfx/terrain/westguards/terrain_westguards_07.dds"},
                                     {"coldColor", Vec({0.2, 0.05, 0.02})}, {"hotColor", Vec({1.0, 0.6, 0.1})},
                                     {"coldRadiance", "0.5"}, {"hotRadiance", "8"}, {"noiseSize", "4"},
                                     {"noiseSpeed", "0.2"}, {"noiseTurbulence", "0.6"}, {"noiseHardness", "0.5"},
                                     {"colorPerturb", "0.3"}, {"temperaturePerturb", "0.4"}, {"hdrExponent", "2"}}));
    Save(root, document, "base/data/waterParameters.xml");
}

void LitConfig(CSampleRoot& root) {
    using SLit = std::initializer_list<std::pair<const char*, double>>;
    // Turns a name and a list of numbers into an element, each number through LitNum, so 1350 is
    // written as 1350.000000000. Texture paths, preset names and plain 0 or 1 flags don't fit this
    // list and are set afterwards with SetAttributeString.
    auto section = [](const char* name, SLit values) {
        CXmlDomElement element(name);
        for (const auto& [attribute, value] : values) element.SetAttributeString(attribute, LitNum(value));
        return element;
    };
    CXmlDomDocument document = NewDocument();
    Add(document, section("atmosphere", {{"density", 1.0}, {"fogConcentration", 1.2}, {"fogBlueShift", 1.0},
                                         {"fogCoronaSize", 1.0}, {"fogCoordinate0", 0.0}, {"fogCoordinate1", 0.0},
                                         {"fogCoordinate2", 0.3}, {"airColor_red", 1.0}, {"airColor_green", 1.0},
                                         {"airColor_blue", 1.0}, {"fogColor_red", 1.0}, {"fogColor_green", 0.95},
                                         {"fogColor_blue", 0.9}}));
    Add(document, section("autoExposure", {{"correctionFilter", 0.05}, {"correctionPower", 1.0},
                                           {"exposureTarget", 0.5}, {"minResponse", 0.1}, {"maxResponse", 4.0}}));
    // Kept as a reference, since the texture paths have to land on the element in the document and
    // not on the temporary that `section` returns.
    CXmlDomElement& bodies = Add(document, section("celestialBodies", {{"sunDiameter", 0.03}, {"sunModifier", 1.0},
                                                                      {"moonDiameter", 0.025}, {"moonModifier", 1.0},
                                                                      {"starsRadiance", 1.0},
                                                                      {"starsAzimuthOffset", 0.0},
                                                                      {"starsElevationOffset", 0.0}}));
    bodies.SetAttributeString("sunTexture", "base/gfx/sky/sample_sun.dds");
    bodies.SetAttributeString("moonTexture", "base/gfx/sky/sample_moon.dds");
    bodies.SetAttributeString("starsTexture", "base/gfx/sky/sample_stars.dds");
    Add(document, section("lighting", {{"wavelengthR", 7.0e-7}, {"wavelengthG", 5.5e-7}, {"wavelengthB", 4.0e-7},
                                       {"sunIrradiance_red", 1350}, {"sunIrradiance_green", 1350},
                                       {"sunIrradiance_blue", 1350}, {"moonIrradiance_red", 0.0002},
                                       {"moonIrradiance_green", 0.0006}, {"moonIrradiance_blue", 0.002},
                                       {"starIrradiance_red", 3.0e-6}, {"starIrradiance_green", 3.0e-6},
                                       {"starIrradiance_blue", 3.0e-6}, {"dayVisionThreshold", 0.1},
                                       {"daySkyModifier", 1.0}, {"dayDirectModifier", 1.0},
                                       {"dayAmbientModifier", 1.0}, {"dayExposureTarget", 0.5},
                                       {"nightVisionThreshold", 0.0001}, {"nightSkyModifier", 0.01},
                                       {"nightDirectModifier", 0.3}, {"nightAmbientModifier", 0.3},
                                       {"nightExposureTarget", 0.3}, {"twilightWidth", 0.007},
                                       {"incidenceAtHorizon", 0.15}}));
    // Fetches the lighting section as the last child so far. This has to run before postGlow is
    // added, or the flag would land on that element instead.
    CXmlDomElement& lighting = *CXmlDomElement::Cast(document.LastChild());
    lighting.SetAttributeString("ignoreHDRExponents", "0");
    // The three greyscale weights add up to 1 (0.299 + 0.587 + 0.114), so a change to one has to
    // be balanced in the others.
    Add(document, section("postGlow", {{"greyscalePlane_red", 0.299}, {"greyscalePlane_green", 0.587},
                                       {"greyscalePlane_blue", 0.114}, {"luminanceScale", 1.0},
                                       {"maskRange", 0.8}, {"exposureAdjust", 1.0}}));
    CXmlDomElement& world = Add(document, section("world", {{"mapBearing", 0.0}, {"mapLatitude", 45.0},
                                                           {"timeOfYear", 0.5}, {"timeMoonPhase", 0.25},
                                                           {"albedo_red", 0.3}, {"albedo_green", 0.3},
                                                           {"albedo_blue", 0.3}, {"oceanHeight", 0.0}}));
    world.SetAttributeString("terrainSpecular", "0");
    world.SetAttributeString("oceanReflects", "1");
    world.SetAttributeString("oceanColorParameters", "clearLake");
    world.SetAttributeString("oceanWaveParameters", "calm");
    CXmlDomElement& clouds = Add(document, section("clouds", {{"ambientInfluence", 0.3}}));
    // The layer goes into the clouds and the texture into the layer, each through the reference to
    // its parent, so parents have to be added first.
    CXmlDomElement& layer = Add(clouds, section("layer", {{"avgNumClouds", 12}, {"velocity_x", 0.5}, {"velocity_z", 0.2},
                                                          {"displaySize_min", 40}, {"displaySize_max", 90},
                                                          {"displayHeight_min", 120}, {"displayHeight_max", 160},
                                                          {"simulationHeight_min", 0}, {"simulationHeight_max", 1}}));
    CXmlDomElement& texture = Add(layer, section("texture", {{"min_u", 0}, {"min_v", 0}, {"max_u", 1}, {"max_v", 1},
                                                            {"density", 1}}));
    texture.SetAttributeString("name", "base/gfx/sky/sample_clouds.dds");
    Save(root, document, "base/data/litConfig.xml");
}
}  // namespace

// The table functions share nothing but the root, so their order is free; the steps that pack the
// team colours depend on theirs.
void SampleWriteTables(CSampleRoot& root) {
    GdBaseValues(root);
    ProjectileStartPositions(root);
    AbilityParameters(root);
    Save(root, TeamColors(nullptr), sample::kLooseAndPacked);
    // The archive holds an older copy of the team colours: the loose file beside it wins.
    CXmlDomDocument packed = TeamColors(" packed copy: a loose file of the same name wins ");
    // A temporary file: Save writes to the root, and the text for the archive is read back from
    // there. The suffix keeps it from overwriting the loose file.
    const std::string packedPath = std::string(sample::kLooseAndPacked) + ".packed";
    Save(root, packed, packedPath);
    // Packed under the loose file's name and not the temporary one, so both copies answer to the
    // same path.
    root.Pack(sample::kLooseAndPacked, root.Read(packedPath));
    // This has to follow the read above, or there would be nothing left to pack.
    std::filesystem::remove(root.Path(packedPath));
    CrossfadeDurations(root);
    WorkerTools(root);
    WaterfallSettings(root);
    WaterParameters(root);
    LitConfig(root);
}

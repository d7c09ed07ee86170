/*
 * Carries lighting, exposure, sky and cloud values between an XML document and the live objects,
 * and copies cloud layers to and from weather records. Reading walks the top-level elements and
 * hands each one, by its name, to the code for that section. Writing loads the existing file,
 * edits its sections in memory and saves at the end. The key tables and visitor functions serve
 * both directions, so a key added to one of them is read and written alike. Where cloud layers are
 * filled, the target comes first, then the sprites, then the refill. The closing function stands
 * apart and turns a time of day into a direction for the sun or moon.
 */
#include "VisLitConfig.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <stdexcept>

#include "DrwClouds.h"
#include "DrwSkyObjects.h"
#include "DspBaseTextures.h"
#include "XmlFile.h"

namespace {

// Missing or empty attributes leave the target as it is.
void ReadFloat(const TiXmlElement& element, const char* name, float& target) {
    const char* value = element.Attribute(name);
    // atof reports no error: text that is no number stores 0, and "0.5x" stores 0.5 because
    // parsing stops at the first character that does not fit.
    if (value && *value) target = static_cast<float>(std::atof(value));
}

void ReadInt(const TiXmlElement& element, const char* name, std::int32_t& target) {
    const char* value = element.Attribute(name);
    // Parsing stops at a decimal point, so "1.9" stores 1.
    if (value && *value) target = std::atoi(value);
}

void ReadString(const TiXmlElement& element, const char* name, std::string& target) {
    const char* value = element.Attribute(name);
    // Because empty text is skipped, a file cannot clear a string that already has a value.
    if (value && *value) target = value;
}

void WriteFloat(TiXmlElement& element, const char* name, float value) {
    // The largest float takes 39 digits before the point, so with sign, point, nine decimals and
    // terminator it needs 51 characters. Nine decimals matter for the wavelengths: 5.5e-7 becomes
    // "0.000000550", where the usual six would give "0.000001".
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%6.9f", double(value));
    element.SetAttribute(name, buffer);
}

void WriteInt(TiXmlElement& element, const char* name, int value) {
    element.SetAttribute(name, std::to_string(value).c_str());
}

// Ties an attribute name to one float of the record. Exactly one of the two member pointers is
// set: `scalar` for a plain float, or `vector` together with the index of the component.
struct SFloatKey {
    const char* key;
    float SVisLitEnviroment::* scalar;
    CMatVector3 SVisLitEnviroment::* vector;
    int component;
};

// Resolves a key to a reference, so the same table can serve for loading and for saving.
// `component` counts only when `scalar` is null.
float& Field(SVisLitEnviroment& record, const SFloatKey& key) {
    return key.scalar ? record.*key.scalar : (record.*key.vector)[key.component];
}

// These build table rows that keep the rule of one non-null member pointer; both are undefined
// again after the last table.
#define KV2_SCALAR(key, field) {key, &SVisLitEnviroment::field, nullptr, 0}
#define KV2_VECTOR(key, field, i) {key, nullptr, &SVisLitEnviroment::field, i}

// The strings are the attribute names in the files. Renaming one would leave that attribute in
// existing files unread and add a second one beside it on the next save.
const SFloatKey kAtmosphereKeys[] = {
    KV2_SCALAR("density", density),
    KV2_SCALAR("fogConcentration", fogConcentration),
    KV2_SCALAR("fogBlueShift", fogBlueShift),
    KV2_SCALAR("fogCoronaSize", fogCoronaSize),
    KV2_VECTOR("fogCoordinate0", fogCoordinates, 0),
    KV2_VECTOR("fogCoordinate1", fogCoordinates, 1),
    KV2_VECTOR("fogCoordinate2", fogCoordinates, 2),
    KV2_VECTOR("airColor_red", airColor, 0),
    KV2_VECTOR("airColor_green", airColor, 1),
    KV2_VECTOR("airColor_blue", airColor, 2),
    KV2_VECTOR("fogColor_red", fogColor, 0),
    KV2_VECTOR("fogColor_green", fogColor, 1),
    KV2_VECTOR("fogColor_blue", fogColor, 2),
};

// Without "ignoreHDRExponents", which is an integer.
const SFloatKey kLightingKeys[] = {
    KV2_VECTOR("wavelengthR", wavelength, 0),
    KV2_VECTOR("wavelengthG", wavelength, 1),
    KV2_VECTOR("wavelengthB", wavelength, 2),
    KV2_VECTOR("sunIrradiance_red", sunIrradiance, 0),
    KV2_VECTOR("sunIrradiance_green", sunIrradiance, 1),
    KV2_VECTOR("sunIrradiance_blue", sunIrradiance, 2),
    KV2_VECTOR("moonIrradiance_red", moonIrradiance, 0),
    KV2_VECTOR("moonIrradiance_green", moonIrradiance, 1),
    KV2_VECTOR("moonIrradiance_blue", moonIrradiance, 2),
    KV2_VECTOR("starIrradiance_red", starIrradiance, 0),
    KV2_VECTOR("starIrradiance_green", starIrradiance, 1),
    KV2_VECTOR("starIrradiance_blue", starIrradiance, 2),
    KV2_SCALAR("dayVisionThreshold", dayVisionThreshold),
    KV2_SCALAR("daySkyModifier", daySkyModifier),
    KV2_SCALAR("dayDirectModifier", dayDirectModifier),
    KV2_SCALAR("dayAmbientModifier", dayAmbientModifier),
    KV2_SCALAR("dayExposureTarget", dayExposureTarget),
    KV2_SCALAR("nightVisionThreshold", nightVisionThreshold),
    KV2_SCALAR("nightSkyModifier", nightSkyModifier),
    KV2_SCALAR("nightDirectModifier", nightDirectModifier),
    KV2_SCALAR("nightAmbientModifier", nightAmbientModifier),
    KV2_SCALAR("nightExposureTarget", nightExposureTarget),
    KV2_SCALAR("twilightWidth", twilightWidth),
    KV2_SCALAR("incidenceAtHorizon", incidenceAtHorizon),
};

// These belong to the "world" section but go into the environment record, while the other values
// of that section go into the settings.
const SFloatKey kAlbedoKeys[] = {
    KV2_VECTOR("albedo_red", albedo, 0),
    KV2_VECTOR("albedo_green", albedo, 1),
    KV2_VECTOR("albedo_blue", albedo, 2),
};

#undef KV2_SCALAR
#undef KV2_VECTOR

template <std::size_t N>
void ReadKeys(const TiXmlElement& element, const SFloatKey (&keys)[N], SVisLitEnviroment& record) {
    // The array length is deduced from the table, so a new row needs no change here. Attributes
    // that are absent keep the record's value, which lets one file override part of what an
    // earlier one set.
    for (const SFloatKey& key : keys) ReadFloat(element, key.key, Field(record, key));
}

template <std::size_t N>
void WriteKeys(TiXmlElement& element, const SFloatKey (&keys)[N], const SVisLitEnviroment& record) {
    // Field returns a mutable reference, so it cannot take the const record; a local copy is used
    // for the lookup.
    SVisLitEnviroment copy = record;
    for (const SFloatKey& key : keys) WriteFloat(element, key.key, Field(copy, key));
}

// The keys of "autoExposure" and "postGlow", shared by the reader and the writer.
template <class F>
void ForEachExposureKey(SVisLitSettings& settings, F visit) {
    // The visitor receives each field by reference: the reader assigns through it, the writer just
    // formats it. That is why `settings` is not const and why Write passes a copy.
    visit("correctionFilter", settings.correctionFilter);
    visit("correctionPower", settings.correctionPower);
    visit("exposureTarget", settings.exposureTarget);
    visit("minResponse", settings.minResponse);
    visit("maxResponse", settings.maxResponse);
}

template <class F>
void ForEachGlowKey(SVisLitSettings& settings, F visit) {
    visit("greyscalePlane_red", settings.greyscalePlane[0]);
    visit("greyscalePlane_green", settings.greyscalePlane[1]);
    visit("greyscalePlane_blue", settings.greyscalePlane[2]);
    visit("luminanceScale", settings.luminanceScale);
    visit("maskRange", settings.maskRange);
    visit("exposureAdjust", settings.exposureAdjust);
}

// Like SFloatKey, but for the cloud parameters, which are all plain floats and need no component
// index.
struct SLayerKey {
    const char* key;
    float SDrwCloudParameters::* field;
};
const SLayerKey kLayerKeys[] = {
    {"avgNumClouds", &SDrwCloudParameters::avgNumClouds},
    {"velocity_x", &SDrwCloudParameters::velocityX},
    {"velocity_z", &SDrwCloudParameters::velocityZ},
    {"displaySize_min", &SDrwCloudParameters::displaySizeMin},
    {"displaySize_max", &SDrwCloudParameters::displaySizeMax},
    {"displayHeight_min", &SDrwCloudParameters::displayHeightMin},
    {"displayHeight_max", &SDrwCloudParameters::displayHeightMax},
    {"simulationHeight_min", &SDrwCloudParameters::simulationHeightMin},
    {"simulationHeight_max", &SDrwCloudParameters::simulationHeightMax},
};

void ReadSprite(const TiXmlElement& element, SDrwCloudSprite& sprite) {
    // Attributes that are absent keep what the caller put into the sprite, so it has to arrive
    // with usable defaults.
    ReadFloat(element, "min_u", sprite.minU);
    ReadFloat(element, "min_v", sprite.minV);
    ReadFloat(element, "max_u", sprite.maxU);
    ReadFloat(element, "max_v", sprite.maxV);
    ReadFloat(element, "density", sprite.density);
}

void ReadClouds(const TiXmlElement& clouds, SVisLitEnviroment& record, float fadeTime, CDrwClouds& system) {
    ReadFloat(clouds, "ambientInfluence", record.ambientInfluence);
    // Counts "layer" elements in document order; the n-th element fills layer n of the system, and
    // elements beyond the last layer are ignored.
    std::uint32_t layerCount = 0;
    for (const TiXmlElement* element = clouds.FirstChildElement("layer"); element && layerCount < CDrwClouds::kLayers;
         element = element->NextSiblingElement("layer"), ++layerCount) {
        // Created anew for each element, so an attribute missing here falls back to the struct's
        // default and not to the previous layer's value.
        SDrwCloudParameters parameters;
        for (const SLayerKey& key : kLayerKeys) ReadFloat(*element, key.key, parameters.*key.field);
        std::vector<SDrwCloudSprite> sprites;
        // The limit is on sprites stored, not on elements seen: a "texture" without a name is
        // passed over and takes up no place.
        for (const TiXmlElement* texture = element->FirstChildElement("texture");
             texture && sprites.size() < CDrwCloudLayer::kMaxSprites; texture = texture->NextSiblingElement("texture")) {
            const char* name = texture->Attribute("name");
            if (!name) continue;
            // The texture's own folder is searched first when the cloud system loads it.
            const std::string file = name;
            if (CDspBaseTextures* textures = DspGetTextures()) {
                // Both separators are accepted and the last one is kept: "sky/day/a.dds" gives the
                // folder "sky/day/". This has to be set before AddTexture below, which is where
                // the search path is needed.
                const std::size_t slash = file.find_last_of("/\\");
                textures->SetSearchPath(slash == std::string::npos ? std::string() : file.substr(0, slash + 1), 1);
            }
            // A full table's −1 is kept: the system draws no puff of an id without a slot.
            SDrwCloudSprite sprite{static_cast<std::uint32_t>(system.AddTexture(file)), 1.0f, 0.0f, 0.0f, 1.0f, 1.0f};
            // The sprite starts as the whole texture, 0 to 1 in both directions, at density 1; the
            // attributes then narrow or change that.
            ReadSprite(*texture, sprite);
            sprites.push_back(sprite);
        }
        CDrwCloudLayer& layer = system.GetLayer(layerCount);
        layer.SetTarget(parameters, fadeTime);
        layer.SetSprites(sprites);
        // With no fade the parameters are current already; the area is refilled with them.
        if (fadeTime == 0.0f) layer.Reset();
    }
}

void ReadWorld(const TiXmlElement& element, SVisLitEnviroment& record, SVisLitSettings& settings) {
    ReadFloat(element, "mapBearing", settings.mapBearing);
    ReadFloat(element, "mapLatitude", settings.mapLatitude);
    ReadFloat(element, "timeOfYear", settings.timeOfYear);
    ReadFloat(element, "timeMoonPhase", settings.timeMoonPhase);
    ReadKeys(element, kAlbedoKeys, record);
    ReadInt(element, "terrainSpecular", settings.terrainSpecular);
    // The flag passes through an integer so that a missing attribute keeps the current state. A
    // nonzero number such as 2 counts as true.
    std::int32_t reflects = settings.oceanReflects ? 1 : 0;
    ReadInt(element, "oceanReflects", reflects);
    settings.oceanReflects = reflects != 0;
    ReadString(element, "oceanColorParameters", settings.oceanColorParameters);
    ReadString(element, "oceanWaveParameters", settings.oceanWaveParameters);
    // The optional is filled only when the attribute has text, so "no height given" stays distinct
    // from a height of 0. ReadFloat does not tell whether it stored anything, hence the separate
    // test.
    float height = settings.oceanHeight.value_or(0.0f);
    const char* value = element.Attribute("oceanHeight");
    if (value && *value) {
        ReadFloat(element, "oceanHeight", height);
        settings.oceanHeight = height;
    }
}

void ReadCelestialBodies(const TiXmlElement& element, CDrwSkyObjects& sky) {
    // Every setting starts from its neutral value, so a missing diameter switches the body off.
    CDrwSkyObjects::SBodySettings sun, moon;
    CDrwSkyObjects::SStarSettings stars;
    ReadString(element, "sunTexture", sun.texture);
    ReadFloat(element, "sunDiameter", sun.diameter);
    ReadFloat(element, "sunModifier", sun.modifier);
    ReadString(element, "moonTexture", moon.texture);
    ReadFloat(element, "moonDiameter", moon.diameter);
    ReadFloat(element, "moonModifier", moon.modifier);
    ReadString(element, "starsTexture", stars.texture);
    ReadFloat(element, "starsRadiance", stars.radiance);
    ReadFloat(element, "starsAzimuthOffset", stars.azimuthOffset);
    ReadFloat(element, "starsElevationOffset", stars.elevationOffset);
    // Each call hands over a complete set, so a "celestialBodies" section replaces the earlier sky
    // settings as a whole instead of merging with them.
    sky.SetBody(CDrwSkyObjects::kSun, sun);
    sky.SetBody(CDrwSkyObjects::kMoon, moon);
    sky.SetStars(stars);
}

void ReadSection(const TiXmlElement& element, SVisLitEnviroment& record, float fadeTime,
                 const SVisLitTargets& targets) {
    // For an element, Value() is the tag name. Names that match no branch are ignored, so a
    // document may hold further sections.
    const std::string name = element.Value();
    // Read has already rejected null settings, so the pointer can be dereferenced for every
    // section.
    SVisLitSettings& settings = *targets.settings;
    if (name == "atmosphere") {
        ReadKeys(element, kAtmosphereKeys, record);
    } else if (name == "lighting") {
        ReadKeys(element, kLightingKeys, record);
        std::int32_t ignore = record.ignoreHDRExponents ? 1 : 0;
        ReadInt(element, "ignoreHDRExponents", ignore);
        record.ignoreHDRExponents = ignore != 0;
    } else if (name == "autoExposure") {
        ForEachExposureKey(settings, [&](const char* key, float& value) { ReadFloat(element, key, value); });
    } else if (name == "celestialBodies") {
        if (targets.sky) ReadCelestialBodies(element, *targets.sky);
    } else if (name == "postGlow") {
        ForEachGlowKey(settings, [&](const char* key, float& value) { ReadFloat(element, key, value); });
    } else if (name == "world") {
        ReadWorld(element, record, settings);
    } else if (name == "test") {
        ReadFloat(element, "waterdecal_interval", settings.waterdecalInterval);
        ReadString(element, "waterdecal_filename", settings.waterdecalFilename);
    } else if (name == "clouds") {
        // Two tests are needed: the function object may be empty, and the call itself may return
        // null. Calling it just here means that a file without a "clouds" section never asks for
        // the cloud system.
        if (targets.clouds)
            if (CDrwClouds* clouds = targets.clouds()) ReadClouds(element, record, fadeTime, *clouds);
    }
}

// The top-level element of that name, appended at the end when there is none.
TiXmlElement& Section(TiXmlDocument& document, const char* name) {
    // The first match is used if a name occurs twice. A new element is owned by the document once
    // linked, so the returned reference is valid as long as the document keeps that element.
    if (TiXmlElement* element = document.FirstChildElement(name)) return *element;
    return *document.LinkEndChild(new TiXmlElement(name))->ToElement();
}

void WriteClouds(TiXmlElement& clouds, const SVisLitEnviroment& record, const CDrwClouds* system) {
    WriteFloat(clouds, "ambientInfluence", record.ambientInfluence);
    // Leaves before the removal below, so that without a cloud system the layers in the file are
    // not lost.
    if (!system) return;
    // The reader takes the first four layers: old ones would shadow the layers written now.
    while (TiXmlElement* old = clouds.FirstChildElement("layer")) clouds.RemoveChild(old);
    for (std::uint32_t i = 0; i < CDrwClouds::kLayers; ++i) {
        const CDrwCloudLayer& layer = system->GetLayer(i);
        // The target is saved and not the state of a running fade, so a save in the middle of a
        // fade stores the values it is heading for.
        const SDrwCloudParameters& parameters = layer.GetTargetParameters();
        // Empty layers get no element, so later ones move up: with layers 0 and 2 in use the file
        // holds two elements, which read back as layers 0 and 1.
        if (parameters.avgNumClouds == 0.0f) continue;
        TiXmlElement& element = *clouds.LinkEndChild(new TiXmlElement("layer"))->ToElement();
        for (const SLayerKey& key : kLayerKeys) WriteFloat(element, key.key, parameters.*key.field);
        for (std::uint32_t k = 0; k < layer.GetSpriteCount(); ++k) {
            const SDrwCloudSprite& sprite = layer.GetSprite(k);
            // The id is stored unsigned; the cast turns a kept −1 back into −1 for the lookup. A
            // sprite without a name is left out and the ones after it are still written.
            const std::string* name = system->GetTextureName(static_cast<std::int32_t>(sprite.textureId));
            if (!name) continue;
            TiXmlElement& texture = *element.LinkEndChild(new TiXmlElement("texture"))->ToElement();
            texture.SetAttribute("name", name->c_str());
            WriteFloat(texture, "min_u", sprite.minU);
            WriteFloat(texture, "min_v", sprite.minV);
            WriteFloat(texture, "max_u", sprite.maxU);
            WriteFloat(texture, "max_v", sprite.maxV);
            WriteFloat(texture, "density", sprite.density);
        }
    }
}

}  // namespace

void VisLitConfig::Read(const std::string& path, SVisLitEnviroment& record, float fadeTime,
                        const SVisLitTargets& targets) {
    // Thrown outside the try block, and as a logic error it would not match the handler below
    // either, so this caller mistake does get out.
    if (!targets.settings) throw std::invalid_argument("VisLitConfig::Read: no settings");
    // Paths picked inside the installation folder become data-root relative.
    std::string file = path;
    // "redist/" has seven characters, so "C:/game/redist/data/lit.xml" becomes "data/lit.xml". A
    // path without it is used unchanged.
    if (const std::size_t at = file.find("redist/"); at != std::string::npos) file = file.substr(at + 7);
    try {
        CXmlFile xml(file);
        if (!xml.IsLoaded()) return;
        // Sections apply in document order, so when a name occurs twice the later values win. What
        // was applied before an exception is not rolled back.
        for (const TiXmlElement* element = xml.GetDocument().FirstChildElement(); element;
             element = element->NextSiblingElement())
            ReadSection(*element, record, fadeTime, targets);
    } catch (const std::runtime_error&) {
        // A missing file or a failing read keeps what was read so far.
    }
}

bool VisLitConfig::Write(const std::string& path, const SVisLitEnviroment& record, const SVisLitSettings& settings,
                         const CDrwSkyObjects* sky, const CDrwClouds* clouds) {
    // Declared outside the try block so that the document outlives it, while an exception from the
    // constructor can still be turned into false.
    std::unique_ptr<CXmlFile> xml;
    try {
        xml = std::make_unique<CXmlFile>(path);
    } catch (const std::runtime_error&) {
        return false;
    }
    if (!xml->IsLoaded()) return false;
    TiXmlDocument& document = xml->GetDocument();

    WriteKeys(Section(document, "atmosphere"), kAtmosphereKeys, record);

    // A mutable copy, because the visitor functions take their settings by non-const reference; it
    // serves the exposure and glow sections alike.
    SVisLitSettings values = settings;
    TiXmlElement& exposure = Section(document, "autoExposure");
    ForEachExposureKey(values, [&](const char* key, float& value) { WriteFloat(exposure, key, value); });

    TiXmlElement& bodies = Section(document, "celestialBodies");
    // Stand in when there is no sky: the attributes are then written with neutral values,
    // replacing those in the file. As named locals they live as long as the references bound
    // below.
    const CDrwSkyObjects::SBodySettings neutralBody;
    const CDrwSkyObjects::SStarSettings neutralStars;
    const CDrwSkyObjects::SBodySettings& sun = sky ? sky->GetBodySettings(CDrwSkyObjects::kSun) : neutralBody;
    const CDrwSkyObjects::SBodySettings& moon = sky ? sky->GetBodySettings(CDrwSkyObjects::kMoon) : neutralBody;
    const CDrwSkyObjects::SStarSettings& stars = sky ? sky->GetStarSettings() : neutralStars;
    bodies.SetAttribute("sunTexture", sun.texture.c_str());
    WriteFloat(bodies, "sunDiameter", sun.diameter);
    WriteFloat(bodies, "sunModifier", sun.modifier);
    bodies.SetAttribute("moonTexture", moon.texture.c_str());
    WriteFloat(bodies, "moonDiameter", moon.diameter);
    WriteFloat(bodies, "moonModifier", moon.modifier);
    bodies.SetAttribute("starsTexture", stars.texture.c_str());
    WriteFloat(bodies, "starsRadiance", stars.radiance);
    WriteFloat(bodies, "starsAzimuthOffset", stars.azimuthOffset);
    WriteFloat(bodies, "starsElevationOffset", stars.elevationOffset);

    TiXmlElement& lighting = Section(document, "lighting");
    WriteKeys(lighting, kLightingKeys, record);
    WriteInt(lighting, "ignoreHDRExponents", record.ignoreHDRExponents ? 1 : 0);

    TiXmlElement& glow = Section(document, "postGlow");
    ForEachGlowKey(values, [&](const char* key, float& value) { WriteFloat(glow, key, value); });

    // Just the albedo of this section is written; its map, ocean and terrain attributes stay as
    // the file has them.
    WriteKeys(Section(document, "world"), kAlbedoKeys, record);
    WriteClouds(Section(document, "clouds"), record, clouds);

    // Until here the changes exist in memory alone, so the early returns above leave the file on
    // disk untouched.
    return xml->SaveAs(path);
}

void VisLitConfig::ApplyWeatherClouds(CDrwClouds& clouds, const SVisLitWeather& weather) {
    // Bounds the index for both sides: GetLayer stays within the system and weather.layers[i]
    // within the record. System layers past the weather's last one are not touched.
    const std::size_t layers = std::min<std::size_t>(weather.layers.size(), CDrwClouds::kLayers);
    for (std::size_t i = 0; i < layers; ++i) {
        std::vector<SDrwCloudSprite> sprites;
        for (const SVisLitWeather::SCloudTexture& texture : weather.textures) {
            // Textures of all layers share one list, so it is scanned once per layer and the
            // relative order is kept. Once the layer is full, further matches are passed over.
            if (texture.layer != static_cast<std::int32_t>(i) || sprites.size() == CDrwCloudLayer::kMaxSprites)
                continue;
            // The id in the record is not used: registering the name yields the id valid for this
            // system. The values are positional, with density ahead of the rectangle.
            sprites.push_back({static_cast<std::uint32_t>(clouds.AddTexture(texture.name)), texture.density,
                               texture.minU, texture.minV, texture.maxU, texture.maxV});
        }
        CDrwCloudLayer& layer = clouds.GetLayer(static_cast<std::uint32_t>(i));
        // A fade time of 0 makes the parameters current at once, which the refill below depends
        // on; the sprites also have to be in place before it.
        layer.SetTarget(weather.layers[i], 0.0f);
        layer.SetSprites(sprites);
        layer.Reset();
    }
}

void VisLitConfig::GetWeatherClouds(const CDrwClouds& clouds, SVisLitWeather& weather) {
    // Both lists are rebuilt from nothing; the other members of the weather keep their values.
    weather.layers.clear();
    weather.textures.clear();
    for (std::uint32_t i = 0; i < CDrwClouds::kLayers; ++i) {
        const CDrwCloudLayer& layer = clouds.GetLayer(i);
        const SDrwCloudParameters& parameters = layer.GetTargetParameters();
        // Stops instead of skipping, so an index in `weather.layers` is always the index of the
        // system's layer. With layers 0, 1 and 3 in use, two are returned.
        if (parameters.avgNumClouds == 0.0f) break;
        weather.layers.push_back(parameters);
        for (std::uint32_t k = 0; k < layer.GetSpriteCount(); ++k) {
            const SDrwCloudSprite& sprite = layer.GetSprite(k);
            // The signed form is what the name lookup takes and what the record stores.
            const auto id = static_cast<std::int32_t>(sprite.textureId);
            const std::string* name = clouds.GetTextureName(id);
            if (!name) break;
            weather.textures.push_back({*name, id, sprite.density, sprite.minU, sprite.minV, sprite.maxU, sprite.maxV,
                                        static_cast<std::int32_t>(i)});
        }
    }
}

CMatVector3 VisCelestialDirection(const SVisCelestialPath& path, float t, bool moon) {
    // For the sun, f lies in 0 to 1. For the moon it lies in 0.5 to 1.5: t = 0.75 stays 0.75 (18
    // h), while t = 0.25 becomes 1.25 (30 h), so a night's path is not cut at midnight.
    const double f = moon ? t - std::floor(t + 0.5) + 1.0 : t - std::floor(t);
    const double h = 24.0 * f;
    // The two hours must differ, as their distance is the divisor in both formulas below.
    const double rise = path.riseHour, set = path.setHour;
    const double radians = std::numbers::pi / 180.0;
    // A cosine centred between rise and set: 0 at both, the maximum midway, negative outside. With
    // rise 6, set 18 and maximum 60, hour 12 gives 60 degrees and hour 0 gives −60.
    const double elevation =
        std::cos(std::numbers::pi * (h - (rise + set) / 2.0) / (set - rise)) * path.maxElevation * radians;
    // Runs linearly from rise to set and continues at the same rate outside them. From 90 at hour
    // 6 to 270 at hour 18, hour 12 gives 180 degrees.
    const double azimuth =
        (path.riseAzimuth + (h - rise) / (set - rise) * (path.setAzimuth - path.riseAzimuth)) * radians;
    // Azimuth 0 points along +z and 90 along +x. The squares add up to 1, so no normalising is
    // needed; elevation 60 at azimuth 180 gives about (0, 0.866, −0.5).
    return {static_cast<float>(std::cos(elevation) * std::sin(azimuth)), static_cast<float>(std::sin(elevation)),
            static_cast<float>(std::cos(elevation) * std::cos(azimuth))};
}

// Effect descriptions of the sample root: a brazier's fire (the object effect, with its sound description), a
// spell's bolt, a building upgrade's sparkle, the house's night light and chimney smoke, and the fire and
// dust of damaged, rising and collapsing buildings (names the engine asks for itself). Particles draw from
// one atlas of four cells (glow, flame, smoke puff, spark), drawn by the texture part.
#include <string>
#include <utility>
#include <vector>

#include "FmtEffectFile.h"
#include "SampleData.h"

// Helpers in a namespace of their own: the sources of this library build as one unit.
namespace {
namespace effects {
using FChildren = std::vector<FmtXmlElement>;

enum EShape { Glow = 0, Flame = 1, Smoke = 2, Spark = 3 };
enum EBlend { Add = 1, Blend = 5 };

FmtXmlElement Value(const char* type, float value) {
    return FmtFxTrack(type, {{0, value}});
}
FmtXmlElement Vector(const char* type, float x, float y, float z) {
    return FmtFxVectorTrack(type, {{0, {x, y, z}}});
}

// The parameters every emitter here shares: the current particle model (not the legacy one), the 2 × 2 atlas,
// a cell, a count and a blend; `tracks` adds the rest.
FmtXmlElement Emitter(const char* name, EShape shape, int particles, EBlend blend, FChildren tracks,
                      FmtXmlAttributes link = {}) {
    FChildren children = {FmtFxStatic("FXVersion", "1"), Value("Particle Texture Division", 1),
                          Value("Shape", float(shape)), Value("Particles", float(particles)),
                          Value("Particle BlendMode", float(blend))};
    for (FmtXmlElement& track : tracks) children.push_back(std::move(track));
    return FmtFxElement(
        "Emitter",
        {{"name", name}, {"resource", sample::kParticleTexture}, {"particles", std::to_string(particles)}},
        std::move(link), std::move(children));
}

FmtXmlElement Light(const char* name, float range, float radiance, FChildren tracks) {
    return FmtFxElement(
        "Light", {{"name", name}, {"range", FmtXmlNumber(range)}, {"radiance", FmtXmlNumber(radiance)}}, {},
        std::move(tracks));
}

// A nested effect read from its own file, placed by its tracks.
FmtXmlElement Nested(const char* name, const char* file, FChildren tracks) {
    return FmtFxElement("Effect", {{"name", name}, {"file", file}, {"embedded", "0"}}, {}, std::move(tracks));
}

// The effect's sound: its sound description, heard from 3 to 30 units, looping.
FChildren Sound() {
    return {FmtFxStatic("SoundFilename", sample::kEffectSoundSet), FmtFxStatic("SoundDistanceMin", "3"),
            FmtFxStatic("SoundDistanceMax", "30"), FmtFxStatic("SoundVolume", "0.8"),
            FmtFxStatic("SoundLoop", "0")};
}

// A light flickering ten times a second between two radiances.
FmtXmlElement Flicker(float low, float high) {
    return FmtFxTrack("Radiance", {{0, low}, {1, high}}, "Random", "Loop", "0.1");
}

FmtXmlElement Effect(FmtXmlAttributes attributes, FChildren children) {
    return {"Effect", std::move(attributes), std::move(children), {}};
}

FmtXmlElement Flames(float width, int particles, FChildren more) {
    FChildren tracks = {Value("Force", 1),
                        Vector("Force Direction", 0, 1.3f, 0),
                        Vector("Force Variance", 0.15f, 0.1f, 0.15f),
                        Vector("Force Gravity", 0, 0.25f, 0),
                        Vector("Emitter Geometry", width, 0.05f, width),
                        Value("Speed Factor", 1.4f),
                        Value("Phase Variance", 1),
                        Value("End Size", 0.12f),
                        Vector("Start Color", 1, 0.72f, 0.28f),
                        Vector("End Color", 0.85f, 0.18f, 0.03f),
                        Value("Start Alpha ", 0.9f),
                        Value("End Alpha", 0),
                        Value("Rotation Speed", 0.6f),
                        Value("Random Size", 0.3f),
                        Value("Random Color", 0.1f)};
    for (FmtXmlElement& track : more) tracks.push_back(std::move(track));
    return Emitter("Flames", Flame, particles, Add, std::move(tracks));
}

std::string SmokeEffect() {
    return FmtWriteXmlFile({Effect(
        {{"name", "Smoke"}},
        {Emitter("Smoke", Smoke, 24, Blend,
                 {Value("Force", 1), Vector("Force Direction", 0.2f, 2.2f, 0.1f),
                  Vector("Force Variance", 0.3f, 0.1f, 0.3f), Vector("Force Gravity", 0.3f, 0.2f, 0.1f),
                  Vector("Emitter Geometry", 0.1f, 0, 0.1f), Value("Speed Factor", 0.3f),
                  Value("Phase Variance", 1), Value("Start Size ", 0.35f), Value("End Size", 1.4f),
                  Vector("Start Color", 0.35f, 0.34f, 0.33f), Vector("End Color", 0.6f, 0.6f, 0.6f),
                  Value("Start Alpha ", 0.55f), Value("End Alpha", 0), Value("Rotation Speed", 0.4f),
                  Value("Random Size", 0.3f)})})});
}

// The object effect: fire in the bowl (1.2 up), sparks, a flickering light, smoke rising from its own file,
// and the hum.
std::string BrazierEffect() {
    FChildren children = Sound();
    children.push_back(Flames(0.25f, 60, {Vector("Translate", 0, 1.15f, 0), Value("Start Size ", 0.45f)}));
    children.push_back(
        Emitter("Sparks", Spark, 10, Add,
                {Vector("Translate", 0, 1.2f, 0), Value("Force", 1), Vector("Force Direction", 0, 1.8f, 0),
                 Vector("Force Variance", 0.6f, 0.3f, 0.6f), Vector("Force Gravity", 0, -0.6f, 0),
                 Value("Speed Factor", 0.9f), Value("Phase Variance", 1), Value("Start Size ", 0.08f),
                 Value("End Size", 0.03f), Vector("Start Color", 1, 0.9f, 0.5f),
                 Vector("End Color", 1, 0.5f, 0.1f), Value("Start Alpha ", 1), Value("End Alpha", 0)}));
    children.push_back(
        Light("Glow", 7, 1.5f,
              {Vector("Translate", 0, 1.7f, 0), Vector("Color", 1, 0.6f, 0.25f), Flicker(1.2f, 1.8f)}));
    children.push_back(Nested("Smoke", sample::kSmokeEffect, {Vector("Translate", 0, 1.8f, 0)}));
    return FmtWriteXmlFile({Effect({{"name", "Sample brazier fire"}}, std::move(children))});
}

// The spell's effect: sparks at the casting hand (where the figure has one), a fading light and, inline, a
// ring of glow at the caster's feet; one and a half seconds.
std::string SpellEffect() {
    FmtXmlElement ring = FmtFxElement(
        "Effect", {{"name", "Ring"}, {"embedded", "1"}}, {},
        {Emitter("Ring", Glow, 40, Add,
                 {Value("Force", 1), Vector("Force Direction", 0, 0.3f, 0),
                  Vector("Force Variance", 0.05f, 0.05f, 0.05f), Vector("Emitter Geometry", 0.8f, 0, 0.8f),
                  Value("Speed Factor", 1.2f), Value("Phase Variance", 1), Value("Start Size ", 0.3f),
                  Value("End Size", 0.05f), Vector("Start Color", 0.6f, 0.85f, 1),
                  Vector("End Color", 0.2f, 0.4f, 1), Value("Start Alpha ", 0.8f), Value("End Alpha", 0)})});
    return FmtWriteXmlFile({Effect(
        {{"length", "1.5"}, {"name", "Sample bolt"}},
        {Emitter("Sparks", Spark, 60, Add,
                 {Value("Force", 1), Vector("Force Direction", 0, 1.2f, 0),
                  Vector("Force Variance", 0.5f, 0.5f, 0.5f), Vector("Emitter Geometry", 0.15f, 0.15f, 0.15f),
                  Value("Speed Factor", 1.5f), Value("Phase Variance", 1), Value("Start Size ", 0.12f),
                  Value("End Size", 0.02f), Vector("Start Color", 0.5f, 0.8f, 1),
                  Vector("End Color", 0.2f, 0.3f, 1), Value("Start Alpha ", 1), Value("End Alpha", 0)},
                 {{"slot", "SpellCast"}}),
         Light("Flash", 5, 2,
               {Vector("Translate", 0, 1.2f, 0), Vector("Color", 0.5f, 0.7f, 1),
                FmtFxTrack("Radiance", {{0, 2}, {1, 0}}, "TimeScaled", "Clamp")}),
         ring})});
}

// The upgrade's effect: golden sparkles rising around the walls for three seconds.
std::string UpgradeEffect() {
    return FmtWriteXmlFile({Effect(
        {{"length", "3"}, {"name", "Sample house upgrade"}},
        {Emitter("Sparkle", Spark, 120, Add,
                 {Vector("Translate", 0, 1.5f, 0), Value("Force", 1), Vector("Force Direction", 0, 2, 0),
                  Vector("Force Variance", 0.2f, 0.2f, 0.2f), Vector("Emitter Geometry", 2.4f, 1.5f, 2.4f),
                  Value("Speed Factor", 0.8f), Value("Phase Variance", 1), Value("Start Size ", 0.15f),
                  Value("End Size", 0.05f), Vector("Start Color", 1, 0.9f, 0.4f),
                  Vector("End Color", 1, 0.6f, 0.1f), Value("Start Alpha ", 1), Value("End Alpha", 0)}),
         Light("Gleam", 8, 1, {Vector("Translate", 0, 3, 0), Vector("Color", 1, 0.85f, 0.4f)})})});
}

// A lantern: a warm light and a still glow.
std::string NightLightEffect() {
    return FmtWriteXmlFile({Effect(
        {{"name", "Sample night light"}},
        {Light("Lantern", 6, 1.3f, {Vector("Color", 1, 0.75f, 0.4f)}),
         Emitter("Glow", Glow, 2, Add,
                 {Value("Force", 0), Vector("Force Variance", 0, 0, 0), Value("Phase Variance", 0),
                  Value("Speed Factor", 0.5f), Value("Start Size ", 0.6f), Value("End Size", 0.6f),
                  Vector("Start Color", 1, 0.8f, 0.45f), Vector("End Color", 1, 0.8f, 0.45f),
                  Value("Start Alpha ", 0.7f), Value("End Alpha", 0.7f), Value("Rotation Speed", 0)})})});
}

std::string ChimneySmokeEffect() {
    return FmtWriteXmlFile(
        {Effect({{"name", "Sample chimney smoke"}},
                {Nested("Smoke", sample::kSmokeEffect, {Vector("Scale", 0.8f, 0.8f, 0.8f)})})});
}

// A damaged building's fire, larger the harder the building is hit (the effect's size input), with its smoke,
// light and the hum.
std::string BuildingFireEffect() {
    FChildren children = Sound();
    children.push_back(
        Flames(0.4f, 40, {FmtFxTrack("Start Size ", {{0, 0.3f}, {1, 0.9f}}, "Size", "Clamp")}));
    children.push_back(
        Light("Fire", 6, 1.5f,
              {Vector("Translate", 0, 0.6f, 0), Vector("Color", 1, 0.55f, 0.2f), Flicker(1.1f, 1.7f)}));
    children.push_back(Nested("Smoke", sample::kSmokeEffect, {Vector("Translate", 0, 0.8f, 0)}));
    return FmtWriteXmlFile({Effect({{"name", "Building fire"}}, std::move(children))});
}

// Dust around a building that rises or collapses.
std::string BuildingDustEffect() {
    return FmtWriteXmlFile({Effect(
        {{"name", "Building dust"}},
        {Emitter("Dust", Smoke, 50, Blend,
                 {Value("Force", 1), Vector("Force Direction", 0, 1.2f, 0),
                  Vector("Force Variance", 0.8f, 0.2f, 0.8f), Vector("Force Gravity", 0, -0.3f, 0),
                  Vector("Emitter Geometry", 2.6f, 0.2f, 2.6f), Value("Speed Factor", 0.35f),
                  Value("Phase Variance", 1), Value("Start Size ", 0.8f), Value("End Size", 2.4f),
                  Vector("Start Color", 0.55f, 0.48f, 0.38f), Vector("End Color", 0.65f, 0.6f, 0.52f),
                  Value("Start Alpha ", 0.6f), Value("End Alpha", 0), Value("Rotation Speed", 0.3f)})})});
}

std::vector<std::pair<std::string, std::string>> Files() {
    return {{sample::kSmokeEffect, SmokeEffect()},
            {sample::kBrazierEffect, BrazierEffect()},
            {sample::kSpellEffect, SpellEffect()},
            {sample::kUpgradeEffect, UpgradeEffect()},
            {sample::kNightLightEffect, NightLightEffect()},
            {sample::kChimneyEffect, ChimneySmokeEffect()},
            {sample::kBuildingFireEffect, BuildingFireEffect()},
            {sample::kBuildingDustEffect, BuildingDustEffect()}};
}
}  // namespace effects
}  // namespace

std::vector<std::string> SampleEffects() {
    std::vector<std::string> paths;
    for (const auto& [path, bytes] : effects::Files()) paths.push_back(path);
    return paths;
}

void SampleWriteEffects(CSampleRoot& root) {
    for (const auto& [path, bytes] : effects::Files()) root.Write(path, bytes);
    root.Write(sample::kEffectSoundSet, FmtWriteFxSoundSet({{100, sample::kEffectSound}}));
}

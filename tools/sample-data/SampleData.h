#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// A sample data root being written. Files land below the folder by their data-root paths (forward
// slashes); the ones meant for the archive are collected and packed at the end. Not thread-safe.
class CSampleRoot {
public:
    explicit CSampleRoot(std::filesystem::path folder) : m_Folder(std::move(folder)) {}

    // Writes the bytes loose below the folder, creating folders. Throws std::runtime_error when the file
    // cannot be written.
    void Write(const std::string& relative, const std::string& bytes);
    // Keeps the bytes for the archive only.
    void Pack(const std::string& relative, const std::string& bytes);
    // The bytes of a file written loose before. Throws std::runtime_error when it cannot be read.
    std::string Read(const std::string& relative) const;

    std::filesystem::path Path(const std::string& relative) const { return m_Folder / relative; }
    const std::filesystem::path& Folder() const { return m_Folder; }
    const std::vector<std::pair<std::string, std::string>>& Packed() const { return m_Packed; }

private:
    std::filesystem::path m_Folder;
    std::vector<std::pair<std::string, std::string>> m_Packed;
};

// Sample paths the tests and the editor look for.
namespace sample {
inline constexpr const char* kPak = "base/pak/kv2_base00.pak";
inline constexpr const char* kPakBase = "base/pak/kv2_base";
inline constexpr const char* kMap = "addon1/map/sample.map";
// The debug overlay's font and its page (the font names the page as the engine spells paths).
inline constexpr const char* kFont = "base/ui/fonts/system.dft";
inline constexpr const char* kFontPagePath = "base/ui/fonts/system_page0.tga";
inline constexpr const char* kFontPage = "base\\ui\\fonts\\system_page0.tga";
inline constexpr const char* kStampFile = "kv2-sample-data.stamp";
inline constexpr int kMapSize = 256;
// The file that lies both loose and (with other bytes) in the archive.
inline constexpr const char* kLooseAndPacked = "base/data/teamColors.xml";

// The trees: tree-kit files "<folder><name>.spt" beside their textures "<name>_bark.dds" (DXT1) and
// "<name>_leaves.dds" (DXT5: leaf card in the left half, the billboard's picture in the right half). The
// database's objects and a resource name them (without extension) with model kind 13.
inline constexpr const char* kTreeFolder = "base/gfx/trees/";
inline constexpr const char* kTreeNames[] = {"sample_pine", "sample_broadleaf", "sample_bush"};
// The objects showing the trees (one id each, in the order of kTreeNames), and a timber resource showing the pine.
inline constexpr uint32_t kTreeObject = 403;
inline constexpr uint32_t kTreeResource = 502;
// The grove of the sample map: that many tree objects around the hill's top, the three trees in turn.
inline constexpr int kGroveTrees = 24;

// The map's other things, placed by the offset from the hilltop in world units (x, z). The database's
// object records shown as a lever (flag 0x1) and as a portal (flag 0x4), the waterfall object, the house (RTS)
// and the ruin (NPC).
inline constexpr uint32_t kLeverObject = 420;
inline constexpr uint32_t kPortalObject = 421;
inline constexpr uint32_t kWaterfallObject = 401;
inline constexpr uint32_t kHouseBuilding = 60;
inline constexpr uint32_t kRuinBuilding = 50;
// The pond at the hill's foot (its waterfall on the rim on the hill's side), the grass meadow, the sound zone
// (radius and centre on the line ahead of the editor's camera) and the texture layers painted (path, yard).
inline constexpr float kPondX = -32.0f, kPondZ = 78.0f;
inline constexpr float kMeadowX = 22.0f, kMeadowZ = 8.0f;
inline constexpr float kSoundZoneRadius = 40.0f, kSoundZoneZ = 20.0f;
inline constexpr uint8_t kPathLayer = 4, kYardLayer = 9;
// The portal's target point; the computer clan (the second player of the team setup).
inline constexpr const char* kPortalExit = "sample_portal_exit";
inline constexpr const char* kClan = "player two";

// Unit ids of the database (the addon root replaces kReplacedUnit).
inline constexpr uint32_t kReplacedUnit = 2;

// The figures (SampleFigures.cpp): the worker's (also the archers'), the wolf's and the hero's (also the
// avatar's). The hero's body and head are separate models sharing one skeleton, under the names the avatar
// visual asks for.
inline constexpr const char* kWorkerFigure = "base/gfx/figures/sample/figure_sample_worker";
inline constexpr const char* kWolfFigure = "base/gfx/figures/sample/figure_sample_wolf";
inline constexpr const char* kHeroFigure = "base/gfx/figures/hero/figure_hero_male";
inline constexpr const char* kHeroBody = "base/gfx/figures/hero/figure_hero_male_body_naked";
inline constexpr const char* kHeroHead = "base/gfx/figures/hero/figure_hero_male_head_sample";
inline constexpr uint32_t kWorkerUnit = 1, kWolfUnit = 10, kHeroUnit = 20;

// The effects (SampleEffects.cpp) and the atlas their particles draw from (SampleTextures.cpp).
inline constexpr const char* kParticleTexture = "base/gfx/effects/sample_particles.dds";
inline constexpr const char* kSmokeEffect = "base/gfx/effects/sample_smoke.xml";
inline constexpr const char* kBrazierEffect = "base/gfx/effects/sample_brazier_fire.xml";
inline constexpr const char* kSpellEffect = "base/gfx/effects/sample_spell_bolt.xml";
inline constexpr const char* kUpgradeEffect = "base/gfx/effects/sample_house_upgrade.xml";
inline constexpr const char* kNightLightEffect = "base/gfx/effects/sample_house_night_light.xml";
inline constexpr const char* kChimneyEffect = "base/gfx/effects/sample_house_chimney_smoke.xml";
// The names the building visual asks for: fire on a damaged building, dust of a rising or collapsing one.
inline constexpr const char* kBuildingFireEffect = "base/gfx/effects/Effect_Building_Fire.xml";
inline constexpr const char* kBuildingDustEffect = "base/gfx/effects/Effect_Building_Dust.xml";
// The sound description the brazier's and the building fire's effects name, and the sound it plays (a file of
// the sound part of the root).
inline constexpr const char* kEffectSoundSet = "base/gfx/effects/sounds/sample_effect_hum.xml";
inline constexpr const char* kEffectSound = "base/sound/sfx/sample_effect_hum.wav";

// Records naming the effects: the brazier object (its effect burns from placement on), the spell (effect slot
// 1) and the house's (kHouseBuilding) first upgrade.
inline constexpr uint32_t kBrazierObject = 406;
inline constexpr uint32_t kEffectSpell = 1;
inline constexpr uint32_t kEffectSpellSlot = 1;
inline constexpr uint32_t kEffectUpgrade = 61;
// Sounds (16-bit mono WAV, 22050 Hz) and the files naming them. The acknowledgements and weapon hits are the
// files the visualisation's sound reads at start; the map's sound zone names the two atmosphere sets (the same
// stereo loop, whose drone is kAtmoLoopHz, under other one-shots); the map's music the opener and the loop.
inline constexpr const char* kAcknowledgements = "base/sound/acknowledgement.xml";
inline constexpr const char* kWeaponSounds = "base/sound/weapons.xml";
inline constexpr const char* kAckYes = "base/sound/ack/sample_ack_yes.wav";
inline constexpr const char* kAckReady = "base/sound/ack/sample_ack_ready.wav";
inline constexpr const char* kAckAttack = "base/sound/ack/sample_ack_attack.wav";
inline constexpr const char* kAckHelp = "base/sound/ack/sample_ack_help.wav";
inline constexpr const char* kHitThud = "base/sound/hits/sample_hit_thud.wav";
inline constexpr const char* kHitClang = "base/sound/hits/sample_hit_clang.wav";
inline constexpr const char* kAtmoDaySet = "base/sound/atmo/sample_meadow_day.xml";
inline constexpr const char* kAtmoNightSet = "base/sound/atmo/sample_meadow_night.xml";
inline constexpr const char* kAtmoLoop = "base/sound/atmo/sample_wind_loop.wav";
inline constexpr const char* kAtmoBird = "base/sound/atmo/sample_bird.wav";
inline constexpr const char* kAtmoCricket = "base/sound/atmo/sample_cricket.wav";
inline constexpr double kAtmoLoopHz = 220.0;
inline constexpr const char* kMusicOpener = "base/sound/music/sample_opener.wav";
inline constexpr const char* kMusicLoop = "base/sound/music/sample_loop.wav";

// The AI's data files: what the data store reads whenever a map is made or opened, and the unit list of the
// sample race (1, "Realm") its clans raise.
inline constexpr const char* kRankingScript = "base/data/AI/Ranking.lua";
inline constexpr const char* kAiGroups = "base/data/AI/AiGroups.xml";
inline constexpr const char* kAiBlackList = "base/data/AI/AiBuildingBlackList.xml";
inline constexpr const char* kAiRaceUnits = "base/data/AI/RealmUnits.xml";
// The script library the host runs first, and the map's scripts in the folder named after the map: the
// platform script (its machine is "_sample") and the script of the entity tagged "sample_wolf".
inline constexpr const char* kScriptLibrary = "base/script/GDS/GdsBase.lua";
inline constexpr const char* kPlatformScript = "addon1/map/sample/script/_sample.lua";
inline constexpr const char* kWolfScript = "addon1/map/sample/script/SAMPLE_WOLF.lua";
}  // namespace sample

// The parts of the root, each writing its files (the map needs the world singletons free).
void SampleWriteDatabase(CSampleRoot& root);
void SampleWriteTables(CSampleRoot& root);
void SampleWriteTextures(CSampleRoot& root);
void SampleWriteMeshes(CSampleRoot& root);
void SampleWriteFigures(CSampleRoot& root);
void SampleWriteEffects(CSampleRoot& root);
void SampleWriteMap(CSampleRoot& root);
void SampleWriteFont(CSampleRoot& root);
void SampleWriteTrees(CSampleRoot& root);
void SampleWritePak(CSampleRoot& root);
void SampleWriteSound(CSampleRoot& root);
void SampleWriteScripts(CSampleRoot& root);
// Destroys the game-data singletons that reading a root's database and map leaves (database, mesh cache, id
// administration, step clock, random generator, weather, spatial index): the next reader starts afresh.
void SampleReleaseGameData();

// What the root holds of textures and meshes (data-root paths with extension), for its users and checks.
struct SSampleTexture {
    enum EFormat { DXT1, DXT5, A8R8G8B8, TGA24, TGA32 };
    std::string path;
    uint32_t width = 0, height = 0;
    EFormat format = DXT1;
    uint32_t levels = 1;  // DDS mip levels (1 for TGA)
    bool packed = false;  // in the archive only
};
std::vector<SSampleTexture> SampleTextures();

struct SSampleMesh {
    std::string path;
    bool tagged = false;     // the tagged form; else the chunk-tree form
    bool locators = false;   // with a locator list
    bool collision = false;  // with a collision shape (chunk-tree form)
    bool packed = false;     // in the archive only
};
std::vector<SSampleMesh> SampleMeshes();
// The house's animation, beside its meshes.
inline constexpr const char* kSampleAnimation = "base/gfx/objects/sample_house_idle.ska";

// A figure: its skinned model "<body>.drs", its animation set "<base>.ams" and its animations
// "<base>_<name>.ska". Its units name `base` as their animation set and `body` as their body (kind 5).
struct SSampleFigure {
    std::string base;
    std::string body;
    std::vector<std::string> animations;  // idle, walk, run, attack, hit, die and a work or cast loop
};
std::vector<SSampleFigure> SampleFigures();
// The effect files written (data-root paths).
std::vector<std::string> SampleEffects();

// The whole root into a folder that is empty or missing; the stamp is written last.
void SampleGenerate(const std::filesystem::path& folder);

// The stamp of this generator (a digest of its sources and of the fixture writers').
std::string SampleStamp();

enum class ESampleRun { GENERATED, UP_TO_DATE, REFUSED };
// What ./run.sh calls: a folder holding this generator's stamp is left as it is; one holding another
// stamp is emptied and written anew; a missing or empty folder is written; a non-empty folder without a
// stamp is refused (nothing touched). `message` says what happened. Generation errors are thrown.
ESampleRun SampleRun(const std::filesystem::path& folder, std::string& message);

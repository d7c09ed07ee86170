#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

// The project's fuzz targets: one entry point per family of file readers, fed with raw bytes. Each catches
// the errors the readers document (std::runtime_error and the project's exceptions derived from it) and
// answers critical-error boxes with Ignore, so only crashes, undefined behaviour, leaks, hangs and unbounded
// allocations are findings. Used by the libFuzzer programs (KV2_FUZZ=ON) and by the corpus replay test.
// The targets share one temporary home and working folder per process; one thread.
struct SFuzzTarget {
    const char* name;
    void (*run)(const std::uint8_t* data, std::size_t size);
};

const std::vector<SFuzzTarget>& FuzzTargets();
// Null when no target has the name.
const SFuzzTarget* FindFuzzTarget(const std::string& name);

// The lit configuration, and the weather file the map seeds name.
inline constexpr const char* kFuzzLitConfig = "base/data/litConfig.xml";
inline constexpr const char* kFuzzWeather = "base/weather/fuzz.xml";

// Tears down the game-world singletons a map leaves behind.
void FuzzDestroyWorld();

struct SScriptActionLoader;

// The script actions' loader tables one after another: the script_actions target and its seeds pick a class
// by its place here.
std::span<const SScriptActionLoader> FuzzScriptActionLoaders();

class CGdFigure;
class CGdJobChain;

// The spell ids whose records the figure world's database holds: the timed effect and hit-modifying spells.
inline constexpr std::uint32_t kFuzzSpellIds[] = {98,  349, 450, 449, 94,  85,  95,  121, 122,
                                                  360, 358, 355, 356, 346, 359, 409, 139, 112};
// The ticking damage spells: damage over time, breaths with theirs, the fire storm and the curse effects.
inline constexpr std::uint32_t kFuzzTickingSpellIds[] = {36,  41,  69,  59,  83,  62,  431, 432,
                                                         390, 391, 429, 430, 40,  379, 376, 389};
// The control spells, combat buffs, strike procs and counter shields, with the effects they place.
inline constexpr std::uint32_t kFuzzCombatSpellIds[] = {49,  86,  347, 160, 161, 126, 89,  124, 90,  99,  127,
                                                        120, 351, 123, 215, 91,  67,  129, 128, 210, 130, 115,
                                                        211, 209, 170, 58,  56,  63,  57,  81,  166, 348};
// The charm, pet and summon spells and the effects they place.
inline constexpr std::uint32_t kFuzzSummonSpellIds[] = {168, 452, 352, 353, 173, 110, 134, 131};
// Peace, slow walk and the war cry effects: the instant spells' classes that keep a record.
inline constexpr std::uint32_t kFuzzInstantSpellIds[] = {84, 342, 388, 47, 403, 408};
// The soul-exchange damage over time, the one corpse spell that reaches a stream.
inline constexpr std::uint32_t kFuzzCorpseSpellIds[] = {394, 436};
// The ability parameters of the fuzzed figure world: one ability type (900 + n) of each parameter kind.
inline constexpr std::uint32_t kFuzzAbilityTypes[] = {900, 901, 902, 903, 904, 905, 906, 907,
                                                      908, 909, 910, 911, 912, 913, 914, 915};

// The figure world's database (the warrior, the spells, an object, a deposit and a house with its model, the
// ability parameters) in the fuzz home, and its removal.
void FuzzWriteFigureDatabase();
void FuzzRemoveFigureDatabase();
inline constexpr std::uint32_t kFuzzWarrior = 100;   // an RTS warrior of race 3
inline constexpr std::uint32_t kFuzzObject = 600;    // a lever (plain), a portal and a travel stone
inline constexpr std::uint32_t kFuzzResource = 700;  // wood, kept in a collision cylinder
inline constexpr std::uint32_t kFuzzBuilding = 800;  // an RTS house of the warrior's race, with a model

class CLogTypeBase;

// A small world for the save-game records of figures: an empty 64 x 64 map and two armed warriors (the second
// one stands as a target) from a one-unit database. One at a time; everything is torn down with it.
class CFuzzFigureWorld {
public:
    CFuzzFigureWorld();
    ~CFuzzFigureWorld();
    CFuzzFigureWorld(const CFuzzFigureWorld&) = delete;
    CFuzzFigureWorld& operator=(const CFuzzFigureWorld&) = delete;

    CGdFigure& Figure() const;
    CGdFigure& Foe() const;
    // A chain of the first figure that only holds the job it is given (job records are read into one).
    std::unique_ptr<CGdJobChain> BareChain() const;
    // The editor's logic type the world belongs to (its map; saved as a save game by the save-game seeds).
    CLogTypeBase& Map() const;

private:
    struct SState;
    std::unique_ptr<SState> m_State;
};

// The entity categories a save game holds no record of (of those its chunks 1000 to 1024 hold), read over the
// figure world's database; empty when it holds every kind. A reading that throws made none past its stop.
std::vector<std::uint32_t> FuzzSaveGameMissingCategories(const std::string& file);

// Why the save game `file` does not read back whole over the figure world's database ("" when it does): read,
// it must open every chunk that anything reads (all but the player's), and saved again hold the same chunks
// with the same bytes (but the player's, the random generator's, which the loader seeds anew, and those in
// `rewritten`), which read and step again.
std::string FuzzSaveGameShortfall(const std::string& file, const std::set<std::uint16_t>& rewritten = {});

// Reads the save game `file` as the game does (in the fuzz home, over the database written there; see
// FuzzSaveGameShortfall), with `step` one step after it, and returns it saved as a save game again. Throws what
// the reading throws; the world is torn down either way.
std::string FuzzReadAndSaveGame(const std::string& file, bool step);

// Seed files of a target (a name and the bytes), written by the project's writers, tools/formats,
// tests/support and the sample data root (tools/sample-data).
struct SFuzzSeed {
    std::string name;
    std::string bytes;
};
std::vector<SFuzzSeed> FuzzSeeds(const std::string& target);

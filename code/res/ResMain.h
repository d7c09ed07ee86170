#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <string>
#include <vector>

#include "BaseSingleton.h"
#include "MatVector3.h"
#include "ResAbility.h"
#include "ResBuildingRTS.h"
#include "ResBuildingUpgrade.h"
#include "ResGenericItemID.h"
#include "ResHead.h"
#include "ResItemEquipment.h"
#include "ResItemGenericBase.h"
#include "ResItemGenericPrefix.h"
#include "ResItemGenericSuffix.h"
#include "ResItemMisc.h"
#include "ResItemSet.h"
#include "ResObject.h"
#include "ResPlayerTemplate.h"
#include "ResQuest.h"
#include "ResRace.h"
#include "ResResource.h"
#include "ResSkill.h"
#include "ResSmallRecords.h"
#include "ResSpell.h"
#include "ResTextRecord.h"
#include "ResUnitAvatar.h"
#include "ResUnitHero.h"
#include "ResUnitNPC.h"
#include "ResUnitRTS.h"
#include "ResUnitUpgrade.h"

class CCnkFileInput;
class CResAbilityParameterTables;
class IGtRandomSource;
struct CResAbilityParameter;

// Chunk ids of "GameData.cff" (tables) and of the language files (texts). Every chunk has key 0.
enum EResChunk : uint16_t {
    RES_CHUNK_ITEM_EQUIPMENT = 9001,
    RES_CHUNK_SPELL = 9002,
    RES_CHUNK_TEXT_NAMED_A = 9003,
    RES_CHUNK_RACE = 9004,
    RES_CHUNK_UNIT_NPC = 9005,
    RES_CHUNK_UNIT_RTS = 9006,
    RES_CHUNK_BUILDING_NPC = 9007,
    RES_CHUNK_BUILDING_RTS = 9008,
    RES_CHUNK_XP_TABLE = 9012,
    RES_CHUNK_HEAD = 9013,
    RES_CHUNK_OBJECT = 9014,
    RES_CHUNK_RESOURCE = 9015,
    RES_CHUNK_TEXT_ABILITY = 9018,
    RES_CHUNK_SIXTEEN_BIT_VALUES = 9020,
    RES_CHUNK_QUEST = 9025,
    RES_CHUNK_FORTY_BYTE_RECORDS = 9026,
    RES_CHUNK_SKILL = 9027,
    RES_CHUNK_UNIT_AVATAR = 9028,
    RES_CHUNK_PLAYER_TEMPLATE = 9029,
    RES_CHUNK_ITEM_GENERIC_BASE = 9030,
    RES_CHUNK_ITEM_GENERIC_PREFIX = 9031,
    RES_CHUNK_ITEM_GENERIC_SUFFIX = 9032,
    RES_CHUNK_ITEM_GENERIC_CLASS = 9033,
    RES_CHUNK_ITEM_MISC = 9034,
    RES_CHUNK_TEXT_BUILDING_NPC = 9035,
    RES_CHUNK_TEXT_BUILDING_RTS = 9036,
    RES_CHUNK_TEXT_BUILDING_UPGRADE = 9037,
    RES_CHUNK_ABILITY = 9038,
    RES_CHUNK_TEXT_ITEM_EQUIPMENT = 9039,
    RES_CHUNK_TEXT_ITEM_MISC = 9040,
    RES_CHUNK_TEXT_OBJECT = 9041,
    RES_CHUNK_TEXT_RESOURCE = 9042,
    RES_CHUNK_TEXT_SKILL = 9043,
    RES_CHUNK_TEXT_SPELL = 9044,
    RES_CHUNK_TEXT_UNIT_HERO = 9045,
    RES_CHUNK_TEXT_UNIT_NPC = 9046,
    RES_CHUNK_TEXT_UNIT_RTS = 9047,
    RES_CHUNK_TEXT_QUEST = 9048,
    RES_CHUNK_UNIT_HERO = 9049,
    RES_CHUNK_TEXT_NAMED_B = 9050,
    RES_CHUNK_TEXT_ITEM_GENERIC_BASE = 9051,
    RES_CHUNK_TEXT_ITEM_GENERIC_PREFIX = 9052,
    RES_CHUNK_TEXT_ITEM_GENERIC_SUFFIX = 9053,
    RES_CHUNK_UNIT_UPGRADE = 9054,
    RES_CHUNK_TEXT_UNIT_UPGRADE = 9055,
    RES_CHUNK_ITEM_SET = 9056,
    RES_CHUNK_TEXT_ITEM_SET = 9057,
};

// The game database: every static rule record of the game in tables keyed by id, loaded once from the four
// data roots ("base/data/", "addon1/data/", "addon2/data/", "mod/data/") by the constructor and only read
// afterwards. Created on the first GetInstance (main thread); a load failure leaves the constructor as a
// std::runtime_error carrying the failing reader's text (a CBaseFileError naming the file, with the reader's
// error nested: BaseDescribeException gives the whole story) and no instance is kept.
class CResMain : public TBaseSingleton<CResMain> {
public:
    // (race, type, female flag), ordered by race, type (unsigned), then female flag (signed).
    struct SProjectileKey {
        uint8_t race = 0;
        uint8_t type = 0;
        int32_t female = 0;
        auto operator<=>(const SProjectileKey&) const = default;
    };
    struct SWalkSpeed {
        float walk = 0.0f;
        float run = 0.0f;
        float acceleration = 0.0f;
        bool operator==(const SWalkSpeed&) const = default;
    };

    // Tables keep their nodes in the database's arena (see m_TableNodes).
    template <typename Key, typename Value>
    using TTable = std::pmr::map<Key, Value>;

    // Loads the database from the data roots below "./". Throws std::runtime_error (see the class).
    CResMain();
    ~CResMain() override;

    // Reads every data root below `prefix` (prefix + root + file name): "GameData.cff" with its post-passes,
    // the language file, "GdBaseValues.xml" and "AbilityParameters.xml"; missing files are skipped. A
    // std::runtime_error from any reader leaves as a CBaseFileError with the same text, naming the file (below
    // the game folder when prefix is "./") and nesting the reader's error.
    void Load(const std::string& prefix);

    // The language named by ".\base\sound\speech\language.xml" (the last non-empty "name" of the first
    // "Language" element and its siblings), "english" by default; errors reading the file are ignored. A
    // name that could step out of the data root (a separator, ':' or "..") does not count.
    std::string GetLanguage() const;
    // Adds the positions of one "projectileStartPositions.xml"; the first definition of a key stays. Does
    // nothing when the file does not exist.
    void LoadProjectileStartPositions(const std::string& path);
    // Reads the item set chunk and marks every equipment item a set names with the set's id; an item that
    // does not exist is reported as a critical error and skipped.
    void LoadItemSets(CCnkFileInput& file);
    // Reads `root` + "AbilityParameters.xml" into the ability parameter tables (see
    // CResAbilityParameterTables::Load); a missing or unparsable file adds nothing. A std::runtime_error
    // while reading leaves as a CBaseFileError with the same text, nesting it.
    void LoadAbilityParameters(const std::string& root);

    // Post-passes run after each root's "GameData.cff": copy the RTS buildings' upgrades into the building
    // upgrade table (the first one collected under an id stays), then pair each RTS unit's two upgrades.
    void CollectBuildingUpgrades();
    void CreateUnitUpgradeLinks();

    // Typed getters. A missing key is a critical error (AssertFailedMsg with the database's own text); when
    // the report returns, the getter hands out a default-constructed record of the table's kind that lives
    // as long as the process. References stay valid as long as the database exists.
    const CResBuildingNPC& BuildingGetNPC(uint32_t id) const;
    const CResBuildingRTS& BuildingGetRTS(uint32_t id) const;
    const CResBuildingUpgrade& BuildingUpgradeGet(uint32_t id) const;
    const CResHead& HeadGet(uint32_t id) const;
    const CResItemEquipment& ItemEquipmentGet(uint32_t id) const;
    const CResItemGenericBase& ItemGenericBaseGet(uint32_t id) const;
    const CResItemGenericPrefix& ItemGenericPrefixGet(uint32_t id) const;
    const CResItemGenericSuffix& ItemGenericSuffixGet(uint32_t id) const;
    const CResItemMisc& ItemMiscGet(uint32_t id) const;
    const CResItemSet& ItemSetGet(uint32_t id) const;
    const CResObject& ObjectGet(uint32_t id) const;
    const CResQuest& QuestGet(uint32_t id) const;
    // By tag, upper-cased first; reports a tag that names no quest and a tag whose quest is gone.
    const CResQuest& QuestGet(const std::string& tag) const;
    const CResRace& RaceGet(uint8_t id) const;
    const CResResource& ResourceGet(uint32_t id) const;
    const CResSkill& SkillGet(uint32_t id) const;
    const CResSpell& SpellGet(uint32_t id) const;
    // The unit getters take the number of a CResUnitID; the caller picks the getter by the unit's kind.
    const CResUnitAvatar& UnitGetAvatar(uint32_t number) const;
    const CResUnitHero& UnitGetHero(uint32_t number) const;
    const CResUnitNPC& UnitGetNPC(uint32_t number) const;
    const CResUnitRTS& UnitGetRTS(uint32_t number) const;
    const CResUnitUpgrade& UnitUpgradeGet(uint32_t id) const;
    const CResXPEntry& XPTableGet(uint16_t level) const;
    // The entry of the highest level; an empty table is reported.
    const CResXPEntry& XPTableGetMaxLevel() const;

    // Presence tests: answer without a report.
    bool ItemGenericBaseExists(uint32_t id) const { return m_ItemsGenericBase.count(id) != 0; }
    bool ItemGenericSuffixExists(uint32_t id) const { return m_ItemsGenericSuffix.count(id) != 0; }
    bool UnitNPCExists(uint32_t number) const { return m_UnitsNPC.count(number) != 0; }
    bool UnitRTSExists(uint32_t number) const { return m_UnitsRTS.count(number) != 0; }
    bool UnitUpgradeExists(uint32_t id) const { return m_UnitUpgrades.count(id) != 0; }
    bool XPTableExists(uint16_t level) const { return m_XPTable.count(level) != 0; }
    // The tag is upper-cased first.
    bool QuestTagExists(const std::string& tag) const;

    // The lowest skill id whose spell list teaches `spell` (an entry with a non-zero third word); 0: none.
    uint32_t SkillGetBySpell(uint32_t spell) const;
    // Copies the walk speed entry of `walkType`; without one, walk and run speed become 2.0 and the
    // acceleration is left as it was.
    void WalkSpeedGet(uint32_t walkType, SWalkSpeed& out) const;
    // The duration of the job type's low 16 bits; 0 when it is not listed.
    int32_t JobDurationGet(uint32_t jobType) const;

    // A random generic item for `level`: all three ids non-zero, or all four fields 0 when none could be
    // composed in three cycles of 101 attempts. `itemClass` 0 lets the item class table choose; a non-zero
    // `requiredId` takes only bases whose id list holds it. Every weighted draw asks `random`; only the
    // first choice of the data root asks the C library's rand (ResRand). `unused` has no effect. Never
    // reports.
    CResGenericItemID CreateRandomGenericItem(uint32_t itemClass, uint16_t level, uint32_t requiredId,
                                              IGtRandomSource& random, uint32_t unused) const;
    // Weighted draws (weights summed in 16 bits, r = Next(sum), the first candidate in id order whose
    // running total exceeds r, else the first) among the records that qualify; the chosen id, or 0 when
    // none qualifies (then nothing is drawn). Never drawn: flags bit 0 set. A base qualifies when its root
    // bit holds every bit of `rootBit`, its item class equals `itemClass` (0: any), both its minimum and
    // start level are at most `level` (0: any) and its id list holds `requiredId` (0: any). A prefix or
    // suffix qualifies when it fits `itemClass`, its quality lies in the level's window (0..60 at level 1
    // up to 25..100 at level 30) and either `rootBit` is 1 and the base root defined it or `rootBit` has
    // bit 1 or 2 set.
    uint32_t PickGenericBase(uint32_t itemClass, uint16_t level, uint32_t requiredId, IGtRandomSource& random,
                             uint32_t rootBit) const;
    uint32_t PickGenericPrefix(uint32_t itemClass, uint16_t level, IGtRandomSource& random, uint32_t rootBit) const;
    uint32_t PickGenericSuffix(uint32_t itemClass, uint16_t level, IGtRandomSource& random, uint32_t rootBit) const;

    // `base` at level 1 rising to `top` at level 30, rounded: trunc((top - base) × (level - 1) / 29 + base
    // + 0.5) with the game's single-precision 1/29.
    static int32_t LevelPercent(uint16_t level, uint16_t base, uint16_t top);
    // 1 at `startLevel` falling to `percent` / 100 at level 30 (above 1 below the start level); a start
    // level of 30 or more gives `percent` / 100 at every level.
    static float LevelFactor(uint16_t startLevel, uint16_t level, uint16_t percent);

    // Ability parameters ("AbilityParameters.xml"): a presence test and a look-up per kind. A look-up
    // copies the record into `out` and answers true, or leaves `out` alone and answers false; nothing is
    // reported.
    bool HasRegeneration(int32_t ability) const;
    bool HasEffectBonus(int32_t ability) const;
    bool HasResistance(int32_t ability) const;
    bool HasDamageGain(int32_t ability) const;
    bool HasLifestealer(int32_t ability) const;
    bool HasHitback(int32_t ability) const;
    bool HasSalvoSpell(int32_t ability) const;
    bool HasAuraSpell(int32_t ability) const;
    bool HasPermaSpell(int32_t ability) const;
    bool HasKillResult(int32_t ability) const;
    bool HasHateModifier(int32_t ability) const;
    bool HasDeathSummoning(int32_t ability) const;
    bool HasSalvoProjectiles(int32_t ability) const;
    bool HasOnFigureDie(int32_t ability) const;
    bool HasOnBuildingCrush(int32_t ability) const;
    bool GetRegeneration(int32_t ability, CResAbilityParameter& out) const;
    bool GetEffectBonus(int32_t ability, CResAbilityParameter& out) const;
    bool GetResistance(int32_t ability, CResAbilityParameter& out) const;
    bool GetDamageGain(int32_t ability, CResAbilityParameter& out) const;
    bool GetLifestealer(int32_t ability, CResAbilityParameter& out) const;
    bool GetHitback(int32_t ability, CResAbilityParameter& out) const;
    bool GetSalvoSpell(int32_t ability, CResAbilityParameter& out) const;
    bool GetAuraSpell(int32_t ability, CResAbilityParameter& out) const;
    bool GetPermaSpell(int32_t ability, CResAbilityParameter& out) const;
    bool GetKillResult(int32_t ability, CResAbilityParameter& out) const;
    bool GetHateModifier(int32_t ability, CResAbilityParameter& out) const;
    bool GetDeathSummoning(int32_t ability, CResAbilityParameter& out) const;
    bool GetSalvoProjectiles(int32_t ability, CResAbilityParameter& out) const;
    bool GetOnFigureDie(int32_t ability, CResAbilityParameter& out) const;
    bool GetOnBuildingCrush(int32_t ability, CResAbilityParameter& out) const;
    // The skill bound to the ability; 0 when none.
    uint32_t GetBoundSkill(int32_t ability) const;
    const CResAbilityParameterTables& GetAbilityParameters() const { return *m_AbilityParameters; }

    // Whole tables, for iteration in ascending key order.
    const TTable<uint32_t, CResAbility>& GetAbilities() const { return m_Abilities; }
    const TTable<uint32_t, CResBuildingNPC>& GetBuildingsNPC() const { return m_BuildingsNPC; }
    const TTable<uint32_t, CResBuildingRTS>& GetBuildingsRTS() const { return m_BuildingsRTS; }
    const TTable<uint32_t, CResBuildingUpgrade>& GetBuildingUpgrades() const { return m_BuildingUpgrades; }
    const TTable<std::string, CResTextRecord>& GetNamedTextsB() const { return m_NamedTextsB; }
    const TTable<uint32_t, CResHead>& GetHeads() const { return m_Heads; }
    const TTable<uint32_t, CResItemEquipment>& GetItemsEquipment() const { return m_ItemsEquipment; }
    const TTable<uint32_t, CResItemGenericBase>& GetItemsGenericBase() const { return m_ItemsGenericBase; }
    const TTable<uint32_t, CResItemGenericClass>& GetItemGenericClasses() const { return m_ItemGenericClasses; }
    const TTable<uint32_t, CResItemGenericPrefix>& GetItemsGenericPrefix() const { return m_ItemsGenericPrefix; }
    const TTable<uint32_t, CResItemGenericSuffix>& GetItemsGenericSuffix() const { return m_ItemsGenericSuffix; }
    const TTable<uint32_t, CResItemMisc>& GetItemsMisc() const { return m_ItemsMisc; }
    const TTable<uint32_t, CResItemSet>& GetItemSets() const { return m_ItemSets; }
    const TTable<uint32_t, int32_t>& GetJobDurations() const { return m_JobDurations; }
    const TTable<uint32_t, CResObject>& GetObjects() const { return m_Objects; }
    const TTable<uint32_t, CResPlayerTemplate>& GetPlayerTemplates() const { return m_PlayerTemplates; }
    const TTable<uint32_t, CResQuest>& GetQuests() const { return m_Quests; }
    const TTable<std::string, uint32_t>& GetQuestTags() const { return m_QuestTags; }
    const TTable<uint8_t, CResRace>& GetRaces() const { return m_Races; }
    const TTable<uint32_t, CResResource>& GetResources() const { return m_Resources; }
    const TTable<uint32_t, CResSkill>& GetSkills() const { return m_Skills; }
    const TTable<uint32_t, CResSpell>& GetSpells() const { return m_Spells; }
    const TTable<uint32_t, CResFortyByteRecord>& GetFortyByteRecords() const { return m_FortyByteRecords; }
    const TTable<std::string, CResTextRecord>& GetNamedTexts() const { return m_NamedTextsA; }
    const TTable<uint32_t, CResUnitAvatar>& GetUnitsAvatar() const { return m_UnitsAvatar; }
    const TTable<uint32_t, CResUnitHero>& GetUnitsHero() const { return m_UnitsHero; }
    const TTable<uint32_t, CResUnitNPC>& GetUnitsNPC() const { return m_UnitsNPC; }
    const TTable<uint32_t, CResUnitRTS>& GetUnitsRTS() const { return m_UnitsRTS; }
    const TTable<uint32_t, CResUnitUpgrade>& GetUnitUpgrades() const { return m_UnitUpgrades; }
    const TTable<uint32_t, SWalkSpeed>& GetWalkSpeeds() const { return m_WalkSpeeds; }
    const TTable<uint16_t, uint16_t>& GetSixteenBitValues() const { return m_SixteenBitValues; }
    const TTable<uint16_t, CResXPEntry>& GetXPTable() const { return m_XPTable; }
    const TTable<SProjectileKey, CMatVector3>& GetProjectileStartPositions() const {
        return m_ProjectileStartPositions;
    }

private:
    // One table's records (its value_type) in key order while a load has only appended to it: the language
    // files walk these instead of the tree, whose nodes lie far apart in memory.
    struct SKeyOrder {
        std::vector<void*> records;
        bool broken = false;  // the table was changed other than at its end
    };
    using TKeyOrders = std::map<const void*, SKeyOrder>;

    void LoadGameData(const std::string& prefix, const std::string& root, uint8_t rootBit);
    void LoadLanguageFile(const std::string& path);
    void LoadJobDurations(const std::string& path);
    void LoadWalkSpeeds(const std::string& path);

    // Tens of thousands of records are built once and freed together: their table nodes come from one
    // growing block instead of a heap allocation each, which also keeps a table's nodes close in key order.
    std::pmr::monotonic_buffer_resource m_TableNodes;
    TTable<uint32_t, CResAbility> m_Abilities{&m_TableNodes};
    TTable<uint32_t, CResBuildingNPC> m_BuildingsNPC{&m_TableNodes};
    TTable<uint32_t, CResBuildingRTS> m_BuildingsRTS{&m_TableNodes};
    TTable<uint32_t, CResBuildingUpgrade> m_BuildingUpgrades{&m_TableNodes};
    TTable<std::string, CResTextRecord> m_NamedTextsB{&m_TableNodes};
    TTable<uint32_t, CResHead> m_Heads{&m_TableNodes};
    TTable<uint32_t, CResItemEquipment> m_ItemsEquipment{&m_TableNodes};
    TTable<uint32_t, CResItemGenericBase> m_ItemsGenericBase{&m_TableNodes};
    TTable<uint32_t, CResItemGenericClass> m_ItemGenericClasses{&m_TableNodes};
    TTable<uint32_t, CResItemGenericPrefix> m_ItemsGenericPrefix{&m_TableNodes};
    TTable<uint32_t, CResItemGenericSuffix> m_ItemsGenericSuffix{&m_TableNodes};
    TTable<uint32_t, CResItemMisc> m_ItemsMisc{&m_TableNodes};
    TTable<uint32_t, CResItemSet> m_ItemSets{&m_TableNodes};
    TTable<uint32_t, int32_t> m_JobDurations{&m_TableNodes};
    TTable<uint32_t, CResObject> m_Objects{&m_TableNodes};
    TTable<uint32_t, CResPlayerTemplate> m_PlayerTemplates{&m_TableNodes};
    TTable<uint32_t, CResQuest> m_Quests{&m_TableNodes};
    TTable<std::string, uint32_t> m_QuestTags{&m_TableNodes};
    TTable<uint8_t, CResRace> m_Races{&m_TableNodes};
    TTable<uint32_t, CResResource> m_Resources{&m_TableNodes};
    TTable<uint32_t, CResSkill> m_Skills{&m_TableNodes};
    TTable<uint32_t, CResSpell> m_Spells{&m_TableNodes};
    TTable<uint32_t, CResFortyByteRecord> m_FortyByteRecords{&m_TableNodes};
    TTable<std::string, CResTextRecord> m_NamedTextsA{&m_TableNodes};
    TTable<uint32_t, CResUnitAvatar> m_UnitsAvatar{&m_TableNodes};
    TTable<uint32_t, CResUnitHero> m_UnitsHero{&m_TableNodes};
    TTable<uint32_t, CResUnitNPC> m_UnitsNPC{&m_TableNodes};
    TTable<uint32_t, CResUnitRTS> m_UnitsRTS{&m_TableNodes};
    TTable<uint32_t, CResUnitUpgrade> m_UnitUpgrades{&m_TableNodes};
    TTable<uint32_t, SWalkSpeed> m_WalkSpeeds{&m_TableNodes};
    TTable<uint16_t, uint16_t> m_SixteenBitValues{&m_TableNodes};
    TTable<uint16_t, CResXPEntry> m_XPTable{&m_TableNodes};
    TTable<SProjectileKey, CMatVector3> m_ProjectileStartPositions{&m_TableNodes};
    std::unique_ptr<CResAbilityParameterTables> m_AbilityParameters;

    // A WalkType attribute that is missing keeps the value the element before it gave, across files too.
    SWalkSpeed m_WalkSpeedRead;
    // Kept during Load only.
    TKeyOrders m_KeyOrders;
};

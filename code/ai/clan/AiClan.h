#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "AiChiefService.h"
#include "AiPathInfluence.h"
#include "GdAspectCombatStateChangeListener.h"
#include "GdBuildingListener.h"
#include "GdFigureListener.h"
#include "GdIdAdministrationListener.h"
#include "GdPlayerBase.h"
#include "GdScriptAiClans.h"

class CAiBlackboard;
class CAiInfluenceMapStrategic;
class CAiPersonality;
class CGdAspectCombat;
class CGdDamageList;
class CGdBuilding;
class CGdEntityPositioned;
class CGdFigure;
class CPathRect;
struct CMatVector3;

// A computer-controlled player (entity category 11): the player part of a clan, its personality (the key
// of its configuration), its blackboard and its two strategic influence maps, kept current from the
// events of every figure and building. Started by the script (Activate), it wakes every 10 steps on key
// 15; the first wake-up comes after the last decimal digit of its id (10 for 0), so clans tick in ten
// phases. A map holds only the player part; a save game the clan's own record after it. Its chiefs
// (made through IAiChiefFactory) decide on each tick; every chief use is skipped when the chief is
// missing. Main thread only.
class CAiClan : public CGdPlayerBase,
                public CGdFigureListener,
                public CGdBuildingListener,
                public CGdIdAdministrationListener,
                public CGdAspectCombatStateChangeListener,
                public IGdAiClan,
                public IAiPathData {
public:
    static constexpr uint8_t kVersion = 4;
    static constexpr uint32_t kTriggerKey = 15;
    static constexpr uint32_t kTickSteps = 10;
    static constexpr uint32_t kResourceRecomputeSteps = 300;
    static constexpr float kHomeUnset = 128.0f;
    // The race whose clans never get a construction chief.
    static constexpr uint32_t kNoConstructionRace = 7;
    enum EActivation : int32_t { ACTIVATION_CREATED = 0, ACTIVATION_ACTIVE = 2, ACTIVATION_DEACTIVATED = 3 };
    // The configuration's parameters the clan reads itself.
    enum EParameter : int32_t { PARAMETER_LEVEL = 4, PARAMETER_AI_TYPE = 5 };

    // The player part, then in save games (mode 2) the clan's record: version 4, or 3 (the maps' records
    // absent), or any other version, after which nothing more is read. The chiefs are read by the chief
    // factory (which throws for a chief it cannot read); throws what the player part and the records throw.
    // Creates the AI data store when there is none.
    CAiClan(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    // Stops listening to every figure, building and combat aspect it listens to and to the id
    // administration; then the records and the player part go.
    ~CAiClan() override;

    // --- player slots ---
    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    // The player part; in save games then the clan's record and its four listener sinks.
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    // The configured Level.
    uint16_t GetUnitLevel() const override;
    // min(trunc(Level × 100 / 60 + 0.5), 30).
    uint16_t GetTitanLevel() const override;
    // The player's limit; in game mode 2 for a clan of AiType 0 times the random generator's flag byte.
    uint16_t GetEffectiveWarriorLimit() const override;
    // A clan starts as a clan.
    void Start() override { Activate(); }
    // The player's bookkeeping, then the construction chief and the military chief hear of it.
    void AddBuildingUpgrade(uint32_t id) override;
    // The construction chief hears of it first; then the player's bookkeeping.
    uint32_t TakeGood(uint32_t good, uint32_t amount, uint32_t flag, uint32_t buildingId) override;

    // --- life cycle (the script's commands) ---
    // Once per clan (the player's started flag guards it). Makes what a clan read from a map lacks (the
    // personality named after the clan's NPC tag, the blackboard, the id-administration link), starts the
    // player, checks the start position (a failure switches every clan off through the data store's
    // active flag), makes its chiefs and both strategic maps, enters the world and schedules the first tick.
    void Activate() override;
    // For good: no more ticks, no more listening; drops the chiefs, the blackboard and the maps, keeps the
    // personality.
    void Deactivate() override;
    void FullTechTree() override;
    void AddToTechTree(uint32_t buildingId, uint32_t count) override;
    std::string GetName() const override { return m_Name; }
    // The personality's operations; a clan read from a map gets its personality first.
    void SetParameter(uint32_t parameter, uint32_t value, uint32_t flag) override;
    uint32_t AddEnemy(uint32_t category, uint32_t subCategory, uint32_t id) override;
    uint32_t RemoveEnemy(uint32_t category, uint32_t subCategory, uint32_t id) override;
    void ClearEnemies() override;

    // One spreading step of the ten-step influence cycle.
    void SpreadStep();
    // 1 when the configured AiType is 0.
    bool IsClanInactive() const;
    uint32_t GetFreeGoods(uint32_t good) const;
    // The rally point of the first building of the race's main type; the zero vector without one.
    CMatVector3 GetHome() const;
    // Every main building has its rally point and its locators in one path rectangle (true without main
    // buildings).
    bool CheckStartPosition() const;
    // The path rectangle of the base: of the first main building with a usable locator, else of the last
    // building examined; null when none has one.
    CPathRect* HasBase() const;
    void AddExisting(bool addToClan, bool listen, bool influence);
    void AddToClan(CGdFigure& figure);
    void AddToClan(CGdBuilding& building);
    void ReleaseFigure(CGdFigure& figure, uint32_t owner);
    void ReleaseBuilding(CGdBuilding& building, uint32_t owner);

    // --- influence routing ---
    void InfluenceAddFigure(const CGdFigure& figure);
    void InfluenceAddBuilding(const CGdBuilding& building);
    void InfluenceRemoveFigure(const CGdFigure& figure, uint32_t owner, uint8_t team);
    void InfluenceRemoveBuilding(const CGdBuilding& building, uint32_t owner, uint8_t team);
    void InfluenceMoveFrom(const CGdEntityPositioned& entity, float previousX, float previousZ);
    // The friendly map's territory layer is above 0 there.
    bool IsInTerritory(float x, float z) const;

    // --- what the path searches read ---
    const IAiInfluenceGrid& GetInfluenceGrid() const override;
    const IAiInfluenceMap& GetStrategicMap(int32_t argument) const override;

    // --- listener parts (AiClanEvents.cpp): the maps follow the world, the blackboard hears of threats ---
    // With a chief: an enemy of the list that attacks gets value 2; it, or an owned figure or building,
    // raises flag 0.
    void ReactToAttacker(const CGdEntityRef& attacker);
    // A hostile figure or building created in the territory raises flag 1; hostile flyers, figures with
    // ability 101 and with role bit 0x2000 raise 7, 8 and 9. Nothing without a chief.
    void OnEntityCreate(CGdEntity* entity) override;
    // A hostile figure in the territory raises flag 1 (both chiefs needed); a scout marks bit 0x2 of the
    // hostile map's layer 4 on the four diagonal cells around it that lie in the grid.
    void OnWorldPositionChanged(CGdEntityPositioned* entity, const CMatVector3& previous) override;
    void OnOwnerChanged(CGdFigure* figure, uint32_t previousOwner) override;
    void OnFigureDestroyed(CGdFigure* figure) override;
    void OnDied(CGdFigure* figure, uint32_t value) override;
    // The clan's figures, both chiefs needed: flag 2 in the territory, then the attacker.
    void OnHit(CGdFigure* figure, uint32_t attackerId, uint32_t flag, CGdDamageList& damage,
               uint32_t extra) override;
    void OnOwnerChanged(CGdBuilding* building, uint32_t previousOwner) override;
    void OnBuildingDestroyed(CGdBuilding* building) override;
    // The clan's buildings, a construction chief needed: real damage asks for repairs; with a military
    // chief, flag 2 in the territory and the attacker.
    void OnHit(CGdBuilding* building, uint32_t attackerId, uint32_t flag, CGdDamageList& damage,
               uint32_t extra) override;
    void OnConstructionComplete(CGdBuilding* building) override;
    // From loading a save game (2) to ready (7): the maps, the construction chief's after-load work and the
    // possible units.
    void OnStateChange(uint32_t state, uint32_t previousState) override;
    void OnTeamChange(CGdEntity* entity, uint32_t previousTeam) override;
    void OnCombatStateAlert(CGdAspectCombat* combat) override;
    void OnCombatStateFight(CGdAspectCombat* combat) override;
    void OnHostilesSighted(CGdAspectCombat* combat) override;
    void OnCombatAspectDestroyed(CGdAspectCombat* combat) override;

    // --- members ---
    CAiPersonality* GetPersonality() const { return m_Personality.get(); }
    IAiChief* GetConstructionChief() const { return m_Construction.get(); }
    IAiChief* GetMilitaryChief() const { return m_Military.get(); }
    CAiBlackboard* GetBlackboard() const { return m_Blackboard.get(); }
    CAiInfluenceMapStrategic* GetFriendlyMap() const { return m_FriendlyMap.get(); }
    CAiInfluenceMapStrategic* GetHostileMap() const { return m_HostileMap.get(); }
    float GetHomeX() const { return m_HomeX; }
    float GetHomeZ() const { return m_HomeZ; }
    int32_t GetSpreadCounter() const { return m_SpreadCounter; }
    float GetSpreadFactor() const { return m_SpreadFactor; }
    int32_t GetActivationState() const { return m_ActivationState; }

private:
    // The configured parameter through the personality; "no configuration" without one.
    int32_t Parameter(int32_t id) const;
    // The name a map clan is configured under: its NPC tag; empty without one.
    std::string TagName() const;
    CAiPersonality& EnsurePersonality();
    // What Activate and the tick need and a clan read from a map lacks.
    void EnsurePlayData();
    void ReadRecord(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    void TakeHome();
    bool IsClan(uint32_t owner) const { return owner == GetID(); }
    bool HasChief() const { return m_Construction || m_Military; }
    void RaiseFlag(int32_t flag);
    bool StandsInTerritory(const CGdEntityPositioned& entity) const;
    // A figure of the clan destroyed or dead.
    void OnFigureRemoved(CGdFigure& figure);
    void ReactToAttackerId(uint32_t attackerId);
    bool IsMilitaryPassive() const;
    bool IsHostileTeam(uint8_t team) const;
    void CollectFriends();
    // Every figure, building, combat aspect and the id administration let go of the clan.
    void StopListening();

    // Figures of these Tasks (hero, avatar, warrior, pet) are the military chief's business.
    static bool IsMilitaryTask(const CGdFigure& figure);
    void ReadChief(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links,
                   std::unique_ptr<IAiChief>& chief);
    void SaveChief(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links,
                   const std::unique_ptr<IAiChief>& chief) const;
    void DropChiefs();

    std::unique_ptr<IAiChief> m_Construction;
    std::unique_ptr<IAiChief> m_Military;
    float m_HomeX = kHomeUnset;
    float m_HomeZ = kHomeUnset;
    std::unique_ptr<CAiPersonality> m_Personality;
    std::unique_ptr<CAiBlackboard> m_Blackboard;
    std::unique_ptr<CAiInfluenceMapStrategic> m_FriendlyMap;
    std::unique_ptr<CAiInfluenceMapStrategic> m_HostileMap;
    std::string m_Name;
    int32_t m_SpreadCounter = 0;
    float m_SpreadFactor = 0.4f;
    int32_t m_ActivationState = ACTIVATION_CREATED;
};

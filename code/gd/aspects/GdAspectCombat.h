#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "GdAspect.h"
#include "GdAspectCombatStateChangeListener.h"
#include "GdCombatOption.h"
#include "GdEntityRef.h"
#include "GdListenerList.h"
#include "GdTarget.h"

class CGdAspectHate;
class CGdAspectSpellMemory;
class CGdEntityPositioned;

// The combat behaviour of a figure or of a building that can fight (aspect type 5): what its owner senses,
// the targets it found blocked, the option it carries out, the target it was commanded to, whether combat
// is switched on and its combat state, which it tells its state-change listeners. Woken with key 5 every
// 10 steps while switched on (the first time (owner id mod 10) + 1 steps after switching on), and with key
// 78 five steps after leaving combat. Owned by its entity.
//
// The combat tuning values (CGdCombatValues) and TurnOffAll are shared by all combat aspects; when the last
// one goes, both are forgotten, so that the next one reads the tuning file again.
//
// The record (GdAspectCombat.cpp) is an aspect like the others; the decisions below (search, rating,
// evaluation, engagement) walk, start job chains and rate buildings, so their sources sit on the combat
// floor above the jobs.
class CGdAspectCombat : public CGdAspect {
public:
    // (friends, enemies) counted around an entity.
    using FriendsAndEnemies = std::pair<uint32_t, uint32_t>;

    static constexpr uint8_t kVersion = 4;
    static constexpr uint32_t kEvaluationKey = 5;
    static constexpr uint32_t kEvaluationDelay = 10;
    static constexpr uint32_t kLeaveKey = 78;
    static constexpr uint32_t kLeaveDelay = 5;

    enum EState : uint32_t {
        STATE_IDLE = 1,
        STATE_ALERT = 2,
        STATE_FIGHT = 4,
        STATE_HOLD = 8,
        STATE_LEAVE = 16,
    };
    // AttributeFlags bits that the constructor takes from the owner's RTS unit record.
    // What the owner is (AttributeFlags). The evaluation sets them; the constructor only the pet bits of the
    // owner's RTS unit record.
    enum EAttributeFlags : uint32_t {
        ATTRIBUTE_TALK_GUARD = 0x2,
        ATTRIBUTE_HUMAN_OWNED = 0x4,
        ATTRIBUTE_AI_OWNED = 0x8,
        ATTRIBUTE_GUARDING = 0x10,
        ATTRIBUTE_STATIONARY = 0x20,
        ATTRIBUTE_PLAYER_HERO = 0x80,
        ATTRIBUTE_HATE_ONLY = 0x100,
        ATTRIBUTE_CATAPULT = 0x400,
        ATTRIBUTE_COMPUTER_UNIT = 0x800,
        ATTRIBUTE_FIGURE = 0x1000,
        ATTRIBUTE_BUILDING = 0x2000,
        ATTRIBUTE_TOWER = 0x4000,
        ATTRIBUTE_AVATAR_ATTACK_MODE_3 = 0x8000,
        ATTRIBUTE_PET_OF_MASTER = 0x10000,
        ATTRIBUTE_PET_WITH_MASTER = 0x20000,
    };
    // What the owner can do and which effects act on it (StyleFlags), rebuilt by every evaluation.
    enum EStyleFlags : uint32_t {
        STYLE_AMOK = 0x1,
        STYLE_SILENCED = 0x2,  // Charm or Silence
        STYLE_RAISES = 0x4,    // a raise or resurrect spell (SpecialSpell)
        STYLE_HEALER = 0x8,
        STYLE_REVEALS_SHADOWS = 0x10,
        STYLE_SHADOW_CREATURE = 0x20,
        STYLE_SHADOW_ATTACK_115 = 0x40,
        STYLE_SHADOW_ATTACK_116 = 0x80,
        STYLE_SHADOW_ATTACK_117 = 0x100,
        STYLE_HAS_SPELLS = 0x400,
        STYLE_BERSERK = 0x800,
        STYLE_SEES_SHADOWS = 0x1000,
        STYLE_FIGURE_FLAG_80 = 0x2000,
        STYLE_HARMFUL_READY = 0x4000,
        STYLE_HELPFUL_READY = 0x8000,
        STYLE_ROD = 0x10000,
    };
    // Mode of ReachFactor.
    enum EReachMode : int32_t { REACH_MELEE = 0, REACH_RANGED = 1, REACH_SPELL = 2 };
    // Intent of a spell rating.
    enum EIntent : int32_t { INTENT_HARM = 1, INTENT_HELP = 2 };

    // A target to which no short enough path was found, with the step it was entered.
    struct SBlocked {
        CGdEntityRef Entity;
        uint32_t Step = 0;
        bool operator==(const SBlocked&) const = default;
    };
    // An enemy or shadow-target candidate of the target search. Search 0: the owner (a catapult, or a tower
    // of building type 106 without Flags 0x2) needs no sensing test against it.
    struct SCandidate {
        CGdEntityRef Entity;
        float Weight = 0.0f;
        int32_t Search = 1;
    };
    // What one evaluation collects; reset before and after every evaluation, never saved.
    struct SEvaluation {
        uint32_t EnemyCount = 0;
        uint32_t FarEnemyCount = 0;
        uint32_t FriendCount = 0;
        float HateSum = 0.0f;
        uint32_t EvalStep = 0;
        uint32_t SpecialSpell = 0;
        uint8_t ManaPercent = 0;
        float Mana = 0.0f;
        uint16_t Level = 0;
        int32_t BeyondBasePoint = 0;
        // The owner's usable spells in random order: (spell type, weight).
        std::vector<std::pair<uint32_t, float>> Spells;
        // Blocked targets met by this evaluation: (step, category, sub-category, id).
        std::set<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>> BlockedMet;
        int32_t PeaceEffect = 0;
        int32_t QuakeEffect = 0;
        // The target search's lists: figures and buildings around the owner in query order, corpses to
        // raise, shadow targets and enemies.
        std::vector<CGdEntityRef> Found;
        std::vector<CGdEntityRef> Corpses;
        std::vector<SCandidate> ShadowTargets;
        std::vector<SCandidate> Enemies;
    };

    // A new aspect: Idle, switched on (key 5 (owner id mod 10) + 1 steps on), the tuning file read when not
    // yet read. A figure of an RTS unit takes the pet bits of its unit record.
    explicit CGdAspectCombat(CGdEntity& owner);
    // Read by the aspect factory. Mode 1 reads the base part alone and leaves the aspect Idle and switched
    // off (the owner's set-up makes the working aspect). Save games: versions 1 to 4 (older ones lack
    // TurnOffAll, the blocked list and UserForceAttack, which keep 0), then the state-listener list's link
    // source. Sets TurnOffAll to 0 before reading. Throws std::runtime_error
    // "CGdAspectCombat::CGdAspectCombat: save, unhandled version! (Version: v / Current: 4)" on another
    // version (the rest of the record and its link source would be read out of step), the stream's, the
    // attack's and the base part's errors otherwise.
    CGdAspectCombat(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    // Tells the listeners OnCombatAspectDestroyed first.
    ~CGdAspectCombat() override;

    // Key 78: Leave becomes Idle. Key 5: one evaluation (the commanded target while ManualAttack is set, else
    // Fight), then re-arms 10 steps on while Trigger is set. Every key resets the evaluation data. Returns 1.
    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    // Mode 2: the base part, version 4, the record and the state-listener links.
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    // Tells the listeners (4, 8: fight; 1, 16: idle; 2: alert; others: none), then stores the state.
    void SetState(uint32_t state);
    // Nesting switch: off (0) counts up and unschedules key 5 the first time; on counts down and, at 0,
    // schedules key 5 (owner id mod 10) + 1 steps on unless the evaluation is running (it re-arms itself).
    void SwitchCombat(int32_t on);
    // A stop by command: Fight or Hold becomes Leave (Idle 5 steps later); the commanded target and the
    // option carried out are dropped in any case.
    void StopCombat();
    // Drops the option carried out and the commanded target where they name `entity`.
    void ForgetEntity(const CGdEntityRef& entity);

    // Listeners are not owned; a listener may remove itself while it is told.
    void AddStateChangeListener(CGdAspectCombatStateChangeListener* listener, const char* description);
    bool HasStateChangeListener(const CGdAspectCombatStateChangeListener* listener) const;
    void RemoveStateChangeListener(const CGdAspectCombatStateChangeListener* listener);
    const CGdListenerList<CGdAspectCombatStateChangeListener>& GetStateChangeListeners() const {
        return m_Listeners;
    }

    // --- target search (GdAspectCombatSearch.cpp) ---
    // Every search needs a positioned owner, a registered id administration and, for the found list, the
    // spatial index; the rating below is what turns candidates into the current option.

    // The figures and buildings within `radius` of the owner, in the spatial query's order; none for an owner
    // without collision aspect.
    std::vector<CGdEntityRef> CollectAround(float radius) const;
    // The full search: collects the figures and buildings within sight, the hated enemies (also the pet
    // master's), the enemies of allies in a fight, supports allies and the owner, then lets ChooseTarget
    // rate shadow targets, corpses and enemies, blocked targets last.
    void SearchTargets(int32_t repeat);
    // For owners that fight only what they hate: rates the hate list's entities (and LastAttacker), drops
    // entries whose entity is gone.
    void SearchHatedTargets(int32_t repeat);
    // Enters an enemy candidate unless it is missing, the owner itself, not attackable, beyond the base
    // point or pet master distance, or (out of a fight) beyond the sensing distance. Reports a critical error
    // "Only entity positioned can have Combat" for an owner that is not positioned.
    void ConsiderEnemy(CGdEntity* entity, float weight);
    // ConsiderEnemy for every living hostile entity of the hate list, in list order, up to a value 0.
    void AddHatedEnemies(const CGdAspectHate& hate);
    // Enters a dead figure into the corpse list when the owner can raise it.
    bool CollectCorpse(CGdEntity& entity);
    // Whether the entity is in the blocked list for less than 100 steps (then noted for this evaluation's
    // second pass); an older entry is dropped.
    bool NoteBlocked(const CGdEntity& entity);
    // Whether `observer` hears or sees `target` (the line-of-sight test within the sight range). A success
    // is kept for 20 steps in this aspect's sensed map and in the target's combat aspect's, which answer
    // repeated asks from either side.
    bool CanSense(CGdEntityPositioned& observer, CGdEntityPositioned& target, float sightRange, float hearingRange,
                  uint32_t maskLow, uint32_t maskHigh);
    // Rates the candidates of `list` (sorted here by descending entity id) by groups of one entity with
    // their summed weights. The first pass skips blocked entities; the second takes only those blocked at
    // least 10 steps ago, their rank times the steps passed.
    void ChooseTarget(std::vector<SCandidate>& list, int32_t shadowList, int32_t inFight, int32_t repeat,
                      int32_t firstPass);
    // The living (or dead, without loot) entities of the mask in the cylinder around `centre`, except the
    // centre: those friendly and hostile to the owner.
    FriendsAndEnemies CountAround(const CGdEntityPositioned& centre, float radius, uint64_t mask, bool alive) const;

    // --- option rating (GdAspectCombatRating.cpp) ---
    // An option replaces the current one only with a strictly higher Rank. `option` is the caller's work
    // copy; the ratings change it.

    float TargetPriority(const CGdEntity& entity, int32_t repeat) const;
    // Halves the rank when the owner was last attacked by another entity, then EvaluateTarget when the
    // rank still beats the current option.
    void RateTarget(CGdEntity& entity, CGdCombatOption& option, int32_t mayMove, int32_t needSense,
                    int32_t shadowList);
    // Level factor, evade and the target's effects, then its spells and attacks against the entity.
    void EvaluateTarget(CGdEntity& entity, CGdCombatOption& option, int32_t mayMove, int32_t needSense,
                        int32_t shadowList);
    // 1 / distance within range (0.1 inside a minimum range), a small fraction or 0 outside it as the owner
    // may or may not walk there.
    float ReachFactor(CGdEntity& entity, float minimum, float maximum, int32_t mayMove, int32_t mode);
    // The owner figure's attacks against the entity; true when an option was taken.
    bool RateAttacks(CGdEntity& entity, CGdCombatOption& option, int32_t mayMove, int32_t needSense,
                     int32_t hostile, int32_t skipReach);
    // Every spell of the evaluation's spell list, in its order.
    void RateSpells(CGdEntity& entity, CGdCombatOption& option, int32_t intent, int32_t mayMove,
                    int32_t needSense, int32_t skipReach);
    // One spell against the entity; true when the option was taken.
    bool RateSpell(CGdEntity& entity, CGdCombatOption& option, int32_t intent, int32_t mayMove, int32_t needSense,
                   int32_t skipReach, uint32_t spell, float power);
    // The spell kind's worth against the entity (1 when no rule applies).
    float SpellValue(CGdEntity& entity, uint32_t spell, float power);
    // An ally (or the owner) as the target of helping spells and, for a player's hero, attacks.
    void RateSupport(CGdEntity& entity, CGdCombatOption& option, int32_t needSense);
    // The corpse list against SpecialSpell (or a hero's rod), up to the first corpse taken.
    void RateCorpses();
    // Not blocked or recasting, not excluded, castable under Silence when silenced, and affordable.
    bool IsSpellReady(uint32_t spell, const CGdAspectSpellMemory& memory) const;

    // --- evaluation (GdAspectCombatEvaluation.cpp) ---

    // Starts an evaluation: resets its data, the current option and StyleFlags, re-reads AttributeFlags, the
    // step, level, mana and the owner's rod or spells (ready ones only with `checkReady`), and draws the
    // spell list's order from the game's random generator. Leaves Hold for Fight and stops counting the
    // owner as the attacker of BestCombat's figure.
    void PrepareEvaluation(int32_t checkReady);
    // What the owner is: its kind, its player's kind, its task and whether it walks (keeps the pet bits).
    void UpdateAttributeFlags();
    // Applies the spell effects on the owner (Amok, Berserk, Charm, Silence; Evade and, with
    // `allowRedirect`, attack-this redirect the fight). False when the owner may not fight now.
    bool CheckSpellEffects(int32_t allowRedirect);
    // One automatic evaluation: searches, sets the state from what was found, blocks a melee target beyond
    // the longest path, takes the best option and engages it. Nothing while TurnOffAll or CombatSuppressed.
    void Fight(int32_t repeat);
    // A valid, living (or, for a raiser, a dead non-hero) entity other than the world; otherwise clears
    // UserTarget's reference and UserForceAttack and answers false.
    bool IsTargetUsable(const CGdEntityRef& ref);

    // --- engagement (GdAspectCombatEngagement.cpp); chains come from IGdCombatChains ---

    // Carries out BestCombat: a building casts at once, a figure gets a combat chain (none when its running
    // chain already does the option during an evaluation).
    void Engage();
    // Attacks the target now with the best option against it (state 4), or refuses it (state 1).
    void AttackTarget(const CGdTarget& target, int32_t force);
    // A commanded attack: when CanAttack, the target becomes UserTarget and is attacked, the chain appended.
    void CommandAttack(const CGdTarget& target, int32_t force);
    // Whether the owner figure can attack the target at all. A figure without attacks and spells gets its
    // attacks from its unit record again (and answers false).
    bool CanAttack(const CGdTarget& target);
    // Whether the rating finds an option against the entity now; the option stays the current one.
    bool CanAttackNow(CGdEntity& entity, int32_t force);
    // The shortest reach of the owner's spells and attacks; 20 when it has none, 0 for a spell without reach.
    float GetAttackRange();
    // The owner figure's running combat chain already carries out the option.
    bool IsChainDoing(const CGdCombatOption& option) const;
    // A combat chain ended: 5 blocks the target and drops it; 3 and 4 block it and go on with UserTarget or
    // a repeated evaluation; other reasons go on with the manual target or evaluate anew.
    void LeaveCombat(int32_t reason);

    // Evaluation data back to zero and empty.
    void ResetEvaluation() { m_Evaluation = SEvaluation(); }
    SEvaluation& GetEvaluation() { return m_Evaluation; }

    // --- the record ---
    std::map<uint32_t, uint32_t>& GetSensed() { return m_Sensed; }
    const std::map<uint32_t, uint32_t>& GetSensed() const { return m_Sensed; }
    std::vector<SBlocked>& GetBlocked() { return m_Blocked; }
    const std::vector<SBlocked>& GetBlocked() const { return m_Blocked; }
    uint32_t GetStyleFlags() const { return m_StyleFlags; }
    void SetStyleFlags(uint32_t flags) { m_StyleFlags = flags; }
    int32_t GetTrigger() const { return m_Trigger; }
    int32_t GetTriggerActive() const { return m_TriggerActive; }
    uint32_t GetSwitchOffCount() const { return m_SwitchOffCount; }
    uint32_t GetAttributeFlags() const { return m_AttributeFlags; }
    void SetAttributeFlags(uint32_t flags) { m_AttributeFlags = flags; }
    uint32_t GetState() const { return m_StateFlags; }
    CGdCombatOption& GetCurrentOption() { return m_Current; }
    CGdTarget& GetUserTarget() { return m_UserTarget; }
    const CGdTarget& GetUserTarget() const { return m_UserTarget; }
    int32_t GetUserForceAttack() const { return m_UserForceAttack; }
    void SetUserForceAttack(int32_t value) { m_UserForceAttack = value; }
    int32_t IsOn() const { return m_On; }
    CGdCombatOption& GetBestCombat() { return m_BestCombat; }
    const CGdCombatOption& GetBestCombat() const { return m_BestCombat; }
    int32_t GetBestTargetSet() const { return m_BestTargetSet; }
    void SetBestTargetSet(int32_t value) { m_BestTargetSet = value; }
    int32_t GetBestAttackSet() const { return m_BestAttackSet; }
    void SetBestAttackSet(int32_t value) { m_BestAttackSet = value; }
    int32_t GetManualAttack() const { return m_ManualAttack; }
    void SetManualAttack(int32_t value) { m_ManualAttack = value; }
    int32_t GetCombatSuppressed() const { return m_CombatSuppressed; }
    void SetCombatSuppressed(int32_t value) { m_CombatSuppressed = value; }
    int32_t GetChangeJobChain() const { return m_ChangeJobChain; }
    void SetChangeJobChain(int32_t value) { m_ChangeJobChain = value; }
    // Whether the figure is steered by the keyboard; a run-time word, neither saved nor fed to the checksum.
    uint32_t GetSteering() const { return m_Steering; }
    void SetSteering(uint32_t value) { m_Steering = value; }

    // --- shared by all combat aspects ---
    static uint32_t GetTurnOffAll() { return s_TurnOffAll; }
    static void SetTurnOffAll(uint32_t value) { s_TurnOffAll = value; }
    static uint32_t GetLiveCount() { return s_LiveCount; }

private:
    // Counts the aspect among the live ones for exactly as long as the aspect's members live, also when a
    // constructor throws; the last one to go forgets the shared values.
    struct SLiveCount {
        SLiveCount();
        ~SLiveCount();
        SLiveCount(const SLiveCount&) = delete;
        SLiveCount& operator=(const SLiveCount&) = delete;
    };

    uint32_t FirstDelay() const;
    CGdEntityPositioned& PositionedOwner() const;
    void NotifyHostilesSighted();
    // The option is empty: no valid target, or neither spell nor attack.
    bool CurrentLacksTargetOrSpell();
    bool RateAttack(CGdEntity& entity, CGdCombatOption& option, CGtAttack attack, int32_t mayMove,
                    int32_t needSense, int32_t hostile, int32_t skipReach, bool& stop);
    void AdoptAllyHate(CGdEntity& ally, int32_t& inFight);
    bool TakeOption(CGdEntity& entity, CGdCombatOption& option, float rank, int32_t needSense);
    void ReadSaveGameRecord(CBaseStreamInput& in, uint8_t version);
    // BestCombat's living figure target counts the owner among its attackers (unless it is invisible).
    void RaiseAttackers();
    template <typename Slot>
    void Notify(Slot slot) {
        m_Listeners.Notify(
            [this, slot](CGdAspectCombatStateChangeListener& listener) { (listener.*slot)(this); });
    }

    static uint32_t s_LiveCount;
    static uint32_t s_TurnOffAll;

    SLiveCount m_LiveCount;
    std::map<uint32_t, uint32_t> m_Sensed;
    std::vector<SBlocked> m_Blocked;
    uint32_t m_StyleFlags = 0;
    CGdListenerList<CGdAspectCombatStateChangeListener> m_Listeners;
    int32_t m_Trigger = 0;
    int32_t m_TriggerActive = 0;
    uint32_t m_SwitchOffCount = 1;
    uint32_t m_AttributeFlags = 0;
    uint32_t m_StateFlags = STATE_IDLE;
    CGdCombatOption m_Current;
    CGdTarget m_UserTarget;
    int32_t m_UserForceAttack = 0;
    int32_t m_On = 0;
    CGdCombatOption m_BestCombat;
    int32_t m_BestTargetSet = 0;
    int32_t m_BestAttackSet = 0;
    int32_t m_ManualAttack = 0;
    SEvaluation m_Evaluation;
    int32_t m_CombatSuppressed = 0;
    int32_t m_ChangeJobChain = 0;
    uint32_t m_Steering = 0;
};

#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include <vector>

#include "GdDamageList.h"

class CGdAspect;
class CGdEntity;
class CGdTarget;
class CGtAttack;

// What the entity base and the id administration need of the classes above them: the spell entities; the
// figures and players; the spell records of the game database. Each is reached
// through Get(); Set(service) installs another answer (not owned), Set(nullptr) the default again.

// Spell entities (category 16, `CGdSpellBase`).
class IGdSpellEntities {
public:
    virtual ~IGdSpellEntities() = default;
    // `End`: ends the spell, which removes its link from the target (CGdEntity::RemoveSpellLink).
    virtual void End(CGdEntity& spell) = 0;
    // The spell's yes/no query that CGdEntity::HasActiveSpellLink asks.
    virtual bool IsActiveLink(const CGdEntity& spell) const = 0;
    // Bit 0 of the spell's flag word: the spell is finished and is deleted after the step.
    virtual bool IsFlaggedForDeletion(const CGdEntity& spell) const = 0;
    // The reactions of a spell to a hit taken by, a hit dealt by and a kill made by the entity it is linked
    // to (`attacker` may be null); nothing by default, as a spell without such a reaction does.
    virtual void OnLinkedEntityHit(CGdEntity& /*spell*/, CGdEntity* /*attacker*/, uint32_t /*flag*/,
                                   CGdDamageList& /*damage*/) {}
    virtual void OnLinkedEntityHitDealt(CGdEntity& /*spell*/, CGdEntity* /*target*/, uint32_t /*flag*/,
                                        CGdDamageList& /*damage*/) {}
    virtual void OnLinkedEntityKilled(CGdEntity& /*spell*/, CGdEntity* /*victim*/) {}
    // Whether the spell changes the attacks of the entity it is linked to, and the change itself, made in
    // place on the entity's effective attacks (CGdFigureAttackManager::Refresh). No change by default.
    virtual bool ChangesAttacks(const CGdEntity& /*spell*/) const { return false; }
    virtual void ChangeAttacks(CGdEntity& /*spell*/, std::vector<CGtAttack>& /*attacks*/) {}
    // The spell's pet query (it summoned or binds a pet); none by default.
    virtual bool IsPetSpell(const CGdEntity& /*spell*/) const { return false; }
    // The player a taking-over spell (types 168 and 319) counts its target for; 0 by default.
    virtual uint32_t GetSourcePlayer(const CGdEntity& /*spell*/) const { return 0; }
    // A frenzy spell's fight-speed bonus in per cent (`CGdSpellFrenzy::GetFightSpeedBonusPercent`); 0 by
    // default.
    virtual float GetFightSpeedBonusPercent(const CGdEntity& /*spell*/) const { return 0.0f; }
    // The amok, berserk, steadfast, peace and attack-this spells override the combat behaviour of the entity
    // they are linked to, and take it out of its player's control; none by default.
    virtual bool IsCombatOverride(const CGdEntity& /*spell*/) const { return false; }
    // The id of the entity that cast the spell; 0 (none) by default.
    virtual uint32_t GetSourceID(const CGdEntity& /*spell*/) const { return 0; }
    // The power the spell was cast with; 0 by default.
    virtual float GetPower(const CGdEntity& /*spell*/) const { return 0.0f; }
    // The mana-regeneration factor of a spell of type 389; neutral (1) by default.
    virtual float GetManaFactor(const CGdEntity& /*spell*/) const { return 1.0f; }
    // The target the spell was cast at; false (none) by default.
    virtual bool GetTarget(const CGdEntity& /*spell*/, CGdTarget& /*out*/) const { return false; }
    // The attack-this effect (type 95, `CGdSpellAttackThisEffect`): its `Type` (0 or 1 strong hate, 2 mild
    // hate, any other value an attack at once) and `OneShot` (the commanded target is dropped after that
    // attack). Type 0 and not one-shot by default.
    virtual int32_t GetAttackThisType(const CGdEntity& /*spell*/) const { return 0; }
    virtual bool IsAttackThisOneShot(const CGdEntity& /*spell*/) const { return false; }
    static IGdSpellEntities& Get();
    static void Set(IGdSpellEntities* service);
};
// The default: the spell entities answer for themselves (defined with the spell base, on the spells' floor);
// any other entity answers as a spell that does nothing.
IGdSpellEntities& GdSpellEntitiesOfBase();

// Figures and players as the id administration looks at them, answered by the figures and players
// themselves (GdEntityClasses.cpp, on the figures' floor).
class IGdEntityClasses {
public:
    virtual ~IGdEntityClasses() = default;
    // The figure's two link fields (its unit's number and kind); nothing when the entity is no figure.
    virtual std::optional<std::pair<uint32_t, uint32_t>> GetFigureLinks(const CGdEntity& figure) const = 0;
    // For a human player (not a computer player) the first byte of its RPG data, 0 without RPG data;
    // nothing for any other entity.
    virtual std::optional<uint8_t> GetHumanPlayerValue(const CGdEntity& player) const = 0;
    // A figure's task (1 worker, 2 hero, 3 avatar, 4 unit); 0 for any other entity.
    virtual uint32_t GetFigureTask(const CGdEntity& /*figure*/) const { return 0; }
    // The flag byte of the RTS unit record of a figure of unit category 2; 0 for any other entity.
    virtual uint8_t GetRTSUnitFlags(const CGdEntity& /*figure*/) const { return 0; }
    static IGdEntityClasses& Get();
    static void Set(IGdEntityClasses* service);
};

// `CResMain::SpellGet`, as far as the entity's spell links use it: the order value of a spell type's record.
// Answered by the game database (CResMain, created on first use) unless Set installed another answer.
class IGdResMain {
public:
    virtual ~IGdResMain() = default;
    virtual uint32_t SpellGetOrderValue(uint32_t spellType) const = 0;
    // The spell record's flags 1 (0x2: not while linked, a pet's assist flag; 0x4: shared recast group) and
    // a level-dependent parameter (CResSpell::GetParameterValue); 0 unless answered.
    virtual uint8_t SpellGetFlags(uint32_t /*spellId*/) const { return 0; }
    virtual float SpellGetParameterValue(uint32_t /*spellId*/, uint8_t /*kind*/, float /*power*/,
                                         uint16_t /*argument*/) const {
        return 0.0f;
    }
    // How a new spell meets one of its kind on the target (0 to 3); 0 unless answered.
    virtual uint32_t SpellGetStackingKind(uint32_t /*spellId*/) const { return 0; }
    static IGdResMain& Get();
    static void Set(IGdResMain* service);
};

// The spell classes built so far, registered with the spell factory when it is first used.
#include "GdFactoryRegistration.h"
#include "GdSpellACEffect.h"
#include "GdSpellAttackThisEffect.h"
#include "GdSpellBitingWrath.h"
#include "GdSpellBloodCurse.h"
#include "GdSpellBloodOfAncestors.h"
#include "GdSpellBreath.h"
#include "GdSpellCombatBuffs.h"
#include "GdSpellControl.h"
#include "GdSpellCountedDOT.h"
#include "GdSpellCounterShields.h"
#include "GdSpellCharm.h"
#include "GdSpellCountedDOT.h"
#include "GdSpellCreatePet.h"
#include "GdSpellDegenerationArea.h"
#include "GdSpellDegenerationEffect.h"
#include "GdSpellFactory.h"
#include "GdSpellFastWalk.h"
#include "GdSpellFireStorm.h"
#include "GdSpellFrailty.h"
#include "GdSpellFrenzy.h"
#include "GdSpellInvisible.h"
#include "GdSpellManaFrost.h"
#include "GdSpellMarkOfZirazod.h"
#include "GdSpellPeaceEffect.h"
#include "GdSpellPetDamageContingent.h"
#include "GdSpellReserve.h"
#include "GdSpellSalvoEffect.h"
#include "GdSpellSilenceEffect.h"
#include "GdSpellSteadfast.h"
#include "GdSpellSteppedDOT.h"
#include "GdSpellStrikeProcs.h"
#include "GdSpellSummon.h"
#include "GdSpellSummonEffects.h"
#include "GdSpellWillPower.h"
// Instant spells: area damage, single target, area support; peace, slow walk and area hypnosis.
#include "GdSpellAreaDamage.h"
#include "GdSpellAreaHypnotize.h"
#include "GdSpellAreaSupport.h"
#include "GdSpellPeace.h"
#include "GdSpellSingleTarget.h"
#include "GdSpellSlowWalk.h"
// Instant area, hero-summon, resurrection and corpse spells.
#include "GdSpellAwaken.h"
#include "GdSpellInstantArea.h"
#include "GdSpellSummonHero.h"

namespace {
// Fits a spell constructor to the factory's cast signature. The last argument is unnamed because
// these constructors have no place for it; a class that needs it registers its own lambda instead.
template <typename T>
CGdEntity* CreateCastSpell(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                           uint32_t spellId, uint32_t) {
    // Handed back as a raw pointer, so the caller has to take over the object.
    return new T(source, sourceTeam, power, target, spellId);
}
// The reading counterpart. The factory gives the id last while the constructors take it first. A
// constructor that finds a wrong version throws, and the exception passes through here to the
// caller.
template <typename T>
CGdEntity* CreateReadSpell(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links, uint32_t spellId) {
    return new T(spellId, in, mode, links);
}
// For spells that outlive their constructor and may therefore stand in a save game: such a class
// needs both the five-argument cast constructor and the four-argument stream constructor.
template <typename T>
void RegisterCastSpell(CGdSpellFactory& factory, const char* name) {
    factory.Register(name, &CreateCastSpell<T>, &CreateReadSpell<T>);
}
// Placed by other spells with arguments of their own; the factory only reads them back.
template <typename T>
void RegisterPlacedSpell(CGdSpellFactory& factory, const char* name) {
    // CreateCastSpell is not instantiated for T here, so T needs only the stream constructor.
    factory.Register(name, nullptr, &CreateReadSpell<T>);
}
// Cast only: they end inside their constructor and never reach a stream.
template <typename T>
void RegisterInstantSpell(CGdSpellFactory& factory, const char* name) {
    // The mirror case: T needs no stream constructor. A class that begins to schedule triggers and
    // live on has to move to RegisterCastSpell, or a saved one could not be read back.
    factory.Register(name, &CreateCastSpell<T>, nullptr);
}
}  // namespace

// Type and name stand side by side, and the compiler checks just the type: a wrong string still
// compiles, so rename both together. The choice of helper states how a class comes to life: cast
// and read back, read back only, or cast only.
void GdRegisterSpellClasses(CGdSpellFactory& factory) {
    RegisterPlacedSpell<CGdSpellACEffect>(factory, "CGdSpellACEffect");
    RegisterPlacedSpell<CGdSpellSilenceEffect>(factory, "CGdSpellSilenceEffect");
    // A cast registration would compile here and go wrong: the fifth argument of this constructor
    // is the end step, also a uint32_t, so the spell id would be taken for a step. CGdSpellPeace
    // creates the effect directly.
    RegisterPlacedSpell<CGdSpellPeaceEffect>(factory, "CGdSpellPeaceEffect");
    RegisterPlacedSpell<CGdSpellAttackThisEffect>(factory, "CGdSpellAttackThisEffect");
    RegisterCastSpell<CGdSpellWillPower>(factory, "CGdSpellWillPower");
    RegisterCastSpell<CGdSpellFastWalk>(factory, "CGdSpellFastWalk");
    RegisterCastSpell<CGdSpellInvisible>(factory, "CGdSpellInvisible");
    // Ticks over time, so it needs the reader, which restores the tick count and works out the
    // share anew.
    RegisterCastSpell<CGdSpellReserve>(factory, "CGdSpellReserve");
    RegisterCastSpell<CGdSpellSteadfast>(factory, "CGdSpellSteadfast");
    RegisterCastSpell<CGdSpellFireBallDOT>(factory, "CGdSpellFireBallDOT");
    RegisterCastSpell<CGdSpellFireStormDOT>(factory, "CGdSpellFireStormDOT");
    RegisterCastSpell<CGdSpellHallow>(factory, "CGdSpellHallow");
    RegisterCastSpell<CGdSpellFreeze>(factory, "CGdSpellFreeze");
    RegisterCastSpell<CGdSpellIceCometDOT>(factory, "CGdSpellIceCometDOT");
    RegisterCastSpell<CGdSpellElementalProjectileDOT>(factory, "CGdSpellElementalProjectileDOT");
    RegisterCastSpell<CGdSpellAcidBreath>(factory, "CGdSpellAcidBreath");
    RegisterCastSpell<CGdSpellFireBreath>(factory, "CGdSpellFireBreath");
    RegisterCastSpell<CGdSpellIceBreath>(factory, "CGdSpellIceBreath");
    RegisterCastSpell<CGdSpellAcidBreathDOT>(factory, "CGdSpellAcidBreathDOT");
    RegisterCastSpell<CGdSpellFireBreathDOT>(factory, "CGdSpellFireBreathDOT");
    RegisterCastSpell<CGdSpellIceBreathDOT>(factory, "CGdSpellIceBreathDOT");
    RegisterCastSpell<CGdSpellFireStorm>(factory, "CGdSpellFireStorm");
    // Cast only, while CGdSpellDegenerationEffect on the next line is also read back; the same
    // split holds for the two mana freeze classes below.
    RegisterInstantSpell<CGdSpellDegenerationArea>(factory, "CGdSpellDegenerationArea");
    RegisterCastSpell<CGdSpellDegenerationEffect>(factory, "CGdSpellDegenerationEffect");
    RegisterInstantSpell<CGdSpellManaFreezeArea>(factory, "CGdSpellManaFreezeArea");
    RegisterCastSpell<CGdSpellManaFreezeEffect>(factory, "CGdSpellManaFreezeEffect");
    RegisterCastSpell<CGdSpellManaFrost>(factory, "CGdSpellManaFrost");
    RegisterCastSpell<CGdSpellFrenzy>(factory, "CGdSpellFrenzy");
    RegisterCastSpell<CGdSpellBitingWrath>(factory, "CGdSpellBitingWrath");
    RegisterCastSpell<CGdSpellFrailty>(factory, "CGdSpellFrailty");
    // Both constructors take their arguments in the order the two creators pass them: the id last
    // for a cast, first for a read.
    RegisterCastSpell<CGdSpellMarkOfZirazod>(factory, "CGdSpellMarkOfZirazod");
    RegisterCastSpell<CGdSpellBloodCurse>(factory, "CGdSpellBloodCurse");
    RegisterCastSpell<CGdSpellBloodOfAncestors>(factory, "CGdSpellBloodOfAncestors");
    // Lives on between hits with a falling allowance, which the reader brings back from the save
    // record.
    RegisterCastSpell<CGdSpellPetDamageContingent>(factory, "CGdSpellPetDamageContingent");
    // Made by the salvo casts (CreateOfClass) with their own id, read back under 139 and 299.
    RegisterCastSpell<CGdSpellSalvoEffect>(factory, "CGdSpellSalvoEffect");
    // Control spells, combat buffs, strike procs and counter shields.
    RegisterCastSpell<CGdSpellAmok>(factory, "CGdSpellAmok");
    RegisterCastSpell<CGdSpellBloodFreeze>(factory, "CGdSpellBloodFreeze");
    // Also read back for the area hypnosis ids.
    RegisterCastSpell<CGdSpellHypnotize>(factory, "CGdSpellHypnotize");
    // Read back only, unlike CGdSpellStun further down, which is a class of its own with a cast
    // creator as well.
    RegisterPlacedSpell<CGdSpellStunEffect>(factory, "CGdSpellStunEffect");
    RegisterPlacedSpell<CGdSpellEvadeEffect>(factory, "CGdSpellEvadeEffect");
    RegisterCastSpell<CGdSpellEndure>(factory, "CGdSpellEndure");
    RegisterCastSpell<CGdSpellDeathblows>(factory, "CGdSpellDeathblows");
    RegisterCastSpell<CGdSpellCombatShooting>(factory, "CGdSpellCombatShooting");
    RegisterCastSpell<CGdSpellTrueshot>(factory, "CGdSpellTrueshot");
    RegisterCastSpell<CGdSpellRage>(factory, "CGdSpellRage");
    RegisterCastSpell<CGdSpellBerserk>(factory, "CGdSpellBerserk");
    RegisterCastSpell<CGdSpellEdgedArmor>(factory, "CGdSpellEdgedArmor");
    RegisterCastSpell<CGdSpellRedCloud>(factory, "CGdSpellRedCloud");
    RegisterCastSpell<CGdSpellRapidFire>(factory, "CGdSpellRapidFire");
    RegisterCastSpell<CGdSpellDodge>(factory, "CGdSpellDodge");
    RegisterCastSpell<CGdSpellPenetrate>(factory, "CGdSpellPenetrate");
    RegisterCastSpell<CGdSpellStun>(factory, "CGdSpellStun");
    RegisterCastSpell<CGdSpellBleed>(factory, "CGdSpellBleed");
    RegisterCastSpell<CGdSpellThunderstrike>(factory, "CGdSpellThunderstrike");
    RegisterCastSpell<CGdSpellPoisonSting>(factory, "CGdSpellPoisonSting");
    RegisterCastSpell<CGdSpellScythe>(factory, "CGdSpellScythe");
    RegisterCastSpell<CGdSpellShadowAttack>(factory, "CGdSpellShadowAttack");
    RegisterCastSpell<CGdSpellPoisonStingDOT>(factory, "CGdSpellPoisonStingDOT");
    // Read back only, like the next line; CGdSpellBleed above has both creators, and
    // CGdSpellRavage below is cast only.
    RegisterPlacedSpell<CGdSpellBleedEffect>(factory, "CGdSpellBleedEffect");
    RegisterPlacedSpell<CGdSpellRavageEffect>(factory, "CGdSpellRavageEffect");
    RegisterCastSpell<CGdSpellVoodoo>(factory, "CGdSpellVoodoo");
    RegisterCastSpell<CGdSpellElementalShield>(factory, "CGdSpellElementalShield");
    RegisterCastSpell<CGdSpellRiposte>(factory, "CGdSpellRiposte");
    RegisterCastSpell<CGdSpellHolyRevenge>(factory, "CGdSpellHolyRevenge");
    RegisterCastSpell<CGdSpellChannelDamage>(factory, "CGdSpellChannelDamage");
    RegisterCastSpell<CGdSpellCharm>(factory, "CGdSpellCharm");
    RegisterCastSpell<CGdSpellGrandMasterCharm>(factory, "CGdSpellGrandMasterCharm");
    RegisterCastSpell<CGdSpellCreatePet>(factory, "CGdSpellCreatePet");
    RegisterPlacedSpell<CGdSpellLimitUnitCountEffect>(factory, "CGdSpellLimitUnitCountEffect");
    RegisterPlacedSpell<CGdSpellLimitLifetimeEffect>(factory, "CGdSpellLimitLifetimeEffect");
    // Differs from the two effects above in having a cast creator, so its constructor has to
    // accept the five arguments CreateCastSpell passes.
    RegisterCastSpell<CGdSpellDieTooEffect>(factory, "CGdSpellDieTooEffect");
    RegisterInstantSpell<CGdSpellDemonicAssistance>(factory, "CGdSpellDemonicAssistance");
    RegisterInstantSpell<CGdSpellRaiseDead>(factory, "CGdSpellRaiseDead");
    RegisterInstantSpell<CGdSpellResurrect>(factory, "CGdSpellResurrect");
    // Instant spells: area damage, single target, area support; peace, slow walk and area hypnosis.
    RegisterInstantSpell<CGdSpellDivineBolt>(factory, "CGdSpellDivineBolt");
    RegisterInstantSpell<CGdSpellAreaPain>(factory, "CGdSpellAreaPain");
    RegisterInstantSpell<CGdSpellAreaLifeTap>(factory, "CGdSpellAreaLifeTap");
    RegisterInstantSpell<CGdSpellExtinct>(factory, "CGdSpellExtinct");
    RegisterInstantSpell<CGdSpellThunderFlash>(factory, "CGdSpellThunderFlash");
    RegisterInstantSpell<CGdSpellLifeTap>(factory, "CGdSpellLifeTap");
    RegisterInstantSpell<CGdSpellLifeTapPetLeech>(factory, "CGdSpellLifeTapPetLeech");
    RegisterInstantSpell<CGdSpellManaTap>(factory, "CGdSpellManaTap");
    factory.Register(
        "CGdSpellMeditate",
        [](uint32_t source, uint8_t team, float power, const CGdTarget& target, uint32_t, uint32_t) -> CGdEntity* {
            // This constructor is called with four arguments, which CreateCastSpell cannot do. The
            // declared return type makes the lambda yield a CGdEntity pointer like the template
            // creators, rather than a pointer to the spell class.
            return new CGdSpellMeditate(source, team, power, target);
        },
        nullptr);
    RegisterInstantSpell<CGdSpellHeal>(factory, "CGdSpellHeal");
    RegisterInstantSpell<CGdSpellSelfHeal>(factory, "CGdSpellSelfHeal");
    RegisterInstantSpell<CGdSpellShock>(factory, "CGdSpellShock");
    // The factory passes the hit kind of the spell id.
    factory.Register(
        "CGdSpellSimpleDamage",
        [](uint32_t source, uint8_t team, float power, const CGdTarget& target, uint32_t spellId,
           uint32_t hitKind) -> CGdEntity* {
            // Uses the sixth argument that CreateCastSpell drops, which is why the template does
            // not serve here. The null after the lambda leaves the class without a reader, as
            // RegisterInstantSpell does.
            return new CGdSpellSimpleDamage(source, team, power, target, spellId, hitKind);
        },
        nullptr);
    RegisterInstantSpell<CGdSpellDeath>(factory, "CGdSpellDeath");
    factory.Register(
        "CGdSpellFakeDemonElfSuck",
        [](uint32_t source, uint8_t team, float power, const CGdTarget& target, uint32_t, uint32_t) -> CGdEntity* {
            // Leaves out both the spell id and the hit kind, in the same way as CGdSpellMeditate.
            return new CGdSpellFakeDemonElfSuck(source, team, power, target);
        },
        nullptr);
    RegisterInstantSpell<CGdSpellWarCry>(factory, "CGdSpellWarCry");
    // Has a reader although CGdSpellWarCry above does not, so this class needs the stream
    // constructor.
    RegisterCastSpell<CGdSpellWarCryEffect>(factory, "CGdSpellWarCryEffect");
    RegisterInstantSpell<CGdSpellAreaHeal>(factory, "CGdSpellAreaHeal");
    RegisterInstantSpell<CGdSpellBenefaction>(factory, "CGdSpellBenefaction");
    // Cast only; CGdSpellEvadeEffect, registered further up without a cast creator, is the one
    // that can come from a stream.
    RegisterInstantSpell<CGdSpellEvade>(factory, "CGdSpellEvade");
    // Not an instant spell despite its neighbours: after the constructor it stays until its end
    // step and checks again on triggers, so a save can catch it midway and it needs the reader.
    RegisterCastSpell<CGdSpellPeace>(factory, "CGdSpellPeace");
    // Also registered with both creators, so it needs a stream constructor as well.
    RegisterCastSpell<CGdSpellSlowWalk>(factory, "CGdSpellSlowWalk");
    RegisterInstantSpell<CGdSpellAreaHypnotize>(factory, "CGdSpellAreaHypnotize");
    // Instant area, hero-summon, resurrection and corpse spells.
    RegisterInstantSpell<CGdSpellAreaDecay>(factory, "CGdSpellAreaDecay");
    RegisterInstantSpell<CGdSpellAreaShield>(factory, "CGdSpellAreaShield");
    RegisterInstantSpell<CGdSpellAreaShock>(factory, "CGdSpellAreaShock");
    RegisterInstantSpell<CGdSpellShakingEarth>(factory, "CGdSpellShakingEarth");
    // Cast only, the reverse of CGdSpellSilenceEffect at the top of this function, which has just
    // a reader.
    RegisterInstantSpell<CGdSpellSilence>(factory, "CGdSpellSilence");
    RegisterInstantSpell<CGdSpellRavage>(factory, "CGdSpellRavage");
    // Separate from CGdSpellWillPower above, which has a reader; using that line's helper here
    // would demand a stream constructor of this class.
    RegisterInstantSpell<CGdSpellWillPowerArea>(factory, "CGdSpellWillPowerArea");
    RegisterInstantSpell<CGdSpellTaunt>(factory, "CGdSpellTaunt");
    RegisterInstantSpell<CGdSpellSimpleStun>(factory, "CGdSpellSimpleStun");
    RegisterInstantSpell<CGdSpellTeleport>(factory, "CGdSpellTeleport");
    RegisterInstantSpell<CGdSpellSummonHero>(factory, "CGdSpellSummonHero");
    RegisterInstantSpell<CGdSpellResurrectionParty>(factory, "CGdSpellResurrectionParty");
    RegisterInstantSpell<CGdSpellAwaken>(factory, "CGdSpellAwaken");
    RegisterInstantSpell<CGdSpellSoulExchange>(factory, "CGdSpellSoulExchange");
    // The one class of this last group with a reader; the others in it are cast only.
    RegisterCastSpell<CGdSpellSoulExchangeDOT>(factory, "CGdSpellSoulExchangeDOT");
}

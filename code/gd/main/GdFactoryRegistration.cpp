// The entity and aspect classes of this library, registered with their factories when a factory is first
// used. A class built later adds its line here (classes of libraries built on this one register at that
// library's start-up instead).
#include "GdFactoryRegistration.h"

#include "GdAbilityDeathSummoning.h"
#include "GdAbilityFactory.h"
#include "GdAbilityRegistration.h"
#include "GdAbilityShadowCreature.h"
#include "GdAspectAttackable.h"
#include "GdAspectAttributes.h"
#include "GdAspectBuildingBuild.h"
#include "GdAspectBuildingUpgrade.h"
#include "GdAspectClanMember.h"
#include "GdAspectCombat.h"
#include "GdAspectDialog.h"
#include "GdAspectFactory.h"
#include "GdAspectFollower.h"
#include "GdAspectHate.h"
#include "GdAspectHeroFigure.h"
#include "GdAspectInitialWorkerSpawn.h"
#include "GdAspectLever.h"
#include "GdAspectLoot.h"
#include "GdAspectMerchant.h"
#include "GdAspectNPCTag.h"
#include "GdAspectPet.h"
#include "GdAspectPlayerKit.h"
#include "GdAspectPortal.h"
#include "GdAspectRallyPoint.h"
#include "GdAspectRoam.h"
#include "GdAspectSpellMemory.h"
#include "GdAspectUnitProductionRTS.h"
#include "GdAspectUnitUpgrade.h"
#include "GdBuilding.h"
#include "GdBuildingFootprint.h"
#include "GdEntityArea.h"
#include "GdEntityFactory.h"
#include "GdEntityImpostor.h"
#include "GdEntitySoundZones.h"
#include "GdEntityZone.h"
#include "GdFigure.h"
#include "GdObject.h"
#include "GdObjectResource.h"
#include "GdPlayer.h"
#include "GdPlayerKit.h"
#include "GdPortalPoint.h"
#include "GdScriptGroup.h"
#include "GdWater.h"
#include "GdWorld.h"

namespace {
// One function is stamped out per class, all with the same signature, so the factory can hold them
// as plain function pointers. The category number is ignored because the template argument has
// already fixed the class. A class used here must derive from CGdEntity and have a constructor
// taking the stream, the mode and the links.
template <typename T>
CGdEntity* CreateEntity(uint32_t, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links) {
    // The caller receives a raw pointer and with it the object. If the constructor throws, the
    // language frees the memory and nothing is returned.
    return new T(in, mode, links);
}

// Same scheme for aspects, with the owner as an extra first argument: the entity has to exist
// before its aspects are read. The new aspect is only returned here, not attached to the owner.
template <typename T>
CGdAspect* CreateAspect(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links) {
    return new T(owner, in, mode, links);
}
// Makes a fresh ability from the owner alone, with no saved data. The unnamed number is not passed
// on, so the new object cannot learn it from here.
template <typename T>
CGdAbilityBase* CreateAbility(CGdEntity& owner, uint32_t) {
    return new T(owner);
}

// The counterpart for a saved ability, which reads its state from the stream. The ignored number
// sits between the mode and the links, and that order must stay as it is for the function to fit
// the factory's pointer type.
template <typename T>
CGdAbilityBase* CreateAbilityFromStream(CGdEntity& owner, CBaseStreamInput& in, int mode, uint32_t,
                                        CGdListenerLoadSaveLoad* links) {
    return new T(owner, in, mode, links);
}
// A loaded building stands without grass; its ground is levelled once every building is read.
void ApplyFootprint(CGdEntity& entity) {
    // An entity that is not a building is left alone, since the cast then gives null.
    if (auto* building = dynamic_cast<CGdBuilding*>(&entity))
        CGdBuildingFootprint::ClearGrassUnderBuilding(*building);
}
}  // namespace

// Pairs each category with the class that reads its record. All the creators have the same type,
// so a category paired with the wrong class still compiles, and the record would then be read by
// the wrong constructor.
void GdRegisterEntityClasses(CGdEntityFactory& factory) {
    factory.Register(CGdEntity::CATEGORY_FIGURE, &CreateEntity<CGdFigure>);
    // The one entry here with a third argument: a function that works on the entity object itself
    // instead of on the stream.
    factory.Register(CGdEntity::CATEGORY_BUILDING, &CreateEntity<CGdBuilding>, &ApplyFootprint);
    factory.Register(CGdEntity::CATEGORY_SCRIPT_GROUP, &CreateEntity<CGdScriptGroup>);
    factory.Register(CGdEntity::CATEGORY_IMPOSTOR, &CreateEntity<CGdEntityImpostor>);
    factory.Register(CGdEntity::CATEGORY_PLAYER, &CreateEntity<CGdPlayer>);
    factory.Register(CGdEntity::CATEGORY_WORLD, &CreateEntity<CGdWorld>);
    factory.Register(CGdEntity::CATEGORY_PLAYER_KIT, &CreateEntity<CGdPlayerKit>);
    factory.Register(CGdEntity::CATEGORY_WATER, &CreateEntity<CGdWater>);
    factory.Register(CGdEntity::CATEGORY_ATMO_ZONE, &CreateEntity<CGdEntityAtmoZone>);
    factory.Register(CGdEntity::CATEGORY_MUSIC_ZONE, &CreateEntity<CGdEntityMusicZone>);
    // Areas and zones have a category for each class, so the category alone decides which
    // constructor runs.
    factory.Register(CGdEntity::CATEGORY_DEFENSE_AREA, &CreateEntity<CGdEntityAreaDefense>);
    factory.Register(CGdEntity::CATEGORY_NO_BUILD_AREA, &CreateEntity<CGdEntityAreaNoBuild>);
    factory.Register(CGdEntity::CATEGORY_SCRIPT_ZONE, &CreateEntity<CGdEntityScriptZone>);
    factory.Register(CGdEntity::CATEGORY_OBJECT, &CreateEntity<CGdObject>);
    factory.Register(CGdEntity::CATEGORY_RESOURCE_OBJECT, &CreateEntity<CGdObjectResource>);
    factory.Register(CGdEntity::CATEGORY_PORTAL_POINT, &CreateEntity<CGdPortalPoint>);
}

// The same pairing for aspects, keyed by the aspect's type constant. A new aspect needs its header
// included above and a constructor taking owner, stream, mode and links, or the template does not
// compile.
void GdRegisterAspectClasses(CGdAspectFactory& factory) {
    factory.Register(CGdAspect::TYPE_NPC_TAG, &CreateAspect<CGdAspectNPCTag>);
    factory.Register(CGdAspect::TYPE_PLAYER_KIT, &CreateAspect<CGdAspectPlayerKit>);
    factory.Register(CGdAspect::TYPE_ATTACKABLE, &CreateAspect<CGdAspectAttackable>);
    factory.Register(CGdAspect::TYPE_COMBAT, &CreateAspect<CGdAspectCombat>);
    factory.Register(CGdAspect::TYPE_HATE, &CreateAspect<CGdAspectHate>);
    factory.Register(CGdAspect::TYPE_HEALTH, &CreateAspect<CGdAspectHealth>);
    factory.Register(CGdAspect::TYPE_MANA, &CreateAspect<CGdAspectMana>);
    factory.Register(CGdAspect::TYPE_ARMOR_CLASS, &CreateAspect<CGdAspectArmorClass>);
    factory.Register(CGdAspect::TYPE_SPELL_MEMORY, &CreateAspect<CGdAspectSpellMemory>);
    factory.Register(CGdAspect::TYPE_HERO_FIGURE, &CreateAspect<CGdAspectHeroFigure>);
    factory.Register(CGdAspect::TYPE_LEVER, &CreateAspect<CGdAspectLever>);
    factory.Register(CGdAspect::TYPE_PORTAL, &CreateAspect<CGdAspectPortal>);
    factory.Register(CGdAspect::TYPE_TRAVEL_STONE, &CreateAspect<CGdAspectTravelStone>);
    factory.Register(CGdAspect::TYPE_LOOT, &CreateAspect<CGdAspectLoot>);
    factory.Register(CGdAspect::TYPE_CLAN_MEMBER, &CreateAspect<CGdAspectClanMember>);
    factory.Register(CGdAspect::TYPE_DIALOG, &CreateAspect<CGdAspectDialog>);
    factory.Register(CGdAspect::TYPE_MERCHANT, &CreateAspect<CGdAspectMerchant>);
    factory.Register(CGdAspect::TYPE_ROAM, &CreateAspect<CGdAspectRoam>);
    factory.Register(CGdAspect::TYPE_INITIAL_WORKER_SPAWN, &CreateAspect<CGdAspectInitialWorkerSpawn>);
    factory.Register(CGdAspect::TYPE_BUILDING_BUILD, &CreateAspect<CGdAspectBuildingBuild>);
    factory.Register(CGdAspect::TYPE_UNIT_PRODUCTION_RTS, &CreateAspect<CGdAspectUnitProductionRTS>);
    factory.Register(CGdAspect::TYPE_BUILDING_UPGRADE, &CreateAspect<CGdAspectBuildingUpgrade>);
    factory.Register(CGdAspect::TYPE_RALLY_POINT, &CreateAspect<CGdAspectRallyPoint>);
    factory.Register(CGdAspect::TYPE_UNIT_UPGRADE, &CreateAspect<CGdAspectUnitUpgrade>);
    factory.Register(CGdAspect::TYPE_FOLLOWER, &CreateAspect<CGdAspectFollower>);
    factory.Register(CGdAspect::TYPE_PET, &CreateAspect<CGdAspectPet>);
}

// Abilities are keyed by a class name instead of a number. The three calls below all add to the
// factory passed in.
void GdRegisterAbilityClasses(CGdAbilityFactory& factory) {
    // Two creators go in together, one for a new ability and one for a saved one. Nothing ties the
    // text to the template argument: after renaming the class, the old key would still compile.
    factory.Register("CGdAbilityShadowCreature", &CreateAbility<CGdAbilityShadowCreature>,
                     &CreateAbilityFromStream<CGdAbilityShadowCreature>);
    // This class brings its own registration function, so its key and creators are not chosen
    // here.
    CGdAbilityDeathSummoning::Register(factory);
    GdRegisterAbilityFamily(factory);
}

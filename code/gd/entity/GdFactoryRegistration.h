#pragma once

class CGdAbilityFactory;
class CGdAspectFactory;
class CGdEntityFactory;
class CGdSpellFactory;
class IGdProjectileFactory;

// Registers this library's entity, aspect and ability classes; each factory runs its function once, when
// it is first used. Defined on the top floor (main/GdFactoryRegistration.cpp), above every class it names.
void GdRegisterEntityClasses(CGdEntityFactory& factory);
void GdRegisterAspectClasses(CGdAspectFactory& factory);
void GdRegisterAbilityClasses(CGdAbilityFactory& factory);
// The spell classes, registered by the spells' floor (spells/GdSpellRegistration.cpp).
void GdRegisterSpellClasses(CGdSpellFactory& factory);
// The spells that launch projectiles, and the projectile classes' factory (projectiles/).
void GdRegisterProjectileSpellClasses(CGdSpellFactory& factory);
IGdProjectileFactory& GdProjectileFactoryOfClasses();

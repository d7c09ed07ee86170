#pragma once

class CGdAbilityFactory;
class CGdAspectFactory;
class CGdEntityFactory;

// Registers this library's entity, aspect and ability classes; each factory runs its function once, when
// it is first used.
void GdRegisterEntityClasses(CGdEntityFactory& factory);
void GdRegisterAspectClasses(CGdAspectFactory& factory);
void GdRegisterAbilityClasses(CGdAbilityFactory& factory);

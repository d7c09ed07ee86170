#pragma once

class CGdAspectFactory;
class CGdEntityFactory;

// Registers this library's entity classes and aspect classes; each factory runs its function once, when
// it is first used.
void GdRegisterEntityClasses(CGdEntityFactory& factory);
void GdRegisterAspectClasses(CGdAspectFactory& factory);

// The spells whose only effect is a projectile, registered with the spell factory beside the spells' floor's
// classes. They end inside their constructor and never reach a stream.
#include "GdFactoryRegistration.h"
#include "GdSpellFactory.h"
#include "GdSpellFireBall.h"
#include "GdSpellIceComet.h"
#include "GdSpellProjectile.h"
#include "GdSpellUncoverShadow.h"

namespace {
CGdEntity* CreateProjectileSpell(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                 uint32_t spellId, uint32_t kind) {
    return new CGdSpellProjectile(source, sourceTeam, power, target, spellId, kind);
}
template <typename T>
CGdEntity* CreateLaunchingSpell(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                uint32_t spellId, uint32_t) {
    return new T(source, sourceTeam, power, target, spellId);
}
}  // namespace

void GdRegisterProjectileSpellClasses(CGdSpellFactory& factory) {
    factory.Register("CGdSpellProjectile", &CreateProjectileSpell, nullptr);
    factory.Register("CGdSpellFireBall", &CreateLaunchingSpell<CGdSpellFireBall>, nullptr);
    factory.Register("CGdSpellIceComet", &CreateLaunchingSpell<CGdSpellIceComet>, nullptr);
    factory.Register("CGdSpellUncoverShadow", &CreateLaunchingSpell<CGdSpellUncoverShadow>, nullptr);
}

/*
 * Turns a saved kind number and a stream into a projectile registered with the id administration.
 * The kind selects a class, whose loading constructor reads the record; only then is the id known
 * and can be checked against the registered entities.
 */
#include "GdProjectileFactory.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "GdFactoryRegistration.h"
#include "GdIdAdministration.h"
#include "GdProjectileArrow.h"
#include "GdProjectileEffects.h"
#include "GdProjectileFireBall.h"
#include "GdProjectileRockBullet.h"

CGdProjectileFactory& CGdProjectileFactory::GetInstance() {
    // Built on the first call, so it does not depend on the order in which static objects of
    // different files are set up.
    static CGdProjectileFactory factory;
    return factory;
}

CGdEntity* CGdProjectileFactory::CreateFromStream(uint32_t kind, CBaseStreamInput& in, int mode,
                                                  CGdListenerLoadSaveLoad* links) {
    // Holds the projectile until registration, so the throw for a taken id also destroys it.
    std::unique_ptr<CGdProjectileBase> projectile;
    switch (kind) {
        case CGdProjectileArrow::kKind:
            projectile = std::make_unique<CGdProjectileArrow>(in, mode, links);
            break;
        // One class serves two kinds here, so the constructor needs the number as well.
        case 3:
        case 4:
            projectile = std::make_unique<CGdProjectileFireBall>(kind, in, mode, links);
            break;
        case 5:
        case 6:
            projectile = std::make_unique<CGdProjectileRockBullet>(kind, in, mode, links);
            break;
        case CGdProjectileElemental::kKind:
            projectile = std::make_unique<CGdProjectileElemental>(in, mode, links);
            break;
        case CGdProjectileIceComet::kKind:
            projectile = std::make_unique<CGdProjectileIceComet>(in, mode, links);
            break;
        case CGdProjectileUncoverShadow::kKind:
            projectile = std::make_unique<CGdProjectileUncoverShadow>(in, mode, links);
            break;
        case CGdProjectileTowerArrow::kKind:
            projectile = std::make_unique<CGdProjectileTowerArrow>(in, mode, links);
            break;
        default:
            // Leaves before anything is read, so the stream still stands where the caller left it.
            return nullptr;
    }
    CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    // Taking the place of a registered entity would leave that one owned by nobody.
    if (administration.GetEntity(projectile->GetID())) {
        throw std::runtime_error("CGdProjectileFactory::CreateFromStream: the id is taken by another entity (ID: " +
                                 std::to_string(projectile->GetID()) + ")\n");
    }
    // The pointer must be released, or the registered projectile would be deleted on return.
    CGdProjectileBase* added = projectile.release();
    administration.AddEntity(added);
    return added;
}

IGdProjectileFactory& GdProjectileFactoryOfClasses() {
    return CGdProjectileFactory::GetInstance();
}

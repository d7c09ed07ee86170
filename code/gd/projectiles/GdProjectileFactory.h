#pragma once

#include <cstdint>

#include "GdFactoryServices.h"

// Rebuilds saved projectiles by kind (1 and 3 to 10) and registers them with the id administration; any
// other kind gives null. The entity factory reaches it through IGdProjectileFactory, whose default it is.
class CGdProjectileFactory : public IGdProjectileFactory {
public:
    static CGdProjectileFactory& GetInstance();

    // A constructor that throws leaves nothing behind. A record whose id is taken throws std::runtime_error
    // "CGdProjectileFactory::CreateFromStream: the id is taken by another entity (ID: n)\n".
    CGdEntity* CreateFromStream(uint32_t kind, CBaseStreamInput& in, int mode,
                                CGdListenerLoadSaveLoad* links) override;
};

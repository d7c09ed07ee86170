/*
 * Keeps the one process-wide pointer through which clans reach the code that makes their chiefs,
 * and falls back to a built-in factory while none is installed.
 */
#include "AiChiefService.h"

#include <stdexcept>

namespace {
class CAiNoChiefFactory : public IAiChiefFactory {
public:
    std::unique_ptr<IAiChief> Create(int32_t, const CGdEntityRef&) override { return nullptr; }
    std::unique_ptr<IAiChief> Load(int32_t, const CGdEntityRef&, CBaseStreamInput&, int,
                                   CGdListenerLoadSaveLoad*) override {
        throw std::runtime_error("CAiClan::CAiClan: savegame: chief records cannot be read yet");
    }
};

// The pointer lives inside the function, so it is ready even if called during static
// initialisation.
IAiChiefFactory*& AiChiefFactoryService() {
    static IAiChiefFactory* service = nullptr;
    return service;
}
}  // namespace

IAiChiefFactory& IAiChiefFactory::Get() {
    static CAiNoChiefFactory none;
    IAiChiefFactory* service = AiChiefFactoryService();
    return service ? *service : none;
}

void IAiChiefFactory::Set(IAiChiefFactory* factory) {
    AiChiefFactoryService() = factory;
}

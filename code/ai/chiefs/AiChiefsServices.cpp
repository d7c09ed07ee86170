/*
 * Connects the clans with the chief classes at start-up. AiChiefsInstallServices sets up the
 * groups' services, hands out a small adapter that forwards to CAiChiefFactory, and fills the
 * factory's table with a create and a load function for each of its five variants. From then on a
 * clan's request runs through the adapter to the factory, which chooses the variant and calls the
 * matching function from here.
 */
#include "AiChiefsServices.h"

#include "AiChiefFactory.h"
#include "AiConstruction.h"
#include "AiGroupsServices.h"
#include "AiMilitary.h"
#include "AiMilitaryClockwork.h"
#include "AiMilitaryCoop.h"
#include "AiMilitaryPvP.h"
#include "GdEntityRef.h"

namespace {
// The clans' way to the chief factory.
class CAiChiefFactoryService : public IAiChiefFactory {
public:
    std::unique_ptr<IAiChief> Create(int32_t kind, const CGdEntityRef& clan) override {
        // The factory is fetched on each call and not kept, as it may be destroyed with the AI
        // data store and made anew.
        return CAiChiefFactory::Instance().Create(kind, clan);
    }
    std::unique_ptr<IAiChief> Load(int32_t kind, const CGdEntityRef& clan, CBaseStreamInput& in, int mode,
                                   CGdListenerLoadSaveLoad* links) override {
        return CAiChiefFactory::Instance().Load(kind, clan, in, mode, links);
    }
};

// CAiMilitary takes its category as an argument, so it cannot use the templates below, whose
// classes are made from the clan alone.
std::unique_ptr<CAiChiefBase> CreateAiMilitary(const CGdEntityRef& clan) {
    return std::make_unique<CAiMilitary>(clan, CAiChiefBase::CHIEF_MILITARY);
}

std::unique_ptr<CAiChiefBase> LoadAiMilitary(const CGdEntityRef& clan, CBaseStreamInput& in, int mode,
                                             CGdListenerLoadSaveLoad* links) {
    return std::make_unique<CAiMilitary>(clan, CAiChiefBase::CHIEF_MILITARY, in, mode, links);
}
// Each use yields a plain function of the type FCreate, so its address can go into the table.
template <class TChief>
std::unique_ptr<CAiChiefBase> CreateAiMilitaryVariant(const CGdEntityRef& clan) {
    return std::make_unique<TChief>(clan);
}

template <class TChief>
std::unique_ptr<CAiChiefBase> LoadAiMilitaryVariant(const CGdEntityRef& clan, CBaseStreamInput& in, int mode,
                                                    CGdListenerLoadSaveLoad* links) {
    return std::make_unique<TChief>(clan, in, mode, links);
}

std::unique_ptr<CAiChiefBase> CreateAiConstruction(const CGdEntityRef& clan) {
    return std::make_unique<CAiConstruction>(clan);
}

std::unique_ptr<CAiChiefBase> LoadAiConstruction(const CGdEntityRef& clan, CBaseStreamInput& in, int mode,
                                                 CGdListenerLoadSaveLoad* links) {
    return std::make_unique<CAiConstruction>(clan, in, mode, links);
}
}  // namespace

void AiChiefsInstallServices() {
    AiGroupsInstallServices();
    // Static, because the pointer given to Set has to stay valid after this function returns.
    static CAiChiefFactoryService service;
    IAiChiefFactory::Set(&service);
    CAiChiefFactory::Register(CAiChiefFactory::VARIANT_MILITARY, &CreateAiMilitary, &LoadAiMilitary);
    CAiChiefFactory::Register(CAiChiefFactory::VARIANT_CONSTRUCTION, &CreateAiConstruction, &LoadAiConstruction);
    CAiChiefFactory::Register(CAiChiefFactory::VARIANT_COOP, &CreateAiMilitaryVariant<CAiMilitaryCoop>,
                              &LoadAiMilitaryVariant<CAiMilitaryCoop>);
    CAiChiefFactory::Register(CAiChiefFactory::VARIANT_PVP, &CreateAiMilitaryVariant<CAiMilitaryPvP>,
                              &LoadAiMilitaryVariant<CAiMilitaryPvP>);
    CAiChiefFactory::Register(CAiChiefFactory::VARIANT_CLOCKWORK, &CreateAiMilitaryVariant<CAiMilitaryClockwork>,
                              &LoadAiMilitaryVariant<CAiMilitaryClockwork>);
}

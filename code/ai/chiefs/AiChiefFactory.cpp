/*
 * Turns a chief kind into a chief object through a table of maker functions, one slot per variant.
 * VariantOf picks the slot from the kind and the game mode, and Create and Load call the function
 * found there. The table lives apart from the factory instance, so DestroyInstance drops the
 * instance but keeps the registrations.
 */
#include "AiChiefFactory.h"

#include <array>
#include <stdexcept>
#include <string>

#include "AiChiefBase.h"
#include "AiDataStore.h"
#include "GdRandomGenerator.h"

namespace {
struct SAiChiefClass {
    CAiChiefFactory::FCreate create = nullptr;
    CAiChiefFactory::FLoad load = nullptr;
};

// Being local to a function, the table is built on first use, so Register works however early it
// is called.
std::array<SAiChiefClass, CAiChiefFactory::VARIANT_COUNT>& AiChiefClasses() {
    static std::array<SAiChiefClass, CAiChiefFactory::VARIANT_COUNT> classes;
    return classes;
}

std::unique_ptr<CAiChiefFactory>& AiChiefFactoryInstance() {
    static std::unique_ptr<CAiChiefFactory> instance;
    return instance;
}
}  // namespace

CAiChiefFactory& CAiChiefFactory::Instance() {
    std::unique_ptr<CAiChiefFactory>& instance = AiChiefFactoryInstance();
    if (!instance) {
        // Each new instance asks the data store to drop it again; a later call to Instance then
        // makes another.
        CAiDataStore::AddCleanUp(&CAiChiefFactory::DestroyInstance);
        instance = std::make_unique<CAiChiefFactory>();
    }
    return *instance;
}

bool CAiChiefFactory::HasInstance() {
    return AiChiefFactoryInstance() != nullptr;
}

void CAiChiefFactory::DestroyInstance() {
    AiChiefFactoryInstance().reset();
}

void CAiChiefFactory::Register(int32_t variant, FCreate create, FLoad load) {
    if (variant < 0 || variant >= VARIANT_COUNT)
        throw std::invalid_argument("CAiChiefFactory::Register: no chief variant " + std::to_string(variant));
    AiChiefClasses()[size_t(variant)] = SAiChiefClass{create, load};
}

int32_t CAiChiefFactory::VariantOf(int32_t kind) {
    switch (kind) {
        case CAiChiefBase::CHIEF_CONSTRUCTION:
            return VARIANT_CONSTRUCTION;
        case CAiChiefBase::CHIEF_MILITARY: {
            // Without a random generator the mode counts as 1, which gives the plain military
            // chief.
            const int32_t mode =
                CGdRandomGenerator::HasInstance() ? CGdRandomGenerator::GetInstance().GetGameMode() : 1;
            return mode == 2 ? VARIANT_COOP : mode == 3 ? VARIANT_PVP : VARIANT_MILITARY;
        }
        case CAiChiefBase::CHIEF_CLOCKWORK:
            return VARIANT_CLOCKWORK;
        default:
            return -1;
    }
}

std::unique_ptr<CAiChiefBase> CAiChiefFactory::Create(int32_t kind, const CGdEntityRef& clan) const {
    const int32_t variant = VariantOf(kind);
    if (variant < 0) return nullptr;
    const SAiChiefClass& chief = AiChiefClasses()[size_t(variant)];
    return chief.create ? chief.create(clan) : nullptr;
}

std::unique_ptr<CAiChiefBase> CAiChiefFactory::Load(int32_t kind, const CGdEntityRef& clan,
                                                    CBaseStreamInput& in, int mode,
                                                    CGdListenerLoadSaveLoad* links) const {
    const int32_t variant = VariantOf(kind);
    if (variant < 0) return nullptr;
    const SAiChiefClass& chief = AiChiefClasses()[size_t(variant)];
    // Unlike in Create, an empty slot is an error here: the chief's record would stay unread in
    // the stream and whatever follows it would be misread.
    if (!chief.load) {
        throw std::runtime_error("CAiChiefFactory::Load: no class is built for chief category (Category: " +
                                 std::to_string(kind) + ")\n");
    }
    return chief.load(clan, in, mode, links);
}

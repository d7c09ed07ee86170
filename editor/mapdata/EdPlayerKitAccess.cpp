/*
 * Answers each question by walking the entities of the player kit category, so even a lookup by
 * name costs a pass over all kits. Names are read from a kit's NPC tag aspect, and the name list
 * and the lookup share that one reader.
 */
#include "EdPlayerKitAccess.h"

#include "GdAspect.h"
#include "GdAspectNPCTag.h"
#include "GdEntityIterator.h"
#include "GdPlayerKit.h"

uint32_t CEdPlayerKitAccess::PlayerKitGetAll(std::vector<CGdPlayerKit*>& kits) const {
    kits.clear();
    CGdEntityIterator it(CGdEntity::CATEGORY_PLAYER_KIT);
    while (CGdEntity* entity = it.Next()) {
        // An entity of another class is skipped, so the list never holds null.
        if (auto* kit = dynamic_cast<CGdPlayerKit*>(entity)) kits.push_back(kit);
    }
    return uint32_t(kits.size());
}

uint32_t CEdPlayerKitAccess::PlayerKitGetNames(std::vector<std::string>& names) const {
    names.clear();
    std::vector<CGdPlayerKit*> kits;
    PlayerKitGetAll(kits);
    for (const CGdPlayerKit* kit : kits) names.push_back(PlayerKitGetName(kit));
    return uint32_t(names.size());
}

std::string CEdPlayerKitAccess::PlayerKitGetName(const CGdPlayerKit* kit) const {
    if (!kit) return {};
    const auto* tag = dynamic_cast<const CGdAspectNPCTag*>(kit->GetAspect(CGdAspect::TYPE_NPC_TAG));
    return tag ? tag->GetNPCTag() : std::string();
}

bool CEdPlayerKitAccess::PlayerKitGet(const std::string& name, CGdPlayerKit*& kit) const {
    std::vector<CGdPlayerKit*> kits;
    PlayerKitGetAll(kits);
    for (CGdPlayerKit* candidate : kits) {
        // A kit without a tag reads as an empty name, so searching for "" finds the first such
        // kit.
        if (PlayerKitGetName(candidate) == name) {
            kit = candidate;
            return true;
        }
    }
    return false;
}

CGdPlayerKit* CEdPlayerKitAccess::PlayerKitCreate(const std::string& name) const {
    return CreatePlayerKit(name);
}

int16_t CEdPlayerKitAccess::GoodGetAmount(const CGdPlayerKit* kit, uint32_t kind) const {
    if (!kit) return 0;
    for (const CGdPlayerKit::SGood& good : kit->GetGoods()) {
        if (good.Type == kind) return int16_t(good.Amount);
    }
    return 0;
}

void CEdPlayerKitAccess::GoodSetAmount(CGdPlayerKit* kit, uint32_t kind, int16_t amount) const {
    if (!kit) return;
    // Appending alone would leave the old entry in front, and GoodGetAmount answers the first one:
    // 50 set to 80 would still read 50.
    kit->RemoveGood(kind);
    if (amount != 0) kit->AddGood(kind, uint16_t(amount));
}

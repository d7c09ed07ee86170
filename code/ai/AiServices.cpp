/*
 * Connects the game world's AI interfaces to the store and the race tables. Store calls fetch the
 * current instance each time and keep no pointer, so they follow the store when it is swapped or
 * destroyed. Loading, saving or even reading the active flag creates a store if there is none.
 * AiInstallServices must run before the defaults can be used.
 */
#include "AiServices.h"

#include "AiDataStore.h"
#include "AiRaceTables.h"
#include "GdPlayerServices.h"

namespace {
// The game world's view of the store of the current map; the store itself comes and goes with the map.
class CAiDataStoreService : public IGdAiDataStore {
public:
    void Load(CCnkFileInput& file, int mode, CGdListenerLoadSaveLoad*) override {
        CAiDataStore::Instance().Load(file, mode);
    }
    void Save(CCnkFileOutput& writer, int mode, CGdListenerLoadSaveSave*) override {
        CAiDataStore::Instance().Save(writer, mode);
    }
    void SetActiveFlag(int32_t active) override { CAiDataStore::Instance().SetActiveFlag(active); }
    int32_t GetActiveFlag() const override { return CAiDataStore::Instance().ActiveFlag(); }
    void Destroy() override { CAiDataStore::DestroyInstance(); }
    // Takes the current store out, puts the one kept in aside back, and leaves the former in
    // aside. With aside null the slot stays empty and the next Instance builds a fresh store; a
    // second call brings the first store back. No store is destroyed on that path, so no hooks
    // run.
    void SwapWorldData(std::unique_ptr<IGdWorldData>& aside) override {
        auto mine = std::make_unique<SKept>();
        mine->store = CAiDataStore::ExchangeInstance(nullptr);
        // The returned pointer is null, as the line above emptied the slot.
        if (auto* kept = dynamic_cast<SKept*>(aside.get())) CAiDataStore::ExchangeInstance(std::move(kept->store));
        aside = std::move(mine);
    }
    CAiClanConfig* GetClanParameters(const std::string& clan) override {
        return CAiDataStore::Instance().GetClanParameters(clan);
    }
    int32_t GetClanParameter(const std::string& clan, int32_t parameter) override {
        return CAiDataStore::Instance().GetClanParameter(clan, parameter);
    }
    void SetClanConfig(const std::string& clan, const CAiClanConfig& config) override {
        CAiDataStore::Instance().SetClanConfig(clan, config);
    }

private:
    struct SKept : IGdWorldData {
        std::unique_ptr<CAiDataStore> store;
    };
};

}  // namespace

// The leading :: is needed here and below: without it the name would find the member itself and
// recurse forever.
uint16_t CAiRules::AiRaceMainBuildingType(uint32_t race) const {
    return ::AiRaceMainBuildingType(race);
}
uint16_t CAiRules::AiRaceStoneBuildingType(uint32_t race) const {
    return ::AiRaceStoneBuildingType(race);
}
uint16_t CAiRules::AiRaceSilverBuildingType(uint32_t race) const {
    return ::AiRaceSilverBuildingType(race);
}
uint16_t CAiRules::AiRaceLenyaBuildingType(uint32_t race) const {
    return ::AiRaceLenyaBuildingType(race);
}
uint16_t CAiRules::AiResourceBuildingType(uint32_t resourceKind, uint32_t race) const {
    return ::AiResourceBuildingType(resourceKind, race);
}
uint32_t CAiRules::AiResourceKindOfBuilding(uint16_t buildingType, uint32_t race) const {
    return ::AiResourceKindOfBuilding(buildingType, race);
}

void AiInstallServices() {
    // Static, because the interfaces are given bare addresses that must stay valid after this
    // function returns.
    static CAiDataStoreService store;
    static CAiRules rules;
    IGdAiDataStore::SetDefault(&store);
    IGdAiRules::SetDefault(&rules);
}

#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "GdAspectBuildingBuild.h"
#include "GdBuilding.h"
#include "GdIdAdministration.h"
#include "GdObjectResource.h"
#include "GdPlayerBase.h"

// Jobs that do a computer clan's work at once, so that its economy runs without walks or job chains: each
// worker sent to a building under construction does a tenth of its work (at least 1), each worker sent to a
// resource takes a load of 10 from it and hands it to its owner. `Base` is the jobs double it extends.
template <class Base>
class TestAiWorkingJobs : public Base {
public:
    static constexpr uint16_t kLoad = 10;

    void DoCmdGroupStartWorkAtBuilding(const std::vector<uint32_t>& members, uint32_t buildingId) override {
        auto* building = dynamic_cast<CGdBuilding*>(CGdIdAdministration::GetInstance().GetEntity(buildingId));
        for (size_t i = 0; i < members.size() && building && !building->IsBuilt(); ++i) {
            auto* work =
                static_cast<CGdAspectBuildingBuild*>(building->GetAspect(CGdAspect::TYPE_BUILDING_BUILD));
            if (!work) break;
            ++workOrders;
            // The last share completes the building, which removes the aspect.
            work->Build(std::max<uint32_t>(work->GetTotal() / 10, 1));
        }
    }
    void DoCmdGroupCollectResource(uint32_t player, const std::vector<uint32_t>& members,
                                   uint32_t resourceId) override {
        CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
        auto* owner = dynamic_cast<CGdPlayerBase*>(admin.GetEntity(player));
        auto* heap = dynamic_cast<CGdObjectResource*>(admin.GetEntity(resourceId));
        for (size_t i = 0; i < members.size() && owner && heap; ++i) {
            const uint16_t before = heap->GetResourceAmountCurrent();
            const uint16_t taken = uint16_t(before - heap->TakeAmount(kLoad));
            if (taken == 0) break;
            owner->AddGood(heap->GetGood(), taken);
            delivered += taken;
        }
    }

    uint32_t workOrders = 0;
    uint32_t delivered = 0;
};

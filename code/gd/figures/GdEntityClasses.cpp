// The figures and players answer what the id administration asks of them.
#include "GdGameServices.h"

#include "GdFigure.h"
#include "GdPlayerBase.h"
#include "ResMain.h"
#include "ResUnitRTS.h"

namespace {
// Answers by casting the entity to a figure or a player. An entity of another class gets an empty
// or zero answer, so callers need not check the class first.
class CGdEntityClasses : public IGdEntityClasses {
public:
    std::optional<std::pair<uint32_t, uint32_t>> GetFigureLinks(const CGdEntity& entity) const override {
        const auto* figure = dynamic_cast<const CGdFigure*>(&entity);
        if (!figure) return std::nullopt;
        return std::make_pair(figure->GetUnitID().GetNumber(), figure->GetUnitID().GetKind());
    }
    uint32_t GetFigureTask(const CGdEntity& entity) const override {
        const auto* figure = dynamic_cast<const CGdFigure*>(&entity);
        return figure ? figure->GetTask() : 0;
    }
    uint8_t GetRTSUnitFlags(const CGdEntity& entity) const override {
        const auto* figure = dynamic_cast<const CGdFigure*>(&entity);
        // The kind is tested before the number is used, because the look-up below goes to the RTS
        // records and a number of another kind does not belong there.
        if (!figure || figure->GetUnitID().GetKind() != RES_UNIT_RTS) return 0;
        return CResMain::GetInstance().UnitGetRTS(figure->GetUnitID().GetNumber()).GetFlags();
    }
    std::optional<uint8_t> GetHumanPlayerValue(const CGdEntity& entity) const override {
        const auto* player = dynamic_cast<const CGdPlayerBase*>(&entity);
        // A computer player is answered just like an entity that is no player.
        if (!player || player->IsComputerPlayer()) return std::nullopt;
        return player->GetPlayerValue();
    }
};

CGdEntityClasses g_EntityClasses;
IGdEntityClasses* g_Classes = &g_EntityClasses;
}  // namespace

IGdEntityClasses& IGdEntityClasses::Get() {
    return *g_Classes;
}
// Null brings back the built-in service, so Get has an object to return. Ownership stays with the
// caller, and the service must outlive its use here.
void IGdEntityClasses::Set(IGdEntityClasses* service) {
    g_Classes = service ? service : &g_EntityClasses;
}

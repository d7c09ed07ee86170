#include "GdGameServices.h"

#include "GdFigure.h"
#include "GdPlayerBase.h"
#include "ResMain.h"
#include "ResSpell.h"
#include "ResUnitRTS.h"

namespace {
class CSpellEntitiesNull : public IGdSpellEntities {
public:
    void End(CGdEntity&) override {}
    bool IsActiveLink(const CGdEntity&) const override { return false; }
    bool IsFlaggedForDeletion(const CGdEntity&) const override { return false; }
};

class CEntityClassesNull : public IGdEntityClasses {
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
        if (!figure || figure->GetUnitID().GetKind() != RES_UNIT_RTS) return 0;
        return CResMain::GetInstance().UnitGetRTS(figure->GetUnitID().GetNumber()).GetFlags();
    }
    std::optional<uint8_t> GetHumanPlayerValue(const CGdEntity& entity) const override {
        const auto* player = dynamic_cast<const CGdPlayerBase*>(&entity);
        if (!player || player->IsComputerPlayer()) return std::nullopt;
        return player->GetPlayerValue();
    }
};

class CResMainSpells : public IGdResMain {
public:
    uint32_t SpellGetOrderValue(uint32_t spellType) const override {
        return CResMain::GetInstance().SpellGet(spellType).GetOrderValue();
    }
    uint8_t SpellGetFlags(uint32_t spellId) const override {
        return CResMain::GetInstance().SpellGet(spellId).GetFlags1();
    }
    float SpellGetParameterValue(uint32_t spellId, uint8_t kind, float power, uint16_t argument) const override {
        return CResMain::GetInstance().SpellGet(spellId).GetParameterValue(kind, power, argument);
    }
    uint32_t SpellGetStackingKind(uint32_t spellId) const override {
        // The widened byte after the order value.
        return CResMain::GetInstance().SpellGet(spellId).GetByte3();
    }
};

CSpellEntitiesNull g_SpellsNull;
CEntityClassesNull g_ClassesNull;
CResMainSpells g_ResSpells;
IGdSpellEntities* g_Spells = &g_SpellsNull;
IGdEntityClasses* g_Classes = &g_ClassesNull;
IGdResMain* g_Res = &g_ResSpells;
}  // namespace

IGdSpellEntities& IGdSpellEntities::Get() {
    return *g_Spells;
}
void IGdSpellEntities::Set(IGdSpellEntities* service) {
    g_Spells = service ? service : &g_SpellsNull;
}
IGdEntityClasses& IGdEntityClasses::Get() {
    return *g_Classes;
}
void IGdEntityClasses::Set(IGdEntityClasses* service) {
    g_Classes = service ? service : &g_ClassesNull;
}
IGdResMain& IGdResMain::Get() {
    return *g_Res;
}
void IGdResMain::Set(IGdResMain* service) {
    g_Res = service ? service : &g_ResSpells;
}

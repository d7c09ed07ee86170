/*
 * Answers Lua scripts' questions about tagged entities and players, and gives them a message box,
 * a diagnostics path and a random draw. The entity queries share one route: a tag is looked up in
 * the id administration, then the result is narrowed by category or by dynamic cast. A tag that
 * leads to nothing suitable gives zero, so a script cannot tell a missing entity from one that
 * stands at the origin or on level 0.
 */
#include "ScriptMain.h"

#include "FsFileSystem.h"
#include "GdEntityPositioned.h"
#include "GdIdAdministration.h"
#include "GdPlayerBase.h"
#include "GdRandomGenerator.h"
#include "OsMessageBox.h"
#include "RPGData.h"

// The host's queries that only Lua scripts call.

namespace {

// Before the id administration exists each tag counts as unknown, so the queries fall back to
// their defaults.
CGdEntity* ScriptMainLuaEntity(const std::string& tag) {
    return CGdIdAdministration::HasInstance() ? CGdIdAdministration::GetInstance().GetEntityByTag(tag) : nullptr;
}

// The player (human or computer clan) with the tag; null for any other entity.
CGdPlayerBase* ScriptMainLuaPlayer(const std::string& tag) {
    CGdEntity* entity = ScriptMainLuaEntity(tag);
    if (!entity) return nullptr;
    // This test makes the static_cast below valid: any other category would be read as a player it
    // is not.
    const uint32_t category = entity->GetCategory();
    if (category != CGdEntity::CATEGORY_PLAYER && category != CGdEntity::CATEGORY_CLAN) return nullptr;
    return static_cast<CGdPlayerBase*>(entity);
}

// A dynamic_cast of null stays null, so an unknown tag and an entity without a position end the
// same way.
const CGdEntityPositioned* ScriptMainLuaPositioned(const std::string& tag) {
    return dynamic_cast<const CGdEntityPositioned*>(ScriptMainLuaEntity(tag));
}

}  // namespace

void CScriptMain::ShowMessage(const std::string& text) {
    os::MessageBoxRequest box;
    box.title = "Lua Message";
    box.text = text;
    box.buttons = os::MessageBoxButtons::Ok;
    box.icon = os::MessageBoxIcon::Error;
    os::ShowMessageBox(box);
}

int32_t CScriptMain::AvatarIsFemale(const std::string& playerTag) {
    const CGdPlayerBase* player = ScriptMainLuaPlayer(playerTag);
    const IGdRPGData* data = player ? player->GetRPGData() : nullptr;
    return data && data->IsAvatarFemale() ? 1 : 0;
}

std::string CScriptMain::BuildDiagFilename(const std::string& name) {
    return CFsFileSystem::GetInstance().GetDiagnosticsPath(name);
}

uint32_t CScriptMain::GdRandom(uint32_t minimum, uint32_t maximum) {
    // A reversed range would wrap the limit: nothing is drawn, so the game's random sequence stays as it was.
    if (maximum < minimum) return minimum;
    // The span is passed as 16 bits, so spans up to 65535 arrive unchanged: 10 to 20 asks for a
    // draw with 10.
    const uint16_t draw = CGdRandomGenerator::GetInstance().GetRandom().Next(uint16_t(maximum - minimum));
    return minimum + draw;
}

float CScriptMain::GetEntityX(const std::string& tag) {
    const CGdEntityPositioned* entity = ScriptMainLuaPositioned(tag);
    return entity ? entity->GetWorldPosition().x : 0.0f;
}

float CScriptMain::GetEntityY(const std::string& tag) {
    const CGdEntityPositioned* entity = ScriptMainLuaPositioned(tag);
    // The script's Y is the world's z, not the world's y.
    return entity ? entity->GetWorldPosition().z : 0.0f;
}

float CScriptMain::GetEntityDirection(const std::string& tag) {
    const CGdEntityPositioned* entity = ScriptMainLuaPositioned(tag);
    return entity ? entity->GetAngle().y : 0.0f;
}

uint16_t CScriptMain::GetEntityLevel(const std::string& tag) {
    const CGdEntityPositioned* entity = ScriptMainLuaPositioned(tag);
    return entity ? entity->GetLevel() : 0;
}

int32_t CScriptMain::IsSurianWithAvatar() {
    const CGdPlayerBase* player = ScriptMainLuaPlayer("pl_Human");
    // Null covers no player, no role data and data of another type; all three answer 0.
    const auto* data = player ? dynamic_cast<const CRPGData*>(player->GetRPGData()) : nullptr;
    return data ? int32_t(data->GetSurianWithAvatar()) : 0;
}

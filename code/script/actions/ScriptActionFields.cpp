/*
 * Gives script actions their vector encoding, text shortening, event sending and tag lookups. The
 * lookups chain from tag to entity to script data and pass null along, so a caller tests only the
 * final pointer. Nothing is cached; each call resolves its tag anew.
 */
#include "ScriptActionFields.h"

#include "GdEntityPositioned.h"
#include "GdGameDataServices.h"
#include "GdIdAdministration.h"
#include "GdPlayerBase.h"
#include "RPGData.h"
#include "ScriptMain.h"

CBaseStreamOutput& operator<<(CBaseStreamOutput& out, const CMatVector2& position) {
    return out << position.x << position.y;
}

CBaseStreamOutput& operator<<(CBaseStreamOutput& out, const CMatVector3& vector) {
    return out << vector.x << vector.y << vector.z;
}

CBaseStreamInput& operator>>(CBaseStreamInput& in, CMatVector2& position) {
    return in >> position.x >> position.y;
}

CBaseStreamInput& operator>>(CBaseStreamInput& in, CMatVector3& vector) {
    return in >> vector.x >> vector.y >> vector.z;
}

std::string ScriptActionShortText(const std::string& text) {
    constexpr std::size_t kShown = 30;
    if (text.size() <= kShown) return text;
    // A text of 30 bytes stays whole, while one of 31 comes out as 36: 30 kept and 6 for the
    // suffix.
    return text.substr(0, kShown) + " (...)";
}

void ScriptActionSend(const std::function<void(CScriptMainListener&)>& event) {
    IGdScriptMain::Get().Broadcast(event);
}

bool ScriptActionGroundPositionOfTag(const std::string& tag, CMatVector2& position) {
    if (!CGdIdAdministration::HasInstance()) return false;
    // The cast gives null both for an unknown tag and for an entity of another type, so one test
    // covers both.
    const auto* entity =
        dynamic_cast<const CGdEntityPositioned*>(CGdIdAdministration::GetInstance().GetEntityByTag(tag));
    if (!entity) return false;
    const CMatVector3& world = entity->GetWorldPosition();
    // Height is dropped and z becomes the second coordinate: (3, 7, 5) gives (3, 5). On failure
    // position is left untouched.
    position = CMatVector2(world.x, world.z);
    return true;
}

CGdEntity* ScriptEntityOfTag(const std::string& tag) {
    return CGdIdAdministration::HasInstance() ? CGdIdAdministration::GetInstance().GetEntityByTag(tag)
                                              : nullptr;
}

CRPGScriptData* ScriptPlayerScriptData(CGdEntity* entity) {
    if (!entity) return nullptr;
    const std::uint32_t category = entity->GetCategory();
    // This test is what permits the unchecked static_cast below; a category added here must belong
    // to a class derived from CGdPlayerBase.
    if (category != CGdEntity::CATEGORY_PLAYER && category != CGdEntity::CATEGORY_CLAN) return nullptr;
    auto* data = dynamic_cast<CRPGData*>(static_cast<CGdPlayerBase*>(entity)->GetRPGData());
    return data ? &data->GetScriptData() : nullptr;
}

CRPGScriptData* ScriptOwnerScriptData(const std::string& ownerTag) {
    if (ownerTag.empty()) {
        CScriptMain* host = CScriptMain::Get();
        return host ? &host->GetScriptData() : nullptr;
    }
    return ScriptPlayerScriptData(ScriptEntityOfTag(ownerTag));
}

/*
 * Keeps what scripts store: variables and time stamps of the host and of the players, positions,
 * and a record per unit with its loot and owner. The ScriptKeep functions look for an existing
 * entry first, then test the count limit, then ask the Lua state for memory, and insert last, so a
 * refused request leaves the stored data as it was. An empty owner tag selects the host's own
 * data, any other tag that of a player. Unit records are keyed by the upper-case tag, stored
 * positions by the tag as given.
 */
#include "ScriptMain.h"

#include <algorithm>

#include "BaseAssert.h"
#include "BaseStringConversion.h"
#include "DbgLogger.h"
#include "GdAspect.h"
#include "GdAspectNPCTag.h"
#include "GdCommandsScript.h"
#include "GdEntity.h"
#include "GdEntityIterator.h"
#include "GdIdAdministration.h"
#include "GdPlayerBase.h"
#include "RPGData.h"
#include "ScriptLuaState.h"
#include "ScriptStateMachine.h"

// --- script variables ---

namespace {
// A recorded pair's cost besides its texts (its set node and two strings).
constexpr size_t kRecordedVariableBytes = 128;
// A variable's besides its texts (its node, three strings, the type and number).
constexpr size_t kScriptVariableBytes = 192;
// A time stamp's besides twice its name (its node, the key, the stamp).
constexpr size_t kScriptTimeStampBytes = 128;
// A stored position's besides its tag (its node, the key, two floats).
constexpr size_t kStoredPositionBytes = 96;

// Counts `bytes` for the scripts of the current host, when there is one.
bool ScriptKeepForLife(size_t bytes) {
    CScriptMain* host = CScriptMain::Get();
    // Without a host there is no budget to charge, so the request is granted.
    return !host || host->GetLuaState().TryKeepForLife(bytes);
}
}  // namespace

size_t ScriptVariableBytes(size_t nameBytes, size_t textBytes) {
    // A name of 10 bytes with a text of 20 counts as 192 + 30 + 20 = 242 bytes.
    return kScriptVariableBytes + 3 * nameBytes + textBytes;
}

// An existing variable counts as kept but its value is not replaced; ScriptKeepVariableText is the
// one that overwrites.
EScriptKeep ScriptKeepNewVariable(CRPGScriptData& data, const std::string& name, const CRPGScriptVariable& variable) {
    if (data.GetVariable(name)) return EScriptKeep::Kept;
    if (!data.HasRoomForVariable()) return EScriptKeep::CountFull;
    // Memory is asked for after the count test: a variable refused for its count must not use up
    // budget that nothing would give back.
    if (!ScriptKeepForLife(ScriptVariableBytes(name.size(), variable.GetStringValue().size())))
        return EScriptKeep::MemoryFull;
    data.FindOrAddVariable(name, variable);
    return EScriptKeep::Kept;
}

// Sets the text of a variable, adding the variable if needed. Only growth beyond the block already
// held is charged, so a script may rewrite short texts for as long as it likes without using up
// the budget.
EScriptKeep ScriptKeepVariableText(CRPGScriptData& data, const std::string& name, const std::string& text) {
    const CRPGScriptVariable* variable = data.GetVariable(name);
    if (!variable) {
        // A new variable is a number without a text.
        if (!data.HasRoomForVariable()) return EScriptKeep::CountFull;
        if (!ScriptKeepForLife(ScriptVariableBytes(name.size(), 0))) return EScriptKeep::MemoryFull;
        data.SetVariable(name, text);
        return EScriptKeep::Kept;
    }
    // The text keeps the larger of its blocks: what it grows by is held for good.
    const size_t held = variable->GetStringValue().capacity();
    // With 15 bytes held, a text of 40 asks for 25 more and a text of 10 asks for nothing. The
    // comparison also keeps the unsigned subtraction from wrapping.
    const size_t grows = text.size() > held ? text.size() - held : 0;
    if (grows && !ScriptKeepForLife(grows)) return EScriptKeep::MemoryFull;
    data.SetVariable(name, text);
    // The string may reserve more than the text needs. If 15 were held, 25 were granted and the
    // block is now 47, the remaining 7 are charged afterwards with KeepForLife, since the memory
    // is already taken and can no longer be refused.
    const size_t now = data.GetVariable(name)->GetStringValue().capacity();
    if (now > held + grows)
        if (CScriptMain* host = CScriptMain::Get()) host->GetLuaState().KeepForLife(now - held - grows);
    return EScriptKeep::Kept;
}

EScriptKeep ScriptKeepTimeStamp(CRPGScriptData& data, const std::string& name, uint32_t step) {
    auto& stamps = data.GetTimeStamps();
    if (const auto found = stamps.find(name); found != stamps.end()) {
        // Restarting reuses the entry, so it needs neither a free place nor memory and succeeds
        // even when both have run out.
        found->second.Restart(step);
        return EScriptKeep::Kept;
    }
    if (!data.HasRoomForTimeStamp()) return EScriptKeep::CountFull;
    // The name counts twice because it is stored as the key and again inside the stamp.
    if (!ScriptKeepForLife(kScriptTimeStampBytes + 2 * name.size())) return EScriptKeep::MemoryFull;
    stamps.emplace(name, CRPGScriptData::SRPGScriptTimeStamp(name, step));
    return EScriptKeep::Kept;
}

// Writes to the host's own data and does not charge the scripts' memory, unlike the ScriptKeep
// functions. A variable that finds no room is logged and dropped; the caller is not told.
void CScriptMain::AddVariable(const std::string& name, uint8_t type, int32_t value, const std::string& text) {
    if (!m_ScriptData.FindOrAddVariable(name, CRPGScriptVariable(name, type, text, value)))
        ScriptLogWriteLine("CScriptMain::AddVariable: no room for another script variable '" + name + "'");
}

// The set ignores repeats, so a pair recorded many times is charged once. Without a Lua state the
// pair is still recorded, just not charged.
void CScriptMain::RecordVariable(const std::string& ownerTag, const std::string& name) {
    // Kept for the host's life: a new pair counts against the scripts' memory cap.
    if (m_RecordedVariables.emplace(ownerTag, name).second && m_LuaState)
        m_LuaState->KeepForLife(kRecordedVariableBytes + ownerTag.size() + name.size());
}

void CScriptMain::AddIntVariable(const std::string& name, int32_t value) {
    AddVariable(name, CRPGScriptVariable::TYPE_INTEGER, value, "");
}

void CScriptMain::AddStringVariable(const std::string& name, const std::string& text) {
    AddVariable(name, CRPGScriptVariable::TYPE_STRING, 0, text);
}

// The result is null when there is no world, when the tag is unknown, when the entity is not a
// player, or when the player's role data is of another type. Callers have to test for it.
CRPGScriptData* CScriptMain::FindScriptData(const std::string& ownerTag) {
    if (ownerTag.empty()) return &m_ScriptData;
    if (!CGdIdAdministration::HasInstance()) return nullptr;
    CGdEntity* entity = CGdIdAdministration::GetInstance().GetEntityByTag(ownerTag);
    // Computer clans are refused here, though the Lua avatar query accepts them as players. The
    // category test must come before the static_cast below.
    if (!entity || entity->GetCategory() != CGdEntity::CATEGORY_PLAYER) return nullptr;
    auto* data = dynamic_cast<CRPGData*>(static_cast<CGdPlayerBase*>(entity)->GetRPGData());
    return data ? &data->GetScriptData() : nullptr;
}

void CScriptMain::SetVariable(const std::string& name, const std::string& text, const std::string& ownerTag) {
    CRPGScriptData* data = FindScriptData(ownerTag);
    // A write for an owner that cannot be found is dropped without a log line; only a lack of room
    // is logged.
    if (!data) return;
    switch (ScriptKeepVariableText(*data, name, text)) {
    case EScriptKeep::Kept: break;
    case EScriptKeep::CountFull:
        ScriptLogWriteLine("CScriptMain::SetVariable: no room for another script variable '" + name + "'");
        break;
    case EScriptKeep::MemoryFull:
        ScriptLogWriteLine("CScriptMain::SetVariable: no room in the scripts' memory for the variable '" + name + "'");
        break;
    }
}

namespace {
// Every player's script data (players read from a map have none), in the players' order.
template <class Visit>
void ScriptMainForEachPlayerData(Visit&& visit) {
    if (!CGdIdAdministration::HasInstance()) return;
    CGdEntityIterator players(CGdEntity::CATEGORY_PLAYER);
    while (CGdEntity* entity = players.Next()) {
        // The cast also gives null when a player has no role data at all, and such a player is
        // skipped.
        if (auto* data = dynamic_cast<CRPGData*>(static_cast<CGdPlayerBase*>(entity)->GetRPGData()))
            visit(data->GetScriptData());
    }
}
}  // namespace

// Applies the mask to the host's data and then to each player's, and returns the sum of what the
// single calls report.
std::size_t CScriptMain::AddVariableMask(const std::string& mask) {
    std::size_t work = m_ScriptData.SetVariableMask(mask);
    ScriptMainForEachPlayerData([&mask, &work](CRPGScriptData& data) { work += data.SetVariableMask(mask); });
    return work;
}

std::size_t CScriptMain::CountScriptData() const {
    // Starts at one for the host's own data: two players with script data give 3.
    std::size_t count = 1;
    ScriptMainForEachPlayerData([&count](CRPGScriptData&) { ++count; });
    return count;
}

void CScriptMain::ClearVariableMask() {
    m_ScriptData.ClearSelectedVariables();
    ScriptMainForEachPlayerData([](CRPGScriptData& data) { data.ClearSelectedVariables(); });
}

// Goes out as a script command; nothing is written to the player's data here.
void CScriptMain::SetPlayerQuestState(const std::string& ownerTag, const std::string& quest, uint8_t state) {
    CGdCommandsScript::DoCmdScriptSetQuestState(ownerTag, quest, state);
}

// --- unit information ---

CScriptMain::SUnitInformation* CScriptMain::GetUnitInformation(const std::string& tag) {
    // Upper-casing the tag here and in AddUnitInformation makes the lookup ignore case. Both sides
    // have to keep doing it, or stored records would no longer be found.
    auto it = m_UnitInformation.find(ToUpper(tag));
    if (it != m_UnitInformation.end()) return &it->second;
    // A missing record is reported as a failed assertion and then returned as null, so callers
    // still need their own test.
    AssertFailedMsg(
        "ScriptMainUnitInfo", 71, "CScriptMain::GetUnitInformation",
        "FigureRespawn: ScriptTag %s can not be respawned, missing UnitInformation. Unit is probably not "
        "placed on map. Script-spawned units cannot be respawned!",
        tag.c_str());
    return nullptr;
}

void CScriptMain::AddUnitInformation(const std::string& tag, const SUnitInformation& information) {
    // The save game counts the entries in 16 bits.
    std::string key = ToUpper(tag);
    // A tag that already has a record passes even at the limit, because it adds no entry.
    if (m_UnitInformation.size() >= kScriptSavedCountLimit && !m_UnitInformation.count(key)) {
        ScriptLogWriteLine("CScriptMain: no room for the unit information of '" + tag + "'");
        return;
    }
    // try_emplace leaves an existing record alone: the first information given for a tag stays,
    // and a later one is ignored.
    m_UnitInformation.try_emplace(std::move(key), information);
}

// Remembers one position per tag; storing again replaces it free of charge. Needs the Lua state to
// be in place, as does TakeStoredPosition.
bool CScriptMain::StorePosition(const std::string& tag, const CMatVector2& position) {
    if (const auto it = m_StoredPositions.find(tag); it != m_StoredPositions.end()) {
        it->second = position;
        return true;
    }
    if (!m_LuaState->TryKeepForLife(kStoredPositionBytes + tag.size())) {
        ScriptLogWriteLine("CScriptMain: no room in the scripts' memory for the position of '" + tag + "'");
        return false;
    }
    m_StoredPositions.emplace(tag, position);
    return true;
}

// Reads a position once and forgets it. When nothing is stored under the tag, the caller's
// position is left untouched.
bool CScriptMain::TakeStoredPosition(const std::string& tag, CMatVector2& position) {
    const auto it = m_StoredPositions.find(tag);
    if (it == m_StoredPositions.end()) return false;
    position = it->second;
    // Gives back exactly what StorePosition charged, so both sums must change together. This has
    // to happen before the erase, which destroys the key whose length is read.
    m_LuaState->GiveBack(kStoredPositionBytes + it->first.size());
    m_StoredPositions.erase(it);
    return true;
}

void CScriptMain::AddUnitLoot(const std::string& tag, uint8_t kind, uint32_t key1, uint32_t key2,
                              uint32_t count) {
    SUnitInformation* information = GetUnitInformation(tag);
    if (!information) return;
    // The inner min keeps the subtraction from wrapping if a list is already longer than the
    // limit; the room is then 0.
    const size_t room = SUnitInformation::kMaxLoot - std::min(information->Loot.size(), SUnitInformation::kMaxLoot);
    if (count > room)
        CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_WARN, "SCRIPT",
                                            "CScriptMain::AddUnitLoot: loot bounded to %u slots! (ScriptTag: %s / "
                                            "Count: %u)",
                                            unsigned(SUnitInformation::kMaxLoot), tag.c_str(), count);
    // Adds as many equal slots as fit: with room for 3 and a count of 5, the warning is logged and
    // 3 are added.
    information->Loot.insert(information->Loot.end(), std::min<size_t>(count, room), SUnitLoot{kind, key1, key2, 0, 0});
}

void CScriptMain::RemoveUnitLoot(const std::string& tag, uint32_t key1, uint32_t key2, uint32_t count) {
    SUnitInformation* information = GetUnitInformation(tag);
    if (!information) return;
    uint32_t removed = 0;
    // Removes at most `count` slots whose two keys match; the kind is not compared. With three
    // matches and a count of 2, one stays. A count of 0 removes nothing, and fewer matches than
    // asked for is no error.
    std::erase_if(information->Loot, [&](const SUnitLoot& loot) {
        if (removed == count || loot.Key1 != key1 || loot.Key2 != key2) return false;
        ++removed;
        return true;
    });
}

void CScriptMain::OnTeamChange(CGdEntity* entity, uint32_t /*previousTeam*/) {
    if (!entity) return;
    auto* npcTag = static_cast<CGdAspectNPCTag*>(entity->GetAspect(CGdAspect::TYPE_NPC_TAG));
    if (!npcTag) return;
    // Looks in the map directly because a tagged unit without a record is acceptable here, while
    // GetUnitInformation would raise its assertion.
    auto it = m_UnitInformation.find(ToUpper(npcTag->GetNPCTag()));
    if (it != m_UnitInformation.end()) it->second.Player = entity->GetTeam();
}

void CScriptMain::OnTagAdded(const char* /*tag*/, uint32_t entityId) {
    // Keeps the id, not a pointer, so an entity that disappears before it is handled can be
    // recognised by a failed lookup.
    m_PendingTaggedEntities.push_back(entityId);
}

void CScriptMain::DropPendingEntitiesGone() {
    // A start skips the ids of entities gone: dropping them changes nothing it does.
    if (m_PendingTaggedEntities.size() < m_PendingCheckedAt || !CGdIdAdministration::HasInstance()) return;
    const CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    std::erase_if(m_PendingTaggedEntities, [&](uint32_t id) { return !administration.GetEntity(id); });
    // The next sweep waits until the list has doubled, and for at least 256 ids: 1000 left means a
    // sweep at 2000, 50 left means one at 256. This keeps the sweeps rare compared with the ids
    // added.
    m_PendingCheckedAt = std::max<size_t>(256, 2 * m_PendingTaggedEntities.size());
}

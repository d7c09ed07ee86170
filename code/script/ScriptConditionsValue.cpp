/*
 * Implements conditions that test game state: script variables, time stamps, tagged entities, the
 * holdings of players and a Lua function. An Update typically opens with BeginUpdate or BeginScan,
 * looks up its subject by tag, and records 1 or 0 through SetValue or SetResult. Some early exits
 * record nothing, which is not the same as recording 0, so the position of each return matters.
 * Stream constructors read fields in the order PutFields writes them; the two have to change
 * together. The Lua condition stands apart, with an empty saved record.
 */
#include "ScriptConditionsValue.h"

#include <set>

#include "BaseStreamTextOutput.h"
#include "GdAspect.h"
#include "GdAspectAttributes.h"
#include "GdAspectBuildingUpgrade.h"
#include "GdAspectLever.h"
#include "GdBuilding.h"
#include "GdCommandsScript.h"
#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdPlayerBase.h"
#include "GdPlayerServices.h"
#include "GdTagIterator.h"
#include "GdTriggerManager.h"
#include "RPGData.h"
#include "ScriptActionFields.h"
#include "ScriptLuaConvert.h"
#include "ScriptMain.h"
#include "ScriptStateMachine.h"

namespace {
// Figure tasks the figure count tells apart.
constexpr std::uint32_t kValueWorkerTask = 1;
// Heroes and avatars are separate tasks, but the figure count puts both under the one avatar flag.
constexpr std::uint32_t kValueHeroTask = 2;
constexpr std::uint32_t kValueAvatarTask = 3;
// This and the next constant are the values of m_Kind in the mana and health condition. The kind
// is part of the saved record, so the numbers must stay as they are. With another kind no
// attribute is chosen and the entity is passed over.
constexpr std::uint8_t kValueHealth = 0;
constexpr std::uint8_t kValueMana = 1;

// A clan is accepted as an owner just like a player. Callers use this after finding an entity by
// tag, since a tag may also name a figure, a building or an object.
bool ValueIsPlayer(const CGdEntity& entity) {
    const std::uint32_t category = entity.GetCategory();
    return category == CGdEntity::CATEGORY_PLAYER || category == CGdEntity::CATEGORY_CLAN;
}

// The living figures owned by the player that `count` accepts, in an 8-bit count.
template <class Accept>
std::uint8_t ValueCountFigures(const CGdEntity& player, Accept&& accept) {
    // Eight bits wrap round: 256 matching figures count as 0 and 257 as 1. The amounts compared
    // with it are 8-bit as well.
    std::uint8_t count = 0;
    // The query takes a bit mask of categories. The 1 is widened to 64 bits before the shift,
    // because shifting a 32-bit value by 32 or more is undefined.
    CGdEntityQuery figures(std::uint64_t(1) << CGdEntity::CATEGORY_FIGURE);
    while (CGdEntityPositioned* entity = figures.Next()) {
        const auto* figure = dynamic_cast<const CGdFigure*>(entity);
        // The order of the tests matters: the null check protects the calls after it, and `accept`
        // runs last, so it sees only living figures of this owner.
        if (figure && figure->GetOwnerID() == player.GetID() && figure->IsAlive() && accept(*figure)) ++count;
    }
    return count;
}

// The entities of a tag in order; `visit` returns true to stop.
template <class Visit>
void ValueForEachTagged(const std::string& tag, Visit&& visit) {
    // Without an id administration nothing is visited, so the caller's result stays as it was
    // before the loop.
    if (!CGdIdAdministration::HasInstance()) return;
    CGdTagIterator entities(tag);
    while (CGdEntity* entity = entities.Next()) {
        // Stopping at the first accepted entity gives the conditions below their meaning of "one
        // entity of the tag is enough".
        if (visit(*entity)) return;
    }
}
}  // namespace

// --- variables and time stamps ---

CScriptConditionValue::CScriptConditionValue(std::string playerTag, std::string name, std::int32_t value,
                                             std::uint8_t comparison)
    : CScriptFieldCondition(kTypeId),
      m_CompareValue(value),
      m_PlayerTag(std::move(playerTag)),
      m_Name(std::move(name)),
      m_Comparison(comparison) {}

// Compares two variables. The compare value is not set here; Update fills it from the second
// variable once that can be found.
CScriptConditionValue::CScriptConditionValue(std::string playerTag, std::string name,
                                             std::string secondPlayerTag, std::string secondName,
                                             std::uint8_t comparison)
    : CScriptFieldCondition(kTypeId),
      m_SecondPlayerTag(std::move(secondPlayerTag)),
      m_SecondName(std::move(secondName)),
      m_PlayerTag(std::move(playerTag)),
      m_Name(std::move(name)),
      m_Comparison(comparison) {}

// The record has its own order, different from the constructor arguments: name, compare value,
// second name, comparison, and then the two player tags.
CScriptConditionValue::CScriptConditionValue(CBaseStreamInput& in) : CScriptFieldCondition(kTypeId, in) {
    in >> m_Name >> m_CompareValue >> m_SecondName >> m_Comparison >> m_PlayerTag >> m_SecondPlayerTag;
}

void CScriptConditionValue::Update() {
    BeginUpdate();
    const CRPGScriptData* data = ScriptOwnerScriptData(m_PlayerTag);
    const CRPGScriptVariable* variable = data ? data->GetVariable(m_Name) : nullptr;
    // A missing variable makes the condition false whatever the comparison. It is not treated as
    // 0, so "less than 5" does not hold for a variable that does not exist.
    if (!variable) {
        SetValue(0);
        return;
    }
    const std::int32_t x = variable->GetIntegerValue();
    // An empty second name means that the constant given at construction is the compare value.
    if (!m_SecondName.empty()) {
        const CRPGScriptData* second = ScriptOwnerScriptData(m_SecondPlayerTag);
        // The value is copied into the member, so it outlives the variable. If the second variable
        // was 7 and can no longer be found, the comparison goes on with 7. The copied value is
        // also what the description shows and the record stores.
        if (const CRPGScriptVariable* other = second ? second->GetVariable(m_SecondName) : nullptr)
            m_CompareValue = other->GetIntegerValue();
    }
    // More and Less are strict: with 5 on both sides only Equal holds.
    switch (m_Comparison) {
        case More:
            SetValue(x > m_CompareValue ? 1 : 0);
            break;
        case Less:
            SetValue(x < m_CompareValue ? 1 : 0);
            break;
        case Equal:
            SetValue(x == m_CompareValue ? 1 : 0);
            break;
        // An unknown comparison records no value, so the condition keeps whatever BeginUpdate
        // left.
        default:
            break;
    }
}

void CScriptConditionValue::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    // Both branches leave the quote after the name open; the variable or operator piece that
    // follows closes it. The name gold with More and 10 gives (Name = 'gold', Operator = 'more',
    // Value = 10).
    if (m_PlayerTag.empty())
        ScriptActionWriteArgs(out, "(Name = '", m_Name);
    else
        ScriptActionWriteArgs(out, "(Player = '", m_PlayerTag, "', Name = '", m_Name);
    if (!m_SecondName.empty()) ScriptActionWriteArgs(out, "', Variable = '", m_SecondName);
    // Indexed by the comparison, so the entries must stay in the numeric order of More, Less and
    // Equal. The check against Equal in the next statement keeps a larger value from a stream from
    // reading past the array.
    const char* const operators[] = {"'more'", "'less'", "'equal'"};
    ScriptActionWriteArgs(out, "', Operator = ", m_Comparison <= Equal ? operators[m_Comparison] : "",
                          ", Value = ", m_CompareValue, ")");
}

// The compare value is written even when a second variable is named, so a loaded condition has the
// last value to fall back on.
void CScriptConditionValue::PutFields(CBaseStreamOutput& out) const {
    out << m_Name << m_CompareValue << m_SecondName << m_Comparison << m_PlayerTag << m_SecondPlayerTag;
}

CScriptConditionTimeElapsed::CScriptConditionTimeElapsed(std::string name, std::uint32_t steps,
                                                         std::string playerTag)
    : CScriptFieldCondition(kTypeId),
      m_PlayerTag(std::move(playerTag)),
      m_Name(std::move(name)),
      m_Steps(steps) {}

// The record consists of the name and the steps; the player tag is not part of it.
CScriptConditionTimeElapsed::CScriptConditionTimeElapsed(CBaseStreamInput& in)
    : CScriptFieldCondition(kTypeId, in) {
    in >> m_Name >> m_Steps;
}

void CScriptConditionTimeElapsed::Update() {
    BeginUpdate();
    // Recorded before the lookups, so each early return below reads as false.
    SetValue(0);
    const CRPGScriptData* data = ScriptOwnerScriptData(m_PlayerTag);
    if (!data) return;
    const auto stamp = data->GetTimeStamps().find(m_Name);
    // A stamp that was never set and one that is disabled are treated alike. The end check has to
    // come first, as the second test reads through the iterator.
    if (stamp == data->GetTimeStamps().end() || stamp->second.Enabled == 0) return;
    // Without a trigger manager the current step is taken as 0.
    const std::uint32_t step =
        CGdTriggerManager::HasInstance() ? CGdTriggerManager::GetInstance().GetStep() : 0;
    // A stamp taken at step 100 with 50 steps to wait turns true at step 150, since 150 - 100 >=
    // 50. With 0 steps an enabled stamp is true at once.
    SetValue(step - stamp->second.Time >= m_Steps ? 1 : 0);
}

void CScriptConditionTimeElapsed::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Name = '", m_Name, "', Steps = ", m_Steps, ")");
}

void CScriptConditionTimeElapsed::PutFields(CBaseStreamOutput& out) const {
    out << m_Name << m_Steps;
}

// --- tagged entities ---

CScriptConditionHasManaHealth::CScriptConditionHasManaHealth(std::string tag, std::uint8_t percent,
                                                             std::uint8_t kind)
    : CScriptFieldCondition(kTypeId), m_Tag(std::move(tag)), m_Percent(percent), m_Kind(kind) {}

CScriptConditionHasManaHealth::CScriptConditionHasManaHealth(CBaseStreamInput& in)
    : CScriptFieldCondition(kTypeId, in) {
    in >> m_Tag >> m_Percent >> m_Kind;
}

// One entity of the tag at or above the percentage is enough. The scan goes on past entities that
// fail and stops when SetResult returns nonzero.
void CScriptConditionHasManaHealth::Update() {
    BeginScan();
    ValueForEachTagged(m_Tag, [this](CGdEntity& entity) {
        const CGdAspectAttributesBase* attribute = nullptr;
        const std::uint32_t category = entity.GetCategory();
        if (category == CGdEntity::CATEGORY_FIGURE) {
            if (m_Kind == kValueHealth)
                attribute = entity.GetAspectHealth();
            else if (m_Kind == kValueMana)
                attribute = entity.GetAspectMana();
        } else if (category == CGdEntity::CATEGORY_BUILDING) {
            // Buildings are tested for health only. Asking for mana leaves the attribute null, and
            // the building is passed over.
            if (m_Kind == kValueHealth) attribute = entity.GetAspectHealth();
        } else {
            // An entity that is neither figure nor building ends the whole scan, even if later
            // entities of the tag would pass. The spell and lever conditions skip such an entity
            // and go on.
            return true;
        }
        // No attribute means no result from this entity; the next one is tried.
        if (!attribute) return false;
        // A maximum of 0 gives 0 percent and avoids the division. Otherwise adding 0.5 before
        // truncation rounds to the nearest whole: 2 of 3 is 67, and 299 of 300 already counts as
        // 100. Only the low 8 bits remain, so 300 percent becomes 44.
        const float maximum = attribute->GetMaximum();
        // Truncated to its low 8 bits as the game did; defined for any attribute value.
        const std::uint8_t percent =
            maximum == 0.0f ? 0 : ScriptLuaToByte(double(attribute->GetCurrent()) * 100.0 / maximum + 0.5);
        // A required percentage of 0 is met by the first entity that has the attribute, even at
        // zero health.
        return SetResult(percent >= m_Percent ? 1 : 0) != 0;
    });
}

void CScriptConditionHasManaHealth::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    // The 8-bit fields are widened to unsigned because uint8_t is normally a character type and
    // could otherwise be written as a character.
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "', Percent = ", unsigned(m_Percent),
                          ", Type = ", unsigned(m_Kind), ")");
}

void CScriptConditionHasManaHealth::PutFields(CBaseStreamOutput& out) const {
    out << m_Tag << m_Percent << m_Kind;
}

CScriptConditionFigureSpellActive::CScriptConditionFigureSpellActive(std::string tag, std::uint32_t spell)
    : CScriptFieldCondition(kTypeId), m_Tag(std::move(tag)), m_Spell(spell) {}

CScriptConditionFigureSpellActive::CScriptConditionFigureSpellActive(CBaseStreamInput& in)
    : CScriptFieldCondition(kTypeId, in) {
    in >> m_Tag >> m_Spell;
}

// True as soon as one figure of the tag has a link to the spell. Entities of other categories are
// skipped, so a tag shared with buildings still works.
void CScriptConditionFigureSpellActive::Update() {
    BeginScan();
    ValueForEachTagged(m_Tag, [this](CGdEntity& entity) {
        if (entity.GetCategory() != CGdEntity::CATEGORY_FIGURE) return false;
        return SetResult(entity.HasSpellLink(m_Spell) ? 1 : 0) != 0;
    });
}

void CScriptConditionFigureSpellActive::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "', Spell = ", m_Spell, ")");
}

void CScriptConditionFigureSpellActive::PutFields(CBaseStreamOutput& out) const {
    out << m_Tag << m_Spell;
}

CScriptConditionLeverState::CScriptConditionLeverState(std::string tag, std::uint32_t state)
    : CScriptFieldCondition(kTypeId), m_Tag(std::move(tag)), m_State(state) {}

CScriptConditionLeverState::CScriptConditionLeverState(CBaseStreamInput& in)
    : CScriptFieldCondition(kTypeId, in) {
    in >> m_Tag >> m_State;
}

void CScriptConditionLeverState::Update() {
    BeginScan();
    ValueForEachTagged(m_Tag, [this](CGdEntity& entity) {
        if (entity.GetCategory() != CGdEntity::CATEGORY_OBJECT) return false;
        // The cast yields null both for an object without a lever aspect and for an aspect of
        // another class, so one check below covers both.
        const auto* lever = dynamic_cast<const CGdAspectLever*>(entity.GetAspect(CGdAspect::TYPE_LEVER));
        if (!lever) return false;
        // An exact match with the switch state, not a test for nonzero: a state of 2 in the script
        // is not met by a lever in state 1.
        return SetResult(std::uint32_t(lever->GetSwitchState()) == m_State ? 1 : 0) != 0;
    });
}

void CScriptConditionLeverState::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    // The label m_bOn shows m_State, which is a full 32-bit number and not a flag.
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "', m_bOn = ", m_State, ")");
}

void CScriptConditionLeverState::PutFields(CBaseStreamOutput& out) const {
    out << m_Tag << m_State;
}

CScriptConditionTagExists::CScriptConditionTagExists(std::string tag)
    : CScriptFieldCondition(kTypeId), m_Tag(std::move(tag)) {}

CScriptConditionTagExists::CScriptConditionTagExists(CBaseStreamInput& in)
    : CScriptFieldCondition(kTypeId, in) {
    in >> m_Tag;
}

// Records its value directly, without the BeginUpdate or BeginScan call that the other Update
// methods here make first. The category of the entity does not matter, nor does this method ask
// whether it is alive.
void CScriptConditionTagExists::Update() {
    SetValue(ScriptEntityOfTag(m_Tag) ? 1 : 0);
}

void CScriptConditionTagExists::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "')");
}

void CScriptConditionTagExists::PutFields(CBaseStreamOutput& out) const {
    out << m_Tag;
}

// --- players ---

CScriptConditionPlayerBuildingCount::CScriptConditionPlayerBuildingCount(std::string playerTag,
                                                                         std::uint8_t amount,
                                                                         std::uint32_t onlyCompleted)
    : CScriptFieldCondition(kTypeId),
      m_PlayerTag(std::move(playerTag)),
      m_Amount(amount),
      m_OnlyCompleted(onlyCompleted) {}

CScriptConditionPlayerBuildingCount::CScriptConditionPlayerBuildingCount(CBaseStreamInput& in)
    : CScriptFieldCondition(kTypeId, in) {
    in >> m_PlayerTag >> m_Amount >> m_OnlyCompleted;
}

void CScriptConditionPlayerBuildingCount::Update() {
    BeginUpdate();
    // A tag that leads to no player therefore reads as false, even with an amount of 0.
    SetValue(0);
    const CGdPlayerBase* player = CGdCommandsScript::FindScriptPlayer(m_PlayerTag, true);
    if (!player) return;
    // A set holds each id once, so a building cannot be counted twice.
    std::set<std::uint32_t> buildings;
    player->GetAllBuildings(buildings);
    std::uint8_t count = 0;
    for (const std::uint32_t id : buildings) {
        // An id may lead to no entity or to something other than a building; the cast turns both
        // into null, and the test below drops them.
        const auto* building =
            dynamic_cast<const CGdBuilding*>(CGdIdAdministration::GetInstance().GetEntity(id));
        // Buildings still under construction count unless only completed ones are asked for. Dead
        // ones do not count in either case.
        if (building && building->IsAlive() && (m_OnlyCompleted == 0 || building->IsBuilt())) ++count;
    }
    SetValue(count >= m_Amount ? 1 : 0);
}

void CScriptConditionPlayerBuildingCount::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_PlayerTag, "', Amount = ", unsigned(m_Amount),
                          ", OnlyCompleted = ", m_OnlyCompleted, ")");
}

void CScriptConditionPlayerBuildingCount::PutFields(CBaseStreamOutput& out) const {
    out << m_PlayerTag << m_Amount << m_OnlyCompleted;
}

CScriptConditionPlayerFigureCount::CScriptConditionPlayerFigureCount(std::string playerTag,
                                                                     std::uint8_t amount,
                                                                     std::uint32_t countWorkers,
                                                                     std::uint32_t countAvatar)
    : CScriptFieldCondition(kTypeId),
      m_CountWorkers(countWorkers),
      m_CountAvatar(countAvatar),
      m_Amount(amount),
      m_PlayerTag(std::move(playerTag)) {}

CScriptConditionPlayerFigureCount::CScriptConditionPlayerFigureCount(CBaseStreamInput& in)
    : CScriptFieldCondition(kTypeId, in) {
    in >> m_PlayerTag >> m_Amount;
    // Fields were added to the record by version: 0 has neither flag, 1 has the worker flag, 2 has
    // both. A flag missing from the record keeps its initial value. A further field belongs at the
    // end, behind its own version check, or older records are misread.
    if (GetLoadedVersion() >= 1) in >> m_CountWorkers;
    if (GetLoadedVersion() >= 2) in >> m_CountAvatar;
}

void CScriptConditionPlayerFigureCount::Update() {
    BeginUpdate();
    const CGdEntity* player = ScriptEntityOfTag(m_PlayerTag);
    // A tag without an entity is recorded as false, while an entity that is neither player nor
    // clan leaves below without recording anything.
    if (!player) {
        SetValue(0);
        return;
    }
    if (!ValueIsPlayer(*player)) return;
    // Heroes and avatars depend on one flag, workers on the other, and figures with any other task
    // count regardless. With five of those, two workers and one avatar, the worker flag alone
    // gives 7, both flags give 8 and no flag gives 5.
    const std::uint8_t count = ValueCountFigures(*player, [this](const CGdFigure& figure) {
        const std::uint32_t task = figure.GetTask();
        if (task == kValueHeroTask || task == kValueAvatarTask) return m_CountAvatar != 0;
        if (task == kValueWorkerTask) return m_CountWorkers != 0;
        return true;
    });
    SetValue(count >= m_Amount ? 1 : 0);
}

void CScriptConditionPlayerFigureCount::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_PlayerTag, "', Amount = ", unsigned(m_Amount),
                          ", CountWorker = ", m_CountWorkers, ", CountAvatar = ", m_CountAvatar, ")");
}

// Writes both flags without a condition, so the version stored with the record has to be at least
// 2 for the stream constructor to read them back.
void CScriptConditionPlayerFigureCount::PutFields(CBaseStreamOutput& out) const {
    out << m_PlayerTag << m_Amount << m_CountWorkers << m_CountAvatar;
}

CScriptConditionPlayerUnitExists::CScriptConditionPlayerUnitExists(std::string playerTag,
                                                                   std::uint32_t unitId, std::uint8_t amount)
    : CScriptFieldCondition(kTypeId), m_PlayerTag(std::move(playerTag)), m_UnitId(unitId), m_Amount(amount) {}

CScriptConditionPlayerUnitExists::CScriptConditionPlayerUnitExists(CBaseStreamInput& in)
    : CScriptFieldCondition(kTypeId, in) {
    in >> m_PlayerTag >> m_UnitId >> m_Amount;
}

void CScriptConditionPlayerUnitExists::Update() {
    BeginUpdate();
    const CGdEntity* player = ScriptEntityOfTag(m_PlayerTag);
    // A tag without an entity reads as true here, the opposite of the figure count and the
    // building condition. Scripts see this difference, so the three lookups cannot simply be
    // merged.
    if (!player) {
        SetValue(1);
        return;
    }
    if (!ValueIsPlayer(*player)) return;
    // Only the unit number is compared. Workers, heroes and avatars with that unit count too, as
    // there are no task flags here.
    const std::uint8_t count = ValueCountFigures(
        *player, [this](const CGdFigure& figure) { return figure.GetUnitID().GetNumber() == m_UnitId; });
    SetValue(count >= m_Amount ? 1 : 0);
}

void CScriptConditionPlayerUnitExists::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_PlayerTag, "', UnitID = ", m_UnitId,
                          ", Amount = ", unsigned(m_Amount), ")");
}

void CScriptConditionPlayerUnitExists::PutFields(CBaseStreamOutput& out) const {
    out << m_PlayerTag << m_UnitId << m_Amount;
}

CScriptConditionPlayerHasMoney::CScriptConditionPlayerHasMoney(std::string playerTag, std::uint32_t silver)
    : CScriptFieldCondition(kTypeId), m_PlayerTag(std::move(playerTag)), m_Silver(silver) {}

CScriptConditionPlayerHasMoney::CScriptConditionPlayerHasMoney(CBaseStreamInput& in)
    : CScriptFieldCondition(kTypeId, in) {
    in >> m_PlayerTag >> m_Silver;
}

void CScriptConditionPlayerHasMoney::Update() {
    BeginUpdate();
    const CGdEntity* entity = ScriptEntityOfTag(m_PlayerTag);
    // No entity for the tag means nothing is recorded, whereas an entity that is not a player goes
    // on and reads as false.
    if (!entity) return;
    // Anything but a player has no coins to read.
    const CGdPlayerBase* player = CGdCommandsScript::FindScriptPlayer(m_PlayerTag, true);
    const IGdRPGData* data = player ? player->GetRPGData() : nullptr;
    // The silver amount is compared with the coin count as it stands, without converting units.
    // Having exactly the amount is enough.
    SetValue(data && data->GetCoins() >= m_Silver ? 1 : 0);
}

void CScriptConditionPlayerHasMoney::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_PlayerTag, "', Silver = ", m_Silver, ")");
}

void CScriptConditionPlayerHasMoney::PutFields(CBaseStreamOutput& out) const {
    out << m_PlayerTag << m_Silver;
}

CScriptConditionPlayerHasGood::CScriptConditionPlayerHasGood(std::string playerTag, std::uint32_t good,
                                                             std::uint32_t amount)
    : CScriptFieldCondition(kTypeId), m_PlayerTag(std::move(playerTag)), m_Good(good), m_Amount(amount) {}

CScriptConditionPlayerHasGood::CScriptConditionPlayerHasGood(CBaseStreamInput& in)
    : CScriptFieldCondition(kTypeId, in) {
    in >> m_PlayerTag >> m_Good >> m_Amount;
}

void CScriptConditionPlayerHasGood::Update() {
    BeginUpdate();
    // This lookup only separates a tag without an entity, which records nothing, from an entity
    // that is not a player, which reads as false below.
    if (!ScriptEntityOfTag(m_PlayerTag)) return;
    const CGdPlayerBase* player = CGdCommandsScript::FindScriptPlayer(m_PlayerTag, true);
    SetValue(player && player->GetGoodAmount(m_Good) >= m_Amount ? 1 : 0);
}

void CScriptConditionPlayerHasGood::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_PlayerTag, "', Good = ", m_Good, ", Amount = ", m_Amount,
                          ")");
}

void CScriptConditionPlayerHasGood::PutFields(CBaseStreamOutput& out) const {
    out << m_PlayerTag << m_Good << m_Amount;
}

// Without an upgrade argument the id is 0, which Update takes as "no upgrade required". In the
// longer form the upgrade sits before the amount, not at the end.
CScriptConditionPlayerBuildingExists::CScriptConditionPlayerBuildingExists(std::string playerTag,
                                                                           std::uint32_t type,
                                                                           std::uint32_t buildingId,
                                                                           std::uint8_t amount,
                                                                           std::uint32_t onlyCompleted)
    : CScriptConditionPlayerBuildingExists(std::move(playerTag), type, buildingId, 0, amount, onlyCompleted) {
}

CScriptConditionPlayerBuildingExists::CScriptConditionPlayerBuildingExists(
    std::string playerTag, std::uint32_t type, std::uint32_t buildingId, std::uint32_t upgradeId,
    std::uint8_t amount, std::uint32_t onlyCompleted)
    : CScriptFieldCondition(kTypeId),
      m_PlayerTag(std::move(playerTag)),
      m_Type(type),
      m_BuildingId(buildingId),
      m_UpgradeId(upgradeId),
      m_Amount(amount),
      m_OnlyCompleted(onlyCompleted) {}

// The upgrade id comes last in the record although it is the fourth constructor argument. It is
// read without a version check, so a record has to contain it.
CScriptConditionPlayerBuildingExists::CScriptConditionPlayerBuildingExists(CBaseStreamInput& in)
    : CScriptFieldCondition(kTypeId, in) {
    in >> m_PlayerTag >> m_Type >> m_BuildingId >> m_Amount >> m_OnlyCompleted >> m_UpgradeId;
}

void CScriptConditionPlayerBuildingExists::Update() {
    BeginUpdate();
    const CGdEntity* player = ScriptEntityOfTag(m_PlayerTag);
    if (!player) {
        SetValue(0);
        return;
    }
    if (!ValueIsPlayer(*player)) return;
    std::uint8_t count = 0;
    CGdEntityQuery buildings(std::uint64_t(1) << CGdEntity::CATEGORY_BUILDING);
    while (CGdEntityPositioned* entity = buildings.Next()) {
        const auto* building = dynamic_cast<const CGdBuilding*>(entity);
        // The building's own type is matched against m_BuildingId, not m_Type. Unfinished
        // buildings are dropped only when completed ones are asked for.
        if (!building || building->GetOwnerID() != player->GetID() || !building->IsAlive() ||
            building->GetType() != m_BuildingId || (m_OnlyCompleted != 0 && !building->IsBuilt()))
            continue;
        if (m_UpgradeId != 0) {
            const auto* upgrades = dynamic_cast<const CGdAspectBuildingUpgrade*>(
                building->GetAspect(CGdAspect::TYPE_BUILDING_UPGRADE));
            // The upgrade state has to be exactly 1; a building without the upgrade aspect, or
            // with the upgrade in another state, is not counted.
            if (!upgrades || upgrades->GetUpgradeState(m_UpgradeId) != 1) continue;
        }
        ++count;
    }
    SetValue(count >= m_Amount ? 1 : 0);
}

void CScriptConditionPlayerBuildingExists::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_PlayerTag, "', BuildingID = ", m_BuildingId,
                          ", Type = ", GetTypeId(), ", Amount = ", unsigned(m_Amount),
                          ", OnlyCompleted = ", m_OnlyCompleted, ")");
}

void CScriptConditionPlayerBuildingExists::PutFields(CBaseStreamOutput& out) const {
    out << m_PlayerTag << m_Type << m_BuildingId << m_Amount << m_OnlyCompleted << m_UpgradeId;
}

CScriptConditionPlayerHasItem::CScriptConditionPlayerHasItem(std::string playerTag, std::uint32_t itemType,
                                                             std::uint32_t itemId, std::uint16_t amount,
                                                             std::uint32_t searchEquipment,
                                                             std::uint32_t searchHeroes)
    : CScriptFieldCondition(kTypeId),
      m_PlayerTag(std::move(playerTag)),
      m_ItemType(itemType),
      m_ItemId(itemId),
      m_Amount(amount),
      m_SearchEquipment(searchEquipment),
      m_SearchHeroes(searchHeroes) {}

CScriptConditionPlayerHasItem::CScriptConditionPlayerHasItem(CBaseStreamInput& in)
    : CScriptFieldCondition(kTypeId, in) {
    in >> m_PlayerTag >> m_ItemType >> m_ItemId >> m_Amount >> m_SearchEquipment >> m_SearchHeroes;
}

void CScriptConditionPlayerHasItem::Update() {
    BeginUpdate();
    // The search is left to the script commands, and their answer is recorded unchanged, not
    // reduced to 0 or 1. The two flags are 32-bit numbers in the record, where any nonzero value
    // means yes.
    SetValue(CGdCommandsScript::HasPlayerItem(m_PlayerTag, m_ItemType, m_ItemId, m_Amount,
                                              m_SearchEquipment != 0, m_SearchHeroes != 0));
}

void CScriptConditionPlayerHasItem::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_PlayerTag, "', ItemID = ", m_ItemId, ", Type = ", m_ItemType,
                          ", Amount = ", m_Amount, ", SearchEquip = ", m_SearchEquipment,
                          ", SearchHero = ", m_SearchHeroes, ")");
}

void CScriptConditionPlayerHasItem::PutFields(CBaseStreamOutput& out) const {
    out << m_PlayerTag << m_ItemType << m_ItemId << m_Amount << m_SearchEquipment << m_SearchHeroes;
}

CScriptConditionHeroHasItemEquipped::CScriptConditionHeroHasItemEquipped(std::string playerTag,
                                                                         std::string heroTag,
                                                                         std::uint32_t itemId)
    : CScriptFieldCondition(kTypeId),
      m_PlayerTag(std::move(playerTag)),
      m_HeroTag(std::move(heroTag)),
      m_ItemId(itemId) {}

CScriptConditionHeroHasItemEquipped::CScriptConditionHeroHasItemEquipped(CBaseStreamInput& in)
    : CScriptFieldCondition(kTypeId, in) {
    in >> m_PlayerTag >> m_HeroTag >> m_ItemId;
}

// The player and hero tags are passed on unchecked, so what an unknown tag gives is decided by the
// command and not here.
void CScriptConditionHeroHasItemEquipped::Update() {
    BeginUpdate();
    SetValue(CGdCommandsScript::IsHeroItemEquipped(m_PlayerTag, m_HeroTag, m_ItemId));
}

void CScriptConditionHeroHasItemEquipped::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_PlayerTag, "', Hero = '", m_HeroTag, "', ItemID = ", m_ItemId,
                          ")");
}

void CScriptConditionHeroHasItemEquipped::PutFields(CBaseStreamOutput& out) const {
    out << m_PlayerTag << m_HeroTag << m_ItemId;
}

// --- Lua ---

CScriptConditionTestLuaFunction::CScriptConditionTestLuaFunction(std::string function, std::uint32_t mode)
    : CScriptCondition(kTypeId), m_Function(std::move(function)), m_FunctionMode(mode) {}

// Takes nothing from the stream, because Save puts nothing there; reading even one field would
// consume the start of the next record. The restored mark tells such a condition from one made by
// a script with a function to call.
CScriptConditionTestLuaFunction::CScriptConditionTestLuaFunction(CBaseStreamInput& /*in*/)
    : CScriptCondition(kTypeId), m_Restored(true) {
    // Written once for each condition restored, at load time and not at each update.
    ScriptLogWriteLine(
        "TestLuaFunction (type id 62) restored from a save game without function name and mode: reads false");
}

// The function name and mode go into the checksum although they are not saved. The base part comes
// first, and the order influences the result.
void CScriptConditionTestLuaFunction::Crc(CBaseStreamOutput& out) const {
    CScriptCondition::Crc(out);
    out << m_Function << m_FunctionMode;
}

// Writes nothing, not even a base part. This has to stay in step with the stream constructor: a
// field written here alone would shift the reading of everything after it.
void CScriptConditionTestLuaFunction::Save(CBaseStreamOutput& /*out*/,
                                           CGdListenerLoadSaveSave* /*links*/) const {
    // The record is empty: the type id the container writes is all a save game holds of it.
}

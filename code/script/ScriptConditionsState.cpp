/*
 * Answers script questions about tagged entities, the script host, quests and the avatar, and the
 * time of day. A script's Update works out the current answer and hands it to SetValue or
 * SetResult; the tag conditions do this from a visitor that StateForEachTagged runs over the
 * entities of the tag. Save writes the base record, a version byte and then the fields, and the
 * load constructor reads them back in that order, so the two must change together. Crc feeds the
 * fields without the version byte. Some updates also change saved members or the script host, so
 * running one is not always a mere query.
 */
#include "ScriptConditionsState.h"

#include <sstream>

#include "BaseStreamTextOutput.h"
#include "GdAspect.h"
#include "GdAspectCombat.h"
#include "GdAspectHate.h"
#include "GdCommandsScript.h"
#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJobChainCollectResource.h"
#include "GdJobManager.h"
#include "GdPlayerBase.h"
#include "GdRandomGenerator.h"
#include "GdTagIterator.h"
#include "GdTriggerManager.h"
#include "GdPlayerServices.h"
#include "ResMain.h"
#include "ScriptActionFields.h"
#include "ScriptMain.h"

namespace {
constexpr std::uint32_t kStateWorkerTask = 1;
// Job types of the idle jobs; the collecting job and chain; silver as a figure's good and a chain's resource.
constexpr std::uint32_t kStateIdleJobs[] = {0, 1};
constexpr std::uint32_t kStateCollectJob = 3;
// Job types and chain types are separate numberings. The single-figure condition compares the
// current job with 3, the worker count compares the job chain with 4; the 4 for silver below is a
// resource and unrelated to the chain's 4.
constexpr std::uint32_t kStateCollectChain = 4;
constexpr std::uint32_t kStateSilver = 4;
// Combat states that count as fighting.
constexpr std::uint32_t kStateFightingBits = 0x4 | 0x8;
// The figure flag of a flying figure (it stands on the world's second height field).
constexpr std::uint32_t kStateFlyingFlag = 0x1;

// Gives one entity for the tag, or null when the administration does not exist, so callers have to
// cope with null. Conditions about a whole group use the walk below instead.
CGdEntity* StateEntityByTag(const std::string& tag) {
    return CGdIdAdministration::HasInstance() ? CGdIdAdministration::GetInstance().GetEntityByTag(tag) : nullptr;
}

// The entities of a tag or group in order; `visit` returns true to stop.
template <class Visit>
void StateForEachTagged(const std::string& tag, Visit&& visit) {
    // Without the administration the visitor is not called at all, so a condition keeps the value
    // it set before the walk.
    if (!CGdIdAdministration::HasInstance()) return;
    CGdTagIterator entities(tag);
    while (CGdEntity* entity = entities.Next()) {
        if (visit(*entity)) return;
    }
}

// 1 when the player's avatar is missing or dead.
int StateAvatarGone(const CGdPlayerBase& player) {
    // GetInstance is used without asking HasInstance first. The caller runs inside
    // StateForEachTagged, which has already made that check; a new caller from elsewhere has to
    // make it itself.
    const CGdEntity* avatar = CGdIdAdministration::GetInstance().GetEntity(player.GetAvatar().Figure);
    return avatar && avatar->IsAlive() ? 0 : 1;
}

// Idle means having a current job of an idle type. A figure whose manager reports no job does not
// count as idle.
bool StateIsIdle(const CGdFigure& figure) {
    CGdJobManager::SCurrentJob job;
    if (!figure.GetJobManager().GetCurrentJob(job) || !job.HasJob) return false;
    return job.JobType == kStateIdleJobs[0] || job.JobType == kStateIdleJobs[1];
}

// A dynamic_cast of null yields null, so the result of StateEntityByTag can be passed in directly:
// an unknown tag and an entity that is not a player both end as null here.
const IGdRPGData* StateRPGDataOf(const CGdEntity* entity) {
    const auto* player = dynamic_cast<const CGdPlayerBase*>(entity);
    return player ? player->GetRPGData() : nullptr;
}
}  // namespace

// --- shared layouts ---

CScriptTagCondition::CScriptTagCondition(std::uint32_t typeId, CBaseStreamInput& in) : CScriptCondition(typeId, in) {
    // The version is not used afterwards, but the byte must be taken from the stream, or the tag
    // would be read one byte too early.
    std::uint8_t version = 0;
    in >> version >> m_Tag;
}

void CScriptTagCondition::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "')");
}

// Derived conditions call this first and then add their own field, so the feed is base, tag, own
// field. Changing that order changes the checksum.
void CScriptTagCondition::Crc(CBaseStreamOutput& out) const {
    CScriptCondition::Crc(out);
    out << m_Tag;
}

void CScriptTagCondition::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptCondition::Save(out, links);
    // The cast matters: a bare 0 is an int and would select another stream operator than the
    // one-byte version the load constructor reads.
    out << std::uint8_t(0) << m_Tag;
}

CScriptPlainCondition::CScriptPlainCondition(std::uint32_t typeId, CBaseStreamInput& in)
    : CScriptCondition(typeId, in) {
    // The version byte is the whole of this class's own record, and it is still consumed so that
    // whatever follows in the stream stays aligned.
    std::uint8_t version = 0;
    in >> version;
}

void CScriptPlainCondition::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    out << "()";
}

void CScriptPlainCondition::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptCondition::Save(out, links);
    out << std::uint8_t(0);
}

// --- tagged units ---

void CScriptConditionScriptTagAlive::Update() {
    BeginScan();
    StateForEachTagged(m_Tag, [this](CGdEntity& entity) {
        // An entity that is neither figure, building nor player reports 0.
        int result = 0;
        const std::uint32_t category = entity.GetCategory();
        if (category == CGdEntity::CATEGORY_FIGURE || category == CGdEntity::CATEGORY_BUILDING) {
            result = entity.IsAlive() ? 1 : 0;
        } else if (category == CGdEntity::CATEGORY_PLAYER) {
            const auto* player = dynamic_cast<const CGdPlayerBase*>(StateEntityByTag(m_Tag));
            result = player ? StateAvatarGone(*player) : 1;
        }
        return SetResult(result) != 0;
    });
}

void CScriptConditionScriptTagAvatarAlive::Update() {
    BeginScan();
    // Only players and clans have an avatar to ask about.
    if (const CGdEntity* entity = StateEntityByTag(m_Tag)) {
        const std::uint32_t category = entity->GetCategory();
        // Leaves without setting a result. A tag that finds no entity does not come through here;
        // it goes on to the look-up by tag below.
        if (category != CGdEntity::CATEGORY_PLAYER && category != CGdEntity::CATEGORY_CLAN) return;
    }
    SetResult(CGdCommandsScript::IsScriptAvatarGone(m_Tag));
}

CScriptConditionFigureHasJob::CScriptConditionFigureHasJob(std::string tag, std::uint8_t job)
    : CScriptTagCondition(kTypeId, std::move(tag)), m_Job(job) {}

// The base constructor has already consumed the base record, the version byte and the tag, so the
// job byte is next.
CScriptConditionFigureHasJob::CScriptConditionFigureHasJob(CBaseStreamInput& in)
    : CScriptTagCondition(kTypeId, in), m_Job(0) {
    in >> m_Job;
}

// True when every figure of the tag has the job. The visitor stops at the first figure that leaves
// the value at 0, so no later figure can turn it back: idle, working, idle gives 1, then 0, and
// ends there with 0. Entities that are not figures are passed over, and a tag without figures
// keeps the 0 set before the walk. A job value matching neither branch also leaves 0.
void CScriptConditionFigureHasJob::Update() {
    BeginUpdate();
    SetValue(0);
    StateForEachTagged(m_Tag, [this](CGdEntity& entity) {
        const auto* figure = dynamic_cast<const CGdFigure*>(&entity);
        if (!figure) return false;
        if (m_Job == Idle) {
            SetValue(StateIsIdle(*figure) ? 1 : 0);
        } else if (m_Job == CollectSilver) {
            CGdJobManager::SCurrentJob job;
            // The operands run left to right: job is looked at only after GetCurrentJob has
            // succeeded. The figure must also have silver as its good, since the job type alone
            // does not tell which resource is collected.
            const bool collecting = figure->GetJobManager().GetCurrentJob(job) && job.HasJob &&
                                    job.JobType == kStateCollectJob && figure->GetGood() == kStateSilver;
            SetValue(collecting ? 1 : 0);
        }
        return GetValue() == 0;
    });
}

void CScriptConditionFigureHasJob::WriteDescription(CBaseStreamTextOutput& out) const {
    // Calls the base of the tag condition on purpose: the tag condition's own version would
    // already write a closed bracket with the tag, and this one writes tag and job in a single
    // bracket.
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "', Job = '", m_Job == Idle ? "Idle')" : "unknown')");
}

void CScriptConditionFigureHasJob::Crc(CBaseStreamOutput& out) const {
    CScriptTagCondition::Crc(out);
    out << m_Job;
}

// The tag condition writes its version byte and tag first and the job goes behind them, as the
// load constructor expects.
void CScriptConditionFigureHasJob::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptTagCondition::Save(out, links);
    out << m_Job;
}

void CScriptConditionScriptTagHasHate::Update() {
    BeginScan();
    StateForEachTagged(m_Tag, [this](CGdEntity& entity) {
        const auto* hate = dynamic_cast<const CGdAspectHate*>(entity.GetAspect(CGdAspect::TYPE_HATE));
        // An entity without the hate aspect is skipped without a result, so it neither ends the
        // walk nor counts as an answer.
        if (!hate) return false;
        bool hates = false;
        // An entry in the list is not enough, its value must differ from zero: values 0 and 0 give
        // false, 0 and 2.5 give true. A negative value counts as well.
        for (const auto& entry : hate->GetHateList().GetEntries()) hates |= entry.HateValue != 0.0f;
        return SetResult(hates ? 1 : 0) != 0;
    });
}

void CScriptConditionScriptTagIsFighting::Update() {
    BeginScan();
    StateForEachTagged(m_Tag, [this](CGdEntity& entity) {
        const auto* combat = dynamic_cast<const CGdAspectCombat*>(entity.GetAspect(CGdAspect::TYPE_COMBAT));
        if (!combat) return false;
        // Either bit is enough. The mask is 0xC, so state 0x5 leaves 0x4 and counts as fighting,
        // while state 0x3 leaves 0 and does not.
        return SetResult((combat->GetState() & kStateFightingBits) != 0 ? 1 : 0) != 0;
    });
}

void CScriptConditionFigureIsFlying::Update() {
    BeginUpdate();
    SetValue(0);
    StateForEachTagged(m_Tag, [this](CGdEntity& entity) {
        if (const auto* figure = dynamic_cast<const CGdFigure*>(&entity))
            SetValue((figure->GetFigureFlags() & kStateFlyingFlag) != 0 ? 1 : 0);
        // The walk is not cut short, and each figure overwrites the value, so the last figure of
        // the tag decides: flying then grounded gives 0, grounded then flying gives 1.
        return false;
    });
}

CScriptConditionHeroHasAbility::CScriptConditionHeroHasAbility(std::string tag, std::uint32_t ability)
    : CScriptTagCondition(kTypeId, std::move(tag)), m_Ability(ability) {}

CScriptConditionHeroHasAbility::CScriptConditionHeroHasAbility(CBaseStreamInput& in)
    : CScriptTagCondition(kTypeId, in), m_Ability(0) {
    in >> m_Ability;
}

// One entity with the ability is enough; the walk ends at the first. This is the opposite of the
// job condition above, where a single miss decides.
void CScriptConditionHeroHasAbility::Update() {
    BeginUpdate();
    SetValue(0);
    StateForEachTagged(m_Tag, [this](CGdEntity& entity) {
        if (!entity.GetAbility(std::int32_t(m_Ability))) return false;
        SetValue(1);
        return true;
    });
}

void CScriptConditionHeroHasAbility::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, ", Ability = ", m_Ability, "')");
}

void CScriptConditionHeroHasAbility::Crc(CBaseStreamOutput& out) const {
    CScriptTagCondition::Crc(out);
    out << m_Ability;
}

void CScriptConditionHeroHasAbility::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptTagCondition::Save(out, links);
    out << m_Ability;
}

// --- the script host's state ---

void CScriptConditionCutSceneSayEnded::Update() {
    BeginUpdate();
    // Once the value is 1 the update leaves before it touches the host. Without this, a condition
    // already fulfilled would go on consuming the ends of later lines.
    if (GetValue() == 1) return;
    CScriptMain* host = CScriptMain::Get();
    // The end counts only when the delay has run down to 0; until then the host's flag stays set
    // and a later update can pick it up. Taking it clears the flag, so one end fulfils one
    // condition: another condition updated afterwards finds the flag at 0.
    if (host && host->GetSayEnded() != 0 && host->GetSayDelay() == 0) {
        host->SetSayEnded(0);
        SetValue(1);
    } else {
        SetValue(0);
    }
}

void CScriptConditionVisualTimerActive::Update() {
    BeginUpdate();
    const CScriptMain* host = CScriptMain::Get();
    // Without a script host the timer counts as inactive.
    SetValue(host && host->IsVisualTimerActive() ? 1 : 0);
}

// --- quests and the avatar ---

CScriptConditionQuestState::CScriptConditionQuestState(std::string playerTag, std::string quest, std::uint8_t state)
    : CScriptCondition(kTypeId), m_PlayerTag(std::move(playerTag)), m_Quest(std::move(quest)), m_State(state) {}

CScriptConditionQuestState::CScriptConditionQuestState(CBaseStreamInput& in) : CScriptCondition(kTypeId, in), m_State(0) {
    std::uint8_t version = 0;
    in >> version >> m_PlayerTag >> m_Quest >> m_State;
}

void CScriptConditionQuestState::Update() {
    BeginUpdate();
    SetValue(0);
    const IGdRPGData* data = StateRPGDataOf(StateEntityByTag(m_PlayerTag));
    // The database's quest look-up treats an unknown name as a critical error: ask first.
    if (!data || !CResMain::HasInstance() || !CResMain::GetInstance().QuestTagExists(m_Quest)) return;
    std::uint32_t state = 0;
    // A player without a state for this quest leaves the value at 0, even when the condition asks
    // for state 0: a missing entry is not the same as a stored 0.
    if (!data->FindQuestState(CResMain::GetInstance().QuestGet(m_Quest).GetID(), state)) return;
    // Known accepts any state but 0, other values must match exactly. A stored state of 2
    // satisfies Known and a condition asking for 2.
    SetValue((m_State == Known ? state != 0 : state == m_State) ? 1 : 0);
}

void CScriptConditionQuestState::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_PlayerTag, "', Quest = '", m_Quest, "', State = ", m_State, ")");
}

void CScriptConditionQuestState::Crc(CBaseStreamOutput& out) const {
    CScriptCondition::Crc(out);
    out << m_PlayerTag << m_Quest << m_State;
}

void CScriptConditionQuestState::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptCondition::Save(out, links);
    out << std::uint8_t(0) << m_PlayerTag << m_Quest << m_State;
}

CScriptConditionAvatarIsFemale::CScriptConditionAvatarIsFemale(std::string playerTag, std::uint32_t female)
    : CScriptCondition(kTypeId), m_Female(female), m_PlayerTag(std::move(playerTag)) {}

CScriptConditionAvatarIsFemale::CScriptConditionAvatarIsFemale(CBaseStreamInput& in)
    : CScriptCondition(kTypeId, in), m_Female(0) {
    std::uint8_t version = 0;
    in >> version >> m_PlayerTag >> m_Female;
}

// The member holds the result: each update that is not locked overwrites it, so the word given to
// the constructor or loaded lasts until the first such update. Save and Crc therefore carry the
// latest answer. A missing player gives 0.
void CScriptConditionAvatarIsFemale::Update() {
    if (m_RefreshLock != 0) return;
    m_Female = 0;
    const IGdRPGData* data = StateRPGDataOf(StateEntityByTag(m_PlayerTag));
    if (data && data->IsAvatarFemale()) m_Female = 1;
    // The word decides: without this the condition could never become true.
    SetValue(m_Female != 0 ? 1 : 0);
}

void CScriptConditionAvatarIsFemale::Crc(CBaseStreamOutput& out) const {
    CScriptCondition::Crc(out);
    out << m_PlayerTag << m_Female;
}

void CScriptConditionAvatarIsFemale::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptCondition::Save(out, links);
    out << std::uint8_t(0) << m_PlayerTag << m_Female;
}

CScriptConditionIsSurianWithAvatar::CScriptConditionIsSurianWithAvatar(CBaseStreamInput& in)
    : CScriptCondition(kTypeId, in) {
    std::uint8_t version = 0;
    in >> version >> m_LastFlag;
}

// The player's tag is fixed here. The word is passed on as it is, not reduced to 0 or 1, and is
// kept in the member so that Save can write it.
void CScriptConditionIsSurianWithAvatar::Update() {
    m_LastFlag = 0;
    if (const IGdRPGData* data = StateRPGDataOf(StateEntityByTag("pl_Human")))
        m_LastFlag = std::int32_t(data->GetSurianWord());
    SetValue(m_LastFlag);
}

void CScriptConditionIsSurianWithAvatar::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptCondition::Save(out, links);
    out << std::uint8_t(0) << m_LastFlag;
}

// --- the world and the game ---

CScriptConditionIsDaytimeBetween::CScriptConditionIsDaytimeBetween(float startHour, float endHour)
    : CScriptCondition(kTypeId), m_EndHour(endHour), m_StartHour(startHour) {}

// The record holds the start hour before the end hour, although the initialisers name the end
// first.
CScriptConditionIsDaytimeBetween::CScriptConditionIsDaytimeBetween(CBaseStreamInput& in)
    : CScriptCondition(kTypeId, in), m_EndHour(0.0f), m_StartHour(0.0f) {
    std::uint8_t version = 0;
    in >> version >> m_StartHour >> m_EndHour;
}

void CScriptConditionIsDaytimeBetween::Update() {
    // The day time is a fraction of a day: 0.5 becomes hour 12. Both limits are exclusive, so with
    // start 12 and end 18 hour 12 itself is outside. The start has to be the smaller number: no
    // hour lies both above 22 and below 4, so such a span across midnight has to be built from two
    // conditions.
    const float hour = 24.0f * CGdTriggerManager::GetInstance().GetDayTime();
    SetValue(m_StartHour < hour && hour < m_EndHour ? 1 : 0);
}

void CScriptConditionIsDaytimeBetween::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    // The hours in the stream's default notation.
    std::ostringstream text;
    text << "(Start = '" << m_StartHour << ", End = " << m_EndHour << "')";
    out.Write(text.str());
}

void CScriptConditionIsDaytimeBetween::Crc(CBaseStreamOutput& out) const {
    CScriptCondition::Crc(out);
    out << m_StartHour << m_EndHour;
}

void CScriptConditionIsDaytimeBetween::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptCondition::Save(out, links);
    out << std::uint8_t(0) << m_StartHour << m_EndHour;
}

CScriptConditionWorkerHaveJob::CScriptConditionWorkerHaveJob(std::uint8_t amount, std::uint8_t job)
    : CScriptCondition(kTypeId), m_Amount(amount), m_Job(job) {}

CScriptConditionWorkerHaveJob::CScriptConditionWorkerHaveJob(CBaseStreamInput& in)
    : CScriptCondition(kTypeId, in), m_Amount(0), m_Job(0) {
    std::uint8_t version = 0;
    in >> version >> m_Amount >> m_Job;
}

// Counts the workers in the whole world, without regard to tag or owner, and compares the count
// with the wanted amount. A job value other than 0 or 1 counts nobody.
void CScriptConditionWorkerHaveJob::Update() {
    BeginUpdate();
    std::uint32_t count = 0;
    if (CGdIdAdministration::HasInstance()) {
        // The query takes a bit mask of categories. The 1 is widened to 64 bits before the shift
        // so that the mask has its full width.
        CGdEntityQuery figures(std::uint64_t(1) << CGdEntity::CATEGORY_FIGURE);
        while (CGdEntityPositioned* entity = figures.Next()) {
            const auto* figure = dynamic_cast<const CGdFigure*>(entity);
            if (!figure || figure->GetTask() != kStateWorkerTask) continue;
            if (m_Job == 0) {
                count += StateIsIdle(*figure) ? 1 : 0;
            } else if (m_Job == 1) {
                // Looks at the job chain, not at the current job as the single-figure condition
                // does, so a worker counts whichever job of the silver chain it is doing. The cast
                // gives null for no chain or another kind, and the type and resource are then not
                // asked for.
                const auto* chain =
                    dynamic_cast<const CGdJobChainCollectResource*>(figure->GetJobManager().GetCurrentJobChain());
                count += chain && chain->GetType() == kStateCollectChain && chain->GetResource() == kStateSilver ? 1 : 0;
            }
        }
    }
    // At least the amount, not exactly: with amount 3, two workers give 0 and five give 1. Amount
    // 0 is true even when there is no worker.
    SetValue(count >= m_Amount ? 1 : 0);
}

void CScriptConditionWorkerHaveJob::Crc(CBaseStreamOutput& out) const {
    CScriptCondition::Crc(out);
    out << m_Amount << m_Job;
}

void CScriptConditionWorkerHaveJob::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptCondition::Save(out, links);
    out << std::uint8_t(0) << m_Amount << m_Job;
}

CScriptConditionUserQuestionBox::CScriptConditionUserQuestionBox(std::string caption, std::string question)
    : CScriptCondition(kTypeId), m_Caption(std::move(caption)), m_Question(std::move(question)) {}

CScriptConditionUserQuestionBox::CScriptConditionUserQuestionBox(CBaseStreamInput& in)
    : CScriptCondition(kTypeId, in) {
    std::uint8_t version = 0;
    in >> version >> m_Caption >> m_Question >> m_Shown >> m_Answer;
}

// Takes two updates at least: the first marks the question as shown and reports 0, later ones
// report the answer member. Both members are in the record, so a condition loaded after being
// shown reports its answer at its first update.
void CScriptConditionUserQuestionBox::Update() {
    BeginUpdate();
    SetValue(0);
    if (m_Shown != 0)
        SetValue(m_Answer);
    else
        m_Shown = 1;
}

void CScriptConditionUserQuestionBox::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Caption = '", m_Caption, "', Question = '", m_Question, "', Shown = ", m_Shown,
                          ", Answer = ", m_Answer, ")");
}

// Shown and answer are part of the feed, so the checksum changes as the question progresses, not
// just with its texts.
void CScriptConditionUserQuestionBox::Crc(CBaseStreamOutput& out) const {
    CScriptCondition::Crc(out);
    out << m_Caption << m_Question << m_Shown << m_Answer;
}

void CScriptConditionUserQuestionBox::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptCondition::Save(out, links);
    out << std::uint8_t(0) << m_Caption << m_Question << m_Shown << m_Answer;
}

void CScriptConditionIsGameUnblocked::Update() {
    SetValue(CGdRandomGenerator::IsGameUnblocked());
}

#pragma once

#include <cstdint>
#include <string>

#include "ScriptCondition.h"

// Entity, quest and game-state conditions: the state of tagged units, of the player's avatar and quests, and
// of the running game. They evaluate on every update. A tag is a script tag or a script group (its members).
// Load constructors read what follows the type id.

// One tag (record version 0); described as "(Tag = '...')".
class CScriptTagCondition : public CScriptCondition {
public:
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    const std::string& GetTag() const { return m_Tag; }

protected:
    CScriptTagCondition(std::uint32_t typeId, std::string tag) : CScriptCondition(typeId), m_Tag(std::move(tag)) {}
    CScriptTagCondition(std::uint32_t typeId, CBaseStreamInput& in);

    std::string m_Tag;
};

// No fields of its own (record version 0); fed as the base. Described as "()" unless the class says otherwise.
class CScriptPlainCondition : public CScriptCondition {
public:
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

protected:
    explicit CScriptPlainCondition(std::uint32_t typeId) : CScriptCondition(typeId) {}
    CScriptPlainCondition(std::uint32_t typeId, CBaseStreamInput& in);
};

// A living tagged figure or building; for a tagged player, an avatar that is missing or dead (as level
// scripts use it).
class CScriptConditionScriptTagAlive : public CScriptTagCondition {
public:
    static constexpr std::uint32_t kTypeId = 10;
    explicit CScriptConditionScriptTagAlive(std::string tag) : CScriptTagCondition(kTypeId, std::move(tag)) {}
    explicit CScriptConditionScriptTagAlive(CBaseStreamInput& in) : CScriptTagCondition(kTypeId, in) {}
    void Update() override;
};

// True when the tagged player's avatar is not alive (or no entity carries the tag); a tag of another kind of
// entity reads nothing and stays false.
class CScriptConditionScriptTagAvatarAlive : public CScriptTagCondition {
public:
    static constexpr std::uint32_t kTypeId = 11;
    explicit CScriptConditionScriptTagAvatarAlive(std::string tag) : CScriptTagCondition(kTypeId, std::move(tag)) {}
    explicit CScriptConditionScriptTagAvatarAlive(CBaseStreamInput& in) : CScriptTagCondition(kTypeId, in) {}
    void Update() override;
};

// True when every tagged figure (at least one) does the job: idle, or collecting silver.
class CScriptConditionFigureHasJob : public CScriptTagCondition {
public:
    static constexpr std::uint32_t kTypeId = 12;
    enum EJob : std::uint8_t { Idle = 0, CollectSilver = 1 };
    CScriptConditionFigureHasJob(std::string tag, std::uint8_t job);
    explicit CScriptConditionFigureHasJob(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    void Update() override;

private:
    std::uint8_t m_Job;
};

class CScriptConditionScriptTagHasHate : public CScriptTagCondition {
public:
    static constexpr std::uint32_t kTypeId = 13;
    explicit CScriptConditionScriptTagHasHate(std::string tag) : CScriptTagCondition(kTypeId, std::move(tag)) {}
    explicit CScriptConditionScriptTagHasHate(CBaseStreamInput& in) : CScriptTagCondition(kTypeId, in) {}
    void Update() override;
};

class CScriptConditionScriptTagIsFighting : public CScriptTagCondition {
public:
    static constexpr std::uint32_t kTypeId = 14;
    explicit CScriptConditionScriptTagIsFighting(std::string tag) : CScriptTagCondition(kTypeId, std::move(tag)) {}
    explicit CScriptConditionScriptTagIsFighting(CBaseStreamInput& in) : CScriptTagCondition(kTypeId, in) {}
    void Update() override;
};

// Latches the host's say-ended flag once the say delay has run out; the first condition to see it takes it.
class CScriptConditionCutSceneSayEnded : public CScriptPlainCondition {
public:
    static constexpr std::uint32_t kTypeId = 19;
    CScriptConditionCutSceneSayEnded() : CScriptPlainCondition(kTypeId) {}
    explicit CScriptConditionCutSceneSayEnded(CBaseStreamInput& in) : CScriptPlainCondition(kTypeId, in) {}
    void Update() override;
};

// A quest of the tagged player in a state (Known: any state but none).
class CScriptConditionQuestState : public CScriptCondition {
public:
    static constexpr std::uint32_t kTypeId = 20;
    enum EState : std::uint8_t { None = 0, InProgress = 1, StateSolved = 2, SolveInActive = 3, Known = 99 };
    CScriptConditionQuestState(std::string playerTag, std::string quest, std::uint8_t state);
    explicit CScriptConditionQuestState(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    // A quest the game database does not know is in no state.
    void Update() override;

private:
    std::string m_PlayerTag;
    std::string m_Quest;
    std::uint8_t m_State;
};

class CScriptConditionVisualTimerActive : public CScriptPlainCondition {
public:
    static constexpr std::uint32_t kTypeId = 27;
    CScriptConditionVisualTimerActive() : CScriptPlainCondition(kTypeId) {}
    explicit CScriptConditionVisualTimerActive(CBaseStreamInput& in) : CScriptPlainCondition(kTypeId, in) {}
    void Update() override;
};

// The time of day strictly between two hours; a window across midnight is never true (as levels were built).
class CScriptConditionIsDaytimeBetween : public CScriptCondition {
public:
    static constexpr std::uint32_t kTypeId = 48;
    CScriptConditionIsDaytimeBetween(float startHour, float endHour);
    explicit CScriptConditionIsDaytimeBetween(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    void Update() override;

private:
    float m_EndHour;
    float m_StartHour;
};

// True when the tagged player's avatar is female. Described by its type name alone.
class CScriptConditionAvatarIsFemale : public CScriptCondition {
public:
    static constexpr std::uint32_t kTypeId = 49;
    // The word is replaced by the avatar's at the first update.
    CScriptConditionAvatarIsFemale(std::string playerTag, std::uint32_t female);
    explicit CScriptConditionAvatarIsFemale(CBaseStreamInput& in);
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    void Update() override;

private:
    std::uint32_t m_Female;
    // Never set: the word is refreshed at every update.
    std::uint32_t m_RefreshLock = 0;
    std::string m_PlayerTag;
};

// At least `amount` workers of the world do the job (idle, or collecting silver). Described by its type name
// alone.
class CScriptConditionWorkerHaveJob : public CScriptCondition {
public:
    static constexpr std::uint32_t kTypeId = 51;
    CScriptConditionWorkerHaveJob(std::uint8_t amount, std::uint8_t job);
    explicit CScriptConditionWorkerHaveJob(CBaseStreamInput& in);
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    void Update() override;

private:
    std::uint8_t m_Amount;
    std::uint8_t m_Job;
};

// False at its first update (the question counts as shown from then on), then the stored answer, which the
// presenting layer sets.
class CScriptConditionUserQuestionBox : public CScriptCondition {
public:
    static constexpr std::uint32_t kTypeId = 60;
    CScriptConditionUserQuestionBox(std::string caption, std::string question);
    explicit CScriptConditionUserQuestionBox(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    void Update() override;
    void SetAnswer(std::int32_t answer) { m_Answer = answer; }

private:
    std::string m_Caption;
    std::string m_Question;
    std::int32_t m_Shown = 0;
    std::int32_t m_Answer = 0;
};

// The flying flag of the last tagged figure. Its type id has no name, so its description is empty.
class CScriptConditionFigureIsFlying : public CScriptTagCondition {
public:
    static constexpr std::uint32_t kTypeId = 63;
    explicit CScriptConditionFigureIsFlying(std::string tag) : CScriptTagCondition(kTypeId, std::move(tag)) {}
    explicit CScriptConditionFigureIsFlying(CBaseStreamInput& in) : CScriptTagCondition(kTypeId, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override { CScriptCondition::WriteDescription(out); }
    void Update() override;
};

class CScriptConditionHeroHasAbility : public CScriptTagCondition {
public:
    static constexpr std::uint32_t kTypeId = 64;
    CScriptConditionHeroHasAbility(std::string tag, std::uint32_t ability);
    explicit CScriptConditionHeroHasAbility(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    void Update() override;

private:
    std::uint32_t m_Ability;
};

// The "pl_Human" player's Surian word. Described by its type name alone.
class CScriptConditionIsSurianWithAvatar : public CScriptCondition {
public:
    static constexpr std::uint32_t kTypeId = 65;
    CScriptConditionIsSurianWithAvatar() : CScriptCondition(kTypeId) {}
    explicit CScriptConditionIsSurianWithAvatar(CBaseStreamInput& in);
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    void Update() override;

private:
    std::int32_t m_LastFlag = 0;
};

// Described by its type name alone.
class CScriptConditionIsGameUnblocked : public CScriptPlainCondition {
public:
    static constexpr std::uint32_t kTypeId = 66;
    CScriptConditionIsGameUnblocked() : CScriptPlainCondition(kTypeId) {}
    explicit CScriptConditionIsGameUnblocked(CBaseStreamInput& in) : CScriptPlainCondition(kTypeId, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override { CScriptCondition::WriteDescription(out); }
    void Update() override;
};

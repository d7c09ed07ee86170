#pragma once

#include <cstdint>
#include <string>

#include "ScriptActionLayouts.h"

// Actions that steer a computer clan named by its tag: its AI on or off, its enemy list, its tech tree and
// its AI parameters. Each Execute is one script command, which reports a tag that names no clan itself.
// Records are of version 0; another version byte is read as 0. Load constructors read what follows the
// type id.

// The clan's tag alone; described as "(Player = '<tag>')".
class CScriptActionAiClan : public CScriptActionOneText {
public:
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    const std::string& GetClanTag() const { return m_Text; }

protected:
    using CScriptActionOneText::CScriptActionOneText;
};

class CScriptActionActivateClan : public CScriptActionAiClan {
public:
    static constexpr std::uint32_t kType = 18;
    explicit CScriptActionActivateClan(std::string clanTag)
        : CScriptActionAiClan(kType, std::move(clanTag)) {}
    explicit CScriptActionActivateClan(CBaseStreamInput& in) : CScriptActionAiClan(kType, in) {}
    void Execute() override;
};

class CScriptActionAiDeActivateClan : public CScriptActionAiClan {
public:
    static constexpr std::uint32_t kType = 96;
    explicit CScriptActionAiDeActivateClan(std::string clanTag)
        : CScriptActionAiClan(kType, std::move(clanTag)) {}
    explicit CScriptActionAiDeActivateClan(CBaseStreamInput& in) : CScriptActionAiClan(kType, in) {}
    void Execute() override;
};

// Empties the clan personality's run-time enemy list.
class CScriptActionAiClearEnemyList : public CScriptActionAiClan {
public:
    static constexpr std::uint32_t kType = 64;
    explicit CScriptActionAiClearEnemyList(std::string clanTag)
        : CScriptActionAiClan(kType, std::move(clanTag)) {}
    explicit CScriptActionAiClearEnemyList(CBaseStreamInput& in) : CScriptActionAiClan(kType, in) {}
    void Execute() override;
};

class CScriptActionAiFullTechtree : public CScriptActionAiClan {
public:
    static constexpr std::uint32_t kType = 97;
    explicit CScriptActionAiFullTechtree(std::string clanTag)
        : CScriptActionAiClan(kType, std::move(clanTag)) {}
    explicit CScriptActionAiFullTechtree(CBaseStreamInput& in) : CScriptActionAiClan(kType, in) {}
    void Execute() override;
};

// The clan's tag and the enemy's tag; an enemy tag that names nothing is ignored by the command.
class CScriptActionAiEnemy : public CScriptActionPlayerTag {
public:
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    const std::string& GetClanTag() const { return m_Player; }
    const std::string& GetEnemyTag() const { return m_Tag; }

protected:
    using CScriptActionPlayerTag::CScriptActionPlayerTag;
};

// The enemy joins the list unless it is in it.
class CScriptActionAiAddEnemy : public CScriptActionAiEnemy {
public:
    static constexpr std::uint32_t kType = 66;
    CScriptActionAiAddEnemy(std::string clanTag, std::string enemyTag)
        : CScriptActionAiEnemy(kType, std::move(clanTag), std::move(enemyTag)) {}
    explicit CScriptActionAiAddEnemy(CBaseStreamInput& in) : CScriptActionAiEnemy(kType, in) {}
    void Execute() override;
};

class CScriptActionAiRemoveEnemy : public CScriptActionAiEnemy {
public:
    static constexpr std::uint32_t kType = 65;
    CScriptActionAiRemoveEnemy(std::string clanTag, std::string enemyTag)
        : CScriptActionAiEnemy(kType, std::move(clanTag), std::move(enemyTag)) {}
    explicit CScriptActionAiRemoveEnemy(CBaseStreamInput& in) : CScriptActionAiEnemy(kType, in) {}
    void Execute() override;
};

// One entry (a building type and an upgrade) added to the clan's tech tree.
class CScriptActionAiAddToTechtree : public CScriptActionTagTwoNumbers {
public:
    static constexpr std::uint32_t kType = 98;
    CScriptActionAiAddToTechtree(std::string clanTag, std::int32_t type, std::int32_t upgrade)
        : CScriptActionTagTwoNumbers(kType, std::move(clanTag), type, upgrade) {}
    explicit CScriptActionAiAddToTechtree(CBaseStreamInput& in) : CScriptActionTagTwoNumbers(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// Any AI parameter of the clan by its id (5 is the clan's AI type); the value goes unchanged.
class CScriptActionAiSetClanParameterGeneric : public CScriptActionTagTwoNumbers {
public:
    static constexpr std::uint32_t kType = 67;
    CScriptActionAiSetClanParameterGeneric(std::string clanTag, std::int32_t parameter, std::int32_t value)
        : CScriptActionTagTwoNumbers(kType, std::move(clanTag), parameter, value) {}
    explicit CScriptActionAiSetClanParameterGeneric(CBaseStreamInput& in)
        : CScriptActionTagTwoNumbers(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// One fixed AI parameter of the clan, set to the value unchanged (no range check).
class CScriptActionAiClanParameter : public TScriptActionTagValue<std::int32_t> {
public:
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    std::uint32_t GetParameter() const { return m_Parameter; }

protected:
    CScriptActionAiClanParameter(std::uint32_t typeId, std::uint32_t parameter, std::string clanTag,
                                 std::int32_t value)
        : TScriptActionTagValue(typeId, std::move(clanTag), value), m_Parameter(parameter) {}
    CScriptActionAiClanParameter(std::uint32_t typeId, std::uint32_t parameter, CBaseStreamInput& in)
        : TScriptActionTagValue(typeId, in), m_Parameter(parameter) {}

private:
    std::uint32_t m_Parameter;
};

// The parameter ids of the AI data store's clan configuration.
class CScriptActionAiSetClanParameterAttackFrequency : public CScriptActionAiClanParameter {
public:
    static constexpr std::uint32_t kType = 68;
    static constexpr std::uint32_t kParameter = 0;
    CScriptActionAiSetClanParameterAttackFrequency(std::string clanTag, std::int32_t value)
        : CScriptActionAiClanParameter(kType, kParameter, std::move(clanTag), value) {}
    explicit CScriptActionAiSetClanParameterAttackFrequency(CBaseStreamInput& in)
        : CScriptActionAiClanParameter(kType, kParameter, in) {}
};

class CScriptActionAiSetClanParameterTroupsize : public CScriptActionAiClanParameter {
public:
    static constexpr std::uint32_t kType = 69;
    static constexpr std::uint32_t kParameter = 1;
    CScriptActionAiSetClanParameterTroupsize(std::string clanTag, std::int32_t value)
        : CScriptActionAiClanParameter(kType, kParameter, std::move(clanTag), value) {}
    explicit CScriptActionAiSetClanParameterTroupsize(CBaseStreamInput& in)
        : CScriptActionAiClanParameter(kType, kParameter, in) {}
};

class CScriptActionAiSetClanParameterMilitaryOffensive : public CScriptActionAiClanParameter {
public:
    static constexpr std::uint32_t kType = 70;
    static constexpr std::uint32_t kParameter = 2;
    CScriptActionAiSetClanParameterMilitaryOffensive(std::string clanTag, std::int32_t value)
        : CScriptActionAiClanParameter(kType, kParameter, std::move(clanTag), value) {}
    explicit CScriptActionAiSetClanParameterMilitaryOffensive(CBaseStreamInput& in)
        : CScriptActionAiClanParameter(kType, kParameter, in) {}
};

class CScriptActionAiSetClanParameterConstructionOffensive : public CScriptActionAiClanParameter {
public:
    static constexpr std::uint32_t kType = 71;
    static constexpr std::uint32_t kParameter = 3;
    CScriptActionAiSetClanParameterConstructionOffensive(std::string clanTag, std::int32_t value)
        : CScriptActionAiClanParameter(kType, kParameter, std::move(clanTag), value) {}
    explicit CScriptActionAiSetClanParameterConstructionOffensive(CBaseStreamInput& in)
        : CScriptActionAiClanParameter(kType, kParameter, in) {}
};

class CScriptActionAiSetClanParameterLevel : public CScriptActionAiClanParameter {
public:
    static constexpr std::uint32_t kType = 72;
    static constexpr std::uint32_t kParameter = 4;
    CScriptActionAiSetClanParameterLevel(std::string clanTag, std::int32_t value)
        : CScriptActionAiClanParameter(kType, kParameter, std::move(clanTag), value) {}
    explicit CScriptActionAiSetClanParameterLevel(CBaseStreamInput& in)
        : CScriptActionAiClanParameter(kType, kParameter, in) {}
};

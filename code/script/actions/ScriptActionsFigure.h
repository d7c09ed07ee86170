#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "GdCommandsScript.h"
#include "MatVector2.h"
#include "ScriptActionLayouts.h"

// Figure actions: they turn, remove, kill, move, stop, hand over, change and resurrect figures named by
// script tag, through the script commands or the script host's listeners. Load constructors read what follows
// the type id.

// One tag, described as "(Tag = '...')".
class CScriptActionFigureTagged : public CScriptActionOneText {
public:
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    const std::string& GetTag() const { return m_Text; }

protected:
    using CScriptActionOneText::CScriptActionOneText;
};

// A tag handed to one script command.
template <std::uint32_t Type, void (*Command)(const std::string&)>
class TScriptActionTagCommand : public CScriptActionFigureTagged {
public:
    static constexpr std::uint32_t kType = Type;
    explicit TScriptActionTagCommand(std::string tag) : CScriptActionFigureTagged(kType, std::move(tag)) {}
    explicit TScriptActionTagCommand(CBaseStreamInput& in) : CScriptActionFigureTagged(kType, in) {}
    void Execute() override { Command(m_Text); }
};

// A tag and a switch (on when not 0) handed to one script command; described by the type name alone.
template <std::uint32_t Type, void (*Command)(const std::string&, bool)>
class TScriptActionTagSwitch : public TScriptActionTagValue<std::int32_t> {
public:
    static constexpr std::uint32_t kType = Type;
    TScriptActionTagSwitch(std::string tag, std::int32_t enable)
        : TScriptActionTagValue(kType, std::move(tag), enable) {}
    explicit TScriptActionTagSwitch(CBaseStreamInput& in) : TScriptActionTagValue(kType, in) {}
    void Execute() override { Command(m_Tag, m_Value != 0); }
};

// Two texts saved and fed in order behind the class's version (read in every version); the classes describe
// them.
class CScriptActionTwoTexts : public CScriptAction {
public:
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    const std::string& GetFirst() const { return m_First; }
    const std::string& GetSecond() const { return m_Second; }

protected:
    CScriptActionTwoTexts(std::uint32_t typeId, std::string first, std::string second,
                          std::uint8_t version = 0)
        : CScriptAction(typeId), m_First(std::move(first)), m_Second(std::move(second)), m_Version(version) {}
    CScriptActionTwoTexts(std::uint32_t typeId, CBaseStreamInput& in, std::uint8_t version = 0);

    std::string m_First;
    std::string m_Second;

private:
    std::uint8_t m_Version;
};

// Turns the living figures of the tag towards the target tag's entity, or to the angle without a target.
class CScriptActionFigureLookAt : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 14;

    CScriptActionFigureLookAt(std::string tag, std::string targetTag);
    CScriptActionFigureLookAt(std::string tag, float angle);
    explicit CScriptActionFigureLookAt(CBaseStreamInput& in);

    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    std::string m_Tag;
    std::string m_TargetTag;
    float m_Angle = 0.0f;
};

// The figures of the tag leave the game; other entities of the tag are logged and left alone.
using CScriptActionFigureVanish = TScriptActionTagCommand<21, &CGdCommandsScript::DoCmdScriptFigureVanish>;

using CScriptActionFigureKill = TScriptActionTagCommand<22, &CGdCommandsScript::DoCmdScriptFigureKill>;

// Kills the weaker of the avatars of "pl_Human1" and the other player (the other one on a tie). Scripts pass
// a first player that is not kept: the field always holds "pl_Human1".
class CScriptActionAvatarKill : public CScriptActionTwoTexts {
public:
    static constexpr std::uint32_t kType = 23;
    static constexpr const char* kHumanPlayer = "pl_Human1";

    CScriptActionAvatarKill(const std::string& ignored, std::string otherPlayerTag);
    explicit CScriptActionAvatarKill(CBaseStreamInput& in) : CScriptActionTwoTexts(kType, in) {}

    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// Reads the health of the tagged player's avatar and changes nothing.
class CScriptActionHealthCompare : public CScriptActionFigureTagged {
public:
    static constexpr std::uint32_t kType = 24;
    explicit CScriptActionHealthCompare(std::string tag) : CScriptActionFigureTagged(kType, std::move(tag)) {}
    explicit CScriptActionHealthCompare(CBaseStreamInput& in) : CScriptActionFigureTagged(kType, in) {}
    void Execute() override;
};

// The commandable figures of the tag stop and stand idle.
using CScriptActionFigureStopJob = TScriptActionTagCommand<26, &CGdCommandsScript::DoCmdScriptFigureStopJob>;

// Living NPC-unit figures of the tag change to the player (or clan) and its team.
class CScriptActionFigureChangePlayer : public CScriptActionTwoTexts {
public:
    static constexpr std::uint32_t kType = 27;
    CScriptActionFigureChangePlayer(std::string tag, std::string playerTag)
        : CScriptActionTwoTexts(kType, std::move(tag), std::move(playerTag)) {}
    explicit CScriptActionFigureChangePlayer(CBaseStreamInput& in) : CScriptActionTwoTexts(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// Moves the figures of the tag to a free place near the position, or near the target tag's figure or object
// (whose place then becomes the action's position). The figure's place before the move is stored under the
// tag, so that CScriptActionTeleport2StoredPosition can bring it back.
class CScriptActionFigureTeleport : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 33;
    static constexpr std::uint8_t kVersion = 1;

    CScriptActionFigureTeleport(std::string tag, float x, float y, std::int32_t atTargetFiguresBlocking);
    CScriptActionFigureTeleport(std::string tag, std::string targetTag, std::int32_t atTargetFiguresBlocking);
    // Version 0 records carry no blocking flag: figures at the target then do not block.
    explicit CScriptActionFigureTeleport(CBaseStreamInput& in);

    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

    const CMatVector2& GetPosition() const { return m_Position; }
    std::uint32_t GetAtTargetFiguresBlocking() const { return m_AtTargetFiguresBlocking; }

private:
    std::uint32_t m_AtTargetFiguresBlocking = 0;
    std::string m_Tag;
    std::string m_TargetTag;
    CMatVector2 m_Position;
};

// Saved as tag, then team name.
class CScriptActionFigureChangeTeam : public CScriptActionTwoTexts {
public:
    static constexpr std::uint32_t kType = 53;
    CScriptActionFigureChangeTeam(std::string tag, std::string teamName)
        : CScriptActionTwoTexts(kType, std::move(tag), std::move(teamName)) {}
    explicit CScriptActionFigureChangeTeam(CBaseStreamInput& in) : CScriptActionTwoTexts(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// The caster of the tag casts the spell at the target tag's entity or at the position; without a caster tag
// the spell is made for the named team.
class CScriptActionFigureCastSpell : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 60;

    CScriptActionFigureCastSpell(std::string tag, std::int32_t spell, float power, std::string targetTag,
                                 float x, float y);
    CScriptActionFigureCastSpell(std::int32_t spell, float power, std::string teamName, std::string targetTag,
                                 float x, float y);
    explicit CScriptActionFigureCastSpell(CBaseStreamInput& in);

    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    void PutFields(CBaseStreamOutput& out) const;

    CMatVector2 m_Position;
    float m_Power = 0.0f;
    std::string m_Tag;
    std::string m_TargetTag;
    std::string m_TeamName;
    std::uint32_t m_Spell = 0;
};

// The living figures of the tag start a scripted talk.
class CScriptActionFigureJobTalk : public CScriptActionFigureTagged {
public:
    static constexpr std::uint32_t kType = 81;
    explicit CScriptActionFigureJobTalk(std::string tag) : CScriptActionFigureTagged(kType, std::move(tag)) {}
    explicit CScriptActionFigureJobTalk(CBaseStreamInput& in) : CScriptActionFigureTagged(kType, in) {}
    void Execute() override;
};

// Brings the figures of the tag back to the position stored for it by a teleport, once: the entry is taken.
class CScriptActionTeleport2StoredPosition : public CScriptActionFigureTagged {
public:
    static constexpr std::uint32_t kType = 87;
    explicit CScriptActionTeleport2StoredPosition(std::string tag)
        : CScriptActionFigureTagged(kType, std::move(tag)) {}
    explicit CScriptActionTeleport2StoredPosition(CBaseStreamInput& in)
        : CScriptActionFigureTagged(kType, in) {}
    void Execute() override;
};

// Replaces each figure of the tag by one of the unit; level 0 keeps each figure's level.
class CScriptActionFigureChangeUnit : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 90;
    static constexpr std::uint8_t kVersion = 1;

    CScriptActionFigureChangeUnit(std::string tag, std::int32_t unit, std::uint8_t level);
    // Version 0 records carry no level: 0, which keeps each figure's level.
    explicit CScriptActionFigureChangeUnit(CBaseStreamInput& in);

    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

    std::uint8_t GetLevel() const { return m_Level; }

private:
    std::uint8_t m_Level = 0;
    std::uint32_t m_Unit = 0;
    std::string m_Tag;
};

// The commandable figures of the source tag follow the target tag's living figure as one group.
class CScriptActionFigureFollow : public CScriptActionTwoTexts {
public:
    static constexpr std::uint32_t kType = 95;
    CScriptActionFigureFollow(std::string sourceTag, std::string targetTag)
        : CScriptActionTwoTexts(kType, std::move(sourceTag), std::move(targetTag)) {}
    explicit CScriptActionFigureFollow(CBaseStreamInput& in) : CScriptActionTwoTexts(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// Tells the script host's listeners to freeze the figures of the tag.
class CScriptActionFigureFreeze : public CScriptActionFigureTagged {
public:
    static constexpr std::uint32_t kType = 101;
    explicit CScriptActionFigureFreeze(std::string tag) : CScriptActionFigureTagged(kType, std::move(tag)) {}
    explicit CScriptActionFigureFreeze(CBaseStreamInput& in) : CScriptActionFigureTagged(kType, in) {}
    void Execute() override;
};

// Figure switches by tag: unswappable, corpse rot, roaming.
using CScriptActionFigureSetUnswappable =
    TScriptActionTagSwitch<122, &CGdCommandsScript::DoCmdScriptFigureSetUnswappable>;

class CScriptActionFigureSetCorpseRot
    : public TScriptActionTagSwitch<134, &CGdCommandsScript::DoCmdScriptFigureSetCorpseRot> {
public:
    using TScriptActionTagSwitch::TScriptActionTagSwitch;
    void WriteDescription(CBaseStreamTextOutput& out) const override;
};

using CScriptActionFigureRoamingEnable =
    TScriptActionTagSwitch<140, &CGdCommandsScript::DoCmdScriptFigureRoamingEnable>;

// Adds the amount to the mana buff of the living figures of the tag.
class CScriptActionFigureModifyMana : public TScriptActionTagValue<float> {
public:
    static constexpr std::uint32_t kType = 143;
    CScriptActionFigureModifyMana(std::string tag, float amount)
        : TScriptActionTagValue(kType, std::move(tag), amount) {}
    explicit CScriptActionFigureModifyMana(CBaseStreamInput& in) : TScriptActionTagValue(kType, in) {}
    void Execute() override;
};

// The tagged entity's loot may be taken directly. Described by its type name alone.
class CScriptActionFigureLootableDirectly : public CScriptActionOneText {
public:
    static constexpr std::uint32_t kType = 150;
    explicit CScriptActionFigureLootableDirectly(std::string tag)
        : CScriptActionOneText(kType, std::move(tag)) {}
    explicit CScriptActionFigureLootableDirectly(CBaseStreamInput& in) : CScriptActionOneText(kType, in) {}
    void Execute() override;
};

// Tells the script host's listeners to copy the source's equipment to the destination.
class CScriptActionFigureCopyEquipment : public CScriptActionTwoTexts {
public:
    static constexpr std::uint32_t kType = 152;
    CScriptActionFigureCopyEquipment(std::string sourceTag, std::string destinationTag)
        : CScriptActionTwoTexts(kType, std::move(sourceTag), std::move(destinationTag)) {}
    explicit CScriptActionFigureCopyEquipment(CBaseStreamInput& in) : CScriptActionTwoTexts(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// The player's hero rises at its grave; its dialog is enabled either way. Nothing when a text is empty. Feeds
// nothing into the checksum and writes no description, not even its type name.
class CScriptActionResurrect : public CScriptActionTwoTexts {
public:
    static constexpr std::uint32_t kType = 160;
    static constexpr std::uint8_t kVersion = 1;
    CScriptActionResurrect(std::string playerTag, std::string heroName)
        : CScriptActionTwoTexts(kType, std::move(playerTag), std::move(heroName), kVersion) {}
    explicit CScriptActionResurrect(CBaseStreamInput& in) : CScriptActionTwoTexts(kType, in, kVersion) {}
    void WriteDescription(CBaseStreamTextOutput&) const override {}
    void Execute() override;
    void Crc(CBaseStreamOutput&) const override {}
};

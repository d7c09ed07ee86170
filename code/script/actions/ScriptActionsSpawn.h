#pragma once

#include <cstdint>
#include <string>

#include "MatVector2.h"
#include "ResUnitID.h"
#include "ScriptAction.h"
#include "ScriptMain.h"

// Spawn actions: they put new units, heroes, avatars and headquarters into the world through the script
// commands. Load constructors read what follows the type id.

// The shared spawn of an NPC or RTS unit: a tagged unit of the unit information, at the position or at the
// target tag's entity, for the team name or the unit information's team. Type id 5, or 50 for a respawn of a
// unit placed on the map (its unit information comes from the script host when the action executes).
class CScriptActionSpawn : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 5;
    static constexpr std::uint32_t kTypeRespawn = 50;
    // Unit kinds of the unit id.
    enum EUnitKind : std::uint32_t { NPC = 1, RTS = 2 };
    static constexpr std::uint8_t kVersion = 4;

    // Records of version 2 and 3 lack the spawn effect, version 2 the team name; versions 0 and 1 carry the
    // unit information inline with the team by name (turned into the team's id here).
    CScriptActionSpawn(std::uint32_t typeId, CBaseStreamInput& in);

    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override { Spawn(); }
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    // The unit appears without its spawn effect.
    virtual void SpawnEffectDisable() { m_SpawnEffect = 0; }

    std::uint32_t GetSpawnEffect() const { return m_SpawnEffect; }
    const std::string& GetTag() const { return m_Tag; }
    const std::string& GetTargetTag() const { return m_TargetTag; }
    const std::string& GetTeamName() const { return m_TeamName; }
    const CMatVector2& GetPosition() const { return m_Position; }
    const CScriptMain::SUnitInformation& GetUnitInformation() const { return m_UnitInformation; }

protected:
    // The unit information holds level, unit and player kit, angle 0, team 0 and no loot.
    CScriptActionSpawn(std::uint32_t typeId, std::string tag, std::string targetTag,
                       const CMatVector2& position, std::string teamName, std::uint32_t level,
                       const CResUnitID& unit, std::string playerKit);

    // The shared spawn. A respawn first takes the host's unit information of the tag (nothing when it has
    // none); a target tag naming nothing spawns nothing.
    void Spawn();
    // The team byte of the player the tag names, into the unit information; nothing for another entity.
    void TakeTeamOfPlayer(const std::string& playerTag);

    std::uint32_t m_SpawnEffect = 1;
    std::string m_Tag;
    std::string m_TargetTag;
    std::string m_TeamName;
    CMatVector2 m_Position;
    CScriptMain::SUnitInformation m_UnitInformation;
};

// An NPC unit, at a level of its own or at the level of a reference player's avatar plus an offset (at least
// 1); or the respawn of a unit placed on the map under the tag. Feeds only the base's two words.
class CScriptActionSpawnNPC : public CScriptActionSpawn {
public:
    static constexpr std::uint32_t kType = 54;
    static constexpr std::uint32_t kTypeRespawn = 56;

    CScriptActionSpawnNPC(std::string tag, std::int32_t level, std::int32_t unit, float x, float y,
                          std::string teamName);
    CScriptActionSpawnNPC(std::string tag, std::int32_t level, std::int32_t unit, std::string targetTag,
                          std::string teamName);
    CScriptActionSpawnNPC(std::string tag, std::string referencePlayer, std::int32_t levelOffset,
                          std::int32_t unit, float x, float y, std::string teamName);
    CScriptActionSpawnNPC(std::string tag, std::string referencePlayer, std::int32_t levelOffset,
                          std::int32_t unit, std::string targetTag, std::string teamName);
    // Respawns, at the position or at the target tag's entity.
    CScriptActionSpawnNPC(std::string tag, float x, float y);
    CScriptActionSpawnNPC(std::string tag, std::string targetTag);
    CScriptActionSpawnNPC(std::uint32_t typeId, CBaseStreamInput& in);

    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

    const std::string& GetReferencePlayer() const { return m_ReferencePlayer; }
    std::int32_t GetLevelOffset() const { return m_LevelOffset; }

private:
    std::string m_ReferencePlayer;
    std::int32_t m_LevelOffset = 0;
};

// An RTS unit for the team of the tagged player, or into a player kit.
class CScriptActionSpawnRTS : public CScriptActionSpawn {
public:
    static constexpr std::uint32_t kType = 55;

    CScriptActionSpawnRTS(std::string tag, std::int32_t unit, std::int32_t level, std::string playerTag,
                          float x, float y);
    CScriptActionSpawnRTS(std::string tag, std::int32_t unit, std::int32_t level, std::string playerTag,
                          std::string targetTag);
    CScriptActionSpawnRTS(std::string tag, std::int32_t unit, std::int32_t level, float x, float y,
                          std::string playerKit);
    CScriptActionSpawnRTS(std::string tag, std::int32_t level, std::string targetTag, std::int32_t unit,
                          std::string playerKit);
    CScriptActionSpawnRTS(std::uint32_t typeId, CBaseStreamInput& in);

    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

    const std::string& GetPlayerTag() const { return m_PlayerTag; }

private:
    std::string m_PlayerTag;
};

// Untagged level-1 RTS units handed to a player or clan through a temporary player kit.
class CScriptActionSpawnRTSToPlayer : public CScriptActionSpawn {
public:
    static constexpr std::uint32_t kType = 138;
    static constexpr const char* kDummyKit = "pk_SpawnRTSDummyKit";
    // A count from a script that went negative would ask for thousands of millions of units.
    static constexpr std::uint32_t kMaxSpawned = 1000;

    CScriptActionSpawnRTSToPlayer(std::int32_t unit, std::string playerTag, float x, float y,
                                  std::int32_t count);
    CScriptActionSpawnRTSToPlayer(std::int32_t unit, std::string playerTag, std::string targetTag,
                                  std::int32_t count);
    CScriptActionSpawnRTSToPlayer(std::uint32_t typeId, CBaseStreamInput& in);

    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

    const std::string& GetPlayerTag() const { return m_PlayerTag; }
    std::uint32_t GetCount() const { return m_Count; }
    // How many units one execution spawns: none for a count that is negative as a signed number, at most
    // kMaxSpawned.
    std::uint32_t SpawnedCount() const;

private:
    std::string m_PlayerTag;
    std::uint32_t m_Count = 0;
};

// A hero of the player's RPG data, at the position or at the target tag's entity, turned to the angle.
class CScriptActionSpawnHero : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 82;

    CScriptActionSpawnHero(std::string playerTag, std::string heroName, float x, float y, float angle);
    CScriptActionSpawnHero(std::string playerTag, std::string heroName, std::string targetTag, float angle);
    // Version 0 records lack the target tag, versions below 2 the spawn effect (on then).
    explicit CScriptActionSpawnHero(CBaseStreamInput& in);

    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    virtual void SpawnEffectDisable() { m_SpawnEffect = 0; }

    std::uint32_t GetSpawnEffect() const { return m_SpawnEffect; }
    const std::string& GetTargetTag() const { return m_TargetTag; }
    const CMatVector2& GetPosition() const { return m_Position; }

private:
    std::string m_PlayerTag;
    std::string m_HeroName;
    std::string m_TargetTag;
    CMatVector2 m_Position;
    float m_Angle = 0.0f;
    std::uint32_t m_SpawnEffect = 1;
};

// The player's avatar, when it has none in the world, at the position or at the target tag's entity.
class CScriptActionSpawnAvatar : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 88;

    CScriptActionSpawnAvatar(std::string playerTag, float x, float y, float angle);
    CScriptActionSpawnAvatar(std::string playerTag, std::string targetTag, float angle);
    // Version 0 records lack the spawn effect (on then), versions below 2 the target tag.
    explicit CScriptActionSpawnAvatar(CBaseStreamInput& in);

    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    virtual void SpawnEffectDisable() { m_SpawnEffect = 0; }

    std::uint32_t GetSpawnEffect() const { return m_SpawnEffect; }
    const std::string& GetTargetTag() const { return m_TargetTag; }
    const CMatVector2& GetPosition() const { return m_Position; }

private:
    std::string m_PlayerTag;
    std::string m_TargetTag;
    CMatVector2 m_Position;
    float m_Angle = 0.0f;
    std::uint32_t m_SpawnEffect = 1;
};

// The main building of a race (the fraction), built for the named team with the player kit; nothing without
// a kit. The player tag and the spare value go along unused.
class CScriptActionSpawnHQ : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 157;

    CScriptActionSpawnHQ(std::int32_t spare, float x, float y, std::string teamName, std::string playerKit,
                         std::string playerTag, std::int32_t fraction);
    explicit CScriptActionSpawnHQ(CBaseStreamInput& in);

    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    std::string m_TeamName;
    std::string m_PlayerTag;
    std::string m_PlayerKit;
    std::uint32_t m_Fraction = 0;
    std::uint32_t m_Spare = 0;
    CMatVector2 m_Position;
};

#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "GtRandom.h"
#include "RPGDataListener.h"
#include "ResItemSlot.h"
#include "ResUnitID.h"

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;

// A player's quest book: per quest id its state, the reward equipment drawn when the quest was first set
// and the counters of its objectives. Generic rewards are drawn with the book's own generator.
// Record: u8 version 2, u16 count, per quest (ascending id) u32 id, u8 state (its low byte only), u16 count
// and the rewards (u8 type, u32 item, the generic id, u16 count), u16 count and the objectives (two u32 key
// words, u16 required, u16 current); then the generator's three words (not in version 1).
class CRPGQuest {
public:
    static constexpr uint32_t kRandomSeed = 0xF0F0;

    using SObjective = SRPGQuestObjective;
    struct SQuest {
        uint32_t State = 0;
        std::vector<CResItemSlot> RewardEquipment;
        std::map<CResUnitID, SObjective> Objectives;
        bool operator==(const SQuest&) const = default;
    };
    using QuestMap = std::map<uint32_t, SQuest>;

    CRPGQuest() : m_Random(kRandomSeed) {}

    // 0 for a quest never set.
    uint32_t GetState(uint32_t quest) const;
    // An existing quest only takes the state; a new one is built from its database record first (rewards
    // drawn once, objectives at 0). `level` is passed on to the generic item draw.
    void SetState(uint32_t quest, uint32_t state, uint8_t level);
    // The quest's reward equipment; a quest never set is reported and answers an empty list.
    const std::vector<CResItemSlot>& GetRewardEquipment(uint32_t quest) const;
    QuestMap& GetQuests() { return m_Quests; }
    const QuestMap& GetQuests() const { return m_Quests; }
    const CGtRandom& GetRandom() const { return m_Random; }

    void Save(CBaseStreamOutput& out) const;
    // Versions 2 and 1 (version 1 keeps the generator as it is). Throws std::runtime_error
    // "CRPGQuest::Load: wrong file version! (Version: N)\n" for another version, the stream's error on
    // truncated data; nothing changes then. Read quests join the book (an id already present keeps its entry).
    void Load(CBaseStreamInput& in);
    // u32 count; per quest u32 id, u32 state, the rewards and the objectives (no counts); the generator.
    void Crc(CBaseStreamOutput& out) const;
    void Dump(CBaseStreamTextOutput& out) const;

private:
    QuestMap m_Quests;
    CGtRandom m_Random;
};

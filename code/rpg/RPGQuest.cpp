/*
 * Keeps a player's quest entries by id and draws their random rewards. SetState builds an entry
 * the first time a quest is set; later calls change only its state, so rewards are not drawn
 * again. Drawn items and the generator are both stored, so a loaded version 2 book goes on drawing
 * where the saved one stopped. Save and Crc share the two writers at the top, whose field order
 * Load repeats by hand.
 */
#include "RPGQuest.h"

#include "BaseAssert.h"
#include "RPGRecord.h"
#include "ResMain.h"

namespace {
// A reward as the quest record stores and feeds it: u8 type, u32 item, the generic id, u16 count.
void WriteQuestReward(CBaseStreamOutput& out, const CResItemSlot& item) {
    out << uint8_t(item.GetType()) << item.GetItem();
    item.GetGenericItem().Save(out);
    out << item.GetCount();
}

void WriteQuestObjective(CBaseStreamOutput& out, const CResUnitID& key, const CRPGQuest::SObjective& objective) {
    key.Save(out);
    out << objective.Required << objective.Current;
}
}  // namespace

uint32_t CRPGQuest::GetState(uint32_t quest) const {
    const auto it = m_Quests.find(quest);
    return it == m_Quests.end() ? 0 : it->second.State;
}

void CRPGQuest::SetState(uint32_t quest, uint32_t state, uint8_t level) {
    const auto found = m_Quests.find(quest);
    if (found != m_Quests.end()) {
        found->second.State = state;
        return;
    }
    const CResMain& db = CResMain::GetInstance();
    const CResQuest& record = db.QuestGet(quest);
    SQuest entry;
    entry.State = state;
    // Draws take from the book's generator in record order, so reordering this loop would change
    // the results. Fixed items need no draw.
    for (const CResQuest::SRewardItem& reward : record.GetRewardItems()) {
        if (reward.item != 0) {
            entry.RewardEquipment.emplace_back(CResItemSlot::TYPE_EQUIPMENT, reward.item, CResGenericItemID(), 1);
            continue;
        }
        const CResGenericItemID drawn = db.CreateRandomGenericItem(0, reward.level, reward.requiredId, m_Random, level);
        // An incomplete draw adds nothing, so the list can be shorter than the record's.
        if (drawn.IsComplete()) entry.RewardEquipment.emplace_back(CResItemSlot::TYPE_GENERIC, 0, drawn, 1);
    }
    for (const auto& [key, required] : record.GetUnitMap()) entry.Objectives.emplace(key, SObjective{required, 0});
    m_Quests.emplace(quest, std::move(entry));
}

const std::vector<CResItemSlot>& CRPGQuest::GetRewardEquipment(uint32_t quest) const {
    static const std::vector<CResItemSlot> kNone;
    const auto it = m_Quests.find(quest);
    // The reference points into the book itself, so a caller must not keep it past the removal of
    // the quest.
    if (it != m_Quests.end()) return it->second.RewardEquipment;
    AssertFailedMsg("RPGQuest", 0, "", "CRPGQuest::GetRewardEquipment: quest not found (ID: %u)", unsigned(quest));
    return kNone;
}

void CRPGQuest::Save(CBaseStreamOutput& out) const {
    out << uint8_t(2) << uint16_t(m_Quests.size());
    for (const auto& [id, quest] : m_Quests) {
        // Crc feeds all 32 bits of the state, so a state must stay below 256 for a reloaded book
        // to give the same checksum.
        out << id << uint8_t(quest.State) << uint16_t(quest.RewardEquipment.size());
        for (const CResItemSlot& item : quest.RewardEquipment) WriteQuestReward(out, item);
        out << uint16_t(quest.Objectives.size());
        for (const auto& [key, objective] : quest.Objectives) WriteQuestObjective(out, key, objective);
    }
    m_Random.Save(out);
}

void CRPGQuest::Load(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != 1 && version != 2) RpgThrowWrongFileVersion("CRPGQuest::Load", version);
    uint16_t count = 0;
    in >> count;
    // Everything is read into locals and taken over at the end; a throw on the way leaves the book
    // and its generator as they were.
    QuestMap read;
    for (uint16_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        uint8_t state = 0;
        uint16_t rewards = 0;
        in >> id >> state >> rewards;
        SQuest quest;
        quest.State = state;
        for (uint16_t r = 0; r < rewards; ++r) {
            uint8_t type = 0;
            uint32_t item = 0;
            CResGenericItemID generic;
            uint16_t pieces = 0;
            in >> type >> item;
            generic.Load(in);
            in >> pieces;
            quest.RewardEquipment.emplace_back(type, item, generic, pieces);
        }
        uint16_t objectives = 0;
        in >> objectives;
        for (uint16_t o = 0; o < objectives; ++o) {
            const CResUnitID key(in);
            SObjective objective;
            in >> objective.Required >> objective.Current;
            quest.Objectives.emplace(key, objective);
        }
        read.emplace(id, std::move(quest));
    }
    CGtRandom random = m_Random;
    if (version == 2) random.Load(in);
    // Only ids the book lacks are moved over, but the generator is replaced even when no quest is
    // added.
    m_Quests.merge(read);
    m_Random = random;
}

void CRPGQuest::Crc(CBaseStreamOutput& out) const {
    out << uint32_t(m_Quests.size());
    for (const auto& [id, quest] : m_Quests) {
        out << id << quest.State;
        for (const CResItemSlot& item : quest.RewardEquipment) WriteQuestReward(out, item);
        for (const auto& [key, objective] : quest.Objectives) WriteQuestObjective(out, key, objective);
    }
    m_Random.Crc(out);
}

void CRPGQuest::Dump(CBaseStreamTextOutput& out) const {
    // The dump lists no quests; a difference in them shows only in the checksum.
    RpgDumpHeader(out, "CRPGQuest", RpgChecksum([&](CBaseStreamOutput& crc) { Crc(crc); }));
    m_Random.DebugDump(out);
    RpgDumpFooter(out, "CRPGQuest");
}

/*
 * Turns experience into levels and skill points, points into skills, and skills into spells, and
 * also recruits heroes, judges who may wear what and pays out finished quests. HeroAddXP, AddHero
 * and SetAutoSkill lead into AutoSkill, which learns through LearnSkill; for a hero, LearnSkill
 * calls AutoSkill again and then AutoSpellMemory, so one call can set off a chain. The tables of
 * levels, skills, units and quests come from CResMain. Listeners run in the middle of these
 * methods and may remove a hero, so code that needs the hero after an event looks it up again by
 * position.
 */
#include "RPGData.h"
#include "ResMain.h"

namespace {
// The hero unit record's skill list (skill id → mandatory flag, the first of the pair) and its spell-memory
// candidates per tier (the spell ids of the record's keyed spell maps).
bool IsRpgMandatorySkill(const std::pair<uint32_t, uint32_t>& entry) {
    // A mandatory skill is learned by AutoSkill even when the hero's auto-skill flag is 0.
    return entry.first != 0;
}

// Null when the unit has no candidates for the tier. The pointer leads into the unit record
// itself, so nothing is copied.
const std::map<uint32_t, uint32_t>* RpgMemoryCandidates(const CResUnitHero& unit, uint32_t tier) {
    const auto it = unit.GetPetSpells().find(tier);
    return it == unit.GetPetSpells().end() ? nullptr : &it->second;
}

// CanEquip refuses this hero items of kinds 1 and 2, with the item id below as the one exception,
// and IsSlotAllowedForHero closes slots 1 and 7 to it.
constexpr const char* kRpgRestrictedHeroTag = "HeroDidezu";
constexpr uint32_t kRpgRestrictedHeroItem = 1233;
}  // namespace

// The fraction is cut off, so some avatar levels bring no hero level: 12 gives 55 * 0.2 = 11, 13
// gives 59.5 * 0.2 = 11.9 and again 11, 14 gives 64 * 0.2 = 12.8 and thus 12.
uint16_t CRPGData::HeroLevelFor(uint16_t avatarLevel) {
    // The float constants, the arithmetic at full precision.
    const double scaled = (double(avatarLevel) * double(4.5f) + double(1.0f)) * double(0.2f);
    return uint16_t(scaled);
}

void CRPGData::HeroAddXP(uint32_t amount) {
    const CResMain& db = CResMain::GetInstance();
    // The sum below is taken in 64 bits so that a huge amount cannot wrap past the test. With a
    // last level at 1000 XP and an avatar at 990, an amount of 50 is cut to 9 and the avatar ends
    // at 999.
    const uint32_t max = db.XPTableGetMaxLevel().experience;
    const uint32_t xp = m_Avatar.GetXP();
    // Never past one below the last level's XP; an avatar already there gains nothing.
    if (uint64_t(amount) + xp >= max) amount = xp + uint64_t(1) >= max ? 0 : max - xp - 1;
    m_Avatar.AddXP(amount);
    // Reports the amount after the cut, which may be 0, and comes before the level events.
    Notify([&](CRPGDataListener& l) { l.OnXPGained(amount); });
    // One pass per level, so a large amount can raise several levels, each with its own skill
    // point and events. The loop ends at the first level that the table lacks or the XP does not
    // reach.
    while (true) {
        const uint16_t level = uint16_t(m_Avatar.GetLevel() + 1);
        if (!db.XPTableExists(level) || m_Avatar.GetXP() < db.XPTableGet(level).experience) break;
        m_Avatar.SetLevel(level, 0);
        m_Avatar.AddSkillPoints(1);
        const uint16_t heroLevel = HeroLevelFor(level);
        bool heroRose = false;
        for (uint16_t position = 0; position < kHeroPositions; ++position) {
            // Searched by position in each pass, since AutoSkill below sends events and a listener
            // may erase heroes, which would break a running iterator. A hero already at the hero
            // level gets no point.
            const auto it = m_Heroes.find(position);
            if (it == m_Heroes.end() || it->second.GetLevel() >= heroLevel) continue;
            CRPGFigureBase& hero = it->second;
            hero.SetLevel(heroLevel);
            hero.AddSkillPoints(1);
            heroRose = true;
            AutoSkill(position);
        }
        // Sent once all heroes have risen, so listeners see avatar and heroes at matching levels.
        Notify([&](CRPGDataListener& l) { l.OnLevelChanged(level); });
        if (heroRose) Notify([&](CRPGDataListener& l) { l.OnHeroesLevelUp(heroLevel); });
    }
}

// Nothing changes unless CanLearnSkill agrees. The point is spent and the skill entered before the
// spells, because the slot events sent for the spells let listeners read the character.
void CRPGData::LearnSkill(uint8_t character, uint32_t skill) {
    CRPGFigureBase* figure = FindCharacter(character);
    if (!figure || !figure->CanLearnSkill(skill)) return;
    figure->SubSkillPoints(1);
    figure->GetSkills().AddSkill(skill);
    // Character 2, the hero at position 1, has book 3 + 2 = 5 and memory 19 + 2 = 21.
    const uint32_t bookKind = uint32_t(RPG_CONTAINER_AVATAR_BOOK) + character;
    const uint32_t memoryKind = uint32_t(RPG_CONTAINER_AVATAR_MEMORY) + character;
    for (const CResSpellManager::SEntry& granted :
         CResMain::GetInstance().SkillGet(skill).GetSpellManager().GetEntries()) {
        figure = FindCharacter(character);  // a listener may have let the hero go
        if (!figure) return;
        // A non-zero word3 puts the spell into the book; zero takes it out of both book and
        // memory.
        if (granted.word3 != 0) {
            const uint16_t slot = figure->GetSpellBook().AddSpell(granted.spell);
            NotifySlot(bookKind, slot);
            continue;
        }
        const uint16_t bookSlot = figure->GetSpellBook().FindSpell(granted.spell);
        const uint16_t memorySlot = figure->GetSpellMemory().FindSpell(granted.spell);
        if (bookSlot != CRPGSpellBase::kNoSlot) {
            figure->GetSpellBook().ClearSlot(bookSlot);
            NotifySlot(bookKind, bookSlot);
        }
        // The book event may have removed the hero, hence the new lookup before clearing; the slot
        // event goes out either way.
        if (memorySlot != CRPGSpellBase::kNoSlot) {
            if (CRPGFigureBase* still = FindCharacter(character))
                still->GetSpellMemory().ClearSlot(memorySlot);
            NotifySlot(memoryKind, memorySlot);
        }
    }
    // Heroes go on spending what points they have left and then refill their memory with the
    // spells just gained. The avatar's choices are left to the player.
    if (character != 0) {
        AutoSkill(uint16_t(character - 1));
        AutoSpellMemory(uint16_t(character - 1));
    }
    // Comes after the nested learning, so in a chain of skills the last one learned is announced
    // first.
    Notify([&](CRPGDataListener& l) { l.OnStatsChanged(character); });
}

// Learns from the hero unit's skill list: mandatory skills in any case, the others only with the
// auto-skill flag set. Points are tested only on entry; inside the loop LearnSkill does the
// refusing.
void CRPGData::AutoSkill(uint16_t position) {
    const auto it = m_Heroes.find(position);
    if (it == m_Heroes.end() || it->second.GetSkillPointsLeft() == 0) return;
    const CResUnitHero& unit = CResMain::GetInstance().UnitGetHero(it->second.GetTemplate());
    for (const auto& [skill, flags] : unit.GetKeyMap()) {
        const auto hero = m_Heroes.find(position);
        if (hero == m_Heroes.end()) return;
        // LearnSkill runs this method again, so skills further down the list may already be known
        // when the outer loop reaches them.
        if (hero->second.GetSkills().HasSkill(skill)) continue;
        if (IsRpgMandatorySkill(flags) || hero->second.GetAutoSkill() != 0)
            LearnSkill(uint8_t(position + 1), skill);
    }
}

// Fills memory slots 0 to 2 from tiers 1 to 3. Each tier takes its lowest spell id whose skill the
// hero has; a tier without such a spell leaves its slot alone.
void CRPGData::AutoSpellMemory(uint16_t position) {
    const uint8_t character = uint8_t(position + 1);
    const CRPGFigureBase* figure = FindCharacter(character);
    if (!figure || static_cast<const CRPGHero*>(figure)->GetAutoSpellMemory() == 0) return;
    const CResMain& db = CResMain::GetInstance();
    const CResUnitHero& unit = db.UnitGetHero(figure->GetTemplate());
    const uint32_t memoryKind = uint32_t(RPG_CONTAINER_AVATAR_MEMORY) + character;
    // Looked up again after every event: a listener may have let the hero go.
    const auto memoryOf = [&]() -> CRPGSpellMemory* {
        CRPGFigureBase* hero = FindCharacter(character);
        return hero ? &hero->GetSpellMemory() : nullptr;
    };
    for (uint32_t tier = 1; tier <= 3; ++tier) {
        const std::map<uint32_t, uint32_t>* candidates = RpgMemoryCandidates(unit, tier);
        if (!candidates) continue;
        for (const auto& entry : *candidates) {
            const uint32_t spell = entry.first;
            const uint32_t skill = db.SkillGetBySpell(spell);
            const CRPGFigureBase* hero = FindCharacter(character);
            if (!hero) return;
            if (skill == 0 || !hero->GetSkills().HasSkill(skill)) continue;
            const uint16_t slot = uint16_t(tier - 1);
            // The spell is first taken out of the slot that holds it, so it never stands in two.
            // This also happens when that is the target slot: it is cleared, announced as removed
            // and set again.
            const uint16_t held = hero->GetSpellMemory().FindSpell(spell);
            if (held != CRPGSpellBase::kNoSlot) {
                memoryOf()->ClearSlot(held);
                NotifySpellMemory(character, spell, 0);
                NotifySlot(memoryKind, held);
                if (!memoryOf()) return;
            }
            // Sent before the slot is written, while the spell being replaced can still be read
            // from it.
            NotifySpellMemory(character, memoryOf()->GetSpell(slot), spell);
            if (CRPGSpellMemory* memory = memoryOf()) memory->SetSlot(slot, spell);
            NotifySlot(memoryKind, slot);
            break;
        }
    }
}

void CRPGData::SetAutoSkill(uint8_t character, uint32_t flag) {
    if (character != 0) {
        const uint16_t position = uint16_t(character - 1);
        GetHero(position).SetAutoSkill(flag);
        // Switching on spends saved points at once; switching off only stores the flag.
        if (flag != 0) AutoSkill(position);
    }
    Notify([&](CRPGDataListener& l) { l.OnAutoSkillChanged(character); });
}

void CRPGData::SetAutoSpellMemory(uint8_t character, uint32_t flag) {
    if (character != 0) {
        const uint16_t position = uint16_t(character - 1);
        GetHero(position).SetAutoSpellMemory(flag);
        // Fills the memory right away; with flag 0 the memorised spells stay as they are.
        if (flag != 0) AutoSpellMemory(position);
    }
    Notify([&](CRPGDataListener& l) { l.OnAutoSpellMemoryChanged(character); });
}

void CRPGData::SetHeroAutoSkill(uint8_t hero, uint32_t flag) {
    // FindCharacter is asked first because GetHero would report a missing hero. Hero 6, at
    // position 5, is already out of range.
    if (hero <= 5 && FindCharacter(hero)) SetAutoSkill(hero, flag);
}

void CRPGData::SetHeroAutoSpellMemory(uint8_t hero, uint32_t flag) {
    if (hero <= 5 && FindCharacter(hero)) SetAutoSpellMemory(hero, flag);
}

// Builds the hero completely from its unit record before inserting it, so listeners of OnHeroAdded
// see finished values.
bool CRPGData::AddHero(uint16_t position, uint32_t heroUnit) {
    const CResUnitHero& unit = CResMain::GetInstance().UnitGetHero(heroUnit);
    if (position == kNoHeroPosition) {
        // Heroes of a faction take positions 5 and 6, all others 0 to 4.
        const uint16_t first = unit.GetFaction() != 0 ? 5 : 0;
        const uint16_t end = unit.GetFaction() != 0 ? 7 : 5;
        // Ends at the first free position: with 0 and 1 taken, a hero without a faction gets 2.
        for (uint16_t p = first; p < end && position == kNoHeroPosition; ++p)
            if (!HasHero(p)) position = p;
        if (position == kNoHeroPosition) return false;
    } else if (position >= kHeroPositions || HasHero(position)) {
        return false;
    }
    const uint16_t level = HeroLevelFor(m_Avatar.GetLevel());
    CRPGHero hero(position);
    hero.SetAC(unit.GetArmor());
    hero.SetFemale(unit.GetFlags() & 1u);
    hero.SetHead(unit.GetHead());
    hero.SetHealth(unit.GetHealth());
    hero.SetMana(unit.GetMana());
    hero.SetLevel(level);
    hero.SetName(unit.GetName());
    hero.SetNPCTag(unit.GetNPCTag());
    hero.SetRace(unit.GetRace());
    // A unit with 2 points that joins at level 9 starts with 11.
    hero.SetSkillPointsLeft(uint16_t(unit.GetSkillPoints() + level));
    hero.SetTemplate(heroUnit);
    InsertHero(hero);
    Notify([&](CRPGDataListener& l) { l.OnHeroAdded(*this, position); });
    // Must run before the start items, since CanEquip tests the skills learned here.
    AutoSkill(position);
    for (const SResStartItem& start : unit.GetStartItems().GetEntries()) {
        const CResItemSlot item(start.item != 0 ? CResItemSlot::TYPE_EQUIPMENT : CResItemSlot::TYPE_GENERIC,
                                start.item, start.generic, 1);
        const auto it = m_Heroes.find(position);
        if (it == m_Heroes.end()) break;
        CRPGInventoryBase::SlotMap displaced;
        // An item that the slot or the hero cannot take is skipped; the hero still joins.
        if (!it->second.GetEquipment().CanPlace(start.slot, item, displaced) ||
            !CanEquip(uint8_t(position + 1), item))
            continue;
        it->second.GetEquipment().SetItem(start.slot, item);
        Notify([&](CRPGDataListener& l) { l.OnHeroChanged(position); });
    }
    return true;
}

// Takes the first hero unit with the tag; 0 for an unknown tag or when AddHero refuses.
uint32_t CRPGData::HeroAdd(uint16_t position, const std::string& tag) {
    for (const auto& [id, unit] : CResMain::GetInstance().GetUnitsHero())
        if (unit.GetNPCTag() == tag) return AddHero(position, id) ? 1 : 0;
    return 0;
}

bool CRPGData::CanEquip(uint8_t character, const CResItemSlot& item) const {
    const CRPGFigureBase* figure = FindCharacter(character);
    if (!figure) return false;
    if (character != 0 && static_cast<const CRPGHero*>(figure)->GetNPCTag() == kRpgRestrictedHeroTag) {
        const bool exempt =
            item.GetType() == CResItemSlot::TYPE_EQUIPMENT && item.GetItem() == kRpgRestrictedHeroItem;
        if (!exempt && (item.IsEmpty() || item.IsKind(1) || item.IsKind(2))) return false;
    }
    const std::vector<uint32_t>& required = item.GetIds().GetIds();
    if (!required.empty()) {
        // Flag bit 0 of an equipment item, any complete generic item: every listed skill is needed.
        const bool allRequired = item.IsKind(12);
        const CRPGSkillManager& skills = figure->GetSkills();
        // With two skills listed and one known, an item of kind 12 is refused and another one
        // passes.
        size_t known = 0;
        for (uint32_t skill : required) known += skills.HasSkill(skill) ? 1 : 0;
        if (allRequired ? known != required.size() : known == 0) return false;
    }
    return figure->GetLevel() >= item.GetLevel();
}

// Judges the slot alone. A missing hero gets true here; CanEquip is what refuses it.
bool CRPGData::IsSlotAllowedForHero(uint16_t slot, uint8_t character, const CResItemSlot&) const {
    if (character == 0 || (slot != 1 && slot != 7)) return true;
    const CRPGFigureBase* figure = FindCharacter(character);
    return !figure || static_cast<const CRPGHero*>(figure)->GetNPCTag() != kRpgRestrictedHeroTag;
}

bool CRPGData::CanUseSecondWeapon(uint8_t character) const {
    const CRPGFigureBase* figure = FindCharacter(character);
    if (!figure) return false;
    // Kind 7 in slot 5 rules it out whatever slot 6 holds.
    if (figure->GetEquipment().GetItem(5).IsKind(7)) return false;
    return figure->GetEquipment().GetItem(6).IsKind(13);
}

// The cases are tried in order: slot 5 decides alone, then slot 6 together with the defensive or
// the offensive mode.
uint32_t CRPGData::GetStanceFlag(uint8_t character) const {
    const CRPGFigureBase* figure = FindCharacter(character);
    if (!figure) return 0;
    const CRPGEquipment& equipment = figure->GetEquipment();
    if (equipment.GetItem(5).IsKind(7)) return 1;
    if (CanUseSecondWeapon(character) && figure->GetDefensiveMode() != 0) return 1;
    if (equipment.GetItem(6).IsKind(8) && figure->GetOffensiveMode() == 0) return 1;
    return 0;
}

bool CRPGData::FindQuestState(uint32_t quest, uint32_t& state) const {
    const auto& quests = m_Quests.GetQuests();
    const auto found = quests.find(quest);
    // `state` stays untouched for an unknown quest, so test the result before reading it.
    if (found == quests.end()) return false;
    state = found->second.State;
    return true;
}

uint32_t CRPGData::SetQuestState(uint32_t quest, uint32_t state, uint8_t level) {
    const uint32_t old = m_Quests.GetState(quest);
    m_Quests.SetState(quest, state, level);
    Notify([&](CRPGDataListener& l) { l.OnQuestStateChanged(quest, old, state); });
    // Only the step into state 2 pays; setting 2 again returns here.
    if (state != 2 || old == 2) return old;
    const CResQuest& record = CResMain::GetInstance().QuestGet(quest);
    for (const CResQuest::SMiscReward& reward : record.GetMiscRewards())
        AddItemToBackpack(
            CResItemSlot(CResItemSlot::TYPE_MISC, reward.item, CResGenericItemID(), reward.count));
    const std::vector<CResItemSlot> equipment = m_Quests.GetRewardEquipment(quest);
    for (const CResItemSlot& item : equipment) AddItemToBackpack(item);
    HeroAddXP(record.GetExperience());
    // Added last and without an event, so listeners called by the rewards above still read the old
    // sum.
    m_Coins += record.GetCoins();
    return old;
}

// Only quests in state 1 count. At 5 of 5 the objective is passed over and no further event is
// sent.
void CRPGData::CountQuestObjective(const CResUnitID& key) {
    for (auto& [quest, entry] : m_Quests.GetQuests()) {
        if (entry.State != 1) continue;
        const auto it = entry.Objectives.find(key);
        if (it == entry.Objectives.end() || it->second.Current >= it->second.Required) continue;
        ++it->second.Current;
        // A plain copy, because C++17 lambdas cannot capture a structured binding.
        const uint32_t id = quest;
        const SRPGQuestObjective* objective = &it->second;
        Notify([&](CRPGDataListener& l) { l.OnQuestObjectiveProgress(id, objective); });
    }
}

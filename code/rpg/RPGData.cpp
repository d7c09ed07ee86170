/*
 * Holds a player's role-playing state: avatar, heroes, inventory, quests, script data, travel
 * stones and random state. Load accepts stream versions 1 to 6, while Save writes version 6, and
 * the two must keep the same field order. Crc feeds a smaller selection of the state, which Dump
 * uses for its header. Callers address figures in two ways: a character number, where 0 is the
 * avatar and n is the hero at position n - 1, or a container kind, from which a fixed offset is
 * subtracted. Several of the changing methods tell the registered listeners after the change is
 * made.
 */
#include "RPGData.h"

#include <algorithm>

#include "BaseAssert.h"
#include "BaseStringConversion.h"
#include "GdPlayerBase.h"
#include "RPGRecord.h"

bool CRPGTravelStoneList::Add(const SStone& stone) {
    // The key is the pair of map name and target map. A second stone with the same pair is refused
    // with false, and the first keeps its tags and step.
    return m_Stones.emplace(std::make_pair(stone.MapName, stone.TargetMap), stone).second;
}

void CRPGTravelStoneList::Save(CBaseStreamOutput& out) const {
    out << uint8_t(2) << uint16_t(m_Stones.size());
    for (const auto& entry : m_Stones) {
        const SStone& s = entry.second;
        out << s.MapName << s.TargetMap << s.UITagHeader << s.UITag << s.ClaimStep;
    }
}

void CRPGTravelStoneList::Load(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    // Version 1 stones carry no claim step, so theirs keeps the default of SStone. A repeated pair
    // in the stream is dropped by Add.
    if (version != 1 && version != 2) RpgThrowWrongFileVersion("CRPGTravelStoneList::Load", version);
    uint16_t count = 0;
    in >> count;
    for (uint16_t i = 0; i < count; ++i) {
        SStone stone;
        in >> stone.MapName >> stone.TargetMap >> stone.UITagHeader >> stone.UITag;
        if (version == 2) in >> stone.ClaimStep;
        Add(stone);
    }
}

CRPGData::CRPGData(CBaseStreamInput& in) {
    Load(in);
}

// Nothing is reset first: a field that the stream's version lacks keeps its value, and a hero
// already present wins over a loaded one of the same position. A version 5 stream, for example,
// sets flags, CP, coins and the follow target but leaves m_SurianWithAvatar alone.
void CRPGData::Load(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version < 1 || version > 6) RpgThrowWrongFileVersion("CRPGData::Load", version);
    if (version >= 4) {
        in >> m_Flags >> m_CP >> m_Coins;
        if (version >= 5) in >> m_FollowTargetSet >> m_FollowTarget;
        if (version == 6) in >> m_SurianWithAvatar;
    } else {
        in >> m_Coins;
        // Only version 3 stores this value; later versions have the follow target instead, from
        // version 5 on.
        if (version == 3) in >> m_PartyFollow;
    }
    m_Avatar.Load(in);
    uint16_t heroes = 0;
    in >> heroes;
    for (uint16_t i = 0; i < heroes; ++i) {
        CRPGHero hero;
        hero.Load(in);
        InsertHero(hero);  // a second hero of one position is dropped
    }
    m_Inventory.Load(in);
    m_Quests.Load(in);
    m_ScriptData.Load(in);
    m_TravelStones.Load(in);
    // Version 1 ends after the travel stones, so reading on would run past its data.
    if (version >= 2) m_Random.Load(in);
}

void CRPGData::Save(CBaseStreamOutput& out) const {
    // The target is written as 0 while none is set, so an unused value does not reach the stream.
    // A new field here needs a new version number and a matching branch in Load.
    out << uint8_t(6) << m_Flags << m_CP << m_Coins << m_FollowTargetSet
        << (m_FollowTargetSet ? m_FollowTarget : 0u) << m_SurianWithAvatar;
    m_Avatar.Save(out);
    out << uint16_t(m_Heroes.size());
    for (const auto& entry : m_Heroes) entry.second.Save(out);
    m_Inventory.Save(out);
    m_Quests.Save(out);
    m_ScriptData.Save(out);
    m_TravelStones.Save(out);
    m_Random.Save(out);
}

// CP, the follow target, m_SurianWithAvatar, the travel stones and the random state are left out,
// so two states that differ only in these feed the same data. The order of the calls is part of
// the result.
void CRPGData::Crc(CBaseStreamOutput& out) const {
    // The party-follow value is no longer stored but still fed, so checksums stay comparable.
    out << m_Flags << m_Coins << m_PartyFollow;
    m_Avatar.Crc(out);
    out << uint16_t(m_Heroes.size());
    for (const auto& entry : m_Heroes) entry.second.Crc(out);
    m_Inventory.Crc(out);
    m_Quests.Crc(out);
    m_ScriptData.Crc(out);
}

void CRPGData::Dump(CBaseStreamTextOutput& out) const {
    // The checksum comes from running Crc into the stream that RpgChecksum supplies, so the header
    // reflects what Crc feeds and not what Save writes.
    RpgDumpHeader(out, "CRPGData", RpgChecksum([&](CBaseStreamOutput& crc) { Crc(crc); }));
    out << "Flags: " << char(m_Flags) << "\n";
    out << "Coins: " << unsigned(m_Coins) << "\n";
    out << "PartyFollow: " << int(m_PartyFollow) << "\n";
    m_Avatar.Dump(out);
    out << "Heroes: " << unsigned(m_Heroes.size()) << "\n";
    for (const auto& entry : m_Heroes) entry.second.Dump(out);
    m_Inventory.Dump(out);
    m_Quests.Dump(out);
    m_ScriptData.Dump(out);
    RpgDumpFooter(out, "CRPGData");
}

void CRPGData::AddListener(CRPGDataListener* listener, const char* name) {
    m_Listeners.Add(listener, name);
}

void CRPGData::RemoveListener(CRPGDataListener* listener) {
    m_Listeners.Remove(listener);
}

// Listeners are called even when the value is unchanged. It also enters the checksum through Crc.
void CRPGData::SetPartyFollowMode(uint32_t value) {
    m_PartyFollow = value;
    Notify([&](CRPGDataListener& l) { l.OnPlayerValueChanged(value); });
}

// Works as a toggle. With no target set, 7 is stored and announced; a following call with 9 does
// not switch over but clears the target, and a further call with 9 then sets it. Passing 0 clears
// in either state and announces that even if nothing was set.
void CRPGData::SetPartyFollow(uint32_t target) {
    if (!m_FollowTargetSet && target != 0) {
        m_FollowTargetSet = 1;
        m_FollowTarget = target;
        Notify([&](CRPGDataListener& l) { l.OnFollowTargetSet(*this, target); });
        return;
    }
    m_FollowTargetSet = 0;
    m_FollowTarget = 0;
    Notify([&](CRPGDataListener& l) { l.OnFollowTargetCleared(*this); });
}

void CRPGData::SetDefensiveMode(uint8_t character, uint32_t value) {
    if (CRPGFigureBase* figure = FindCharacter(character)) figure->SetDefensiveMode(value);
    // Listeners are told even if no such character exists and nothing was changed.
    Notify([&](CRPGDataListener& l) { l.OnFlagChanged(character); });
}

void CRPGData::SetOffensiveMode(uint8_t character, uint32_t value) {
    if (CRPGFigureBase* figure = FindCharacter(character)) figure->SetOffensiveMode(value);
    Notify([&](CRPGDataListener& l) { l.OnFlagChanged(character); });
}

uint32_t CRPGData::GetDefensiveMode(uint8_t character) const {
    const CRPGFigureBase* figure = FindCharacter(character);
    return figure ? figure->GetDefensiveMode() : 0;
}

uint32_t CRPGData::GetOffensiveMode(uint8_t character) const {
    const CRPGFigureBase* figure = FindCharacter(character);
    return figure ? figure->GetOffensiveMode() : 0;
}

CRPGInventoryBase& CRPGData::GetItemInventory(uint32_t kind) {
    if (kind == RPG_CONTAINER_MOUSE) return m_Inventory.GetMouse();
    // Every kind other than the mouse falls back to the backpack, without a report.
    return m_Inventory.GetBackpack();
}

CRPGHero& CRPGData::GetHero(uint16_t position) {
    const auto it = m_Heroes.find(position);
    if (it != m_Heroes.end()) return it->second;
    AssertFailedMsg("RPGData", 0, "", "CRPGData::GetHero: invalid hero position (Position: %u)", unsigned(position));
    // The object is shared by all failed lookups, so it is made fresh here; otherwise changes made
    // through an earlier failed lookup would show up in this one.
    m_NoHero = CRPGHero();
    return m_NoHero;
}

const CRPGHero& CRPGData::GetHero(uint16_t position) const {
    const auto it = m_Heroes.find(position);
    if (it != m_Heroes.end()) return it->second;
    AssertFailedMsg("RPGData", 0, "", "CRPGData::GetHero: invalid hero position (Position: %u)", unsigned(position));
    // A const lookup cannot reset m_NoHero and returns it as it stands.
    return m_NoHero;
}

CRPGEquipment& CRPGData::GetCharEquipment(uint32_t kind) {
    if (kind == RPG_CONTAINER_AVATAR_EQUIPMENT) return m_Avatar.GetEquipment();
    // A missing hero is reported and not made (it would be saved as a party member nobody recruited); the
    // stand-in's equipment is empty and saved nowhere, so a caller that goes on changes no one's.
    if (kind >= 12 && kind <= 16) return GetHero(uint16_t(kind - 12)).GetEquipment();
    AssertFailedMsg("RPGData", 0, "", "CRPGData::GetCharEquipment: ");
    return m_Avatar.GetEquipment();
}

// Returns the first match, or kNoHeroPosition if no hero has the tag. An empty tag is compared
// like any other and matches a hero whose tag is empty.
uint16_t CRPGData::GetHeroPositionByTag(const std::string& tag) const {
    for (const auto& [position, hero] : m_Heroes)
        if (hero.GetNPCTag() == tag) return position;
    return kNoHeroPosition;
}

bool CRPGData::HasHeroTemplate(uint32_t unit) const {
    for (const auto& entry : m_Heroes)
        if (entry.second.GetTemplate() == unit) return true;
    return false;
}

// Stores a copy under the hero's own position. If that position is taken, the hero already there
// stays and the result is false.
bool CRPGData::InsertHero(const CRPGHero& hero) {
    return m_Heroes.emplace(hero.GetPosition(), hero).second;
}

void CRPGData::RemoveHero(uint16_t position) {
    // Listeners hear of real removals only, and by then the hero is gone, so they get its position
    // and can no longer look it up.
    if (!m_Heroes.erase(position)) return;
    Notify([&](CRPGDataListener& l) { l.OnHeroRemoved(*this, position); });
}

uint32_t CRPGData::HeroRemove(const std::string& tag) {
    const uint16_t position = GetHeroPositionByTag(tag);
    if (position == kNoHeroPosition) return 0;
    RemoveHero(position);
    return 1;
}

CResItemSlot CRPGData::GetInventoryItem(uint32_t kind, uint16_t slot) const {
    if (kind == RPG_CONTAINER_MOUSE) return m_Inventory.GetMouse().GetItem(slot);
    if (kind == RPG_CONTAINER_BACKPACK) return m_Inventory.GetBackpack().GetItem(slot);
    if (kind == RPG_CONTAINER_AVATAR_EQUIPMENT) return m_Avatar.GetEquipment().GetItem(slot);
    // The hero position is the kind minus 12. A position without a hero is reported by GetHero and
    // read from m_NoHero, whereas an unknown kind quietly yields a default slot.
    if (kind >= 12 && kind <= 18) return GetHero(uint16_t(kind - 12)).GetEquipment().GetItem(slot);
    return CResItemSlot();
}

// Lets callers treat books and memories alike through their common base; kinds outside both ranges
// give null.
CRPGSpellBase* CRPGData::GetSpellList(uint32_t kind) {
    if (kind >= 3 && kind <= 8) return GetSpellBook(ERPGContainer(kind));
    if (kind >= 19 && kind <= 24) return GetSpellMemory(ERPGContainer(kind));
    return nullptr;
}

CRPGSpellBook* CRPGData::GetSpellBook(ERPGContainer kind) {
    if (kind == RPG_CONTAINER_AVATAR_BOOK) return &m_Avatar.GetSpellBook();
    // Kinds 4 to 8 are hero positions 0 to 4. For a missing hero the result is the book of
    // m_NoHero and not null, so a null test does not reveal that the hero is absent.
    if (kind > 3 && kind <= 8) return &GetHero(uint16_t(kind - 4)).GetSpellBook();
    return nullptr;
}

CRPGSpellMemory* CRPGData::GetSpellMemory(ERPGContainer kind) {
    if (kind == RPG_CONTAINER_AVATAR_MEMORY) return &m_Avatar.GetSpellMemory();
    // Same scheme with offset 20: kind 22 is the memory of the hero at position 2.
    if (kind > 19 && kind <= 24) return &GetHero(uint16_t(kind - 20)).GetSpellMemory();
    return nullptr;
}

uint16_t CRPGData::AddAvatarSpell(uint32_t spell) {
    const uint16_t slot = m_Avatar.GetSpellBook().AddSpell(spell);
    Notify([&](CRPGDataListener& l) { l.OnContainerSlotChanged(RPG_CONTAINER_AVATAR_BOOK, slot); });
    return slot;
}

// One call adds one plan, and the building takes precedence: (12, 5) adds building 12 and ignores
// the upgrade, while (0, 5) adds upgrade 5.
void CRPGData::AddBuildingPlan(uint32_t building, uint32_t upgrade) {
    if (building != 0)
        m_Inventory.GetBuildingPlan().AddPlan(building, 0);
    else
        m_Inventory.GetBuildingPlan().AddPlan(0, upgrade);
}

void CRPGData::AddTravelStone(const std::string& mapName, const std::string& targetMap, const std::string& uiTag,
                              const std::string& uiTagHeader, uint32_t step) {
    // SStone takes the header before the tag, the reverse of the parameter order. The result of
    // Add is dropped, so a stone already known is ignored and keeps its first step.
    m_TravelStones.Add({mapName, targetMap, uiTagHeader, uiTag, step});
}

// Announces an item only; the caller has to put it into the inventory itself.
void CRPGData::NotifyItemReceived(uint32_t type, uint32_t item, uint16_t count,
                                  const CResGenericItemID& generic) {
    Notify([&](CRPGDataListener& l) { l.OnItemReceived(*this, type, item, count, &generic); });
}

void CRPGData::SetAvatarSpell(uint32_t spell, uint32_t recastEnd) {
    m_Avatar.GetSpellMemory().SetReCastStep(spell, recastEnd);
}

void CRPGData::SetHeroSpell(uint16_t heroPosition, uint32_t spell, uint32_t recastEnd) {
    const auto it = m_Heroes.find(heroPosition);
    // A missing hero is skipped silently here, without the report GetHero would make.
    if (it != m_Heroes.end()) it->second.GetSpellMemory().SetReCastStep(spell, recastEnd);
}

// Character 0 is the avatar and 3 is the hero at position 2. Gives null for a missing hero, which
// callers in this class check for.
const CRPGFigureBase* CRPGData::FindCharacter(uint8_t character) const {
    if (character == 0) return &m_Avatar;
    const auto it = m_Heroes.find(uint16_t(character - 1));
    return it == m_Heroes.end() ? nullptr : &it->second;
}

CRPGFigureBase* CRPGData::FindCharacter(uint8_t character) {
    // The as_const selects the const overload; without it this function would call itself forever.
    // Casting the const away is allowed because this object is not const here.
    return const_cast<CRPGFigureBase*>(std::as_const(*this).FindCharacter(character));
}

bool CRPGData::GetCharacterStats(uint8_t position, SGdCharacterStats& out) const {
    const CRPGFigureBase* figure = FindCharacter(position);
    // For a missing character, out is left untouched.
    if (!figure) return false;
    SRPGCombatValues values;
    figure->GetCombatValues(values);
    out.Level = figure->GetLevel();
    out.HealthBase = values.Health;
    out.HealthEquip = values.HealthBonus;
    out.ArmorBase = values.AC;
    out.ArmorEquip = values.ACBonus;
    out.ManaBase = values.Mana;
    out.ManaEquip = values.ManaBonus;
    // The values are a local copy about to be destroyed, so the lists can be moved out of it.
    out.Attacks = std::move(values.Attacks);
    out.Abilities = std::move(values.Abilities);
    return true;
}

// Takes a character number, unlike the overload above that takes a container kind, and returns a
// copy. A missing character and an empty book both give an empty list.
std::vector<uint32_t> CRPGData::GetSpellBook(uint8_t position) const {
    std::vector<uint32_t> spells;
    if (const CRPGFigureBase* figure = FindCharacter(position))
        for (const auto& entry : figure->GetSpellBook().GetSpells()) spells.push_back(entry.second);
    return spells;
}

// Takes a hero position, not a character number: position 2 here is character 3 in
// GetCharacterHead. 0 means no such hero.
uint32_t CRPGData::GetHeroUnit(uint16_t heroPosition) const {
    const auto it = m_Heroes.find(heroPosition);
    return it == m_Heroes.end() ? 0 : it->second.GetTemplate();
}

std::string CRPGData::GetHeroName(uint16_t heroPosition) const {
    const auto it = m_Heroes.find(heroPosition);
    return it == m_Heroes.end() ? std::string() : WideToUtf8(it->second.GetName());
}

uint16_t CRPGData::GetCharacterHead(uint8_t position) const {
    const CRPGFigureBase* character = FindCharacter(position);
    return character ? character->GetHead() : 0;
}

bool CRPGData::IsCharacterFemale(uint8_t position) const {
    const CRPGFigureBase* character = FindCharacter(position);
    return character && character->GetFemale() != 0;
}

std::vector<uint32_t> CRPGData::GetHeroSkills(uint16_t heroPosition) const {
    const auto it = m_Heroes.find(heroPosition);
    if (it == m_Heroes.end()) return {};
    const std::set<uint32_t>& skills = it->second.GetSkills().GetSkills();
    // The set is ordered, so the ids come out ascending and without duplicates.
    return std::vector<uint32_t>(skills.begin(), skills.end());
}

std::vector<uint32_t> CRPGData::GetAvatarSkills() const {
    const std::set<uint32_t>& skills = m_Avatar.GetSkills().GetSkills();
    return std::vector<uint32_t>(skills.begin(), skills.end());
}

namespace {
// Lets code that knows only the IGdRPGData interface create this class from a stream. An error
// thrown by Load passes through to the caller.
class CRPGDataReader : public IGdRPGDataReader {
public:
    std::unique_ptr<IGdRPGData> CreateFromStream(CBaseStreamInput& in) override {
        return std::make_unique<CRPGData>(in);
    }
};
}  // namespace

void RpgInstallServices() {
    // Static because the registry is given a bare pointer, which has to stay valid after this
    // function returns. Calling again registers the same object.
    static CRPGDataReader reader;
    IGdRPGDataReader::Set(&reader);
}

CRPGData* RpgGetData(const CGdPlayerBase& player) {
    // Gives null both when the player has no data and when the data is of another class.
    return dynamic_cast<CRPGData*>(player.GetRPGData());
}

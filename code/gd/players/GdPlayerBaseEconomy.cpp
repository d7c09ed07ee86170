// The player's economy: counts and limits, goods, buildings, upgrades and levels.
#include <algorithm>

#include "GdIdAdministration.h"
#include "GdPlayerBase.h"
#include "GdPlayerServices.h"
#include "ResMain.h"
#include "ResSharedFields.h"
#include "ResUnitUpgrade.h"

namespace {
// One row per fraction: the three building upgrades that raise its population cap.
// GetPopulationCap counts the finished ones and uses the count as an index.
struct SCapUpgrades {
    uint32_t fraction;
    uint32_t upgrades[3];
};
// A fraction without a row keeps the basic cap of 30, whatever upgrades it has finished.
constexpr SCapUpgrades kCapUpgrades[] = {
    {1, {11, 12, 13}}, {2, {29, 31, 33}}, {3, {28, 30, 32}}, {8, {45, 46, 47}}, {9, {58, 59, 60}},
};
// Indexed by the number of finished cap upgrades, 0 to 3. A fourth upgrade per row would need a
// fifth value here, or the index would run past the end.
constexpr uint16_t kCapByUpgrades[] = {30, 50, 70, 80};
constexpr uint16_t kComputerWarriorLimit = 100;
}  // namespace

// --- counts and limits ---

uint16_t CGdPlayerBase::GetPopulationCap() const {
    std::set<uint32_t> mainBuildings;
    // Held ids are enough here: the finished and living checks used elsewhere are not applied.
    GetBuildingsOfType(mainBuildings, IGdAiRules::Get().AiRaceMainBuildingType(m_Fraction));
    if (mainBuildings.empty()) return kCapByUpgrades[0];
    unsigned done = 0;
    // Which upgrades are done does not matter, only how many: fraction 2 with 29 and 33 gives done
    // = 2 and a cap of 70.
    for (const SCapUpgrades& entry : kCapUpgrades) {
        if (entry.fraction != m_Fraction) continue;
        for (uint32_t upgrade : entry.upgrades) done += m_BuildingUpgradeList.count(upgrade) ? 1 : 0;
    }
    return kCapByUpgrades[done];
}

uint16_t CGdPlayerBase::GetEffectiveWarriorLimit() const {
    return std::min(m_WarriorLimit, IsComputerPlayer() ? kComputerWarriorLimit : GetPopulationCap());
}

bool CGdPlayerBase::HasFreeUnitSlots(uint8_t n) const {
    // Queued warriors already occupy their slots, and an exact fit passes: 45 alive + 3 queued + 2
    // new is allowed at a limit of 50. The sum is 32-bit, so two large 16-bit counts cannot wrap
    // below the limit.
    return uint32_t(m_WarriorCount) + m_WarriorCountQueue + n <= GetEffectiveWarriorLimit();
}

float CGdPlayerBase::GetUnitCountMultiplier() const {
    // Queued workers raise the price as living ones do: 15 alive and 5 queued make 20, which
    // already costs 1.5.
    const uint32_t workers = uint32_t(m_WorkerCount) + m_WorkerCountQueue;
    if (workers < 20) return 1.0f;
    if (workers < 40) return 1.5f;
    if (workers < 50) return 2.0f;
    return 2.5f;
}

// --- goods ---

uint32_t CGdPlayerBase::GetGoodAmount(uint32_t good) const {
    auto it = m_GoodAmount.find(good);
    return it == m_GoodAmount.end() ? 0 : it->second.Amount;
}

uint32_t CGdPlayerBase::TakeGood(uint32_t good, uint32_t amount, uint32_t, uint32_t) {
    auto it = m_GoodAmount.find(good);
    if (it == m_GoodAmount.end()) return 0;
    uint32_t& held = it->second.Amount;
    // Taking 50 from 30 leaves 0 and reports no shortage. The answer 0 also stands for a good not
    // held, so a caller that must pay in full has to compare GetGoodAmount first.
    held = held > amount ? held - amount : 0;
    return held;
}

uint32_t CGdPlayerBase::AddGood(uint32_t good, uint32_t amount) {
    auto it = m_GoodAmount.find(good);
    if (it == m_GoodAmount.end()) return 0;
    it->second.Amount += amount;
    return it->second.Amount;
}

void CGdPlayerBase::SetGood(uint32_t good, uint32_t amount) {
    // The save-game record keeps a good's id in one byte: a larger one would come back as another good.
    if (good > kMaxGood) return;
    // An existing entry keeps its Status, so the bonus bit survives a new amount. A new entry
    // starts with Status 0 until RefreshGoodBonus sets the bit.
    m_GoodAmount[good].Amount = amount;
}

uint32_t CGdPlayerBase::ApplyGoodBonus(uint32_t good, uint32_t amount) const {
    auto it = m_GoodAmount.find(good);
    if (it == m_GoodAmount.end() || !(it->second.Status & kGoodBonusStatus)) return amount;
    // Integer division drops the fraction: 7 yields 7 + 140 / 100 = 8, and amounts below 5 gain
    // nothing. The product fits 32 bits up to an amount of 214748364.
    return amount + amount * 20 / 100;
}

void CGdPlayerBase::RefreshGoodBonus(uint16_t buildingType) {
    const uint32_t good = IGdAiRules::Get().AiResourceKindOfBuilding(buildingType, m_Fraction);
    // 0 means the building type has no resource good for this fraction, so there is no bonus to
    // update.
    if (good == 0) return;
    bool present = false;
    if (const std::set<uint32_t>* buildings = GetBuildingSet(buildingType)) {
        present = std::any_of(buildings->begin(), buildings->end(), &IsFinishedLivingBuilding);
    }
    auto it = m_GoodAmount.find(good);
    if (it == m_GoodAmount.end()) return;
    uint8_t& status = it->second.Status;
    // Only the bonus bit changes; the other status bits stay as they were.
    status = present ? uint8_t(status | kGoodBonusStatus) : uint8_t(status & ~kGoodBonusStatus);
}

// --- buildings ---

CGdPlayerBase* CGdPlayerBase::FindPlayer(uint32_t id) {
    if (id == 0 || !CGdIdAdministration::HasInstance()) return nullptr;
    // The cast turns both a missing entity and an entity of another kind into null.
    return dynamic_cast<CGdPlayerBase*>(CGdIdAdministration::GetInstance().GetEntity(id));
}

// An id whose entity no longer exists counts as not finished, so stale ids in the building sets do
// no harm here. Unlike FindPlayer, this does not test for the id administration, which must exist.
bool CGdPlayerBase::IsFinishedLivingBuilding(uint32_t buildingId) {
    const CGdEntity* building = CGdIdAdministration::GetInstance().GetEntity(buildingId);
    return building &&
           (IGdPlayerBuildings::Get().GetBuildingFlags(*building) & IGdPlayerBuildings::BUILDING_FINISHED) &&
           building->IsAlive();
}

// Works on a copy of the ids, so the call may change the building list during the loop. Each id is
// checked right before its turn, which skips a building that an earlier call has ended.
template <class F>
void CGdPlayerBase::ForEachProducingBuilding(F&& call) const {
    std::set<uint32_t> all;
    GetAllBuildings(all);
    for (uint32_t id : all) {
        if (!IsFinishedLivingBuilding(id)) continue;
        call(*CGdIdAdministration::GetInstance().GetEntity(id));
    }
}

void CGdPlayerBase::AddBuilding(uint32_t buildingId, uint16_t buildingType) {
    m_BuildingList[buildingType].insert(buildingId);
    RefreshGoodBonus(buildingType);
}

void CGdPlayerBase::RemoveBuilding(uint32_t buildingId, uint16_t buildingType) {
    auto it = m_BuildingList.find(buildingType);
    // The id must leave the set before HandleBuildingLost looks for a replacement, or the lost
    // building could count as its own. An id that was not held cancels nothing.
    if (it != m_BuildingList.end() && it->second.erase(buildingId))
        HandleBuildingLost(buildingId, buildingType);
    RefreshGoodBonus(buildingType);
}

void CGdPlayerBase::HandleBuildingLost(uint32_t buildingId, uint16_t buildingType) {
    const CGdEntity* building = CGdIdAdministration::GetInstance().GetEntity(buildingId);
    // The flags are read from the entity, so the building must still be registered when it is
    // removed from the player; otherwise no orders are cancelled.
    if (!building ||
        !(IGdPlayerBuildings::Get().GetBuildingFlags(*building) & IGdPlayerBuildings::BUILDING_RTS))
        return;
    const std::set<uint32_t>& others = m_BuildingList[buildingType];
    if (std::any_of(others.begin(), others.end(), &IsFinishedLivingBuilding)) return;
    ForEachProducingBuilding([buildingType](CGdEntity& producer) {
        IGdPlayerBuildings::Get().CancelOrdersNeedingBuilding(producer, buildingType);
    });
}

bool CGdPlayerBase::HasBuilding(uint32_t buildingId, uint16_t buildingType) {
    // The lookup may insert an empty set, after which HasBuildingType answers true for the type
    // and GetBuildingTypeCount includes it.
    return m_BuildingList[buildingType].count(buildingId) != 0;
}

// The pointer refers to the live set, so later additions and removals show through it. Copy the
// set before doing anything that may change it while iterating.
const std::set<uint32_t>* CGdPlayerBase::GetBuildingSet(uint16_t buildingType) const {
    auto it = m_BuildingList.find(buildingType);
    return it == m_BuildingList.end() ? nullptr : &it->second;
}

void CGdPlayerBase::GetAllBuildings(std::set<uint32_t>& out) const {
    // Adds to what `out` already holds, whereas GetBuildingsOfType replaces its content.
    for (const auto& [type, buildings] : m_BuildingList) out.insert(buildings.begin(), buildings.end());
}

void CGdPlayerBase::GetBuildingsOfType(std::set<uint32_t>& out, uint16_t buildingType) const {
    const std::set<uint32_t>* buildings = GetBuildingSet(buildingType);
    out = buildings ? *buildings : std::set<uint32_t>();
}

bool CGdPlayerBase::HasRequiredBuildings(const CResRequirements& requirements) const {
    // The listed types are alternatives, so one finished living building of any of them is enough.
    // The upgrades below must all be done.
    if (requirements.HasRequiredBuildings()) {
        bool found = false;
        for (uint16_t type : requirements.GetRequiredBuildings()) {
            const std::set<uint32_t>* buildings = GetBuildingSet(type);
            if (buildings && std::any_of(buildings->begin(), buildings->end(), &IsFinishedLivingBuilding)) {
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    for (uint16_t id : requirements.GetRequiredIds()) {
        if (!IsBuildingUpgradeDone(id)) return false;
    }
    return true;
}

// --- upgrades ---

void CGdPlayerBase::RemoveBuildingUpgrade(uint32_t id, uint32_t buildingId) {
    std::set<uint32_t> all;
    GetAllBuildings(all);
    for (uint32_t other : all) {
        // The building being lost may still be in the list, so it must not count as a provider of
        // its own upgrade.
        if (other == buildingId) continue;
        const CGdEntity* building = CGdIdAdministration::GetInstance().GetEntity(other);
        if (building && IGdPlayerBuildings::Get().ProvidesBuildingUpgrade(*building, id)) return;
    }
    if (!m_BuildingUpgradeList.count(id)) return;
    ForEachProducingBuilding(
        [id](CGdEntity& producer) { IGdPlayerBuildings::Get().CancelOrdersNeedingUpgrade(producer, id); });
    // Erased only after the cancelling, so IsBuildingUpgradeDone still answers true while the
    // orders are being cancelled.
    m_BuildingUpgradeList.erase(id);
}

void CGdPlayerBase::FinishUnitUpgrade(uint32_t id) {
    const CResUnitUpgrade& upgrade = CResMain::GetInstance().UnitUpgradeGet(id);
    // The two upgrades of one unit type exclude each other.
    if (m_UnitUpgradeList.count(upgrade.GetPartner())) RemoveUnitUpgrade(upgrade.GetPartner());
    // The partner is removed even when this id turns out to be unknown. It has to go first because
    // emplace keeps an existing key: with a partner's mapping 5 → 6 still present, 5 → 7 would be
    // ignored.
    auto it = m_UnitUpgradeList.find(id);
    if (it == m_UnitUpgradeList.end()) return;
    it->second = 1;
    m_UnitTypeReplacement.emplace(upgrade.GetUnit(), upgrade.GetTargetUnit());
    m_UnitTypeOrigin.emplace(upgrade.GetTargetUnit(), upgrade.GetUnit());
}

void CGdPlayerBase::RemoveUnitUpgrade(uint32_t id) {
    auto it = m_UnitUpgradeList.find(id);
    if (it == m_UnitUpgradeList.end()) return;
    // A started upgrade has not added any mappings. Erasing them regardless could remove those of
    // the finished partner, which shares the base unit type.
    if (it->second != 0) {
        const CResUnitUpgrade& upgrade = CResMain::GetInstance().UnitUpgradeGet(id);
        m_UnitTypeReplacement.erase(upgrade.GetUnit());
        m_UnitTypeOrigin.erase(upgrade.GetTargetUnit());
    }
    m_UnitUpgradeList.erase(it);
}

uint32_t CGdPlayerBase::GetUnitUpgradeDone(uint32_t id) const {
    auto it = m_UnitUpgradeList.find(id);
    return it == m_UnitUpgradeList.end() ? 0 : it->second;
}

// A single lookup: the result is not looked up again for a further upgrade.
uint32_t CGdPlayerBase::GetUpgradedUnitType(uint32_t unitType) const {
    auto it = m_UnitTypeReplacement.find(unitType);
    return it == m_UnitTypeReplacement.end() ? unitType : it->second;
}

// --- levels ---

uint16_t CGdPlayerBase::GetAvatarLevel() const {
    // A player read from a map has no RPG data: its levels start from 0 (callers raise level 0 to 1).
    return m_RPGData ? m_RPGData->GetAvatarLevel() : 0;
}

uint16_t CGdPlayerBase::GetScaledLevel() const {
    // Level 10 gives 46 × 0.2 = 9.2, so 9; level 0 gives 0.2, so 0.
    const float scaled = float(GetAvatarLevel()) * 4.5f + 1.0f;
    return uint16_t(scaled * 0.2f);
}

uint16_t CGdPlayerBase::GetUnitLevel() const {
    // Multiplies before dividing to keep precision: level 10 gives 33 / 5 = 6, level 4 gives 15 /
    // 5 = 3, and level 0 gives 0.
    return uint16_t(3 * (uint32_t(GetAvatarLevel()) + 1) / 5);
}

uint16_t CGdPlayerBase::GetTitanLevel() const {
    return GetAvatarLevel();
}

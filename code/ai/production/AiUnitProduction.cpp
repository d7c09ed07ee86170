/*
 * Decides which unit a clan trains next and sets it as the order kept by the base class. Decide
 * looks after the workers first, then in mode 3 the avatar and heroes, and otherwise leaves it to
 * chance whether a worker or a fighting unit is next. ChooseUnit compares each type's wanted
 * share, from the weights in an XML list, with its share of the units present and pending. The
 * figure events keep those counts current, and the building and upgrade events refresh the
 * blackboard's map of possible units, on which the orders rest.
 */
#include "AiUnitProduction.h"

#include <tinyxml.h>

#include <algorithm>
#include <set>

#include "AiBlackboard.h"
#include "AiBuildingContractor.h"
#include "AiClan.h"
#include "AiContractorWorld.h"
#include "AiDataStore.h"
#include "AiInfluenceMapResource.h"
#include "AiRaceTables.h"
#include "BaseStream.h"
#include "BaseStreamException.h"
#include "GdAspectUnitProductionRTS.h"
#include "GdBuilding.h"
#include "GdCommands.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdPlayerRules.h"
#include "GdRandomGenerator.h"
#include "ResMain.h"
#include "XmlFile.h"

namespace {

constexpr uint32_t kAiUnitDemonicRace = 9;
constexpr int32_t kAiUnitSpawnGood = 5;
constexpr uint16_t kAiUnitHeroSlots = 5;
// The id administration's state in which a lost building changes what the clan can produce.
constexpr uint32_t kAiUnitRemovalState = 7;

// The first element of that name, depth first in document order.
const TiXmlElement* AiUnitFindElement(const TiXmlNode& node, const char* name) {
    for (const TiXmlElement* child = node.FirstChildElement(); child; child = child->NextSiblingElement()) {
        // A child is tested before its own descendants, and those before its next sibling. The
        // starting node itself is not tested.
        if (child->ValueStr() == name) return child;
        if (const TiXmlElement* found = AiUnitFindElement(*child, name)) return found;
    }
    return nullptr;
}

int32_t AiUnitAttributeInt(const TiXmlElement& element, const char* name) {
    int value = 0;
    // A missing attribute and one that is not a number both give 0, which ReadUnitList takes as a
    // reason to skip the unit.
    return element.QueryIntAttribute(name, &value) == TIXML_SUCCESS ? int32_t(value) : 0;
}

uint16_t AiUnitDraw() {
    return CGdRandomGenerator::GetInstance().GetRandom().Next(100);
}

const CResUnitRTS* AiUnitRecord(uint32_t unitType) {
    const CResMain& db = CResMain::GetInstance();
    // Existence is asked first, so an unknown type gives null and callers can pass it over.
    return db.UnitRTSExists(unitType) ? &db.UnitGetRTS(unitType) : nullptr;
}

CGdAspectUnitProductionRTS* AiUnitProductionOf(const CGdBuilding& building) {
    // The aspect type asked for is what justifies the cast. Both callers test the result for null.
    return static_cast<CGdAspectUnitProductionRTS*>(building.GetAspect(CGdAspect::TYPE_UNIT_PRODUCTION_RTS));
}

// Float operations done in double and rounded after each, as the game computes them in float.
float AiUnitF(double value) {
    return float(value);
}

}  // namespace

CAiUnitProduction::CAiUnitProduction(const CGdEntityRef& clan) : CAiProductionBase(clan) {
    // A failed load is tolerated: the list stays empty, and ChooseUnit adds types with weight 1 as
    // it meets them.
    LoadUnitList();
    UpdatePossibleUnits();
}

CAiUnitProduction::CAiUnitProduction(const CGdEntityRef& clan, CBaseStreamInput& in, int mode,
                                     CGdListenerLoadSaveLoad* links)
    : CAiProductionBase(clan, in, mode, links) {
    // The weights come from the record and not from the XML file, so a loaded game keeps those it
    // was saved with.
    if (mode != kSaveGameMode) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion && version != 1) return;
    uint32_t count = 0;
    if (version == 1) {
        // An older list of pairs, no longer kept.
        in >> count;
        // The pairs must be read through to reach the unit list behind them.
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t key = 0, value = 0;
            in >> key >> value;
        }
    }
    in >> count;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t type = 0;
        Entry entry;
        in >> type >> entry.Weight >> entry.Count;
        m_UnitList[type] = entry;
    }
    in >> count;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t type = 0, pending = 0;
        in >> type >> pending;
        m_Pending[type] = pending;
    }
    in >> m_TitanFlag;
}

void CAiUnitProduction::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CAiProductionBase::Save(out, mode, links);
    if (mode != kSaveGameMode) return;
    out << kVersion << uint32_t(m_UnitList.size());
    // Maps are walked in ascending type order, so equal contents give equal bytes here and equal
    // sums in Crc.
    for (const auto& [type, entry] : m_UnitList) out << type << entry.Weight << entry.Count;
    out << uint32_t(m_Pending.size());
    for (const auto& [type, pending] : m_Pending) out << type << pending;
    out << m_TitanFlag;
}

void CAiUnitProduction::Crc(CBaseStreamOutput& checksum) const {
    CAiProductionBase::Crc(checksum);
    checksum << m_TitanFlag;
    for (const auto& [type, entry] : m_UnitList) checksum << type << entry.Weight << entry.Count;
    for (const auto& [type, pending] : m_Pending) checksum << type << pending;
}

// --- the unit list ---

std::string CAiUnitProduction::UnitListPath(uint32_t race) {
    const std::string name = AiRaceName(race);
    // A race without a name has no list; the empty path makes LoadUnitList return false.
    if (name.empty()) return std::string();
    if (name == "Demonic") return "addon2\\data\\AI\\DemonicUnits.xml";
    if (name == "Zirazod") return "addon1\\data\\AI\\" + name + "Units.xml";
    return "base\\data\\AI\\" + name + "Units.xml";
}

bool CAiUnitProduction::LoadUnitList() {
    const CAiClan* clan = GetClan();
    const std::string path = clan ? UnitListPath(clan->GetFraction()) : std::string();
    return !path.empty() && ReadUnitList(path, m_UnitList);
}

bool CAiUnitProduction::ReadUnitList(const std::string& path, std::map<uint32_t, Entry>& list) {
    try {
        CXmlFile file(path);
        if (!file.IsLoaded()) return false;
        // Cleared only once the file is loaded, so a file that cannot be loaded leaves the old
        // list in place. A file without a List element gives an empty list and still counts as
        // success.
        list.clear();
        const TiXmlElement* units = AiUnitFindElement(file.GetDocument(), "List");
        if (!units) return true;
        for (const TiXmlElement* unit = units->FirstChildElement(); unit; unit = unit->NextSiblingElement()) {
            const int32_t weight = AiUnitAttributeInt(*unit, "Weight");
            const int32_t id = AiUnitAttributeInt(*unit, "Id");
            if (id == 0 || IsSpecialUnitType(uint32_t(id)) || weight == 0) continue;
            // Of two elements with the same Id the later one wins. Counts start again at 0, so
            // reading the list anew forgets the units counted before.
            list[uint32_t(id)] = Entry{uint32_t(weight), 0};
        }
    } catch (const CFsException&) {
        return false;
    }
    return true;
}

// --- workers ---

uint32_t CAiUnitProduction::Workers() const {
    const CAiClan* clan = GetClan();
    // Queued workers count as present, so decisions made while they are in training do not ask for
    // them again.
    return clan ? uint32_t(clan->GetWorkerCount()) + clan->GetWorkerCountQueue() : 0;
}

bool CAiUnitProduction::HasEnoughWorkers() const {
    const uint32_t workers = Workers();
    // An odd number is not enough, whatever its size, so 7 workers call for an eighth. The
    // exception is mode 2 with a random generator whose flag is not 1.
    if (workers % 2 != 0) {
        const bool spared = CGdRandomGenerator::HasInstance() && AiGameMode() == 2 &&
                            CGdRandomGenerator::GetInstance().GetFlag() != 1;
        if (!spared) return false;
    }
    const uint32_t kinds = uint32_t(CAiInfluenceMapResource::Instance().GetDepositCounts().size());
    // Two workers for each kind of deposit, but at least 4: with 3 kinds it takes 6.
    return workers >= std::max(4u, 2 * kinds);
}

// Returns 2 for a pressing need, 1 for a mild one and 0 for none, which Decide turns into chances.
// Counts adding up to 5 and 2 ranked goods give target max(5, 8) = 8, upper 8 * 4 / 3 = 10 and low
// 8, if the worker limit allows 10. Then 7 workers yield 2, 8 or 9 yield 1, and 10 yield 0.
uint32_t CAiUnitProduction::GetWorkerNeed() const {
    const CAiClan* clan = GetClan();
    const CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr;
    if (!board) return 0;
    uint32_t deposits = 0;
    for (const auto& [good, count] : board->BaseResourceCounts) deposits += uint32_t(count);
    const uint32_t ranked = 4 * uint32_t(board->GetRanksGood().size());
    uint32_t target = std::max(deposits, ranked);
    // Taken from the target before that is rounded to even: 5 gives 6. Rounding up can put upper
    // one above the worker limit, but OrderWorker tests the limit itself.
    uint32_t upper = std::min(uint32_t(clan->GetWorkerLimit()), target * 4 / 3);
    if (upper % 2 != 0) ++upper;
    if (target % 2 != 0) ++target;
    // From 16 workers on the need is mild at most: with target 20, 15 workers yield 2 and 16 yield
    // 1.
    const uint32_t low = std::min(target, 16u);
    const uint32_t workers = Workers();
    if (workers < low) return 2;
    // The second test matters when the worker limit has pushed upper below the target.
    if (workers < upper || workers < target) return 1;
    return 0;
}

void CAiUnitProduction::OrderWorker(uint32_t rank, uint32_t unitType) {
    const CAiClan* clan = GetClan();
    const CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr;
    const CResUnitRTS* record = AiUnitRecord(unitType);
    if (!board || !record) return;
    // The slots of the new worker are counted in: limit 20 with 19 workers and a slot weight of 2
    // places no order. The caller is not told.
    if (uint32_t(clan->GetWorkerLimit()) < Workers() + record->GetSlotWeight()) return;
    const auto possible = board->PossibleUnits.find(int32_t(unitType));
    if (possible == board->PossibleUnits.end()) return;
    const CGdBuilding* building = AiLivingBuilding(possible->second.Building);
    if (building && AiUnitProductionOf(*building))
        SetOrder(TYPE_UNIT, unitType, possible->second.Building, rank);
}

std::map<uint32_t, uint32_t> CAiUnitProduction::GetUnitGoodsDemand() const {
    std::map<uint32_t, uint32_t> demand;
    const CAiClan* clan = GetClan();
    const CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr;
    if (!board) return demand;
    // Adds up the price of one unit of each possible type: two types costing 30 and 50 of a good
    // give 80.
    for (const auto& [unit, where] : board->PossibleUnits)
        if (const CResUnitRTS* record = AiUnitRecord(uint32_t(unit)))
            for (const SResCost& cost : record->GetCosts().GetEntries()) demand[cost.kind] += cost.amount;
    return demand;
}

// --- events ---

void CAiUnitProduction::OnFigureAdded(CGdFigure& figure) {
    const uint32_t type = figure.GetUnitID().GetNumber();
    if (auto entry = m_UnitList.find(type); entry != m_UnitList.end()) ++entry->second.Count;
    // A listed unit moves from pending to Count, so the sum ChooseUnit works with stays the same.
    // The test for 0 keeps the unsigned number from wrapping.
    if (auto pending = m_Pending.find(type); pending != m_Pending.end() && pending->second > 0)
        --pending->second;
}

bool CAiUnitProduction::OnFigureRemoved(CGdFigure& figure) {
    const uint32_t type = figure.GetUnitID().GetNumber();
    if (auto entry = m_UnitList.find(type); entry != m_UnitList.end() && entry->second.Count > 0)
        --entry->second.Count;
    const bool titan = figure.IsUnitInList();
    // Lets ChooseUnit consider titans again, which it passes over while the flag is set.
    if (titan) m_TitanFlag = 0;
    return titan;
}

void CAiUnitProduction::UpdatePossibleUnits() const {
    const CAiClan* clan = GetClan();
    if (CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr) board->UpdatePossibleUnits();
}

void CAiUnitProduction::OnBuildingAdded(CGdBuilding& /*building*/) {
    UpdatePossibleUnits();
}

void CAiUnitProduction::OnBuildingRemoved(CGdBuilding& /*building*/) {
    // After a removal in another state the map can still name the lost building; OrderWorker and
    // ChooseUnit therefore test for a living one before they use it.
    if (CGdIdAdministration::HasInstance() &&
        CGdIdAdministration::GetInstance().GetState() == kAiUnitRemovalState)
        UpdatePossibleUnits();
}

void CAiUnitProduction::OnUpgradeDone(uint32_t /*upgradeId*/) {
    UpdatePossibleUnits();
}

// --- the decision ---

void CAiUnitProduction::Decide() {
    CAiClan* clan = GetClan();
    CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr;
    if (!board) return;
    const uint32_t race = clan->GetFraction();
    const uint32_t worker = AiRaceWorkerUnitType(race);

    // An empty map is refreshed at once when the clan has buildings, so that the worker order
    // below can find a producer.
    if (board->PossibleUnits.empty()) {
        std::set<uint32_t> buildings;
        clan->GetAllBuildings(buildings);
        if (!buildings.empty()) board->UpdatePossibleUnits();
    }
    // Too few workers outrank a standing order: it is dropped even if OrderWorker then places
    // nothing.
    if (!HasEnoughWorkers()) {
        ClearOrder();
        OrderWorker(RANK_URGENT, worker);
        return;
    }
    // Runs before the test for a standing order, because a spawn clears that order and the
    // decision then goes on to choose a new one.
    if (AiGameMode() == 3) SpawnHeroes();
    if (HasOrder()) return;

    const uint32_t need = GetWorkerNeed();
    // Drawn before the need is looked at, so each pass that gets here takes one number from the
    // shared generator. Drawing on a condition would shift the later results.
    const uint32_t x = AiUnitDraw();
    // The draw must be below a for need 2 and below b for need 1. In mode 1, with 8 warriors and
    // two possible units, a is 40 - 5 = 35 and b is 15.
    uint32_t a = 50, b = 20;
    if (board->PossibleUnits.size() > 1 && clan->GetWarriorCount() < 10) a = 40;
    if (AiGameMode() == 1) {
        a -= 5;
        b = 15;
    }
    // Comes last because it overrides the values above. No unsigned draw is below 0, so need 1
    // then orders no worker.
    if (board->TestFlag(FLAG_FEW_WORKERS) != 0) {
        a = 10;
        b = 0;
    }
    if ((need == 2 && x < a) || (need == 1 && x < b)) {
        OrderWorker(RANK_NORMAL, worker);
        // Returns even when no order could be placed; no other unit takes the worker's place on
        // this pass.
        return;
    }
    if (board->PossibleUnits.empty()) {
        // The refreshed map serves the next decision, not this one.
        board->UpdatePossibleUnits();
        return;
    }
    ChooseUnit();
}

void CAiUnitProduction::SpawnHeroes() {
    // The clan and blackboard are not tested again; Decide has done so before the call.
    CAiClan& clan = *GetClan();
    CAiBlackboard& board = *clan.GetBlackboard();
    const uint16_t special = AiRaceSpecialBuildingType(clan.GetFraction());
    std::set<uint32_t> buildings;
    clan.GetBuildingsOfType(buildings, special);
    if (buildings.empty()) return;
    // The set is ordered, so this is the building with the lowest id; the others are not tried.
    const uint32_t g = *buildings.begin();
    if (!AiLivingBuilding(g) || board.CheckGoodShortage(kAiUnitSpawnGood) != 1) return;
    // This race spawns only while m_TitanFlag is set, and its possible units are refreshed whether
    // or not it is.
    if (clan.GetFraction() == kAiUnitDemonicRace) {
        board.UpdatePossibleUnits();
        if (m_TitanFlag == 0) return;
    }
    // The avatar comes first: heroes are tried once its figure exists, and then each empty slot
    // that passes the check is served in the same pass.
    if (clan.GetAvatar().Figure != 0) {
        for (uint16_t slot = 0; slot < kAiUnitHeroSlots; ++slot) {
            if (clan.GetHeroFigure(slot) != 0 || !CGdCommands::CheckCmdSpawnHero(g, slot)) continue;
            ClearOrder();
            CGdCommands::DoCmdSpawnHero(g, slot);
        }
    } else if (CGdCommands::CheckCmdSpawnAvatar(g)) {
        ClearOrder();
        CGdCommands::DoCmdSpawnAvatar(g);
    }
}

// Gives the percentage points by which a type falls short of its share. Weight 20 of 100 asks for
// 20 percent, 1 of 10 units is 10 percent, so the score is 10. A type above its share scores below
// 0.
float CAiUnitProduction::ShareScore(uint32_t weight, uint32_t totalWeight, uint32_t units,
                                    uint32_t totalUnits) {
    // With no units yet there is nothing to compare and the division below would be by zero, so
    // types start level at 0.
    if (totalUnits == 0) return 0.0f;
    // A list of weights that sum to 0 (only by overflow) asks for no share.
    const float wanted =
        totalWeight == 0
            ? 0.0f
            : AiUnitF(double(AiUnitF(100.0 * double(float(weight)))) / double(float(totalWeight)));
    const float has = AiUnitF(double(AiUnitF(100.0 * double(float(units)))) / double(float(totalUnits)));
    return AiUnitF(double(wanted) - double(has));
}

float CAiUnitProduction::RoleScore(float score, int32_t roles, bool anti, bool airborn) {
    // A negative number would have high bits set and could match roles it was never given, so it
    // counts as no roles.
    if (roles < 0) roles = 0;
    const auto has = [roles](int32_t role) { return (roles & role) != 0; };
    // Returns at once, so a unit with one of these abilities skips the airborne rules below,
    // including the exclusion. A score of 20 becomes 15.
    if (anti && (has(CAiDataStore::ROLE_ABILITY101) || has(CAiDataStore::ROLE_ABILITY102)))
        return AiUnitF(double(score) * 0.75);
    // While the airborn flag is clear, airborne units without a ranged spell are shut out:
    // ChooseUnit discards kNoScore.
    if (has(CAiDataStore::ROLE_AIRBORN) && !has(CAiDataStore::ROLE_RANGED_SPELL) && !airborn)
        score = kNoScore;
    if (airborn && (has(CAiDataStore::ROLE_RANGED_SPELL) || has(CAiDataStore::ROLE_AIRBORN)))
        score = AiUnitF(double(score) * 0.75);
    return score;
}

// A shortfall is accepted when half the base amount covers it. With amount 100 and base amount
// 100, 40 free give 40 + 50 = 90 and the good is lacking, while 50 free give 100 and it is not.
// Without a base amount each shortfall counts.
bool CAiUnitProduction::IsGoodLacking(uint32_t amount, uint32_t free, const int32_t* baseAmount) {
    if (free >= amount) return false;
    if (!baseAmount) return true;
    const float half = AiUnitF(0.5 * double(float(*baseAmount)));
    return double(float(amount)) > double(AiUnitF(double(float(free)) + double(half)));
}

bool CAiUnitProduction::TitanLacksGoods(uint32_t unitType) const {
    const CAiClan& clan = *GetClan();
    const CAiBlackboard& board = *clan.GetBlackboard();
    // The record is used without a test for null, so the type must have one; ChooseUnit checks
    // that before it calls.
    for (const SResCost& cost : AiUnitRecord(unitType)->GetCosts().GetEntries()) {
        const auto base = board.BaseResourceAmounts.find(int32_t(cost.kind));
        if (IsGoodLacking(cost.amount, clan.GetFreeGoods(cost.kind),
                          base != board.BaseResourceAmounts.end() ? &base->second : nullptr))
            return true;
    }
    return false;
}

void CAiUnitProduction::ChooseUnit() {
    CAiClan& clan = *GetClan();
    CAiBlackboard& board = *clan.GetBlackboard();
    CAiDataStore& store = CAiDataStore::Instance();
    uint32_t totalUnits = 0, totalWeight = 0;
    for (const auto& [type, entry] : m_UnitList) {
        const auto pending = m_Pending.find(type);
        // Pending units count as present, so a type already on its way does not keep the score
        // that got it ordered.
        totalUnits += entry.Count + (pending != m_Pending.end() ? pending->second : 0);
        totalWeight += entry.Weight;
    }
    const bool anti = board.TestFlag(FLAG_ANTI) != 0;
    const bool airborn = board.TestFlag(FLAG_AIRBORN) != 0;
    float best = kNoScore;
    uint32_t chosen = 0, chosenBuilding = 0;
    // A copy: the loop asks the blackboard for flags, which must not disturb the walk.
    const std::map<int32_t, CAiBlackboard::PossibleUnit> possible = board.PossibleUnits;
    for (const auto& [key, where] : possible) {
        const uint32_t unit = uint32_t(key);
        const CGdBuilding* building = AiLivingBuilding(where.Building);
        if (!building || !(building->GetFlags() & CGdBuilding::FLAG_BUILT) || IsSpecialUnitType(unit))
            continue;
        const CResUnitRTS* record = AiUnitRecord(unit);
        if (!record) continue;
        const bool titan = AiIsSpecialUnit(unit);
        // One titan at a time: while one is active or the flag is set, such types are passed over.
        if (titan && (clan.GetTitanActive() != 0 || m_TitanFlag != 0)) continue;
        if (!clan.HasFreeUnitSlots(record->GetSlotWeight())) continue;
        bool available = true;
        // A single unavailable good rules the unit out, and the goods after it are not looked up.
        for (const SResCost& cost : record->GetCosts().GetEntries())
            available = available &&
                        CAiBuildingContractor::IsGoodAvailable(board.CheckGoodShortage(int32_t(cost.kind)),
                                                               int32_t(clan.GetFreeGoods(cost.kind)));
        if (!available) continue;
        const CGdAspectUnitProductionRTS* production = AiUnitProductionOf(*building);
        if (!production) continue;
        // Ends the walk instead of skipping the type: those behind it are not looked at, and the
        // best found so far is taken.
        if (production->GetQueueLength() >= kQueueLimit) break;

        // A type missing from the list joins it with weight 1. The totals were taken before, so it
        // enters them from the next decision on.
        const Entry& entry = m_UnitList.try_emplace(unit, Entry{1, 0}).first->second;
        const auto pending = m_Pending.find(unit);
        const uint32_t units = entry.Count + (pending != m_Pending.end() ? pending->second : 0);
        float score = ShareScore(entry.Weight, totalWeight, units, totalUnits);
        score = RoleScore(score, store.GetUnitRoles(CResUnitID(unit, RES_UNIT_RTS)), anti, airborn);
        // Replaces the share and role scores. A titan that lacks goods stays in the running at 0
        // and can still beat types above their share.
        if (titan) score = TitanLacksGoods(unit) ? 0.0f : kTitanScore;
        // Strictly greater, so of equal scores the lowest type number wins, as the map is walked
        // in ascending order.
        if (score > best && score != kNoScore) {
            best = score;
            chosen = unit;
            chosenBuilding = where.Building;
        }
    }
    if (chosen == 0) return;
    // A titan is ordered whatever the flag says. For another unit the choice comes to nothing
    // unless FLAG_ORDER_UNITS is set.
    if (AiIsSpecialUnit(chosen))
        SetOrder(TYPE_UNIT, chosen, chosenBuilding, RANK_URGENT);
    else if (board.TestFlag(FLAG_ORDER_UNITS) != 0)
        SetOrder(TYPE_UNIT, chosen, chosenBuilding, RANK_NORMAL);
}

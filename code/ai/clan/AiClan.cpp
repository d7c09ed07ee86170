/*
 * Runs a computer player from loading or activation through its repeating tick to saving and
 * shutdown. Activate makes the chiefs and the two strategic maps and schedules the first tick;
 * after that Trigger advances the influence cycle, lets the chiefs decide and schedules its own
 * successor. Script settings go to the personality, which is created on first use under the clan's
 * name. Save and ReadRecord have to agree on the order of fields. Chiefs, maps and blackboard can
 * be absent, and code that may run without them tests for null first.
 */
#include "AiClan.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "AiBlackboard.h"
#include "AiDataStore.h"
#include "AiInfluenceMapGrid.h"
#include "AiInfluenceMapResource.h"
#include "AiInfluenceMapStrategic.h"
#include "AiPersonality.h"
#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspect.h"
#include "GdAspectNPCTag.h"
#include "GdIdAdministration.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"

namespace {

// Listener sinks, in the order of both the record and the loading.
constexpr const char* kAiClanSinkIdAdministration = "CAiClan/IdAdministration";
constexpr const char* kAiClanSinkFigure = "CAiClan/Figure";
constexpr const char* kAiClanSinkBuilding = "CAiClan/Building";
constexpr const char* kAiClanSinkCombat = "CAiClan/AspectCombatStateChange";

// What the path searches read of a map the clan does not have.
class CAiClanNoMap : public IAiInfluenceMap {
public:
    uint16_t GetValue(int32_t, int32_t, uint32_t) const override { return 0; }
};

// Each map gets a fresh checksum of its own, so a dump shows which of the two maps differs when
// the clan's total does.
uint32_t AiClanChecksumOf(const CAiInfluenceMap& map) {
    CBaseChecksum32 crc;
    map.Crc(crc);
    return crc.GetRegister();
}

}  // namespace

CAiClan::CAiClan(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdPlayerBase(CATEGORY_CLAN, in, mode, links) {
    CAiDataStore::Instance();
    // Only mode 2 carries the clan's own record; in other modes the members keep their defaults
    // until Activate or a script command fills them in.
    if (mode != 2) return;
    ReadRecord(in, mode, links);
    if (links) {
        // The sinks are read in the order Save writes them.
        links->LoadSinkInfo(static_cast<CGdIdAdministrationListener*>(this), kAiClanSinkIdAdministration);
        links->LoadSinkInfo(static_cast<CGdFigureListener*>(this), kAiClanSinkFigure);
        links->LoadSinkInfo(static_cast<CGdBuildingListener*>(this), kAiClanSinkBuilding);
        links->LoadSinkInfo(static_cast<CGdAspectCombatStateChangeListener*>(this), kAiClanSinkCombat);
    }
}

// Each optional part is preceded by a 32-bit flag, and nothing is read for a part whose flag is 0.
// The stream has no other markers, so one field read too many or too few shifts everything after
// it.
void CAiClan::ReadRecord(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links) {
    uint8_t version = 0;
    in >> version;
    if (version != 3 && version != kVersion) return;
    const auto has = [&in] {
        uint32_t flag = 0;
        in >> flag;
        return flag != 0;
    };
    if (has()) ReadChief(in, mode, links, m_Construction);
    if (has()) ReadChief(in, mode, links, m_Military);
    // The two versions place the maps differently: version 3 has only their flags, before the
    // personality, so the maps start out empty; version 4 has flag and contents after the
    // blackboard.
    if (version == 3) {
        if (has()) m_FriendlyMap = std::make_unique<CAiInfluenceMapStrategic>(CAiInfluenceMapStrategic::KIND_FRIENDLY);
        if (has()) m_HostileMap = std::make_unique<CAiInfluenceMapStrategic>(CAiInfluenceMapStrategic::KIND_HOSTILE);
    }
    if (has()) m_Personality = std::make_unique<CAiPersonality>(in, mode);
    if (has()) m_Blackboard = std::make_unique<CAiBlackboard>(in, GetRef(), GetFraction());
    if (version == kVersion) {
        if (has()) {
            m_FriendlyMap = std::make_unique<CAiInfluenceMapStrategic>(CAiInfluenceMapStrategic::KIND_FRIENDLY);
            m_FriendlyMap->Load(in, mode);
        }
        if (has()) {
            m_HostileMap = std::make_unique<CAiInfluenceMapStrategic>(CAiInfluenceMapStrategic::KIND_HOSTILE);
            m_HostileMap->Load(in, mode);
        }
    }
    in >> m_Name >> m_HomeX >> m_HomeZ >> m_SpreadCounter >> m_ActivationState;
}

// The caller has already consumed the presence flag; what remains is the category, which selects
// the kind of chief to load, and then the chief's own data.
void CAiClan::ReadChief(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links,
                        std::unique_ptr<IAiChief>& chief) {
    int32_t category = 0;
    in >> category;
    chief = IAiChiefFactory::Get().Load(category, GetRef(), in, mode, links);
}

// Writes the flag that ReadRecord tests, then the category and data that ReadChief expects. A
// missing chief is just the flag 0.
void CAiClan::SaveChief(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links,
                        const std::unique_ptr<IAiChief>& chief) const {
    out << uint32_t(chief ? 1 : 0);
    if (!chief) return;
    out << chief->GetChiefCategory();
    chief->Save(out, mode, links);
}

CAiClan::~CAiClan() {
    // Listening ends before any member goes, so no world event can reach a half-destroyed clan.
    StopListening();
    DropChiefs();
}

void CAiClan::DropChiefs() {
    m_Military.reset();
    m_Construction.reset();
}

// Writes the version 4 layout. A change in the order or type of a field here needs the same change
// in ReadRecord, and a new version number if older saves are to stay readable.
void CAiClan::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdPlayerBase::Save(out, mode, links);
    if (mode != 2) return;
    out << kVersion;
    SaveChief(out, mode, links, m_Construction);
    SaveChief(out, mode, links, m_Military);
    out << uint32_t(m_Personality ? 1 : 0);
    if (m_Personality) m_Personality->Save(out, mode);
    out << uint32_t(m_Blackboard ? 1 : 0);
    if (m_Blackboard) m_Blackboard->Save(out);
    out << uint32_t(m_FriendlyMap ? 1 : 0);
    if (m_FriendlyMap) m_FriendlyMap->Save(out, mode);
    out << uint32_t(m_HostileMap ? 1 : 0);
    if (m_HostileMap) m_HostileMap->Save(out, mode);
    out << m_Name << m_HomeX << m_HomeZ << m_SpreadCounter << m_ActivationState;
    if (links) {
        links->SaveSinkInfo(static_cast<const CGdIdAdministrationListener*>(this), kAiClanSinkIdAdministration);
        links->SaveSinkInfo(static_cast<const CGdFigureListener*>(this), kAiClanSinkFigure);
        links->SaveSinkInfo(static_cast<const CGdBuildingListener*>(this), kAiClanSinkBuilding);
        links->SaveSinkInfo(static_cast<const CGdAspectCombatStateChangeListener*>(this), kAiClanSinkCombat);
    }
}

// The order of the writes is part of the result, and so is the name, which goes in twice; moving
// or dropping one changes the checksum of an unchanged clan. The spread factor is included here
// although Save does not store it.
void CAiClan::Crc(CBaseStreamOutput& checksum) const {
    CGdPlayerBase::Crc(checksum);
    checksum << m_Name;
    if (m_FriendlyMap) m_FriendlyMap->Crc(checksum);
    if (m_HostileMap) m_HostileMap->Crc(checksum);
    if (m_Construction) m_Construction->Crc(checksum);
    if (m_Military) m_Military->Crc(checksum);
    if (m_Personality) m_Personality->Crc(checksum);
    if (m_Blackboard) m_Blackboard->Crc(checksum);
    checksum << uint32_t(CAiDataStore::Instance().ActiveFlag());
    checksum << m_Name;
    checksum << m_HomeX << m_HomeZ << m_SpreadCounter << m_SpreadFactor << m_ActivationState;
}

void CAiClan::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CAiClan #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    CGdPlayerBase::DebugDump(out);
    out << "# CAiClan #\n";
    if (m_Personality) m_Personality->Dump(out);
    if (m_Blackboard) m_Blackboard->Dump(out);
    if (m_Construction) m_Construction->Dump(out);
    if (m_Military) m_Military->Dump(out);
    if (m_FriendlyMap) out << "Crc Inf Map Friend : " << unsigned(AiClanChecksumOf(*m_FriendlyMap)) << "\n";
    if (m_HostileMap) out << "Crc Inf Map Enemy : " << unsigned(AiClanChecksumOf(*m_HostileMap)) << "\n";
    out << "Name : " << m_Name << "\n";
    out << "Home x: " << m_HomeX << "\n";
    out << "Home y: " << m_HomeZ << "\n";
    out << "Spreadcounter: " << m_SpreadCounter << "\n";
    out << "SpreadFactor: " << m_SpreadFactor << "\n";
    out << "ActivationState: " << m_ActivationState << "\n";
    out << "# \\CAiClan #\n";
}

// --- player slots ---

int CAiClan::Trigger(uint32_t key) {
    CGdPlayerBase::Trigger(key);
    // Other keys belong to the player part, which has already handled them above; they must not
    // start a second chain of clan ticks.
    if (key != kTriggerKey) return 1;
    CAiDataStore& store = CAiDataStore::Instance();
    if (store.ActiveFlag() != 0) {
        SpreadStep();
        // The home counts as unset only while both coordinates hold the exact start value, which
        // is why comparing floats for equality works here.
        if (m_HomeX == kHomeUnset && m_HomeZ == kHomeUnset) {
            TakeHome();
            // A start the AI cannot play switches every clan off.
            if (!CheckStartPosition()) {
                store.SetActiveFlag(0);
                return 1;
            }
        }
        // A clan without a base stops here and schedules no further tick, unless its AiType is 1,
        // which may go on without one.
        if (!HasBase() && Parameter(PARAMETER_AI_TYPE) != 1) return 1;
        if (m_Construction) m_Construction->Decide();
        if (m_Military) m_Military->Decide();
    }
    // This is the only place where a tick orders the next one, so the early returns above end the
    // chain. With the active flag at 0 the clan still gets here and idles, ready to resume when
    // the flag is set again.
    CGdTriggerManager::GetInstance().TriggerAddDelayed(this, kTickSteps, kTriggerKey);
    return 1;
}

uint16_t CAiClan::GetUnitLevel() const {
    return uint16_t(Parameter(PARAMETER_LEVEL));
}

// Level 10 gives 16.67 + 0.5, cut to 17. Level 18 gives 30, and the cap holds every higher level
// there: level 20 would be 33.
uint16_t CAiClan::GetTitanLevel() const {
    const double scaled = double(Parameter(PARAMETER_LEVEL)) * 100.0 * double(0.016666668f) + 0.5;
    return uint16_t(std::min(int32_t(std::trunc(scaled)), 30));
}

uint16_t CAiClan::GetEffectiveWarriorLimit() const {
    const uint16_t limit = CGdPlayerBase::GetEffectiveWarriorLimit();
    if (!CGdRandomGenerator::HasInstance()) return limit;
    const CGdRandomGenerator& random = CGdRandomGenerator::GetInstance();
    if (random.GetGameMode() != 2 || Parameter(PARAMETER_AI_TYPE) != 0) return limit;
    // The flag acts as a factor: a limit of 100 becomes 200 with flag 2 and 0 with flag 0.
    return uint16_t(limit * random.GetFlag());
}

// --- life cycle ---

std::string CAiClan::TagName() const {
    const auto* tag = static_cast<const CGdAspectNPCTag*>(GetAspect(CGdAspect::TYPE_NPC_TAG));
    return tag ? tag->GetNPCTag() : std::string();
}

// A name that is already set, such as one read from a save game, is kept; only an empty one is
// taken from the tag. The name must be settled before SetName, since the configuration is found
// under it.
CAiPersonality& CAiClan::EnsurePersonality() {
    if (!m_Personality) {
        // A map clan is configured under its script tag, the name the clan panel writes it under.
        if (m_Name.empty()) m_Name = TagName();
        m_Personality = std::make_unique<CAiPersonality>();
        m_Personality->SetName(m_Name);
    }
    return *m_Personality;
}

// Can be called repeatedly: each part is made only if missing, and the listener test prevents
// registering the clan twice.
void CAiClan::EnsurePlayData() {
    EnsurePersonality();
    if (!m_Blackboard) m_Blackboard = std::make_unique<CAiBlackboard>(GetRef(), GetFraction());
    CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    if (!admin.HasListener(this)) admin.AddListener(this, "CAiClan::Activate");
}

int32_t CAiClan::Parameter(int32_t id) const {
    return m_Personality ? m_Personality->GetParameter(id) : CAiPersonality::kNoConfiguration;
}

// The play data comes before the started check, so a clan that is already started also gets what
// it lacks. The blackboard is therefore certain to exist when its start time is set.
void CAiClan::Activate() {
    EnsurePlayData();
    if (GetStarted()) return;
    CGdPlayerBase::Start();
    m_ActivationState = ACTIVATION_ACTIVE;
    CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
    m_Blackboard->Starttime = clock.GetStep();
    // The clan already counts as started here, so after a failure a repeated call does not try
    // again, and the clan is left without chiefs, maps or a tick.
    if (!CheckStartPosition()) {
        CAiDataStore::Instance().SetActiveFlag(0);
        return;
    }
    const int32_t aiType = Parameter(PARAMETER_AI_TYPE);
    IAiChiefFactory& chiefs = IAiChiefFactory::Get();
    // Only AiType 0 gets a construction chief, and not for the excluded race. The military slot
    // takes kind 3 for AiType 1 and kind 1 otherwise. Either result may be null, for instance
    // while no factory is installed; the clan then ticks without that chief.
    if (aiType == 0 && GetFraction() != kNoConstructionRace) m_Construction = chiefs.Create(0, GetRef());
    m_Military = chiefs.Create(aiType == 1 ? 3 : 1, GetRef());
    m_HostileMap = std::make_unique<CAiInfluenceMapStrategic>(CAiInfluenceMapStrategic::KIND_HOSTILE);
    m_FriendlyMap = std::make_unique<CAiInfluenceMapStrategic>(CAiInfluenceMapStrategic::KIND_FRIENDLY);
    // Chiefs and maps have to be in place before the existing world is brought in.
    AddExisting(true, true, true);
    // Clans wake in ten interleaved phases.
    const uint32_t phase = GetID() % kTickSteps;
    // Id 37 ticks first after 7 steps, then at 17 and 27. Id 40 has phase 0 and waits a full 10
    // steps instead of getting a delay of 0.
    clock.TriggerAddDelayed(this, phase == 0 ? kTickSteps : phase, kTriggerKey);
    if (m_HomeX == kHomeUnset && m_HomeZ == kHomeUnset) TakeHome();
    CollectFriends();
}

// Ticks and events are cut off first, so none of them arrives while the chiefs, blackboard and
// maps are being dropped. The clock is tested for existence because this may run when it is
// already gone.
void CAiClan::Deactivate() {
    m_ActivationState = ACTIVATION_DEACTIVATED;
    if (CGdTriggerManager::HasInstance()) CGdTriggerManager::GetInstance().TriggerRemoveAll(this);
    StopListening();
    DropChiefs();
    m_Blackboard.reset();
    m_FriendlyMap.reset();
    m_HostileMap.reset();
}

void CAiClan::AddBuildingUpgrade(uint32_t id) {
    // The player part records the upgrade first, so a chief that looks it up in its handler
    // already finds it done.
    CGdPlayerBase::AddBuildingUpgrade(id);
    if (m_Construction) m_Construction->OnUpgradeDone(id);
    if (m_Military) m_Military->OnUpgradeDone(id);
}

uint32_t CAiClan::TakeGood(uint32_t good, uint32_t amount, uint32_t flag, uint32_t buildingId) {
    // The chief is told the amount asked for, before the stock changes; what the player part
    // really took is known only from its return value.
    if (m_Construction) m_Construction->OnGoodSpent(good, amount, flag, buildingId);
    return CGdPlayerBase::TakeGood(good, amount, flag, buildingId);
}

void CAiClan::FullTechTree() {
    if (m_Construction) m_Construction->FullTechTree();
}

void CAiClan::AddToTechTree(uint32_t buildingId, uint32_t count) {
    if (m_Construction) m_Construction->AddToTechTree(buildingId, count);
}

void CAiClan::SetParameter(uint32_t parameter, uint32_t value, uint32_t /*flag*/) {
    // Creating the personality on demand lets a script configure a clan before it is activated;
    // the last argument is ignored.
    EnsurePersonality().SetParameter(int32_t(parameter), int32_t(value));
}

uint32_t CAiClan::AddEnemy(uint32_t category, uint32_t subCategory, uint32_t id) {
    return EnsurePersonality().AddEnemy(int32_t(category), int32_t(subCategory), int32_t(id));
}

uint32_t CAiClan::RemoveEnemy(uint32_t category, uint32_t subCategory, uint32_t id) {
    return EnsurePersonality().RemoveEnemy(int32_t(category), int32_t(subCategory), int32_t(id));
}

void CAiClan::ClearEnemies() {
    EnsurePersonality().ClearEnemies();
}

// Spreads the work over the ticks, with at most one group of maps per call. Odd counts only
// advance the counter.
void CAiClan::SpreadStep() {
    const uint32_t now = CGdTriggerManager::GetInstance().GetStep();
    const auto spread = [this](const std::unique_ptr<CAiInfluenceMapStrategic>& map) {
        if (map) map->Spread(m_SpreadFactor, 2);
    };
    const auto recompute = [now](int32_t kind) {
        CAiInfluenceMapResource& resources = CAiInfluenceMapResource::Instance();
        // The resource maps are one shared instance, so a clan recomputes a kind only when that
        // instance reports it due at the current step.
        if (resources.IsRecomputeDue(kind, now)) resources.Recompute(kind);
    };
    switch (m_SpreadCounter) {
    // Runs only for a counter still at its initial 0: the wrap at 10 sets 0, but the increment
    // after the switch makes it 1. Later cycles thus run from 1 to 10, ten calls, with the
    // blackboard refreshed at 10.
    case 0:
        spread(m_HostileMap);
        spread(m_FriendlyMap);
        if (m_Blackboard) m_Blackboard->Update();
        break;
    case 2:
        spread(m_HostileMap);
        break;
    case 4:
        spread(m_FriendlyMap);
        break;
    case 6:
        recompute(CAiInfluenceMapResource::KIND_STONE);
        break;
    case 8:
        recompute(CAiInfluenceMapResource::KIND_SILVER);
        break;
    case 10:
        recompute(CAiInfluenceMapResource::KIND_LENYA);
        if (m_Blackboard) m_Blackboard->Update();
        m_SpreadCounter = 0;
        break;
    default:
        break;
    }
    ++m_SpreadCounter;
}

bool CAiClan::IsClanInactive() const {
    // Asks the data store under the clan's name instead of going through the personality, and does
    // not look at the activation state.
    return CAiDataStore::Instance().GetClanParameter(m_Name, PARAMETER_AI_TYPE) == 0;
}

uint32_t CAiClan::GetFreeGoods(uint32_t good) const {
    // Less what the construction chief holds back; below 0 it reads as a signed value.
    if (m_Construction) return uint32_t(m_Construction->GetAvailableGood(good));
    // Without a construction chief nothing is held back, so the whole stock is free.
    return GetGoodAmount(good);
}

// --- what the path searches read ---

const IAiInfluenceGrid& CAiClan::GetInfluenceGrid() const {
    return CAiInfluenceMapGrid::Instance();
}

// An unknown argument or a missing map gives the shared map that reads 0 everywhere, so searches
// need no null check. A reference to a real map is good only while the clan keeps that map;
// Deactivate destroys both.
const IAiInfluenceMap& CAiClan::GetStrategicMap(int32_t argument) const {
    static const CAiClanNoMap kNoMap;
    const CAiInfluenceMapStrategic* map =
        argument == CAiInfluenceMapStrategic::KIND_FRIENDLY ? m_FriendlyMap.get()
        : argument == CAiInfluenceMapStrategic::KIND_HOSTILE ? m_HostileMap.get()
                                                              : nullptr;
    if (map) return *map;
    return kNoMap;
}

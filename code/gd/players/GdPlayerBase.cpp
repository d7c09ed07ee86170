/*
 * Holds a player's counters, goods, figure slots, buildings and upgrades, and moves them to and
 * from save games. The constructor reads the entity part, the record, the RPG data and last the
 * listener links; Save writes them in that same order, so a field added to one needs the same
 * place in the other. Some setters also tell the listeners or the id administration of the change.
 * Trigger runs a repeating check that ends once the game is over or won. Crc and DebugDump walk
 * the state for comparing and inspecting it.
 */
#include "GdPlayerBase.h"

#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdIdAdministration.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdPlayerServices.h"
#include "GdTarget.h"
#include "GdRPGData.h"
#include "GdTriggerManager.h"
#include "ResMain.h"
#include "ResUnitUpgrade.h"

CGdPlayerBase::CGdPlayerBase(uint32_t category, CBaseStreamInput& in, int mode,
                             CGdListenerLoadSaveLoad* links)
    : CGdEntity(category, 0, in, mode, links) {
    // Save stops at the same point in mode 1, so such a stream has nothing after the entity part.
    if (mode == 1) return;
    ReadSaveGameRecord(in);
    m_RPGData = IGdRPGDataReader::Get().CreateFromStream(in);
    // The holder is made only when there is data. It gets the player while that is still under
    // construction, so it must not count on a derived class being there yet.
    if (m_RPGData) m_RPGHolder = std::make_unique<CGdRPGData>(*this);
    if (links) links->LoadSourceInfo(&m_PlayerListeners, "CGdPlayerBase::Constructor");
}

// The fields carry no tags, so each read relies on the ones before it having had the right width.
// A throw from here leaves the constructor, so ~CGdPlayerBase does not run and no listener is
// told.
void CGdPlayerBase::ReadSaveGameRecord(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    // Another version would leave its fields to be read as RPG data.
    if (version < 7 || version > kSaveGameVersion)
        throw std::runtime_error("CGdPlayerBase::CGdPlayerBase: savegame: wrong version!");
    uint8_t type = 0, state = 0;
    in >> m_Started >> m_GlobalPlayer >> type >> state;
    // Type and state take one byte each in the record, hence the byte locals.
    m_Type = type;
    m_State = state;

    uint16_t goods = 0;
    in >> goods;
    // The count comes from the stream, so it is checked before the loop uses it: 6 is the size of
    // one entry, a byte for the good and the rest for amount and status.
    BaseRequireBytes(in, goods, 6);
    for (uint16_t i = 0; i < goods; ++i) {
        uint8_t good = 0;
        SGood value;
        in >> good >> value.Amount >> value.Status;
        m_GoodAmount.emplace(good, value);
    }
    // One slot layout serves the avatar and the heroes. The number of hero slots is not in the
    // stream; it is the fixed size of m_Heroes, so changing that size changes the record.
    auto readSlot = [&in](SFigureSlot& slot) {
        in >> slot.Figure >> slot.DeathStep >> slot.DeathStepPrevious >> slot.ResurrectStep;
    };
    readSlot(m_Avatar);
    for (SFigureSlot& hero : m_Heroes) readSlot(hero);
    in >> m_WarriorCount >> m_WorkerCount;
    // Versions 7 and 8 go straight from the worker count to the queue counts and leave this member
    // untouched.
    if (version == 9) in >> m_SpecialUnitCount;
    in >> m_WarriorCountQueue >> m_WorkerCountQueue >> m_WarriorLimit >> m_WorkerLimit;
    uint8_t fraction = 0;
    in >> m_Flags >> m_Team >> m_TeamPosition >> m_Color >> fraction;
    m_Fraction = fraction;
    in >> m_TitanActive >> m_GameOver >> m_GameWon >> m_PartyFollow;

    uint16_t types = 0;
    in >> types;
    // 4 is the least a type takes: two bytes for the type and two for its building count, with no
    // buildings.
    BaseRequireBytes(in, types, 4);
    for (uint16_t i = 0; i < types; ++i) {
        uint16_t type16 = 0, count = 0;
        in >> type16 >> count;
        BaseRequireBytes(in, count, 4);
        // The lookup creates the entry, so a type with count 0 is still listed, with an empty set.
        // A type that came twice would gather its ids in one set.
        std::set<uint32_t>& buildings = m_BuildingList[type16];
        for (uint16_t k = 0; k < count; ++k) {
            uint32_t id = 0;
            in >> id;
            buildings.insert(id);
        }
    }
    uint16_t upgrades = 0;
    in >> upgrades;
    BaseRequireBytes(in, upgrades, 4);
    for (uint16_t i = 0; i < upgrades; ++i) {
        uint32_t id = 0;
        in >> id;
        m_BuildingUpgradeList.insert(id);
    }
    uint16_t unitUpgrades = 0;
    in >> unitUpgrades;
    // Each entry is two 32-bit values, id and done, so 10 upgrades need 80 bytes.
    BaseRequireBytes(in, unitUpgrades, 8);
    for (uint16_t i = 0; i < unitUpgrades; ++i) {
        uint32_t id = 0, done = 0;
        in >> id >> done;
        m_UnitUpgradeList.emplace(id, done);
    }
    // The maps are not in the record but derived from the upgrade list, so this has to follow the
    // loop above. A version 7 record skips it.
    if (version >= 8) RebuildUnitTypeMaps();
}

CGdPlayerBase::~CGdPlayerBase() {
    // Listeners are called while the RPG data and its holder still exist; the resets come after.
    m_PlayerListeners.Notify([this](CGdPlayerBaseListener& listener) { listener.OnPlayerBaseDestroy(this); });
    // The holder goes before the data, the reverse of the order in which the constructor made
    // them.
    m_RPGHolder.reset();
    m_RPGData.reset();
}

// Other keys are ignored, with the same return value of 1.
int CGdPlayerBase::Trigger(uint32_t key) {
    if (key != kPeriodicCheckKey) return 1;
    PeriodicCheck();
    // Tested after the check, so a check that ends the game also stops the repetition. Each run
    // adds just one new trigger, which keeps a single chain going.
    if (!m_GameOver && !m_GameWon)
        CGdTriggerManager::GetInstance().TriggerAddDelayed(this, kPeriodicCheckDelay, kPeriodicCheckKey);
    return 1;
}

void CGdPlayerBase::SetTeam(uint8_t team) {
    const uint8_t previous = m_Team;
    m_Team = team;
    // The new team is stored first, so whoever is notified finds it in the player and gets the old
    // one as the argument. The call is made even if the team did not change.
    CGdIdAdministration::GetInstance().NotifyTeamChange(this, previous);
}

CGdTarget& CGdPlayerBase::FillTarget(CGdTarget& target) const {
    // Resetting the whole target first keeps values of an earlier use from staying beside the new
    // reference.
    target = CGdTarget();
    target.Ref = GetRef();
    return target;
}

uint32_t CGdPlayerBase::GetHeroFigure(uint16_t position) const {
    // Valid positions are 0 to kHeroPositions - 1; for others the result is 0, the same as for a
    // slot whose figure is 0.
    return position < kHeroPositions ? m_Heroes[position].Figure : 0;
}

void CGdPlayerBase::SetHeroFigure(uint16_t position, uint32_t id) {
    // Only the figure id changes; the slot's death and resurrect steps stay as they were. A
    // position out of range is ignored.
    if (position < kHeroPositions) m_Heroes[position].Figure = id;
}

uint8_t CGdPlayerBase::GetPlayerValue() const {
    return m_RPGData ? m_RPGData->GetPlayerValue() : 0;
}

void CGdPlayerBase::SetGameOver(const std::string& text1, const std::string& text2) {
    // Listeners run before the flag is set, so they still see the old m_GameOver. A second call
    // notifies them again.
    m_PlayerListeners.Notify(
        [&](CGdPlayerBaseListener& listener) { listener.OnGameOver(this, text1, text2); });
    m_GameOver = 1;
}

void CGdPlayerBase::SetState(uint32_t state) {
    // An unchanged state notifies nobody. As the new value is stored before the listeners run, one
    // that sets the same state again returns here instead of starting another round.
    if (state == m_State) return;
    m_State = state;
    m_PlayerListeners.Notify([this](CGdPlayerBaseListener& listener) { listener.OnStateChanged(this); });
}

void CGdPlayerBase::AddListener(CGdPlayerBaseListener* listener, const char* description) {
    // The listener goes into two lists, the entity's and this one, so it must be removed through
    // the overload below, which clears both.
    CGdEntity::AddListener(listener, description);
    m_PlayerListeners.Add(listener, description);
}

void CGdPlayerBase::RemoveListener(CGdPlayerBaseListener* listener) {
    CGdEntity::RemoveListener(listener);
    m_PlayerListeners.Remove(listener);
}

// Fills two opposite lookups from the finished upgrades: one that turns unit 10 into unit 20 gives
// 10 -> 20 in the replacement map and 20 -> 10 in the origin map.
void CGdPlayerBase::RebuildUnitTypeMaps() {
    for (const auto& [id, done] : m_UnitUpgradeList) {
        // An upgrade can be listed without being done; it must not replace any unit yet.
        if (done == 0) continue;
        const CResUnitUpgrade& upgrade = CResMain::GetInstance().UnitUpgradeGet(id);
        m_UnitTypeReplacement.emplace(upgrade.GetUnit(), upgrade.GetTargetUnit());
        m_UnitTypeOrigin.emplace(upgrade.GetTargetUnit(), upgrade.GetUnit());
    }
}

// --- records ---

void CGdPlayerBase::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdEntity::Save(out, mode, links);
    if (mode == 1) return;
    // Without its RPG data the record could not be read back: the reader expects one.
    if (!m_RPGData) throw std::runtime_error("CGdPlayerBase::Save: savegame: the player has no RPG data");
    // The current version is written whatever version was loaded, so an older save is brought up
    // to date by saving it again.
    out << kSaveGameVersion << m_Started << m_GlobalPlayer << uint8_t(m_Type) << uint8_t(m_State);
    out << uint16_t(m_GoodAmount.size());
    for (const auto& [good, value] : m_GoodAmount) out << uint8_t(good) << value.Amount << value.Status;
    // Must keep the field order of readSlot in ReadSaveGameRecord.
    auto writeSlot = [&out](const SFigureSlot& slot) {
        out << slot.Figure << slot.DeathStep << slot.DeathStepPrevious << slot.ResurrectStep;
    };
    writeSlot(m_Avatar);
    for (const SFigureSlot& hero : m_Heroes) writeSlot(hero);
    out << m_WarriorCount << m_WorkerCount << m_SpecialUnitCount;
    out << m_WarriorCountQueue << m_WorkerCountQueue << m_WarriorLimit << m_WorkerLimit;
    out << m_Flags << m_Team << m_TeamPosition << m_Color << uint8_t(m_Fraction);
    out << m_TitanActive << m_GameOver << m_GameWon << m_PartyFollow;
    out << uint16_t(m_BuildingList.size());
    for (const auto& [type, buildings] : m_BuildingList) {
        // A type with 3 buildings takes 2 + 2 + 3 * 4 = 16 bytes, matching the widths the reader
        // uses.
        out << type << uint16_t(buildings.size());
        for (uint32_t id : buildings) out << id;
    }
    out << uint16_t(m_BuildingUpgradeList.size());
    for (uint32_t id : m_BuildingUpgradeList) out << id;
    out << uint16_t(m_UnitUpgradeList.size());
    for (const auto& [id, done] : m_UnitUpgradeList) out << id << done;
    // Follows the last upgrade directly, where the constructor hands the stream to the RPG data
    // reader.
    m_RPGData->Save(out);
    if (links) SaveListenerLinks(m_PlayerListeners, *links, "CGdPlayerBase::Save");
}

// Feeds bare values without a version or counts. The order is part of the result: moving a field
// changes the checksum even when the state is equal.
void CGdPlayerBase::Crc(CBaseStreamOutput& checksum) const {
    CGdEntity::Crc(checksum);
    checksum << m_GlobalPlayer << uint8_t(m_Type) << uint8_t(m_State);
    for (const auto& [good, value] : m_GoodAmount) checksum << good << value.Amount << value.Status;
    auto feedSlot = [&checksum](const SFigureSlot& slot) {
        checksum << slot.Figure << slot.DeathStep << slot.DeathStepPrevious << slot.ResurrectStep;
    };
    feedSlot(m_Avatar);
    for (const SFigureSlot& hero : m_Heroes) feedSlot(hero);
    checksum << m_WarriorCount << m_WorkerCount << m_WarriorCountQueue << m_WorkerCountQueue << m_WarriorLimit
             << m_WorkerLimit;
    checksum << m_Flags << m_Team << m_TeamPosition << m_Color << uint8_t(m_Fraction);
    checksum << m_TitanActive << m_CurrentLootTarget << m_GameOver << m_GameWon << m_PartyFollow;
    for (const auto& [type, buildings] : m_BuildingList) {
        checksum << type;
        for (uint32_t id : buildings) checksum << id;
    }
    for (uint32_t id : m_BuildingUpgradeList) checksum << id;
    for (const auto& [id, done] : m_UnitUpgradeList) checksum << id << done;
    checksum << m_ManaCheat;
    // Unlike Save, a player without RPG data is accepted here; its checksum then ends with the
    // field before.
    if (m_RPGData) m_RPGData->Crc(checksum);
}

void CGdPlayerBase::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    // Through the virtual call this covers the derived class's fields too, so it is not a checksum
    // of the base part alone.
    Crc(crc);
    out << "# CGdPlayerBase #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    CGdEntity::DebugDump(out);
    out << "GlobalPlayer: " << unsigned(m_GlobalPlayer) << "\n";
    out << "Type: " << unsigned(m_Type) << "\n";
    out << "State: " << unsigned(m_State) << "\n";
    for (const auto& [good, value] : m_GoodAmount) {
        out << "GoodAmount (Good, Amount, Status): " << unsigned(good) << ", " << unsigned(value.Amount)
            << ", " << unsigned(value.Status) << "\n";
    }
    out << "AvatarFigure: " << unsigned(m_Avatar.Figure) << "\n";
    out << "AvatarDeathStep: " << unsigned(m_Avatar.DeathStep) << "\n";
    out << "AvatarDeathStepPrevious: " << unsigned(m_Avatar.DeathStepPrevious) << "\n";
    out << "AvatarResurrecStep: " << unsigned(m_Avatar.ResurrectStep) << "\n";
    // Empty slots are printed as well, so the dump has a line for each position.
    for (unsigned p = 0; p < kHeroPositions; ++p) {
        const SFigureSlot& hero = m_Heroes[p];
        out << "HeroFigure (Pos, Figure, DeathStep, DeathStepPrevious, ResurrectStep): " << p << ", "
            << unsigned(hero.Figure) << ", " << unsigned(hero.DeathStep) << ", "
            << unsigned(hero.DeathStepPrevious) << ", " << unsigned(hero.ResurrectStep) << "\n";
    }
    out << "WarriorCount: " << unsigned(m_WarriorCount) << "\n";
    out << "WorkerCount: " << unsigned(m_WorkerCount) << "\n";
    out << "WarriorCountQueue: " << unsigned(m_WarriorCountQueue) << "\n";
    out << "WorkerCountQueue: " << unsigned(m_WorkerCountQueue) << "\n";
    out << "WarriorLimit: " << unsigned(m_WarriorLimit) << "\n";
    out << "WorkerLimit: " << unsigned(m_WorkerLimit) << "\n";
    out << "Flags: " << unsigned(m_Flags) << "\n";
    out << "Team: " << unsigned(m_Team) << "\n";
    out << "TeamPosition: " << unsigned(m_TeamPosition) << "\n";
    out << "Color: " << unsigned(m_Color) << "\n";
    out << "Fraction: " << unsigned(m_Fraction) << "\n";
    out << "TitanActive: " << unsigned(m_TitanActive) << "\n";
    out << "CurrentLootTarget: " << unsigned(m_CurrentLootTarget) << "\n";
    out << "GameOver: " << int(m_GameOver) << "\n";
    out << "GameWon: " << int(m_GameWon) << "\n";
    out << "PartyFollow: " << int(m_PartyFollow) << "\n";
    out << "BuildingListSize: " << unsigned(m_BuildingList.size()) << "\n";
    for (const auto& [type, buildings] : m_BuildingList) {
        out << "BuildingType: " << unsigned(type) << "\n";
        for (uint32_t id : buildings) out << "BuildingID: " << unsigned(id) << "\n";
    }
    out << "BuildingUpgradeListSize: " << unsigned(m_BuildingUpgradeList.size()) << "\n";
    for (uint32_t id : m_BuildingUpgradeList) out << "UpgradeID: " << unsigned(id) << "\n";
    out << "UnitUpgradeListSize: " << unsigned(m_UnitUpgradeList.size()) << "\n";
    for (const auto& [id, done] : m_UnitUpgradeList) {
        out << "UpgradeID: " << unsigned(id) << "\n";
        out << "UpgradeDone: " << unsigned(done) << "\n";
    }
    out << "ManaCheat : " << int(m_ManaCheat) << "\n";
    if (m_RPGData) m_RPGData->DebugDump(out);
    out << "# \\CGdPlayerBase #\n";
}

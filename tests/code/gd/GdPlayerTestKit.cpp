/*
 * Builds player records as bytes and supplies the doubles needed to read them.
 * TestPlayerRecord::Write lays out the fields, PlayerWorld installs the doubles and passes the
 * bytes to the entity factory, and TestRPGReader turns the RPG section into a TestRPGData. The
 * doubles answer from public maps and values that a test fills in, and log the orders they
 * receive. The services are global pointers to members of the world, so two PlayerWorlds must not
 * overlap.
 */
#include "GdPlayerTestKit.h"

#include "BaseRegistration.h"

// Takes exactly four bytes: version, value and a 16-bit level. The player's own version byte
// follows directly, so reading more or less here would shift the rest of the record.
TestRPGData::TestRPGData(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != kVersion) throw std::runtime_error("TestRPGData: wrong version");
    in >> value >> level;
}

void TestRPGData::Save(CBaseStreamOutput& out) const {
    out << kVersion << value << level;
}

// Leaves out the version byte that Save writes, so the checksum depends on the contents only.
void TestRPGData::Crc(CBaseStreamOutput& checksum) const {
    checksum << value << level;
}

void TestRPGData::DebugDump(CBaseStreamTextOutput& out) const {
    out << "RPG: " << unsigned(value) << ", " << unsigned(level) << "\n";
}

// A listener added twice is stored once, but the registration is noted on each call. The pointers
// are not owned.
void TestRPGData::AddListener(CRPGDataListener* listener, const char* description) {
    listeners.insert(listener);
    BaseNoteRegistration(description);
}

void TestRPGData::RemoveListener(CRPGDataListener* listener) {
    listeners.erase(listener);
}

uint16_t TestRPGData::GetAvatarLevel() const {
    return level;
}

uint8_t TestRPGData::GetPlayerValue() const {
    return value;
}

// When the position is unknown, out keeps its old contents, so callers have to check the result.
bool TestRPGData::GetCharacterStats(uint8_t position, SGdCharacterStats& out) const {
    auto it = stats.find(position);
    if (it == stats.end()) return false;
    out = it->second;
    return true;
}

bool TestRPGData::IsPositionFlagged(uint8_t position) const {
    return flagged.count(position) != 0;
}

std::vector<uint32_t> TestRPGData::GetSpellBook(uint8_t position) const {
    auto it = spellBooks.find(position);
    return it == spellBooks.end() ? std::vector<uint32_t>{} : it->second;
}

uint32_t TestRPGData::GetAvatarUnit() const {
    return avatarUnit;
}

bool TestRPGData::IsAvatarFemale() const {
    return female;
}

bool TestRPGData::FindQuestState(uint32_t quest, uint32_t& state) const {
    const auto found = quests.find(quest);
    if (found == quests.end()) return false;
    state = found->second;
    return true;
}

bool TestRPGData::EndsGameOnAvatarDeath() const {
    return endsGame;
}

// The same unit is returned for every hero position.
uint32_t TestRPGData::GetHeroUnit(uint16_t) const {
    return heroUnit;
}

std::string TestRPGData::GetHeroName(uint16_t position) const {
    return "Hero" + std::to_string(position);
}

std::vector<uint32_t> TestRPGData::GetHeroSkills(uint16_t heroPosition) const {
    const auto it = heroSkills.find(heroPosition);
    return it == heroSkills.end() ? std::vector<uint32_t>() : it->second;
}

// Only logs the call; GetSpellBook does not change. Position 0 stands for the avatar.
void TestRPGData::SetAvatarSpell(uint32_t spellId, uint32_t recastEnd) {
    bookLog.push_back({0, spellId, recastEnd});
}

void TestRPGData::SetHeroSpell(uint16_t heroPosition, uint32_t spellId, uint32_t recastEnd) {
    // Heroes are shifted by one to keep 0 free for the avatar: hero 0 is logged as 1, hero 6 as 7.
    bookLog.push_back({uint32_t(heroPosition + 1), spellId, recastEnd});
}

CResItemSlot TestRPGData::GetInventoryItem(uint32_t kind, uint16_t position) const {
    auto it = items.find({kind, position});
    return it == items.end() ? CResItemSlot() : it->second;
}

uint16_t TestRPGData::GetCharacterHead(uint8_t position) const {
    auto it = heads.find(position);
    return it == heads.end() ? 0 : it->second;
}

bool TestRPGData::IsCharacterFemale(uint8_t position) const {
    // Position 0 is the avatar, so it is female if either the set or the avatar's own flag says
    // so.
    return femaleCharacters.count(position) != 0 || (position == 0 && female);
}

std::unique_ptr<IGdRPGData> TestRPGReader::CreateFromStream(CBaseStreamInput& in) {
    return std::make_unique<TestRPGData>(in);
}

// An unknown race gives 0, as an unknown building and race pair does below.
uint16_t TestAiRules::AiRaceMainBuildingType(uint32_t race) const {
    auto it = mainBuilding.find(race);
    return it == mainBuilding.end() ? 0 : it->second;
}

uint32_t TestAiRules::AiResourceKindOfBuilding(uint16_t buildingType, uint32_t race) const {
    auto it = resourceGood.find({buildingType, race});
    return it == resourceGood.end() ? 0 : it->second;
}

uint32_t TestPlayerBuildings::GetBuildingFlags(const CGdEntity& building) const {
    auto it = flags.find(building.GetID());
    return it == flags.end() ? 0 : it->second;
}

bool TestPlayerBuildings::ProvidesBuildingUpgrade(const CGdEntity& building, uint32_t upgradeId) const {
    return provides.count({building.GetID(), upgradeId}) != 0;
}

// Logs the kind of order, the building's id and the type, for example "building 40 17", so tests
// can compare order and contents as plain text.
void TestPlayerBuildings::CancelOrdersNeedingBuilding(CGdEntity& building, uint16_t buildingType) {
    log.push_back("building " + std::to_string(building.GetID()) + " " + std::to_string(buildingType));
}

void TestPlayerBuildings::CancelOrdersNeedingUpgrade(CGdEntity& building, uint32_t upgradeId) {
    log.push_back("upgrade " + std::to_string(building.GetID()) + " " + std::to_string(upgradeId));
}

std::string TestPlayerRecord::Write(uint8_t version) const {
    FmtBlobWriter w;
    // Entity part: version 2, id, no abilities, no spell links, no events, no aspects.
    w.U32(CGdEntity::CATEGORY_PLAYER).U32(0).U8(2).U32(id).U16(0).U16(0).U8(1).U16(0).U16(0);
    w.U8(version);
    // For a version outside 7 to 9 the record ends at the version byte, so a reader that does not
    // refuse it there runs out of data.
    if (version < 7 || version > 9) return w.Data();
    w.U32(started).U32(globalPlayer).U8(type).U8(state);
    // List sizes are stored in 16 bits, so a list must stay below 65536 entries or the count no
    // longer matches what follows.
    w.U16(uint16_t(goods.size()));
    for (const Good& g : goods) w.U8(g.good).U32(g.amount).U8(g.status);
    auto slot = [&w](const Slot& s) {
        for (uint32_t v : s) w.U32(v);
    };
    slot(avatar);
    for (const Slot& hero : heroes) slot(hero);
    w.U16(warriorCount).U16(workerCount);
    // The count sits between the worker count and the queues, so the fields after it lie two bytes
    // earlier in versions 7 and 8.
    if (version == 9) w.U16(specialUnitCount);
    w.U16(warriorQueue).U16(workerQueue).U16(warriorLimit).U16(workerLimit);
    w.U8(flags).U8(team).U8(teamPosition).U8(color).U8(fraction);
    w.U32(titanActive).U32(gameOver).U32(gameWon).U32(partyFollow);
    w.U16(uint16_t(buildings.size()));
    for (const auto& [type16, ids] : buildings) {
        w.U16(type16).U16(uint16_t(ids.size()));
        for (uint32_t b : ids) w.U32(b);
    }
    w.U16(uint16_t(upgrades.size()));
    for (uint32_t u : upgrades) w.U32(u);
    w.U16(uint16_t(unitUpgrades.size()));
    for (const auto& [u, done] : unitUpgrades) w.U32(u).U32(done);
    // Must match what the TestRPGData constructor reads, byte for byte.
    w.U8(TestRPGData::kVersion).U8(rpgValue).U16(rpgLevel);
    w.U8(playerVersion);
    if (playerVersion == 1) w.I32(wasd);
    return w.Data();
}

// An RPG data reader must be installed before the call. The result is null if the factory makes
// something other than a player.
CGdPlayerBase* ReadSavedPlayer(const TestPlayerRecord& record) {
    const std::string bytes = record.Write();
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    return dynamic_cast<CGdPlayerBase*>(IGdEntityFactory::Get().CreateFromStream(in, 2, nullptr, false));
}

std::vector<FmtResChunk> PlayerUpgradeTables() {
    FmtUnitUpgrade a;
    a.id = 30;
    a.unit = 8;
    a.targetUnit = 18;
    // Copying keeps unit 8 as the source of both upgrades: 30 turns it into 18, 31 into 28.
    FmtUnitUpgrade b = a;
    b.id = 31;
    b.targetUnit = 28;
    return {ResChunk(9054, 1, {FmtBlob(a), FmtBlob(b)})};
}

std::string MapPlayerRecord() {
    FmtBlobWriter w;
    // Unlike the save-game form, no id follows the version byte.
    w.U32(CGdEntity::CATEGORY_PLAYER).U32(0).U8(2).U16(0);
    return w.Data();
}

PlayerWorld::PlayerWorld(bool readRPG) {
    // When this is skipped no reader is installed, since the destructor of an earlier world has
    // reset the pointer.
    if (readRPG) IGdRPGDataReader::Set(&rpg);
    IGdAiRules::Set(&ai);
    IGdPlayerBuildings::Set(&buildings);
}

PlayerWorld::~PlayerWorld() {
    // Players are destroyed first, while the services are still installed. The pointers are then
    // reset because the doubles they refer to die with this object.
    Admin().Clear();
    IGdRPGDataReader::Set(nullptr);
    IGdAiRules::Set(nullptr);
    IGdPlayerBuildings::Set(nullptr);
}

CGdPlayer* PlayerWorld::ReadPlayer(const TestPlayerRecord& record, uint8_t version) {
    return Read<CGdPlayer>(record.Write(version), 2);
}

CGdPlayer* PlayerWorld::ReadMapPlayer() {
    return Read<CGdPlayer>(MapPlayerRecord(), 1);
}

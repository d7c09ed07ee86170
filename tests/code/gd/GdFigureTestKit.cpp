/*
 * Builds small game-data tables, installs recording doubles behind the global service pointers and
 * creates figures and players on top of them. Job managers made by the jobs double write into its
 * one shared log, so a test reads the calls on different figures in the order they came. The
 * fixture's set-up writes the tables before it opens the database and then sets the services;
 * figures and players can be made only after that. Records read back from a stream go through the
 * entity factory.
 */
#include "GdFigureTestKit.h"

#include "FmtBlobWriter.h"

RecordingJobManager::RecordingJobManager(FigureLog& log) : CGdJobManager(nullptr), m_Log(log) {}

// Without `running` the call returns false and leaves `out` untouched, so a test that fills in
// `current` must set `running` as well.
bool RecordingJobManager::GetCurrentJob(SCurrentJob& out) const {
    if (!running) return false;
    out = current;
    return true;
}

void RecordingJobManager::StartIdleChain() {
    m_Log.push_back("idle");
}

bool RecordingJobManager::CanReplaceCurrentChain() const {
    return replaceable;
}

void RecordingJobManager::SetCriticalHitChain() {
    m_Log.push_back("critical");
}

void RecordingJobManager::AddDieChain() {
    m_Log.push_back("die");
}

void RecordingJobManager::AddIdleChain() {
    m_Log.push_back("add idle");
}

void RecordingJobManager::AddGotoChain(float x, float z) {
    m_Log.push_back("goto " + std::to_string(x) + " " + std::to_string(z));
}

void RecordingJobManager::AddBuildHouseChain(CGdBuilding&) {
    m_Log.push_back("build house");
}

void RecordingJobManager::AddGotoEntityChain(uint32_t target, float minDistance, float maxDistance,
                                             uint32_t walkMode, uint32_t flag1, uint32_t flag2) {
    char text[96];
    // Distances are rounded to one decimal, and snprintf cuts the line at 95 characters rather
    // than writing past the buffer.
    std::snprintf(text, sizeof text, "goto entity %u %.1f %.1f %u %u %u", target, minDistance, maxDistance,
                  walkMode, flag1, flag2);
    m_Log.push_back(text);
}

void RecordingJobManager::CancelCurrentJobChain() {
    m_Log.push_back("cancel");
}

void RecordingJobManager::SetIdleChain() {
    m_Log.push_back("set idle");
}

void RecordingJobManager::AddCollectResourceChain(float x, float z, uint32_t kind) {
    m_Log.push_back("collect " + std::to_string(kind) + " at " + std::to_string(int(x)) + " " +
                    std::to_string(int(z)));
}

bool RecordingJobManager::IsCurrentJobMovable() const {
    return movable;
}

void RecordingJobManager::Save(CBaseStreamOutput& out, int, CGdListenerLoadSaveSave*) const {
    out << kMarker;
}

void RecordingJobManager::Crc(CBaseStreamOutput& checksum) const {
    checksum << kMarker;
}

void RecordingJobManager::DebugDump(CBaseStreamTextOutput&) const {}

std::unique_ptr<CGdJobManager> RecordingJobs::CreateJobManager(CGdFigure&) {
    return std::make_unique<RecordingJobManager>(log);
}

std::unique_ptr<CGdJobManager> RecordingJobs::LoadJobManager(CGdFigure&, CBaseStreamInput& in, int,
                                                             CGdListenerLoadSaveLoad*) {
    // The marker is the single byte that Save writes. Starting from 0, which differs from 0x5A,
    // also makes a read that delivers nothing end in the exception.
    uint8_t marker = 0;
    in >> marker;
    if (marker != RecordingJobManager::kMarker) throw std::runtime_error("job block out of step");
    log.push_back("load");
    return std::make_unique<RecordingJobManager>(log);
}

void RecordingJobs::KillFigure(CGdFigure& figure, uint32_t flag) {
    // The line is logged even for a dead figure, so a repeated kill shows twice in the log while
    // the flag and the death notice are applied once.
    log.push_back("kill");
    if (!figure.IsAlive()) return;
    figure.AddFlags(CGdFigure::FLAG_DEAD);
    figure.NotifyDied(flag);
}

CGdFigure* RecordingJobs::FindNearestWorker(const CMatVector3& position, uint32_t owner,
                                            const std::vector<uint32_t>&, bool idleOnly, float radius) {
    // Position, owner and radius are not compared with the workers and go only into the line,
    // numbers cut to integers: "find worker of 100 within 10 of 40 40 idle".
    log.push_back("find worker of " + std::to_string(owner) + " within " + std::to_string(int(radius)) +
                  " of " + std::to_string(int(position.x)) + " " + std::to_string(int(position.z)) +
                  (idleOnly ? " idle" : ""));
    if (idleWorkers.empty()) return nullptr;
    CGdFigure* worker = idleWorkers.front();
    idleWorkers.erase(idleWorkers.begin());
    return worker;
}

FmtBuildingBase RaceBuilding(uint16_t id, uint16_t health) {
    FmtBuildingBase base;
    base.id = id;
    base.health = health;
    base.armour = 1;
    base.entityByte = kRace;
    return base;
}

FmtUnitBase FigureUnitBase(uint32_t number, uint32_t kind) {
    FmtUnitBase base;
    base.number = number;
    base.kind = kind;
    base.health = 100;
    base.mana = 40;
    base.armour = 3;
    base.scale = 1.5f;
    base.race = kRace;
    base.height = 3;
    base.sizeClass = 2;
    base.angle = 90;
    return base;
}

FmtAttackList MeleeAttack() {
    FmtAttack attack;
    attack.weaponType = 1;
    attack.range1 = 2.0f;
    attack.damage = {{1, 10.0f, 12.0f}};
    FmtAttackList list;
    list.attacks = {attack};
    return list;
}

std::string RtsUnit(uint32_t number, uint8_t slotWeight, bool armed, const FmtSpellList& spells,
                    uint8_t flags) {
    FmtUnitBase base = FigureUnitBase(number, 2);
    base.spells = spells;
    base.flags = flags;
    FmtUnitRTSPart part;
    part.slotWeight = slotWeight;
    // An unarmed unit keeps the part's default attack list.
    if (armed) part.attacks = MeleeAttack();
    return FmtBlob(base, part);
}

std::vector<FmtResChunk> FigureTables() {
    FmtRace race;
    race.id = kRace;
    FmtUnitBase npc = FigureUnitBase(kNpcUnit, 1);
    npc.sizeClass = 1;
    FmtUnitNPCPart npcPart;
    npcPart.attacks = MeleeAttack();
    FmtUnitBase avatar = FigureUnitBase(kAvatarUnit, 4);
    FmtUnitAvatarPart avatarPart;
    avatarPart.avatarWord = 20;
    FmtSpellList casterSpells;
    casterSpells.entries = {{33, 0x3F800000u, 0}};
    return {
        ResChunk(9004, 1, {FmtBlob(race)}),
        ResChunk(
            9006, 1,
            {RtsUnit(kWorkerUnit, 1, false), RtsUnit(kWarriorUnit, 2, true), RtsUnit(kTitanUnit, 5, true),
             RtsUnit(kSpecialUnit, 1, true), RtsUnit(kEmptyManaUnit, 1, true),
             RtsUnit(kCasterUnit, 1, false, casterSpells), RtsUnit(kPetUnit, 1, true, {}, 0x30)}),
        ResChunk(9005, 1, {FmtBlob(npc, npcPart)}),
        ResChunk(9028, 2, {FmtBlob(avatar, avatarPart)}),
        ResChunk(9049, 1, {FmtBlob(FigureUnitBase(kHeroUnit, 3), FmtUnitHeroPart{})}),
    };
}

std::vector<FmtResChunk> FigureTest::Tables() {
    return FigureTables();
}

void FigureTest::SetUp() {
    // Later steps build on earlier ones: the tables must be written before Db() is asked for them.
    // Null for the two factories selects the built-in ones, which NewPlayer and ReadRecord then
    // use through Get().
    ResDatabaseTest::SetUp();
    GameData("base", Tables());
    Db();
    IGdPathManager::Set(&paths);
    IGdJobs::Set(&jobs);
    IGdEntityFactory::Set(nullptr);
    IGdAspectFactory::Set(nullptr);
}

void FigureTest::TearDown() {
    // The singletons are destroyed while the path manager and jobs doubles are still set. Both are
    // members of the fixture, so their pointers are cleared before it goes away.
    CGdIdAdministration::DestroyTheInstance();
    CGdTriggerManager::DestroyTheInstance();
    CGdRandomGenerator::DestroyTheInstance();
    CGdEntityQuadTree::DestroyInstance();
    IGdPathManager::Set(nullptr);
    IGdJobs::Set(nullptr);
    // SetUp does not set this one; it is cleared here for derived fixtures that install their own,
    // as ToolBoxTest does.
    IGdSpellEntities::Set(nullptr);
    ResDatabaseTest::TearDown();
}

const CResUnitBase& FigureTest::Unit(uint32_t number, uint32_t kind) {
    switch (kind) {
        case 1:
            return Db().UnitGetNPC(number);
        case 3:
            return Db().UnitGetHero(number);
        case 4:
            return Db().UnitGetAvatar(number);
        default:
            return Db().UnitGetRTS(number);
    }
}

CGdFigure* FigureTest::NewFigure(uint32_t number, uint32_t kind, uint32_t owner, uint32_t task,
                                 uint8_t team) {
    return CGdFigure::CreateAndRegister(CMatVector3(10.0f, 5.0f, 20.0f), owner, Unit(number, kind), task,
                                        team, 0);
}

CGdPlayer* FigureTest::NewPlayer(uint8_t team, uint32_t type) {
    FmtBlobWriter w;
    // A minimal player record, with the category first because the factory picks the entity class
    // from the stream. Team and type are set on the finished object.
    w.U32(CGdEntity::CATEGORY_PLAYER).U32(0).U8(2).U16(0);
    const std::string bytes = w.Data();
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    auto* player = dynamic_cast<CGdPlayer*>(IGdEntityFactory::Get().CreateFromStream(in, 1, nullptr, false));
    player->SetTeam(team);
    player->SetType(type);
    return player;
}

CGdFigure* FigureTest::Reread(CGdFigure* figure, int mode) {
    CBaseMemoryStreamOutput out;
    // The bytes are taken before the figure is deleted, so old and new never exist side by side.
    // The pointer passed in is dead afterwards; callers go on with the returned one.
    figure->Save(out, mode, nullptr);
    delete figure;
    return ReadRecord(BytesOf(out), mode);
}

CGdFigure* FigureTest::ReadRecord(const std::string& bytes, int mode) {
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    auto* figure =
        dynamic_cast<CGdFigure*>(IGdEntityFactory::Get().CreateFromStream(in, mode, nullptr, false));
    // An unknown remainder counts as 1 and so fails the check like real leftover bytes.
    EXPECT_EQ(in.BytesLeft().value_or(1), 0u) << "record not consumed whole";
    return figure;
}

void FigureTest::RunTo(uint32_t step) {
    CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
    while (clock.GetStep() < step) {
        // The step is raised before the triggers run: from step 3, RunTo(5) runs steps 4 and 5. A
        // target already reached runs nothing.
        clock.SetStep(clock.GetStep() + 1);
        clock.TriggerRun();
    }
}

#include "GdWorldTestKit.h"

#include "GdLogLines.h"

void RecordingPathManager::Create(uint16_t width, uint16_t height, const CGdBitGrid& blockMerged) {
    creates.push_back({width, height});
    // Keeps the address of the caller's grid, not a copy, so the grid must still exist whenever a
    // test reads it through this pointer.
    grid = &blockMerged;
}

void RecordingPathManager::Destroy() {
    ++destroys;
}

void RecordingPathManager::SetBlocking(const SGdCellRect& rect, int32_t mode) {
    blocking.push_back({rect, mode});
}

CPathRect* RecordingPathManager::GetPathRect(float x, float z) const {
    asked.push_back({x, z});
    return nullptr;
}

uint8_t RecordingPathManager::GetLLPCellValue(float, float) const {
    return llpValue;
}

bool RecordingPathManager::HasOverlappingFigure(const CGdFigure&, float, float, uint8_t) const {
    return overlapping;
}

// Walks each span cell by cell and fails on the first bad one. A span with first 4 and count 3 at
// offsetX 10 covers x 14, 15 and 16; with fineWidth 16, cell 16 is out of bounds and the result is
// false. An empty span list passes.
bool RecordingPathManager::TestFootprint(const std::vector<SGeoSpan>& spans, int32_t offsetX,
                                         int32_t offsetZ) const {
    for (const SGeoSpan& span : spans) {
        for (int32_t i = 0; i < span.count; ++i) {
            const int32_t x = span.first + offsetX + i, z = span.row + offsetZ;
            // A fineWidth of zero turns the bounds check off, leaving blockedCells as the sole
            // obstacle.
            if (fineWidth && (x < 0 || z < 0 || x >= fineWidth || z >= fineHeight)) return false;
            if (blockedCells.count({x, z})) return false;
        }
    }
    return true;
}

float RecordingPathManager::GetPathLength(float ax, float az, float bx, float bz) const {
    // A test-supplied function takes priority; otherwise the answer is the straight-line distance,
    // so (0,0) to (3,4) gives 5.
    if (pathLength) return pathLength(ax, az, bx, bz);
    return float(std::sqrt(double(bx - ax) * (bx - ax) + double(bz - az) * (bz - az)));
}

bool RecordingPathManager::IsSameSector(float, float, float, float) const {
    return sameSector;
}

// The limits are recorded but not applied: a length outside rangeMin to rangeMax is returned
// unchanged.
float RecordingPathManager::GetPathLengthRange(float ax, float az, float bx, float bz, float rangeMin,
                                               float rangeMax) const {
    rangeAsked.push_back({rangeMin, rangeMax});
    return GetPathLength(ax, az, bx, bz);
}

float RecordingPathManager::GetPathLengthBetween(const CGdEntityPositioned& from,
                                                 const CGdEntityPositioned& to) const {
    betweenAsked.push_back({from.GetID(), to.GetID()});
    // Defers to the interface's own implementation after recording, so the real logic for a pair
    // of entities still runs.
    return IGdPathManager::GetPathLengthBetween(from, to);
}

void RecordingPathManager::SetEntityBlocking(const CGdEntityPositioned& entity, const CGeoMesh& shape,
                                             bool noSplit) {
    entityBlocking.push_back({entity.GetID(), &shape, true});
    // Grows only here, not in UpdateEntityBlocking, so its indexes line up with the entityBlocking
    // entries flagged true rather than with the whole list.
    setNoSplit.push_back(noSplit);
}

void RecordingPathManager::UpdateEntityBlocking(const CGdEntityPositioned& entity, const CGeoMesh* shape) {
    entityBlocking.push_back({entity.GetID(), shape, false});
}

void RecordingPathManager::MoveEntityBlocking(const CGdEntityPositioned& entity, const CGeoMesh& shape,
                                              const CMatMatrix43& from, bool noSplit) {
    // Stores both the translation of the old matrix and the entity's position at the time of the
    // call, so a later move doesn't alter the record.
    moves.push_back({entity.GetID(), &shape, from.t, entity.GetWorldPosition(), noSplit});
}

CPathRect* GridPathManager::GetPathRect(float x, float z) const {
    // Negative x is off the map before offRect is consulted. Otherwise x decides the rectangle:
    // 99.9 gives RectA, exactly 100 gives RectB.
    if (x < 0.0f || (offRect && offRect(x, z))) return nullptr;
    return x < 100.0f ? RectA() : RectB();
}

uint8_t GridPathManager::GetLLPCellValue(float x, float z) const {
    return llp ? llp(x, z) : 3;
}

std::vector<std::string> GdErrors() {
    return GdLogLines("ERROR");
}

TestPlaced::TestPlaced(uint32_t category, const CMatVector3& position, float heading)
    : CGdEntityPositioned(category, 0, position, heading) {}

TestPlaced::TestPlaced(uint32_t category, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdEntityPositioned(category, 0, in, mode, links) {}

int TestPlaced::Trigger(uint32_t) {
    return 0;
}

bool TestPlaced::IsAlive() const {
    return alive;
}

void TestPlaced::SetPosition(const CMatVector3& position) {
    // Logged before the base call, so this entry precedes anything the base class causes to be
    // logged. A null log disables it.
    if (log) log->push_back("place " + std::to_string(GetID()));
    CGdEntityPositioned::SetPosition(position);
}

RecordingAbility::RecordingAbility(CGdEntity& owner, int32_t type, WorldLog& log)
    : CGdAbilityBase(owner, type), m_Log(log) {}

int RecordingAbility::Trigger(uint32_t) {
    return 0;
}

void RecordingAbility::OnHit(CGdEntity* attacker, uint32_t flag, CGdDamageList& damage) {
    m_Log.push_back("ability " + std::to_string(GetType()) + " hit by " + Id(attacker) + " flag " +
                    std::to_string(flag));
    // Raising the first amount by one leaves a visible trace in the caller's list: 10 becomes 11
    // after one ability and 12 after two.
    if (!damage.empty()) damage[0].amount += 1.0f;
    // The unchecked cast requires the owner to be a TestPlaced whenever killsOwner is set.
    if (killsOwner) static_cast<TestPlaced*>(GetOwner())->alive = false;
}

void RecordingAbility::OnHitTarget(CGdEntity* target, uint32_t flag, CGdDamageList&) {
    m_Log.push_back("ability " + std::to_string(GetType()) + " hit " + Id(target) + " flag " +
                    std::to_string(flag));
}

void RecordingAbility::OnKill(uint32_t victim) {
    m_Log.push_back("ability " + std::to_string(GetType()) + " killed " + std::to_string(victim));
}

std::string RecordingAbility::Id(const CGdEntity* entity) {
    return entity ? std::to_string(entity->GetID()) : "none";
}

void RecordingSpells::End(CGdEntity&) {}

bool RecordingSpells::IsActiveLink(const CGdEntity&) const {
    return false;
}

bool RecordingSpells::IsFlaggedForDeletion(const CGdEntity&) const {
    return false;
}

void RecordingSpells::OnLinkedEntityHit(CGdEntity& spell, CGdEntity* attacker, uint32_t, CGdDamageList&) {
    // A hit may come without an attacker, logged as "none"; the two callbacks below dereference
    // their entity and need a non-null one.
    log.push_back("spell " + std::to_string(spell.GetID()) + " hit by " +
                  (attacker ? std::to_string(attacker->GetID()) : "none"));
}

void RecordingSpells::OnLinkedEntityHitDealt(CGdEntity& spell, CGdEntity* target, uint32_t, CGdDamageList&) {
    log.push_back("spell " + std::to_string(spell.GetID()) + " hit " + std::to_string(target->GetID()));
}

void RecordingSpells::OnLinkedEntityKilled(CGdEntity& spell, CGdEntity* victim) {
    log.push_back("spell " + std::to_string(spell.GetID()) + " killed " + std::to_string(victim->GetID()));
}

WorldGameData::WorldGameData() {
    IGdPathManager::Set(&paths);
    IGdSpellEntities::Set(&spells);
}

WorldGameData::~WorldGameData() {
    // The singletons go first, while the path and spell doubles are still installed; clearing
    // those pointers earlier would leave any teardown code that uses them with null.
    CGdIdAdministration::DestroyTheInstance();
    CGdTriggerManager::DestroyTheInstance();
    CGdEntityQuadTree::DestroyInstance();
    IGdPathManager::Set(nullptr);
    IGdSpellEntities::Set(nullptr);
}

CGdWorld& WorldGameData::NewWorld(uint16_t width, uint16_t height) {
    auto* world = new CGdWorld(width, height);
    Admin().AddEntity(world);
    return *world;
}

TestPlaced& WorldGameData::NewPlaced(uint32_t category, const CMatVector3& position, float heading) {
    auto* entity = new TestPlaced(category, position, heading);
    Admin().AddEntity(entity);
    return *entity;
}

std::string BytesOf(const CBaseMemoryStreamOutput& out) {
    return Bytes(out);
}

uint32_t FloatBits(float value) {
    uint32_t bits = 0;
    // Copying the bytes avoids the undefined behaviour of a pointer cast and allows exact
    // comparison: 1.0f gives 0x3F800000, and 0.0f differs from -0.0f although they compare equal
    // as floats.
    std::memcpy(&bits, &value, 4);
    return bits;
}

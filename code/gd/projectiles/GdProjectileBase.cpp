/*
 * Flies a projectile from its shooter to its target, one step per clock trigger, and carries its
 * flight state through saves, checksums and dumps. A new projectile registers with the clock and
 * its class launches it, which fixes the end and start points; from then on Trigger runs Move, for
 * which MoveStraight and MoveArc supply the two flights, and then the arrival test that ends in
 * Impact and deletion. Shooter and target are kept as id and reference and looked up on use, so
 * either may vanish in mid-flight. The spell layer adds a spell id and power, reads parameters
 * from the spell record and deals damage that can be resisted.
 */
#include "GdProjectileBase.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAbilityBase.h"
#include "GdAspect.h"
#include "GdAspectAttributes.h"
#include "GdAspectCollision.h"
#include "GdAspectHate.h"
#include "GdBuilding.h"
#include "GdEntityPositionListRanged.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdRandomGenerator.h"
#include "GdReadReplacements.h"
#include "GdSpellFactory.h"
#include "GdSpellTargetCollector.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"
#include "MatMatrix43.h"
#include "ResMain.h"
#include "ResSpell.h"
#include "ResUnitID.h"
#include "ResUnitNPC.h"
#include "ResUnitRTS.h"

namespace {
// Game time of one step: a projectile of speed 20 covers 20 * 0.1 = 2 units per trigger.
constexpr double kStepSeconds = 0.1;
constexpr double kArrivalDistance = 0.01;

CGdIdAdministration& ProjectileAdmin() {
    return CGdIdAdministration::GetInstance();
}

// Distance in the x/z plane; y is height and is left out, so the arc of a flight does not count as
// distance.
double ProjectileGroundDistance(const CMatVector3& a, const CMatVector3& b) {
    const double dx = double(a.x) - double(b.x);
    const double dz = double(a.z) - double(b.z);
    return std::sqrt(dx * dx + dz * dz);
}

// The height of the entity's collision aspect (aspect 11); 0 without one.
float ProjectileCollisionHeight(const CGdEntity& entity) {
    const auto* collision = dynamic_cast<const CGdAspectCollisionBase*>(entity.GetAspect(CGdAspect::TYPE_COLLISION));
    return collision ? collision->GetHeight() : 0.0f;
}

// The launch offset of a figure in its own frame: heroes and avatars from the game database's table by race,
// the unit flag (figure bit 6) and the launch variant; other figures from their NPC or RTS record.
CMatVector3 ProjectileFigureOffset(const CGdFigure& figure, uint32_t variant) {
    const CResMain& res = CResMain::GetInstance();
    const uint32_t task = figure.GetTask();
    // Heroes and avatars take the launch variant into account; the NPC and RTS records hold one
    // launch point, so `variant` has no effect on them. A figure without an entry gets a zero
    // offset and shoots from its own position.
    if (task == CGdFigure::TASK_HERO || task == CGdFigure::TASK_AVATAR) {
        const CResMain::SProjectileKey key{
            figure.GetRace(), uint8_t(variant),
            int32_t((figure.GetFigureFlags() & CGdFigure::FLAG_UNIT_FLAG_1) != 0 ? 1 : 0)};
        const auto& table = res.GetProjectileStartPositions();
        const auto it = table.find(key);
        return it != table.end() ? it->second : CMatVector3();
    }
    const CResUnitID& unit = figure.GetUnitID();
    if (unit.GetKind() == RES_UNIT_NPC) {
        const auto it = res.GetUnitsNPC().find(unit.GetNumber());
        if (it != res.GetUnitsNPC().end()) return it->second.GetProjectileStart();
    } else if (unit.GetKind() == RES_UNIT_RTS) {
        const auto it = res.GetUnitsRTS().find(unit.GetNumber());
        if (it != res.GetUnitsRTS().end()) return it->second.GetProjectileStart();
    }
    return CMatVector3();
}

// Null for an unknown spell id, which the callers turn into an empty name or a parameter of 0. The
// pointer refers into the resource map and is not owned by the caller.
const CResSpell* ProjectileSpellRecord(uint32_t spellId) {
    const auto& spells = CResMain::GetInstance().GetSpells();
    const auto it = spells.find(spellId);
    return it != spells.end() ? &it->second : nullptr;
}
}  // namespace

// --- CGdProjectileBase ---

CGdProjectileBase::CGdProjectileBase(uint32_t kind, uint32_t source, uint8_t sourceTeam, const CGdTarget& target,
                                     float speed)
    : CGdEntityPositioned(CATEGORY_PROJECTILE, kind, CMatVector3(), 0.0f),
      m_Source(source),
      m_SourceTeam(sourceTeam),
      m_Target(target),
      m_Speed(speed) {
    // The clock gets the pointer while only the base part is built. No step may run before the
    // derived constructor is done, because Move is still pure virtual here.
    CGdTriggerManager::GetInstance().TriggerAddEveryStep(this, kTriggerKey);
}

CGdProjectileBase::CGdProjectileBase(uint32_t kind, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdEntityPositioned(CATEGORY_PROJECTILE, kind, in, mode, links) {
    // Save writes no flight part in map mode, not even the version byte, so reading on would eat
    // bytes that belong to whatever follows.
    if (mode == kMapMode) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion) {
        throw std::runtime_error("CGdProjectileBase::CGdProjectileBase: save, unhandled version! (Version: " +
                                 std::to_string(version) + " / Current: " + std::to_string(kVersion) + ")");
    }
    in >> m_Source >> m_SourceTeam;
    m_Target.Load(in);
    in >> m_Speed;
    ReadPosition(in, m_StartPosition);
    ReadPosition(in, m_EndPosition);
    in >> m_TargetEyeHeight;
    // The step flies the projectile between these points: one not finite would make its position and angles
    // NaN. Such a flight starts and ends where the projectile is.
    CGdReadReplacements replaced;
    // Each check falls back to the position the entity record has already restored, which is why
    // the base class must be read first. The report comes once, after the three checks, and covers
    // them together.
    KeepPointDefined(replaced, "StartPosition", m_StartPosition, GetWorldPosition());
    KeepPointDefined(replaced, "EndPosition", m_EndPosition, GetWorldPosition());
    replaced.KeepWithin("TargetEyeHeight", m_TargetEyeHeight, -kPositionLimit, kPositionLimit, 0.0f);
    replaced.Report(".\\GdProjectileBase.cpp", __LINE__, "CGdProjectileBase::CGdProjectileBase",
                    "impossible flight", "ID: " + std::to_string(GetID()));
}

// Takes back the registration under the same key, so that the clock keeps no pointer to a deleted
// projectile.
CGdProjectileBase::~CGdProjectileBase() {
    CGdTriggerManager::GetInstance().TriggerRemoveEveryStep(this, kTriggerKey);
}

// Moving first lets a projectile hit in the same step in which it reaches its end. CheckArrival
// may have deleted the object, so nothing after it may touch a member; the constant return value
// does not.
int CGdProjectileBase::Trigger(uint32_t) {
    Move();
    CheckArrival();
    return 1;
}

// The field order must match the loading constructor exactly, since the stream carries no field
// names. A change to the fields needs a new kVersion, or older saves would be read with shifted
// values.
void CGdProjectileBase::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdEntityPositioned::Save(out, mode, links);
    if (mode == kMapMode) return;
    out << kVersion << m_Source << m_SourceTeam;
    m_Target.Save(out);
    out << m_Speed;
    WritePosition(out, m_StartPosition);
    WritePosition(out, m_EndPosition);
    out << m_TargetEyeHeight;
}

// Feeds the same flight fields as Save, without the version byte. The order matters here too: the
// same values fed in another order give another checksum.
void CGdProjectileBase::Crc(CBaseStreamOutput& checksum) const {
    CGdEntityPositioned::Crc(checksum);
    checksum << m_Source << m_SourceTeam;
    m_Target.Crc(checksum);
    checksum << m_Speed;
    WritePosition(checksum, m_StartPosition);
    WritePosition(checksum, m_EndPosition);
    checksum << m_TargetEyeHeight;
}

void CGdProjectileBase::DebugDump(CBaseStreamTextOutput& out) const {
    DumpHeader(out, "CGdProjectileBase", *this);
    CGdEntityPositioned::DebugDump(out);
    out << "Source: " << unsigned(m_Source) << "\n";
    out << "SourceTeam: " << unsigned(m_SourceTeam) << "\n";
    out << "Speed: " << m_Speed << "\n";
    DumpPosition(out, "StartPosition", m_StartPosition);
    DumpPosition(out, "EndPosition", m_EndPosition);
    out << "TargetEyeHeight: " << m_TargetEyeHeight << "\n";
    m_Target.DebugDump(out);
    DumpFooter(out, "CGdProjectileBase");
}

float CGdProjectileBase::GetEffectiveArmor(const CGdEntity& target) const {
    const auto* armor = dynamic_cast<const CGdAspectAttributesBase*>(target.GetAspect(CGdAspect::TYPE_ARMOR_CLASS));
    return armor ? float(double(armor->GetCurrent()) * GetArmorPierceFactor()) : 0.0f;
}

// Bonuses add up instead of multiplying: 0.1 and 0.2 give a factor of about 0.7, so an armour of
// 50 counts as 35. The source is looked up at the time of the call, so a shooter that vanished in
// flight no longer pierces anything.
double CGdProjectileBase::GetArmorPierceFactor() const {
    const CGdEntity* source = ProjectileAdmin().GetEntity(m_Source);
    if (!source) return 1.0;
    double pierce = 0.0;
    for (const CGdAbilityBase* ability : source->GetAbilities()) {
        if (ability->IsEffectBonus()) pierce += double(ability->GetArmorPierceBonus());
    }
    return 1.0 - pierce;
}

float CGdProjectileBase::GetTerrainHeight(float x, float z) {
    const CGdWorld* world = ProjectileAdmin().GetWorld();
    return world ? world->GetHeight(x, z) : 0.0f;
}

CGdEntityPositioned* CGdProjectileBase::GetSourceEntity() const {
    return dynamic_cast<CGdEntityPositioned*>(ProjectileAdmin().GetEntity(m_Source));
}

// The entity can be placed only after InitStartPosition has set the start point, so UpdateBounds
// comes last.
void CGdProjectileBase::Launch(uint32_t variant) {
    LookAt(m_Target.GetPosition(true));
    InitEndPosition();
    InitStartPosition(variant);
    UpdateBounds(m_StartPosition);
}

void CGdProjectileBase::InitEndPosition() {
    // The target's ground position is two-dimensional: its y is the world's z, and the world's y
    // comes from the terrain.
    const CMatVector2 ground = m_Target.GetPosition(true);
    m_EndPosition = CMatVector3(ground.x, GetTerrainHeight(ground.x, ground.y), ground.y);
    CGdEntity* target = ProjectileAdmin().GetEntityByRef(m_Target.Ref);
    if (auto* building = dynamic_cast<CGdBuilding*>(target)) {
        if (const CGdEntityPositioned* source = GetSourceEntity()) {
            const CMatVector3 aim = building->GetRangedPositionList().FindPosition(*source).first.t;
            // An aim point of exactly (0, 0, 0) counts as none, and the ground point set above
            // stays.
            if (aim.x != 0.0f || aim.y != 0.0f || aim.z != 0.0f) m_EndPosition = aim;
        }
    } else if (target && m_Target.Ref.Category == CATEGORY_FIGURE) {
        // The eye height is taken once, at launch. UpdateEndPosition adds the stored value again
        // each step, so it still applies when the figure is gone.
        m_TargetEyeHeight = ProjectileCollisionHeight(*target);
        m_EndPosition.y = float(double(m_EndPosition.y) + double(m_TargetEyeHeight));
    }
}

// Only figures are followed; for other targets the end point from the launch stays. Once the
// figure no longer exists, the flight goes on to the coordinates held in the target record, at
// terrain height plus the stored eye height.
void CGdProjectileBase::UpdateEndPosition() {
    if (m_Target.Ref.Category != CATEGORY_FIGURE) return;
    const auto* figure = dynamic_cast<const CGdEntityPositioned*>(ProjectileAdmin().GetEntityByRef(m_Target.Ref));
    if (figure) {
        m_EndPosition = figure->GetWorldPosition();
    } else {
        m_EndPosition = CMatVector3(m_Target.X, GetTerrainHeight(m_Target.X, m_Target.Y), m_Target.Y);
    }
    m_EndPosition.y = float(double(m_EndPosition.y) + double(m_TargetEyeHeight));
}

// Works from the shooter's transform at launch and is not repeated, so the start point stays put
// when the shooter walks on. Without a source it leaves the start point as it was.
void CGdProjectileBase::InitStartPosition(uint32_t variant) {
    const CGdEntityPositioned* source = GetSourceEntity();
    if (!source) return;
    const CMatMatrix43 transform = source->GetTransform();
    if (dynamic_cast<const CGdBuilding*>(source)) {
        // The building records carry no launch point: the building's collision height stands for it.
        m_StartPosition = transform.t;
        m_StartPosition.y = float(double(m_StartPosition.y) + double(ProjectileCollisionHeight(*source)));
        return;
    }
    const auto* figure = dynamic_cast<const CGdFigure*>(source);
    if (!figure) {
        m_StartPosition = transform.t;
        return;
    }
    const CMatVector3 offset = ProjectileFigureOffset(*figure, variant);
    const double scale = figure->GetScaling();
    const double ox = double(offset.x) * scale;
    const double oy = double(offset.y) * scale;
    const double oz = double(offset.z) * scale;
    const CMatVector3 r0 = transform.GetRow(0);
    const CMatVector3 r1 = transform.GetRow(1);
    const CMatVector3 r2 = transform.GetRow(2);
    // Turns the scaled offset from the figure's frame into the world along the rows of its
    // transform. The z part is subtracted because the offset's z runs against row 2: with unturned
    // axes, scale 1, a figure at (10, 0, 10) and an offset of (1, 2, 3), the start is (11, 2, 7).
    m_StartPosition.x = float(double(transform.t.x) + ox * r0.x + oy * r1.x - oz * r2.x);
    m_StartPosition.y = float(double(transform.t.y) + ox * r0.y + oy * r1.y - oz * r2.y);
    m_StartPosition.z = float(double(transform.t.z) + ox * r0.z + oy * r1.z - oz * r2.z);
}

void CGdProjectileBase::MoveStraight() {
    UpdateEndPosition();
    const CMatVector3& position = GetWorldPosition();
    const double dx = double(m_EndPosition.x) - double(position.x);
    const double dy = double(m_EndPosition.y) - double(position.y);
    const double dz = double(m_EndPosition.z) - double(position.z);
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Already at the end point: there is no direction to turn to, and the arrival test that
    // follows in Trigger ends the flight.
    if (length == 0.0) return;
    const double step = double(m_Speed) * kStepSeconds;
    CMatVector3 next = m_EndPosition;
    // A step that would reach or pass the end lands exactly on it, so a fast projectile cannot
    // overshoot and miss the arrival test.
    if (step < length) {
        const double f = step / length;
        next = CMatVector3(float(double(position.x) + dx * f), float(double(position.y) + dy * f),
                           float(double(position.z) + dz * f));
    }
    LookAt3D(next);
    UpdateBounds(next);
}

// Advances a point along the straight line and shows the projectile above it. The step starts from
// `lastLinear`, not from the entity's position, because that position already contains the arc's
// height and would bend the line. The caller has to keep `lastLinear` between steps, and it must
// begin at the start point.
void CGdProjectileBase::MoveArc(CMatVector3& lastLinear, float height, float lengthScale, bool noMove) {
    UpdateEndPosition();
    const double dx = double(m_EndPosition.x) - double(lastLinear.x);
    const double dy = double(m_EndPosition.y) - double(lastLinear.y);
    const double dz = double(m_EndPosition.z) - double(lastLinear.z);
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (length != 0.0) {
        const double step = double(m_Speed) * kStepSeconds;
        if (step < length) {
            const double f = step / length;
            lastLinear = CMatVector3(float(double(lastLinear.x) + dx * f), float(double(lastLinear.y) + dy * f),
                                     float(double(lastLinear.z) + dz * f));
        } else {
            lastLinear = m_EndPosition;
        }
    }
    const double covered = ProjectileGroundDistance(m_StartPosition, lastLinear);
    const double total = ProjectileGroundDistance(m_StartPosition, m_EndPosition);
    CMatVector3 visible = m_EndPosition;
    // Outside this range the arc has no meaning: start and end share a ground point, or the target
    // came closer than the distance already covered. The projectile then goes straight to the end
    // point.
    if (total != 0.0 && covered <= total) {
        // f runs from -1 at the start to 1 at the end, so 1 - f * f is a parabola that is 0 at
        // both ends and 1 halfway. Short flights are flatter: with height 5, scale 50 and a
        // distance of 25, e is 0.5 and the peak lies 2.5 above the line; a quarter of the way
        // along, f is -0.5 and the lift is 1.875. The limits on e keep the peak between 0.1 and 2
        // times `height`.
        const double f = 2.0 * covered / total - 1.0;
        double e = total / double(lengthScale);
        e = e < 0.1 ? 0.1 : (e > 2.0 ? 2.0 : e);
        visible = CMatVector3(lastLinear.x, float(double(lastLinear.y) + double(height) * e * (1.0 - f * f)),
                              lastLinear.z);
    }
    LookAt3D(visible);
    if (!noMove) UpdateBounds(visible);
}

// Only ground distance counts, so a height difference does not delay the hit. Impact runs before
// the deletion because it still needs the members; it must not delete the projectile itself. The
// object has to come from `new`.
bool CGdProjectileBase::CheckArrival() {
    if (ProjectileGroundDistance(GetWorldPosition(), m_EndPosition) >= kArrivalDistance) return false;
    Impact();
    delete this;
    return true;
}

void CGdProjectileBase::DumpPosition(CBaseStreamTextOutput& out, const char* label, const CMatVector3& position) {
    out << label << ": (x, y, z) " << position.x << ", " << position.y << ", " << position.z << "\n";
}

// Crc is virtual, so the checksum covers the whole derived object. The nested dumps of one
// projectile therefore print the same value under each class name.
void CGdProjectileBase::DumpHeader(CBaseStreamTextOutput& out, const char* className, const CGdEntity& whole) {
    CBaseChecksum32 crc;
    whole.Crc(crc);
    out << "# " << className << " #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
}

void CGdProjectileBase::DumpFooter(CBaseStreamTextOutput& out, const char* className) {
    out << "# \\" << className << " #\n";
}

// Shared by saves and checksums. ReadPosition must take the components in the same order.
void CGdProjectileBase::WritePosition(CBaseStreamOutput& out, const CMatVector3& position) {
    out << position.x << position.y << position.z;
}

void CGdProjectileBase::ReadPosition(CBaseStreamInput& in, CMatVector3& position) {
    in >> position.x >> position.y >> position.z;
}

// Each component is judged alone, so a point may keep its x and z and take only y from the
// fallback.
void CGdProjectileBase::KeepPointDefined(CGdReadReplacements& replaced, const char* name, CMatVector3& point,
                                         const CMatVector3& fallback) {
    const std::string base(name);
    replaced.KeepWithin((base + " x").c_str(), point.x, -kPositionLimit, kPositionLimit, fallback.x);
    replaced.KeepWithin((base + " y").c_str(), point.y, -kPositionLimit, kPositionLimit, fallback.y);
    replaced.KeepWithin((base + " z").c_str(), point.z, -kPositionLimit, kPositionLimit, fallback.z);
}

// --- CGdProjectileSpellBase ---

CGdProjectileSpellBase::CGdProjectileSpellBase(uint32_t kind, uint32_t source, uint8_t sourceTeam,
                                               const CGdTarget& target, float speed, uint32_t spellId,
                                               float spellPower)
    : CGdProjectileBase(kind, source, sourceTeam, target, speed), m_SpellID(spellId), m_SpellPower(spellPower) {}

CGdProjectileSpellBase::CGdProjectileSpellBase(uint32_t kind, CBaseStreamInput& in, int mode,
                                               CGdListenerLoadSaveLoad* links)
    : CGdProjectileBase(kind, in, mode, links) {
    if (mode == kMapMode) return;
    uint8_t version = 0;
    in >> version;
    // Another version leaves id and power 0.
    if (version == kSpellVersion) in >> m_SpellID >> m_SpellPower;
}

void CGdProjectileSpellBase::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdProjectileBase::Save(out, mode, links);
    if (mode == kMapMode) return;
    out << kSpellVersion << m_SpellID << m_SpellPower;
}

// Adds id and power to the base feed; the header notes that a tower's bolt feeds its checksum
// without them.
void CGdProjectileSpellBase::Crc(CBaseStreamOutput& checksum) const {
    CGdProjectileBase::Crc(checksum);
    checksum << m_SpellID << m_SpellPower;
}

void CGdProjectileSpellBase::DebugDump(CBaseStreamTextOutput& out) const {
    DumpHeader(out, "CGdProjectileSpellBase", *this);
    CGdProjectileBase::DebugDump(out);
    out << "Spell: " << unsigned(m_SpellID) << "\n";
    out << "SpellPower: " << m_SpellPower << "\n";
    DumpFooter(out, "CGdProjectileSpellBase");
}

std::string CGdProjectileSpellBase::GetVisualName() const {
    const CResSpell* record = ProjectileSpellRecord(m_SpellID);
    return record ? record->GetEffectName(7) : std::string();
}

bool CGdProjectileSpellBase::DealSpellDamage(CGdEntity* target, uint32_t kind, CGdDamageList damage,
                                             CGdEntity* source) const {
    if (!target || !source) return false;
    // Common end of the refused cases; it returns false so that callers can return its result
    // directly.
    auto resisted = [&] {
        if (auto* hate = dynamic_cast<CGdAspectHate*>(target->GetAspect(CGdAspect::TYPE_HATE))) {
            hate->AddHateMedium(source->GetRef());
        }
        ProjectileAdmin().NotifySpellEffectLink(source, target, m_SpellID);
        return false;
    };
    std::vector<SEffect> effects;
    effects.reserve(damage.size());
    // The immunity question needs only the damage kinds, so the second value of each entry is left
    // 0.
    for (const SGdDamage& entry : damage) effects.push_back({entry.kind, 0});
    // Immunity and death are settled before the draw, so such targets use up no random number.
    if (target->IsImmuneTo(kind, effects) || !target->IsAlive()) return resisted();
    const uint8_t chance = GetSpellResistChance(dynamic_cast<const CGdEntityPositioned*>(source),
                                                dynamic_cast<const CGdEntityPositioned*>(target));
    // The spell is resisted when the draw lies below the chance: at 25, a draw of 24 resists and
    // 25 does not.
    if (CGdRandomGenerator::GetInstance().GetRandom().Next(100) < chance) return resisted();
    ProjectileAdmin().NotifySpellEffect(source, target, m_SpellID);
    if (auto* placed = dynamic_cast<CGdEntityPositioned*>(target)) placed->Hit(source->GetID(), kind, damage);
    return true;
}

float CGdProjectileSpellBase::GetParameter(uint32_t key) const {
    return GetParameterAt(key, m_SpellPower);
}

// The key is cut to 8 bits, so it must stay below 256; 256 would ask for parameter 0.
float CGdProjectileSpellBase::GetParameterAt(uint32_t key, float level) const {
    const CResSpell* record = ProjectileSpellRecord(m_SpellID);
    return record ? record->GetParameterValue(uint8_t(key), level, 0) : 0.0f;
}

// Written as !(value > 0) so that NaN gives 0 as well. From 2^32 upwards the result is capped,
// because converting a float that does not fit into uint32_t is undefined: 3.9 gives 3, 5e9 gives
// 0xFFFFFFFF.
uint32_t CGdProjectileSpellBase::GetWholeParameter(uint32_t key, float level) const {
    const float value = GetParameterAt(key, level);
    if (!(value > 0.0f)) return 0;
    return value >= 4294967296.0f ? 0xFFFFFFFFu : uint32_t(value);
}

// Passes on the stored source id and team without looking the shooter up here.
void CGdProjectileSpellBase::CastFollowUp(uint32_t spellId, const CGdTarget& target) const {
    CGdSpellFactory::GetInstance().Create(GetSource(), GetSourceTeam(), m_SpellPower, spellId, target);
}

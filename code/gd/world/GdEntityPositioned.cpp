/*
 * Carries an entity's placement from construction or loading through moves and turns to saving and
 * removal, and passes hits and kills on to abilities and linked spells. Loading reads one of two
 * versioned records, then repairs impossible values, and only then enters the spatial index. A
 * logical move updates the index, stores the position and tells the listeners, in that order. With
 * a terrain flag set, a logical move tilts only the transform given to the index, while a visual
 * move rewrites the stored angles.
 */
#include "GdEntityPositioned.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAbilityBase.h"
#include "GdEntityQuadTree.h"
#include "GdGameServices.h"
#include "GdIdAdministration.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdPathManagerService.h"
#include "GdReadReplacements.h"
#include "GdTarget.h"
#include "GdTeamManager.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "MatScalar.h"

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kDegreesToRadians = 0.017453292f;
const CMatVector3 kUp(0.0f, 1.0f, 0.0f);

// Copies the exact bit pattern, so the debug dump can tell apart values whose decimal text looks
// the same; 1.0f gives 1065353216.
uint32_t Bits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void WriteVector(CBaseStreamOutput& out, const CMatVector3& v) {
    out << v.x << v.y << v.z;
}

void ReadVector(CBaseStreamInput& in, CMatVector3& v) {
    in >> v.x >> v.y >> v.z;
}

void WriteBox(CBaseStreamOutput& out, const CGeoAABox& box) {
    WriteVector(out, box.min);
    WriteVector(out, box.max);
}

void ReadBox(CBaseStreamInput& in, CGeoAABox& box) {
    ReadVector(in, box.min);
    ReadVector(in, box.max);
}

// Some record versions hold floats this class has no field for; they must still be read so that
// the stream stands at the next field.
void SkipFloats(CBaseStreamInput& in, int count) {
    for (int i = 0; i < count; ++i) {
        float dropped = 0.0f;
        in >> dropped;
    }
}

// Each component is tested on its own; a NaN in one of them makes the answer false.
bool NearZero(const CMatVector3& v) {
    return std::fabs(v.x) < kMatEpsilon && std::fabs(v.y) < kMatEpsilon && std::fabs(v.z) < kMatEpsilon;
}

// A vector of zero length (or NaN) cannot be normalised.
bool CanNormalize(const CMatVector3& v) {
    // This is the squared length, so a vector whose square overflows to infinity is refused as
    // well.
    const float length = v.LengthSquared();
    return length > 0.0f && std::isfinite(length);
}

// Angles of order 0 turned into the same rotation's angles of order 1.
CMatEulerAngles ToOrderOne(const CMatEulerAngles& angles) {
    // The same three numbers mean a different turn in another order, so the conversion goes
    // through the rotation matrix instead of relabelling them.
    CMatEulerAngles converted = CMatMatrix33::FromEulerAngles(angles).ToEulerAngles(1);
    converted.order = 1;
    return converted;
}

// The terrain normal under a world position. Off the terrain (or with no world) the normal is straight
// up: the height field's own answer there is the zero vector, which cannot be normalised.
CMatVector3 TerrainNormal(const CMatVector3& position) {
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    if (!world) return kUp;
    const CGeoHeightField& field = world->GetHeightField();
    if (field.IsEmpty()) return kUp;
    const double u = double(field.GetInvCellSizeX()) * position.x;
    const double v = double(field.GetInvCellSizeZ()) * position.z;
    // Written as a negated "inside" test because comparisons with NaN are false: NaN also ends
    // here and never reaches the integer conversion below. With 64 columns, u = 63.9 is cell 63
    // and u = 64.0 is already off the terrain.
    if (!(u >= 0.0 && v >= 0.0 && u < field.GetColumns() && v < field.GetRows())) return kUp;
    const CMatVector3 normal = field.GetNormal(uint32_t(u), uint32_t(v));
    return CanNormalize(normal) ? normal : kUp;
}
}  // namespace

CGdEntityPositioned::CGdEntityPositioned(uint32_t category, uint32_t subCategory, const CMatVector3& position,
                                         float heading)
    : CGdEntity(category, subCategory), m_WorldPosition(position), m_VisPosition(position) {
    m_Angle.y = heading;
    m_Angle.order = 1;
    m_BoundingBox = DefaultBox();
    // Comes last, so the index receives an entity whose position, angles and box are set. Without
    // an index the entity is simply not entered.
    if (CGdEntityQuadTree* tree = CGdEntityQuadTree::GetInstance()) tree->Insert(this);
}

CGdEntityPositioned::CGdEntityPositioned(uint32_t category, uint32_t subCategory, CBaseStreamInput& in,
                                         int mode, CGdListenerLoadSaveLoad* links)
    : CGdEntity(category, subCategory, in, mode, links) {
    // Mode 1 selects the map record; any other mode is read as a save game.
    if (mode == 1) {
        ReadMapRecord(in);
    } else {
        ReadSaveGameRecord(in, links);
    }
    // Must stay between the record and the insertion, or the index could be handed a NaN or
    // infinite position.
    KeepReadPlacementDefined();
    if (CGdEntityQuadTree* tree = CGdEntityQuadTree::GetInstance()) tree->Insert(this);
}

void CGdEntityPositioned::ReadAngles(CBaseStreamInput& in) {
    in >> m_Angle.x >> m_Angle.y >> m_Angle.z;
}

// A file from elsewhere may hold any bit pattern: what no map can mean (NaN, infinity, far beyond any map)
// would reach integer cell and footprint conversions of the whole game data, so it is replaced once here.
void CGdEntityPositioned::KeepReadPlacementDefined() {
    CGdReadReplacements replaced;
    auto keep = [&replaced](const char* field, float& value, float fallback) {
        replaced.KeepWithin(field, value, -kPositionLimit, kPositionLimit, fallback);
    };
    // Each coordinate is judged alone: a bad x leaves a good y and z as they were read.
    keep("WorldPosition x", m_WorldPosition.x, kOffMap);
    keep("WorldPosition y", m_WorldPosition.y, 0.0f);
    keep("WorldPosition z", m_WorldPosition.z, kOffMap);
    // The visual fallbacks use the world position, so they must follow its repair. If both x
    // values are NaN, world x becomes -1000 first and visual x then takes -1000 too.
    keep("VisPosition x", m_VisPosition.x, m_WorldPosition.x);
    keep("VisPosition y", m_VisPosition.y, m_WorldPosition.y);
    keep("VisPosition z", m_VisPosition.z, m_WorldPosition.z);
    keep("Angle x", m_Angle.x, 0.0f);
    keep("Angle y", m_Angle.y, 0.0f);
    keep("Angle z", m_Angle.z, 0.0f);
    // One collector serves all nine values, so the record is reported in one call, not once per
    // field.
    replaced.Report(".\\GdEntityPositioned.cpp", __LINE__, "CGdEntityPositioned::CGdEntityPositioned",
                    "impossible position or angle",
                    "ID: " + std::to_string(GetID()) + " / Category: " + std::to_string(GetCategory()));
}

void CGdEntityPositioned::ReadMapRecord(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version < 1 || version > kMapVersion) {
        throw std::runtime_error("CGdEntity::CGdEntityPositioned: mapfile: wrong version!");
    }
    ReadVector(in, m_WorldPosition);
    // Each case must consume exactly the floats its version holds; one too many or too few would
    // shift everything read from the stream afterwards.
    switch (version) {
        case 9:
            ReadVector(in, m_VisPosition);
            m_Angle.order = 1;
            ReadAngles(in);
            break;
        // Version 7 has three unused floats before the angles and is otherwise laid out like
        // versions 8 and 6.
        case 7:
            SkipFloats(in, 3);
            [[fallthrough]];
        case 8:
        case 6:
            m_Angle.order = 1;
            ReadAngles(in);
            break;
        case 5:
            m_Angle.order = 1;
            ReadAngles(in);
            SkipFloats(in, 1);
            break;
        // These angles are in order 0, so they are converted once all three are read; the float
        // behind them is dropped.
        case 4:
            ReadAngles(in);
            SkipFloats(in, 1);
            m_Angle = ToOrderOne(m_Angle);
            break;
        case 3:
            ReadAngles(in);
            SkipFloats(in, 1);
            // A non-zero x in this version is the heading and moves to y, replacing what was read
            // there: (1.5, 0.2, 0) becomes (0, 1.5, 0). With x at 0, y is kept.
            if (m_Angle.x != 0.0f) {
                m_Angle.y = m_Angle.x;
                m_Angle.x = 0.0f;
            }
            break;
        case 2:
            in >> m_Angle.y;
            break;
        // The heading is stored as whole degrees in 16 bits; 90 becomes about 1.5708 radians.
        case 1: {
            uint16_t degrees = 0;
            in >> degrees;
            m_Angle.y = float(double(degrees) * double(kDegreesToRadians));
            NotifyRotationChanged();
            break;
        }
        default:
            break;
    }
    // Only version 9 stores a visual position of its own; for the others it starts at the logical
    // one.
    if (version != 9) m_VisPosition = m_WorldPosition;
    if (NearZero(m_BoundingBox.min) && NearZero(m_BoundingBox.max)) m_BoundingBox = DefaultBox();
}

void CGdEntityPositioned::ReadSaveGameRecord(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links) {
    uint8_t version = 0;
    in >> version;
    if (version < 2 || version > kSaveVersion) {
        throw std::runtime_error("CGdEntity::CGdEntityPositioned: savegame: wrong version!");
    }
    ReadVector(in, m_WorldPosition);
    // Default for the versions without a visual position; version 7 overwrites it just below.
    m_VisPosition = m_WorldPosition;
    switch (version) {
        case 7:
            ReadVector(in, m_VisPosition);
            m_Angle.order = 1;
            ReadAngles(in);
            break;
        // Three unused floats stand before the angles here; after them the layout is that of
        // versions 6 and 4.
        case 5:
            SkipFloats(in, 3);
            [[fallthrough]];
        case 6:
        case 4:
            m_Angle.order = 1;
            ReadAngles(in);
            break;
        case 3:
            m_Angle.order = 1;
            ReadAngles(in);
            SkipFloats(in, 1);
            break;
        // Like map version 4: angles in order 0, converted to order 1, with one unused float
        // behind them.
        case 2:
            ReadAngles(in);
            m_Angle = ToOrderOne(m_Angle);
            SkipFloats(in, 1);
            break;
        default:
            break;
    }
    ReadBox(in, m_BoundingBox);
    // Version 2 has no flags byte, so the flags stay 0 and the entity is not aligned to the
    // terrain.
    if (version >= 3) in >> m_Flags;
    // The listener links stand last in the record, in the same place where Save puts them.
    if (links) links->LoadSourceInfo(&m_PositionedListeners, "CGdEntityPositioned::Constructor");
}

// Listeners are told while position, angles and id can still be read. The derived part is already
// gone by now, so a virtual call made on the entity from a listener no longer reaches a derived
// override.
CGdEntityPositioned::~CGdEntityPositioned() {
    m_PositionedListeners.Notify(
        [this](CGdEntityPositionedListener& listener) { listener.OnPositionedDestroyed(this); });
    if (CGdEntityQuadTree* tree = CGdEntityQuadTree::GetInstance()) tree->Remove(this);
}

// --- records ---

void CGdEntityPositioned::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    // The base record goes first because the reading constructor runs the base constructor before
    // it reads this level.
    CGdEntity::Save(out, mode, links);
    // Both constants are uint8_t, so the conditional keeps that type and the version is written in
    // the width the readers expect.
    out << (mode == 1 ? kMapVersion : kSaveVersion);
    WriteVector(out, m_WorldPosition);
    WriteVector(out, m_VisPosition);
    // The angle order is not written; reading the current version of either record sets it to 1.
    out << m_Angle.x << m_Angle.y << m_Angle.z;
    // A map record ends with the angles; box, flags and listener links belong to save games only.
    if (mode == 1) return;
    WriteBox(out, m_BoundingBox);
    out << m_Flags;
    if (links) m_PositionedListeners.SaveLinks(*links, "CGdEntityPositioned::Save");
}

// The sequence of writes is part of the result: reordering them changes the checksum of an
// unchanged entity. The angle order and the listeners are left out.
void CGdEntityPositioned::Crc(CBaseStreamOutput& checksum) const {
    CGdEntity::Crc(checksum);
    WriteVector(checksum, m_WorldPosition);
    WriteVector(checksum, m_VisPosition);
    checksum << m_Angle.x << m_Angle.y << m_Angle.z;
    WriteBox(checksum, m_BoundingBox);
    checksum << m_Flags;
}

void CGdEntityPositioned::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    // The qualified call bypasses virtual dispatch, so the printed value covers the entity base
    // and this level but no fields of a derived class.
    CGdEntityPositioned::Crc(crc);
    out << "# EntityPositioned #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    CGdEntity::DebugDump(out);
    auto floats = [&out](const char* label, const CMatVector3& v) {
        out << label << v.x << ", " << v.y << ", " << v.z << "\n";
    };
    auto bits = [&out](const char* label, const CMatVector3& v) {
        out << label << Bits(v.x) << ", " << Bits(v.y) << ", " << Bits(v.z) << "\n";
    };
    floats("WorldPosition x, y, z: ", m_WorldPosition);
    bits("WorldPosition x, y, z: ", m_WorldPosition);
    floats("VisPosition x, y, z: ", m_VisPosition);
    bits("VisPosition x, y, z: ", m_VisPosition);
    out << "Angle: " << m_Angle.x << " / " << m_Angle.y << " / " << m_Angle.z << "\n";
    floats("BoundingBox minimum (x, y, z): ", m_BoundingBox.min);
    floats("BoundingBox maximum (x, y, z): ", m_BoundingBox.max);
    bits("BoundingBox minimum U (x, y, z): ", m_BoundingBox.min);
    bits("BoundingBox maximum U (x, y, z): ", m_BoundingBox.max);
    out << "Flags: " << char(m_Flags) << "\n";
    out << "# \\EntityPositioned #\n";
}

CGdTarget& CGdEntityPositioned::FillTarget(CGdTarget& target) const {
    target.Ref = CGdEntityRef(0, 0, GetID());
    target.X = m_WorldPosition.x;
    // The target's Y is the world z, because the ground plane is x/z: an entity at (10, 3, 20)
    // gives X = 10 and Y = 20.
    target.Y = m_WorldPosition.z;
    return target;
}

// --- hits and kills ---

float CGdEntityPositioned::Hit(uint32_t attackerId, uint32_t flag, CGdDamageList& damage) {
    CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    CGdEntity* attacker = administration.GetEntity(attackerId);
    // The cast gives null for an unknown attacker or one without a position, and this step is then
    // skipped. The same damage list goes through all steps, so a change made here is seen by the
    // target's abilities and spells.
    if (auto* placed = dynamic_cast<CGdEntityPositioned*>(attacker)) placed->OnHitDealt(this, flag, damage);
    // Abilities and spells may go away while they react: walk by index over the live lists.
    for (size_t i = 0; IsAlive() && i < GetAbilities().size(); ++i) {
        GetAbilities()[i]->OnHit(attacker, flag, damage);
    }
    for (size_t i = 0; IsAlive() && i < GetSpellLinks().size(); ++i) {
        // A link holds only an id, looked up afresh on each pass; a spell that is no longer
        // registered is passed over.
        if (CGdEntity* spell = administration.GetEntity(GetSpellLinks()[i].spellId)) {
            IGdSpellEntities::Get().OnLinkedEntityHit(*spell, attacker, flag, damage);
        }
    }
    return 0.0f;
}

void CGdEntityPositioned::OnHitDealt(CGdEntityPositioned* target, uint32_t flag, CGdDamageList& damage) {
    // Both loops watch the target's life, not this entity's own, and check it again before each
    // reaction. A null target ends them at once.
    auto targetAlive = [target] { return target && target->IsAlive(); };
    for (size_t i = 0; targetAlive() && i < GetAbilities().size(); ++i) {
        GetAbilities()[i]->OnHitTarget(target, flag, damage);
    }
    const CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    for (size_t i = 0; targetAlive() && i < GetSpellLinks().size(); ++i) {
        if (CGdEntity* spell = administration.GetEntity(GetSpellLinks()[i].spellId)) {
            IGdSpellEntities::Get().OnLinkedEntityHitDealt(*spell, target, flag, damage);
        }
    }
}

void CGdEntityPositioned::OnKilled(CGdEntityPositioned* victim) {
    // Abilities react even when this entity is dead itself; only the spell loop below asks for it
    // to be alive. A null victim reaches the abilities as id 0 and the spells as a null pointer.
    for (size_t i = 0; i < GetAbilities().size(); ++i)
        GetAbilities()[i]->OnKill(victim ? victim->GetID() : 0);
    const CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    for (size_t i = 0; IsAlive() && i < GetSpellLinks().size(); ++i) {
        if (CGdEntity* spell = administration.GetEntity(GetSpellLinks()[i].spellId)) {
            IGdSpellEntities::Get().OnLinkedEntityKilled(*spell, victim);
        }
    }
}

// --- team relations ---

bool CGdEntityPositioned::IsHostileTo(const CGdEntity& other) const {
    return IsHostileToTeam(other.GetTeam());
}

bool CGdEntityPositioned::IsFriendlyTo(const CGdEntity& other) const {
    return CGdIdAdministration::GetInstance().GetTeamManager().GetRelation(GetTeam(), other.GetTeam()) > 0;
}

bool CGdEntityPositioned::IsHostileToTeam(uint8_t team) const {
    // The cast keeps the low byte, whose top bit is set for small negative relations: -1 becomes
    // 0xFF and is hostile, while 1 and 0 have the bit clear.
    return (uint8_t(CGdIdAdministration::GetInstance().GetTeamManager().GetRelation(GetTeam(), team)) & 0x80) != 0;
}

// --- orientation ---

void CGdEntityPositioned::NotifyRotationChanged() {
    m_PositionedListeners.Notify(
        [this](CGdEntityPositionedListener& listener) { listener.OnRotationChanged(this, m_Angle); });
}

// A caller that changes several angles can pass `quiet` for all but the last, so listeners hear
// once, with every angle in place.
void CGdEntityPositioned::SetAngle(float heading, bool quiet) {
    m_Angle.y = heading;
    if (!quiet) NotifyRotationChanged();
}

void CGdEntityPositioned::SetPitch(float pitch, bool quiet) {
    m_Angle.x = pitch;
    if (!quiet) NotifyRotationChanged();
}

void CGdEntityPositioned::SetRoll(float roll, bool quiet) {
    m_Angle.z = roll;
    if (!quiet) NotifyRotationChanged();
}

void CGdEntityPositioned::LookAt(const CMatVector2& point) {
    const double dx = double(point.x) - m_WorldPosition.x;
    const double dz = double(point.y) - m_WorldPosition.z;
    // Without this exit atan2(0, 0), which is 0, would turn the entity to heading pi although
    // there is no direction to face.
    if (dx == 0.0 && dz == 0.0) return;
    // Heading 0 faces -z and grows toward +x: a point on the -z side gives pi - pi = 0, one on +x
    // gives pi - pi/2 = pi/2, and one on +z gives pi.
    m_Angle.y = float(double(kPi) - std::atan2(dx, dz));
    NotifyRotationChanged();
}

void CGdEntityPositioned::LookAt3D(const CMatVector3& point) {
    const double dx = double(point.x) - m_WorldPosition.x;
    const double dy = double(point.y) - m_WorldPosition.y;
    const double dz = double(point.z) - m_WorldPosition.z;
    m_Angle.y = float(double(kPi) - std::atan2(dx, dz));
    // Goes out while the pitch is still the old one; the two later calls carry both new angles.
    NotifyRotationChanged();
    // The sign makes looking up a negative pitch: a point one unit ahead and one unit higher gives
    // about -0.785.
    m_Angle.x = float(-std::atan2(dy, std::sqrt(dx * dx + dz * dz)));
    NotifyRotationChanged();
    NotifyRotationChanged();
}

CMatMatrix43& CGdEntityPositioned::GetTransform(CMatMatrix43& out) const {
    out.SetRotation(CMatMatrix33::FromEulerAngles(m_Angle));
    out.t = m_WorldPosition;
    return out;
}

void CGdEntityPositioned::SetBoundingBox(const CGeoAABox& box) {
    CGdEntityQuadTree* tree = CGdEntityQuadTree::GetInstance();
    // The entity leaves the index with its old box and enters it with the new one, so the box
    // never changes while the index holds the entity.
    if (tree) tree->Remove(this);
    m_BoundingBox = box;
    if (tree) tree->Insert(this);
}

CPathRect* CGdEntityPositioned::GetPathRect() const {
    return IGdPathManager::Get().GetPathRect(m_WorldPosition.x, m_WorldPosition.z);
}

// --- placing ---

void CGdEntityPositioned::AlignToTerrain(CMatMatrix43& transform, const CMatVector3& position) const {
    GetTransform(transform);
    // GetTransform filled in the current position; the alignment is for the place the entity is
    // moving to.
    transform.t = position;
    const CMatVector3 normal = TerrainNormal(position);
    const CMatVector3 forward = transform.GetRow(2);
    CMatVector3 up = normal;
    // Decides between the two flags: when both are set, the tilt along the heading wins over the
    // plain terrain normal.
    if (m_Flags & FLAG_TILT_TO_TERRAIN) {
        const CMatVector3 flat(forward.x, 0.0f, forward.z);
        // Facing straight up or down there is no heading to tilt along: stand on the normal instead.
        if (CanNormalize(flat)) {
            const CMatVector3 f = flat.GetNormalized();
            // Keeps only the slope along the heading and drops the sideways part. With normal
            // (0.6, 0.8, 0), facing +x gives d = 0.6 and the full tilt (0.6, 0.8, 0); facing +z
            // gives d = 0, so up becomes (0, 1, 0) and the entity stays level across the slope.
            const double d = normal.Dot(f);
            const CMatVector3 tilted(float(d * f.x), normal.y, float(d * f.z));
            if (CanNormalize(tilted)) up = tilted.GetNormalized();
        }
    }
    const CMatVector3 side = up.Cross(forward);
    // An up vector along the forward axis leaves no side axis: keep the entity's own rotation.
    if (!CanNormalize(side)) return;
    const CMatVector3 row0 = side.GetNormalized();
    // The third row is computed again because the old forward axis need not be at right angles to
    // the new up. Side (1, 0, 0) and up (0, 1, 0) give forward (0, 0, 1).
    transform.SetRows(row0, up, row0.Cross(up));
}

void CGdEntityPositioned::SetWorldPosition(const CMatVector3& position) {
    const CMatVector3 previous = m_WorldPosition;
    CMatMatrix43 transform;
    if (m_Flags & (FLAG_TILT_TO_TERRAIN | FLAG_STAND_ON_NORMAL)) {
        AlignToTerrain(transform, position);
    } else {
        CMatEulerAngles angles = m_Angle;
        angles.order = 0;  // Rx·Ry·Rz, whatever order the angles carry
        transform.SetRotation(CMatMatrix33::FromEulerAngles(angles));
        transform.t = position;
    }
    // The index is moved before the position is stored, so GetWorldPosition still returns the old
    // place during this call.
    if (CGdEntityQuadTree* tree = CGdEntityQuadTree::GetInstance()) tree->Move(this, transform);
    m_WorldPosition = position;
    // By now the entity reports the new position, so the old one is handed over separately.
    m_PositionedListeners.Notify([this, &previous](CGdEntityPositionedListener& listener) {
        listener.OnWorldPositionChanged(this, previous);
    });
}

void CGdEntityPositioned::SetVisPosition(const CMatVector3& position) {
    const CMatVector3 previous = m_VisPosition;
    // The aligned angles replace pitch, heading and roll together. No OnRotationChanged is raised
    // for this; listeners hear only OnVisPositionChanged, after the angles are set.
    if (m_Flags & (FLAG_TILT_TO_TERRAIN | FLAG_STAND_ON_NORMAL)) {
        CMatMatrix43 transform;
        AlignToTerrain(transform, position);
        CMatVector3 angles;
        const CMatEulerAngles aligned = transform.GetRotation().ToEulerAngles(1);
        angles = CMatVector3(aligned.x, aligned.y, aligned.z);
        angles.WrapAngles();
        // The order must be 1 to match the extraction above; another value would make the same
        // numbers a different rotation.
        m_Angle = CMatEulerAngles{angles.x, angles.y, angles.z, 1};
    }
    m_VisPosition = position;
    m_PositionedListeners.Notify([this, &previous](CGdEntityPositionedListener& listener) {
        listener.OnVisPositionChanged(this, previous);
    });
}

void CGdEntityPositioned::SetPosition(const CMatVector3& position) {
    // The logical position goes first, so a listener to OnWorldPositionChanged still finds the old
    // visual position.
    SetWorldPosition(position);
    SetVisPosition(position);
}

// --- listeners ---

void CGdEntityPositioned::AddListener(CGdEntityPositionedListener* listener, const char* description) {
    // The listener enters two lists, the entity's and the positioned one; RemoveListener has to
    // take it out of both, or one would keep a pointer to it.
    CGdEntity::AddListener(listener, description);
    m_PositionedListeners.Add(listener, description);
}

void CGdEntityPositioned::RemoveListener(CGdEntityPositionedListener* listener) {
    CGdEntity::RemoveListener(listener);
    m_PositionedListeners.Remove(listener);
}

bool CGdEntityPositioned::HasListener(const CGdEntityPositionedListener* listener) const {
    // Looks only in the positioned list; a listener added through the entity-level overload alone
    // is not found.
    return m_PositionedListeners.Has(listener);
}

void CGdEntityPositioned::NotifyDialogChanged() {
    // Changes nothing at this level; it only passes the event on to the positioned listeners.
    m_PositionedListeners.Notify(
        [this](CGdEntityPositionedListener& listener) { listener.OnDialogChanged(this); });
}

void CGdEntityPositioned::NotifyLootRemoved() {
    m_PositionedListeners.Notify(
        [this](CGdEntityPositionedListener& listener) { listener.OnLootRemoved(this); });
}

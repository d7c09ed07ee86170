/*
 * Turns a building's local locators into world places and hands them out to figures. AddLocators
 * creates the type 1 places, RepairPositions then moves them onto the path map and derives types 2
 * and 3, and the searches read the result. A search changes nothing: it gives a copy, and
 * FindPositionFor also the index with which a caller can reserve the place or count a figure as
 * incoming. Reservations and counters act on later searches through onlyFree and the score.
 */
#include "GdEntityPositionList.h"

#include <bit>
#include <cmath>
#include <stdexcept>
#include <string>

#include "BaseAssert.h"
#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "DbgLogger.h"
#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdPathManagerService.h"
#include "GdTeamManager.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"

namespace {
// The reports name the source without a line.
constexpr const char* kSourceName = "GdEntityPositionList";
// Start value of the best score in the searches, and so their limit: a place scoring 9999 or more
// is not chosen.
constexpr float kNoDistance = 9999.0f;
constexpr float kIncomingWeight = 5.0f;
constexpr float kBlockerQueryRadius = 5.0f;
constexpr uint64_t kPositionFigureMask = 2;
constexpr uint32_t kFlagIgnoredByOthers = 0x1000;
constexpr uint32_t kFlagIgnoresMarked = 0x2000;
constexpr uint32_t kFlagSeesAll = 0x8000;

int PositionListStep() {
    return CGdTriggerManager::HasInstance() ? int(CGdTriggerManager::GetInstance().GetStep()) : 0;
}

void LogSectorError(float x, float z) {
    CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_ERROR, "GD",
                                        "[%i] Locator of RTS Building has invalid Sector. Pos:%.2f %.2f",
                                        PositionListStep(), double(x), double(z));
}

// Without an administration or a world the height is 0, so a repaired place can still be stored.
float PositionListTerrainHeight(float x, float z) {
    if (!CGdIdAdministration::HasInstance()) return 0.0f;
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    return world ? world->GetHeight(x, z) : 0.0f;
}

float PositionGroundDistance(float ax, float az, float bx, float bz) {
    const float dx = ax - bx;
    const float dz = az - bz;
    return std::sqrt(dx * dx + dz * dz);
}

// Rectangles are compared by pointer. A first point outside the path map gives false, even when
// the second lies outside as well.
bool SameRect(float ax, float az, float bx, float bz) {
    const IGdPathManager& paths = IGdPathManager::Get();
    const CPathRect* a = paths.GetPathRect(ax, az);
    return a && a == paths.GetPathRect(bx, bz);
}

// The locator's facing reversed and laid on the ground, scaled to the step; false when it faces straight up
// or down, where normalising would give no direction.
bool OutwardStep(const CMatMatrix43& transform, float length, float& stepX, float& stepZ) {
    // Row 2 is the facing. Its height part is left out before normalising, so a tilted locator
    // still steps the full length: a row of (0.6, 0.8, 0) with length 0.2 gives the step (-0.2,
    // 0).
    const float x = -transform.m[2][0];
    const float z = -transform.m[2][2];
    const float norm = std::sqrt(x * x + z * z);
    // The negated comparison also refuses a NaN norm, which `norm <= 0.0f` would let through to
    // the division.
    if (!(norm > 0.0f) || !std::isfinite(norm)) return false;
    stepX = x / norm * length;
    stepZ = z / norm * length;
    return true;
}

void DumpTranslation(CBaseStreamTextOutput& out, const char* label, const CMatVector3& t) {
    out << label << t.x << ", " << t.y << ", " << t.z << "\n";
}

// Prints the bit patterns as unsigned numbers, 1.0 as 1065353216, so that differences lost in the
// decimal text still show.
void DumpBits(CBaseStreamTextOutput& out, const char* label, const CMatVector3& t) {
    out << label << std::bit_cast<uint32_t>(t.x) << ", " << std::bit_cast<uint32_t>(t.y) << ", "
        << std::bit_cast<uint32_t>(t.z) << "\n";
}
}  // namespace

void CGdEntityPositionList::AddLocators(const std::vector<CMatMatrix43>& locators) {
    for (const CMatMatrix43& local : locators) {
        if (m_Positions.size() >= kMaxPositions) break;
        // Entity 0 marks the place as free. Types 2 and 3 keep a zero translation, and so do not
        // exist, until DeriveOuterPositions stores one.
        m_Positions.emplace_back(m_Base * local, 0, 0.0f, 0);
    }
}

bool CGdEntityPositionList::RepairPositions(bool sameRect) {
    IGdPathManager& paths = IGdPathManager::Get();
    bool result = true;
    // Set by the first place that has a rectangle, and left null without sameRect. While it is
    // null, a repair may end in any rectangle.
    const CPathRect* shared = nullptr;
    for (size_t i = 0; i < m_Positions.size(); ++i) {
        const uint8_t index = uint8_t(i);
        CMatVector3& inner = m_Positions[i].Transforms[0].t;
        if (!paths.GetPathRect(inner.x, inner.z)) {
            result = false;
            // A place that cannot be moved keeps its old translation, gets no outer places and
            // does not set the shared rectangle.
            if (!RepairInnerPosition(index, shared)) continue;
        }
        if (!sameRect) {
            DeriveOuterPositions(index, nullptr);
            continue;
        }
        const CPathRect* own = paths.GetPathRect(inner.x, inner.z);
        if (!shared) shared = own;
        if (own == shared) {
            DeriveOuterPositions(index, shared);
            continue;
        }
        LogSectorError(inner.x, inner.z);
        // Zeroing the translation withdraws type 1 but keeps the entry, so the indices of the
        // places behind it do not shift.
        inner = CMatVector3();
    }
    return result;
}

bool CGdEntityPositionList::RepairInnerPosition(uint8_t index, const CPathRect* rect) {
    if (index >= m_Positions.size()) return false;
    CMatMatrix43& transform = m_Positions[index].Transforms[0];
    float stepX = 0.0f;
    float stepZ = 0.0f;
    if (!OutwardStep(transform, 0.2f, stepX, stepZ)) return false;
    const IGdPathManager& paths = IGdPathManager::Get();
    float x = transform.t.x;
    float z = transform.t.z;
    // The distance is counted as a float: the ninth step takes it past 2.0.
    for (float distance = 0.2f; distance <= 2.0f; distance += 0.2f) {
        x += stepX;
        z += stepZ;
        // The value has to be exactly 1; cells of 2 or more are walked past just like cells of 0.
        if (paths.GetLLPCellValue(x, z) != 1) continue;
        // The first fitting cell decides. If it lies in another rectangle the search ends there
        // and does not try further out.
        if (rect && paths.GetPathRect(x, z) != rect) {
            LogSectorError(x, z);
            return false;
        }
        // The rotation stays, so DeriveOuterPositions walks on from the new spot in the same
        // direction.
        transform.t = CMatVector3(x, PositionListTerrainHeight(x, z), z);
        return true;
    }
    return false;
}

// Walks outward from the type 1 place in steps of 0.3, so that place must be repaired first. Until
// type 2 is found, a cell of 0 ends the walk and cells of 1 or 2 are passed; the first cell of 3
// or more becomes type 2. Only the very next step can become type 3, and it needs 3 or more too.
// Cell values 1, 2, 3, 3 give type 2 at 0.9 and type 3 at 1.2; with 1, 2, 3, 2 there is no type 3.
void CGdEntityPositionList::DeriveOuterPositions(uint8_t index, const CPathRect* rect) {
    if (index >= m_Positions.size()) return;
    CGdEntityPosition& position = m_Positions[index];
    float stepX = 0.0f;
    float stepZ = 0.0f;
    if (!OutwardStep(position.Transforms[0], 0.3f, stepX, stepZ)) return;
    const IGdPathManager& paths = IGdPathManager::Get();
    float x = position.Transforms[0].t.x;
    float z = position.Transforms[0].t.z;
    bool outerFound = false;
    for (float distance = 0.3f; distance <= 8.0f; distance += 0.3f) {
        x += stepX;
        z += stepZ;
        const uint8_t value = paths.GetLLPCellValue(x, z);
        if (!outerFound) {
            if (value == 0) return;
            if (value < 3) continue;
        } else if (value < 3) {
            return;
        }
        // A type 2 place stored on the step before stays valid when the walk ends here on the way
        // to type 3.
        if (rect && paths.GetPathRect(x, z) != rect) {
            LogSectorError(x, z);
            return;
        }
        position.Transforms[outerFound ? 2 : 1].t = CMatVector3(x, PositionListTerrainHeight(x, z), z);
        if (outerFound) return;
        outerFound = true;
    }
}

// Filters first and scores what is left: the place must exist for the figure's radius type, share
// the figure's path rectangle, lie on a wide enough cell and pass the optional checks. The lowest
// score wins. A place 3 away with two incoming figures scores 3 + 2 * 5 = 13 and loses to an empty
// one 12 away.
std::pair<CGdEntityPosition, uint8_t> CGdEntityPositionList::FindPositionFor(const CGdFigure& figure,
                                                                             bool onlyFree,
                                                                             bool checking) const {
    // Chooses which incoming counter is scored. Without a building or an administration the figure
    // counts as not hostile, as it does with a relation of 0.
    bool hostile = false;
    if (m_Building && CGdIdAdministration::HasInstance()) {
        hostile = CGdIdAdministration::GetInstance().GetTeamManager().GetRelation(m_Building->GetTeam(),
                                                                                  figure.GetTeam()) < 0;
    }
    const uint8_t kind = figure.GetRadiusType();
    const float fx = figure.GetWorldPosition().x;
    const float fz = figure.GetWorldPosition().z;
    const uint32_t flags = figure.GetFigureFlags();
    const IGdPathManager& paths = IGdPathManager::Get();
    float best = kNoDistance;
    uint8_t bestIndex = kNone;
    for (size_t i = 0; i < m_Positions.size(); ++i) {
        const CGdEntityPosition& position = m_Positions[i];
        if (!position.HasLocatorOfKind(kind)) continue;
        const CMatVector3 c = position.GetLocatorOfKind(kind).t;
        if (!SameRect(c.x, c.z, fx, fz)) continue;
        // The cell value must reach the radius type: a type 2 figure can use cells of 2 or 3, but
        // not of 1.
        if (paths.GetLLPCellValue(c.x, c.z) < kind) continue;
        if (checking) {
            bool blocked = false;
            CGdEntityQuery query(CMatVector2(c.x, c.z), kBlockerQueryRadius, kPositionFigureMask);
            while (CGdEntityPositioned* entity = query.Next()) {
                const auto* other = dynamic_cast<const CGdFigure*>(entity);
                if (!other) continue;
                // With kFlagSeesAll on the searching figure every other figure counts. Otherwise a
                // mark on the other figure drops that one, while kFlagIgnoresMarked on the
                // searching figure drops all of them, marked or not.
                const bool considered =
                    !((other->GetFigureFlags() & kFlagIgnoredByOthers) || (flags & kFlagIgnoresMarked)) ||
                    (flags & kFlagSeesAll);
                if (!considered) continue;
                const float dx = other->GetWorldPosition().x - c.x;
                const float dz = other->GetWorldPosition().z - c.z;
                const float d2 = dx * dx + dz * dz;
                // The squared radii are added, which is less than the square of their sum. Two
                // figures of radius 0.5 give 0.5, so the place is blocked below a distance of
                // about 0.71, not 1.0.
                const float r2 = figure.GetCylinderRadius() * figure.GetCylinderRadius() +
                                 other->GetCylinderRadius() * other->GetCylinderRadius();
                if (d2 < r2 && r2 - d2 > 0.0f) {
                    blocked = true;
                    break;
                }
            }
            if (blocked) continue;
        }
        if (onlyFree && position.Entity != 0) continue;
        const float score = PositionGroundDistance(fx, fz, c.x, c.z) +
                            kIncomingWeight * float(hostile ? position.IncomingEnemy : position.IncomingSelf);
        // Strictly less, so among equal scores the lowest index wins.
        if (score < best) {
            best = score;
            bestIndex = uint8_t(i);
        }
    }
    // The default position has Entity 0 and looks free; the index kNone tells that nothing was
    // found. Through GetPositionFor, which drops the index, the zero translations are the sign.
    if (bestIndex == kNone) return {CGdEntityPosition(), kNone};
    return {m_Positions[bestIndex], bestIndex};
}

CGdEntityPosition CGdEntityPositionList::GetPositionFor(const CGdFigure& figure, bool onlyFree) const {
    return FindPositionFor(figure, onlyFree, false).first;
}

// Goes by distance alone: reservations, incoming counters and standing figures do not matter here,
// so the place may already be taken.
CGdEntityPosition CGdEntityPositionList::FindNearestOfKind(uint8_t kind, float x, float z) const {
    const IGdPathManager& paths = IGdPathManager::Get();
    float best = kNoDistance;
    const CGdEntityPosition* found = nullptr;
    for (const CGdEntityPosition& position : m_Positions) {
        if (!position.HasLocatorOfKind(kind)) continue;
        const CMatVector3 c = position.GetLocatorOfKind(kind).t;
        if (!SameRect(c.x, c.z, x, z) || paths.GetLLPCellValue(c.x, c.z) < kind) continue;
        const float distance = PositionGroundDistance(x, z, c.x, c.z);
        if (distance < best) {
            best = distance;
            found = &position;
        }
    }
    return found ? *found : CGdEntityPosition();
}

// Gives the first fitting place in list order, not the nearest. A null rect accepts every
// rectangle.
CGdEntityPosition CGdEntityPositionList::FindPositionOfKind(uint8_t kind, const CPathRect* rect) const {
    const IGdPathManager& paths = IGdPathManager::Get();
    for (const CGdEntityPosition& position : m_Positions) {
        if (!position.HasLocatorOfKind(kind)) continue;
        const CMatVector3 c = position.GetLocatorOfKind(kind).t;
        if (paths.GetLLPCellValue(c.x, c.z) < kind) continue;
        if (rect && paths.GetPathRect(c.x, c.z) != rect) continue;
        return position;
    }
    return CGdEntityPosition();
}

// Does not look at an earlier reservation but replaces it, so a caller that must not displace
// another figure has to search with onlyFree. The radius and its type are copied as they are now
// and do not follow later changes of the figure.
bool CGdEntityPositionList::ReservePosition(uint8_t index, const CGdFigure& figure) {
    if (index >= m_Positions.size()) return false;
    CGdEntityPosition& position = m_Positions[index];
    if (!position.HasLocatorOfKind(figure.GetRadiusType())) return false;
    position.Entity = figure.GetID();
    position.Radius = figure.GetCylinderRadius();
    position.RadiusType = figure.GetRadiusType();
    return true;
}

// Frees the first place held by the id and stops there. The incoming counters are left alone; they
// are lowered through their own calls. The id must not be 0, which would match the first free
// place.
bool CGdEntityPositionList::ReleaseByKey(uint32_t id) {
    for (CGdEntityPosition& position : m_Positions) {
        if (position.Entity != id) continue;
        position.Entity = 0;
        position.Radius = 0.0f;
        position.RadiusType = 0;
        return true;
    }
    return false;
}

// The reference points into the vector, so it must not be kept across AddLocators, Clear or Load.
CGdEntityPosition& CGdEntityPositionList::GetPosition(uint8_t index) {
    if (index < m_Positions.size()) return m_Positions[index];
    AssertFailedMsg(kSourceName, 0, "CGdEntityPositionList::GetPosition",
                    "CGdEntityPositionList::GetPosition: illegal position (Position: %u)", unsigned(index));
    // Reset on each bad call, so that what one caller wrote into the spare does not reach the
    // next.
    m_Spare = CGdEntityPosition();
    return m_Spare;
}

// Shared by the four counter calls, which pass their own name so that the report points to them.
// Null after a bad index tells them to change nothing.
uint16_t* CGdEntityPositionList::Counter(uint8_t index, bool enemy, const char* function) {
    if (index < m_Positions.size()) {
        CGdEntityPosition& position = m_Positions[index];
        return enemy ? &position.IncomingEnemy : &position.IncomingSelf;
    }
    AssertFailedMsg(kSourceName, 0, function, "%s: illegal position (Position: %u)",
                    function, unsigned(index));
    return nullptr;
}

void CGdEntityPositionList::IncIncomingEnemy(uint8_t index) {
    if (uint16_t* counter = Counter(index, true, "CGdEntityPositionList::IncIncomingEnemy")) ++*counter;
}

void CGdEntityPositionList::DecIncomingEnemy(uint8_t index) {
    // Each decrement needs an earlier increment. At 0 the 16-bit counter would wrap to 65535,
    // which adds 327675 to the score and keeps hostile figures from ever choosing the place.
    if (uint16_t* counter = Counter(index, true, "CGdEntityPositionList::DecIncomingEnemy")) --*counter;
}

void CGdEntityPositionList::IncIncomingSelf(uint8_t index) {
    if (uint16_t* counter = Counter(index, false, "CGdEntityPositionList::IncIncomingSelf")) ++*counter;
}

void CGdEntityPositionList::DecIncomingSelf(uint8_t index) {
    if (uint16_t* counter = Counter(index, false, "CGdEntityPositionList::DecIncomingSelf")) --*counter;
}

void CGdEntityPositionList::Save(CBaseStreamOutput& out) const {
    out << kSaveVersion;
    GdSaveTransform(out, m_Base);
    out << uint32_t(m_Positions.size());
    for (const CGdEntityPosition& position : m_Positions) position.Save(out);
}

void CGdEntityPositionList::Load(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != kSaveVersion) {
        // The rest of the record cannot be skipped: the building's reader would go on inside the list.
        throw std::runtime_error("CGdEntityPositionList::Load: wrong file version! (Version: " +
                                 std::to_string(unsigned(version)) + ")\n");
    }
    GdLoadTransform(in, m_Base);
    uint32_t count = 0;
    in >> count;
    // Checked before the loop, so a damaged count fails at once: 10 positions need 1570 bytes.
    BaseRequireBytes(in, count, CGdEntityPosition::kSavedSize);
    for (uint32_t i = 0; i < count; ++i) {
        CGdEntityPosition position;
        position.Load(in);
        // Positions beyond the limit are still read, which leaves the stream at the end of the
        // list for the next reader. Loaded ones are appended, so the list should be empty
        // beforehand.
        if (m_Positions.size() < kMaxPositions) m_Positions.push_back(position);
    }
}

// Takes only the translation of the base but every saved field of the positions, since it reuses
// their Save. A field added there therefore changes the checksum too.
void CGdEntityPositionList::Crc(CBaseStreamOutput& checksum) const {
    checksum << m_Base.t.x << m_Base.t.y << m_Base.t.z << uint32_t(m_Positions.size());
    for (const CGdEntityPosition& position : m_Positions) position.Save(checksum);
}

// The incoming counters and the rotations are not printed although they enter the checksum, so two
// dumps can differ in the Crc line alone.
void CGdEntityPositionList::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CGdEntityPositionList #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    DumpTranslation(out, "BasePos: ", m_Base.t);
    DumpBits(out, "BasePos U: ", m_Base.t);
    out << "ListSize: " << unsigned(m_Positions.size()) << "\n";
    for (size_t i = 0; i < m_Positions.size(); ++i) {
        const CGdEntityPosition& position = m_Positions[i];
        for (int kind = 0; kind < 3; ++kind) {
            const std::string label = "ListPosition RadiusType" + std::to_string(kind + 1);
            const std::string prefix = ": " + std::to_string(i) + ": ";
            DumpTranslation(out, (label + prefix).c_str(), position.Transforms[kind].t);
            DumpBits(out, (label + " U" + prefix).c_str(), position.Transforms[kind].t);
        }
        out << "Entity: " << position.Entity << "\n";
        out << "Radius: " << position.Radius << "\n";
        out << "RadiusType: " << unsigned(position.RadiusType) << "\n";
    }
    out << "# \\CGdEntityPositionList #\n";
}

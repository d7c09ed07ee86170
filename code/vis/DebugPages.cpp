/*
 * Draws debug overlays over the scene: text, boxes and meshes at entities, numbers on map grids,
 * profiler timings and editor markers. Page receives the page index, brings the shared value index
 * into range and hands over to an entity, grid, profiler or editor routine. Entity pages walk the
 * scene nodes, filter them by category and ask static text functions for a string, where an empty
 * string means nothing to print. Output passes through small helpers that first log the item to an
 * optional recorder and then draw it. The profiler page must update its snapshots and step history
 * before its text is built, because that text divides by the accumulated step count.
 */
#include "DebugPages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>

#include "AiInfluenceMapGrid.h"
#include "AiInfluenceMapResource.h"
#include "DspView.h"
#include "GdAspect.h"
#include "GdAspectAttributes.h"
#include "GdAspectBuildingBuild.h"
#include "GdAspectCollision.h"
#include "GdAspectCombat.h"
#include "GdAspectNPCTag.h"
#include "GdBuilding.h"
#include "GdEntityPositionList.h"
#include "GdFigure.h"
#include "GdFigureAttackManager.h"
#include "GdIdAdministration.h"
#include "GdJob.h"
#include "GdJobChain.h"
#include "GdJobManager.h"
#include "GdObjectResource.h"
#include "GdPathManager.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"
#include "GeoAABox.h"
#include "GeoFrustum.h"
#include "PathRect.h"
#include "QuadMesh.h"
#include "ResUnitRTS.h"
#include "VisFigureBase.h"
#include "VisNode.h"
#include "VisTime.h"

namespace {

// Number of selectable values per page, indexed by page. It has to agree with the length of that
// page's label table: NextValue wraps at this count and Page resets an index that reaches it.
constexpr int kValueCounts[CDebugPages::kPageCount] = {15, 5, 12, 7, 3, 1, 6, 2, 4, 3, 0};
// Shown in the title when a building or resource value has no label. The German says that some
// fool forgot the text here.
constexpr const char* kForgotten = "irgendein dussel hat hier den text vergessen...";
constexpr const char* kMissing = "Description missing";
// World units per path cell. Multiplying a cell index by it gives a world coordinate, and dividing
// a world coordinate by it gives cell units: cell 10 lies at 7.0.
constexpr float kPathCell = 0.7f;
// Far distance the editor page applies to its own copy of the view frustum, which bounds how many
// cells the footprint can cover.
constexpr float kEditorFar = 150.0f;

// Aspect types the pages read.
constexpr int32_t kAspectNpcTag = 1;
constexpr int32_t kAspectCombat = 5;
constexpr int32_t kAspectHealth = 8;
constexpr int32_t kAspectMana = 9;
constexpr int32_t kAspectArmour = 10;
constexpr int32_t kAspectCollision = 11;
constexpr int32_t kAspectBuild = 17;

// Bit tested in the figure flags, and only for figures whose current job has the wait type.
constexpr uint32_t kFigureWaitFlag = 0x10;
constexpr int32_t kJobTypeWait = 2;

// An entry's position in these label tables is the value index that the text functions and
// EntityPage switch on, so reordering a table means renumbering the matching cases.
const char* const kFigureLabels[] = {"ID", "Position", "Job", "Health", "ResId, ResCategory", "GD Bounding Box",
                                     "DRW Bounding Box", "Owner", "Collision Mesh", "Animation Debug",
                                     "Job & WeaponType", "Wait Flag", "Balance Info", "Team", "NPCTag"};
const char* const kObjectLabels[] = {"ID", "Position", "NPCTag", "BoundingBox", ""};
const char* const kBuildingLabels[] = {"ID", "Position", "Owner", "Type", "AC (Base/Current/Buff)",
                                       "Health (Base/Current/Buff)", "Level", "Build Up", "GD Bounding Box",
                                       "Drw Bounding Box", "Rally Point", "Locator"};
const char* const kResourceLabels[] = {"Good", "ID", "Position", "AmountCurrent", "BoundingBox", "CollisionMesh",
                                       "Type"};
const char* const kWorldLabels[] = {"Type", "Position", "ScriptTag"};
const char* const kAiLabels[] = {
    "Activity : Clan Group Activity\nParameter : \n\t AttackFrequency \n\t TroupSize \n\t MilitaryOffensive \n"
    "\t ConstructionOffensive \n\t Level \n\t AIType \n",
    "Resources Amount", "Resources Good", "Friends ", "Enemies", "Map Coordinates"};
const char* const kCombatLabels[] = {"(Target Id, Category : Attacktype Weapontype/SpellID) OwnerID ", "State"};
const char* const kPathLabels[] = {"Low Level Pathing", "Accessibility", "Sector", "Path Scheduler"};
const char* const kProfilerLabels[] = {"Summary", "Combat", "Ai"};
const char* const kTitles[CDebugPages::kPageCount] = {
    "Debug - Figure: ", "Debug - Object: ", "Debug - Building: ", "Debug - Resource: ", "Debug - World: ",
    "Debug - Terrain", "Debug - Ai : ", "Debug - Combat : ", "Debug - Path :", "Debug - Profiler :", ""};

// N is deduced from the array, so the bounds check follows the table when entries are added. An
// index outside it yields the fallback: Label(kPathLabels, 4, kMissing) returns "Description
// missing", as that table ends at 3.
template <std::size_t N>
std::string Label(const char* const (&labels)[N], int value, const char* other = "") {
    return value >= 0 && value < static_cast<int>(N) ? labels[value] : other;
}

// Always two decimals, so 3.14159 becomes "3.14" and 2 becomes "2.00".
std::string Fixed2(float v) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(2) << v;
    return out.str();
}

std::string Xyz2(const CMatVector3& p) { return Fixed2(p.x) + "/" + Fixed2(p.y) + "/" + Fixed2(p.z); }

// Uses the stream's default format, so floats keep six significant digits and 1234567.0f prints as
// "1.23457e+06". An 8-bit integer would print as a character, which is why callers convert such
// values to int first.
template <class T>
std::string Plain(T v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

std::string XyzPlain(const CMatVector3& p) { return Plain(p.x) + "/" + Plain(p.y) + "/" + Plain(p.z); }

// Returns null both when the aspect is absent and when it is not an attributes aspect, since
// dynamic_cast passes null through. Callers have to test the result.
const CGdAspectAttributesBase* Attributes(const CGdEntity& entity, int32_t type) {
    return dynamic_cast<const CGdAspectAttributesBase*>(entity.GetAspect(type));
}

std::string NpcTag(const CGdEntity& entity) {
    const auto* tag = dynamic_cast<const CGdAspectNPCTag*>(entity.GetAspect(kAspectNpcTag));
    return tag ? tag->GetNPCTag() : std::string();
}

// The current job's type; false without a job chain or job.
bool CurrentJobType(const CGdFigure& figure, int32_t& type) {
    const CGdJobChain* chain = figure.GetJobManager().GetCurrentJobChain();
    const CGdJob* job = chain ? chain->GetCurrentJob() : nullptr;
    if (!job) return false;
    type = job->GetType();
    return true;
}

// With base 100, current 80 and buff 5 the result is "(100 / 80 / 5)". A missing aspect returns
// the caller's replacement text instead.
std::string BaseCurrentBuff(const CGdAspectAttributesBase* a, const char* none) {
    if (!a) return none;
    // Appended rather than "(" + string&&: GCC 12 reports a false overlap on that form.
    std::string text = "(";
    text += Plain(a->GetBase()) + " / " + Plain(a->GetCurrent()) + " / " + Plain(a->GetBuff()) + ")";
    return text;
}

// Null when the entity has no collision aspect or the aspect is of another class; the caller then
// draws nothing.
const CGeoMesh* CollisionMesh(const CGdEntity& entity) {
    const auto* mesh = dynamic_cast<const CGdAspectCollisionMesh*>(entity.GetAspect(kAspectCollision));
    return mesh ? mesh->GetBlockingShape() : nullptr;
}

// Prefers the draw volume, then the position volume. With neither set it returns a box of zero
// size at the node's world position, so callers get a placeable box in every case.
CGeoAABox NodeBox(const CDrwNode& node) {
    const CDrwVolumes& volumes = node.GetVolumes();
    if (volumes.IsSet(CDrwVolumes::Draw)) return volumes.GetBBox(CDrwVolumes::Draw);
    if (volumes.IsSet(CDrwVolumes::Position)) return volumes.GetBBox(CDrwVolumes::Position);
    const CMatVector3& at = node.GetWorldTransform().t;
    return CGeoAABox(at.x, at.y, at.z, at.x, at.y, at.z);
}

// Points exactly on the viewport edge count as outside: in an 800 pixel wide view, x = 0 and x =
// 800 are both rejected. The grid pages use this to skip cells that are off screen.
bool StrictlyInside(const CMatVector2& at, const CDspView& view) {
    const CDspViewport& viewport = view.GetViewport();
    return at.x > 0.0f && at.y > 0.0f && at.x < static_cast<float>(viewport.width) &&
           at.y < static_cast<float>(viewport.height);
}

const CGdWorld* World() { return CGdIdAdministration::GetInstance().GetWorld(); }

// Falls back to height 0 when no world is loaded, so callers can place markers without checking
// for one.
float GroundHeight(float x, float z) {
    const CGdWorld* world = World();
    return world ? world->GetHeight(x, z) : 0.0f;
}

// Cell class lookup in the form BoundaryCells takes as a callback. Without a path manager it
// answers 0 for any cell, the same value the editor page paints red.
uint8_t PathClass(int x, int z) {
    if (!CGdPathManager::HasInstance()) return 0;
    return CGdPathManager::GetInstance().GetLLPCellValueAtGrid(CMatVector2(static_cast<float>(x), static_cast<float>(z)));
}

// Convex hull (counter-clockwise) of ground points, for the editor page's view footprint.
std::vector<CMatVector2> Hull(std::vector<CMatVector2> p) {
    // Monotone chain construction: the points must be ordered by x, with y breaking ties, so that
    // the two passes below sweep left to right and back. The input must hold at least one point,
    // because the second pass starts from p.size() - 1; the editor page passes eight.
    std::sort(p.begin(), p.end(), [](const CMatVector2& a, const CMatVector2& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    // Positive when the path o, a, b turns left. For o (0,0), a (1,0), b (1,1) it is 1*1 - 0*1 =
    // 1.
    auto cross = [](const CMatVector2& o, const CMatVector2& a, const CMatVector2& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    // Each pass appends at most one entry per point, so twice the input size is enough room; k is
    // the number of entries in use.
    std::vector<CMatVector2> h(2 * p.size());
    std::size_t k = 0;
    // Lower chain. A new point first pops earlier ones that would not make a strict left turn, so
    // collinear and duplicate points disappear too.
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0.0f) --k;
        h[k++] = p[i];
    }
    // Upper chain, swept back from the second to last point because the last one already ends the
    // lower chain. The limit t keeps the popping loop from eating into the finished lower chain.
    for (std::size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i]) <= 0.0f) --k;
        h[k++] = p[i];
    }
    // The upper pass ends on the starting point again, so the final entry is dropped. A single
    // input point leaves an empty hull.
    h.resize(k > 0 ? k - 1 : 0);
    return h;
}

// Expects the counter-clockwise order Hull produces; a clockwise polygon would reject its own
// interior. Fewer than three corners enclose no area, so nothing is inside.
bool InHull(const std::vector<CMatVector2>& h, float x, float y) {
    if (h.size() < 3) return false;
    for (std::size_t i = 0; i < h.size(); ++i) {
        const CMatVector2& a = h[i];
        const CMatVector2& b = h[(i + 1) % h.size()];
        // A negative cross product puts the point to the right of this edge, hence outside. Zero
        // passes, so points on the border are inside.
        if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0.0f) return false;
    }
    return true;
}

}  // namespace

// One wire and one solid box mesh are created here and reused by DrawQuad for the locators and the
// editor cells.
CDebugPages::CDebugPages(IDrwScene* scene)
    : CDebugMain(scene), m_WireBox(std::make_unique<CQuadMesh>(true)), m_SolidBox(std::make_unique<CQuadMesh>(false)) {
    SetColour(0, 0xFFFFFFFFu);
    SetColour(1, 0xFFFF0000u);
    SetColour(2, 0xFFFFFF00u);
    // Pages are registered in index order because Page switches on the captured i. The callbacks
    // also hold this, so the object must outlive their use.
    for (int i = 0; i < kPageCount; ++i) RegisterPage([this, i](CDspView& view) { Page(view, i); });
    SelectPage(0);
    SetValueIndex(1);
}

CDebugPages::~CDebugPages() {
    m_FrameSnapshot.Clear();
    m_StepSnapshot.Clear();
}

// Returns 0 for an unknown page, so callers must not use the result as a divisor unchecked.
int CDebugPages::GetValueCount(int pageIndex) {
    return pageIndex >= 0 && pageIndex < kPageCount ? kValueCounts[pageIndex] : 0;
}

// Wraps at the page's count: on the object page with 5 values, 4 becomes (4 + 1) % 5 = 0. The
// count test avoids a modulo by zero on pages without values.
void CDebugPages::NextValue() {
    const int count = GetValueCount(GetPageIndex());
    SetValueIndex(count > 0 ? (GetValueIndex() + 1) % count : 0);
    StoreValueIndex();
}

// Stepping back from 0 wraps to the last value, 14 on the figure page. Pages above 9 are held at
// 0, and the final max catches the -1 that a count of zero would give.
void CDebugPages::PreviousValue() {
    int value = GetValueIndex() - 1;
    if (value < 0) value = GetValueCount(GetPageIndex()) - 1;
    if (GetPageIndex() > 9) value = 0;
    SetValueIndex(std::max(value, 0));
    StoreValueIndex();
}

// An unknown page gives an empty string. Page 5 has no label table and takes the default branch,
// so its title stays the same for any value.
std::string CDebugPages::Title(int page, int value) {
    if (page < 0 || page >= kPageCount) return {};
    std::string title = kTitles[page];
    switch (page) {
    case 0: return title + Label(kFigureLabels, value);
    case 1: return title + Label(kObjectLabels, value);
    case 2: return title + Label(kBuildingLabels, value, kForgotten);
    case 3: return title + Label(kResourceLabels, value, kForgotten);
    case 4: return title + Label(kWorldLabels, value);
    case 6: return title + Label(kAiLabels, value);
    case 7: return title + Label(kCombatLabels, value);
    case 8: return title + Label(kPathLabels, value, kMissing);
    case 9: return title + Label(kProfilerLabels, value, kMissing);
    default: return title;
    }
}

// Values without a text here return an empty string; the two bounding box values are drawn by
// EntityPage and do not reach this function from there. The visual may be null, and the cases that
// use it then substitute defaults.
std::string CDebugPages::FigureText(int value, const CGdFigure& figure, const CMatVector3& visualPosition,
                                    const CVisFigureBase* visual, float clockSeconds) {
    const CMatVector3 gd = figure.GetTransform().t;
    int32_t job = 0;
    switch (value) {
    case 0: return FormatNumber(static_cast<float>(figure.GetID()));
    case 1: return "GD(" + Xyz2(gd) + ")\nVIS(" + Xyz2(visualPosition) + ")";
    case 2: return CurrentJobType(figure, job) ? FormatNumber(static_cast<float>(job)) : std::string();
    case 3: {
        const CGdAspectAttributesBase* health = Attributes(figure, kAspectHealth);
        return health ? "(max:" + Plain(health->GetMaximum()) + " / " + Plain(health->GetCurrent()) + ")" : "0";
    }
    case 4: return "(" + Plain(figure.GetUnitID().GetNumber()) + "/" + Plain(figure.GetUnitID().GetKind()) + ")";
    case 7: return FormatNumber(static_cast<float>(figure.GetOwnerID()));
    case 9: {
        // Fraction of the current clock second, printed with its complement: at 12.25 s the line
        // reads anim(0.75/0.25).
        const float f = clockSeconds - std::floor(clockSeconds);
        // An asterisk marks a pending change and a plus sign none; a figure without a visual shows
        // as none.
        const bool jobPending = visual && visual->IsJobChangePending();
        const bool movePending = visual && visual->IsMovePending();
        const CMatVector3 last = visual ? visual->GetPreviousPosition() : CMatVector3();
        const CMatVector3 next = visual ? visual->GetTargetPosition() : CMatVector3();
        // 0xB0: the degree sign in the fonts' single-byte code page.
        return std::string("OnJobChange ") + (jobPending ? "*" : "+") + "\nOnMove " + (movePending ? "*" : "+") +
               "\nGDpos(" + Xyz2(gd) + ")\nVISpos(" + Xyz2(visualPosition) + ")\nVISlast(" + Xyz2(last) +
               ")\nVISnext(" + Xyz2(next) + "\xB0\nanim(" + Fixed2(1.0f - f) + "/" + Fixed2(f) + ")\nnum JAS " +
               Plain(visual ? visual->GetAnimationNodeCount() : 0u) + " num Exp " +
               Plain(visual ? visual->GetExpressionCount() : 0u);
    }
    case 10:
        // The result is ignored on purpose of the output: without a current job the variable keeps
        // its initial 0 and the line is still printed.
        CurrentJobType(figure, job);
        return "job:" + Plain(job) + "\nweaponType:" + Plain(visual ? int(visual->GetWeaponKind()) : 0);
    case 11:
        // Figures that have no job, or whose job is of another type, print nothing, so the flag
        // text appears only over waiting figures.
        if (!CurrentJobType(figure, job) || job != kJobTypeWait) return {};
        return (figure.GetFigureFlags() & kFigureWaitFlag) ? "wait flag set." : "wait flag unset.";
    case 12: {
        // Builds one multi-line block: the attributes that exist, then each attack followed by its
        // damage ranges, the level, and the unit's costs where a record is available.
        std::string out;
        const char* names[3] = {"health:", "mana:", "ac:"};
        const int32_t types[3] = {kAspectHealth, kAspectMana, kAspectArmour};
        for (int i = 0; i < 3; ++i)
            if (const CGdAspectAttributesBase* a = Attributes(figure, types[i]))
                out += names[i] + Plain(a->GetCurrent()) + "/" + Plain(a->GetMaximum()) + "\n";
        for (const CGtAttack& attack : figure.GetAttackManager().GetAttacks()) {
            out += "attack:" + Plain(attack.GetFightDuration()) + "/" + Plain(int(attack.GetWeaponType())) + "\n";
            for (const CGtAttack::SDamage& d : attack.GetDamage())
                out += "damage:" + Plain(d.type) + " min:" + Plain(d.amount1) + " max:" + Plain(d.amount2) + "\n";
        }
        out += "level: " + Plain(figure.GetLevel()) + "\n";
        const CResUnitID& unit = figure.GetUnitID();
        // The whole && chain is the condition of the ternary, so the unit record is requested only
        // for kind 2 with a task other than 2 and 3. If the record is not a CResUnitRTS, the cast
        // gives null and the cost lines are left out.
        const auto* rts = unit.GetKind() == 2 && figure.GetTask() != 2 && figure.GetTask() != 3
                              ? dynamic_cast<const CResUnitRTS*>(CVisFigureBase::GetUnitRecord(figure))
                              : nullptr;
        if (rts)
            for (const SResCost& cost : rts->GetCosts().GetEntries())
                out += Plain(cost.kind) + " amount: " + Plain(cost.amount) + "\n";
        return out;
    }
    // Only the low byte is shown, so a stored 0x102 prints as 2.
    case 13: return "Team : " + Plain(int(figure.GetTeam() & 0xFF));
    case 14: return NpcTag(figure);
    default: return {};
    }
}

std::string CDebugPages::ObjectText(int value, const CGdEntityPositioned& object) {
    switch (value) {
    case 0: return FormatNumber(static_cast<float>(object.GetID()));
    case 1: return "(" + XyzPlain(object.GetTransform().t) + ")" + " angle:" + Plain(object.GetAngle().y);
    case 2: return NpcTag(object);
    default: return {};
    }
}

std::string CDebugPages::BuildingText(int value, const CGdBuilding& building) {
    const CMatVector3 at = building.GetTransform().t;
    switch (value) {
    case 0: return FormatNumber(static_cast<float>(building.GetID()));
    case 1: return "(" + XyzPlain(at) + " / A: " + Plain(building.GetAngle().y) + ")";
    case 2: return FormatNumber(static_cast<float>(building.GetOwnerID()));
    case 3: return FormatNumber(static_cast<float>(building.GetType()));
    // A building without the armour aspect gets an explicit text rather than an empty string, so
    // its label still appears on screen; the health value does the same.
    case 4: return BaseCurrentBuff(Attributes(building, kAspectArmour), "no ac aspect");
    case 5: return BaseCurrentBuff(Attributes(building, kAspectHealth), "no health aspect");
    case 6: return FormatNumber(static_cast<float>(building.GetLevel()));
    // A finished building prints "0" without looking at its build aspect. An unfinished one prints
    // the remaining amount, or nothing if it has no such aspect.
    case 7: {
        if (building.GetFlags() & CGdBuilding::FLAG_BUILT) return "0";
        const auto* build = dynamic_cast<const CGdAspectBuildingBuild*>(building.GetAspect(kAspectBuild));
        return build ? FormatNumber(static_cast<float>(build->GetRemaining())) : std::string();
    }
    default: return {};
    }
}

std::string CDebugPages::ResourceText(int value, const CGdObjectResource& resource) {
    switch (value) {
    case 0: return FormatNumber(static_cast<float>(resource.GetGood()));
    case 1: return FormatNumber(static_cast<float>(resource.GetID()));
    case 2: return "(" + XyzPlain(resource.GetTransform().t) + ")";
    case 3: return FormatNumber(static_cast<float>(resource.GetResourceAmountCurrent()));
    case 6: return FormatNumber(static_cast<float>(resource.GetObjectType()));
    default: return {};
    }
}

std::string CDebugPages::WorldText(int value, const CGdEntity& entity) {
    if (value == 0) return FormatNumber(static_cast<float>(entity.GetID()));
    // Entities without the tag aspect print nothing for this value.
    if (value == 2 && entity.GetAspect(kAspectNpcTag)) return NpcTag(entity);
    return {};
}

// Returns a list because several state bits can be set at once. Entities without a combat aspect
// give an empty list, and so does a state with none of the four bits set.
std::vector<std::string> CDebugPages::CombatTexts(int value, const CGdEntity& figure) {
    auto* combat = dynamic_cast<CGdAspectCombat*>(figure.GetAspect(kAspectCombat));
    if (!combat) return {};
    if (value == 0) {
        const CGdCombatOption& option = combat->GetCurrentOption();
        // For target 12 of category 1, weapon type 3 and a figure with ID 7, the text becomes "(12
        // , 1 : A 3 ) 7". An attack takes precedence over a spell, and with neither the middle
        // part is omitted.
        std::string text = "(" + Plain(option.Target.Ref.ID) + " , " + Plain(option.Target.Ref.Category);
        if (option.HasAttack())
            text += " : A " + Plain(int(option.Attack.GetWeaponType()));
        else if (option.HasSpell())
            text += " : S " + Plain(option.Spell);
        return {text + " ) " + Plain(figure.GetID())};
    }
    std::vector<std::string> out;
    const char* states[4] = {"Idl", "WId", "Agg", "Wai"};
    // Bit n selects states[n]: a state of 5 has bits 0 and 2 set and yields "Idl" and "Agg".
    for (int bit = 0; bit < 4; ++bit)
        if (combat->GetState() & (1u << bit)) out.push_back(states[bit]);
    return out;
}

// ---- profiler ----

void CDebugPages::UpdateProfiler(uint32_t currentStep) {
    // Game steps since the previous call, at least 1. Converting to float before subtracting keeps
    // a step counter that went backwards from wrapping: from 100 to 104 gives 4, while from 100 to
    // 0 gives -100 and is raised to 1.
    const float steps = std::max(1.0f, static_cast<float>(currentStep) - static_cast<float>(m_LastStep));
    m_LastStep = currentStep;
    // Keeps a running sum over the ring of recent step counts. The slot about to be reused is
    // subtracted first, so this line must stay ahead of the overwrite below.
    m_StepsSum += steps - m_Steps[m_StepsIndex];
    m_Steps[m_StepsIndex] = steps;
    m_StepsIndex = (m_StepsIndex + 1) % kSteps;
    m_StepSnapshot.Update(false);
    m_FrameSnapshot.Update(true);
}

std::string CDebugPages::ProfilerText(int value) const {
    const float frequency = static_cast<float>(CDbgProfiler::GetInstance().GetFrequency());
    // Converts profiler ticks to milliseconds: 3000 ticks at a frequency of 1000000 make 3 ms. A
    // frequency that is not positive gives 0 instead of a division by zero.
    auto ms = [frequency](float ticks) { return frequency > 0.0f ? ticks * 1000.0f / frequency : 0.0f; };
    // Average cost per game step. The two 0.05 factors cancel, so 6000 ticks over 20 steps come to
    // 300 ticks. UpdateProfiler has to run first, as it fills the step sum used as divisor.
    auto perStep = [&](const SDbgProfilerSnapshotEntry& e) {
        return ms(e.historySum * 0.05f / (m_StepsSum * 0.05f));
    };
    std::string out = "\n";
    if (value == 0) {
        // These sections come from the frame snapshot and are scaled by a fixed twentieth of their
        // history sum, whereas the step sections below are divided by the steps counted. Sections
        // the snapshot does not contain are skipped.
        for (const char* name : {"VisUpdate", "VisRender"})
            if (const SDbgProfilerSnapshotEntry* e = m_FrameSnapshot.Find(name))
                out += std::string(name) + ": " + Plain(ms(e->historySum * 0.05f)) + " ms\n";
        for (const char* name : {"AI", "Combat", "Script", "Path"})
            if (const SDbgProfilerSnapshotEntry* e = m_StepSnapshot.Find(name))
                out += std::string(name) + ": " + Plain(perStep(*e)) + " ms\n";
    } else if (value == 1) {
        if (const SDbgProfilerSnapshotEntry* e = m_StepSnapshot.Find("Combat")) {
            out += "Average Time/Step: " + Plain(perStep(*e)) + " ms\n";
            out += "Time: " + Plain(ms(e->time)) + " ms\n";
            out += "#Calls: " + Plain(e->calls) + "\n";
            // A section that was not called shows 0 rather than dividing by zero calls.
            out += "Time/Call: " + Plain(e->calls ? ms(e->time) / static_cast<float>(e->calls) : 0.0f) + " ms\n";
        }
    } else if (value == 2) {
        for (const char* name : {"AI", "CAiConstruction::Decide", "CAiMilitary::Decide",
                                 "CAiMilitaryClockwork::Decide", "CGdBuildingToolBox::PlaceBuilding"})
            if (const SDbgProfilerSnapshotEntry* e = m_StepSnapshot.Find(name))
                out += std::string(name) + " : " + Plain(perStep(*e)) + " ms\n";
    }
    return out;
}

// ---- drawing ----

void CDebugPages::Emit(CDspView& view, const std::string& text, float x, float y, bool offset) {
    // The recorder is optional and receives the item with the colour in force before it is drawn.
    // It sees the same coordinates and offset flag as DrawText.
    if (m_Recorder) m_Recorder->push_back({SDrawn::Text, text, x, y, offset, GetColour()});
    DrawText(view, text, x, y, offset);
}

void CDebugPages::EmitBox(CDspView& view, const CGeoAABox& box) {
    // Only the minimum corner is logged, with its world x and z stored in the record's two
    // coordinate fields.
    if (m_Recorder) m_Recorder->push_back({SDrawn::Box, {}, box.min.x, box.min.z, false, GetColour()});
    DrawBox(view, box);
}

void CDebugPages::EmitMesh(CDspView& view, const CMatMatrix43& transform, const CGeoMesh& mesh) {
    // A mesh is identified in the log by its world x and z translation; its geometry is not
    // recorded.
    if (m_Recorder) m_Recorder->push_back({SDrawn::Mesh, {}, transform.t.x, transform.t.z, false, GetColour()});
    DrawMesh(view, transform, mesh);
}

void CDebugPages::DrawQuad(CDspView& view, CQuadMesh& mesh, const CMatMatrix43& frame, const CMatVector3& a,
                           const CMatVector3& b, const float rgb[3]) {
    // Logged as a box, with the colour as text because it is given as three floats rather than the
    // current colour: red is stored as "1 0 0". The position is the frame's x and z translation.
    if (m_Recorder) {
        char colour[48];  // three "%g" of up to 13 characters ("-1.23457e-308"), two spaces and the end
        std::snprintf(colour, sizeof colour, "%g %g %g", double(rgb[0]), double(rgb[1]), double(rgb[2]));
        m_Recorder->push_back({SDrawn::Box, colour, frame.t.x, frame.t.z, false, 0});
    }
    // The mesh object is shared between calls, so size and colour must be set again before each
    // draw or the previous values would show.
    mesh.SetSize(a, b);
    mesh.SetColor(rgb);
    mesh.Draw(view, frame);
}

// Marks the building's position entries either as three coloured axes or, for the editor page, as
// small magenta cubes. Red is x, green y and blue z, with blue twice as long as the others.
void CDebugPages::DrawLocators(CDspView& view, const CGdBuilding& building, bool axes) {
    static const float kRed[3] = {1, 0, 0}, kGreen[3] = {0, 1, 0}, kBlue[3] = {0, 0, 1}, kMagenta[3] = {1, 0, 1};
    for (const CGdEntityPosition& entry : building.GetPositionList().GetPositions()) {
        // Works on a local placement filled from the entry, whose first transform serves as the
        // drawing frame.
        CGdEntityPosition placement;
        placement.CopyEntityPlacement(entry);
        const CMatMatrix43& frame = placement.Transforms[0];
        if (axes) {
            // The box extends along a single axis only, so the wire mesh collapses to a line from
            // the frame's origin.
            DrawQuad(view, *m_WireBox, frame, {}, {0.5f, 0, 0}, kRed);
            DrawQuad(view, *m_WireBox, frame, {}, {0, 0.5f, 0}, kGreen);
            DrawQuad(view, *m_WireBox, frame, {}, {0, 0, 1}, kBlue);
        } else {
            DrawQuad(view, *m_SolidBox, frame, {}, {0.5f, 0.5f, 0.5f}, kMagenta);
        }
    }
}

void CDebugPages::Page(CDspView& view, int index) {
    // The value index is shared by the pages, so a 14 left over from the figure page would run
    // past the 4 values of the path page; it falls back to 0. The editor page is exempt because it
    // interprets values 1 and 2 itself.
    if (index != 5 && index != kEditorPage && GetValueIndex() >= GetValueCount(index)) SetValueIndex(0);
    switch (index) {
    case 5: Emit(view, Title(5, GetValueIndex()), 0.0f, 0.0f, true); break;
    case 6:
    case 8: GridPage(view, index); break;
    case 9: ProfilerPage(view); break;
    case kEditorPage: EditorPage(view); break;
    default: EntityPage(view, index);
    }
}

void CDebugPages::EntityPage(CDspView& view, int index) {
    const int value = GetValueIndex();
    Emit(view, Title(index, value), 0.0f, 0.0f, true);
    // Entity category wanted by each page index: 0 and 7 look for category 1, page 1 for 3, page 2
    // for 2 and page 3 for 5. The zeros are fillers, since page 4 skips the test and pages 5 and 6
    // are handled elsewhere.
    static const uint32_t kCategories[] = {1, 3, 2, 5, 0, 0, 0, 1};
    const float seconds = CVisTime::SecondsOrZero();
    for (CDrwNode* node : VisitScene(view)) {
        const auto* visual = dynamic_cast<const CVisNodeBase*>(node);
        CGdEntity* entity = visual ? visual->GetEntity() : nullptr;
        // Nodes that carry no entity are skipped before the category is read. The world page
        // accepts entities of any category.
        if (!entity || (index != 4 && entity->GetCategory() != kCategories[index])) continue;
        // Null for entities without a position. They keep a default transform and get no entity
        // box.
        const auto* positioned = dynamic_cast<const CGdEntityPositioned*>(entity);
        const CMatVector3 nodeAt = node->GetWorldTransform().t;
        const CMatMatrix43 transform = positioned ? positioned->GetTransform() : CMatMatrix43();
        // Figure texts and the combat target line are placed at the drawn node, the rest at the
        // entity's game transform. The two can differ, which is why the figure position text
        // prints both.
        const bool byNode = index == 0 || (index == 7 && value == 0);
        const CMatVector2 at = WorldToScreen(view, byNode ? nodeAt : transform.t);
        auto text = [&](const std::string& s) {
            if (!s.empty()) Emit(view, s, at.x, at.y, false);
        };
        auto entityBox = [&] {
            // The entity's bounding box is local, so it is moved into the world by the entity's
            // transform before drawing.
            if (positioned) EmitBox(view, positioned->GetBoundingBox().Transform(transform));
        };
        auto collision = [&] {
            if (const CGeoMesh* mesh = CollisionMesh(*entity)) EmitMesh(view, transform, *mesh);
        };
        switch (index) {
        case 0:
            if (const auto* figure = dynamic_cast<const CGdFigure*>(entity)) {
                if (value == 5) entityBox();
                else if (value == 6) EmitBox(view, NodeBox(*node));
                else text(FigureText(value, *figure, nodeAt, dynamic_cast<const CVisFigureBase*>(node), seconds));
            }
            break;
        case 1:
            if (value == 3) entityBox();
            else if (value == 4) collision();
            else if (positioned) text(ObjectText(value, *positioned));
            break;
        case 2:
            if (const auto* building = dynamic_cast<const CGdBuilding*>(entity)) {
                if (value == 8) entityBox();
                else if (value == 9) EmitBox(view, NodeBox(*node));
                else if (value == 11) DrawLocators(view, *building, true);
                else text(BuildingText(value, *building));
            }
            break;
        case 3:
            if (const auto* resource = dynamic_cast<const CGdObjectResource*>(entity)) {
                if (value == 4) entityBox();
                else if (value == 5) collision();
                else text(ResourceText(value, *resource));
            }
            break;
        case 4: text(WorldText(value, *entity)); break;
        case 7:
            for (const std::string& s : CombatTexts(value, *entity)) text(s);
            break;
        default: break;
        }
    }
}

void CDebugPages::GridPage(CDspView& view, int index) {
    const int value = GetValueIndex();
    // Kept as a modifiable copy because the path page may append search figures before it is
    // emitted.
    std::string title = Title(index, value);
    if (index == 6) {
        Emit(view, title, 0.0f, 0.0f, true);
        if (!CAiInfluenceMapGrid::HasInstance()) return;
        const CAiInfluenceMapGrid& grid = CAiInfluenceMapGrid::Instance();
        const float sx = grid.GetScaleX(), sy = grid.GetScaleZ();
        // The scales are cells per world unit and are used as divisors below, so zero or negative
        // values end the page after its title.
        if (sx <= 0.0f || sy <= 0.0f) return;
        // Without the resource map the two resource values still print cell coordinates but no
        // amounts.
        const bool resources = (value == 1 || value == 2) && CAiInfluenceMapResource::HasInstance();
        for (uint32_t i = 0; i < grid.GetCountX(); ++i)
            for (uint32_t j = 0; j < grid.GetCountZ(); ++j) {
                std::string cell = "(";  // appended: see BaseCurrentBuff
                cell += Plain(i) + "/" + Plain(j) + ")";
                // World position of the cell's middle: with a scale of 0.1, cell 3 gives 3.5 / 0.1
                // = 35, while its corner computed further down is at 30.
                const float cx = (static_cast<float>(i) + 0.5f) / sx, cz = (static_cast<float>(j) + 0.5f) / sy;
                const CMatVector2 centre = WorldToScreen(view, {cx, GroundHeight(cx, cz), cz});
                if (!StrictlyInside(centre, view)) continue;
                if (value == 0 || value >= 3) {
                    Emit(view, cell, centre.x, centre.y, false);
                } else if (value == 1 || value == 2) {
                    if (resources) {
                        // The last argument picks the layer: 0 for amounts, 1 for goods. Cells
                        // holding 0 stay blank.
                        const uint16_t v = CAiInfluenceMapResource::Instance().GetValue(i, j, value == 1 ? 0 : 1);
                        if (v != 0) Emit(view, Plain(v), centre.x, centre.y, false);
                    }
                    // The coordinates go to the cell's corner so they do not cover the number at
                    // its centre. Only the centre was tested against the viewport, so a corner
                    // label may fall outside it.
                    const float kx = static_cast<float>(i) / sx, kz = static_cast<float>(j) / sy;
                    const CMatVector2 corner = WorldToScreen(view, {kx, GroundHeight(kx, kz), kz});
                    Emit(view, cell, corner.x, corner.y, false);
                }
            }
        return;
    }
    // Path page: the title goes last.
    const CGdWorld* world = World();
    const bool manager = CGdPathManager::HasInstance();
    if ((value == 1 || value == 2) && world && manager) {
        const CGdPathManager& path = CGdPathManager::GetInstance();
        // Here j is the x cell and i the z cell, the reverse of the usual reading. Cell j = 10, i
        // = 20 is projected from world position (7, 0, 14), at height 0 rather than on the
        // terrain.
        for (uint32_t j = 0; j < world->GetWorldSizeX(); ++j)
            for (uint32_t i = 0; i < world->GetWorldSizeY(); ++i) {
                const CMatVector2 at =
                    WorldToScreen(view, {static_cast<float>(j) * kPathCell, 0.0f, static_cast<float>(i) * kPathCell});
                if (!StrictlyInside(at, view)) continue;
                const CMatVector2 cell(static_cast<float>(j), static_cast<float>(i));
                if (value == 1) {
                    const uint8_t cls = path.GetLLPCellValueAtGrid(cell);
                    // Class 3 is left blank, so only cells of other classes carry a number.
                    if (cls != 3) Emit(view, Plain(int(cls)), at.x, at.y, false);
                } else {
                    const CPathSector* sector = path.GetSectorAtGrid(cell);
                    // A cell that belongs to no sector is marked "B".
                    Emit(view, sector ? Plain(sector->GetNumber()) : std::string("B"), at.x, at.y, false);
                }
            }
    } else if (value == 3 && manager) {
        // The usage pair is appended to the title as "a/b", so the title can be emitted only after
        // this query.
        uint32_t a = 0, b = 0;
        CGdPathManager::GetInstance().GetSearchBudgetUsage(a, b);
        title += "\nRevolutions: " + Plain(a) + "/" + Plain(b);
    }
    Emit(view, title, 0.0f, 0.0f, true);
}

void CDebugPages::ProfilerPage(CDspView& view) {
    // Sampling happens as part of drawing and must precede ProfilerText, which divides by the step
    // sum. Without a trigger manager the step is taken as 0, which still counts as one step per
    // draw.
    UpdateProfiler(CGdTriggerManager::GetInstancePointer() ? CGdTriggerManager::GetInstance().GetStep() : 0);
    const int value = GetValueIndex();
    Emit(view, Title(9, value) + ProfilerText(value), 0.0f, 0.0f, true);
}

void CDebugPages::EditorPage(CDspView& view) {
    static const float kRed[3] = {1, 0, 0}, kYellow[3] = {1, 1, 0};
    const CGdWorld* world = World();
    const int value = GetValueIndex();
    // Two independent overlays, each behind its own flag. The cell overlay also needs a world and
    // value 1 or 2, and both values draw the same thing.
    if (HasFlags(FlagBlocking) && (value == 1 || value == 2) && world) {
        CGeoFrustum frustum = view.GetFrustum();
        frustum.AdjustProjection(kEditorFar);
        CMatVector3 corners[8];
        frustum.GetCorners(corners);
        std::vector<CMatVector2> ground;
        // Dropping the height projects the eight frustum corners straight down, and the division
        // turns them into cell units: x = 14 becomes 20.
        for (const CMatVector3& c : corners) ground.emplace_back(c.x / kPathCell, c.z / kPathCell);
        const std::vector<CMatVector2> hull = Hull(ground);
        // The grid checked here has 2 * size - 1 cells per axis, so a world size of 64 gives
        // indices 0 to 126.
        const int w = 2 * world->GetWorldSizeX() - 1, h = 2 * world->GetWorldSizeY() - 1;
        std::vector<std::pair<int, int>> covered;
        // A cell counts as covered when its centre lies in the footprint, hence the half cell
        // added to both coordinates.
        for (int z = 0; z < h; ++z)
            for (int x = 0; x < w; ++x)
                if (InHull(hull, static_cast<float>(x) + 0.5f, static_cast<float>(z) + 0.5f)) covered.emplace_back(x, z);
        for (const SBoundaryCell& cell : BoundaryCells(covered, PathClass)) {
            CMatMatrix43 at;
            // Back from cell index to world position, giving the cell's corner. The 0.5 cube drawn
            // there is smaller than the 0.7 cell, which leaves gaps between neighbours.
            const float x = static_cast<float>(cell.x) * kPathCell, z = static_cast<float>(cell.z) * kPathCell;
            at.t = CMatVector3(x, GroundHeight(x, z), z);
            DrawQuad(view, *m_SolidBox, at, {}, {0.5f, 0.5f, 0.5f}, cell.cls == 0 ? kRed : kYellow);
        }
    }
    if (HasFlags(FlagLocators)) {
        for (CDrwNode* node : VisitScene(view)) {
            const auto* visual = dynamic_cast<const CVisNodeBase*>(node);
            // A node without a visual or an entity reaches the cast as null and is skipped by the
            // same test as entities that are not buildings.
            if (const auto* building = dynamic_cast<const CGdBuilding*>(visual ? visual->GetEntity() : nullptr))
                DrawLocators(view, *building, false);
        }
    }
}

// The unchecked downcast relies on CreateDebugOverlay returning the object made by the factory
// passed to it.
CDebugPages& CreateDebugPages(IDrwScene* scene) {
    return static_cast<CDebugPages&>(
        CreateDebugOverlay(scene, [](IDrwScene* s) { return std::make_unique<CDebugPages>(s); }));
}

// Null when there is no overlay or when the current one is of another class, so callers must test
// the result.
CDebugPages* GetDebugPages() { return dynamic_cast<CDebugPages*>(GetDebugOverlay()); }

/*
 * Tells the fog of war who can see from where and answers how visible a point is. Update finishes
 * the slice in progress, takes the new viewer and starts the next slice; UpdateNow recomputes
 * within the call instead. Prepare gathers the sight sources, first the fixed revealers and then
 * figures and buildings, and commits them once the fog is ready, while Run advances the
 * computation by a limited budget. Facts about entities come through a replaceable interface, so
 * the rules for sight do not depend on the concrete classes.
 */
#include "VisFOW.h"

#include "DspBaseMain.h"
#include "GdAspect.h"
#include "GdAspectCollision.h"
#include "GdBuilding.h"
#include "GdEntityPositioned.h"
#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdPlayer.h"
#include "GdRandomGenerator.h"
#include "GdTeamManager.h"
#include "GeoHeightField.h"
#include "ThrTaskScheduler.h"
#include "VisTime.h"

namespace {

// The figures and buildings answer for themselves.
class CFOWEntityFacts : public IVisFOWEntityFacts {
public:
    // The out values are written only on success; on false the caller's own values stay.
    bool GetFigure(const CGdEntityPositioned& entity, std::uint32_t& flags, std::uint32_t& task) const override {
        const auto* figure = dynamic_cast<const CGdFigure*>(&entity);
        if (!figure) return false;
        flags = figure->GetFigureFlags();
        task = figure->GetTask();
        return true;
    }
    bool GetBuilding(const CGdEntityPositioned& entity, std::uint32_t& flags) const override {
        const auto* building = dynamic_cast<const CGdBuilding*>(&entity);
        if (!building) return false;
        flags = building->GetFlags();
        return true;
    }
};

const CFOWEntityFacts g_FOWEntityFacts;
const IVisFOWEntityFacts* g_FOWFacts = &g_FOWEntityFacts;

// The shifts are done in 32 bits, so both category numbers must stay below 32.
constexpr std::uint64_t kFiguresAndBuildings = (1u << CGdEntity::CATEGORY_FIGURE) | (1u << CGdEntity::CATEGORY_BUILDING);
constexpr std::uint32_t kFigureFlagDead = 0x4;
constexpr std::uint32_t kBuildingFlagFinished = 0x1;

// Without a generator the mode is 0, which gets neither the full reveal of mode 3 nor the line of
// sight of mode 1.
std::int32_t GameMode() {
    return CGdRandomGenerator::HasInstance() ? CGdRandomGenerator::GetInstance().GetGameMode() : 0;
}

bool TeamRegistered(std::uint8_t team) {
    if (!CGdIdAdministration::HasInstance()) return false;
    for (const auto& [name, record] : CGdIdAdministration::GetInstance().GetTeamManager().GetTeams())
        if (record.id == team) return true;
    return false;
}

}  // namespace

const IVisFOWEntityFacts& IVisFOWEntityFacts::Get() {
    return *g_FOWFacts;
}

// Null brings back the built-in facts. The object is not owned and must stay alive until it is
// replaced.
void IVisFOWEntityFacts::Set(const IVisFOWEntityFacts* facts) {
    g_FOWFacts = facts ? facts : &g_FOWEntityFacts;
}

CVisFOW::CVisFOW(const CGeoHeightField* heights, CTrnFogOfWar* fog) : m_Heights(heights), m_Fog(fog) {
    if (m_Fog && GameMode() == 3) m_Fog->RevealAll();
}

CVisFOW::~CVisFOW() {
    // A slice that failed matters to nobody once the fog goes; what it threw must not leave a destructor.
    try {
        Finish();
    } catch (...) {
    }
}

void CVisFOW::SetEnabled(std::uint32_t enabled, std::uint32_t store) {
    // With store 0 only the display option changes and m_Enabled keeps its value, so the fog can
    // be hidden for a while and shown again. If the stored state is off, such a call does nothing
    // and cannot switch the fog on.
    if (!m_Enabled && !store) return;
    if (CDspBaseMain* display = DspGetDisplay()) {
        CDspDisplayParameters options = display->GetDisplayParameters();
        if (enabled)
            options.features |= kDisplayOptionFogOfWar;
        else
            options.features &= ~kDisplayOptionFogOfWar;
        display->ValidateDisplayParameters(options);
    }
    if (store) m_Enabled = enabled;
}

void CVisFOW::Update(const CGdPlayer* viewer) {
    // Comes first so that the viewer and the source list do not change under a running slice; it
    // also runs when the fog is disabled.
    Finish();
    m_Viewer = viewer;
    if (!m_Enabled || !m_Fog) return;
    if (m_Scheduler)
        Start(*m_Scheduler);
    else
        Start();
}

// Does not look at m_Enabled, so the fog is recomputed even while disabled, though GetVisibility
// still answers 255 then.
void CVisFOW::UpdateNow(const CGdPlayer* viewer) {
    Finish();
    m_Viewer = viewer;
    if (!m_Fog) return;
    Prepare();
    m_Fog->RecomputeNow(m_SliceSeconds);
}

// The position holds x and z, scaled to grid units; radius and eye height pass unscaled. With an
// inverse cell size of 0.5, (10, 20) is stored as (5, 10). Calls with the same key add up, and
// RemoveRevealers drops them together.
void CVisFOW::AddRevealer(std::int32_t key, const float* position, float radius, float eyeHeight) {
    const float sx = m_Heights ? m_Heights->GetInvCellSizeX() : 1.0f;
    const float sz = m_Heights ? m_Heights->GetInvCellSizeZ() : 1.0f;
    m_Revealers[key].push_back({position[0] * sx, position[1] * sz, radius, eyeHeight, 1});
}

void CVisFOW::RemoveRevealers(std::int32_t key) { m_Revealers.erase(key); }

std::uint8_t CVisFOW::GetVisibility(const CMatVector3& point) const {
    if (!m_Enabled || !m_Fog) return 255;
    return m_Fog->GetVisibility(point);
}

void CVisFOW::Prepare() {
    // Taken before the early return, because Run and RecomputeNow use this time even when nothing
    // is committed.
    m_SliceSeconds = CVisTime::SecondsOrZero();
    // While the fog is not ready, its viewer list is left as it is.
    if (!m_Fog || m_Fog->GetState() != CTrnFogOfWar::kStateReady) return;
    CollectViewers();
    m_Fog->Commit(m_SliceSeconds, m_UpdateInterval);
}

// Needs a fog: Update returns before Start when there is none.
void CVisFOW::Run() { m_Fog->Update(kSliceBudget, 0, m_SliceSeconds); }

void CVisFOW::CollectViewers() {
    const std::uint8_t mode = GameMode() == 1 ? 1 : 0;
    std::vector<CTrnFogOfWar::SViewer>& viewers = m_Fog->GetViewers();
    viewers.clear();
    for (const auto& [key, sources] : m_Revealers)
        for (CTrnFogOfWar::SViewer source : sources) {
            // The loop variable is a copy, so the line of sight stored with the revealer is kept
            // and only the fog's list gets the mode's value.
            source.lineOfSight = mode;
            viewers.push_back(source);
        }
    CGdEntityQuery query(kFiguresAndBuildings);
    while (const CGdEntityPositioned* entity = query.Next()) AddEntityViewer(*entity, mode);
}

bool CVisFOW::BelongsToViewer(const CGdEntityPositioned& entity) const {
    if (!m_Viewer) return false;
    if (entity.GetOwnerID() == m_Viewer->GetID()) return true;
    // A shared team number counts only if that team is registered; otherwise only the viewer's own
    // entities match.
    return TeamRegistered(m_Viewer->GetTeam()) && entity.GetTeam() == m_Viewer->GetTeam();
}

void CVisFOW::AddEntityViewer(const CGdEntityPositioned& entity, std::uint8_t mode) {
    float radius = 0.0f, eyeHeight = 0.0f;
    std::uint8_t lineOfSight = mode;
    const IVisFOWEntityFacts& facts = IVisFOWEntityFacts::Get();
    std::uint32_t flags = 0, task = 0;
    if (entity.GetCategory() == CGdEntity::CATEGORY_FIGURE && facts.GetFigure(entity, flags, task)) {
        const bool dead = (flags & kFigureFlagDead) != 0;
        if (BelongsToViewer(entity)) {
            // A living figure with task 3 sees 60 far and has line of sight set whatever the mode;
            // other living ones see 16. A dead one keeps 3 with task 2 or 3, else 0.
            if (!dead && task == 3) {
                radius = 60.0f;
                lineOfSight = 1;
            } else if (!dead) {
                radius = 16.0f;
            } else if (task == 3 || task == 2) {
                radius = 3.0f;
            }
        } else if (dead && entity.HasAspect(CGdAspect::TYPE_LOOT)) {
            // Reached by figures that are not the viewer's, which without a viewer means all of
            // them: only the dead with loot uncover anything.
            radius = 3.0f;
        }
        // Radius holds only constants assigned above, so the exact comparison is reliable: 0 means
        // no case applied.
        if (radius == 0.0f) return;
        const auto* collision = dynamic_cast<const CGdAspectCollisionBase*>(entity.GetAspect(CGdAspect::TYPE_COLLISION));
        // An eye offset of 1.8 gives 2.8; a figure without a collision aspect gets 1.
        eyeHeight = (collision ? collision->GetEyeHeight().y : 0.0f) + 1.0f;
    } else if (entity.GetCategory() == CGdEntity::CATEGORY_BUILDING && facts.GetBuilding(entity, flags)) {
        if (!BelongsToViewer(entity)) return;
        radius = (flags & kBuildingFlagFinished) ? 20.0f : 2.0f;
        eyeHeight = 15.0f;
    } else {
        return;
    }
    const float sx = m_Heights ? m_Heights->GetInvCellSizeX() : 1.0f;
    const float sz = m_Heights ? m_Heights->GetInvCellSizeZ() : 1.0f;
    const CMatVector3& p = entity.GetWorldPosition();
    // Position in grid units and radius unscaled, as in AddRevealer, so both kinds of source
    // measure alike.
    m_Fog->GetViewers().push_back({p.x * sx, p.z * sz, radius, eyeHeight, lineOfSight});
}

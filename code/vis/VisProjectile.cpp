/*
 * Shows a projectile as an effect or a mesh and moves it smoothly between game positions. The
 * constructor picks the model, starts listening and enters the node in the scene's spatial tree.
 * Each position event shifts the current pose to the previous one and stores the new one; Update
 * then blends the two by the fraction of the game step, so the drawn pose trails the game's. When
 * the projectile is destroyed, the node deletes itself.
 */
#include "VisProjectile.h"

#include <cmath>

#include "DrwMeshNode.h"
#include "DrwResource.h"
#include "GdBuilding.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdProjectileBase.h"
#include "IDrwScene.h"
#include "ResBuildingBase.h"
#include "ResBuildingRTS.h"
#include "ResMain.h"
#include "ResUnitNPC.h"
#include "ResUnitRTS.h"
#include "SceDAQ.h"
#include "VisFxNode.h"
#include "VisManager.h"
#include "VisTime.h"

namespace {

constexpr std::uint32_t kProjectileNodeList = 0;  // the draw nodes' list of the spatial tree
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr std::uint8_t kShooterModelKind = 16;

bool VisProjectileIsEffect(const std::string& name) {
    static const std::string xml = ".xml";
    // The size test comes first because the subtraction would wrap for names shorter than four
    // characters. The comparison is case-sensitive.
    return name.size() >= xml.size() && name.compare(name.size() - xml.size(), xml.size(), xml) == 0;
}

// The shooter's record's model list; null for a shooter that is neither an NPC or RTS figure nor a building.
const CResModelList* VisShooterModels(const CGdEntity& shooter) {
    const CResMain& db = CResMain::GetInstance();
    if (const auto* figure = dynamic_cast<const CGdFigure*>(&shooter)) {
        const std::uint32_t number = figure->GetUnitID().GetNumber();
        switch (figure->GetUnitID().GetKind()) {
            case 1:
                return &db.UnitGetNPC(number).GetModelList();
            case 2:
                return &db.UnitGetRTS(number).GetModelList();
            default:
                return nullptr;
        }
    }
    if (const auto* building = dynamic_cast<const CGdBuilding*>(&shooter)) {
        // An NPC building's type names no RTS record.
        if (building->IsRTS()) return &db.BuildingGetRTS(building->GetType()).GetModelList();
        return &db.BuildingGetNPC(building->GetType()).GetModelList();
    }
    return nullptr;
}

}  // namespace

std::string CVisProjectile::GetModelName(const CGdProjectileBase& projectile) {
    // A spell's name is returned even when empty; the constructor then creates no model.
    if (projectile.IsSpellProjectile()) return projectile.GetVisualName();
    std::string name = projectile.GetSubCategory() == kBoltKind ? kBoltTrail : kArrowTrail;
    // The default trail stands unless every look-up here succeeds: a living source entity, a model
    // list for it and an entry of the kind.
    if (const CGdEntity* shooter = CGdIdAdministration::GetInstance().GetEntity(projectile.GetSource()))
        if (const CResModelList* models = VisShooterModels(*shooter))
            if (const CResModelEntry* entry = models->FindEntry(kShooterModelKind, false)) name = entry->name;
    return name;
}

CVisProjectile::CVisProjectile(IDrwScene* scene, CGdProjectileBase* projectile)
    : CVisNode(scene, projectile), m_Projectile(projectile) {
    const std::string name = GetModelName(*projectile);
    if (VisProjectileIsEffect(name)) {
        m_Model = CVisFxNodeBase::Create(name, scene, *this, nullptr, nullptr, nullptr, nullptr,
                                         new CVisFxNodeMasterHelper(), CMatVector3(), true);
    } else if (!name.empty()) {
        // An empty name would load the building dummy.
        CVisManager* manager = CVisManager::GetInstance();
        if (CDrwResource* mesh = manager ? manager->GetMesh(name + ".drs") : nullptr)
            m_Model = new CDrwMeshFileNode(*mesh, scene,
                                           std::make_unique<CDrwNodeLinkDefault>(this, CMatVector3()));
    }
    RegisterListeners();

    SetTransform(projectile->GetTransform());
    if (IDrwScene* own = GetScene())
        own->GetDAQ().AddElement(m_TreeEntry, this, kProjectileNodeList, GetTreeBox());
    // Both ends of the blend start equal, so position and heading hold still until the first
    // position event.
    m_PreviousPosition = m_CurrentPosition = GetLocalTransform().t;
    m_PreviousHeading = m_ShownHeading = m_CurrentHeading = projectile->GetAngle().y;
    SetFlags(GetFlags() | FlagTrueVisibility | FlagHideInFog);
}

CVisProjectile::~CVisProjectile() {
    UnregisterListeners();
    m_TreeEntry.Undo();
}

void CVisProjectile::RegisterListeners() {
    // An active registration is left alone, so calling this twice does not listen twice.
    if (m_Listening || !m_Projectile) return;
    m_Listening.Listen(*m_Projectile, static_cast<CGdEntityPositionedListener*>(this),
                       "CVisProjectile::CVisProjectile");
}

void CVisProjectile::UnregisterListeners() {
    m_Listening.Undo();
}

void CVisProjectile::OnPositionedDestroyed(CGdEntityPositioned*) {
    // The order matters: stop listening, leave the manager's map while this pointer is still
    // valid, then delete. No member may be touched afterwards.
    UnregisterListeners();
    CVisManager::EraseEntityNode(*m_Projectile, this);
    delete this;
}

void CVisProjectile::OnVisPositionChanged(CGdEntityPositioned*, const CMatVector3&) {
    // The old target becomes the start of the next blend, and the node is put there until Update
    // moves it on.
    m_PreviousPosition = m_CurrentPosition;
    m_CurrentPosition = m_Projectile->GetTransform().t;
    CMatMatrix43 local = GetLocalTransform();
    local.t = m_PreviousPosition;
    SetTransform(local);

    m_PreviousHeading = m_CurrentHeading;
    m_CurrentHeading = m_Projectile->GetAngle().y;
    // The previous heading can be negative because the last branch below may have taken a full
    // turn off it as the current one. For example, -0.28 becomes 6.0 again.
    if (m_PreviousHeading < 0.0f) m_PreviousHeading += kTwoPi;
    // The shortest turn: bring one end a full turn nearer so that the blend passes through the short way.
    float d = m_CurrentHeading - m_PreviousHeading;
    // Example: from 6.0 to 0.2, d is -5.8, beyond half a turn, so it becomes 6.28 - 5.8 = 0.48. It
    // is positive while current is below previous, so previous drops to -0.28 and the blend turns
    // 0.48 instead of 5.8.
    if (std::fabs(d) > kPi) {
        const float first = d;
        d = kTwoPi - std::fabs(first);
        if (first > 0.0f) d = -d;
    }
    if (d > 0.0f && m_CurrentHeading < m_PreviousHeading)
        m_PreviousHeading -= kTwoPi;
    else if (d <= 0.0f && m_CurrentHeading > m_PreviousHeading)
        m_CurrentHeading -= kTwoPi;
    // Pitch is not blended; the next Update shows the new value at once.
    m_Pitch = m_Projectile->GetAngle().x;

    if (IDrwScene* scene = GetScene(); scene && m_TreeEntry)
        scene->GetDAQ().MoveElement(this, kProjectileNodeList, GetTreeBox());
}

bool CVisProjectile::Update(CDspView& view) {
    CVisTime* clock = CVisTime::GetInstance();
    // A node drawn in several views is posed once per frame; later calls return here.
    if (!clock || GetLastUpdateFrame() == clock->GetFrameCount()) return true;
    CVisNode::Update(view);
    const float steps = clock->GetStepTime();
    // Only the fraction counts: a step time of 12.25 gives 0.25, a quarter of the way from
    // previous to current.
    const float f = steps - std::floor(steps);

    CMatMatrix43 local;
    const float sp = std::sin(m_Pitch), cp = std::cos(m_Pitch);
    for (int row = 0; row < 3; ++row) {
        // Both columns need the old values, so they are copied before either is written. Pitch is
        // applied before heading; swapping the two loops would give another orientation.
        const float y = local.m[row][1], z = local.m[row][2];
        local.m[row][1] = sp * z + cp * y;
        local.m[row][2] = cp * z - sp * y;
    }
    // With previous -0.28, current 0.2 and f 0.25 this gives -0.16. A plain blend is enough
    // because the position event already put both ends on the short way round.
    m_ShownHeading = (1.0f - f) * m_PreviousHeading + f * m_CurrentHeading;
    const float sh = std::sin(m_ShownHeading), ch = std::cos(m_ShownHeading);
    for (int row = 0; row < 3; ++row) {
        const float x = local.m[row][0], z = local.m[row][2];
        local.m[row][0] = ch * x - sh * z;
        local.m[row][2] = sh * x + ch * z;
    }
    local.t = m_PreviousPosition * (1.0f - f) + m_CurrentPosition * f;
    SetTransform(local);
    // Marks the frame as done for the check at the top.
    SetLastUpdateFrame(clock->GetFrameCount());
    return true;
}

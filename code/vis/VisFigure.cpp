/*
 * Builds the node tree of a figure from the model list of its unit record and swaps it at death or
 * for a mount. The constructor creates the skeleton, then the body on it, then loads the animation
 * set, because the anchor and the joints of the parts are read from that set. A carried figure
 * repeats the body and part steps on the second skeleton instance. OnDie and DressAvatarMount
 * later replace the body through SetBody. Nodes made here are owned through their links to a
 * parent node.
 */
#include "VisFigure.h"

#include "DrwAnimatedMeshFileNode.h"
#include "DrwMeshNode.h"
#include "DrwNodeBoneLink.h"
#include "DrwResource.h"
#include "GdAspect.h"
#include "GdAttachmentTables.h"
#include "GdFigure.h"
#include "GdFigureAttackManager.h"
#include "GdIdAdministration.h"
#include "GdPlayer.h"
#include "GdPlayerServices.h"
#include "GtAttack.h"
#include "RPGData.h"
#include "ResHead.h"
#include "ResItemEquipment.h"
#include "ResItemSlot.h"
#include "ResMain.h"
#include "ResUnitBase.h"
#include "VisFxNode.h"
#include "VisManager.h"

namespace {

// Shared by all figures and read only in the constructor, so a table set later leaves existing
// visuals as they are.
const CGdAttachedFigureTable* g_AttachedFigures = nullptr;

// Model lists mix mesh names, which come without an extension and get ".drs" in FindMesh, with
// effect files that carry ".xml".
bool FigureIsEffect(const std::string& name) { return CResModelList::GetExtension(name) == ".xml"; }

std::unique_ptr<CDrwNodeLink> FigureDefaultLink(CDrwNode& parent) {
    return std::make_unique<CDrwNodeLinkDefault>(&parent, CMatVector3());
}

// The first entry of kind 5 is the body; further ones are ignored here and skipped again in
// MakeParts.
const CResModelEntry* FigureBodyEntry(const CResModelList& models) {
    for (const CResModelEntry& entry : models.GetEntries())
        if (entry.kind == 5) return &entry;
    return nullptr;
}

}  // namespace

CVisFigure::CVisFigure(IDrwScene* scene, CGdFigure* figure, bool sync) : CVisFigureBase(scene, figure) {
    if (!figure) return;
    m_Unit = GetUnitRecord(*figure);
    // Done even when no body mesh is found, since the sounds do not depend on the model.
    if (m_Unit) GetAnimationSystem().CreateCharacterSoundSet(m_Unit->GetSoundSet());

    const CResModelEntry* bodyEntry = m_Unit ? FigureBodyEntry(m_Unit->GetModelList()) : nullptr;
    CDrwResource* bodyMesh = bodyEntry ? FindMesh(bodyEntry->name) : nullptr;
    if (bodyMesh) {
        CVisAnimationSystem& animation = GetAnimationSystem();
        CDrwNode* body = nullptr;
        if (bodyMesh->GetSkeleton()) {
            // The instance has to exist before the node is built, because the node takes it as the
            // pose it is skinned with.
            animation.CreateSkeletonInstance(bodyMesh->GetSkeleton());
            body = new CDrwAnimatedMeshFileNodeBase(*bodyMesh, animation.GetSkeletonInstance(), scene,
                                                    FigureDefaultLink(*this));
        } else {
            body = new CDrwMeshFileNode(*bodyMesh, scene, FigureDefaultLink(*this));
        }
        body->SetRenderMask(BodyPass(figure->GetUnitID().GetNumber()));
        body->SetDynamicData(GetPlayerColor());
        SetBody(body);

        // Must come before TakeAnchor and MakeParts: both look up bones and offsets through
        // GetAttachmentTable.
        animation.LoadAnimationSet(m_Unit->GetAnimationSet() + ".ams");
        TakeAnchor();
        MakeParts(m_Unit->GetModelList(), nullptr);

        const CGdAttachedFigureTable& table = g_AttachedFigures ? *g_AttachedFigures : CGdAttachedFigureTable::Instance();
        const std::uint32_t carried = table.GetAttached(figure->GetUnitID().GetNumber());
        const CResMain& db = CResMain::GetInstance();
        // Number 0 means that nothing is carried, and a number without an NPC record is passed
        // over.
        if (carried && db.UnitNPCExists(carried)) {
            const CResModelList& models = db.UnitGetNPC(carried).GetModelList();
            const CResModelEntry* entry = FigureBodyEntry(models);
            CDrwResource* mesh = entry ? FindMesh(entry->name) : nullptr;
            if (CDrwNode* attached = mesh ? MakeCarriedBody(*mesh, *this) : nullptr) {
                m_AttachedBody = attached;
                // From here on the carried body holds the body role, which is why OnDie compares
                // the body with m_AttachedBody before deleting it.
                SetBody(attached);
                TakeAnchor();
                MakeParts(models, attached);
            }
        }
        SnapToEntity();
    }

    CGdFigureAttackManager& attacks = figure->GetAttackManager();
    // The first attack decides the weapon kind. It is set before SyncWithEntity, whose animations
    // are chosen by that kind.
    if (attacks.HasAttacks()) SetWeaponKind(static_cast<std::uint8_t>(attacks.GetAttacks().front().GetWeaponType()));
    // A figure without a body mesh skipped the block above and still needs its place.
    if (!bodyMesh) SnapToEntity();
    if (sync) SyncWithEntity();
}

CVisFigure::~CVisFigure() = default;

void CVisFigure::SetAttachedFigureTable(const CGdAttachedFigureTable* table) { g_AttachedFigures = table; }

// Only the number is compared, not the kind of the unit, so a number listed here applies to every
// kind.
std::uint32_t CVisFigure::BodyPass(std::uint32_t unitId) {
    return unitId == 697 || unitId == 698 || unitId == 77 ? kLargeBodyPass : kBodyPass;
}

CDrwResource* CVisFigure::FindMesh(const std::string& name) {
    CVisManager* manager = CVisManager::GetInstance();
    return manager ? manager->GetMesh(name + ".drs") : nullptr;
}

void CVisFigure::TakeAnchor() {
    if (const CVisAnimationSet* set = GetAttachmentTable()) {
        SetNotificationOffset(set->GetHealthBarOffset());
        SetHealthBarJoint(set->GetHealthBarBone());
    }
    if (GetFigure()->GetAspect(CGdAspect::TYPE_MERCHANT)) {
        CMatVector3 at = GetNotificationOffset();
        at.y += 0.5f;
        StartDialog(3, at);
    }
}

void CVisFigure::DressNode(CDrwNode& node) {
    node.SetRenderMask(kBodyPass);
    node.SetDynamicData(GetPlayerColor());
}

// Falls back in two stages: kind 55 without a configured bone uses the pelvis joint with offset
// (1, 1, 1), and whatever still lacks a joint or a skeleton hangs directly on the parent.
std::unique_ptr<CDrwNodeLink> CVisFigure::JointLink(CDrwNode& parent, const CSkSkeletonInstance* skeleton, int kind) {
    const CVisAnimationSet* set = GetAttachmentTable();
    std::string joint = set ? set->GetPartBone(kind) : std::string();
    CMatVector3 offset = set ? set->GetPartOffset(kind) : CMatVector3();
    if (kind == 55 && joint.empty()) {
        joint = kPelvisJoint;
        offset = CMatVector3(1.0f, 1.0f, 1.0f);
    }
    if (joint.empty() || !skeleton) return FigureDefaultLink(parent);
    return std::make_unique<CDrwNodeBoneLink>(&parent, skeleton, joint, offset);
}

CDrwNode* CVisFigure::MakeCarriedBody(CDrwResource& mesh, CDrwNode& parent) {
    CVisAnimationSystem& animation = GetAnimationSystem();
    CDrwNode* node = nullptr;
    if (mesh.GetSkeleton()) {
        // Fills the animation system's second instance, so the mesh has a pose of its own while
        // its link follows a joint of the first.
        animation.CreateSecondSkeletonInstance(mesh.GetSkeleton());
        node = new CDrwAnimatedMeshFileNodeBase(mesh, animation.GetSecondSkeletonInstance(), GetScene(),
                                                JointLink(parent, animation.GetSkeletonInstance(), 55));
    } else {
        node = new CDrwMeshFileNode(mesh, GetScene(), FigureDefaultLink(*this));
    }
    DressNode(*node);
    return node;
}

void CVisFigure::MakeParts(const CResModelList& models, CDrwNode* attachedBody) {
    for (const CResModelEntry& entry : models.GetEntries()) {
        // Kind 16 is dropped before the effect test, so neither a mesh nor an effect of that kind
        // is made.
        if (entry.kind == 16) continue;
        if (FigureIsEffect(entry.name)) {
            // Kinds 52 and 53 are effects for a hit and for the death of a flying figure. The base
            // class starts them on those events, so they must not run permanently.
            if (entry.kind != 52 && entry.kind != 53) MakeNodeEffect(entry.name);
            continue;
        }
        // The constructor has already made the body of kind 5, and kind 24 is the destroyed model
        // that OnDie brings in.
        if (entry.kind == 5 || entry.kind == 24) continue;
        MakePart(entry, attachedBody);
    }
}

void CVisFigure::MakePart(const CResModelEntry& entry, CDrwNode* attachedBody) {
    CDrwResource* mesh = FindMesh(entry.name);
    if (!mesh) return;
    CVisAnimationSystem& animation = GetAnimationSystem();
    // The figure's own parts follow skeleton 1 and the figure; a carried figure's parts its body and skeleton 2.
    CDrwNode& owner = attachedBody ? *attachedBody : static_cast<CDrwNode&>(*this);
    CSkSkeletonInstance* ownSkeleton = attachedBody ? animation.GetSecondSkeletonInstance() : animation.GetSkeletonInstance();
    CDrwNode* node = nullptr;
    if (entry.kind == 6 || entry.kind == 12) {
        // These parts are skinned on the owner's skeleton and cannot be posed without it, so the
        // part is left out.
        if (!ownSkeleton) return;
        node = new CDrwAnimatedMeshFileNodeBase(*mesh, ownSkeleton, GetScene(), FigureDefaultLink(owner));
    } else if (entry.kind == 55) {
        if (!mesh->GetSkeleton()) return;
        animation.CreateSecondSkeletonInstance(mesh->GetSkeleton());
        node = new CDrwAnimatedMeshFileNodeBase(*mesh, animation.GetSecondSkeletonInstance(), GetScene(),
                                                JointLink(owner, animation.GetSkeletonInstance(), 55));
    } else {
        // Other parts hang on a joint. One whose mesh has a skeleton gets the node class that
        // takes no shared instance, so it does not follow the figure's pose.
        std::unique_ptr<CDrwNodeLink> link = JointLink(owner, ownSkeleton, entry.kind);
        if (mesh->GetSkeleton())
            node = new CDrwAnimatedMeshFileNode(*mesh, GetScene(), std::move(link));
        else
            node = new CDrwMeshFileNode(*mesh, GetScene(), std::move(link));
    }
    DressNode(*node);
    // Listed as weapons so that HideWeaponNodes and ShowWeaponNodes reach them.
    if (entry.kind == 7 || entry.kind == 8 || entry.kind == 10) AddWeaponNode(node);
}

void CVisFigure::OnNotify(CGdFigure*, std::uint32_t, std::uint32_t flag) {
    if (!flag) return;
    MakeNodeEffect(kSpawnEffect);
}

void CVisFigure::OnDie(CGdFigure* figure, std::uint32_t kind) {
    CVisFigureBase::OnDie(figure, kind);
    if (!GetFigure()) return;
    const std::uint32_t unit = GetFigure()->GetUnitID().GetNumber();
    // The same number can stand for different units, so the RTS table is asked first: 190 counts
    // only if it exists there, the other three only if they do not.
    const bool mage = CResMain::GetInstance().UnitRTSExists(unit) ? unit == 190
                                                                  : unit == 1656 || unit == 1659 || unit == 1722;
    const auto plainEffect = [this](const char* name) {
        CVisFxNodeBase::Create(name, GetScene(), *this, nullptr, nullptr, nullptr, nullptr,
                               new CVisFxNodeMasterHelper(), CMatVector3(), true);
    };
    if (mage) plainEffect(kMageDeathEffect);

    const std::string destroyed = m_Unit ? m_Unit->GetModelList().GetModelName(24) : std::string();
    // Without a destroyed model the old body stays and goes on playing its death animation.
    if (destroyed.empty()) return;
    CDrwResource* mesh = FindMesh(destroyed);
    if (!mesh) return;
    if (CDrwNode* old = GetBody()) {
        // The old body is detached before it is deleted, and m_AttachedBody is cleared with it so
        // that GetAttachedBody does not return a dead node.
        old->SetLink(nullptr);
        if (old == m_AttachedBody) m_AttachedBody = nullptr;
        delete old;
    }
    CDrwNode* body = new CDrwMeshFileNode(*mesh, GetScene(), FigureDefaultLink(*this));
    body->SetDynamicData(GetPlayerColor());
    SetBody(body);
    UpdateWorldTransform();
    plainEffect(kDestroyedEffect);
}

void CVisFigure::DressAvatarMount() {
    const CVisManager* manager = CVisManager::GetInstance();
    const CVisMain* root = manager ? manager->GetRoot() : nullptr;
    const CGdPlayer* local = root ? root->GetLocalPlayer() : nullptr;
    const IGdRPGData* rpg = local ? local->GetRPGData() : nullptr;
    // Every missing link from the manager to the player's data ends up here as null, so one test
    // covers them all.
    if (!rpg) return;
    const CResItemSlot mount = rpg->GetInventoryItem(RPG_CONTAINER_AVATAR_EQUIPMENT, 7);
    if (mount.IsEmpty() || mount.GetType() != CResItemSlot::TYPE_EQUIPMENT) return;
    const CResMain& db = CResMain::GetInstance();
    CDrwResource* mesh = FindMesh(db.ItemEquipmentGet(mount.GetItem()).GetModelList().GetModelName(5));
    if (!mesh) return;
    CDrwNode* body = MakeCarriedBody(*mesh, *this);
    SetBody(body);

    // The head parts of the human avatar: skinned ones under the mount on its skeleton, plain ones under
    // the figure; the body stays the mount, so colour and death model keep reaching it.
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    if (!ids || !ids->GetEntityByTag(kHumanAvatarTag)) return;
    const CResModelList& head = db.HeadGet(rpg->GetCharacterHead(0)).GetModelList();
    for (std::uint8_t kind : {std::uint8_t(11), std::uint8_t(12)}) {
        const std::string name = head.GetModelName(kind);
        CDrwResource* part = name.empty() ? nullptr : FindMesh(name);
        if (!part) continue;
        // Null when no second skeleton has been made; a skinned head part is then built as a plain
        // mesh under the figure.
        CSkSkeletonInstance* skeleton = GetSecondSkeleton();
        CDrwNode* node = part->GetSkeleton() && skeleton
                             ? static_cast<CDrwNode*>(new CDrwAnimatedMeshFileNodeBase(*part, skeleton, GetScene(),
                                                                                       FigureDefaultLink(*body)))
                             : new CDrwMeshFileNode(*part, GetScene(), FigureDefaultLink(*this));
        DressNode(*node);
        DressNode(*body);
    }
}

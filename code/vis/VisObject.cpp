/*
 * Builds and runs the visual of one map object. The constructor picks a main model from the
 * record's model list, hangs extras on it, then places the node and adds dialog icon and loot
 * effect, in that order because the later steps measure or colour the models. Afterwards the
 * object's listener calls drive it: moves copy the transform and shift the tree entry, and
 * destruction deletes the node. Update advances the animation and switches the night effect at
 * most once per clock frame.
 */
#include "VisObject.h"

#include <algorithm>
#include <cmath>

#include "DrwAnimatedMeshFileNode.h"
#include "DrwMeshNode.h"
#include "DrwResource.h"
#include "GdAspect.h"
#include "GdAspectDialog.h"
#include "GdObject.h"
#include "GeoMesh.h"
#include "IDrwScene.h"
#include "PlnNode.h"
#include "ResMain.h"
#include "ResObject.h"
#include "SceDAQ.h"
#include "SkAnimation.h"
#include "SkSkeletonInstance.h"
#include "TrnDecalNodeStatic.h"
#include "TrnFogOfWar.h"
#include "TrnMain.h"
#include "VisFxNode.h"
#include "VisManager.h"
#include "VisTerrain.h"
#include "VisTime.h"

namespace {

constexpr std::uint32_t kObjectNodeList = 0;  // the draw nodes' list of the spatial tree
constexpr std::uint8_t kSightStamp = 128;

// The length test comes first because size() - 4 would wrap for a shorter name. The match is
// case-sensitive.
bool VisObjectIsEffect(const std::string& name) {
    static const std::string xml = ".xml";
    return name.size() >= xml.size() && name.compare(name.size() - xml.size(), xml.size(), xml) == 0;
}

std::unique_ptr<CDrwNodeLink> VisObjectLink(CDrwNode& parent) {
    return std::make_unique<CDrwNodeLinkDefault>(&parent, CMatVector3());
}

// A null node gives null as well, so callers can pass m_Model unchecked.
CSkSkeletonInstance* VisObjectSkeleton(const CDrwNode* node) {
    const auto* animated = dynamic_cast<const CDrwAnimatedMeshFileNodeBase*>(node);
    return animated ? animated->GetSkeletonInstance() : nullptr;
}

// x × y × z of a node's drawn box (0 without one).
float VisObjectBoxVolume(CDrwNode& node) {
    // UpdateWorldTransform returns the volumes, so the box is read only after it was brought up to
    // date.
    const CDrwVolumes& volumes = node.UpdateWorldTransform();
    if (!volumes.IsSet(CDrwVolumes::Draw)) return 0.0f;
    const CGeoAABox& box = volumes.GetBBox(CDrwVolumes::Draw);
    const CMatVector3 d = box.max - box.min;
    return d.x * d.y * d.z;
}

}  // namespace

CVisObject::CVisObject(IDrwScene* scene, CGdObject* object, CVisTerrain* terrain, CPlnWind* treeWind,
                       bool editor)
    : CVisNotificationNode(scene, object), m_Object(object), m_Terrain(terrain), m_TreeWind(treeWind),
      m_Editor(editor) {
    // Zero point of the animation phase in Update.
    m_CreationTime = CVisTime::SecondsOrZero();
    RegisterListeners();

    const CResObject& record = CResMain::GetInstance().ObjectGet(object->GetObjectType());
    m_Models = record.GetModelList();
    m_VisualKind = static_cast<std::uint8_t>(record.GetByte1());
    m_RecordFlags = record.GetFlags();

    // This branch skips AddExtraEntries, so a tree gets no decals, extra effects or night effect.
    if (const std::string tree = m_Models.GetModelName(13); !tree.empty()) {
        // The tree takes the place of every other main model.
        m_Model = new CPlnNode(tree + ".spt", 1, treeWind, scene, VisObjectLink(*this));
        m_Model->SetRenderMask(kLargePass);
    } else {
        // The editor prefers an entry of kind 41 and falls back to kind 1, which is the only
        // choice outside the editor.
        const CResModelEntry* main = m_Editor ? m_Models.FindEntry(41, false) : nullptr;
        if (!main) main = m_Models.FindEntry(1, false);
        if (main && VisObjectIsEffect(main->name)) {
            // m_Model is still null here, so the effect becomes the model.
            AttachEffect(main->name);
        } else if (main) {
            if (CDrwNode* model = MakeMesh(*main, *this)) {
                m_Model = model;
                // Needs both the flag and a volume above 8: a 2 × 2 × 2 box gives exactly 8 and
                // stays normal, 2 × 2 × 2.5 gives 10 and is large.
                m_Large = (m_RecordFlags & kFlagLarge) && VisObjectBoxVolume(*model) > 8.0f;
                // m_Model is set by now, so this effect stays beside the mesh instead of becoming
                // the model.
                if (const CResModelEntry* effect = m_Models.FindEntryByExtension(1, ".xml")) AttachEffect(effect->name);
                if (m_Large) m_Model->SetRenderMask(kLargePass);
            }
        }
        AddExtraEntries();
    }
    // Must follow the models, whose boxes it uses, and precede RefreshDialog, which measures the
    // placed node for the icon's height.
    Place();
    RefreshDialog();
    ShowLoot();
    SetFlags(GetFlags() | FlagTrueVisibility);
    if (m_Model) SetLocatorOffset(m_Model->GetLocatorOffset());
}

CVisObject::~CVisObject() {
    UnregisterListeners();
    m_TreeEntry.Undo();
    // The models (children, deleted by the draw-node base after the animations) never read their animation
    // tree while they go.
}

CDrwResource* CVisObject::FindMesh(const std::string& name) {
    CVisManager* manager = CVisManager::GetInstance();
    return manager ? manager->GetMesh(name + ".drs") : nullptr;
}

// The object holds a single animation, so a second animated mesh takes it over from the first
// through PlayAnimation.
CDrwNode* CVisObject::MakeMesh(const CResModelEntry& entry, CDrwNode& parent) {
    CDrwResource* mesh = FindMesh(entry.name);
    if (!mesh) return nullptr;
    if (!mesh->GetSkeleton() || entry.secondName.empty())
        return new CDrwMeshFileNode(*mesh, GetScene(), VisObjectLink(parent));
    auto* model = new CDrwAnimatedMeshFileNode(*mesh, GetScene(), VisObjectLink(*this));
    PlayAnimation(*model, entry.secondName);
    return model;
}

void CVisObject::PlayAnimation(CDrwNode& model, const std::string& name) {
    // The animation is replaced: the model that played it goes back to its bind pose.
    if (m_Animation) {
        if (CSkSkeletonInstance* previous = VisObjectSkeleton(m_Model)) previous->SetAnimationTree(nullptr);
    }
    // The tree points at the animation, so it is destroyed first; the skeleton above let go of the
    // tree before that.
    m_AnimationTree.reset();
    m_Animation.reset();
    try {
        m_Animation = std::make_unique<CSkAnimation>(name + ".ska");
    } catch (const std::exception&) {
        // A file that fails to load leaves an empty animation, so the tree below still has a valid
        // one to point at.
        m_Animation = std::make_unique<CSkAnimation>();
    }
    m_AnimationTree = std::make_unique<CSkAnimNode>();
    m_AnimationTree->kind = CSkAnimNode::Sample;
    m_AnimationTree->animationA = m_Animation.get();
    // Uses the model passed in, since the caller assigns m_Model only after this returns.
    if (CSkSkeletonInstance* skeleton = VisObjectSkeleton(&model)) skeleton->SetAnimationTree(m_AnimationTree.get());
    m_Animated = 1;
    m_Looping = m_Animation->GetAddressMode() == CSkAnimation::Loop ? 1 : 0;
}

// Works in list order, and that order matters: with no main model, an effect entry becomes
// m_Model, and mesh entries after it hang under it, while mesh entries before it are skipped.
void CVisObject::AddExtraEntries() {
    for (const CResModelEntry& entry : m_Models.GetEntries()) {
        if (entry.flags & 1) continue;
        switch (entry.kind) {
            case 2: AddGroundDecal(entry); continue;
            // Only noted here; Update creates the effect when night comes.
            case 42: m_NightEffectWanted = 1; continue;
            // Main models (and the tree) are no extras.
            case 1: case 13: case 41: case 43: continue;
            default: break;
        }
        if (VisObjectIsEffect(entry.name)) {
            AttachEffect(entry.name);
            continue;
        }
        if (!m_Model) continue;
        CDrwNode* extra = MakeMesh(entry, *m_Model);
        if (!extra) continue;
        if (VisObjectSkeleton(extra)) {
            // An animated extra becomes the model.
            SetRenderMask(kLargePass);
            // The previous model remains a child of this node, but later static extras hang under
            // the new one.
            m_Model = extra;
        } else if (m_Large) {
            extra->SetRenderMask(kLargePass);
        }
    }
}

void CVisObject::AddGroundDecal(const CResModelEntry& entry) {
    CDrwResource* mesh = FindMesh(entry.name);
    if (!mesh || !m_Terrain) return;
    m_GroundDecal = new CTrnDecalNodeStatic(&m_Terrain->GetMain(), *mesh, GetScene(), VisObjectLink(*this));
    // Outside the editor the decal cannot be picked.
    if (!m_Editor) m_GroundDecal->SetFlags(m_GroundDecal->GetFlags() & ~FlagPickable);
}

// Source and skeleton are passed only while m_Animated is set. Once a one-shot animation has
// ended, a new effect gets null for them.
CVisFxNodeBase* CVisObject::AttachEffect(const std::string& name) {
    CDrwNode* source = m_Animated ? m_Model : nullptr;
    CSkSkeletonInstance* skeleton = m_Animated ? VisObjectSkeleton(m_Model) : nullptr;
    CVisFxNodeBase* effect = CVisFxNodeBase::Create(name, GetScene(), *this, source, source, skeleton, skeleton,
                                                    new CVisFxNodeMasterHelper(), CMatVector3(), true);
    if (!m_Model) m_Model = effect;
    return effect;
}

// A node with neither model nor decal gets no transform, sight stamp or tree entry here.
void CVisObject::Place() {
    if (!m_Model && !m_GroundDecal) return;
    const CMatMatrix43 transform = m_Object->GetTransform();
    // Set before StampSight, because BoxHeight measures the box under this transform.
    SetTransform(transform);
    // OnObjectDestroyed repeats this condition to take the stamp out again; the two must stay the
    // same.
    if ((m_RecordFlags & kFlagBlocksSight) && m_Object->GetAspect(CGdAspect::TYPE_COLLISION) &&
        m_Object->GetCollisionShape())
        StampSight(BoxHeight());
    if (IDrwScene* scene = GetScene())
        scene->GetDAQ().AddElement(m_TreeEntry, this, kObjectNodeList, GetTreeBox());
}

void CVisObject::StampSight(float height) {
    CTrnFogOfWar* fog = m_Terrain ? &m_Terrain->GetMain().GetFogOfWar() : nullptr;
    if (fog) fog->StampOccluder(*m_Object->GetCollisionShape(), m_Object->GetTransform(), height, kSightStamp);
}

float CVisObject::BoxHeight() {
    const CDrwVolumes& volumes = UpdateWorldTransform();
    if (!volumes.IsSet(CDrwVolumes::Draw)) return 0.0f;
    const CGeoAABox& box = volumes.GetBBox(CDrwVolumes::Draw);
    return box.max.y - box.min.y;
}

void CVisObject::ShowLoot() {
    if (!m_Object->GetAspect(CGdAspect::TYPE_LOOT)) return;
    // Created directly, not through AttachEffect, so the glitter does not become the model of a
    // node without one.
    m_LootEffect = CVisFxNodeBase::Create(kLootEffect, GetScene(), *this, nullptr, nullptr, nullptr, nullptr,
                                          new CVisFxNodeMasterHelper(), CMatVector3(), true);
    if (!m_Model) return;
    CVisManager* manager = CVisManager::GetInstance();
    // The records are only read when drawn.
    auto* colour = manager ? const_cast<CMtlDiffuseSpecularMaskedColorRuntimeData*>(manager->GetTeamObjectColorData(0))
                           : nullptr;
    m_Model->SetDynamicData(colour);
    // Replaces the large-model pass the constructor may have set. The loop reaches only direct
    // children of the model; the glitter hangs on this node and keeps its own look.
    m_Model->SetRenderMask(kLootPass);
    for (CDrwNode* child : m_Model->GetChildren()) {
        child->SetDynamicData(colour);
        child->SetRenderMask(kLootPass);
    }
}

void CVisObject::RefreshDialog() {
    const auto* dialog = dynamic_cast<const CGdAspectDialog*>(m_Object->GetAspect(CGdAspect::TYPE_DIALOG));
    if (!dialog) return;
    if (dialog->GetEnabled()) {
        // The old icon goes before the height is taken: it is a child, and the draw box encloses
        // the subtree, so it could push the new icon higher. A box 2 high puts the icon at 2.5.
        RemoveDialog();
        const float height = BoxHeight();
        StartDialog(static_cast<int>(dialog->GetType()), CMatVector3(0.0f, height + 0.5f, 0.0f));
    } else if (GetOverlays() && GetOverlays()->dialog) {
        EndDialog();
    }
}

void CVisObject::DeleteChildEffect(CDrwNode*& effect) {
    // When the effect is also the model, m_Model is cleared first, or it would point at the node
    // DeleteChild frees.
    if (effect && effect == m_Model &&
        std::find(GetChildren().begin(), GetChildren().end(), effect) != GetChildren().end())
        m_Model = nullptr;
    DeleteChild(effect);
}

// Fog and fade run on each call; the rest is skipped without a clock or when this frame was
// already handled.
bool CVisObject::Update(CDspView& view) {
    CVisNotificationNode::Update(view);
    CVisTime* clock = CVisTime::GetInstance();
    if (!clock || GetLastUpdateFrame() == clock->GetFrameCount()) return true;

    if (m_Animated && m_Animation && m_AnimationTree) {
        const float length = m_Animation->GetDuration();
        // Time since creation in animation lengths: 5 seconds into a 2-second animation gives t =
        // 2.5 and phase 0.5. A length of 0 gives phase 0 instead of a division by zero.
        double t = length > 0.0f ? (clock->GetSeconds() - m_CreationTime) / length : 0.0;
        // Ends a one-shot animation: later frames skip this block and GetSkeleton returns null.
        if (!m_Looping && t > 1.0) m_Animated = 0;
        m_AnimationTree->parameter = static_cast<float>(t - std::floor(t));
        if (m_Model) m_Model->Update(view);
    }

    if (m_NightEffectWanted) {
        const bool night = IsNight(clock->GetTime());
        if (m_NightEffect && !night) {
            DeleteChildEffect(m_NightEffect);
        } else if (!m_NightEffect && night) {
            // Without an .xml entry of kind 42 the wish is dropped below, so the list is not
            // searched again every frame.
            if (const CResModelEntry* entry = m_Models.FindEntryByExtension(42, ".xml"))
                m_NightEffect = CVisFxNodeBase::Create(entry->name, GetScene(), *this, nullptr, nullptr, nullptr,
                                                       nullptr, new CVisFxNodeMasterHelper(), CMatVector3(), true);
            else
                m_NightEffectWanted = 0;
        }
    }
    SetLastUpdateFrame(clock->GetFrameCount());
    return true;
}

// For example 0.25 is hour 6 and 0.9 is hour 21.6, both night; 0.5 is noon and is not.
bool CVisObject::IsNight(float timeOfDay) {
    const float hour = timeOfDay * 24.0f;
    return hour <= 7.0f || hour >= 20.0f;
}

float CVisObject::GetAnimationPhase() const { return m_AnimationTree ? m_AnimationTree->parameter : 0.0f; }

CSkSkeletonInstance* CVisObject::GetSkeleton() const { return m_Animated ? VisObjectSkeleton(m_Model) : nullptr; }

void CVisObject::RegisterListeners() {
    // A repeated call while already listening does nothing.
    if (m_Listening || !m_Object) return;
    m_Listening.Listen(*m_Object, static_cast<CGdObjectListener*>(this), "CVisObject::CVisObject");
}

void CVisObject::UnregisterListeners() {
    m_Listening.Undo();
}

void CVisObject::SetDonut(int kind) {
    UpdateWorldTransform();
    CVisNotificationNode::SetDonut(kind);
}

void CVisObject::OnDialogChanged(CGdEntityPositioned*) { RefreshDialog(); }

void CVisObject::OnLootRemoved(CGdEntityPositioned*) { DeleteChildEffect(m_LootEffect); }

// m_TreeEntry is empty when Place returned early or had no scene; then there is no element to
// move. A scale change passes false and updates the transform alone.
void CVisObject::FollowObject(bool moveInTree) {
    SetTransform(m_Object->GetTransform());
    if (!moveInTree || (!m_Model && !m_GroundDecal)) return;
    if (IDrwScene* scene = GetScene(); scene && m_TreeEntry)
        scene->GetDAQ().MoveElement(this, kObjectNodeList, GetTreeBox());
}

void CVisObject::OnVisPositionChanged(CGdEntityPositioned*, const CMatVector3&) { FollowObject(true); }

void CVisObject::OnRotationChanged(CGdEntityPositioned*, const CMatEulerAngles&) { FollowObject(true); }

void CVisObject::OnScaleChanged(CGdObject*) { FollowObject(false); }

// The stamp is taken out first, while the object's shape and transform can still be read; the node
// then leaves the manager's map before it is deleted.
void CVisObject::OnObjectDestroyed(CGdObject*) {
    // Only an object that stamped its shape takes it out again: others would mark cells they never held.
    if ((m_RecordFlags & kFlagBlocksSight) && m_Object->GetAspect(CGdAspect::TYPE_COLLISION) &&
        m_Object->GetCollisionShape())
        StampSight(0.0f);
    UnregisterListeners();
    CVisManager::EraseEntityNode(*m_Object, this);
    // The node must have been made with new, and no member may be touched after this.
    delete this;
}

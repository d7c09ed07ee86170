/*
 * Builds the model of a lever or gate from its resource record and keeps it in step with the map
 * object through listener callbacks. A switch event only stores the new state and the start time;
 * Update then derives the animation phase from the clock each frame. The same switch state decides
 * the resting pose and, for a gate, the height stamped into the fog of war, so it has to be
 * current before either is worked out. The object's destruction ends the node's life too.
 */
#include "VisLever.h"

#include <algorithm>

#include "BaseAssert.h"
#include "DrwAnimatedMeshFileNode.h"
#include "DrwMeshNode.h"
#include "DrwResource.h"
#include "GdAspect.h"
#include "GdAspectLever.h"
#include "GdAspectTagString.h"
#include "GdObject.h"
#include "GeoMesh.h"
#include "IDrwScene.h"
#include "ResMain.h"
#include "ResObject.h"
#include "SceDAQ.h"
#include "SkAnimation.h"
#include "SkSkeletonInstance.h"
#include "TrnFogOfWar.h"
#include "TrnMain.h"
#include "VisManager.h"
#include "VisSound.h"
#include "VisTerrain.h"
#include "VisTime.h"

namespace {

constexpr std::uint32_t kLeverNodeList = 0;  // the draw nodes' list of the spatial tree

// The zero vector puts the new node at its parent's origin, so it moves with the parent and has no
// offset of its own.
std::unique_ptr<CDrwNodeLink> VisLeverLink(CDrwNode& parent) {
    return std::make_unique<CDrwNodeLinkDefault>(&parent, CMatVector3());
}

// A plain mesh node fails the cast and gives null, so callers can pass whatever m_Model holds,
// null included.
CSkSkeletonInstance* VisLeverSkeleton(CDrwNode* node) {
    auto* animated = dynamic_cast<CDrwAnimatedMeshFileNodeBase*>(node);
    return animated ? animated->GetSkeletonInstance() : nullptr;
}

CDrwResource* VisLeverMesh(const std::string& name) {
    CVisManager* manager = CVisManager::GetInstance();
    return manager ? manager->GetMesh(name + ".drs") : nullptr;
}

double VisLeverNow() {
    CVisTime* clock = CVisTime::GetInstance();
    return clock ? static_cast<double>(clock->GetSeconds()) : 0.0;
}

}  // namespace

CVisLever::CVisLever(IDrwScene* scene, CGdObject* object, std::int32_t switchState, bool blocking)
    : CVisNotificationNode(scene, object),
      m_Object(object),
      m_SwitchState(switchState),
      m_Blocking(blocking ? 1 : 0) {
    m_SwitchTime = VisLeverNow();
    RegisterListeners();

    const CResObject& record = CResMain::GetInstance().ObjectGet(object->GetObjectType());
    const CResModelList& models = record.GetModelList();
    m_VisualKind = static_cast<std::uint8_t>(record.GetByte1());
    if (const CResModelEntry* sound = models.FindEntry(54, false)) m_SoundName = sound->name;

    // Only a gate gets a fog pointer. For an ordinary lever it stays null, which switches off each
    // stamping step below.
    CTrnFogOfWar* fog = m_Blocking ? FogOfWar() : nullptr;
    if (const CResModelEntry* main = models.FindEntry(1, false)) {
        if (CDrwResource* mesh = VisLeverMesh(main->name)) {
            m_ModelMesh = mesh;
            // An animated node needs both a skeleton in the mesh and an animation name in the
            // entry. With either missing, the model becomes a static mesh, m_Animated stays 0 and
            // Update leaves the pose alone.
            if (mesh->GetSkeleton() && !main->secondName.empty()) {
                auto* model = new CDrwAnimatedMeshFileNode(*mesh, scene, VisLeverLink(*this));
                m_Model = model;
                const std::string file = main->secondName + ".ska";
                CVisManager* manager = CVisManager::GetInstance();
                CSkAnimation* animation = manager ? manager->GetAnimation(file) : nullptr;
                if (!animation) {
                    AssertFailedMsg("VisLever", 71, "CVisLever::CVisLever",
                                    "CVisLever::CVisLever() animation %s not found.", file.c_str());
                } else {
                    m_AnimationTree = std::make_unique<CSkAnimNode>();
                    m_AnimationTree->kind = CSkAnimNode::Sample;
                    m_AnimationTree->animationA = animation;
                    m_AnimationLength = animation->GetDuration();
                    if (CSkSkeletonInstance* skeleton = model->GetSkeletonInstance())
                        skeleton->SetAnimationTree(m_AnimationTree.get());
                    // This pose rests on the switchState argument. It is set again at the end of
                    // the constructor, once the lever aspect has supplied its own state.
                    SetRestPhase();
                    m_Animated = 1;
                }
            } else {
                m_Model = new CDrwMeshFileNode(*mesh, scene, VisLeverLink(*this));
            }
            const CDrwVolumes& volumes = m_Model->UpdateWorldTransform();
            if (volumes.IsSet(CDrwVolumes::Draw)) {
                const CGeoAABox& box = volumes.GetBBox(CDrwVolumes::Draw);
                const CMatVector3 d = box.max - box.min;
                // The measure is the volume of the drawn box: 2 x 2 x 2 gives 8 and is not large,
                // 2 x 2 x 3 gives 12 and is. The extra entries added later take over the result.
                m_Large = d.x * d.y * d.z > 8.0f;
            }
            if (m_Large) m_Model->SetRenderMask(kLargePass);
        }
    }

    if (m_Model) {
        // Placed first so that the stamped heights are those of the scaled lever.
        SetTransform(object->GetTransform());
        AddExtraEntries(models, fog);
        if (IDrwScene* own = GetScene())
            own->GetDAQ().AddElement(m_TreeEntry, this, kLeverNodeList, GetTreeBox());
        // This stamps the object's own collision shape, while AddExtraEntries stamps those of the
        // extra meshes. The height comes from the switchState argument, as the aspect is read only
        // afterwards.
        if (fog && object->GetCollisionShape())
            fog->StampOccluder(*object->GetCollisionShape(), object->GetTransform(), SightHeight(),
                               kSightStamp);
    }

    if (const auto* lever = dynamic_cast<const CGdAspectLever*>(object->GetAspect(CGdAspect::TYPE_LEVER))) {
        m_SwitchState = lever->GetSwitchState();
        // Known whether or not the lever is enabled now: a tablet enabled later stays unhighlighted too.
        const auto* tag = dynamic_cast<const CGdAspectTagString*>(object->GetAspect(CGdAspect::TYPE_NPC_TAG));
        if (!m_Blocking && tag && tag->GetNPCTag().find(kTabletTag) != std::string::npos) m_Tablet = 1;
        if (lever->GetEnabled() && !m_Blocking && !m_Tablet) Highlight();
        SetRestPhase();
    }
    SetFlags(GetFlags() | FlagTrueVisibility);
}

// The skeleton holds a bare pointer to the animation tree owned here, so it is cleared before the
// tree is freed. The registrations go first, so that no callback or tree query meets a
// half-destroyed node.
CVisLever::~CVisLever() {
    UnregisterListeners();
    m_TreeEntry.Undo();
    if (CSkSkeletonInstance* skeleton = VisLeverSkeleton(m_Model)) skeleton->SetAnimationTree(nullptr);
    m_AnimationTree.reset();
}

// Adds the remaining meshes of the record below m_Model, which must exist by now. Being its
// children, they are reached by ColourModel as well. Kind 1 is skipped because the constructor has
// already built it.
void CVisLever::AddExtraEntries(const CResModelList& models, CTrnFogOfWar* fog) {
    // Measured once before the loop, so that the extra meshes all stamp the same height, whatever
    // they add to the box.
    const float height = fog ? SightHeight() : 0.0f;
    for (const CResModelEntry& entry : models.GetEntries()) {
        if ((entry.flags & 1) || entry.kind == 1 || entry.kind == 2) continue;
        CDrwResource* mesh = VisLeverMesh(entry.name);
        if (!mesh) continue;
        auto* extra = new CDrwMeshFileNode(*mesh, GetScene(), VisLeverLink(*m_Model));
        if (m_Large) extra->SetRenderMask(kLargePass);
        if (fog) StampMesh(*mesh, height);
    }
}

CTrnFogOfWar* CVisLever::FogOfWar() {
    CVisManager* manager = CVisManager::GetInstance();
    CVisTerrain* terrain = manager && manager->GetRoot() ? manager->GetTerrain() : nullptr;
    return terrain ? &terrain->GetMain().GetFogOfWar() : nullptr;
}

void CVisLever::StampMesh(const CDrwResource& mesh, float height) {
    // A negative index means that the mesh has no collision shape; nothing is stamped then.
    const CGeoMesh* shape =
        mesh.GetCollisionShape() >= 0 ? mesh.GetGeometryMesh(mesh.GetCollisionShape()) : nullptr;
    CTrnFogOfWar* fog = shape ? FogOfWar() : nullptr;
    if (fog) fog->StampOccluder(*shape, m_Object->GetTransform(), height, kSightStamp);
}

float CVisLever::SightHeight() {
    return m_SwitchState != 0 ? BoxHeight() : 0.0f;
}

// The height is taken from the updated draw box: a box from y = 2 to y = 5 gives 3. Without a draw
// volume the result is 0, so a gate hides nothing and a dialog sits just above the origin.
float CVisLever::BoxHeight() {
    const CDrwVolumes& volumes = UpdateWorldTransform();
    if (!volumes.IsSet(CDrwVolumes::Draw)) return 0.0f;
    const CGeoAABox& box = volumes.GetBBox(CDrwVolumes::Draw);
    return box.max.y - box.min.y;
}

void CVisLever::SetPhase(float phase) {
    if (m_AnimationTree) m_AnimationTree->parameter = phase;
}

void CVisLever::SetRestPhase() {
    SetPhase(m_SwitchState == 0 ? 1.0f : 0.0f);
}

float CVisLever::GetPhase() const {
    return m_AnimationTree ? m_AnimationTree->parameter : 0.0f;
}

// Reaches the model and its direct children, not deeper levels. A null colour takes the record
// away again, as OnLeverDisabled does.
void CVisLever::ColourModel(CDspMaterialDynamicData* colour, std::uint32_t pass) {
    if (!m_Model) return;
    m_Model->SetDynamicData(colour);
    m_Model->SetRenderMask(pass);
    for (CDrwNode* child : m_Model->GetChildren()) {
        child->SetDynamicData(colour);
        child->SetRenderMask(pass);
    }
}

void CVisLever::Highlight() {
    if (m_Blocking || m_Tablet) return;
    // Removing the old dialog first lets Highlight run repeatedly, as when an enable event follows
    // the constructor's own call.
    RemoveDialog();
    const float height = BoxHeight();
    StartDialog(0, CMatVector3(0.0f, height + 0.5f, 0.0f));
    CVisManager* manager = CVisManager::GetInstance();
    // The colour records are only read when drawn.
    auto* colour =
        manager ? const_cast<CMtlDiffuseSpecularMaskedColorRuntimeData*>(manager->GetTeamObjectColorData(0))
                : nullptr;
    ColourModel(colour, kHighlightPass);
}

void CVisLever::OnLeverEnabled(CGdObject*) {
    Highlight();
}

void CVisLever::OnLeverDisabled(CGdObject*) {
    RemoveDialog();
    ColourModel(nullptr, 1);
}

// The sound plays for each event, but the animation starts only if the aspect reports a state
// other than the stored one. The state is stored before stamping because SightHeight reads it: a
// gate going from 1 to 0 is stamped with height 0.
void CVisLever::OnLeverSwitched(CGdObject*) {
    if (!m_SoundName.empty())
        IVisSound::Get().AddSoundSphere(*this, m_SoundName, kSoundCode, kSoundMaxDistance, kSoundMinDistance,
                                        kSoundLoops);
    if (const auto* lever = dynamic_cast<const CGdAspectLever*>(m_Object->GetAspect(CGdAspect::TYPE_LEVER));
        lever && lever->GetSwitchState() != m_SwitchState) {
        m_SwitchState = lever->GetSwitchState();
        m_Animating = 1;
    }
    if (m_Blocking && m_ModelMesh) StampMesh(*m_ModelMesh, SightHeight());
    m_SwitchTime = VisLeverNow();
}

bool CVisLever::Update(CDspView& view) {
    CVisTime* clock = CVisTime::GetInstance();
    // A node can be updated for several views in one frame; the frame number keeps the animation
    // to one step.
    if (!clock || GetLastUpdateFrame() == clock->GetFrameCount()) return true;
    CVisNode::Update(view);
    if (!m_Animated || !m_Animating) return true;

    const double elapsed = static_cast<double>(clock->GetSeconds()) - m_SwitchTime;
    // With a length of 2 seconds, 0.5 seconds after the switch p is 0.25. State 0 uses it as it
    // is, while any other state plays backwards from the end at 0.75. A length of 0 gives 1 at
    // once and so jumps to the end pose.
    double p = m_AnimationLength > 0.0f ? elapsed / m_AnimationLength : 1.0;
    if (m_SwitchState != 0) p = 1.0 - p;
    SetPhase(static_cast<float>(std::clamp(p, 0.0, 1.0)));
    // The clamp has already set the final phase, 1 for state 0 and 0 otherwise, which is what
    // SetRestPhase would give. Stopping here therefore causes no jump.
    if (elapsed > m_AnimationLength) m_Animating = 0;

    SetLastUpdateFrame(clock->GetFrameCount());
    if (m_Model) m_Model->Update(view);
    return true;
}

void CVisLever::RegisterListeners() {
    // An existing registration is kept, so a second call does not listen twice.
    if (m_Listening || !m_Object) return;
    m_Listening.Listen(*m_Object, static_cast<CGdObjectListener*>(this), "CVisLever::CVisObject");
}

void CVisLever::UnregisterListeners() {
    m_Listening.Undo();
}

void CVisLever::FollowObject() {
    // The object's transform carries its scale.
    SetTransform(m_Object->GetTransform());
    // Before the constructor has added the node to the tree, or if there is no model, there is no
    // element to move.
    if (IDrwScene* scene = GetScene(); scene && m_TreeEntry)
        scene->GetDAQ().MoveElement(this, kLeverNodeList, GetTreeBox());
}

void CVisLever::OnVisPositionChanged(CGdEntityPositioned*, const CMatVector3&) {
    FollowObject();
}

void CVisLever::OnRotationChanged(CGdEntityPositioned*, const CMatEulerAngles&) {
    FollowObject();
}

void CVisLever::OnScaleChanged(CGdObject*) {
    FollowObject();
}

void CVisLever::OnObjectDestroyed(CGdObject*) {
    // Height 0 is what an open gate stamps, so a destroyed gate stops hiding what lies behind it.
    // This needs m_Object and the mesh, and so comes before the node is taken apart.
    if (m_Blocking && m_Model && m_ModelMesh) StampMesh(*m_ModelMesh, 0.0f);
    UnregisterListeners();
    // The map entry has to go before the node does, or lookups would find a dangling pointer. No
    // member may be touched after the delete.
    CVisManager::EraseEntityNode(*m_Object, this);
    delete this;
}

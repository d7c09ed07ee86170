/*
 * Ties a positioned sound to a draw node and steers one sound-effects channel through the id that
 * Play3d returned. On each update a started sound must still have its channel, which is moved to
 * the node's world position; range and fog then decide whether to start, stop or delete. Update
 * can delete the node, so the caller must drop its pointer when it returns false. The sphere
 * supplies the range test and enters its box in the scene's spatial tree.
 */
#include "VisSoundNode.h"

#include <cmath>
#include <memory>

#include "IDrwScene.h"
#include "SceDAQ.h"
#include "SonoChannel.h"
#include "SonoSfxManager.h"
#include "SonoSoundSystem.h"
#include "VisNode.h"

namespace {
std::unique_ptr<CDrwNodeLink> VisSoundNodeLink(CDrwNode* parent) {
    return parent ? std::make_unique<CDrwNodeLinkDefault>(parent, CMatVector3()) : nullptr;
}

// Fully visible without a fog source: the source itself answers visible while the fog of war is off.
bool VisSoundNodeHiddenByFog(const CMatVector3& position) {
    const IVisFogVisibility* fog = CVisNode::GetFogVisibility();
    // A visibility of 127 hides the node, 128 does not.
    return fog && fog->GetVisibility(position) < CVisSoundNode::kAudibleVisibility;
}
}  // namespace

CVisSoundNode::CVisSoundNode(IDrwScene* scene, CSonoSoundSystem* root, CDrwNode* parent, const std::string& file,
                             std::uint32_t volumeId, float maxDistance, float minDistance, std::int32_t loops)
    : CDrwNode(scene, VisSoundNodeLink(parent)),
      m_File(file),
      m_Root(root),
      m_MaxDistance(maxDistance),
      m_MinDistance(minDistance),
      m_Loops(loops),
      m_VolumeId(volumeId) {}

CVisSoundNode::~CVisSoundNode() {
    // Not virtual here: the derived part is gone already.
    if (m_Root) m_Root->GetSfxManager().Stop(m_Id, 1);
    m_Playing = false;
}

void CVisSoundNode::Start() {
    if (!m_Root) return;
    const CMatVector3& at = GetWorldTransform().t;
    m_Id = m_Root->GetSfxManager().Play3d(m_VolumeId, m_File, at.x, at.y, at.z, m_MaxDistance, m_MinDistance, m_Loops,
                                          m_Volume, 1.0f, IsLooping() ? kSonoPlayAlways : kSonoPlayOnce);
    // Set whatever Play3d returned: if no channel came of it, the next Update finds none and
    // deletes the node.
    m_Playing = true;
}

void CVisSoundNode::Stop() {
    if (m_Root) m_Root->GetSfxManager().Stop(m_Id, 1);
    m_Playing = false;
}

bool CVisSoundNode::Update(const CMatVector3& listener) {
    const CMatVector3 at = GetWorldTransform().t;
    if (IsPlaying()) {
        CSonoChannel* channel = m_Root ? m_Root->GetSfxManager().GetChannel(m_Id) : nullptr;
        if (!channel) {
            // The sound ended (or never started) and its id was dropped.
            delete this;
            return false;
        }
        if (auto* channel3d = dynamic_cast<CSonoChannel3d*>(channel)) channel3d->SetPosition(at.x, at.y, at.z);
    }
    // A one-shot that is out of range or hidden at its first update is deleted without having
    // sounded; a looping node stays and waits.
    if (!IsInRange(listener) || VisSoundNodeHiddenByFog(at)) {
        if (!IsLooping()) {
            delete this;
            return false;
        }
        // Clears the playing flag, so coming back into range calls Start again and gets a new id.
        if (IsPlaying()) Stop();
    } else if (!IsPlaying()) {
        Start();
    }
    return true;
}

CVisSoundSphere::CVisSoundSphere(IDrwScene* scene, CSonoSoundSystem* root, CDrwNode* parent, const std::string& file,
                                 std::uint32_t volumeId, float maxDistance, float minDistance, std::int32_t loops)
    : CVisSoundNode(scene, root, parent, file, volumeId, maxDistance, minDistance, loops), m_Radius(maxDistance) {
    // Must come before AddElement, which takes the box.
    UpdateSphereBox();
    if (scene) scene->GetDAQ().AddElement(m_TreeEntry, this, kTreeList, m_Box);
}

CVisSoundSphere::~CVisSoundSphere() {
    m_TreeEntry.Undo();
}

bool CVisSoundSphere::IsInRange(const CMatVector3& listener) const {
    const CMatVector3& at = GetWorldTransform().t;
    // Height is ignored and the limit is exclusive: with radius 50, offsets of 30 and 40 give
    // exactly 50, which is out of range.
    return std::hypot(at.x - listener.x, at.z - listener.z) < m_Radius;
}

void CVisSoundSphere::SetTransform(const CMatVector3& position) {
    CMatMatrix43 local;
    local.t = position;
    CDrwNode::SetTransform(local);
    // A negative index means the node is in no cell of the tree, so there is nothing to move.
    if (IDrwScene* scene = GetScene(); scene && scene->GetDAQ().FindCellIndex(this) >= 0)
        scene->GetDAQ().MoveElement(this, kTreeList, m_Box);
}

void CVisSoundSphere::UpdateVolumes() {
    CVisSoundNode::UpdateVolumes();
    UpdateSphereBox();
}

void CVisSoundSphere::UpdateSphereBox() {
    const CMatVector3& at = GetWorldTransform().t;
    m_Box = CGeoAABox(at.x - m_Radius, at.y - m_Radius, at.z - m_Radius, at.x + m_Radius, at.y + m_Radius,
                      at.z + m_Radius);
}

/*
 * Gives effects their sound: PlayEffectSound hangs a sound sphere under the effect's host node,
 * and Update later finds the spheres through the scene's spatial tree, so no list of them is kept
 * here. SetListener must have been called once before Update does anything, since a default point
 * would place the listener wrongly.
 */
#include "VisSoundEffectPlugin.h"

#include <vector>

#include "FxNodeMaster.h"
#include "IDrwScene.h"
#include "SceDAQ.h"
#include "VisSoundNode.h"

CVisSoundEffectPlugin::CVisSoundEffectPlugin(CSonoSoundSystem* root, IDrwScene* scene)
    : IVisSoundEffectPlugin(root), m_Scene(scene) {
    m_ConfigListening.ListenToInstance<CConfig>(static_cast<CConfigListener*>(this),
                                                "CVisSoundEffectPlugin::CVisSoundEffectPlugin");
}

CVisSoundEffectPlugin::~CVisSoundEffectPlugin() {
    m_ConfigListening.Undo();
}

void CVisSoundEffectPlugin::SetListener(const CMatVector3& hearingPoint) {
    m_ListenerPoint = hearingPoint;
    m_ListenerKnown = true;
}

void CVisSoundEffectPlugin::Update() {
    if (!GetRoot() || !m_ListenerKnown || !m_Enabled || !m_Scene) return;
    // All spheres first: an update may delete its own sphere.
    std::vector<CDrwNode*> nodes;
    const CSceDAQ& tree = m_Scene->GetDAQ();
    // Asks for the one tree list the spheres are filed under; the cast below skips nodes of
    // another type.
    tree.CollectSubtree(CSceDAQNodeData(), 1u << CVisSoundSphere::kTreeList, nodes);
    for (CDrwNode* node : nodes)
        if (auto* sound = dynamic_cast<CVisSoundNode*>(node)) sound->Update(m_ListenerPoint);
}

void CVisSoundEffectPlugin::PlayEffectSound(std::uint32_t volumeId, CFxNodeMaster& effect, CDrwNode& node) {
    // A context attached to the effect goes before the effect's own one, and an empty sound file
    // in the chosen context means a silent effect.
    const SFxContext& context = effect.GetContext() ? *effect.GetContext() : effect.GetOwnContext();
    if (!GetRoot() || context.soundFile.empty()) return;
    const std::string file = context.soundVariants.PickVariant();
    // Owned by the host node from here, or by itself until it ends.
    auto* sphere = new CVisSoundSphere(m_Scene, GetRoot(), &node, file, volumeId, context.soundDistanceMax,
                                       context.soundDistanceMin, context.soundLoop);
    sphere->SetVolume(context.soundVolume);
}

void CVisSoundEffectPlugin::OnConfigChanged(const std::string& section, const std::string& key, CConfigValue) {
    if (section == "VisSound" && key == "OptionEffectPlugin") m_Enabled = true;
}

/*
 * Keeps what the visuals share: resources are fetched by name or key and created on first use,
 * while entity nodes and effects are tracked by plain pointers. Tear-downs report back here, so
 * the deleting methods take entries out of their maps before they delete, and a timed effect
 * deleted elsewhere is flagged and then dropped without being touched. For a change of root,
 * ResetForNewRoot zeroes the use counts and PurgeUnused later drops the meshes and animation sets
 * not asked for since.
 */
#include "VisManager.h"

#include <vector>

#include "BaseTimer.h"
#include "DonutMesh.h"
#include "DrwBatchRenderer.h"
#include "DrwResource.h"
#include "DspBaseTextures.h"
#include "DspStdMaterials.h"
#include "DspTexture.h"
#include "FxNodeMaster.h"
#include "GdEntity.h"
#include "GdIdAdministration.h"
#include "SkAnimation.h"
#include "VisFxNode.h"
#include "VisNode.h"

namespace {

// Textures the manager loads are looked for beside the file's directory as well.
void UseDirectoryOf(const std::string& file) {
    // Keeps the trailing backslash, so "a\b\c.tga" gives "a\b\". Without a backslash rfind returns
    // npos, npos + 1 wraps to 0 and the path is empty. Forward slashes are not looked for.
    if (CDspBaseTextures* service = DspGetTextures()) service->SetSearchPath(file.substr(0, file.rfind('\\') + 1), 1);
}

}  // namespace

const char* const CVisManager::kHealthBarTexture = "base\\gfx\\ui\\healthbar\\healthbar_shaded.tga";

std::unique_ptr<CDrwResource> SVisMeshFactory::operator()(const std::string& name) const {
    return std::make_unique<CDrwResource>(name, 0);
}

CVisManager* CVisManager::CreateInstance() {
    // An existing manager goes first together with all it owns, so pointers taken from it must not
    // be used after this call.
    DestroyInstance();
    s_Instance = new CVisManager();
    return s_Instance;
}

void CVisManager::DestroyInstance() {
    // The pointer is cleared only after the delete, so nodes torn down by the destructor can still
    // reach the manager through the static calls.
    delete s_Instance;
    s_Instance = nullptr;
}

CVisManager::CVisManager() : m_BatchRenderer(std::make_unique<CDrwBatchRenderer>()) {
    // Set before the material is given its texture name, so that the directory is already in the
    // search path.
    UseDirectoryOf(kHealthBarTexture);
    m_HealthBarMaterial = std::make_unique<CDspTexturedMaterial>(kHealthBarTexture);
    m_HealthBarMaterial->blendMode = 770;
    m_HealthBarMaterial->renderKeys[0] = 1024;
    m_HealthBarMaterial->useVertexColor = true;  // the bar's colours ride on its vertices
    m_Tables.LoadTeamColors();
    // Effect visuals end their effects themselves.
    CFxNodeMaster::SetAutomaticDeletion(false);
}

CVisManager::~CVisManager() {
    // Nodes go first, while the ring meshes, decal textures, batches and material they may point
    // to still exist.
    DeleteAllNodes();
    m_RingMeshes.clear();
    m_DecalTextures.clear();
    m_BatchRenderer.reset();
    m_HealthBarMaterial.reset();
}

void CVisManager::SetRoot(CVisMain* root, void* playerContext) {
    m_Root = root;
    m_PlayerContext = playerContext;
    m_Tables.LoadCrossFadeTable();
    m_Tables.LoadWorkerTools();
}

// Belongs before the new root's visuals ask for their meshes, since the uses counted from here on
// decide what PurgeUnused keeps.
void CVisManager::ResetForNewRoot() {
    ClearTimedEffects(true);
    m_ScriptEffects.clear();
    m_Meshes.ResetUseCounts();
    m_AnimationSets.ResetUseCounts();
}

void CVisManager::PurgeUnused() {
    m_Meshes.Purge();
    m_AnimationSets.Purge();
}

std::string CVisManager::MeshFileName(const std::string& name) {
    // An empty mesh name plus its extension leaves ".drs", which becomes
    // "base/gfx/building_dummy.drs"; other names pass unchanged.
    return name == ".drs" ? "base/gfx/building_dummy" + name : name;
}

CDrwResource* CVisManager::GetMesh(const std::string& name) { return m_Meshes.Get(MeshFileName(name)); }

CSkAnimation* CVisManager::GetAnimation(const std::string& name) { return m_Animations.Get(name); }

CDrwResource* CVisManager::GetWorkerToolMesh(int fraction, int equipment) {
    return GetMesh(m_Tables.GetWorkerToolName(fraction, equipment));
}

CDonutMesh* CVisManager::GetRingMesh(const SRingKey& key) {
    // A new key gets an empty slot that is filled at once. The floats in the key are compared
    // exactly, so values differing in the last bit make two meshes.
    auto& mesh = m_RingMeshes[key];
    if (!mesh)
        mesh = std::make_unique<CDonutMesh>(std::get<0>(key), std::get<1>(key), std::get<2>(key), std::get<3>(key),
                                            false);
    return mesh.get();
}

void CVisManager::EraseEntityNode(const CGdEntity& entity, const CVisNode* node) {
    if (!s_Instance) return;
    auto& nodes = s_Instance->m_EntityNodes;
    const auto it = nodes.find({entity.GetCategory(), entity.GetSubCategory(), entity.GetID()});
    // The pointer is compared because another node may by now stand under the same key, and the
    // old node's tear-down must not remove it. The node itself is not deleted here.
    if (it != nodes.end() && it->second == node) nodes.erase(it);
}

CVisNode* CVisManager::FindEntityNode(const CGdEntity* entity) {
    if (!entity || !s_Instance) return nullptr;
    const auto& nodes = s_Instance->m_EntityNodes;
    const auto it = nodes.find({entity->GetCategory(), entity->GetSubCategory(), entity->GetID()});
    return it == nodes.end() ? nullptr : it->second;
}

void CVisManager::DeleteAllNodes() {
    // Taken out first: a node's tear-down may erase its own entry.
    std::map<SEntityKey, CVisNode*> nodes;
    nodes.swap(m_EntityNodes);
    for (auto& [key, node] : nodes) delete node;
}

void CVisManager::RegisterTimedEffect(CVisEffectNode* node) {
    // Start and end both 0 mean no lifetime. Such a node would otherwise count as expired at the
    // first update, as 0 lies before the running time.
    if (!node || (node->GetStartTime() == 0.0 && node->GetEndTime() == 0.0)) return;
    m_TimedEffects[node] = 0;
}

// The pointer serves only as a key and is not read. Marking instead of erasing keeps the iterator
// in UpdateTimedEffects valid if deleting one node destroys another.
void CVisManager::FlagEffectDestroyed(CVisEffectNode* node) {
    const auto it = m_TimedEffects.find(node);
    if (it != m_TimedEffects.end()) it->second = 1;
}

void CVisManager::UpdateTimedEffects() {
    const double now = CBaseTimer::GetInstance().GetTotalTime();
    for (auto it = m_TimedEffects.begin(); it != m_TimedEffects.end();) {
        CVisEffectNode* node = it->first;
        // The flag is tested first because a flagged node no longer exists and must not be asked
        // for its end time.
        if (it->second == 1) {
            it = m_TimedEffects.erase(it);
        } else if (node->GetEndTime() < now) {
            // Erased before the delete, so a report from the tear-down finds no entry. The
            // comparison is strict: a node ending at 10.0 survives an update at 10.0 and goes at
            // the next later one.
            it = m_TimedEffects.erase(it);
            node->SetLink(nullptr);
            delete node;
        } else {
            ++it;
        }
    }
}

void CVisManager::ClearTimedEffects(bool keepNodes) {
    if (!keepNodes) {
        std::map<CVisEffectNode*, int> effects;
        effects.swap(m_TimedEffects);
        for (auto& [node, destroyed] : effects) {
            if (destroyed) continue;  // already deleted elsewhere
            node->SetLink(nullptr);
            delete node;
        }
    }
    m_TimedEffects.clear();
}

std::string CVisManager::DecalTextureFile(int key) {
    // 999 and 9999 are reserved and cannot serve as sizes. Key 3 gives
    // "base\gfx\selection\selection_decal_size3.dds".
    if (key == 999) return "base\\gfx\\selection\\selection_decal_avatar.dds";
    if (key == 9999) return "base\\gfx\\selection\\selection_decal_hero.dds";
    return "base\\gfx\\selection\\selection_decal_size" + std::to_string(key) + ".dds";
}

CDspStdTexture* CVisManager::GetSelectionDecalTexture(bool avatar) { return GetDecalTexture(avatar ? 999 : 9999); }

CDspStdTexture* CVisManager::GetSizeDecalTexture(int size) { return GetDecalTexture(size); }

CDspStdTexture* CVisManager::GetDecalTexture(int key) {
    // The texture object is stored even when its handle is -1, so each key's file is tried once;
    // in that case the sampler settings are skipped.
    auto& texture = m_DecalTextures[key];
    if (texture) return texture.get();
    const std::string file = DecalTextureFile(key);
    UseDirectoryOf(file);
    CDspBaseTextures* service = DspGetTextures();
    texture = std::make_unique<CDspStdTexture>(file, 0.0f, 1u << 30);
    if (service && texture->GetHandle() != -1) {
        const std::int32_t handle = texture->GetHandle();
        service->SetOwnSamplerStates(handle, true);
        service->SetSamplerState(handle, CDspBaseTextures::SAMPLER_FILTER, 0x603);
        service->SetSamplerState(handle, CDspBaseTextures::SAMPLER_ADDRESS, 0x503);
        service->SetSamplerColor(handle, CDspBaseTextures::SAMPLER_BORDERCOLOR, 0.5f, 0.5f, 0.5f, 0.0f);
    }
    return texture.get();
}

void CVisManager::AddScriptEffect(const std::string& tag, const std::string& effectName) {
    // Starting the same effect twice on one tag keeps both nodes, and RemoveScriptEffects ends
    // them together.
    CVisEffectNode* node = CVisFxNodeBase::CreateForTag(tag, effectName);
    if (!node) return;
    // Effects with a lifetime end by themselves.
    if (node->GetStartTime() == 0.0 && node->GetEndTime() == 0.0) m_ScriptEffects[tag].emplace_back(effectName, node);
}

void CVisManager::RemoveScriptEffects(const std::string& tag) {
    const auto it = m_ScriptEffects.find(tag);
    if (it == m_ScriptEffects.end()) return;
    // Taken out first: each deletion reports back through ForgetScriptEffect.
    ScriptEffectList effects;
    effects.swap(it->second);
    m_ScriptEffects.erase(it);
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    // When no entity carries the tag, the list is dropped and its nodes are left alone.
    if (!ids || !ids->GetEntityByTag(tag)) return;
    for (auto& [name, node] : effects) {
        node->SetLink(nullptr);
        delete node;
    }
}

void CVisManager::ForgetScriptEffect(const CVisEffectNode* node) {
    // The caller gives no tag, so every list is searched. The node is compared by address and not
    // read, which lets it call this during its own destruction.
    for (auto& [tag, effects] : m_ScriptEffects)
        std::erase_if(effects, [node](const auto& entry) { return entry.second == node; });
}

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "DrwNode.h"
#include "VisAnimationSet.h"
#include "VisCache.h"
#include "VisParameterTables.h"

class CDonutMesh;
class CDrwBatchRenderer;
class CDspStdTexture;
class CDspTexturedMaterial;
class CDrwResource;
class CGdEntity;
class CSkAnimation;
class CLogTypeBase;
class CUIFontManager;
class CVisFOW;
class CVisMain;
class CVisTerrain;
class CVisNode;
class CVisEffectNode;

// Meshes are display resources built with detail flags 0.
struct SVisMeshFactory {
    std::unique_ptr<CDrwResource> operator()(const std::string& name) const;
};
using CVisMeshCache = CVisCache<std::string, CDrwResource, SVisMeshFactory>;

// The long-lived object every visual reaches: the entity-to-node map, the shared resource caches (meshes,
// animations, animation sets), the ring meshes, the selection-decal textures, the health-bar material, the
// text batches and font manager, the parameter tables and the timed effects. One instance
// (CreateInstance / GetInstance). GUI thread only.
class CVisManager {
public:
    // Entity key: category, subcategory, id, compared in that order, unsigned.
    using SEntityKey = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
    // The CDonutMesh constructor's first four arguments.
    using SRingKey = std::tuple<float, float, std::uint32_t, std::uint32_t>;

    static CVisManager* CreateInstance();
    static void DestroyInstance();
    static CVisManager* GetInstance() { return s_Instance; }

    // Empty caches and maps; makes the health-bar material and reads the team colours.
    CVisManager();
    // Deletes the entity nodes, ring meshes, decal textures, tables and the health-bar material; the caches
    // delete their objects. Script and timed effect nodes are not deleted here.
    ~CVisManager();
    CVisManager(const CVisManager&) = delete;
    CVisManager& operator=(const CVisManager&) = delete;

    // Stores the root and the player context (neither owned) and reads the cross-fade and worker-tool tables.
    void SetRoot(CVisMain* root, void* playerContext);
    CVisMain* GetRoot() const { return m_Root; }
    // Shortcuts through the root. Without a root GetLogType reports "VisMain pointer is NULL" and all three
    // answer null.
    CLogTypeBase* GetLogType() const;
    CVisTerrain* GetTerrain() const;
    CVisFOW* GetFogOfWar() const;
    void* GetPlayerContext() const { return m_PlayerContext; }
    // A new root: timed and script effects forgotten (not deleted), mesh and animation-set use counts 0.
    void ResetForNewRoot();
    // Mesh and animation-set entries not used since the reset go; animations stay.
    void PurgeUnused();

    // Null when the file does not load. ".drs" alone (an empty mesh name) loads the building dummy.
    CDrwResource* GetMesh(const std::string& name);
    CSkAnimation* GetAnimation(const std::string& name);
    CVisAnimationSet* GetAnimationSet(const std::string& name) { return m_AnimationSets.Get(name); }
    CDrwResource* GetWorkerToolMesh(int fraction, int equipment);
    // The file GetMesh loads for a name.
    static std::string MeshFileName(const std::string& name);
    // The shared ring of the key, made on first use.
    CDonutMesh* GetRingMesh(const SRingKey& key);

    // Selection-ring textures, loaded once per key and owned: key 999 (avatar) or 9999 (hero), or the decal
    // size. Clamped, linear, with a grey transparent border.
    CDspStdTexture* GetSelectionDecalTexture(bool avatar);
    CDspStdTexture* GetSizeDecalTexture(int size);
    // The file of a decal key.
    static std::string DecalTextureFile(int key);

    // The material every health bar shares: "base\gfx\ui\healthbar\healthbar_shaded.tga", blend 770, render
    // key 1024, vertex colours used. Owned; never null.
    CDspTexturedMaterial* GetHealthBarMaterial() const { return m_HealthBarMaterial.get(); }
    static const char* const kHealthBarTexture;
    // The batches the text overlays append their glyphs to and the root draws and empties each frame. Owned;
    // never null.
    CDrwBatchRenderer* GetBatchRenderer() const { return m_BatchRenderer.get(); }
    // Set by the root after connecting (not owned); null until then. Text overlays take their fonts from it.
    void SetFontManager(CUIFontManager* fonts) { m_FontManager = fonts; }
    CUIFontManager* GetFontManager() const { return m_FontManager; }

    CVisMeshCache& GetMeshCache() { return m_Meshes; }
    CVisCache<std::string, CSkAnimation>& GetAnimationCache() { return m_Animations; }
    CVisCache<std::string, CVisAnimationSet>& GetAnimationSetCache() { return m_AnimationSets; }

    // The entity map: nodes owned; the factory inserts, the nodes' tear-downs erase.
    std::map<SEntityKey, CVisNode*>& GetEntityNodes() { return m_EntityNodes; }
    // A node whose entity is going leaves the map (its entry only, when it is the entity's node); nothing
    // without a manager.
    static void EraseEntityNode(const CGdEntity& entity, const CVisNode* node);
    // The entity's node in the map; null without entity, manager or node.
    static CVisNode* FindEntityNode(const CGdEntity* entity);
    void DeleteAllNodes();

    // Starts the effect on the visual of the entity carrying the tag; an effect without lifetime is kept
    // under the tag so that a script can stop it.
    void AddScriptEffect(const std::string& tag, const std::string& effectName);
    // While an entity still carries the tag its kept effects are detached and deleted; the tag's entry goes.
    // A tag never added changes nothing. Kept effects destroyed elsewhere have already left the store.
    void RemoveScriptEffects(const std::string& tag);
    // An effect being destroyed leaves the store (its tag's entry stays, perhaps empty).
    void ForgetScriptEffect(const CVisEffectNode* node);
    using ScriptEffectList = std::vector<std::pair<std::string, CVisEffectNode*>>;
    const std::map<std::string, ScriptEffectList>& GetScriptEffects() const { return m_ScriptEffects; }

    // Entered when the node has a lifetime (an existing entry is reset).
    void RegisterTimedEffect(CVisEffectNode* node);
    // The node was deleted elsewhere: its entry goes at the next update, without deleting it again.
    void FlagEffectDestroyed(CVisEffectNode* node);
    // Removes flagged entries; deletes (after detaching) the nodes whose end time lies before the frame
    // timer's total time.
    void UpdateTimedEffects();
    // With keepNodes false every entered node is deleted first; then the map is emptied.
    void ClearTimedEffects(bool keepNodes);
    const std::map<CVisEffectNode*, int>& GetTimedEffects() const { return m_TimedEffects; }

    // Team colours, digit colours, cross-fade durations, job names and worker tools.
    CVisParameterTables& GetTables() { return m_Tables; }
    std::uint32_t GetTeamColor(int index, bool rts) const { return m_Tables.GetTeamColor(index, rts); }
    const CMtlDiffuseSpecularMaskedColorRuntimeData* GetTeamColorData(int index, int relation, bool rts) const {
        return m_Tables.GetTeamColorData(index, relation, rts);
    }
    const CMtlDiffuseSpecularMaskedColorRuntimeData* GetTeamObjectColorData(int index) const {
        return m_Tables.GetTeamObjectColorData(index);
    }
    std::uint8_t GetTeamColorCount() const { return m_Tables.GetTeamColorCount(); }
    float GetCrossFadeDuration(int startJob, int endJob) const { return m_Tables.GetCrossFadeDuration(startJob, endJob); }
    static int JobFromName(const std::string& name) { return CVisParameterTables::JobFromName(name); }

private:
    static inline CVisManager* s_Instance = nullptr;

    CVisMeshCache m_Meshes;
    CVisCache<std::string, CSkAnimation> m_Animations;
    CVisCache<std::string, CVisAnimationSet> m_AnimationSets;
    std::map<SRingKey, std::unique_ptr<CDonutMesh>> m_RingMeshes;
    CVisParameterTables m_Tables;
    std::unique_ptr<CDrwBatchRenderer> m_BatchRenderer;
    CUIFontManager* m_FontManager = nullptr;
    CVisMain* m_Root = nullptr;
    void* m_PlayerContext = nullptr;
    std::map<SEntityKey, CVisNode*> m_EntityNodes;
    std::map<std::string, ScriptEffectList> m_ScriptEffects;
    std::map<CVisEffectNode*, int> m_TimedEffects;
    std::map<int, std::unique_ptr<CDspStdTexture>> m_DecalTextures;
    std::unique_ptr<CDspTexturedMaterial> m_HealthBarMaterial;

    CDspStdTexture* GetDecalTexture(int key);
};

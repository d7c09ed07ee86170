#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DrwRenderContext.h"
#include "GeoAABox.h"
#include "MatVector3.h"
#include "MatVector4.h"

class CDrwNode;
class CDspMaterial;
class CDspMesh;
class CDspTexture;
class CDspView;
class IDrwScene;
struct CDspMaterialDynamicData;

// One collected node of a pass.
struct CDrwQueueEntry {
    CDrwNode* node = nullptr;  // null when the entry is not drawn
    uint32_t flags = 0;
    uint32_t passMask = 0;
    CGeoAABox box;
    CMatVector3 eyeRelativeCentre;
    float farDepth = 0.0f;
    uint32_t contextIndex = 0;
    int32_t parentEntry = -1;
    uint32_t visibility = 255;
};

// One mesh pass to draw.
struct CDrwDrawRecord {
    uint32_t contextIndex = 0;
    CDrwNode* node = nullptr;
    const CDrwRenderContext::SSkinning* skinning = nullptr;
    uint32_t passIndex = 0;
    CDspMaterial* material = nullptr;
    const CDspMaterialDynamicData* dynamicData = nullptr;
    CDspMesh* mesh = nullptr;
};

// What the sort orders: pass code, then material type (as one unsigned key), then depth.
struct CDrwSortItem {
    uint16_t materialType = 0;
    uint16_t passCode = 0;
    float depth = 0.0f;
    uint32_t recordIndex = 0;
    uint32_t renderMask = 0;
    uint32_t Key() const { return uint32_t(passCode) << 16 | materialType; }
};

// The draw list of one view, refilled for every pass: Begin, AddEntry for each visible node, Sort (the
// preparation steps, the nodes' meshes, the sort into 36 buckets), then draw calls on bucket ranges.
// Nodes must stay alive from Begin to the last draw call. GUI thread only.
class CDrwRenderQueue {
public:
    static constexpr uint32_t kBuckets = 36;
    // The shadow-map and normals pass kinds.
    static constexpr uint32_t kPassShadowA = 2, kPassShadowB = 64, kPassNormals = 96;

    struct SStatistics {
        uint32_t nodesOffered = 0;
        uint32_t renderContexts = 0;
        uint32_t drawRecords = 0;
        uint32_t sortItems = 0;
    };

    explicit CDrwRenderQueue(CDspView* view);
    ~CDrwRenderQueue();
    CDrwRenderQueue(const CDrwRenderQueue&) = delete;
    CDrwRenderQueue& operator=(const CDrwRenderQueue&) = delete;

    // Starts a pass: empties the lists (keeping their storage) and stores the scene (may be null) and kind.
    void Begin(IDrwScene* scene, uint32_t passKind);
    // Offers a node found visible; it gets an entry when visible (flag 0x1) and its pass mask meets the
    // pass kind. → true.
    bool AddEntry(CDrwNode& node);
    // Preparation, the nodes' meshes, sort, bucket starts. `maximumDistance` is the fade distance.
    void Sort(float maximumDistance);
    // Called by nodes from CDrwNode::Render; the pass argument is not used.
    void AddMesh(CDrwNode& node, CDspMesh& mesh, CDspMaterial& material, const CDspMaterialDynamicData* data,
                 float passArgument, const CDrwRenderContext::SSkinning* skinning);

    // Draw calls; nothing unless sorted. Ranges are pass codes: items of buckets [first >> 8, end >> 8).
    void DrawAll();
    // Items whose render mask meets `mask`; mask 0x80 exactly draws them in the normals pass.
    void DrawBuckets(uint32_t mask, uint32_t firstCode, uint32_t endCode);
    // Only items with depth below the limit (0: the pass's far bound).
    void DrawBucketsNear(uint32_t mask, uint32_t firstCode, uint32_t endCode, float limit);

    // Contexts whose receive flag (shadow matrix element 0) is 0 get no shadow texture; the others get the
    // texture and the matrix.
    void SetShadowMap(CDspTexture* texture, const float matrix[16]);
    SStatistics GetStatistics() const;
    CDspView* GetView() const { return m_View; }
    void SetView(CDspView* view) { m_View = view; }
    void SetOverrideMaterial(CDspMaterial* material) { m_OverrideMaterial = material; }
    // Point-light gathering (on at construction) and the ground-light step (on: the flag is clear).
    void SetGatherPointLights(bool on) { m_GatherPointLights = on; }
    void SetGroundLightDisabled(bool disabled) { m_GroundLightDisabled = disabled; }
    bool IsGatherPointLights() const { return m_GatherPointLights; }
    bool IsGroundLightDisabled() const { return m_GroundLightDisabled; }

    // What the water visuals collect while they are queued: the distance from the eye to the nearest water
    // patch seen (the float maximum after Begin) and that water's plane (zero after Begin: no water). The
    // frame's reflection mirrors in the plane.
    float GetNearestWaterDistance() const { return m_NearestWater; }
    const CMatVector4& GetWaterPlane() const { return m_WaterPlane; }
    void SetNearestWater(float distance, const CMatVector4& plane) {
        m_NearestWater = distance;
        m_WaterPlane = plane;
    }

    uint32_t GetState() const { return m_State; }
    uint32_t GetPassKind() const { return m_PassKind; }
    IDrwScene* GetScene() const { return m_Scene; }
    float GetNearBound() const { return m_NearBound; }
    float GetFarBound() const { return m_FarBound; }
    uint32_t GetGroupMask() const { return m_GroupMask; }
    uint32_t GetBucketStart(uint32_t bucket) const { return m_BucketStarts[bucket]; }
    const std::vector<CDrwQueueEntry>& GetEntries() const { return m_Entries; }
    const std::vector<CDrwRenderContext>& GetContexts() const { return m_Contexts; }
    const std::vector<CDrwDrawRecord>& GetRecords() const { return m_Records; }
    const std::vector<CDrwSortItem>& GetSortItems() const { return m_Items; }

private:
    // The five preparation steps, in the order Sort runs them.
    void PrepareVisibility();
    void PrepareExpansion();
    void PrepareContexts(float maximumDistance);
    void PrepareTerrainLighting();
    void PrepareLightingEnvironment();
    void ExpandChildren(const CDrwNode& node, int32_t parentEntry, uint32_t visibility);
    bool IsShadowPass() const { return m_PassKind == kPassShadowA || m_PassKind == kPassShadowB; }
    CMatVector3 ProbePoint(const CDrwQueueEntry& entry) const;

    void DrawItem(const CDrwSortItem& item);
    void DrawRange(uint32_t mask, uint32_t firstCode, uint32_t endCode, bool normalsRule, float limit);

    std::vector<CDrwQueueEntry> m_Entries;
    std::vector<CDrwRenderContext> m_Contexts;
    std::vector<CDrwDrawRecord> m_Records;
    std::vector<CDrwSortItem> m_Items;
    CDspView* m_View;
    IDrwScene* m_Scene = nullptr;
    std::vector<CDrwNode*> m_LightSources;
    CDspMaterial* m_OverrideMaterial = nullptr;
    uint32_t m_PassKind = 0;
    float m_NearBound = 10000.0f;
    float m_FarBound = 0.0f;
    uint32_t m_NodesOffered = 0;
    uint32_t m_GroupMask = 0;
    uint32_t m_State = 0;
    float m_NearestWater = 3.402823466e38f;
    CMatVector4 m_WaterPlane;
    bool m_GatherPointLights = true;
    bool m_GroundLightDisabled = false;
    uint32_t m_BucketStarts[kBuckets + 1] = {};

    // The per-entry draw set-up AddMesh reads.
    uint32_t m_CurrentContext = 0;
    CMatVector3 m_LocalEye;
    CMatVector3 m_LocalDirection;
    float m_EntryNear = 0.0f;
    float m_EntryFar = 0.0f;
};

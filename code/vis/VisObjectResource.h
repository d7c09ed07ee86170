#pragma once

#include <cstdint>

#include "BaseRegistration.h"
#include "GdObjectListener.h"
#include "ResModelList.h"
#include "VisNode.h"

class CGdObjectResource;
class CPlnWind;
class CVisTerrain;

// The visual of a resource object: a tree (the record's kind-13 tree file) or a heap whose model follows its
// amount in four stages, with unpickable ground decals. Deletes itself (leaving the manager's map) when the
// resource goes. GUI thread only.
class CVisObjectResource : public CVisNotificationNode, public CGdObjectResourceListener {
public:
    static constexpr std::uint32_t kFirstModelPass = 4;

    // resource is not owned and outlives the node; the tree wind and the terrain visual (null: no decals)
    // are not owned.
    CVisObjectResource(IDrwScene* scene, CGdObjectResource* resource, CPlnWind* treeWind,
                       CVisTerrain* terrain);
    ~CVisObjectResource() override;

    // The stage of an amount: 0 below 50, 1 below 150, 2 below 300, else 3.
    static std::uint8_t StageOfAmount(std::uint16_t amount);
    // The model-list kind a stage's model is looked up under (19 to 22).
    static std::uint8_t KindOfStage(std::uint8_t stage) { return static_cast<std::uint8_t>(19 + stage); }

    // The stage's mesh replaces the model when it loads; the stage is stored in any case.
    void SetStage(std::uint8_t stage);

    // A heap follows its amount. True.
    bool Update(CDspView& view) override;
    void RegisterListeners() override;
    void UnregisterListeners() override;
    // 2 for a tree, 0 for a heap.
    std::uint8_t GetVisualKind() const override { return m_Staged ? 0 : 2; }
    void SetDonut(int kind) override;

    // CGdEntityPositionedListener / CGdObjectResourceListener
    void OnVisPositionChanged(CGdEntityPositioned* entity, const CMatVector3& previous) override;
    void OnRotationChanged(CGdEntityPositioned* entity, const CMatEulerAngles& angle) override;
    void OnResourceDestroyed(CGdObjectResource* resource) override;

    CGdObjectResource* GetResource() const { return m_Resource; }
    CDrwNode* GetModel() const { return m_Model; }
    bool IsStaged() const { return m_Staged != 0; }
    std::uint8_t GetStage() const { return m_Stage; }

private:
    void AddGroundDecals(CVisTerrain* terrain);
    void FollowResource();

    CGdObjectResource* m_Resource;
    CBaseRegistration m_Listening;  // with the entity
    CBaseRegistration m_TreeEntry;  // in the scene's spatial tree
    std::uint32_t m_Staged = 1;
    std::uint8_t m_Stage = 0;
    CResModelList m_Models;
    CDrwNode* m_Model = nullptr;  // a child
};

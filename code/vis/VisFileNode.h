#pragma once

#include <string>

#include "BaseRegistration.h"
#include "VisNode.h"

class CGdEntityPositioned;

// A visual node that shows one ".drs" model from the manager's mesh cache: animated (its own skeleton
// instance) when asked and the model has a skeleton, else static. Sits in the scene's spatial tree while it
// has a model. The editor's grid overlays use it. GUI thread only.
class CVisFileNode : public CVisNodeBase {
public:
    // A model that does not load leaves the node empty: no model node, not in the spatial tree.
    CVisFileNode(IDrwScene* scene, const std::string& fileName, bool animated, const CMatMatrix43& transform);
    ~CVisFileNode() override;

    // Moves the node in the spatial tree to its current bounds; updates an animated model node. True.
    bool Update(CDspView& view) override;
    // Takes the entity's transform and moves the node in the spatial tree.
    virtual void SnapToEntity(const CGdEntityPositioned& entity);

    bool IsAnimated() const { return m_Animated; }
    // The model node hanging under this node (owned as its child); null when the model did not load.
    CDrwNode* GetModelNode() const { return m_Model; }

private:
    void MoveInTree();

    bool m_Animated;
    CDrwNode* m_Model = nullptr;
    CBaseRegistration m_TreeEntry;  // in the scene's spatial tree
};

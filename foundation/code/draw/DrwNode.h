#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DrwVolumes.h"
#include "GeoRay.h"
#include "MatMatrix43.h"
#include "MatVector3.h"

class CDrwNode;
class CDrwRenderContext;
class CDrwRenderQueue;
class CDspMaterial;
class CDspView;
class IDrwScene;
struct CDspMaterialDynamicData;

// How a child's world transform follows its parent. Owned by the child node; the parent is not owned.
class CDrwNodeLink {
public:
    CDrwNodeLink(CDrwNode* parent, const CMatVector3& offset) : m_Offset(offset), m_Parent(parent) {}
    virtual ~CDrwNodeLink() = default;
    CDrwNodeLink(const CDrwNodeLink&) = delete;
    CDrwNodeLink& operator=(const CDrwNodeLink&) = delete;

    // The child's world transform from its local one.
    virtual CMatMatrix43 GetWorldTransform(const CMatMatrix43& local) const = 0;

    CDrwNode* GetParent() const { return m_Parent; }
    const CMatVector3& GetOffset() const { return m_Offset; }

protected:
    CMatVector3 m_Offset;
    CDrwNode* m_Parent;
};

// world = L · T(offset) · P: the child turns, scales and moves with its parent.
class CDrwNodeLinkDefault : public CDrwNodeLink {
public:
    using CDrwNodeLink::CDrwNodeLink;
    CMatMatrix43 GetWorldTransform(const CMatMatrix43& local) const override;
};

// The child follows the parent's position (its offset turning with the parent) but keeps its own rotation.
class CDrwNodeTranslationLink : public CDrwNodeLinkDefault {
public:
    using CDrwNodeLinkDefault::CDrwNodeLinkDefault;
    CMatMatrix43 GetWorldTransform(const CMatMatrix43& local) const override;
};

// A node of the scene graph: local and world transform, bounding volumes, owned children and an owned link
// to its parent. Everything the scene draws derives from it. A linked node is owned by its parent (deleted
// with it); a root, or a node detached with SetLink(nullptr), by whoever holds it. GUI thread only; not
// copyable except by Clone.
class CDrwNode {
public:
    enum EFlag : uint32_t {
        FlagVisible = 0x1,
        FlagOwnEntry = 0x2,
        FlagSmallCulling = 0x4,
        FlagHideInFog = 0x8,
        FlagTrueVisibility = 0x10,
        FlagTerrainShadow = 0x40,
        FlagGroundLight = 0x80,
        FlagPickable = 0x100,
        FlagFade = 0x200,
        FlagOwnContext = 0x400,
        FlagShareContext = 0x800,
        FlagScattering = 0x1000,
        FlagReceiveShadow = 0x10000,
        FlagFactorsChanged = 0x1000000,
    };
    static constexpr uint32_t kDefaultFlags = 0x13C5;
    // What mesh and resource nodes add to the default flags.
    static constexpr uint32_t kMeshFlags = 0x10E2;

    // A null link makes a root, whose volumes are computed at once. The link (owned from here) attaches the
    // node at the end of its parent's children.
    explicit CDrwNode(IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link = nullptr);
    // Destroys the children first, then leaves the parent.
    virtual ~CDrwNode();
    CDrwNode(const CDrwNode&) = delete;
    CDrwNode& operator=(const CDrwNode&) = delete;

    // A detached copy without children (the caller attaches it), in the given scene.
    virtual std::unique_ptr<CDrwNode> Clone(IDrwScene* scene) const;
    std::unique_ptr<CDrwNode> Clone() const { return Clone(m_Scene); }
    // Closest hit among the children; needs flags 0x001 and 0x100. The tolerance goes to every test below.
    virtual CGeoRayHit IntersectRay(const CGeoRay& ray, float tolerance) const;
    // Called by the render queue instead of its lighting set-up for nodes with FlagOwnContext.
    virtual void SetupRenderContext(CDrwRenderContext& context, std::vector<CDrwNode*>& lightSources);
    virtual void SetDynamicData(CDspMaterialDynamicData*) {}
    virtual void SetOverrideMaterial(CDspMaterial*) {}
    // Clears the volumes and sets kinds 0 and 3 from what the node holds (the base: its world position).
    virtual void UpdateVolumes();
    // Adds the node's meshes to the queue; the argument is the entry's far depth. The base adds nothing.
    virtual void Render(CDrwRenderQueue& queue, float passArgument);
    // Per-frame work; false when the node has removed itself from its parent.
    virtual bool Update(CDspView& view);
    // Kind 2 marks point-light nodes for the render queue's light gathering (0 for plain nodes).
    virtual int GetLightKind() const { return 0; }
    // A point light adds itself to the context of a nearby object (plain nodes add nothing).
    virtual void AddLightTo(CDrwRenderContext&) const {}

    // Attaches (link owned from here), detaches (null) or re-parents; the same link changes nothing.
    void SetLink(std::unique_ptr<CDrwNodeLink> link);
    // Sets the local transform and refreshes the whole tree of the topmost ancestor.
    void SetTransform(const CMatMatrix43& local);
    // World transforms and volumes of this subtree; → this node's volumes, enclosing the subtree's.
    const CDrwVolumes& UpdateWorldTransform();
    // Once per display frame: Update, world transform and inherited factors of the subtree (volumes stay).
    bool UpdateFrame(CDspView& view);

    IDrwScene* GetScene() const { return m_Scene; }
    CDrwNodeLink* GetLink() const { return m_Link.get(); }
    CDrwNode* GetParent() const { return m_Link ? m_Link->GetParent() : nullptr; }
    const CMatMatrix43& GetLocalTransform() const { return m_Local; }
    const CMatMatrix43& GetWorldTransform() const { return m_World; }
    const CDrwVolumes& GetVolumes() const { return m_Volumes; }
    const std::vector<CDrwNode*>& GetChildren() const { return m_Children; }

    float GetOpacity() const { return m_Opacity; }
    void SetOpacity(float opacity) {
        m_Opacity = opacity;
        m_Flags |= FlagFactorsChanged;
    }
    float GetEffectiveOpacity() const { return m_EffectiveOpacity; }
    float GetSecondFactor() const { return m_SecondFactor; }
    void SetSecondFactor(float value) {
        m_SecondFactor = value;
        m_Flags |= FlagFactorsChanged;
    }
    float GetEffectiveSecondFactor() const { return m_EffectiveSecondFactor; }
    uint32_t GetPassMask() const { return m_PassMask; }
    void SetPassMask(uint32_t mask) { m_PassMask = mask; }
    const CMatVector3& GetLocatorOffset() const { return m_LocatorOffset; }
    void SetLocatorOffset(const CMatVector3& offset) { m_LocatorOffset = offset; }
    uint32_t GetRenderMask() const { return m_RenderMask; }
    void SetRenderMask(uint32_t mask) { m_RenderMask = mask; }
    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    uint64_t GetFrameStamp() const { return m_FrameStamp; }

protected:
    // The copy constructor of Clone: transforms, volumes, opacity pair, pass mask, locator offset, render
    // mask and flags; no link, no children, second factors 1, frame stamp 0.
    CDrwNode(const CDrwNode& source, IDrwScene* scene);
    // The ray in the node's frame, for a rotation with uniform scale.
    CGeoRay ToLocal(const CGeoRay& ray) const;
    // The children's test (flags 0x101 needed).
    CGeoRayHit IntersectChildren(const CGeoRay& ray, float tolerance) const;

    CDrwVolumes m_Volumes;

private:
    void RemoveChild(CDrwNode* child);

    IDrwScene* m_Scene;
    std::unique_ptr<CDrwNodeLink> m_Link;
    CMatMatrix43 m_Local;
    CMatMatrix43 m_World;
    float m_Opacity = 1.0f;
    float m_EffectiveOpacity = 1.0f;
    uint32_t m_PassMask = 0xFFFFFFFFu;
    CMatVector3 m_LocatorOffset;
    uint32_t m_RenderMask = 1;
    uint32_t m_Flags = kDefaultFlags;
    float m_SecondFactor = 1.0f;
    float m_EffectiveSecondFactor = 1.0f;
    std::vector<CDrwNode*> m_Children;  // owned
    uint64_t m_FrameStamp = ~uint64_t(0);
};

// Nearer of two hits by numerator / denominator (strictly smaller replaces).
bool DrwIsCloserHit(const CGeoRayHit& candidate, const CGeoRayHit& best);

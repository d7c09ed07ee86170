#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "BaseRegistration.h"
#include "FxNodeMaster.h"
#include "FxNodeMasterHelper.h"
#include "GdEntityListener.h"
#include "GeoAABox.h"
#include "VisFadeNode.h"
#include "VisNode.h"

class CGdEntity;
class CGeoHeightField;
class CSkSkeletonInstance;
class CVisAnimationSet;

// Maps the attachment-point names an effect's links use to the bones of the source model (side 0) and of
// the target model (side 1). Names that are no attachment point, and every name without a table, stay as
// they are; an attachment point the table lacks gives the empty name.
class CVisFxNodeMasterHelper : public CFxNodeMasterHelper {
public:
    explicit CVisFxNodeMasterHelper(const CVisAnimationSet* sourceTable = nullptr,
                                    const CVisAnimationSet* targetTable = nullptr)
        : m_SourceTable(sourceTable), m_TargetTable(targetTable) {}
    void Translate(std::string& out, const std::string& name, int side) const override;

    const CVisAnimationSet* GetSourceTable() const { return m_SourceTable; }
    const CVisAnimationSet* GetTargetTable() const { return m_TargetTable; }

private:
    const CVisAnimationSet* m_SourceTable;
    const CVisAnimationSet* m_TargetTable;
};

// The size an effect grows with on a host: the diagonal of the node's drawn box over 15, held in
// [0, 0.99999]; 0 while the node has no box.
float VisEffectHostSize(const CDrwNode& host);

// An effect instance the visualisation shows: a copy of the cache's template whose lifetime (its context's
// start and end time, frame-timer seconds; both 0: none) the manager's sweep reads. It leaves the sweep and
// the script-effect store when it is destroyed, wherever that happens. Never cloned. GUI thread only.
class CVisEffectNode : public CFxNodeMaster {
public:
    // An instance of the template hung by the link.
    CVisEffectNode(const CFxNodeMaster& effectTemplate, IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link);
    // An instance without elements holding only a lifetime.
    CVisEffectNode(IDrwScene* scene, double startTime, double endTime, std::unique_ptr<CDrwNodeLink> link = nullptr);
    ~CVisEffectNode() override;

    std::unique_ptr<CDrwNode> Clone(IDrwScene* scene) const override;

    double GetStartTime() const { return GetOwnContext().startTime; }
    double GetEndTime() const { return GetOwnContext().endTime; }
    void SetHostSize(const CDrwNode& host) { GetOwnContext().size = VisEffectHostSize(host); }

    // While off (before the first root) every request reads its effect file again.
    static void SetKeepEffectsCached(bool keep);
    static bool GetKeepEffectsCached();
    // The world's height field, none without a world.
    static const CGeoHeightField* GetWorldHeightField();
    // The cache's template for the name with this request's nodes, skeletons and resolver.
    static CFxNodeMaster& RequestTemplate(const std::string& name, CDrwNode* source, CDrwNode* target,
                                          CSkSkeletonInstance* sourceSkeleton, CSkSkeletonInstance* targetSkeleton,
                                          CFxNodeMasterHelper* resolver);
    // Frame-timer seconds.
    static double Now();
    // The lifetime [now, now + seconds] with the current time 0.
    void SetLifetime(double now, float seconds);
};

// An effect hung under any draw node (a model, an object, a building part), following it. The general case
// the other visuals create.
class CVisFxNodeBase : public CVisEffectNode {
public:
    // Hung under `parent` by a default link with the offset; the resolver is owned by the effect from here.
    CVisFxNodeBase(const std::string& name, IDrwScene* scene, CDrwNode& parent, CDrwNode* source, CDrwNode* target,
                   CSkSkeletonInstance* sourceSkeleton, CSkSkeletonInstance* targetSkeleton,
                   CFxNodeMasterHelper* resolver, const CMatVector3& offset);

    // With the parent's box as host size and, when asked, the effect's sound at the parent.
    static CVisFxNodeBase* Create(const std::string& name, IDrwScene* scene, CDrwNode& parent, CDrwNode* source,
                                  CDrwNode* target, CSkSkeletonInstance* sourceSkeleton,
                                  CSkSkeletonInstance* targetSkeleton, CFxNodeMasterHelper* resolver,
                                  const CMatVector3& offset, bool playSound);
    // On the visual of the entity carrying the script tag; none without such an entity or visual.
    static CVisFxNodeBase* CreateForTag(const std::string& tag, const std::string& name);
};

// An effect from a source entity's visual to a target entity's visual (a spell link, a cast), hung under
// the link's parent. It dies when a followed entity is destroyed.
class CVisFXNode : public CGdEntityListener, public CVisEffectNode {
public:
    static constexpr const char* kDummyEffect = "base\\gfx\\effects\\Effect_Dummy.xml";

    CVisFXNode(const std::string& name, IDrwScene* scene, CDrwNode* source, CDrwNode* target,
               CSkSkeletonInstance* sourceSkeleton, CSkSkeletonInstance* targetSkeleton,
               const CVisAnimationSet* sourceTable, const CVisAnimationSet* targetTable, CGdEntity* sourceEntity,
               CGdEntity* targetEntity, std::unique_ptr<CDrwNodeLink> link, bool followSource, bool followTarget);
    ~CVisFXNode() override;

    // Duration in seconds, 0 for the effect's own timing. None without both visuals.
    static CVisFXNode* CreateLink(CVisNode* source, CVisNode* target, const std::string& name, float duration);
    // From the visual of the entity with that id.
    static CVisFXNode* CreateLinkForEntity(std::uint32_t sourceEntityId, CVisNode* target, const std::string& name,
                                           float duration);
    // The cast effect (kind 1 or 2) of the spell the source figure is casting; follows the target only.
    static CVisFXNode* CreateSpellCast(int kind, CVisNode* source, CVisNode* target, float duration);

    CGdEntity* GetSourceEntity() const { return m_SourceEntity; }
    CGdEntity* GetTargetEntity() const { return m_TargetEntity; }

    // CGdEntityListener
    void OnEntityDestroyed(CGdEntity* entity) override;

private:
    bool ListensToSource() const { return m_FollowSource && m_SourceEntity; }
    bool ListensToTarget() const { return m_FollowTarget && m_TargetEntity && m_TargetEntity != m_SourceEntity; }

    CGdEntity* m_SourceEntity;
    CGdEntity* m_TargetEntity;
    bool m_FollowSource;
    bool m_FollowTarget;
    CBaseRegistration m_SourceListening;
    CBaseRegistration m_TargetListening;
};

// An effect on a target visual that lasts as long as a spell entity exists.
class CVisSpellBuffFXNode : public CGdEntityListener, public CVisEffectNode {
public:
    CVisSpellBuffFXNode(CGdEntity* spell, const std::string& name, IDrwScene* scene, CVisNode& target);
    ~CVisSpellBuffFXNode() override;

    CGdEntity* GetSpell() const { return m_Spell; }

    // CGdEntityListener
    void OnEntityDestroyed(CGdEntity* entity) override;

private:
    CGdEntity* m_Spell;
    CBaseRegistration m_SpellListening;
};

// A top-level scene node holding an effect at a world position for a time, its fade value optionally
// following the sine of a 0 … π ramp. Nobody holds it: it deletes itself in the first update after its end.
class CVisPositionedFXNode : public CVisNodeBase {
public:
    // Box relative to the position; duration 0 takes the effect's own window.
    CVisPositionedFXNode(IDrwScene* scene, const std::string& name, const CGeoAABox& box,
                         const CMatVector3& position, float duration, bool fadeOn);
    ~CVisPositionedFXNode() override;

    void UpdateVolumes() override;
    // At most once per clock frame; false after deleting itself.
    bool Update(CDspView& view) override;

    CFxNodeMaster* GetEffect() const { return m_Effect; }
    double GetEndTime() const { return m_EndTime; }
    const SVisRamp& GetRamp() const { return *m_Ramp; }

private:
    bool m_FadeOn;
    double m_LastFadeTime;
    double m_EndTime = 0.0;
    CGeoAABox m_LocalBox;
    std::unique_ptr<SVisRamp> m_Ramp;
    CFxNodeMaster* m_Effect = nullptr;  // a child
    CBaseRegistration m_TreeEntry;      // in the scene's spatial tree
};

// A top-level scene node holding one run of an effect at a world position; deletes itself after it.
class CVisImpactFXNode : public CVisNodeBase {
public:
    CVisImpactFXNode(IDrwScene* scene, const std::string& name, const CGeoAABox& box, const CMatVector3& position);
    ~CVisImpactFXNode() override;

    void UpdateVolumes() override;
    // False after deleting itself.
    bool Update(CDspView& view) override;

    double GetCreationTime() const { return m_CreationTime; }
    float GetEndTime() const { return m_EndTime; }

private:
    CGeoAABox m_LocalBox;
    double m_CreationTime;
    float m_EndTime = 0.0f;
    CBaseRegistration m_TreeEntry;  // in the scene's spatial tree
};

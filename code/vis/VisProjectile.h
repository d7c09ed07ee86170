#pragma once

#include <string>

#include "BaseRegistration.h"
#include "GdEntityPositionedListener.h"
#include "MatVector3.h"
#include "VisNode.h"

class CGdProjectileBase;

// The visual of a projectile: an effect trail or a mesh drawn between the last two positions the game gave
// the projectile, interpolated by the fraction of the current game step, heading along the shortest turn.
// Deletes itself (leaving the manager's map) when the projectile goes. GUI thread only.
class CVisProjectile : public CVisNode, public CGdEntityPositionedListener {
public:
    static constexpr const char* kBoltTrail = "base/gfx/effects/Effect_Misc_BoltTrail_Sound.xml";
    static constexpr const char* kArrowTrail = "base/gfx/effects/Effect_Misc_ArrowTrail_Sound.xml";
    // The sub-category whose default trail is the bolt's.
    static constexpr std::uint32_t kBoltKind = 2;

    // projectile is not owned and outlives the node.
    CVisProjectile(IDrwScene* scene, CGdProjectileBase* projectile);
    ~CVisProjectile() override;

    // What the projectile shows: its spell's name, else its shooter's (the record's first kind-16 entry),
    // else the trail of its kind.
    static std::string GetModelName(const CGdProjectileBase& projectile);

    // Pose between the last two positions by the step fraction, once per clock frame. True.
    bool Update(CDspView& view) override;
    void RegisterListeners() override;
    void UnregisterListeners() override;

    // CGdEntityPositionedListener
    void OnPositionedDestroyed(CGdEntityPositioned* entity) override;
    void OnVisPositionChanged(CGdEntityPositioned* entity, const CMatVector3& previous) override;

    CDrwNode* GetModel() const { return m_Model; }
    const CMatVector3& GetPreviousPosition() const { return m_PreviousPosition; }
    const CMatVector3& GetCurrentPosition() const { return m_CurrentPosition; }
    float GetPreviousHeading() const { return m_PreviousHeading; }
    float GetShownHeading() const { return m_ShownHeading; }
    float GetCurrentHeading() const { return m_CurrentHeading; }
    float GetPitch() const { return m_Pitch; }

private:
    CGdProjectileBase* m_Projectile;
    CBaseRegistration m_Listening;  // with the entity
    CBaseRegistration m_TreeEntry;  // in the scene's spatial tree
    CDrwNode* m_Model = nullptr;  // a child: the effect or the mesh
    CMatVector3 m_PreviousPosition;
    CMatVector3 m_CurrentPosition;
    float m_PreviousHeading = 0.0f;
    float m_ShownHeading = 0.0f;
    float m_CurrentHeading = 0.0f;
    float m_Pitch = 0.0f;
};

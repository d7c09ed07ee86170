#pragma once

#include <memory>

#include "VisOverlayNode.h"

class CDrwMeshNode;
class CDspMonoColorMaterial;
class CDspStdTexture;
class CTrnDecalNodeDynamic;
class CVisNotificationNode;

// The selection ring under an entity: a dynamic terrain decal sized by the figure or object (with a second,
// turning hero decal for heroes and avatars), or a ring mesh around buildings. Its colour follows the kind
// the owner sets (SetDonut); shown while rings are switched on (CVisMain's overlay switches). A child of the
// owner (translation link); at the end of a fade-out it detaches and the owner deletes it (RemoveDonut). The
// owner's overlay holder owns it; it owns its decal, ring mesh node and material. GUI thread only.
class CVisDonutDecal : public CVisOverlayNode {
public:
    static constexpr float kTurnRate = 0.31415927f;  // radians per second

    CVisDonutDecal(CVisNotificationNode& owner, int kind);
    ~CVisDonutDecal() override;

    // Kind 0 fades the ring out; any other takes the kind's colour and fades it in.
    void SetKind(int kind);
    // Visible bit from the rings switch; once per clock frame the fade and the turning. False once a fade-out
    // has ended (the ring is gone then).
    bool Update(CDspView& view) override;

    int GetKind() const { return m_Kind; }
    bool IsTurning() const { return m_Turning; }
    float GetSize() const { return m_Size; }
    const float* GetColour() const { return m_Colour; }
    const float* GetSecondColour() const { return m_SecondColour; }
    CTrnDecalNodeDynamic* GetDecal() const { return m_Decal; }
    // The hero decal (a child, not given later colours), or null.
    CTrnDecalNodeDynamic* GetHeroDecal() const { return m_HeroDecal; }
    CDrwMeshNode* GetRingNode() const { return m_RingNode; }
    CDspMonoColorMaterial* GetRingMaterial() const { return m_RingMaterial.get(); }
    CVisNotificationNode* GetOwner() const { return m_Owner; }

    // The colour of a kind: 1, 3 light green; 4 dark green; 6, 8 red; 10, 12 blue; any other white.
    static void KindColour(int kind, float rgb[3]);
    // trunc(size × π) within 20..50.
    static std::uint32_t RingSegments(float size);

protected:
    void OnFadedOut() override;

private:
    void Build();
    void AttachToOwner();
    CTrnDecalNodeDynamic* MakeDecal(CDspStdTexture* texture);
    void MakeSizeDecal(int index);
    void MakeRingMesh();
    void ApplyColour();

    int m_Kind;
    bool m_Turning = false;
    float m_Size = 0.0f;
    float m_Colour[3] = {1.0f, 0.0f, 1.0f};
    float m_SecondColour[3] = {1.0f, 0.0f, 1.0f};
    // Children: owned through the node tree, deleted before the material.
    CTrnDecalNodeDynamic* m_Decal = nullptr;
    CTrnDecalNodeDynamic* m_HeroDecal = nullptr;
    CDrwMeshNode* m_RingNode = nullptr;
    std::unique_ptr<CDspMonoColorMaterial> m_RingMaterial;
    CVisNotificationNode* m_Owner;
    std::uint64_t m_LastFrame = 0;
};

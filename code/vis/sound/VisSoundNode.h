#pragma once

#include <cstdint>
#include <string>

#include "BaseRegistration.h"
#include "DrwNode.h"
#include "GeoAABox.h"

class CSonoSoundSystem;

// A draw node that carries a positioned sound of the sound-effects manager. It hangs under a parent node,
// follows it, and is updated every frame by the effect plug-in with the listener point: it starts its sound
// when the listener comes into range, moves the channel with itself, and stops (looping) or deletes itself
// (one-shot) when the listener leaves or the fog of war hides it. A node that deletes itself leaves its
// parent; otherwise it goes with the parent. GUI thread only.
class CVisSoundNode : public CDrwNode {
public:
    // Visibility of the fog of war below which a node is not heard.
    static constexpr std::uint8_t kAudibleVisibility = 128;

    // Linked to the parent (offset 0) when there is one. Loops 0 is endless.
    CVisSoundNode(IDrwScene* scene, CSonoSoundSystem* root, CDrwNode* parent, const std::string& file,
                  std::uint32_t volumeId, float maxDistance, float minDistance, std::int32_t loops);
    // Stops the sound (1 ms fade).
    ~CVisSoundNode() override;

    // The sound-effects manager's 3D play at the world position: mode 0 when looping, else 2.
    virtual void Start();
    // Fades the sound out over 1 ms.
    virtual void Stop();
    virtual bool IsInRange(const CMatVector3& /*listener*/) const { return false; }
    virtual bool IsLooping() const { return m_Loops == 0; }
    virtual bool IsPlaying() const { return m_Playing; }
    using CDrwNode::SetTransform;
    // Places the node at the position (no rotation).
    virtual void SetTransform(const CMatVector3& position) = 0;
    // Per frame from the effect plug-in; false when the node deleted itself (do not touch it any more).
    virtual bool Update(const CMatVector3& listener);
    // The draw update has nothing to do: the plug-in drives the sound.
    bool Update(CDspView&) override { return true; }

    const std::string& GetFile() const { return m_File; }
    std::int32_t GetId() const { return m_Id; }
    float GetMaxDistance() const { return m_MaxDistance; }
    float GetMinDistance() const { return m_MinDistance; }
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume) { m_Volume = volume; }
    std::int32_t GetLoops() const { return m_Loops; }
    std::uint32_t GetVolumeId() const { return m_VolumeId; }

private:
    std::string m_File;
    CSonoSoundSystem* m_Root;
    bool m_Playing = false;
    std::int32_t m_Id = 0;
    float m_MaxDistance;
    float m_MinDistance;
    float m_Volume = 1.0f;
    std::int32_t m_Loops;
    std::uint32_t m_VolumeId;
};

// A sound heard within a radius (its maximum distance) in x and z. Lives in the scene's spatial tree as an
// element of the sound list with the cube ± radius around its world position.
class CVisSoundSphere : public CVisSoundNode {
public:
    // The spatial tree's list of sound spheres.
    static constexpr std::uint32_t kTreeList = 2;

    CVisSoundSphere(IDrwScene* scene, CSonoSoundSystem* root, CDrwNode* parent, const std::string& file,
                    std::uint32_t volumeId, float maxDistance, float minDistance, std::int32_t loops);
    ~CVisSoundSphere() override;

    // Planar distance to the listener below the radius.
    bool IsInRange(const CMatVector3& listener) const override;
    // An identity transform at the position; the node moves in the spatial tree.
    void SetTransform(const CMatVector3& position) override;
    // The base's volumes; the tree box follows the new world position.
    void UpdateVolumes() override;

    float GetRadius() const { return m_Radius; }
    const CGeoAABox& GetBox() const { return m_Box; }

private:
    void UpdateSphereBox();

    float m_Radius;
    CGeoAABox m_Box;
    CBaseRegistration m_TreeEntry;  // in the scene's spatial tree
};

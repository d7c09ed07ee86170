#pragma once

#include <cstdint>
#include <string>

#include "DrwAnimatedMeshFileNode.h"
#include "DrwMeshNode.h"
#include "SkSkeletonInstance.h"
#include "VisFadeNode.h"

class CDrwResource;
class CSkAnimation;
class CVisBuilding;

// The transition of one model part of a building: it slides out of the ground or into it (modes 0 and 2) or
// fades its opacity (mode 1), timed in seconds from now or as a window of game steps. When a fade-out has run
// down the building removes the part. GUI thread only.
class CVisBuildingUpgradeBase : public CVisFadeNode {
public:
    // The render-queue pass both part kinds draw in.
    static constexpr std::uint32_t kRenderPass = 4;

    // A timed transition over `seconds` of the frame timer.
    CVisBuildingUpgradeBase(CVisBuilding* building, float seconds);
    // A transition over the steps fromStep..toStep of the visualisation clock.
    CVisBuildingUpgradeBase(CVisBuilding* building, std::uint32_t fromStep, std::uint32_t toStep, std::uint16_t mode);

    // Restarts the transition for `seconds` from the present step time.
    void StartFade(float seconds, std::uint16_t mode);
    void SetTimeWindow(std::uint32_t fromStep, std::uint32_t toStep, std::uint16_t mode);
    // Runs to the target over |target − value| × factor seconds; the window end stays.
    void RestartFade(float factor, std::uint16_t mode);

    std::uint16_t GetMode() const { return m_Mode; }
    bool IsFinished() const { return m_Finished != 0; }
    std::uint32_t GetWindowStart() const { return m_WindowStart; }
    std::uint32_t GetWindowEnd() const { return m_WindowEnd; }
    std::int32_t GetSlotId() const { return m_SlotId; }
    void SetSlotId(std::int32_t id) { m_SlotId = id; }
    // The draw node the part is.
    virtual CDrwNode& GetNode() = 0;

protected:
    void OnFadedOut() override;
    // Once per frame; false when the part has removed itself (it is deleted then).
    bool UpdateTransition(CDrwNode& node);

private:
    CVisBuilding* m_Building;
    std::uint16_t m_Mode = 0;
    std::int32_t m_Finished = 0;
    std::uint32_t m_WindowStart = 0;
    std::uint32_t m_WindowEnd = 0;
    std::int32_t m_SlotId = -1;
};

// A model part drawn from a static mesh, linked under the building node.
class CVisStaticBuildingUpgrade : public CDrwMeshFileNode, public CVisBuildingUpgradeBase {
public:
    // Timed: the transition starts at once. Throws CFsException when the mesh does not load.
    CVisStaticBuildingUpgrade(CVisBuilding* building, const std::string& model, float seconds, std::uint16_t mode);
    // Windowed over the steps.
    CVisStaticBuildingUpgrade(CVisBuilding* building, const std::string& model, std::uint32_t fromStep,
                              std::uint32_t toStep, std::uint16_t mode);
    ~CVisStaticBuildingUpgrade() override;

    bool Update(CDspView& view) override;
    CDrwNode& GetNode() override { return *this; }
};

// A model part drawn from an animated mesh that plays its animation once its transition has finished.
class CVisAnimatedBuildingUpgrade : public CDrwAnimatedMeshFileNode, public CVisBuildingUpgradeBase {
public:
    // Throws CFsException when the mesh does not load; a missing animation leaves the part unanimated.
    CVisAnimatedBuildingUpgrade(CVisBuilding* building, const std::string& model, const std::string& animation,
                                std::uint32_t fromStep, std::uint32_t toStep, std::uint16_t mode);
    ~CVisAnimatedBuildingUpgrade() override;

    bool Update(CDspView& view) override;
    CDrwNode& GetNode() override { return *this; }
    const CSkAnimNode& GetLeaf() const { return m_Leaf; }

private:
    const CSkAnimation* m_Animation = nullptr;
    CSkAnimNode m_Leaf;
};

// The mesh of a part's model name (".drs" appended; the empty name gives the building dummy) from the
// visualisation manager's cache. Throws CFsException (code 7) when it does not load.
const CDrwResource& VisBuildingPartMesh(const std::string& model);

#pragma once

#include <cstdint>

class CPlnMain;
class CPlnResource;

// One placed copy of a shared tree: which level of detail of each part to draw and with which alpha value.
// Made by the tree's CreateInstance; the tree must outlive it. GUI thread only.
class CPlnInstance {
public:
    explicit CPlnInstance(CPlnResource& resource) : m_Resource(resource) {}
    virtual ~CPlnInstance() = default;
    CPlnInstance(const CPlnInstance&) = delete;
    CPlnInstance& operator=(const CPlnInstance&) = delete;

    // Whether the current branch level is drawn; then its triangle count and alpha (0..1).
    virtual bool GetBranchDraw(std::uint32_t& primitives, float& alpha) = 0;
    virtual bool GetFrondDraw(std::uint32_t& primitives, float& alpha) = 0;
    // Whether leaf level `level` is one of the two levels drawn now; then its alpha and triangle count.
    virtual bool GetLeafDraw(std::uint32_t level, float& alpha, std::uint32_t& primitives) = 0;
    // The far picture as two crossed quads into the manager's batch of the tree's picture.
    virtual void AddBillboards(CPlnMain& batches) = 0;
    // Level of detail from the distance to the camera the manager gave the kit.
    virtual void ComputeLod() = 0;

    CPlnResource& GetResource() const { return m_Resource; }

private:
    CPlnResource& m_Resource;
};

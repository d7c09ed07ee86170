#pragma once

#include <memory>

#include "PlnInstance.h"
#include "TreeKit.h"

class CPlnResourceST;

// A tree instance over a kit instance (owned). Every query fills the tree's shared geometry record.
class CPlnInstanceST : public CPlnInstance {
public:
    // 1/255: the kit's alpha values run 0..255.
    static constexpr float kAlphaScale = 0.003921569f;

    CPlnInstanceST(std::unique_ptr<ITreeKitTree> instance, CPlnResourceST& resource);
    ~CPlnInstanceST() override;

    bool GetBranchDraw(std::uint32_t& primitives, float& alpha) override;
    bool GetFrondDraw(std::uint32_t& primitives, float& alpha) override;
    bool GetLeafDraw(std::uint32_t level, float& alpha, std::uint32_t& primitives) override;
    void AddBillboards(CPlnMain& batches) override;
    void ComputeLod() override;

    ITreeKitTree& GetKitInstance() const { return *m_Instance; }

private:
    std::unique_ptr<ITreeKitTree> m_Instance;
    CPlnResourceST& m_Tree;
};

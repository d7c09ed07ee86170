#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "PlnMain.h"
#include "TreeKit.h"

class CPlnResourceST;

// The plant manager over the tree kit: one resource per tree file, shared with a reference count; the wind;
// the camera handed to the kit and the trees' leaf tables. GUI thread only.
class CPlnMainST : public CPlnMain {
public:
    explicit CPlnMainST(std::unique_ptr<ITreeKit> kit = CreateTreeKit());
    ~CPlnMainST() override;

    // The manager over the tree kit, null outside its life.
    static CPlnMainST* GetInstance();

    CPlnResource* LoadTree(const std::string& name, std::uint32_t seed) override;
    void ReleaseTree(CPlnResource* resource) override;
    std::unique_ptr<CPlnWind> CreateWind(const void* parameters) override;
    void SetCamera(const CMatVector3& position) override;

    ITreeKit& GetKit() const { return *m_Kit; }
    std::size_t GetTreeCount() const { return m_Trees.size(); }

private:
    struct STree {
        std::uint32_t seed = 0;
        std::uint32_t references = 0;
        std::unique_ptr<CPlnResourceST> resource;
    };
    std::unique_ptr<ITreeKit> m_Kit;
    std::map<std::string, STree> m_Trees;
};

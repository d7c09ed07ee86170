#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "DspGeneratedShader.h"
#include "DspIndices.h"
#include "DspTexture.h"
#include "DspVertices.h"
#include "MatVector3.h"

class CPlnResource;
class CPlnWind;

// The billboard shader classes: the pixel class with variants for 1.1, 1.4 and 2.0, the vertex class for 1.1
// and 2.0, all of key 0.
namespace PlnBillboardShaderClasses {
const SDspShaderClass& VS_Billboards();
const SDspShaderClass& PS_Billboards();
}  // namespace PlnBillboardShaderClasses

// Billboard vertices: position, colour, one coordinate pair. A quad is four of them.
struct SPlnBillboardVertex {
    float position[3];
    std::uint32_t color;
    float texCoord[2];
};
static_assert(sizeof(SPlnBillboardVertex) == 24);

class CPlnBillboardVertices : public TDspFixedVertices<0x28001, 24> {
public:
    static constexpr std::uint32_t kUsage = 11;
    explicit CPlnBillboardVertices(std::uint32_t count) : TDspFixedVertices(count, kUsage) {}
};

// The billboards of one image collected this frame: locked vertices filled by plain copies.
struct SPlnBillboardBatch {
    std::string name;
    CDspTexture* texture = nullptr;  // the manager's
    std::unique_ptr<CPlnBillboardVertices> vertices;
    std::uint32_t capacity = 0;  // quads
    std::uint32_t count = 0;
    std::uint32_t overflow = 0;
    std::uint8_t* cursor = nullptr;  // null while the vertices could not be locked: quads are dropped
};

// The plant manager: the trees (in the derived class) and the far billboards of trees, one batch per
// billboard image. The visualisation creates it with its scene and deletes it with it; GetMain is null
// outside that time. GUI thread only.
class CPlnMain {
public:
    static constexpr std::uint32_t kInitialCapacity = 100;
    static constexpr std::uint32_t kQuadBytes = 4 * sizeof(SPlnBillboardVertex);

    CPlnMain();
    virtual ~CPlnMain();
    CPlnMain(const CPlnMain&) = delete;
    CPlnMain& operator=(const CPlnMain&) = delete;

    static CPlnMain* GetMain();
    // Different for every manager the process makes: holders of a tree tell by it whether the manager that
    // gave it (and the tree with it) is still the one alive.
    std::uint64_t GetSerial() const { return m_Serial; }

    // The shared tree of a file, made on first use; `seed` only counts for the first.
    virtual CPlnResource* LoadTree(const std::string& name, std::uint32_t seed) = 0;
    virtual void ReleaseTree(CPlnResource* resource) = 0;
    // A wind over the caller's parameter block (CVisWindSettings), which must outlive it.
    virtual std::unique_ptr<CPlnWind> CreateWind(const void* parameters) = 0;
    virtual void SetCamera(const CMatVector3& position) = 0;

    // The texture of a billboard image, loaded and given a batch on first use; null when it could not be
    // loaded (remembered: the file is not tried again).
    CDspTexture* GetBillboardTexture(const std::string& name);
    // Appends a quad, offset by `translation`, to the batch of `name`; unknown names and full batches drop
    // it.
    void AddBillboard(const std::string& name, const CMatVector3& translation,
                      const SPlnBillboardVertex quad[4]);
    // Once per frame: the camera to the trees, then every batch closed, grown when it overflowed, and
    // reopened.
    void PrepareBillboards(const CMatVector3& cameraPosition);
    void RebuildIndices();

    const std::vector<SPlnBillboardBatch>& GetBatches() const { return m_Batches; }
    const CDspStdIndices* GetIndices() const { return m_Indices.get(); }
    std::uint32_t GetIndexCapacity() const { return m_IndexCapacity; }
    const CDspDynamicTexture* GetWhiteTexture() const { return m_WhiteTexture.get(); }
    std::int32_t GetDeclaration() const { return m_Declaration; }
    const CDspGeneratedShader* GetPixelShader() const { return m_PixelShader.get(); }
    const CDspGeneratedShader* GetVertexShader() const { return m_VertexShader.get(); }

private:
    struct STexture {
        std::unique_ptr<CDspStdTexture> texture;
        std::string name;
    };
    static void OpenBatch(SPlnBillboardBatch& batch);

    std::unique_ptr<CDspGeneratedShader> m_PixelShader;
    std::unique_ptr<CDspGeneratedShader> m_VertexShader;
    std::unique_ptr<CDspStdIndices> m_Indices;
    std::uint32_t m_IndexCapacity = kInitialCapacity;
    std::unique_ptr<CDspDynamicTexture> m_WhiteTexture;
    std::vector<STexture> m_Textures;
    std::vector<SPlnBillboardBatch> m_Batches;
    std::unordered_map<std::string, std::size_t> m_BatchIndex;
    std::int32_t m_Declaration = -1;
    std::uint64_t m_Serial;
};

#pragma once

#include <cstdint>
#include <memory>

#include "GeoAABox.h"
#include "GeoRay.h"
#include "MatVector3.h"
#include "PlnInstance.h"

class CDspMesh;
class CPlnBranchMaterial;
class CPlnFrondMaterial;
class CPlnLeafMaterial;

// One loaded tree shared by every plant node that shows it: its meshes, materials and box, its instances and
// ray picking.
class CPlnResource {
public:
    // An instance of the tree placed at the position (null when the tree was not computed).
    virtual std::unique_ptr<CPlnInstance> CreateInstance(const CMatVector3& position) = 0;
    virtual CGeoRayHit IntersectRay(const CGeoRay& ray) const = 0;
    virtual CDspMesh* GetBranchMesh() const = 0;
    virtual CPlnBranchMaterial* GetBranchMaterial() const = 0;
    virtual CDspMesh* GetFrondMesh() const = 0;
    virtual CPlnFrondMaterial* GetFrondMaterial() const = 0;
    virtual std::uint32_t GetLeafLodCount() const = 0;
    virtual CDspMesh* GetLeafMesh(std::uint32_t level) const = 0;
    virtual CPlnLeafMaterial* GetLeafMaterial() const = 0;
    virtual CGeoAABox GetBoundingBox() const = 0;
    virtual ~CPlnResource() = default;
};

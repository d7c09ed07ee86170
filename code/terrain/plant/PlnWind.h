#pragma once

#include <cstdint>

#include "MatMatrix44.h"
#include "MatVector3.h"

// The plant wind: advanced once per frame, read by the tree materials through the plant draw nodes.
class CPlnWind {
public:
    // Advances by the frame time under the external strength (0..1) from the direction; returns the
    // strength the trees bend with.
    virtual float Advance(float dt, float strength, const CMatVector3& direction) = 0;
    // The leaf-card matrices for the camera's view direction.
    virtual void ComputeLeafMatrices(const CMatVector3& cameraDirection) = 0;
    virtual std::uint32_t GetMatrixCount() const = 0;
    virtual const CMatMatrix44* GetMatrices() const = 0;
    virtual std::uint32_t GetLeafMatrixCount() const = 0;
    virtual const CMatMatrix44* GetLeafMatrices() const = 0;
    virtual ~CPlnWind() = default;
};

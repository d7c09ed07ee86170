#pragma once

#include <cstdint>

class CDrwNode;
class CGdEntity;

// What the overlay nodes read of the entity they hang above.
struct SVisFigureFacts {
    float cylinderRadius = 0.0f;
    std::uint32_t radiusType = 0;
    std::uint32_t flags = 0;
    std::uint32_t task = 0;
    std::uint32_t owner = 0;  // 0: no owning player
};

struct SVisBuildingFacts {
    float barScale = 1.0f;      // width scale of the health bar
    float ringHalfSize = 0.0f;  // half the size of the selection ring
};

// How the overlay nodes learn about figures and buildings. By default the figures and buildings answer
// themselves (the building from its RTS or NPC record); tests install doubles for entities of their own.
class IVisOverlayFacts {
public:
    virtual ~IVisOverlayFacts() = default;
    // False when the entity is no figure.
    virtual bool GetFigure(const CGdEntity& entity, SVisFigureFacts& facts) const = 0;
    // False when the entity is no building.
    virtual bool GetBuilding(const CGdEntity& entity, SVisBuildingFacts& facts) const = 0;

    static const IVisOverlayFacts& Get();
    // Not owned; nullptr restores the default.
    static void Set(const IVisOverlayFacts* facts);
};

// The size a figure's bar and ring take: twice the cylinder radius, 3.0 from 3.2 on.
float VisFigureOverlaySize(float cylinderRadius);

// The draw-node settings every overlay node but the ring takes: no shadows, fog or own entry in the render
// flags, its own entry flag set, render pass 32.
void VisSetOverlayDrawFlags(CDrwNode& node);

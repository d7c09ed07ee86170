#pragma once

#include "BaseRegistration.h"
#include "DrwNode.h"
#include "DrwRenderContext.h"

// A light that registers under its light box in list 1 of its scene's spatial tree from construction to
// destruction and adds itself to the render contexts of nearby objects; no render queue collects the light
// itself (pass mask 0).
class CDrwLightSource : public CDrwNode {
public:
    // With a link the box is moved to its centre's image through the link.
    CDrwLightSource(const CGeoAABox& box, IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link = nullptr);
    // Copies the node part and the box and registers the copy.
    CDrwLightSource(const CDrwLightSource& source, IDrwScene* scene);
    ~CDrwLightSource() override;

    virtual void AddToContext(CDrwRenderContext& context) const = 0;
    virtual CGeoSphere GetBoundingSphere() const = 0;
    virtual CMatVector3 GetColour() const = 0;

    int GetLightKind() const override { return int(m_LightKind); }
    void AddLightTo(CDrwRenderContext& context) const override { AddToContext(context); }
    const CGeoAABox& GetBox() const { return m_Box; }

protected:
    uint32_t m_LightKind = 0;
    CGeoAABox m_Box{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    CBaseRegistration m_TreeEntry;  // in the scene's spatial tree

private:
    void Register();
};

// A point light: colour, radius, intensity and position; its box is the cube position ± radius.
class CDrwLightSourcePoint : public CDrwLightSource {
public:
    using SParameters = CDrwRenderContext::SPointLightParameters;

    CDrwLightSourcePoint(const SParameters& parameters, IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link = nullptr);
    CDrwLightSourcePoint(const CDrwLightSourcePoint& source, IDrwScene* scene);

    using CDrwNode::Clone;
    std::unique_ptr<CDrwNode> Clone(IDrwScene* scene) const override;
    // Stores the box and moves the tree entry when registered (linked or not, so a moved light is found
    // where it is).
    void SetBox(const CGeoAABox& box);
    // The position follows the world translation; box and the kind-1 volume are position ± radius.
    void UpdateVolumes() override;
    // AddPointLight(parameters, parameter).
    void AddToContext(CDrwRenderContext& context) const override;
    // (radius, position).
    CGeoSphere GetBoundingSphere() const override;
    CMatVector3 GetColour() const override;

    const SParameters& GetParameters() const { return m_Parameters; }
    // Taken as given; the box follows at the next UpdateVolumes.
    void SetParameters(const SParameters& parameters) { m_Parameters = parameters; }
    float GetParameter() const { return m_Parameter; }
    void SetParameter(float parameter) { m_Parameter = parameter; }

private:
    float m_Parameter = 0.35f;
    SParameters m_Parameters;
};

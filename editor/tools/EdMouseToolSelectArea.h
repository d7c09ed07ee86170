#pragma once

#include <memory>

#include "EdMouseToolGrid.h"
#include "MatMatrix43.h"

class CDspSingleColorMaterial;
class CDspStdMesh;

// Tool 11: edits the view's area selection. Each press first fits the selection to the map size (which
// empties it only when the size changed); then the left button adds the mouse cell as the newest corner, the
// right button removes the newest corner and the middle button removes all. Draws the selection and a
// spinning blue upside-down pyramid that bobs above the terrain under the mouse. Needs the central view;
// GUI thread only.
class CEdMouseToolSelectArea : public CEdMouseToolGrid {
    Q_OBJECT
public:
    static constexpr float kBobStep = 0.1f;
    static constexpr float kBobTop = 1.5f;
    static constexpr float kSpin = 0.04f;
    static constexpr float kLift = 0.2f;

    CEdMouseToolSelectArea();
    ~CEdMouseToolSelectArea() override;

    void Draw() override;
    // One step of the bob animation.
    void Update() override;
    void MousePress(QMouseEvent* event) override;
    void MouseRelease(QMouseEvent*) override {}
    EMouseTool GetType() const override { return eSelectArea; }

    // Makes the indicator's mesh and material when they do not exist yet (the tool exists before any
    // display device does).
    void BuildIndicator();
    CDspStdMesh* GetIndicatorMesh() const { return m_Mesh.get(); }
    CDspSingleColorMaterial* GetIndicatorMaterial() const { return m_Material.get(); }
    const CMatMatrix43& GetIndicatorTransform() const { return m_Transform; }
    float GetBobOffset() const { return m_Bob; }

private:
    std::unique_ptr<CDspStdMesh> m_Mesh;
    std::unique_ptr<CDspSingleColorMaterial> m_Material;
    CMatMatrix43 m_Transform;
    float m_Bob = 0.0f;
    float m_BobStep = kBobStep;
};

#pragma once

#include <vector>

#include "EdMouseToolEntity.h"
#include "EdPlacement.h"
#include "MatVector2.h"

class CGdObject;

// Places map objects and resource objects (tool 7), one per click or sprayed: a spray puts up to the
// palette's density of them at random points within 1.4 × the brush size around the mouse, as one undo
// step. '*' and '/' raise and lower the height offset; Control frees the placement from the footprint test
// (held, or toggled on release with `ctrlToggles`). Needs the central view for the mouse and keys; GUI thread
// only.
class CEdMouseToolObject : public CEdMouseToolEntity {
    Q_OBJECT
public:
    void SetValue(const SToolValue& value) override;
    // Entity base, then the height keys and Control.
    void Update() override;
    void MousePress(QMouseEvent* event) override;
    void Draw() override;
    EMouseTool GetType() const override { return eObject; }

    void Place();
    // Draws the spray offsets afresh: the generator is seeded with the time in seconds modulo 3600, so the
    // preview and a click in the same second agree. Distinct points; none while the density is 0.
    void MakeSprayOffsets();
    const std::vector<CMatVector2>& GetSprayOffsets() const { return m_SprayOffsets; }
    uint16_t GetSprayRadius() const { return m_SprayRadius; }
    void SetSprayRadius(uint16_t cells) { m_SprayRadius = cells; }
    bool IsFreePlacement() const { return m_Free.IsOn(); }
    float GetHeightOffset() const { return m_Value.value; }

private:
    // A single object or resource at (x, z) with the current heading; null (nothing made) when the check
    // fails there.
    CGdObject* PlaceOne(float x, float z);

    int32_t m_StarBefore = 0;
    int32_t m_SlashBefore = 0;
    EdPlacement::CFreePlacement m_Free;
    uint16_t m_SprayRadius = 1;
    std::vector<CMatVector2> m_SprayOffsets;
};

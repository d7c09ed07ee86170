#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "EdMouseTool.h"

class CDspMaterial;
class CDspSingleColorMaterial;
class CEdEntityPreview;
class CGeoMesh;
class CResBase;

// Base of the tools that place entities: a preview model under the cursor, tinted red or green by the
// placement check, turned with the middle button held and the mouse moved up and down, or with '+' and '-'
// (Shift: pitch, '<': roll, else heading; angles kept in 0 … 2π). Stepped rotation turns by the record's
// step per 11 pixels or per key press, continuous rotation by 0.1 per mouse event or 0.01 per update with a
// key held. Needs the central view (CEdGameWidget) for the mouse and the keys. GUI thread only.
class CEdMouseToolEntity : public CEdMouseTool {
    Q_OBJECT
public:
    enum EAxis : int { ePitch = 0, eHeading = 1, eRoll = 2 };

    CEdMouseToolEntity();
    ~CEdMouseToolEntity() override;

    // Pitch and roll back to 0; every entity tool calls this first from its own SetValue.
    void SetValue(const SToolValue& value) override;
    // Key rotation of the preview.
    void Update() override;
    // Rotation while the middle button is held, else the preview follows the mouse.
    void MouseMove(QMouseEvent* event) override;
    // The middle button's flag.
    void MousePress(QMouseEvent* event) override;
    void MouseRelease(QMouseEvent* event) override;

    // Adds the angle to pitch (0), heading (1) or roll (2), brought back into 0 … 2π; other axes change
    // nothing.
    void Rotate(int axis, float angle);
    // The grid point under the mouse when `snap`, else the exact terrain hit.
    void UpdatePosition(int32_t snap);
    void GetPosition(float& x, float& z) const {
        x = m_X;
        z = m_Z;
    }
    // Puts the tool where a mouse move over (x, z) would (placing by code, tests).
    void SetPosition(float x, float z) {
        m_X = x;
        m_Z = z;
    }
    // Whether an entity carries the script tag.
    static bool TagExists(const std::string& tag);

    void LoadPreview(const CResBase& record, bool alternative);
    void ReleasePreview();
    CEdEntityPreview& GetPreview() { return *m_Preview; }
    // Draws the preview at (x, terrain height + offset, z), turned by the heading and, with `fullRotation`,
    // then about its own x axis by the pitch and its own z axis by the roll.
    void DrawPreview(float x, float z, float heightOffset, CDspMaterial* material, bool fullRotation);
    // Whether the entity may stand at (x, z): the preview's box must keep off the near edges and 5 units off
    // the far ones (red otherwise); with `boundsOnly` that is all (no tint). Else the record's collision shape
    // (category 2 building, RTS or NPC by `isRts`; 3 object; 5 resource) must be free for the path map and
    // the world (green, else red); other categories and records without a shape pass untinted. Sets the
    // current tint. An unknown type id is the database's critical error (its default record has no shape).
    bool CheckPlacement(bool boundsOnly, float x, float z, int32_t category, uint32_t typeId, int32_t isRts);
    // The shape's part of the check at (x, z), turned by the heading: green when the path map and the world
    // take it there, else red.
    bool CheckShape(const CGeoMesh& shape, float x, float z);
    // Why the last check failed, as the status line says it ("Cannot place here: ..."); empty when it passed.
    std::string DescribeRefusal() const;
    // Shows DescribeRefusal in the view's status line (nothing when the check passed or there is no view).
    void ShowRefusal() const;
    // The tint the last check chose: null, red or green.
    CDspMaterial* GetPreviewMaterial() const { return m_PreviewMaterial; }
    CDspSingleColorMaterial& GetRedMaterial() { return *m_Red; }
    CDspSingleColorMaterial& GetGreenMaterial() { return *m_Green; }

    float GetPitch() const { return m_Pitch; }
    float GetHeading() const { return m_Heading; }
    float GetRoll() const { return m_Roll; }
    bool IsMiddleButtonHeld() const { return m_MiddleButton != 0; }
    const SToolValue& GetToolValue() const { return m_Value; }

    // The mouse tracking that all entity tools share: the next move starts afresh (a new view, tests).
    static void ResetMouseTracking();

protected:
    std::unique_ptr<CEdEntityPreview> m_Preview;
    CDspMaterial* m_PreviewMaterial = nullptr;
    // The tool's copy of the last record its panel sent.
    SToolValue m_Value;
    int32_t m_MiddleButton = 0;
    float m_Pitch = 0.0f;
    float m_Heading = 0.0f;
    float m_Roll = 0.0f;
    int32_t m_PlusBefore = 0;
    int32_t m_MinusBefore = 0;
    int32_t m_ShiftSeen = 0;
    int32_t m_LessSeen = 0;
    float m_X = 0.0f;
    float m_Z = 0.0f;

private:
    enum ERefusal { eNotRefused, eRefusedEdge, eRefusedPathMap, eRefusedWater };
    // The last check's failure; the path map's refusal keeps where it tested, for DescribeRefusal.
    struct SRefusal {
        ERefusal reason = eNotRefused;
        const CGeoMesh* shape = nullptr;  // the database record's
        float x = 0.0f, z = 0.0f, heading = 0.0f;
    };

    SRefusal m_Refusal;
    std::unique_ptr<CDspSingleColorMaterial> m_Red;
    std::unique_ptr<CDspSingleColorMaterial> m_Green;
};

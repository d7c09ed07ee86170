#pragma once

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "EdMouseTool.h"
#include "EdPlacement.h"
#include "MatVector3.h"

class CEdRubberBand;
class CGdEntity;
class CVisNode;

// Tool 1, active after start-up: selects entities by click (Shift adds or removes) or by a rubber band from
// empty ground, reports a double click on an entity, moves the selection with the right button (one undo
// step, buildings level their ground afterwards), rotates it with the middle button or '+'/'-' (Shift: pitch,
// '<': roll, else heading), raises and lowers selected objects with '*' and '/' and deletes the selection
// with Backspace. The selection and its undo bookkeeping are CEdEntitySelection's; this tool only turns mouse
// and keys into its operations. Needs the central view (CEdGameWidget) for picks, keys and the mouse's ground
// position. GUI thread only.
class CEdMouseToolSelect : public CEdMouseTool {
    Q_OBJECT
public:
    using SPickList = std::vector<std::pair<float, CVisNode*>>;

    CEdMouseToolSelect();
    ~CEdMouseToolSelect() override;

    // Keeps the whole record; the band's category filter, the change mode and the Control rule come from it.
    void SetValue(const SToolValue& value) override;
    // Keys, and the rubber band while it is dragged.
    void Update() override;
    void MouseMove(QMouseEvent* event) override;
    void MousePress(QMouseEvent* event) override;
    void MouseRelease(QMouseEvent* event) override;
    EMouseTool GetType() const override { return eSelect; }
    // Leaving the tool mid-drag drops the band with its window.
    void OnToolChanged(EMouseTool tool) override;

    // The owner of the first node under the pixel that has one; zones are passed over while secured. Null
    // when there is none.
    CGdEntity* PickEntity(int x, int y);
    // Shift (or `keep`) adds to the selection; Shift on a selected entity removes it.
    void ClickSelect(CGdEntity& entity, bool keep);
    // The grab offset from the selection's centre and the pending undo entry; false (no move) without a
    // centre.
    bool BeginMove();
    void UpdateBand(const QPoint& point);
    // The entities whose nodes overlap the rectangle (view pixels) and pass the category filter; without
    // Shift they replace the selection.
    void SelectInRect(const QRect& rect);
    // Figures with filter bit 4, buildings 2, objects 8, resources 16; nothing else.
    bool IsCategoryAccepted(uint32_t category) const;
    // Levels the ground under every selected building for its model, and of the buildings around its site and
    // the place the open undo entry saw it leave (not undoable).
    static void StampBuildings();

    const SToolValue& GetToolValue() const { return m_Value; }
    int32_t GetChangeMode() const { return m_ChangeMode; }
    int32_t GetFreePlacement() const { return m_FreePlacement.IsOn() ? 1 : 0; }
    uint16_t GetCategoryFilter() const { return m_CategoryFilter; }
    bool IsBandVisible() const { return m_BandVisible != 0; }
    const QRect& GetBandRect() const { return m_BandRect; }
    const CMatVector3& GetGrabOffset() const { return m_GrabOffset; }
    // The band's window while the band shows; null otherwise.
    const CEdRubberBand* GetBandWindow() const;

protected:
    // The visualisation's nodes under the pixel, nearest first (tests answer their own).
    virtual void PickNodes(int x, int y, SPickList& out);
    // The visualisation's nodes overlapping the rectangle of the view.
    virtual void NodesInRect(const QRect& view, const QRect& rect, SPickList& out);

private:
    bool IsShiftHeld(const QMouseEvent* event) const;
    void HideBand();

    SToolValue m_Value;
    int32_t m_Band = 0;
    int32_t m_Move = 0;
    int32_t m_Rotate = 0;
    int32_t m_PlusBefore = 0;
    int32_t m_MinusBefore = 0;
    int32_t m_BandVisible = 0;
    int32_t m_ChangeMode = 0;
    int32_t m_StarBefore = 0;
    int32_t m_SlashBefore = 0;
    int32_t m_ShiftSeen = 0;
    int32_t m_LessSeen = 0;
    EdPlacement::CFreePlacement m_FreePlacement;
    uint16_t m_CategoryFilter = 31;
    float m_ClickTime = 0.0f;
    QPoint m_BandStart;
    QRect m_BandRect;
    std::unique_ptr<CEdRubberBand> m_BandWindow;
    CMatVector3 m_GrabOffset;
    bool m_MouseStarted = false;
    float m_LastY = 0.0f;
    float m_MoveSum = 0.0f;
};

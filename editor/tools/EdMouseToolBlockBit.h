#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EdMouseToolGrid.h"

class CEdEntityPreview;
class CEdUndoRedoBlockbits;
struct CMatVector2;

// Tool 9: paints the blocking bit (4) of the world's block grid under the brush; the left button sets it,
// the right button clears it (set wins while both are held). Every update while a button is held is one
// painting pass; a release closes the stroke as one undo step ("Undo Blockbit modifications"). Only cells
// whose bit changes are recorded. The last two rows and columns of the map are never painted. An indicator
// model is drawn on each brush cell when its file exists. Needs the central view for the brush and the
// mouse; GUI thread only.
class CEdMouseToolBlockBit : public CEdMouseToolGrid {
    Q_OBJECT
public:
    static constexpr uint8_t kMask = 4;

    explicit CEdMouseToolBlockBit(std::string indicatorPath = "base\\gfx\\objects\\editor_dummy_blockbit.drs",
                                  uint8_t mask = kMask);
    ~CEdMouseToolBlockBit() override;

    void Draw() override;
    void Update() override;
    void MousePress(QMouseEvent* event) override;
    void MouseRelease(QMouseEvent* event) override;
    EMouseTool GetType() const override { return eBlockBit; }

    // One pass over the view's brush at the tool position; nothing unless a button is held or without a
    // brush or map.
    void Paint();
    // One pass over the given offsets (world units, relative to the tool position).
    void Paint(const std::vector<CMatVector2>& offsets);

    uint8_t GetMask() const { return m_Mask; }
    CEdUndoRedoBlockbits& GetBlockUndoEntry() { return *m_BlockUndo; }
    // Whether the indicator model was found (loaded on the first draw, when a display exists).
    bool HasIndicator();

private:
    uint8_t m_Mask;
    std::string m_IndicatorPath;
    std::unique_ptr<CEdEntityPreview> m_Indicator;
    bool m_IndicatorTried = false;
    int32_t m_Set = 0;
    int32_t m_Clear = 0;
    std::unique_ptr<CEdUndoRedoBlockbits> m_BlockUndo;
};

// Tool 10: the block-bit tool for the water-blocking bit (8).
class CEdMouseToolBlockBitWater : public CEdMouseToolBlockBit {
    Q_OBJECT
public:
    static constexpr uint8_t kWaterMask = 8;

    CEdMouseToolBlockBitWater()
        : CEdMouseToolBlockBit("base/gfx/objects/editor_dummy_blockbit_blue.drs", kWaterMask) {}
    EMouseTool GetType() const override { return eBlockBitWater; }
};

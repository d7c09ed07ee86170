#pragma once

#include <QCursor>
#include <QObject>
#include <cstdint>
#include <string>

#include "GdWater.h"

class QMouseEvent;

// A mouse tool of the central view: gets the view's mouse events, an update every key poll (25 ms) and a
// draw every frame, and its settings as one value record. The view owns one of each kind.
class CEdMouseTool : public QObject {
    Q_OBJECT
public:
    enum EMouseTool : int {
        eSelect = 1,
        eHeightAdditive = 2,
        eHeightFixed = 3,
        eSmooth = 4,
        eTexture = 5,
        eUnit = 6,
        eObject = 7,
        eBuilding = 8,
        eBlockBit = 9,
        eBlockBitWater = 10,
        eSelectArea = 11,
        eWater = 12,
        eMisc = 13,
        eSplineEdit = 14,
        eGrass = 15,
        eWaterfall = 16,
    };
    static constexpr int kFirstTool = eSelect;
    static constexpr int kLastTool = eWaterfall;

    // The record every settings panel sends (a fresh one is all zeros and empty strings); a field serves
    // different purposes for different senders. Copied by value.
    struct SToolValue {
        float value = 0.0f;
        uint8_t slot[3] = {0, 0, 0};
        int32_t isResource = 0;
        int32_t category = 0;
        uint32_t typeId = 0;
        int32_t isRts = 0;
        float angle = 0.0f;
        float rotationStep = 0.0f;
        int32_t randomAngle = 0;
        int32_t snapToGrid = 0;
        int32_t spray = 0;
        std::string playerKit;
        uint16_t level = 0;
        uint16_t unitSpawn = 0;
        uint16_t sprayDensity = 0;
        uint16_t categoryFilter = 0;
        int32_t stepMode = 0;
        std::string tag;
        int32_t sender = 0;
        std::string name2;
        std::string team;
        float heightStep = 0.0f;
        int32_t ctrlToggles = 0;
        int32_t troopSize = 0;
        int32_t buildTower = 0;
        CGdWater::SWaterData water;
    };

    explicit CEdMouseTool(QObject* parent = nullptr) : QObject(parent) {}
    ~CEdMouseTool() override = default;

    const QCursor& GetCursor() const { return m_Cursor; }

    virtual void SetValue(const SToolValue& value) { (void)value; }
    virtual void Draw() {}
    // What the tool lays over the finished picture, after the cell overlays (the Cutscene Edit tool's cut bars).
    virtual void DrawOver() {}
    virtual void Update() {}
    virtual void MouseMove(QMouseEvent* event) = 0;
    virtual void MousePress(QMouseEvent* event) = 0;
    virtual void MouseRelease(QMouseEvent* event) = 0;
    // Called with the new kind on the old and on the new tool when the active tool changes.
    virtual void OnToolChanged(EMouseTool tool) { (void)tool; }
    virtual EMouseTool GetType() const = 0;

protected:
    QCursor m_Cursor{Qt::ArrowCursor};
};
Q_DECLARE_METATYPE(CEdMouseTool::EMouseTool)

#pragma once

#include <string>

#include "EdMouseToolEntity.h"
#include "EdWaterfallSettings.h"

// Tool 12: a left click floods the basin around the clicked point up to the palette's water level and
// creates a water for it (one undo step, announced as created); where the flood would not hold, a warning
// box says so and nothing is made. GUI thread only.
class CEdMouseToolWater : public CEdMouseToolEntity {
    Q_OBJECT
public:
    // Entity base, then keeps the water description.
    void SetValue(const SToolValue& value) override;
    void MouseMove(QMouseEvent* event) override;
    void MousePress(QMouseEvent* event) override;
    void MouseRelease(QMouseEvent* event) override;
    void Update() override {}
    EMouseTool GetType() const override { return eWater; }

    // Places a water at the tool position; false when it does not fit there (after the warning).
    bool Place();
    const CGdWater::SWaterData& GetWaterData() const { return m_Value.water; }
};

// Tool 16: places a map object of a type that has a waterfall definition, with the water-blocking bits and
// the terrain shape the definition prescribes around it, as one undo step ("Undo place waterfall"). The
// definitions are read once, when the tool is made, from "base/data/editorWaterfallSettings.xml"; without
// them no waterfall can be placed. The heading turns by quarter turns ('+' and '-', or the middle button
// dragged up or down). GUI thread only.
class CEdMouseToolWaterfall : public CEdMouseToolEntity {
    Q_OBJECT
public:
    static constexpr const char* kSettingsPath = "base/data/editorWaterfallSettings.xml";

    using SWaterfall = SEdWaterfall;
    using TWaterfalls = TEdWaterfalls;

    // Reads the definitions from `settingsPath`; a file that does not load shows the "Error" box once.
    explicit CEdMouseToolWaterfall(const std::string& settingsPath = kSettingsPath);
    ~CEdMouseToolWaterfall() override;

    // Entity base, then keeps the object type, tag and start heading; loads the type's preview when it is a
    // waterfall object, else drops it.
    void SetValue(const SToolValue& value) override;
    void Update() override;
    void MouseMove(QMouseEvent* event) override;
    void MousePress(QMouseEvent* event) override;
    void MouseRelease(QMouseEvent* event) override;
    void Draw() override;
    EMouseTool GetType() const override { return eWaterfall; }

    // Empties the definitions, then reads them; false (after the "Error" box) when the file does not load.
    bool LoadSettings(const std::string& path);
    // Whether the kept type is an object (not a resource) whose record name has a definition.
    bool IsWaterfallObject(uint32_t typeId) const;
    // Adds the angle to the heading, kept within 0 … 2π.
    void Rotate(float angle);
    // Places a waterfall at the tool position; false when nothing was placed.
    bool Place();

    const TWaterfalls& GetWaterfalls() const { return m_Waterfalls; }
    // The definition of the kept type; null when it has none.
    const SWaterfall* GetDefinition() const;

private:
    TWaterfalls m_Waterfalls;
    int32_t m_HaveLastY = 0;
    float m_LastY = 0.0f;
    float m_DragSum = 0.0f;
};

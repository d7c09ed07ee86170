#pragma once

#include <QString>
#include <memory>
#include <vector>

class CTMLTimelineKey;
class CTMLTimelineWidget;
class CTMLTimeline;

// One row of the timeline: a named list of keys. Keys stay in the order AddKey inserts them (ascending
// frames); moving a key by SetFrame does not re-sort the list. Every key change toggles its cell in the
// timeline's widget once, when a widget is set.
class CTMLTimelineLayer {
public:
    // Layers are made by CTMLTimeline::AddLayer.
    CTMLTimelineLayer(CTMLTimeline* timeline, QString name, int id);
    // Deletes the keys without touching the table.
    ~CTMLTimelineLayer();
    CTMLTimelineLayer(const CTMLTimelineLayer&) = delete;
    CTMLTimelineLayer& operator=(const CTMLTimelineLayer&) = delete;

    // The first key with that frame, or null.
    CTMLTimelineKey* FindKey(int frame) const;
    // Takes ownership (null is ignored). The key goes before the first key whose frame is not below its own;
    // it and every later key are renumbered with their list positions.
    void AddKey(std::unique_ptr<CTMLTimelineKey> key);
    // Deletes the first key with that frame; later keys keep their index. False when there was none.
    bool RemoveKey(int frame);
    void RemoveAllKeys();

    const QString& GetName() const { return m_Name; }
    int GetId() const { return m_iId; }
    int GetVisible() const { return m_iVisible; }
    void SetVisible(int visible) { m_iVisible = visible; }
    CTMLTimeline* GetTimeline() const { return m_pTimeline; }
    int GetKeyCount() const { return int(m_Keys.size()); }
    // Precondition: 0 <= index < GetKeyCount().
    CTMLTimelineKey* GetKey(int index) const { return m_Keys[size_t(index)].get(); }

private:
    void UpdateCell(int frame) const;

    QString m_Name;
    int m_iVisible = 1;
    CTMLTimeline* m_pTimeline;
    std::vector<std::unique_ptr<CTMLTimelineKey>> m_Keys;
    int m_iId;
};

// The time model of a timeline widget: layers (one table row each), frames (one column each) and the
// time base. A frame f lies at f / keys-per-second seconds; s seconds are frame (kps × s + 0.5) truncated.
// Keys per second are kept at least 1 so the conversions never divide by 0 or a negative number.
class CTMLTimeline {
public:
    CTMLTimeline();
    // Deletes the layers with their keys and rebuilds the widget's table when a widget is still set.
    ~CTMLTimeline();
    CTMLTimeline(const CTMLTimeline&) = delete;
    CTMLTimeline& operator=(const CTMLTimeline&) = delete;

    // Appends a visible layer with a fresh program-wide id (from 1 on), rebuilds the table and returns the
    // id.
    int AddLayer(const QString& name);
    // Frame count := the frames of that many seconds; rebuilds the table.
    void SetLength(float seconds);
    float FramesToSeconds(int frames) const;
    int SecondsToFrames(float seconds) const;
    int GetVisibleLayerCount() const;

    int GetLayerCount() const { return int(m_Layers.size()); }
    // The layer at that list position (a table row), or null outside the list.
    CTMLTimelineLayer* GetLayer(int row) const;
    // The list position of the layer with that id, or -1.
    int FindLayerRow(int id) const;

    float GetPlaybackSpeed() const { return m_fPlaybackSpeed; }
    void SetPlaybackSpeed(float speed) { m_fPlaybackSpeed = speed; }
    int GetKeysPerSecond() const { return m_iKeysPerSecond; }
    // Values below 1 are stored as 1.
    void SetKeysPerSecond(int keysPerSecond) { m_iKeysPerSecond = keysPerSecond < 1 ? 1 : keysPerSecond; }
    int GetFrameCount() const { return m_iFrameCount; }
    // Takes effect with the widget's next Rebuild.
    void SetFrameCount(int frames) { m_iFrameCount = frames < 0 ? 0 : frames; }
    float GetLabelStep() const { return m_fLabelStep; }
    void SetLabelStep(float step) { m_fLabelStep = step; }
    // The widget showing the model (not owned), or null.
    CTMLTimelineWidget* GetWidget() const { return m_pWidget; }
    void SetWidget(CTMLTimelineWidget* widget) { m_pWidget = widget; }

private:
    void RebuildWidget() const;

    std::vector<std::unique_ptr<CTMLTimelineLayer>> m_Layers;
    float m_fPlaybackSpeed = 1.0f;
    int m_iKeysPerSecond = 2;
    int m_iFrameCount = 100;
    float m_fLabelStep = 1.0f;
    CTMLTimelineWidget* m_pWidget = nullptr;
};

#pragma once

#include <QIcon>
#include <memory>

#include "TMLTimelineWidgetBase.h"

class CTMLTimeline;
class CTMLTimelineObserver;

// A key-frame timeline: the form plus its model. It shows the model's visible layers as rows and its frames
// as columns of the key table and reports every user action to one observer, which decides what it means.
// The client sets keys per second, label step, length and column width and then calls Rebuild.
class CTMLTimelineWidget : public CTMLTimelineWidgetBase {
    Q_OBJECT
public:
    explicit CTMLTimelineWidget(QWidget* parent = nullptr);
    // Deletes the model with its layers and keys.
    ~CTMLTimelineWidget() override;

    // Attaches the one observer: it gets this widget's model and the table's key and selection signals and
    // the five playback signals.
    void Connect(CTMLTimelineObserver* observer);
    // Clears the observer's model and cuts the key-added, key-removed, key-moved and playback connections.
    void Disconnect(CTMLTimelineObserver* observer);
    // Columns, header labels and rows from the model.
    void Rebuild();
    // Toggles the key image of the cell (row of the layer with that id, frame); cells outside the table
    // and unknown ids are left alone.
    void UpdateKeyCell(int layerId, int frame);
    // The table's current row, -1 when none.
    int GetCurrentLayer() const;

    CTMLTimeline* GetTimeline() const { return m_pTimeline.get(); }
    int GetColumnWidth() const { return m_iColumnWidth; }
    // Takes effect with the next Rebuild.
    void SetColumnWidth(int width) { m_iColumnWidth = width; }

    void OnPlay() override;
    void OnStop() override;
    void OnPause() override;
    void OnPlayLoop() override;

protected:
    void OnKeyAdded(int, int) override {}
    void OnKeyRemoved(int, int) override {}
    void OnKeyMoved(int, int, int) override {}
    void OnTimelineZoom() override;
    void OnPlaybackSpeedChanged() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QIcon m_KeyImage;
    std::unique_ptr<CTMLTimeline> m_pTimeline;
    int m_iColumnWidth = 12;
};

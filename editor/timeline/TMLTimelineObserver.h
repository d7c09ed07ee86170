#pragma once

#include <QObject>

#include "TMLTypes.h"

class CTMLTimeline;

// What a timeline widget reports to its one client. CTMLTimelineWidget::Connect sets the observed model and
// routes the table's and the widget's signals to these slots; Disconnect clears the model. A layer number
// is a table row, which is also the layer's position in the model's list.
class CTMLTimelineObserver : public QObject {
    Q_OBJECT
public:
    CTMLTimelineObserver();
    ~CTMLTimelineObserver() override;

    // The observed model (not owned), or null while not connected.
    CTMLTimeline* GetTimeline() const { return m_pTimeline; }
    void SetTimeline(CTMLTimeline* timeline) { m_pTimeline = timeline; }

protected slots:
    virtual void OnSelectionChanged(int _iLayer, int _iFrame, b32 _bHasKey) = 0;
    virtual void OnKeyAdded(int _iLayer, int _iFrame) = 0;
    // Removes the layer's key at that frame; a key at frame 0 is never removed this way.
    virtual void OnKeyRemoved(int _iLayer, int _iFrame);
    // Sets the frame of the layer's key at the old frame; no re-sort, no cell refresh (the table has
    // already moved the image).
    virtual void OnKeyMoved(int _iLayer, int _iOldFrame, int _iNewFrame);
    virtual void OnPlay() = 0;
    virtual void OnPlayLoop() = 0;
    virtual void OnPause() = 0;
    virtual void OnStop() = 0;
    virtual void OnPlaybackSpeedChanged() = 0;

protected:
    CTMLTimeline* m_pTimeline = nullptr;
};

#pragma once

#include <QWidget>

class QFrame;
class QHBoxLayout;
class QPushButton;
class QSlider;
class QSpinBox;
class QVBoxLayout;
class CTMLTimelineTable;

// The timeline form: playback buttons and speed, the zoom slider above the layer parameter frame, and the
// key table. Child widgets are owned by Qt's parent chain. The slots' defaults only warn; CTMLTimelineWidget
// gives them their meaning.
class CTMLTimelineWidgetBase : public QWidget {
    Q_OBJECT
public:
    explicit CTMLTimelineWidgetBase(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~CTMLTimelineWidgetBase() override;

    QWidget* m_pLayoutWidget;
    QPushButton* m_pButtonPlay;
    QPushButton* m_pButtonPlay_2;
    QPushButton* m_pButtonPause;
    QPushButton* m_pButtonStop;
    QSpinBox* m_pPlaybackSpeed;
    QSlider* m_pTimelineZoom;
    QFrame* m_pLayerParamFrame;
    // The client puts one parameter strip per layer into m_pFrameLayoutLayout.
    QWidget* m_pFrameLayout;
    CTMLTimelineTable* m_pTimelineTable;

public slots:
    virtual void OnPlay();
    virtual void OnStop();
    virtual void OnPause();
    virtual void OnPlayLoop();

signals:
    void SigPlay();
    void SigPlayLoop();
    void SigPause();
    void SigStop();
    void SigPlaybackSpeedChanged();

protected:
    QHBoxLayout* m_pLayoutWidgetLayout;
    QVBoxLayout* m_pLayoutButtons;
    QVBoxLayout* m_pLayout2;
    QVBoxLayout* m_pFrameLayoutLayout;

protected slots:
    virtual void languageChange();
    virtual void OnKeyAdded(int, int);
    virtual void OnKeyRemoved(int, int);
    virtual void OnKeyMoved(int, int, int);
    virtual void OnTimelineZoom();
    virtual void OnPlaybackSpeedChanged();
};

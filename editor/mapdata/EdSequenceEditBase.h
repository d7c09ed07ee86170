#pragma once

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QVBoxLayout;

// The cutscene panel's form: the takes list with its buttons on the left of a splitter, the timeline frame,
// the key's values and the take settings on the right. Child widgets are owned by Qt's parent chain. The
// slots' defaults only warn; CEdSequenceEdit gives them their meaning. A line edit's Return and focus loss
// both reach its slot.
class CEdSequenceEditBase : public QWidget {
    Q_OBJECT
public:
    // Columns of m_pListTakes.
    enum EColumn : int { eColumnOrder = 0, eColumnTakes = 1 };

    explicit CEdSequenceEditBase(QWidget* parent = nullptr, const char* name = nullptr,
                                 Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdSequenceEditBase() override;

    QSplitter* m_pSplitter;
    QWidget* m_pLayoutTakeListWidget;
    QTreeWidget* m_pListTakes;
    QPushButton* m_pBtnInsertTake;
    QPushButton* m_pBtnRemoveTake;
    QPushButton* m_pBtnSaveTake;
    QPushButton* m_pBtnReloadTakes;
    QWidget* m_pLayoutTimelineWidget;
    QFrame* m_pFrameTimeLine;
    QGroupBox* m_pGroupKeyframe;
    QLabel* m_pLabelValueX;
    QLineEdit* m_pValueX;
    QLabel* m_pLabelValueY;
    QLineEdit* m_pValueY;
    QLabel* m_pLabelValueZ;
    QLineEdit* m_pValueZ;
    QLabel* m_pLabelFoV;
    QLineEdit* m_pFoV;
    QPushButton* m_pBtnCameraEdit;
    QLabel* m_pLabelTakeTimeLength;
    QLineEdit* m_pTakeTimeLength;
    QLabel* m_pLabelSeconds1;
    QPushButton* m_pBtnTimelineViewSettings;
    QPushButton* m_pBtnResetFOV;
    QCheckBox* m_pCheckShowCutBar;

public slots:
    virtual void languageChange();
    virtual void OnInsertTake();
    virtual void OnRemoveTake();
    virtual void OnTakeSelectionChanged();
    virtual void OnSourceTrackTypeChanged(int);
    virtual void OnTargetTrackTypeChanged(int);
    virtual void OnRequestMapChange();
    virtual void OnKeyValueChanged();
    virtual void OnEditModeChanged(bool);
    virtual void OnViewSettingsPressed();
    virtual void OnTakeTimeLengthChanged();
    virtual void OnMapChanged();
    virtual void OnToggleCutBar(bool);
    virtual void OnSaveTake();
    virtual void OnReloadTakes();
    virtual void OnResetFOV();

protected:
    QVBoxLayout* m_pLayoutTakeList;
    QHBoxLayout* m_pLayout13;
    QHBoxLayout* m_pLayout12;
    QGridLayout* m_pLayoutTimeline;
    QGridLayout* m_pGroupKeyframeLayout;
    QGridLayout* m_pLayout19;

    // The splitter always fills the panel.
    void resizeEvent(QResizeEvent* event) override;

private:
    // Return and focus loss of the field both call the slot.
    void ConnectLineEdit(QLineEdit* edit, void (CEdSequenceEditBase::*slot)());
};

// The modal dialog of the timeline's time base: keys per second and the step between time labels.
class CEdTimelineViewSettingsBase : public QDialog {
    Q_OBJECT
public:
    explicit CEdTimelineViewSettingsBase(QWidget* parent = nullptr, const char* name = nullptr,
                                         bool modal = true, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdTimelineViewSettingsBase() override;

    QLabel* m_pLabelKeysPerSec;
    QLineEdit* m_pKeysPerSec;
    QLabel* m_pLabelTimelineStep;
    QLineEdit* m_pTimelineStep;
    QLabel* m_pLabelSeconds;
    QPushButton* m_pBtnOk;
    QPushButton* m_pBtnCancel;

public slots:
    virtual void languageChange();
};

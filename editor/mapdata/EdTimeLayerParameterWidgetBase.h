#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;

// One row of a cutscene track's parameters: colour, track type, script tag and "Rotate Relative", exactly 20
// pixels high. The sequence editor creates the rows, connects to and filters the public controls and handles
// them itself; the form only sets its texts.
class CEdTimeLayerParameterWidgetBase : public QWidget {
    Q_OBJECT
public:
    // Track types by combo index, as the sequence editor reads them.
    enum ETrackType : int { eFixedPosition = 0, eInterpolated = 1, eJumpCut = 2, eScriptTag = 3 };

    // Named "CEdTimeLayerParameterWidgetBase" when `name` is null.
    explicit CEdTimeLayerParameterWidgetBase(QWidget* parent = nullptr, const char* name = nullptr,
                                             Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdTimeLayerParameterWidgetBase() override;

    QFrame* m_pFrame = nullptr;
    QComboBox* m_pComboColor = nullptr;
    QComboBox* m_pComboTrackType = nullptr;
    QLabel* m_pLabelTag = nullptr;
    QLineEdit* m_pScriptTag = nullptr;
    QCheckBox* m_pRotation = nullptr;

public slots:
    // Sets the caption and the texts; the track types are cleared and inserted again.
    virtual void languageChange();
};

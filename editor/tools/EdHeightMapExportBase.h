#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The form of the height-map export dialog (fixed 350 × 180): status line, progress bar, the map's grid and
// metre sizes, its highest height, and Close (accepts).
class CEdHeightMapExportBase : public QDialog {
    Q_OBJECT
public:
    // Named "CEdHeightMapExportBase" when `name` is null.
    explicit CEdHeightMapExportBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                    Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdHeightMapExportBase() override;

public slots:
    virtual void languageChange();

protected:
    QLabel* m_pStatus = nullptr;
    QPushButton* m_pBtnClose = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QFrame* m_pFrameData = nullptr;
    QLabel* m_pLabelSizeGridX = nullptr;
    QLabel* m_pLabelSizeGridZ = nullptr;
    QLineEdit* m_pGridX = nullptr;
    QLineEdit* m_pGridZ = nullptr;
    QLabel* m_pLabelSizeMeterX = nullptr;
    QLabel* m_pLabelSizeMeterZ = nullptr;
    QLineEdit* m_pMeterX = nullptr;
    QLineEdit* m_pMeterZ = nullptr;
    QLabel* m_pLabelMaxHeight = nullptr;
    QLineEdit* m_pMaxHeight = nullptr;
};

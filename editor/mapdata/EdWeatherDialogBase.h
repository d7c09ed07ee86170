#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The form of the "Set Weather" dialog: a file name (set only through "Choose File", so the field is
// disabled), a probability and Ok/Cancel. The slots only warn here; CEdWeatherDialog implements them.
class CEdWeatherDialogBase : public QDialog {
    Q_OBJECT
public:
    // Named "CEdWeatherDialogBase" when `name` is null.
    explicit CEdWeatherDialogBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                  Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdWeatherDialogBase() override;

public slots:
    virtual void languageChange();
    virtual void OnChooseFile();
    virtual void OnOkPressed();
    virtual void OnCancelPressed();

protected:
    QLabel* m_pLabelFileName = nullptr;
    QLineEdit* m_pFileName = nullptr;
    QLabel* m_pLabelProbability = nullptr;
    QLineEdit* m_pProbability = nullptr;
    QPushButton* m_pBtnChooseFile = nullptr;
    QPushButton* m_pBtnOk = nullptr;
    QPushButton* m_pBtnCancel = nullptr;
};

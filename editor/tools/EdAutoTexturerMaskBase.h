#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The form of the auto-texturer panel: rule folder, file choice, the rule file as plain text (fixed-width,
// unwrapped) and the Load, Save and Run buttons. The handlers only warn here; CEdAutoTexturerMask
// implements them.
class CEdAutoTexturerMaskBase : public QWidget {
    Q_OBJECT
public:
    // Named "CEdAutoTexturerMaskBase" when `name` is null.
    explicit CEdAutoTexturerMaskBase(QWidget* parent = nullptr, const char* name = nullptr,
                                     Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdAutoTexturerMaskBase() override;

public slots:
    virtual void languageChange();
    virtual void OnRun();
    virtual void OnSelectPath();
    virtual void OnLoad();
    virtual void OnSave();
    virtual void OnTextChanged();

protected:
    QLineEdit* m_pPath = nullptr;
    QPushButton* m_pBtnSelectPath = nullptr;
    QComboBox* m_pCurrentFile = nullptr;
    QPushButton* m_pBtnLoad = nullptr;
    QPushButton* m_pBtnSave = nullptr;
    QPlainTextEdit* m_pScriptText = nullptr;
    QPushButton* m_pBtnRun = nullptr;
};

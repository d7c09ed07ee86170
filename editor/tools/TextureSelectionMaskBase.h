#pragma once

#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QString;

// The form of the texture-set dialog ("Textureselection", fixed 420 × 680): the folder combo box over the
// frame of available textures, the frame of the 32 selected slots with its clear and fill buttons, and
// Cancel, OK and Apply. Its slots only warn; CTextureSelectionMask implements them.
class CTextureSelectionMaskBase : public QDialog {
    Q_OBJECT
public:
    // Named "CTextureSelectionMaskBase" when `name` is null.
    explicit CTextureSelectionMaskBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                       Qt::WindowFlags flags = Qt::WindowFlags());
    ~CTextureSelectionMaskBase() override;

protected slots:
    virtual void languageChange();
    virtual void OnOk();
    virtual void OnTextureAdd(int id);
    virtual void OnTextureRemove(int id);
    virtual void OnApply();
    virtual void OnCancel();
    virtual void OnDirectoryChanged(const QString& label);
    virtual void OnClearSelection();
    virtual void OnFillSelection();
    virtual void OnEndingChanged(const QString& ending);

protected:
    QLabel* m_pAvailableTextureLabel = nullptr;
    QComboBox* m_pDirectoryCombo = nullptr;
    QFrame* m_pAvailableTexturesFrame = nullptr;
    QLabel* m_pSelectedTexturesLabel = nullptr;
    QPushButton* m_pClear = nullptr;
    QPushButton* m_pFill = nullptr;
    QFrame* m_pSelectedTexturesFrame = nullptr;
    QPushButton* m_pCancel = nullptr;
    QPushButton* m_pOK = nullptr;
    QPushButton* m_pApply = nullptr;
};

#pragma once

#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;

// The form of the texture tool's panel ("Textures"): the frame the slot buttons go into, the textures of the
// left, middle and right mouse button under their captions "0", "1", "2", and the "Preview" switch.
// CEdTextureSettings fills it.
class CEdTextureSettingsBase : public QWidget {
    Q_OBJECT
public:
    // Named "CEdTextureSettingsBase" when `name` is null.
    explicit CEdTextureSettingsBase(QWidget* parent = nullptr, const char* name = nullptr,
                                    Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdTextureSettingsBase() override;

public slots:
    virtual void languageChange();

protected:
    QFrame* m_pFrame = nullptr;
    QLabel* m_pTexture0Label = nullptr;
    QLabel* m_pTexture1Label = nullptr;
    QLabel* m_pTexture2Label = nullptr;
    QLabel* m_pTexture0 = nullptr;
    QLabel* m_pTexture1 = nullptr;
    QLabel* m_pTexture2 = nullptr;
    QCheckBox* m_pPreview = nullptr;
};

#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The form of one cloud texture slot: the read-only file name, density and the u/v rectangle, and the two
// file buttons. The file slots only warn here; CEdWeatherTexture implements them.
class CEdWeatherTextureBase : public QWidget {
    Q_OBJECT
public:
    // Named "CEdWeatherTextureBase" when `name` is null.
    explicit CEdWeatherTextureBase(QWidget* parent = nullptr, const char* name = nullptr,
                                   Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdWeatherTextureBase() override;

public slots:
    virtual void OnFilenameClicked();
    virtual void OnDelete();
    virtual void languageChange();

protected:
    QLabel* m_pLabelFilename = nullptr;
    QLineEdit* m_pFilename = nullptr;
    QLabel* m_pLabelDensity = nullptr;
    QLineEdit* m_pTextureDensity = nullptr;
    QLabel* m_pLabelMinU = nullptr;
    QLineEdit* m_pMinU = nullptr;
    QLabel* m_pLabelMinV = nullptr;
    QLineEdit* m_pMinV = nullptr;
    QLabel* m_pLabelMaxU = nullptr;
    QLineEdit* m_pMaxU = nullptr;
    QLabel* m_pLabelMaxV = nullptr;
    QLineEdit* m_pMaxV = nullptr;
    QPushButton* m_pFileButton = nullptr;
    QPushButton* m_pDelete = nullptr;
};

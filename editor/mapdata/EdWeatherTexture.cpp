/*
 * Moves the values of one cloud texture slot between the form's edits and plain floats, and fills
 * in its two file buttons. The two free number functions do the conversion both ways.
 */
#include "EdWeatherTexture.h"

#include <QLineEdit>

#include "EdDataFileDialog.h"

QString EdWeatherNumberText(float value) {
    // Six digits hide the noise of single precision: 0.1f shows as 0.1. Larger values turn to
    // exponents, 1234567 to 1.23457e+06.
    return QString::number(static_cast<double>(value), 'g', 6);
}

float EdWeatherNumberValue(const QString& text) {
    bool ok = false;
    // The conversion uses the C locale whatever the user's settings, so "1.5" is read as 1.5 while
    // "1,5" and an empty text give 0.
    const float value = text.toFloat(&ok);
    return ok ? value : 0.0f;
}

CEdWeatherTexture::CEdWeatherTexture(QWidget* parent, const char* name) : CEdWeatherTextureBase(parent, name) {}

CEdWeatherTexture::~CEdWeatherTexture() = default;

QString CEdWeatherTexture::GetFilename() const {
    return m_pFilename->text();
}

void CEdWeatherTexture::SetFilename(const QString& name) {
    m_pFilename->setText(name);
}

CEdWeatherTexture::SValues CEdWeatherTexture::GetValues() const {
    // The braces fill SValues by position, so this order must follow its declaration.
    return {EdWeatherNumberValue(m_pTextureDensity->text()), EdWeatherNumberValue(m_pMinU->text()),
            EdWeatherNumberValue(m_pMinV->text()), EdWeatherNumberValue(m_pMaxU->text()),
            EdWeatherNumberValue(m_pMaxV->text())};
}

void CEdWeatherTexture::SetValues(const SValues& values) {
    m_pTextureDensity->setText(EdWeatherNumberText(values.density));
    m_pMinU->setText(EdWeatherNumberText(values.minU));
    m_pMinV->setText(EdWeatherNumberText(values.minV));
    m_pMaxU->setText(EdWeatherNumberText(values.maxU));
    m_pMaxV->setText(EdWeatherNumberText(values.maxV));
}

void CEdWeatherTexture::OnFilenameClicked() {
    m_pFilename->setText(EdAskDataFile(this, QStringLiteral("Enter Filename"), QStringLiteral("base/gfx/common"),
                                       QStringLiteral("*.tga"), QStringLiteral("Open cloud texture")));
}

void CEdWeatherTexture::OnDelete() {
    m_pFilename->clear();
}

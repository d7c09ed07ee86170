/*
 * Builds the form of one cloud texture slot from six caption and edit rows with two buttons below,
 * all at fixed positions. The constructor creates the rows through one local helper, then calls
 * languageChange, which needs the label pointers, and connects the buttons to virtual slots that a
 * derived class overrides.
 */
#include "EdWeatherTextureBase.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {

QString TrWeatherTexture(const char* text) {
    return QCoreApplication::translate("CEdWeatherTextureBase", text);
}

}  // namespace

CEdWeatherTextureBase::CEdWeatherTextureBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdWeatherTextureBase"));

    // Rows of 28 pixels: the caption label at the left, the input from x 70.
    auto row = [this](int index, const char* labelName, QLabel*& label, const char* editName, QLineEdit*& edit,
                      int editWidth) {
        // Row 0 starts at y 4 and row 5 at 4 + 5 * 28 = 144. The label and edit parameters are
        // references to the member pointers, so the helper sets the members themselves.
        const int y = 4 + index * 28;
        label = EdMakeCaptionLabel(this, labelName, QRect(4, y, 60, 20));
        edit = EdMakeChild<QLineEdit>(this, editName, QRect(70, y, editWidth, 20));
    };
    row(0, "m_pLabelFilename", m_pLabelFilename, "m_pFilename", m_pFilename, 210);
    // Read-only blocks typing but not setText, and the text can still be selected and copied.
    m_pFilename->setReadOnly(true);
    row(1, "m_pLabelDensity", m_pLabelDensity, "m_pTextureDensity", m_pTextureDensity, 80);
    row(2, "m_pLabelMinU", m_pLabelMinU, "m_pMinU", m_pMinU, 80);
    row(3, "m_pLabelMinV", m_pLabelMinV, "m_pMinV", m_pMinV, 80);
    row(4, "m_pLabelMaxU", m_pLabelMaxU, "m_pMaxU", m_pMaxU, 80);
    row(5, "m_pLabelMaxV", m_pLabelMaxV, "m_pMaxV", m_pMaxV, 80);
    // The buttons take the place of a seventh row, at y 4 + 168 = 172.
    m_pFileButton = EdMakeChild<QPushButton>(this, "m_pFileButton", QRect(4, 4 + 6 * 28, 115, 24));
    m_pDelete = EdMakeChild<QPushButton>(this, "m_pDelete", QRect(125, 4 + 6 * 28, 115, 24));

    languageChange();
    resize(QSize(244, 200).expandedTo(minimumSizeHint()));
    // 244 by 200 leaves 4 pixels beside the right button (125 + 115 = 240) and below it (172 + 24
    // = 196).
    setMinimumSize(244, 200);
    connect(m_pFileButton, &QPushButton::clicked, this, [this] { OnFilenameClicked(); });
    connect(m_pDelete, &QPushButton::clicked, this, [this] { OnDelete(); });
    EdFitTexts(*this);
}

CEdWeatherTextureBase::~CEdWeatherTextureBase() = default;

void CEdWeatherTextureBase::languageChange() {
    setWindowTitle(TrWeatherTexture("Form1"));
    const QString tip = TrWeatherTexture("0.5 - 0.7 high mountain, 1.0 sea level, 1.0 - 10.0 weird");
    const std::pair<QLabel*, const char*> labels[] = {
        {m_pLabelFilename, "File"}, {m_pLabelDensity, "Density"}, {m_pLabelMinU, "min u"},
        {m_pLabelMinV, "min v"},    {m_pLabelMaxU, "max u"},      {m_pLabelMaxV, "max v"}};
    // The labels get their caption from the table and share one tip, so a new row needs an entry
    // here to have a text.
    for (const auto& [label, text] : labels) {
        label->setText(TrWeatherTexture(text));
        label->setToolTip(tip);
    }
    m_pFileButton->setText(TrWeatherTexture("Change filename"));
    m_pDelete->setText(TrWeatherTexture("Delete filename"));
}

void CEdWeatherTextureBase::OnFilenameClicked() {
    // Only a slot without an override ends here.
    qWarning("CEdWeatherTextureBase::OnFilenameClicked(): Not implemented yet");
}

void CEdWeatherTextureBase::OnDelete() {
    qWarning("CEdWeatherTextureBase::OnDelete(): Not implemented yet");
}

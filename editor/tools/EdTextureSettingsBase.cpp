/*
 * Lays out the texture panel at fixed positions: a frame for the slot buttons, three captioned
 * pictures below it and the preview check box. The frame and the pictures stay empty here;
 * CEdTextureSettings fills them and reads the check box. The texts come from languageChange(),
 * which needs the children to exist.
 */
#include "EdTextureSettingsBase.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QLabel>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {
QString TrTextureSettings(const char* text) {
    return QCoreApplication::translate("CEdTextureSettingsBase", text);
}
}  // namespace

CEdTextureSettingsBase::CEdTextureSettingsBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdTextureSettingsBase"));
    setMinimumSize(120, 285);
    QFont small(QStringLiteral("Arial"));
    small.setPointSize(7);
    // The children inherit the small font; only the captions get a bold copy.
    setFont(small);

    m_pFrame = EdMakeChild<QFrame>(this, "m_pFrame", QRect(0, 0, 120, 240));
    m_pFrame->setFrameShape(QFrame::NoFrame);

    QFont bold = small;
    bold.setBold(true);
    // Holds the addresses of the members, so that the loop can fill them by index.
    QLabel** captions[3] = {&m_pTexture0Label, &m_pTexture1Label, &m_pTexture2Label};
    QLabel** textures[3] = {&m_pTexture0, &m_pTexture1, &m_pTexture2};
    const char* captionNames[3] = {"m_pTexture0Label", "m_pTexture1Label", "m_pTexture2Label"};
    const char* textureNames[3] = {"m_pTexture0", "m_pTexture1", "m_pTexture2"};
    for (int i = 0; i < 3; ++i) {
        // Columns are 40 apart: for i = 1 the caption covers 42 to 51 and the picture 53 to 78,
        // and the next column starts at 82. The last picture ends at 118, inside the width of 120.
        const int x = 2 + i * 40;
        *captions[i] = EdMakeChild<QLabel>(this, captionNames[i], QRect(x, 246, 10, 26));
        (*captions[i])->setFont(bold);
        (*captions[i])->setAlignment(Qt::AlignCenter);
        *textures[i] = EdMakeChild<QLabel>(this, textureNames[i], QRect(x + 11, 246, 26, 26));
        (*textures[i])->setFrameShape(QFrame::Box);
        (*textures[i])->setScaledContents(true);
    }
    m_pPreview = EdMakeChild<QCheckBox>(this, "m_pPreview", QRect(2, 280, 116, 20));

    languageChange();
    resize(QSize(122, 326).expandedTo(minimumSizeHint()));
    EdFitTexts(*this);
}

CEdTextureSettingsBase::~CEdTextureSettingsBase() = default;

void CEdTextureSettingsBase::languageChange() {
    setWindowTitle(TrTextureSettings("Textures"));
    m_pTexture0Label->setText(TrTextureSettings("0"));
    m_pTexture1Label->setText(TrTextureSettings("1"));
    m_pTexture2Label->setText(TrTextureSettings("2"));
    m_pPreview->setText(TrTextureSettings("Preview"));
}

/*
 * Builds the progress dialog's form in code: a child widget carries a grid with the text in row 1
 * and the bar in row 2, and spacers fill the rows and columns around them. The title is set
 * through languageChange before the size is worked out, and EdFitTexts then runs over the finished
 * form.
 */
#include "EdStatusMaskBase.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSpacerItem>

#include "EdFormFit.h"

CEdStatusMaskBase::CEdStatusMaskBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags) {
    (void)modal;
    setObjectName(QString::fromLatin1(name ? name : "CEdStatusMaskBase"));
    setModal(true);

    m_pLayoutWidget = new QWidget(this);
    m_pLayoutWidget->setObjectName(QStringLiteral("m_pLayout"));
    m_pLayoutWidget->setGeometry(0, 0, 350, 66);
    m_pLayout = new QGridLayout(m_pLayoutWidget);
    m_pLayout->setObjectName(QStringLiteral("m_pLayout"));
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    // The grid adds no gaps itself; they come from the spacers below.
    m_pLayout->setSpacing(0);

    m_pText = new QLabel(m_pLayoutWidget);
    m_pText->setObjectName(QStringLiteral("m_pText"));
    m_pLayout->addWidget(m_pText, 1, 1);
    m_pProgress = new QProgressBar(m_pLayoutWidget);
    m_pProgress->setObjectName(QStringLiteral("m_pProgress"));
    m_pProgress->setTextVisible(false);
    m_pLayout->addWidget(m_pProgress, 2, 1);
    // Margins around the text and the bar.
    m_pLayout->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 1, 0, 2, 1);
    // Starts at row 1, column 2 and spans two rows, so the right margin runs beside both text and
    // bar.
    m_pLayout->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 1, 2, 2, 1);
    m_pLayout->addItem(new QSpacerItem(20, 8, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 1);
    m_pLayout->addItem(new QSpacerItem(20, 8, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 1);

    languageChange();
    // At least 350 by 67, larger in either direction if the size hint asks for it.
    resize(QSize(350, 67).expandedTo(minimumSizeHint()));
    EdFitTexts(*this);
}

CEdStatusMaskBase::~CEdStatusMaskBase() = default;

void CEdStatusMaskBase::languageChange() {
    setWindowTitle(QCoreApplication::translate("CEdStatusMaskBase", "Please wait..."));
}

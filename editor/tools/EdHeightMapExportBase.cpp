/*
 * Builds the export dialog out of plain Qt widgets at fixed pixel positions and gives them their
 * translated texts. The constructor creates every child first, because languageChange dereferences
 * the button and the labels; the button is connected and the texts are fitted last. The status
 * line, the progress bar and the value fields get no content here, so a subclass has to fill them
 * through the protected pointers.
 */
#include "EdHeightMapExportBase.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {
// Looks the text up under the class name as context; a text without a translation comes back
// unchanged.
QString TrHeightMapExport(const char* text) {
    return QCoreApplication::translate("CEdHeightMapExportBase", text);
}

QLabel* BoxLabel(QWidget* parent, const char* name, const QRect& geometry) {
    auto* label = EdMakeChild<QLabel>(parent, name, geometry);
    label->setFrameShape(QFrame::Box);
    return label;
}

// Read-only blocks typing, yet the text can still be selected and copied, and setText from code
// works as usual.
QLineEdit* Field(QWidget* parent, const char* name, const QRect& geometry) {
    auto* field = EdMakeChild<QLineEdit>(parent, name, geometry);
    field->setReadOnly(true);
    return field;
}
}  // namespace

CEdHeightMapExportBase::CEdHeightMapExportBase(QWidget* parent, const char* name, bool modal,
                                               Qt::WindowFlags flags)
    : QDialog(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdHeightMapExportBase"));
    setModal(modal);
    // Equal minimum and maximum sizes keep the user from resizing the dialog; the children sit at
    // absolute positions and no layout would move them.
    setMinimumSize(350, 180);
    setMaximumSize(350, 180);

    m_pFrameData = EdMakeChild<QFrame>(this, "m_pFrameData", QRect(10, 10, 330, 80));
    m_pFrameData->setFrameShape(QFrame::StyledPanel);
    m_pFrameData->setFrameShadow(QFrame::Plain);
    m_pFrameData->setLineWidth(0);
    // The rectangles of the frame's children count from the frame's corner, not the dialog's:
    // m_pGridX at (86, 0) appears at (96, 10) in the dialog.
    m_pLabelSizeGridX = BoxLabel(m_pFrameData, "m_pLabelSizeGridX", QRect(0, 0, 84, 22));
    m_pGridX = Field(m_pFrameData, "m_pGridX", QRect(86, 0, 76, 22));
    m_pLabelSizeGridZ = BoxLabel(m_pFrameData, "m_pLabelSizeGridZ", QRect(170, 0, 84, 22));
    m_pGridZ = Field(m_pFrameData, "m_pGridZ", QRect(256, 0, 74, 22));
    m_pLabelSizeMeterX = BoxLabel(m_pFrameData, "m_pLabelSizeMeterX", QRect(0, 28, 84, 22));
    m_pMeterX = Field(m_pFrameData, "m_pMeterX", QRect(86, 28, 76, 22));
    m_pLabelSizeMeterZ = BoxLabel(m_pFrameData, "m_pLabelSizeMeterZ", QRect(170, 28, 84, 22));
    m_pMeterZ = Field(m_pFrameData, "m_pMeterZ", QRect(256, 28, 74, 22));
    m_pLabelMaxHeight = BoxLabel(m_pFrameData, "m_pLabelMaxHeight", QRect(0, 56, 84, 22));
    m_pMaxHeight = Field(m_pFrameData, "m_pMaxHeight", QRect(86, 56, 76, 22));

    m_pProgress = EdMakeChild<QProgressBar>(this, "m_pProgress", QRect(10, 98, 330, 20));
    m_pProgress->setTextVisible(false);
    m_pStatus = EdMakeChild<QLabel>(this, "m_pStatus", QRect(10, 124, 330, 20));
    m_pBtnClose = EdMakeChild<QPushButton>(this, "m_pBtnClose", QRect(260, 150, 80, 24));

    // A virtual call inside a constructor runs this class's version, even when a subclass
    // overrides languageChange.
    languageChange();
    resize(QSize(350, 180));

    connect(m_pBtnClose, &QPushButton::clicked, this, &QDialog::accept);
    EdFitTexts(*this);
}

CEdHeightMapExportBase::~CEdHeightMapExportBase() = default;

// Sets fixed captions only, so the values in the fields and the status line survive a repeated
// call.
void CEdHeightMapExportBase::languageChange() {
    setWindowTitle(TrHeightMapExport("Heightmap Exporter"));
    m_pBtnClose->setText(TrHeightMapExport("Close"));
    m_pLabelSizeGridX->setText(TrHeightMapExport("Grid X"));
    m_pLabelSizeGridZ->setText(TrHeightMapExport("Grid Z"));
    m_pLabelSizeMeterX->setText(TrHeightMapExport("Meter X"));
    m_pLabelSizeMeterZ->setText(TrHeightMapExport("Meter Z"));
    m_pLabelMaxHeight->setText(TrHeightMapExport("Max Height"));
}

/*
 * Builds the new-map form once, in the constructor: widgets first, then their texts through
 * languageChange(), then the click connections, and the text fitting last. The child widgets
 * belong to their Qt parents, so the destructor has nothing to delete. Clicks end in the virtual
 * slots, where a derived class supplies the behaviour.
 */
#include "NewMapMaskBase.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "EdFormFit.h"

namespace {
// The fixed context keeps the lookup under "CNewMapMaskBase" even when the object is of a derived
// class.
QString TrNewMapMask(const char* text) {
    return QCoreApplication::translate("CNewMapMaskBase", text);
}
}  // namespace

CNewMapMaskBase::CNewMapMaskBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags) {
    (void)modal;
    setObjectName(QString::fromLatin1(name ? name : "CNewMapMaskBase"));
    setFixedSize(220, 220);
    setSizeGripEnabled(false);
    setModal(true);

    m_Frame = new QFrame(this);
    m_Frame->setObjectName(QStringLiteral("m_Frame"));
    m_Frame->setGeometry(10, 10, 200, 160);
    m_Frame->setFrameShape(QFrame::StyledPanel);
    m_Frame->setFrameShadow(QFrame::Raised);

    m_pSizeBox = new QGroupBox(m_Frame);
    m_pSizeBox->setObjectName(QStringLiteral("m_pSizeBox"));
    m_pSizeBox->setGeometry(10, 10, 180, 140);
    m_pSizeBox->setFlat(true);
    m_pSizeButtons = new QButtonGroup(m_pSizeBox);
    m_pSizeButtons->setObjectName(QStringLiteral("m_pSizeButtons"));

    // The order sets the button ids that CNewMapMask::OnOkPressed switches on: id 2 means width
    // 256 and height 512, id 3 the reverse. Reordering one side alone would create maps of the
    // wrong size.
    QRadioButton** buttons[] = {&m_pMapSize256, &m_pMapSize512, &m_pMapSize256x512, &m_pMapSize512x256};
    const char* names[] = {"m_pMapSize256", "m_pMapSize512", "m_pMapSize256x512", "m_pMapSize512x256"};
    for (int id = 0; id < 4; ++id) {
        auto* button = new QRadioButton(m_pSizeBox);
        button->setObjectName(QString::fromLatin1(names[id]));
        button->setGeometry(20, 20 + 30 * id, 70, 31);
        m_pSizeButtons->addButton(button, id);
        *buttons[id] = button;
    }
    m_pMapSize256->setChecked(true);

    m_pOk = new QPushButton(this);
    m_pOk->setObjectName(QStringLiteral("m_pOk"));
    m_pOk->setGeometry(40, 180, 82, 26);
    m_pCancel = new QPushButton(this);
    m_pCancel->setObjectName(QStringLiteral("m_pCancel"));
    m_pCancel->setGeometry(130, 180, 82, 26);

    // Needs every widget above to exist, since it dereferences them all. Called from the
    // constructor, it runs this class's version even if a derived class overrides it.
    languageChange();
    // The call is resolved at click time, so it reaches the derived class's override.
    connect(m_pOk, &QPushButton::clicked, this, [this] { OnOkPressed(); });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancelPressed(); });
    EdFitTexts(*this);
}

CNewMapMaskBase::~CNewMapMaskBase() = default;

void CNewMapMaskBase::languageChange() {
    setWindowTitle(TrNewMapMask("Create new map"));
    m_pSizeBox->setTitle(TrNewMapMask("Select Map Size"));
    m_pMapSize256->setText(TrNewMapMask("256 x 256"));
    m_pMapSize512->setText(TrNewMapMask("512 x 512"));
    m_pMapSize256x512->setText(TrNewMapMask("256 x 512"));
    m_pMapSize512x256->setText(TrNewMapMask("512 x 256"));
    m_pOk->setText(TrNewMapMask("C&reate"));
    // Must follow setText, which resets the shortcut to the one marked by "&" in the text.
    m_pOk->setShortcut(QKeySequence(TrNewMapMask("Alt+R")));
    m_pCancel->setText(TrNewMapMask("&Cancel"));
    m_pCancel->setShortcut(QKeySequence(TrNewMapMask("Alt+C")));
}

void CNewMapMaskBase::OnOkPressed() {
    qWarning("CNewMapMaskBase::OnOkPressed(): Not implemented yet");
}

void CNewMapMaskBase::OnCancelPressed() {
    qWarning("CNewMapMaskBase::OnCancelPressed(): Not implemented yet");
}

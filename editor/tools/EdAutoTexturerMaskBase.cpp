/*
 * Builds the panel from fixed rectangles and routes the widgets' signals to virtual handlers. The
 * constructor creates the children first, then sets their captions through languageChange, and
 * connects the signals after that, so setup triggers no handler. A derived class supplies the
 * behaviour by overriding the handlers and works directly on the protected widget pointers.
 */
#include "EdAutoTexturerMaskBase.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {
// The context string is the lookup key for translations, so it has to stay the same as in the
// translation data.
QString TrAutoTexturerMask(const char* text) {
    return QCoreApplication::translate("CEdAutoTexturerMaskBase", text);
}
}  // namespace

CEdAutoTexturerMaskBase::CEdAutoTexturerMaskBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdAutoTexturerMaskBase"));
    setMinimumSize(370, 330);

    m_pPath = EdMakeChild<QLineEdit>(this, "m_pPath", QRect(10, 10, 260, 20));
    // The folder is changed through the file dialog, not by typing.
    m_pPath->setReadOnly(true);
    m_pBtnSelectPath = EdMakeChild<QPushButton>(this, "m_pBtnSelectPath", QRect(280, 10, 80, 24));
    m_pCurrentFile = EdMakeChild<QComboBox>(this, "m_pCurrentFile", QRect(10, 40, 170, 21));
    // Editable, so that a name not yet in the list can be typed and saved as a new file.
    m_pCurrentFile->setEditable(true);
    m_pBtnLoad = EdMakeChild<QPushButton>(this, "m_pBtnLoad", QRect(190, 40, 80, 24));
    m_pBtnSave = EdMakeChild<QPushButton>(this, "m_pBtnSave", QRect(280, 40, 80, 24));
    m_pScriptText = EdMakeChild<QPlainTextEdit>(this, "m_pScriptText", QRect(10, 70, 350, 210));
    QFont font(QStringLiteral("Courier New"));
    // Asks for another typewriter face where the named font is not installed.
    font.setStyleHint(QFont::TypeWriter);
    m_pScriptText->setFont(font);
    m_pScriptText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pBtnRun = EdMakeChild<QPushButton>(this, "m_pBtnRun", QRect(280, 290, 80, 24));

    // A virtual call inside a constructor runs this class's version, even when a derived object is
    // being built.
    languageChange();
    resize(QSize(370, 330).expandedTo(minimumSizeHint()));

    // The lambdas make virtual calls when the signal fires, by which time the derived object
    // exists and its overrides run.
    connect(m_pBtnRun, &QPushButton::clicked, this, [this] { OnRun(); });
    connect(m_pBtnSelectPath, &QPushButton::clicked, this, [this] { OnSelectPath(); });
    connect(m_pBtnLoad, &QPushButton::clicked, this, [this] { OnLoad(); });
    // textActivated reports choices made by the user, so code may refill the combo box without
    // starting a load.
    connect(m_pCurrentFile, &QComboBox::textActivated, this, [this] { OnLoad(); });
    connect(m_pBtnSave, &QPushButton::clicked, this, [this] { OnSave(); });
    // textChanged also fires when code replaces the text.
    connect(m_pScriptText, &QPlainTextEdit::textChanged, this, [this] { OnTextChanged(); });
    EdFitTexts(*this);
}

CEdAutoTexturerMaskBase::~CEdAutoTexturerMaskBase() = default;

void CEdAutoTexturerMaskBase::languageChange() {
    setWindowTitle(TrAutoTexturerMask("Auto Texturer"));
    m_pBtnSelectPath->setText(TrAutoTexturerMask("Select File"));
    m_pBtnLoad->setText(TrAutoTexturerMask("Load"));
    m_pBtnSave->setText(TrAutoTexturerMask("Save"));
    m_pBtnRun->setText(TrAutoTexturerMask("Run"));
}

void CEdAutoTexturerMaskBase::OnRun() {
    qWarning("CEdAutoTexturerMaskBase::OnRun(): Not implemented yet");
}

void CEdAutoTexturerMaskBase::OnSelectPath() {
    qWarning("CEdAutoTexturerMaskBase::OnSelectPath(): Not implemented yet");
}

void CEdAutoTexturerMaskBase::OnLoad() {
    qWarning("CEdAutoTexturerMaskBase::OnLoad(): Not implemented yet");
}

void CEdAutoTexturerMaskBase::OnSave() {
    qWarning("CEdAutoTexturerMaskBase::OnSave(): Not implemented yet");
}

void CEdAutoTexturerMaskBase::OnTextChanged() {
    qWarning("CEdAutoTexturerMaskBase::OnTextChanged(): Not implemented yet");
}

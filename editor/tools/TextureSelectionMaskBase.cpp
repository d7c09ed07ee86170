/*
 * Builds a fixed-size dialog by hand and routes its widget signals to virtual slots. The
 * constructor creates the children at absolute positions, lets languageChange give them their
 * texts, and connects the signals last. languageChange reads the child pointers without checking
 * them, so it must not run before the children exist. The slot bodies here write a warning and
 * change no state; a derived class gets the clicks by overriding them.
 */
#include "TextureSelectionMaskBase.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {

// Looks the text up in the translation context "CTextureSelectionMaskBase", which has to match the
// context in the translation files. Qt returns the source text when it finds no translation, so
// the English wording is also the fallback.
QString TrTextureSelectionMask(const char* text) {
    return QCoreApplication::translate("CTextureSelectionMaskBase", text);
}

// Both texture areas take their look from here, so a change of shape or shadow reaches both.
QFrame* MakeSunkenFrame(QWidget* parent, const char* name, const QRect& geometry) {
    auto* frame = EdMakeChild<QFrame>(parent, name, geometry);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

}  // namespace

CTextureSelectionMaskBase::CTextureSelectionMaskBase(QWidget* parent, const char* name, bool modal,
                                                     Qt::WindowFlags flags)
    : QDialog(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CTextureSelectionMaskBase"));
    setModal(modal);
    // No layout manager is used, so the rectangles below (x, y, width, height) have to fit this
    // size. The lower frame ends at 360 + 270 = 630, the button row runs from 640 to 666, and 14
    // pixels stay free below it.
    setFixedSize(420, 680);

    m_pAvailableTextureLabel = EdMakeCaptionLabel(this, "m_pAvailableTextureLabel", {10, 10, 100, 21});
    m_pDirectoryCombo = EdMakeChild<QComboBox>(this, "m_pDirectoryCombo", {251, 10, 150, 21});
    m_pAvailableTexturesFrame = MakeSunkenFrame(this, "m_pAvailableTexturesFrame", {10, 40, 390, 270});
    m_pSelectedTexturesLabel = EdMakeCaptionLabel(this, "m_pSelectedTexturesLabel", {10, 330, 100, 21});
    m_pClear = EdMakeChild<QPushButton>(this, "m_pClear", {130, 331, 130, 21});
    m_pFill = EdMakeChild<QPushButton>(this, "m_pFill", {270, 331, 130, 21});
    m_pSelectedTexturesFrame = MakeSunkenFrame(this, "m_pSelectedTexturesFrame", {10, 360, 390, 270});
    m_pCancel = EdMakeChild<QPushButton>(this, "m_pCancel", {20, 640, 121, 26});
    m_pOK = EdMakeChild<QPushButton>(this, "m_pOK", {150, 640, 121, 26});
    m_pApply = EdMakeChild<QPushButton>(this, "m_pApply", {280, 640, 121, 26});

    // Called inside a constructor, so the version of this class runs even when a derived class
    // overrides it. The children must exist by now, and EdFitTexts has to come after it because
    // the captions are set here.
    languageChange();
    EdFitTexts(*this);

    // The lambdas call the virtual slots at click time, so an override in a derived class is
    // reached although the connection is made here. With `this` as context object, Qt drops the
    // connections when the dialog is destroyed.
    connect(m_pOK, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(m_pApply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    // textActivated fires when the user picks an item, not when code changes the current one, so
    // filling or presetting the combo box does not call OnDirectoryChanged.
    connect(m_pDirectoryCombo, &QComboBox::textActivated, this, [this](const QString& label) { OnDirectoryChanged(label); });
    connect(m_pClear, &QPushButton::clicked, this, [this] { OnClearSelection(); });
    connect(m_pFill, &QPushButton::clicked, this, [this] { OnFillSelection(); });
}

CTextureSelectionMaskBase::~CTextureSelectionMaskBase() = default;

void CTextureSelectionMaskBase::languageChange() {
    setWindowTitle(TrTextureSelectionMask("Textureselection"));
    m_pAvailableTextureLabel->setText(TrTextureSelectionMask("Available textures"));
    m_pSelectedTexturesLabel->setText(TrTextureSelectionMask("Selected textures"));
    m_pClear->setText(TrTextureSelectionMask("C&lear selected textures"));
    // Has to follow setText: Qt replaces a button's shortcut whenever its text is set, deriving it
    // from the "&" letter. The same order holds for each button below.
    m_pClear->setShortcut(QKeySequence(TrTextureSelectionMask("Alt+L")));
    m_pFill->setText(TrTextureSelectionMask("&Fill empty fields"));
    m_pFill->setShortcut(QKeySequence(TrTextureSelectionMask("Alt+F")));
    m_pCancel->setText(TrTextureSelectionMask("&Cancel"));
    m_pCancel->setShortcut(QKeySequence(TrTextureSelectionMask("Alt+C")));
    m_pOK->setText(TrTextureSelectionMask("&OK"));
    m_pOK->setShortcut(QKeySequence(TrTextureSelectionMask("Alt+O")));
    m_pApply->setText(TrTextureSelectionMask("&Apply"));
    m_pApply->setShortcut(QKeySequence(TrTextureSelectionMask("Alt+A")));
}

void CTextureSelectionMaskBase::OnOk() {
    qWarning("CTextureSelectionMaskBase::OnOk(): Not implemented yet");
}

void CTextureSelectionMaskBase::OnTextureAdd(int) {
    qWarning("CTextureSelectionMaskBase::OnTextureAdd(int): Not implemented yet");
}

void CTextureSelectionMaskBase::OnTextureRemove(int) {
    qWarning("CTextureSelectionMaskBase::OnTextureRemove(int): Not implemented yet");
}

void CTextureSelectionMaskBase::OnApply() {
    qWarning("CTextureSelectionMaskBase::OnApply(): Not implemented yet");
}

void CTextureSelectionMaskBase::OnCancel() {
    qWarning("CTextureSelectionMaskBase::OnCancel(): Not implemented yet");
}

void CTextureSelectionMaskBase::OnDirectoryChanged(const QString&) {
    qWarning("CTextureSelectionMaskBase::OnDirectoryChanged(const QString&): Not implemented yet");
}

void CTextureSelectionMaskBase::OnClearSelection() {
    qWarning("CTextureSelectionMaskBase::OnClearSelection(): Not implemented yet");
}

void CTextureSelectionMaskBase::OnFillSelection() {
    qWarning("CTextureSelectionMaskBase::OnFillSelection(): Not implemented yet");
}

void CTextureSelectionMaskBase::OnEndingChanged(const QString&) {
    qWarning("CTextureSelectionMaskBase::OnEndingChanged(const QString&): Not implemented yet");
}

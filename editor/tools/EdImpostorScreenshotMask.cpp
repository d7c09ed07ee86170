/*
 * Turns the form's choices into a width, a height and a name prefix and passes them to a
 * replaceable callback that does the rendering. A new name is checked before anything is written,
 * while an existing one goes straight through. After each attempt the list of pairs is read again,
 * so the next duplicate check sees the files just made.
 */
#include "EdImpostorScreenshotMask.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <exception>

#include "EdFileName.h"
#include "EdGameWidget.h"
#include "EdImpostorMask.h"
#include "EdProductHub.h"
#include "EdPrompt.h"
#include "EdText.h"

namespace {
// Without a game widget this returns quietly, and OnMake goes on as after a finished capture.
void CreateWithView(unsigned width, unsigned height, const std::string& name) {
    if (CEdGameWidget* view = CEdGameWidget::GetInstance()) view->CreateImpostor(width, height, name);
}
}  // namespace

CEdImpostorScreenshotMask::CEdImpostorScreenshotMask(QWidget* parent)
    : CEdImpostorScreenshotBase(parent), m_Create(&CreateWithView) {
    FillNames();
    // The check box starts unchecked and toggled fires only on a change, so the matching state is
    // set by hand here.
    m_pExistingNameCombo->setEnabled(false);
}

CEdImpostorScreenshotMask::~CEdImpostorScreenshotMask() = default;

void CEdImpostorScreenshotMask::SetCreateImpostor(FCreateImpostor create) {
    // An empty std::function would throw when called, so null is swapped for the default and
    // m_Create stays callable.
    m_Create = create ? std::move(create) : FCreateImpostor(&CreateWithView);
}

void CEdImpostorScreenshotMask::FillNames() {
    m_pExistingNameCombo->clear();
    for (const std::string& name : EdImpostorPairNames()) EdAddPathItem(*m_pExistingNameCombo, name);
}

void CEdImpostorScreenshotMask::OnUseExistingName() {
    const bool existing = m_pExistingNameCheck->isChecked();
    m_pName->setEnabled(!existing);
    m_pExistingNameCombo->setEnabled(existing);
}

void CEdImpostorScreenshotMask::OnCancel() {
    hide();
}

void CEdImpostorScreenshotMask::OnMake() {
    std::string name;
    if (m_pExistingNameCheck->isChecked()) {
        name = EdCurrentPathBytes(*m_pExistingNameCombo);
    } else {
        if (m_pName->text().isEmpty()) {
            CEdPrompt::Information(nullptr, QStringLiteral("Error"), QStringLiteral("Name empty!"));
            return;
        }
        // With product folder "P" and the entry "tower" this is "P/gfx/common/tower". The folder
        // is prepended before the search because the list is compared by its full item text, with
        // case.
        const QString typed =
            EdPathText(CEdProductHub::GetInstance().GetProductFolder() + "/gfx/common/") + m_pName->text();
        if (m_pExistingNameCombo->findText(typed, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
            CEdPrompt::Information(nullptr, QStringLiteral("Error"), QStringLiteral("Name already exists!"));
            return;
        }
        // The pair is written as the name + "_color_depth.tga" and + "_sh4.tga".
        if (EdRefusePath(nullptr, QStringLiteral("Error"), typed, QStringLiteral("_color_depth.tga"))) return;
        name = EdPathBytes(typed);
    }
    const unsigned width = m_pWidthCombo->currentText().toUInt();
    const unsigned height = m_pHeightCombo->currentText().toUInt();
    // The product may not have the folder yet; file errors end the capture and are told here.
    QDir().mkpath(EdPathText(CEdProductHub::GetInstance().GetProductFolder() + "/gfx/common"));
    // An exception must not escape from a Qt slot. After the message the code below still runs, so
    // the name is cleared on failure too, whereas the refusals above return early and leave the
    // typed text to be corrected.
    try {
        m_Create(width, height, name);
    } catch (const std::exception& error) {
        CEdPrompt::Information(nullptr, QStringLiteral("Error"), QString::fromLocal8Bit(error.what()));
    }
    m_pName->clear();
    FillNames();
}

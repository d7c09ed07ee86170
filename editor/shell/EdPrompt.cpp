/*
 * Turns the static short forms into calls on the prompt that Get returns, so an installed object
 * can answer in place of the Qt dialogs. The box forms share Box and the file forms share File;
 * text and colour fill their own request, and Exec passes the dialog through as it is. CEdPromptQt
 * answers with Qt Widgets dialogs, each blocking until the user closes it. The pieces share one
 * state, the installed pointer, which has no lock.
 */
#include "EdPrompt.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

namespace {

// Not owned: whoever installs a prompt must install another one or null before destroying it, or
// Get would return a dangling reference.
CEdPrompt* g_InstalledPrompt = nullptr;

QMessageBox::Icon IconOf(CEdPrompt::EBoxKind kind) {
    switch (kind) {
        case CEdPrompt::EBoxKind::Information:
            return QMessageBox::Information;
        case CEdPrompt::EBoxKind::Warning:
            return QMessageBox::Warning;
        case CEdPrompt::EBoxKind::Question:
            return QMessageBox::Question;
        case CEdPrompt::EBoxKind::Critical:
            return QMessageBox::Critical;
    }
    // Reached only by a value outside the enumeration; the box then has no icon.
    return QMessageBox::NoIcon;
}

// The button list and both indices are passed on as given, not checked or filled in, so an
// installed prompt sees exactly what the caller asked for.
int Box(CEdPrompt::EBoxKind kind, QWidget* parent, const QString& caption, const QString& text,
        const QStringList& buttons, int defaultButton, int escapeButton) {
    CEdPrompt::SBoxRequest request;
    request.kind = kind;
    request.parent = parent;
    request.caption = caption;
    request.text = text;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    request.escapeButton = escapeButton;
    return CEdPrompt::Get().ShowBox(request);
}

QString File(CEdPrompt::EFileMode mode, QWidget* parent, const QString& caption, const QString& startFolder,
             const QString& filter, const QString& objectName) {
    CEdPrompt::SFileRequest request;
    request.mode = mode;
    request.parent = parent;
    request.caption = caption;
    request.startFolder = startFolder;
    request.filter = filter;
    request.objectName = objectName;
    return CEdPrompt::Get().GetFileName(request);
}

}  // namespace

CEdPrompt& CEdPrompt::Get() {
    // Lives until the program ends, so a reference to it stays good while other prompts are
    // installed and removed.
    static CEdPromptQt s_Qt;
    return g_InstalledPrompt ? *g_InstalledPrompt : s_Qt;
}

// The result is null when the Qt implementation was in use. Handing the result back to Install
// restores the earlier state either way, so replacements can nest.
CEdPrompt* CEdPrompt::Install(CEdPrompt* prompt) {
    CEdPrompt* previous = g_InstalledPrompt;
    g_InstalledPrompt = prompt;
    return previous;
}

int CEdPrompt::Information(QWidget* parent, const QString& caption, const QString& text, const QStringList& buttons,
                           int defaultButton, int escapeButton) {
    return Box(EBoxKind::Information, parent, caption, text, buttons, defaultButton, escapeButton);
}

int CEdPrompt::Warning(QWidget* parent, const QString& caption, const QString& text, const QStringList& buttons,
                       int defaultButton, int escapeButton) {
    return Box(EBoxKind::Warning, parent, caption, text, buttons, defaultButton, escapeButton);
}

int CEdPrompt::Question(QWidget* parent, const QString& caption, const QString& text, const QStringList& buttons,
                        int defaultButton, int escapeButton) {
    return Box(EBoxKind::Question, parent, caption, text, buttons, defaultButton, escapeButton);
}

int CEdPrompt::Critical(QWidget* parent, const QString& caption, const QString& text, const QStringList& buttons,
                        int defaultButton, int escapeButton) {
    return Box(EBoxKind::Critical, parent, caption, text, buttons, defaultButton, escapeButton);
}

QString CEdPrompt::GetOpenFileName(QWidget* parent, const QString& caption, const QString& startFolder,
                                   const QString& filter, const QString& objectName) {
    return File(EFileMode::Open, parent, caption, startFolder, filter, objectName);
}

QString CEdPrompt::GetSaveFileName(QWidget* parent, const QString& caption, const QString& startFolder,
                                   const QString& filter, const QString& objectName) {
    return File(EFileMode::Save, parent, caption, startFolder, filter, objectName);
}

CEdPrompt::STextAnswer CEdPrompt::GetTextInput(QWidget* parent, const QString& caption, const QString& label,
                                               const QString& defaultText) {
    STextRequest request;
    request.parent = parent;
    request.caption = caption;
    request.label = label;
    request.defaultText = defaultText;
    return Get().GetText(request);
}

std::optional<QColor> CEdPrompt::GetColour(QWidget* parent, const QString& caption, const QColor& initial) {
    SColorRequest request;
    request.parent = parent;
    request.caption = caption;
    request.initial = initial;
    return Get().GetColor(request);
}

// The dialog stays the caller's, so its fields can still be read after the return.
int CEdPrompt::Exec(QDialog& dialog) {
    return Get().RunModal(dialog);
}

// The answer is an index into the request's buttons, not a Qt button code. For "Save", "Discard",
// "Cancel" with escapeButton 2, pressing "Discard" gives 1 and the Escape key gives 2.
int CEdPromptQt::ShowBox(const SBoxRequest& request) {
    QMessageBox box(IconOf(request.kind), request.caption, request.text, QMessageBox::NoButton, request.parent);
    QStringList texts = request.buttons;
    // An empty list becomes one button, so count is 1 and the box can be answered with 0.
    if (texts.isEmpty()) texts.push_back(QMessageBox::tr("OK"));
    std::vector<QPushButton*> buttons;
    // The vector keeps the buttons in request order, which makes its index the answer. They share
    // one role, so with several buttons Qt can't tell which one cancels; it has to be named below.
    for (const QString& text : texts) buttons.push_back(box.addButton(text, QMessageBox::ActionRole));
    const int count = static_cast<int>(buttons.size());
    // An index outside the list is skipped, which keeps the vector access in range and leaves the
    // choice of default to Qt.
    if (request.defaultButton >= 0 && request.defaultButton < count) box.setDefaultButton(buttons[request.defaultButton]);
    if (request.escapeButton >= 0 && request.escapeButton < count) {
        box.setEscapeButton(buttons[request.escapeButton]);
    } else if (count == 1) {
        // A lone button also serves the Escape key when escapeButton is -1; it then counts as
        // clicked and the answer is 0.
        box.setEscapeButton(buttons[0]);
    }
    box.exec();
    for (int i = 0; i < count; ++i) {
        // Compared by pointer, so two buttons with the same text still give different answers.
        if (box.clickedButton() == buttons[i]) return i;
    }
    // Closed without a button (window manager): as Escape.
    return request.escapeButton >= 0 && request.escapeButton < count ? request.escapeButton : -1;
}

QString CEdPromptQt::GetFileName(const SFileRequest& request) {
    QFileDialog dialog(request.parent, request.caption, request.startFolder, request.filter);
    if (!request.objectName.isEmpty()) dialog.setObjectName(request.objectName);
    // AnyFile lets the user enter a name that does not exist yet, as a save needs; ExistingFile
    // limits an open to one file that is there.
    if (request.mode == EFileMode::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}

CEdPrompt::STextAnswer CEdPromptQt::GetText(const STextRequest& request) {
    STextAnswer answer;
    // A cancel gives an empty text, and so does OK on an empty field; only the confirmed flag,
    // which Qt writes here, tells them apart.
    answer.text = QInputDialog::getText(request.parent, request.caption, request.label, QLineEdit::Normal,
                                        request.defaultText, &answer.confirmed);
    return answer;
}

std::optional<QColor> CEdPromptQt::GetColor(const SColorRequest& request) {
    // Qt reports a cancel as an invalid colour, so validity is the test and the initial colour is
    // not returned by mistake.
    const QColor colour = QColorDialog::getColor(request.initial, request.parent, request.caption);
    if (!colour.isValid()) return std::nullopt;
    return colour;
}

int CEdPromptQt::RunModal(QDialog& dialog) {
    return dialog.exec();
}

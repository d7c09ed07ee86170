/*
 * Answers os message-box requests with a modal QMessageBox. ShowQtBox translates the request's
 * icon and buttons to Qt's values, blocks until the box closes, and translates the result back to
 * an os answer. Installing and removing swap the process-wide os handler, and g_Installed records
 * whether an installation took hold.
 */
#include "EdMessageBoxQt.h"

#include <QMessageBox>
#include <QString>

#include "OsMessageBox.h"

namespace {

os::MessageBoxHandler g_Previous;
bool g_Installed = false;

QMessageBox::StandardButtons ButtonsOf(os::MessageBoxButtons buttons) {
    switch (buttons) {
        case os::MessageBoxButtons::Ok:
            return QMessageBox::Ok;
        case os::MessageBoxButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case os::MessageBoxButtons::RetryCancel:
            return QMessageBox::Retry | QMessageBox::Cancel;
        case os::MessageBoxButtons::AbortRetryIgnore:
            return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
        case os::MessageBoxButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case os::MessageBoxButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    // Reached only by a value outside the cases above; a single Ok button still lets the user
    // close the box.
    return QMessageBox::Ok;
}

QMessageBox::Icon IconOf(os::MessageBoxIcon icon) {
    switch (icon) {
        case os::MessageBoxIcon::None:
            return QMessageBox::NoIcon;
        case os::MessageBoxIcon::Information:
            return QMessageBox::Information;
        case os::MessageBoxIcon::Warning:
            return QMessageBox::Warning;
        case os::MessageBoxIcon::Error:
            return QMessageBox::Critical;
        case os::MessageBoxIcon::Question:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

os::MessageBoxAnswer AnswerOf(int button, os::MessageBoxButtons buttons) {
    switch (button) {
        case QMessageBox::Ok:
            return os::MessageBoxAnswer::Ok;
        case QMessageBox::Cancel:
            return os::MessageBoxAnswer::Cancel;
        case QMessageBox::Abort:
            return os::MessageBoxAnswer::Abort;
        case QMessageBox::Retry:
            return os::MessageBoxAnswer::Retry;
        case QMessageBox::Ignore:
            return os::MessageBoxAnswer::Ignore;
        case QMessageBox::Yes:
            return os::MessageBoxAnswer::Yes;
        case QMessageBox::No:
            return os::MessageBoxAnswer::No;
        default:
            // A result that names none of these buttons is settled by os::CloseAnswer from the set
            // of buttons shown.
            return os::CloseAnswer(buttons);
    }
}

os::MessageBoxAnswer ShowQtBox(const os::MessageBoxRequest& request) {
    QMessageBox box(IconOf(request.icon), QString::fromLatin1(request.title),
                    QString::fromLatin1(request.text), ButtonsOf(request.buttons));
    // exec() runs its own event loop and returns the pressed standard button as an int, which
    // AnswerOf switches on.
    return AnswerOf(box.exec(), request.buttons);
}

}  // namespace

void InstallQtMessageBoxHandler() {
    if (g_Installed) return;
    // Setting a handler hands back the one it replaces, so the swap itself shows whether another
    // was there. If so, that one goes back and g_Installed stays false, which makes a later
    // RemoveQtMessageBoxHandler leave it alone.
    os::MessageBoxHandler previous = os::SetMessageBoxHandler(&ShowQtBox);
    if (previous) {
        // A handler installed before start-up (a test's recorder) keeps answering.
        os::SetMessageBoxHandler(std::move(previous));
        return;
    }
    g_Installed = true;
}

void RemoveQtMessageBoxHandler() {
    if (!g_Installed) return;
    os::SetMessageBoxHandler(std::move(g_Previous));
    g_Previous = nullptr;
    g_Installed = false;
}

/*
 * Hands message box requests to one replaceable process-wide callback, or prints them to standard
 * error when none is set. Installing and showing share that callback without a lock.
 */
#include "OsMessageBox.h"

#include <cstdio>
#include <utility>

namespace os {
namespace {
// Built on first use, so a handler can be installed even during static initialisation.
MessageBoxHandler& Handler() {
    static MessageBoxHandler handler;
    return handler;
}
}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    return std::exchange(Handler(), std::move(handler));
}

MessageBoxAnswer CloseAnswer(MessageBoxButtons buttons) {
    switch (buttons) {
        case MessageBoxButtons::Ok: return MessageBoxAnswer::Ok;
        case MessageBoxButtons::OkCancel:
        case MessageBoxButtons::RetryCancel:
        case MessageBoxButtons::YesNoCancel: return MessageBoxAnswer::Cancel;
        case MessageBoxButtons::AbortRetryIgnore: return MessageBoxAnswer::Abort;
        case MessageBoxButtons::YesNo: return MessageBoxAnswer::No;
    }
    // Reached only by a value outside the enumeration; every enumerator returns above.
    return MessageBoxAnswer::Cancel;
}

MessageBoxAnswer ShowMessageBox(const MessageBoxRequest& request) {
    if (const auto& handler = Handler()) return handler(request);
    std::fprintf(stderr, "[%s]\n%s\n", request.title.c_str(), request.text.c_str());
    std::fflush(stderr);
    return CloseAnswer(request.buttons);
}

}  // namespace os

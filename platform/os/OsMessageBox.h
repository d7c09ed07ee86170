#pragma once

#include <functional>
#include <string>

namespace os {

enum class MessageBoxButtons { Ok, OkCancel, RetryCancel, AbortRetryIgnore, YesNo, YesNoCancel };
enum class MessageBoxIcon { None, Information, Warning, Error, Question };
enum class MessageBoxAnswer { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

struct MessageBoxRequest {
    std::string title;  // bytes in the game's code page
    std::string text;
    MessageBoxButtons buttons = MessageBoxButtons::Ok;
    MessageBoxIcon icon = MessageBoxIcon::None;
};

using MessageBoxHandler = std::function<MessageBoxAnswer(const MessageBoxRequest&)>;

// Installs the process-wide handler and returns the previous one (empty = none). Not thread-safe:
// install on the main thread before other threads may show boxes.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// Shows a modal box through the installed handler. With none installed, the title and text go to standard
// error and the answer is the one closing the box gives (Cancel where a Cancel button exists, else Ok for
// Ok boxes, No for Yes/No, Abort for Abort/Retry/Ignore).
MessageBoxAnswer ShowMessageBox(const MessageBoxRequest& request);

// The answer a user gets by closing a box with these buttons.
MessageBoxAnswer CloseAnswer(MessageBoxButtons buttons);

}  // namespace os

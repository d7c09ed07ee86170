#pragma once

// Installs the message-box handler of the editor: every os::ShowMessageBox becomes a modal QMessageBox
// without parent (texts are bytes in the game's code page). Call once on the GUI thread after the
// application object exists. A handler installed before is kept (nothing is installed then);
// RemoveQtMessageBoxHandler takes the Qt handler out again.
void InstallQtMessageBoxHandler();
void RemoveQtMessageBoxHandler();

#pragma once

#include <string>

namespace os {

// The user's documents folder, in place of the shell's personal folder: $XDG_DOCUMENTS_DIR, else the
// XDG_DOCUMENTS_DIR line of user-dirs.dirs in $XDG_CONFIG_HOME (default $HOME/.config), else
// $HOME/Documents. Created when missing. False (and `folder` unchanged) when there is no home folder or the
// folder cannot be created.
bool GetDocumentsFolder(std::string& folder);

}  // namespace os

#pragma once

#include <QString>

class QWidget;

// Asks through the prompt for a file of the game's data: the working directory serves the file system as
// fallback directory while the dialog is open (it may change the working directory), and of the chosen
// path only the part after the first "redist/" is kept; a path without it stays whole. Empty when cancelled.
QString EdAskDataFile(QWidget* parent, const QString& caption, const QString& startFolder, const QString& filter,
                      const QString& objectName);
